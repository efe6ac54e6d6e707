/*
 * Builds a sample record in which every member holds a value of its own, and gives the part of
 * such a record that a reload is expected to return. Distinct hands out texts, reals, integers and
 * flags from one counter per record. fullSample calls it member by member in a fixed order, so
 * each value depends on its place in that order. storedPart then clears every media record but the
 * one MediaType names, giving what a save and reload should yield.
 */
#pragma once
// Fills every member of a sample with a value of its own, written out member
// by member so that a column missing from or swapped in a table description
// shows up in a round trip.

#include "data/SampleData.h"

namespace tavo::test {

// Value source for one sample record: a running counter shared by texts, reals and integers, and a
// separate count for flags.
class Distinct {
public:
    // bit selects which bit of the record's flag counter a flag takes, so that
    // over runs with bits 0, 1 and 2 any two flags of a record differ once.
    explicit Distinct(int prefix, int bit = 0) : m_prefix(prefix), m_bit(bit) {}
    // With prefix 3, a text drawn as the third value of any kind is "v3-3"; since the counter is
    // shared, no text repeats the number of an earlier value.
    QString t() { return QString("v%1-%2").arg(m_prefix).arg(++m_n); }
    // With prefix 3 and counter 5 this gives 3005.25; the fraction means a column that held the
    // value as an integer would not compare equal.
    double d() { return m_prefix * 1000 + ++m_n + 0.25; }
    int i() { return m_prefix * 1000 + ++m_n; }
    // Takes bit m_bit of the flag count. With bit 0 the flags run 1,0,1,0; with bit 1 they run
    // 0,1,1,0; with bit 2 they run 0,0,0,1. So flags one and three agree with bit 0 but differ
    // with bit 1.
    bool b() { return ((++m_flags) >> m_bit) & 1; }
    // Resets only the flag count, so each record's flags follow the same pattern, while the value
    // counter keeps rising.
    void newRecord() { m_flags = 0; }

private:
    int m_prefix;
    int m_bit;
    // Shared by t(), d() and i(); never reset, so values stay distinct across the records of one
    // sample.
    int m_n = 0;
    // Counts only the flags since the last newRecord.
    int m_flags = 0;
};

// Callers vary bit across runs so that each flag is stored both set and clear somewhere in a test.
inline SAMPLESPACE::TSampleData fullSample(const QString& usid, const QString& mediaType, int prefix, int bit = 0)
{
    Distinct g(prefix, bit);
    SAMPLESPACE::TSampleData s;
    s.USID = usid;
    s.StationID = g.t();
    s.LabID = g.i();
    s.ScheduleID = g.i();
    s.MediaType = mediaType;
    s.SampleNumber = "007";  // a text that looks like a number stays a text
    s.PermitRequired = g.b();
    s.SampleDate = g.d();
    s.Collected = g.b();
    s.Uploaded = g.b();
    s.DateUploaded = g.d();
    s.XCoord = g.d();
    s.YCoord = g.d();
    s.Location = g.t();
    s.UWID = g.t();
    s.BoreholeName = g.t();
    // Two requested analyses; the second has the LabSampleID "0", a text that looks like a number,
    // which the store test reads back as text.
    s.LabResultIDs = {{g.i(), g.t(), g.t(), g.t(), g.t(), g.d()}, {g.i(), "0", g.t(), g.t(), g.t(), g.d()}};
    s.Methodology = g.t();
    s.RiskSource = g.t();
    s.Weather = g.t();
    // A text with a trailing zero, expected back unchanged as "1.50".
    s.Additional = "1.50";
    s.CaptureMethod = g.t();
    s.LabName = g.t();
    s.Purpose = g.t();
    s.SampleType = g.t();
    s.SamplingCompanyID = g.i();
    s.SamplingResult = g.t();
    s.EndDate = g.d();
    s.Elevation = g.d();
    s.ElevUnits = g.t();
    s.Extracted = g.b();
    s.CoolerID = g.t();
    s.COC = g.t();
    s.Filtered = g.b();
    s.Filter = g.t();
    s.FilterSize = g.d();
    s.FilterUnits = g.t();
    s.QCSequenceID = g.t();
    s.QCSampleCode = g.t();
    s.NumberComposites = g.i();
    // A line break inside a text must survive the round trip.
    s.FieldComments = "line one\nline two";
    s.Continuous = g.b();
    s.Variances = g.t();
    // Quotes in a file name, so a save that built SQL from the text would fail here.
    s.Description.Photos = {g.t(), g.t(), "photo 'three'.jpg"};
    s.Description.Personnel = {{g.i(), g.t(), g.t()}, {g.i(), g.t(), g.t()}};
    // The second descriptor ends in 0 rather than a drawn value.
    s.Description.Descriptors = {{g.i(), g.t(), g.t(), g.i()}, {g.i(), g.t(), g.t(), 0}};
    g.newRecord();
    s.AccessRights.Restricted = true;
    s.AccessRights.RestrictionType = "Personnel";
    s.AccessRights.RestrictionLevel = g.t();
    s.AccessRights.Personnel = {{g.i(), g.t(), g.t()}, {g.i(), g.t(), g.t()}};

    auto& so = s.Soil;
    // The flag count restarts for each media record that has flags; Biological, Air and Other
    // below have none, so they need no newRecord.
    g.newRecord();
    so.Depth = g.d();
    so.DepthUnits = g.t();
    so.SampleSize = g.d();
    so.SizeUnits = g.t();
    so.DryWeight = g.d();
    so.WetWeight = g.d();
    so.WeightUnits = g.t();
    so.Volume = g.d();
    so.VolumeUnits = g.t();
    so.Color = g.t();
    so.Odour = g.t();
    so.SoilType = g.t();
    so.Porosity = g.t();
    so.Consistency = g.t();
    so.VOC = g.d();
    so.Recovery = g.t();
    // An empty middle entry; stored, it is expected as "quartz\r\n\r\nmica\r\n".
    so.Mineralogy = {"quartz", "", "mica"};
    so.SecElements = {g.t(), g.t()};

    auto& sw = s.SurfaceWater;
    g.newRecord();
    sw.FluidType = g.t();
    sw.Volume = g.d();
    sw.VolumeUnits = g.t();
    sw.Color = g.t();
    sw.Odour = g.t();
    sw.Shine = g.b();
    sw.SourceType = g.t();
    sw.SourceName = g.t();
    sw.DrainageBasin = g.t();
    sw.FlowRateMethod = g.i();
    sw.PipeDiameter = g.d();
    sw.PipeDiameterUnits = g.t();
    sw.Width = g.d();
    sw.WidthUnits = g.t();
    sw.Depth = g.d();
    sw.DepthUnits = g.t();
    sw.Roughness = g.d();
    sw.Velocity = g.d();
    sw.VelocityUnits = g.t();
    sw.FlowRate = g.d();
    sw.FlowRateUnits = g.t();
    sw.Freeboard = g.d();
    sw.FreeboardUnits = g.t();
    sw.Inflows = g.t();
    sw.Outflows = g.t();
    sw.SpecifyRelease = g.b();
    sw.ReleaseDate = g.d();
    sw.Containment = g.t();
    sw.Treatment = g.t();

    auto& gw = s.GroundWater;
    g.newRecord();
    gw.WaterDepth = g.d();
    gw.DepthUnits = g.t();
    gw.DepthCollected = g.d();
    gw.Volume = g.d();
    gw.VolumeUnits = g.t();
    gw.Color = g.t();
    gw.Odour = g.t();
    gw.Shine = g.b();
    gw.LNAPL = g.b();
    gw.LNAPLDepth = g.d();
    gw.MonitoringRound = g.t();
    gw.MonitoringUnit = g.t();
    gw.Methodology = g.t();

    auto& r = s.Rock;
    g.newRecord();
    r.Depth = g.d();
    r.DepthUnits = g.t();
    r.SampleSize = g.d();
    r.SizeUnits = g.t();
    r.Weight = g.d();
    r.WeightUnits = g.t();
    r.RockType = g.t();
    r.Composition = g.t();
    r.Mineralogy = {g.t(), g.t(), g.t()};
    r.SecondaryElements = {g.t()};
    r.Inclusions = g.t();
    r.Color = g.t();
    r.Origin = g.t();
    r.Weathering = g.t();
    r.Texture = g.t();
    r.FracturesPresent = g.b();
    r.FractureSpacing = g.d();
    r.FractureSpacingUnits = g.t();
    r.FractureDescription = g.t();
    r.JointingPresent = g.b();
    r.JointingSpacing = g.d();
    r.JointingSpacingUnits = g.t();
    r.JointingDescription = g.t();

    auto& so2 = s.Solid;
    g.newRecord();
    so2.SolidType = g.t();
    so2.DryWeight = g.d();
    so2.WetWeight = g.d();
    so2.WeightUnits = g.t();
    so2.Volume = g.d();
    so2.VolumeUnits = g.t();
    so2.Source = g.t();
    so2.Containment = g.t();
    so2.Treatment = g.t();
    so2.Disposal = g.t();
    so2.Color = g.t();
    so2.Odour = g.t();
    so2.Consistency = g.t();
    so2.Mineralogy = {g.t()};
    // A trailing empty entry, stored as the first item followed by two line ends.
    so2.SecElements = {g.t(), ""};

    auto& bio = s.Biological;
    bio.Type = g.i();
    bio.Class = g.t();
    bio.Order = g.t();
    bio.Family = g.t();
    bio.Species = g.t();
    bio.Weight = g.d();
    bio.WeightUnits = g.t();
    bio.Volume = g.d();
    bio.VolumeUnits = g.t();
    bio.Disinfectant = g.t();
    bio.TideState = g.t();
    bio.LifeStage = g.t();
    bio.Gender = g.t();
    bio.TissueType = g.t();
    bio.SampleArea = g.d();
    bio.AreaUnits = g.t();
    bio.LowerSampleSize = g.d();
    bio.UpperSampleSize = g.d();
    bio.SizeUnits = g.t();
    bio.LowerSampleWeight = g.d();
    bio.UpperSampleWeight = g.d();
    bio.Taxonomist = g.t();
    bio.TaxonomicLevel = g.t();
    bio.Info = g.t();

    auto& air = s.Air;
    air.Type = g.t();
    air.Volume = g.d();
    air.VolumeUnits = g.t();
    air.FlowRate = g.d();
    air.FlowRateUnits = g.t();
    air.AmbientAir = g.t();
    air.SourceAir = g.t();
    air.AirQuality = g.t();

    auto& o = s.Other;
    o.Pressure = g.d();
    o.PressureUnits = g.t();
    o.Temperature = g.d();
    o.TemperatureUnits = g.t();
    o.WindSpeed = g.d();
    o.WindSpeedUnits = g.t();
    o.Rainfall = g.d();
    o.RainfallUnits = g.t();
    o.Info = g.t();
    return s;
}

// What a reload gives back: only the media record that the MediaType names is
// stored, the other seven come back empty.
inline SAMPLESPACE::TSampleData storedPart(SAMPLESPACE::TSampleData s)
{
    // A default record supplies the empty value of each media section.
    const SAMPLESPACE::TSampleData empty;
    const QString m = s.MediaType;
    if (m != "Soil") s.Soil = empty.Soil;
    if (m != "Rock") s.Rock = empty.Rock;
    // "Surface water" and "Fluid" share the SurfaceWater record. Any other text keeps none of the
    // eight, so "surface water" in lower case clears them all.
    if (m != "Surface water" && m != "Fluid") s.SurfaceWater = empty.SurfaceWater;
    if (m != "Groundwater") s.GroundWater = empty.GroundWater;
    if (m != "Solid") s.Solid = empty.Solid;
    if (m != "Biological") s.Biological = empty.Biological;
    if (m != "Air") s.Air = empty.Air;
    if (m != "Other") s.Other = empty.Other;
    return s;
}

}  // namespace tavo::test
