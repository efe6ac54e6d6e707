/*
 * Test fixtures that build sample records for each media sheet and list the media the sheet tests
 * walk over. sampleOf fills only the record that belongs to the chosen sheet, leaving the other
 * media records default-constructed. It gives each field its own value, so a swapped or dropped
 * field shows up when compared. kMedia pairs each media type name with its sheet, its grid's
 * object name and the label of one number row. The surface-water sheet serves two media types,
 * which sampleOf tells apart through FluidType.
 */
#pragma once
// A sample of each medium with a distinct value in every field of its media
// record, and the media with a grid and a number row of each.

#include "data/SampleData.h"
#include "editors/sample/MediaSheet.h"
#include "platform/text/DayNumber.h"

#include <QDate>

namespace tavo::test {

using namespace SAMPLESPACE;

// A sample of each medium with a distinct value in every field.
inline TSampleData sampleOf(MediaSheet sheet, const QString& mediaType)
{
    // Only the case for the given sheet writes data; every other media record keeps its defaults.
    TSampleData d;
    d.MediaType = mediaType;
    switch (sheet) {
    case MediaSheet::Soil: {
        SSoilData& s = d.Soil;
        s.Depth = 1.5, s.DepthUnits = "feet", s.SampleSize = 2.5, s.SizeUnits = "inches", s.Recovery = "rec";
        s.Volume = 3.5, s.VolumeUnits = "litres", s.DryWeight = 4.5, s.WeightUnits = "kg", s.WetWeight = 5.5;
        s.SoilType = "loam", s.Color = "brown", s.Odour = "none", s.Porosity = "high", s.Consistency = "firm";
        // Mineralogy holds a repeated entry, so the duplicate must survive a round trip.
        s.VOC = 6.5, s.Mineralogy = {"quartz", "quartz"}, s.SecElements = {"mica"};
        break;
    }
    case MediaSheet::Rock: {
        SRockData& r = d.Rock;
        r.Depth = 1, r.DepthUnits = "meters", r.SampleSize = 2, r.SizeUnits = "millimeters", r.Weight = 3;
        r.WeightUnits = "lb";  // a soil unit: not offered here, kept
        r.RockType = "granite", r.Composition = "felsic", r.Color = "grey", r.Origin = "quarry";
        // Inclusions spans two lines to exercise multi-line text.
        r.Weathering = "fresh", r.Texture = "coarse", r.Inclusions = "mica\nquartz", r.Mineralogy = {"feldspar"};
        r.SecondaryElements = {"quartz", "mica"}, r.FracturesPresent = true, r.FractureSpacing = 4;
        // Jointing is off, yet its spacing and description still carry values that must be kept.
        r.FractureSpacingUnits = "inches", r.FractureDescription = "open", r.JointingPresent = false;
        r.JointingSpacing = 5, r.JointingSpacingUnits = "feet", r.JointingDescription = "tight";
        break;
    }
    case MediaSheet::SurfaceWater: {
        SSurfaceWaterData& w = d.SurfaceWater;
        // Both surface-water media share this record; the fluid type follows the media type name.
        w.FluidType = mediaType == "Fluid" ? "Brine" : "Surface water";
        w.Volume = 1, w.VolumeUnits = "millilitres", w.Color = "clear", w.Odour = "sulphur", w.Shine = true;
        w.SourceType = "creek", w.SourceName = "Mill Creek", w.DrainageBasin = "basin", w.Containment = "pond";
        w.Treatment = "none", w.Inflows = "in", w.Outflows = "out", w.Freeboard = 2, w.FreeboardUnits = "inches";
        // The release date is stored as a day number, not a QDate.
        w.SpecifyRelease = true, w.ReleaseDate = toDayNumber(QDate(2024, 5, 17));
        w.FlowRateMethod = 1, w.Width = 3, w.WidthUnits = "feet", w.Depth = 4, w.DepthUnits = "meters";
        w.Roughness = 0.8, w.PipeDiameter = 5, w.PipeDiameterUnits = "millimeters", w.Velocity = 6;
        w.VelocityUnits = "ft/s", w.FlowRate = 7, w.FlowRateUnits = "litre/s";
        break;
    }
    case MediaSheet::GroundWater: {
        SGroundWaterData& g = d.GroundWater;
        g.WaterDepth = 1, g.DepthCollected = 2, g.DepthUnits = "meters", g.Methodology = "tape";
        g.MonitoringRound = "R1", g.MonitoringUnit = "U1", g.Volume = 3, g.VolumeUnits = "litres";
        // LNAPL is off while LNAPLDepth still holds 4.
        g.Color = "clear", g.Odour = "none", g.Shine = true, g.LNAPL = false, g.LNAPLDepth = 4;
        break;
    }
    case MediaSheet::Solid: {
        SSolidData& s = d.Solid;
        s.SolidType = "Ash", s.DryWeight = 1, s.WetWeight = 2, s.WeightUnits = "ozs", s.Volume = 3;
        s.VolumeUnits = "cubic feet", s.Color = "black", s.Odour = "tar", s.Consistency = "soft", s.Source = "src";
        // Disposal holds two lines of text.
        s.Containment = "drum", s.Treatment = "tr", s.Disposal = "line 1\nline 2", s.Mineralogy = {"mica"};
        s.SecElements = {"quartz"};
        break;
    }
    case MediaSheet::Biological: {
        SBiologicalData& b = d.Biological;
        b.Type = 0, b.TissueType = "leaf", b.LifeStage = "adult", b.Gender = "Female", b.Volume = 1;
        b.VolumeUnits = "litres", b.SampleArea = 2, b.AreaUnits = "m2", b.LowerSampleSize = 3;
        b.UpperSampleSize = 4, b.SizeUnits = "cm", b.LowerSampleWeight = 5, b.UpperSampleWeight = 6, b.Weight = 7;
        b.WeightUnits = "mg", b.TideState = "low", b.Disinfectant = "ethanol", b.Class = "Magnoliopsida";
        b.Order = "Rosales", b.Family = "Rosaceae", b.Species = "Rosa canina", b.Taxonomist = "Ann Lee";
        b.TaxonomicLevel = "Dominant", b.Info = "notes";
        break;
    }
    case MediaSheet::Air: {
        SAirData& a = d.Air;
        a.Type = "ambient", a.Volume = 1, a.VolumeUnits = "litres", a.FlowRate = 2, a.FlowRateUnits = "litre/s";
        a.AmbientAir = "amb", a.SourceAir = "src", a.AirQuality = "good";
        break;
    }
    case MediaSheet::Other: {
        SOtherData& o = d.Other;
        // A negative temperature and a fractional pressure check sign and decimals.
        o.Temperature = -3.5, o.TemperatureUnits = "Celsius", o.Pressure = 1013.25, o.PressureUnits = "mba";
        o.WindSpeed = 12, o.WindSpeedUnits = "knot", o.Rainfall = 0.25, o.RainfallUnits = "mm/hour", o.Info = "fog";
        break;
    }
    }
    return d;
}

// One media type and where the sheet tests find it: the grid by object name and a number row by
// its label text.
struct Medium {
    MediaSheet sheet;
    const char* mediaType;
    const char* gridName;
    const char* numberRow;  // a number row of the main grid
};
// The list has nine rows, because Surface water and Fluid both use the SurfaceWater sheet and
// SWGrid but name different number rows.
inline const Medium kMedia[] = {
    {MediaSheet::Soil, "Soil", "SoilGrid", "VOC Reading:"},
    {MediaSheet::Rock, "Rock", "RockGrid", "Weight:"},
    {MediaSheet::SurfaceWater, "Surface water", "SWGrid", "Freeboard:"},
    {MediaSheet::SurfaceWater, "Fluid", "SWGrid", "Volume Collected:"},
    {MediaSheet::GroundWater, "Groundwater", "GWGrid", "Water Depth:"},
    {MediaSheet::Solid, "Solid", "SolidGrid", "Volume:"},
    {MediaSheet::Biological, "Biological", "BioGrid", "Upper Sample Weight:"},
    {MediaSheet::Air, "Air", "AirGrid", "Flow Rate:"},
    {MediaSheet::Other, "Other", "OtherGrid", "Rainfall:"},
};

}  // namespace tavo::test
