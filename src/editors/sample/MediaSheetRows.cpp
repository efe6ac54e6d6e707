/*
 * Describes the rows of the sample editor's media sheets, one table per grid, and turns the
 * pick-list names those rows use into item lists. Each row function builds its SheetRows table
 * once, on its first call, and returns a reference to that static for as long as the program runs.
 * Each row ties a caption to member pointers of one media data struct, together with its kind, an
 * optional units member and unit list, an optional named look-up or fixed items, and rules that
 * show a row according to another row's text. The rock sheet is split over three tables (main,
 * fracture, jointing) and the surface-water data over two (main, flow). lookupItems turns a row's
 * Lookup name into the strings held in TAVOLists.
 */
#include "editors/sample/MediaSheetRows.h"

#include "lists/TAVOLists.h"
#include "platform/text/PersonName.h"

// The descriptions name only the fields a row uses; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavo::media {

using namespace SAMPLESPACE;
using grid::SheetKind;

namespace {

// Volume units shared by the soil, surface-water, groundwater, solid, biological and air volume
// rows.
const QStringList kVolumeUnits = {"cubic centimeters", "cubic feet",  "cubic meters",
                                  "gallons (imp)",     "gallons (us)", "litres",
                                  "millilitres",       "ounces (imp)", "ounces (us)"};
// Length units for depths, sizes, spacings, freeboard and pipe diameter. Soil depth offers all
// four, while rock depth offers only kFeetOrMeters.
const QStringList kLengthUnits = {"feet", "inches", "meters", "millimeters"};
// Soil weights use this list, which has "g" and "lb". The rock, solid and biological weights use
// kWeightUnits, which has "lbs" and "ozs" and no grams, so a unit stored from one list may not be
// among the other's items.
const QStringList kSoilWeightUnits = {"g", "kg", "lb", "mg", "oz"};
const QStringList kWeightUnits = {"kg", "lbs", "mg", "ozs"};
// Used by rock depth and by the stream's width and depth in flowRows. Both flow rows name "meters"
// from it as their UnitDefault.
const QStringList kFeetOrMeters = {"feet", "meters"};
// Velocity units of the flow grid. Its UnitDefault "m/hour" is an entry of this list.
const QStringList kVelocityUnits = {"ft/hour", "ft/min", "ft/s", "m/hour", "m/min", "m/s"};
// Flow-rate units of the flow grid. Its UnitDefault "cubic m/hour" is an entry of this list, and
// "litre/s" is spelled in full here, unlike in kAirFlowUnits.
const QStringList kFlowUnits = {"cubic ft/hour",   "cubic ft/min",   "cubic ft/s",   "cubic m/hour", "cubic m/min",
                                "cubic m/s",       "imp gallon/hour", "imp gallon/min", "imp gallon/s", "litre/hour",
                                "litre/min",       "litre/s",        "us gallon/hour", "us gallon/min", "us gallon/s"};
// The air sheet has always offered "lite/s"; a stored "litre/s" survives as
// an unknown unit.
const QStringList kAirFlowUnits = {"cubic ft/hour",   "cubic ft/min",   "cubic ft/s",   "cubic m/hour", "cubic m/min",
                                   "cubic m/s",       "imp gallon/hour", "imp gallon/min", "imp gallon/s", "lite/s",
                                   "litre/hour",      "litre/min",      "us gallon/hour", "us gallon/min", "us gallon/s"};

}  // namespace

// Soil sheet rows. Every Lookup name used here ("SoilTypes", "Color", "Odour", "SoilPorosity",
// "SoilConsistency") is one that lookupItems answers, so renaming either side empties that
// drop-down.
const SheetRows<SSoilData>& soilRows()
{
    using R = SSoilData;
    // Rows without Units keep no unit of their own. Wet Weight, for example, relies on the unit
    // set beside Dry Weight, and VOC Reading is stored as a bare number.
    static const SheetRows<R> rows = {
        {.Caption = "Depth:", .Kind = SheetKind::Number, .Value = &R::Depth, .Units = &R::DepthUnits, .UnitItems = kLengthUnits},
        {.Caption = "Sample Size:", .Kind = SheetKind::Number, .Value = &R::SampleSize, .Units = &R::SizeUnits, .UnitItems = kLengthUnits},
        {.Caption = "Recovery:", .Kind = SheetKind::Text, .Value = &R::Recovery},
        {.Caption = "Volume:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        // One unit for both weights.
        {.Caption = "Dry Weight:", .Kind = SheetKind::Number, .Value = &R::DryWeight, .Units = &R::WeightUnits, .UnitItems = kSoilWeightUnits},
        {.Caption = "Wet Weight:", .Kind = SheetKind::Number, .Value = &R::WetWeight},
        {.Caption = "Soil Type:", .Kind = SheetKind::Choice, .Value = &R::SoilType, .Lookup = "SoilTypes"},
        {.Caption = "Color:", .Kind = SheetKind::Choice, .Value = &R::Color, .Lookup = "Color"},
        {.Caption = "Odour:", .Kind = SheetKind::Choice, .Value = &R::Odour, .Lookup = "Odour"},
        {.Caption = "Porosity:", .Kind = SheetKind::Choice, .Value = &R::Porosity, .Lookup = "SoilPorosity"},
        {.Caption = "Consistency:", .Kind = SheetKind::Choice, .Value = &R::Consistency, .Lookup = "SoilConsistency"},
        {.Caption = "VOC Reading:", .Kind = SheetKind::Number, .Value = &R::VOC},
    };
    return rows;
}

// Main rock sheet rows. Fracture and jointing details of the same SRockData live in the two tables
// that follow, each shown as a grid of its own.
const SheetRows<SRockData>& rockRows()
{
    using R = SRockData;
    static const SheetRows<R> rows = {
        {.Caption = "Depth:", .Kind = SheetKind::Number, .Value = &R::Depth, .Units = &R::DepthUnits, .UnitItems = kFeetOrMeters},
        {.Caption = "Sample Size:", .Kind = SheetKind::Number, .Value = &R::SampleSize, .Units = &R::SizeUnits, .UnitItems = kLengthUnits},
        {.Caption = "Weight:", .Kind = SheetKind::Number, .Value = &R::Weight, .Units = &R::WeightUnits, .UnitItems = kWeightUnits},
        {.Caption = "Rock Type:", .Kind = SheetKind::Choice, .Value = &R::RockType, .Lookup = "RockTypes"},
        {.Caption = "Composition:", .Kind = SheetKind::Choice, .Value = &R::Composition, .Lookup = "RockComposition"},
        {.Caption = "Color:", .Kind = SheetKind::Choice, .Value = &R::Color, .Lookup = "Color"},
        {.Caption = "Origin:", .Kind = SheetKind::Text, .Value = &R::Origin},
        {.Caption = "Weathering:", .Kind = SheetKind::Choice, .Value = &R::Weathering, .Lookup = "RockWeathering"},
        {.Caption = "Texture:", .Kind = SheetKind::Choice, .Value = &R::Texture, .Lookup = "RockTexture"},
        {.Caption = "Inclusions:", .Kind = SheetKind::Memo, .Value = &R::Inclusions},
    };
    return rows;
}

// Fracture grid of the rock sheet: a spacing with its own unit member, and a free-text memo.
const SheetRows<SRockData>& rockFractureRows()
{
    using R = SRockData;
    static const SheetRows<R> rows = {
        {.Caption = "Spacing:", .Kind = SheetKind::Number, .Value = &R::FractureSpacing, .Units = &R::FractureSpacingUnits, .UnitItems = kLengthUnits},
        {.Caption = "Description:", .Kind = SheetKind::Memo, .Value = &R::FractureDescription},
    };
    return rows;
}

// Jointing grid of the rock sheet, built in the same way as the fracture grid but bound to the
// Jointing members of SRockData.
const SheetRows<SRockData>& rockJointingRows()
{
    using R = SRockData;
    static const SheetRows<R> rows = {
        {.Caption = "Spacing:", .Kind = SheetKind::Number, .Value = &R::JointingSpacing, .Units = &R::JointingSpacingUnits, .UnitItems = kLengthUnits},
        {.Caption = "Description:", .Kind = SheetKind::Memo, .Value = &R::JointingDescription},
    };
    return rows;
}

// Surface-water sheet rows, also used for "Fluid" samples according to mediaSheetOf. Flow
// measurements of the same SSurfaceWaterData are in flowRows.
const SheetRows<SSurfaceWaterData>& surfaceWaterRows()
{
    using R = SSurfaceWaterData;
    // ShownBy names the controlling row by its exact caption text. Renaming "Specify last release
    // date:" without changing the Release Date row's ShownBy would break the link between them.
    static const SheetRows<R> rows = {
        {.Caption = "Volume Collected:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        {.Caption = "Color:", .Kind = SheetKind::Choice, .Value = &R::Color, .Lookup = "Color"},
        {.Caption = "Odour:", .Kind = SheetKind::Choice, .Value = &R::Odour, .Lookup = "Odour"},
        {.Caption = "Shine:", .Kind = SheetKind::YesNo, .Value = &R::Shine},
        {.Caption = "Source Type:", .Kind = SheetKind::Choice, .Value = &R::SourceType, .Lookup = "WaterSourceTypes"},
        {.Caption = "Source Name:", .Kind = SheetKind::Text, .Value = &R::SourceName},
        {.Caption = "Drainage Basin:", .Kind = SheetKind::Text, .Value = &R::DrainageBasin},
        {.Caption = "Containment:", .Kind = SheetKind::Text, .Value = &R::Containment},
        {.Caption = "Treatment:", .Kind = SheetKind::Text, .Value = &R::Treatment},
        {.Caption = "Inflows:", .Kind = SheetKind::Memo, .Value = &R::Inflows},
        {.Caption = "Outflows:", .Kind = SheetKind::Memo, .Value = &R::Outflows},
        {.Caption = "Freeboard:", .Kind = SheetKind::Number, .Value = &R::Freeboard, .Units = &R::FreeboardUnits, .UnitItems = kLengthUnits},
        {.Caption = "Specify last release date:", .Kind = SheetKind::YesNo, .Value = &R::SpecifyRelease},
        // Hidden, and not read, once no release date is to be specified; the
        // stored date then stays. Shown while the question is unanswered.
        {.Caption = "Release Date:", .Kind = SheetKind::Date, .Value = &R::ReleaseDate, .ShownBy = "Specify last release date:",
         .ShownText = "No", .ShownUnless = true, .GatherHidden = false},
    };
    return rows;
}

// Flow grid of the surface-water sheet. Its captions come from shared constants
// (kCalculationMethod and so on), so the ShownBy references and the captions cannot drift apart.
const SheetRows<SSurfaceWaterData>& flowRows()
{
    using R = SSurfaceWaterData;
    // Width, depth and roughness carry ShownUnless against kPipeDiameterMethod, so they stay
    // visible for a stream or an unanswered method. Pipe Diameter has no ShownUnless, so it
    // appears only when the pipe method is chosen. Velocity and Flow Rate have no ShownBy at all
    // and are shown for either method.
    static const SheetRows<R> rows = {
        // Stored: "Stream or Ditch" 0, anything else a pipe (1); an empty
        // cell (no method chosen yet) stores none. Shown: 1 a pipe, any other
        // number a stream, none empty. The stream's rows stay shown until a
        // pipe is chosen.
        {.Caption = kCalculationMethod, .Kind = SheetKind::Choice, .Value = &R::FlowRateMethod,
         .Items = {kStreamOrDitch, kPipeDiameterMethod}, .Otherwise = 1, .ShownOtherwise = 0},
        {.Caption = kAverageWidth, .Kind = SheetKind::Number, .Value = &R::Width, .Units = &R::WidthUnits,
         .UnitItems = kFeetOrMeters, .UnitDefault = "meters", .ShownBy = kCalculationMethod,
         .ShownText = kPipeDiameterMethod, .ShownUnless = true},
        {.Caption = kAverageDepth, .Kind = SheetKind::Number, .Value = &R::Depth, .Units = &R::DepthUnits,
         .UnitItems = kFeetOrMeters, .UnitDefault = "meters", .ShownBy = kCalculationMethod,
         .ShownText = kPipeDiameterMethod, .ShownUnless = true},
        {.Caption = kRoughness, .Kind = SheetKind::Number, .Value = &R::Roughness, .ShownBy = kCalculationMethod,
         .ShownText = kPipeDiameterMethod, .ShownUnless = true},
        {.Caption = kPipeDiameter, .Kind = SheetKind::Number, .Value = &R::PipeDiameter, .Units = &R::PipeDiameterUnits,
         .UnitItems = kLengthUnits, .ShownBy = kCalculationMethod, .ShownText = kPipeDiameterMethod},
        {.Caption = kVelocity, .Kind = SheetKind::Number, .Value = &R::Velocity, .Units = &R::VelocityUnits,
         .UnitItems = kVelocityUnits, .UnitDefault = "m/hour"},
        {.Caption = kFlowRate, .Kind = SheetKind::Number, .Value = &R::FlowRate, .Units = &R::FlowRateUnits,
         .UnitItems = kFlowUnits, .UnitDefault = "cubic m/hour"},
    };
    return rows;
}

// Groundwater sheet rows. Water Depth has no Units of its own and shares DepthUnits with Depth
// Collected.
const SheetRows<SGroundWaterData>& groundWaterRows()
{
    using R = SGroundWaterData;
    // Unlike the surface-water Release Date, the LNAPL Depth row leaves GatherHidden at its
    // default, so a hidden LNAPL Depth is still gathered into the data.
    static const SheetRows<R> rows = {
        {.Caption = "Water Depth:", .Kind = SheetKind::Number, .Value = &R::WaterDepth},
        // One unit for both depths.
        {.Caption = "Depth Collected:", .Kind = SheetKind::Number, .Value = &R::DepthCollected, .Units = &R::DepthUnits, .UnitItems = kLengthUnits},
        {.Caption = "Measurement Method:", .Kind = SheetKind::Text, .Value = &R::Methodology},
        {.Caption = "Monitoring Round:", .Kind = SheetKind::Text, .Value = &R::MonitoringRound},
        {.Caption = "Monitoring Unit:", .Kind = SheetKind::Text, .Value = &R::MonitoringUnit},
        {.Caption = "Volume Collected:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        {.Caption = "Color:", .Kind = SheetKind::Choice, .Value = &R::Color, .Lookup = "Color"},
        {.Caption = "Odour:", .Kind = SheetKind::Choice, .Value = &R::Odour, .Lookup = "Odour"},
        {.Caption = "Shine:", .Kind = SheetKind::YesNo, .Value = &R::Shine},
        {.Caption = "LNAPL Present:", .Kind = SheetKind::YesNo, .Value = &R::LNAPL},
        // Hidden once no LNAPL is reported (shown while unanswered), but read all the same.
        {.Caption = "LNAPL Depth:", .Kind = SheetKind::Number, .Value = &R::LNAPLDepth, .ShownBy = "LNAPL Present:",
         .ShownText = "No", .ShownUnless = true},
    };
    return rows;
}

// Solid sheet rows. Here the weight unit sits beside Wet Weight, the second of the two weight
// rows, whereas the soil sheet puts it beside Dry Weight, the first.
const SheetRows<SSolidData>& solidRows()
{
    using R = SSolidData;
    static const SheetRows<R> rows = {
        {.Caption = "Dry Weight:", .Kind = SheetKind::Number, .Value = &R::DryWeight},
        // One unit for both weights.
        {.Caption = "Wet Weight:", .Kind = SheetKind::Number, .Value = &R::WetWeight, .Units = &R::WeightUnits, .UnitItems = kWeightUnits},
        {.Caption = "Volume:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        {.Caption = "Color:", .Kind = SheetKind::Choice, .Value = &R::Color, .Lookup = "Color"},
        {.Caption = "Odour:", .Kind = SheetKind::Choice, .Value = &R::Odour, .Lookup = "Odour"},
        {.Caption = "Consistency:", .Kind = SheetKind::Choice, .Value = &R::Consistency, .Lookup = "SoilConsistency"},
        {.Caption = "Source:", .Kind = SheetKind::Memo, .Value = &R::Source},
        {.Caption = "Containment:", .Kind = SheetKind::Memo, .Value = &R::Containment},
        {.Caption = "Treatment:", .Kind = SheetKind::Memo, .Value = &R::Treatment},
        {.Caption = "Disposal:", .Kind = SheetKind::Memo, .Value = &R::Disposal},
    };
    return rows;
}

// Biological sheet rows. The Type, Gender and Taxonomic Level choices use fixed Items, while the
// other choices name a Lookup.
const SheetRows<SBiologicalData>& biologicalRows()
{
    using R = SBiologicalData;
    // Gender sets no Otherwise, unlike Type, so a text other than "Male" or "Female" is not turned
    // into one of them by an Otherwise value.
    static const SheetRows<R> rows = {
        // Anything but "Plant" is an animal; an empty cell stores none.
        {.Caption = kBioType, .Kind = SheetKind::Choice, .Value = &R::Type, .Items = {"Plant", "Animal"}, .Otherwise = 1},
        {.Caption = "Tissue Type:", .Kind = SheetKind::Choice, .Value = &R::TissueType, .Lookup = "TissueTypes"},
        {.Caption = "Life Stage:", .Kind = SheetKind::Choice, .Value = &R::LifeStage, .Lookup = "LifeStages"},
        {.Caption = "Gender:", .Kind = SheetKind::Choice, .Value = &R::Gender, .Items = {"Male", "Female"}},
        {.Caption = "Volume:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        {.Caption = "Sample Area:", .Kind = SheetKind::Number, .Value = &R::SampleArea, .Units = &R::AreaUnits,
         .UnitItems = {"cm2", "ft2", "in2", "m2", "mm2", "yd2"}},
        // One unit for both sizes.
        {.Caption = "Lower Sample Size:", .Kind = SheetKind::Number, .Value = &R::LowerSampleSize, .Units = &R::SizeUnits,
         .UnitItems = {"cm", "ft", "in", "m", "mm"}},
        {.Caption = "Upper Sample Size:", .Kind = SheetKind::Number, .Value = &R::UpperSampleSize},
        {.Caption = "Lower Sample Weight:", .Kind = SheetKind::Number, .Value = &R::LowerSampleWeight},
        {.Caption = "Upper Sample Weight:", .Kind = SheetKind::Number, .Value = &R::UpperSampleWeight},
        {.Caption = "Submitted Weight:", .Kind = SheetKind::Number, .Value = &R::Weight, .Units = &R::WeightUnits, .UnitItems = kWeightUnits},
        {.Caption = "Tide State:", .Kind = SheetKind::Choice, .Value = &R::TideState, .Lookup = "TideStates"},
        {.Caption = "Disinfectant:", .Kind = SheetKind::Choice, .Value = &R::Disinfectant, .Lookup = "Disinfectants"},
        // The taxonomy's choices follow the level above (the sheet sets them).
        {.Caption = kSpeciesCaptions[0], .Kind = SheetKind::Choice, .Value = &R::Class},
        {.Caption = kSpeciesCaptions[1], .Kind = SheetKind::Choice, .Value = &R::Order},
        {.Caption = kSpeciesCaptions[2], .Kind = SheetKind::Choice, .Value = &R::Family},
        {.Caption = kSpeciesCaptions[3], .Kind = SheetKind::Choice, .Value = &R::Species},
        {.Caption = "Taxonomist:", .Kind = SheetKind::Choice, .Value = &R::Taxonomist, .Lookup = "Personnel"},
        {.Caption = "Taxonomic Level:", .Kind = SheetKind::Choice, .Value = &R::TaxonomicLevel, .Items = {"Dominant", "Non-Dominant"}},
        {.Caption = "Additional Information:", .Kind = SheetKind::Memo, .Value = &R::Info},
    };
    return rows;
}

// Air sheet rows. The flow rate uses kAirFlowUnits rather than kFlowUnits.
const SheetRows<SAirData>& airRows()
{
    using R = SAirData;
    static const SheetRows<R> rows = {
        {.Caption = "Air Sample Type:", .Kind = SheetKind::Choice, .Value = &R::Type, .Lookup = "AirSampleTypes"},
        {.Caption = "Volume:", .Kind = SheetKind::Number, .Value = &R::Volume, .Units = &R::VolumeUnits, .UnitItems = kVolumeUnits},
        {.Caption = "Flow Rate:", .Kind = SheetKind::Number, .Value = &R::FlowRate, .Units = &R::FlowRateUnits, .UnitItems = kAirFlowUnits},
        {.Caption = "Ambient Air Description:", .Kind = SheetKind::Memo, .Value = &R::AmbientAir},
        {.Caption = "Source Air Description:", .Kind = SheetKind::Memo, .Value = &R::SourceAir},
        {.Caption = "Air Quality:", .Kind = SheetKind::Memo, .Value = &R::AirQuality},
    };
    return rows;
}

// Sheet rows for the "Other" media type. Every unit list is inline and used only here.
const SheetRows<SOtherData>& otherRows()
{
    using R = SOtherData;
    static const SheetRows<R> rows = {
        {.Caption = "Temperature:", .Kind = SheetKind::Number, .Value = &R::Temperature, .Units = &R::TemperatureUnits,
         .UnitItems = {"Celsius", "Fahrenheit"}},
        {.Caption = "Barometric Pressure:", .Kind = SheetKind::Number, .Value = &R::Pressure, .Units = &R::PressureUnits,
         .UnitItems = {"at", "atm", "bar", "barye", "dbarr", "hPa", "kPa", "mba", "Pa", "psi", "Torr"}},
        {.Caption = "Wind Speed:", .Kind = SheetKind::Number, .Value = &R::WindSpeed, .Units = &R::WindSpeedUnits,
         .UnitItems = {"ft/s", "km/h", "knot", "m/s", "mph"}},
        {.Caption = "Rainfall:", .Kind = SheetKind::Number, .Value = &R::Rainfall, .Units = &R::RainfallUnits,
         .UnitItems = {"inches/day", "inches/hour", "inches/min", "mm/day", "mm/hour", "mm/min"}},
        {.Caption = "Additional Information:", .Kind = SheetKind::Memo, .Value = &R::Info},
    };
    return rows;
}

// Returns the items of a named pick list from lists, or an empty list when the name is not one of
// those handled here. For example, "RockTypes" copies lists.RockTypes entry by entry,
// "SampleSolidTypes" gives the TypeName of each SMediaType, and an empty or misspelt name gives no
// items.
QStringList lookupItems(const TAVOLists& lists, const QString& name)
{
    // Names whose TAVOLists member is already a list of strings, paired with a pointer to that
    // member. Adding a string list means adding one pair here; several of these are not used by
    // the media rows in this file.
    static const std::pair<const char*, TStrings TAVOLists::*> strings[] = {
        {"Color", &TAVOLists::Color},
        {"Odour", &TAVOLists::Odour},
        {"SoilTypes", &TAVOLists::SoilTypes},
        {"SoilPorosity", &TAVOLists::SoilPorosity},
        {"SoilConsistency", &TAVOLists::SoilConsistency},
        {"RockTypes", &TAVOLists::RockTypes},
        {"RockComposition", &TAVOLists::RockComposition},
        {"RockWeathering", &TAVOLists::RockWeathering},
        {"RockTexture", &TAVOLists::RockTexture},
        {"WaterSourceTypes", &TAVOLists::WaterSourceTypes},
        {"TissueTypes", &TAVOLists::TissueTypes},
        {"LifeStages", &TAVOLists::LifeStages},
        {"TideStates", &TAVOLists::TideStates},
        {"Disinfectants", &TAVOLists::Disinfectants},
        {"AirSampleTypes", &TAVOLists::AirSampleTypes},
        {"RockMineralogy", &TAVOLists::RockMineralogy},
        {"QCSampleTypes", &TAVOLists::QCSampleTypes},
        {"Filters", &TAVOLists::Filters},
        {"CaptureMethods", &TAVOLists::CaptureMethods},
        {"StationTypes", &TAVOLists::StationTypes},
        {"SurveyMethods", &TAVOLists::SurveyMethods},
        {"ReferencePoints", &TAVOLists::ReferencePoints},
        {"SurveyDatums", &TAVOLists::SurveyDatums},
        {"ElevMethods", &TAVOLists::ElevMethods},
        {"ElevDatums", &TAVOLists::ElevDatums},
        {"SourceScales", &TAVOLists::SourceScales},
    };
    // Names whose member holds media types. Every member here is read as a TSampleFluidTypes
    // through the pointer type, and each element's TypeName becomes an item.
    static const std::pair<const char*, TSampleFluidTypes TAVOLists::*> types[] = {
        {"SampleFluidTypes", &TAVOLists::SampleFluidTypes},
        {"SampleSolidTypes", &TAVOLists::SampleSolidTypes},
        {"SampleOtherTypes", &TAVOLists::SampleOtherTypes},
    };
    QStringList out;
    // Personnel entries become display names through personName of first and last name, so the
    // items are the formatted names, not record IDs.
    if (name == "Personnel") {
        for (const auto& p : lists.Personnel) out << personName(p.FirstName, p.LastName);
        return out;
    }
    // Contractors yield their company names. Two contractors with the same name give two identical
    // items.
    if (name == "Contractors") {
        for (const auto& c : lists.Contractors) out << c.CompanyName;
        return out;
    }
    // The media-type names are checked before the string lists. No name appears in both tables, so
    // this order only saves the second search for these names.
    for (const auto& [n, member] : types)
        if (name == QLatin1String(n)) {
            for (const SMediaType& t : lists.*member) out << t.TypeName;
            return out;
        }
    for (const auto& [n, member] : strings)
        if (name == QLatin1String(n)) {
            for (const QString& s : lists.*member) out << s;
            // Leaving the loop on the first match hands back the copied strings through the final
            // return. A name found in neither table falls through to that return as well, with out
            // still empty.
            break;
        }
    return out;
}

}  // namespace tavo::media
