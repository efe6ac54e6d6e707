/*
 * Maps the sample tables of the project database to the fields of the sample records. Each
 * function builds a static list of column-name and member-pointer pairs on its first call and
 * returns a reference to it, valid for the rest of the program. The row, lab-result, descriptor,
 * photo, person and access-rights lists pair one column with one member each. A MediaTable also
 * names its table, a label spelled like that medium's save method, and the TSampleData member that
 * holds the medium's record. mediumOf turns a MediaType text into a Medium, and sampleTables lists
 * every table that holds a sample's rows.
 */
#include "data/SampleTables.h"

namespace tavo::store {

using namespace SAMPLESPACE;

// Names each of TSampleRow's 42 members exactly once. SampleList::Load passes this list to
// db::keptColumnPositions for its SELECT * rows, so each text here must spell a TA_Sample column
// as the table does. Renaming a column means changing the text here, not the member.
const db::FieldList<TSampleRow>& sampleFields()
{
    // This is a function-local static, as in every function below. C++ initialises it once, on the
    // first call and thread-safely, and every later call returns the same object.
    static const db::FieldList<TSampleRow> f = {
        {"USID", &TSampleRow::USID},
        {"MediaType", &TSampleRow::MediaType},
        {"PermitRequired", &TSampleRow::PermitRequired},
        {"SampleDate", &TSampleRow::SampleDate},
        {"EndDate", &TSampleRow::EndDate},
        {"Collected", &TSampleRow::Collected},
        {"SampleNumber", &TSampleRow::SampleNumber},
        {"Elevation", &TSampleRow::Elevation},
        {"ElevUnits", &TSampleRow::ElevUnits},
        {"XCoord", &TSampleRow::XCoord},
        {"YCoord", &TSampleRow::YCoord},
        {"Location", &TSampleRow::Location},
        {"StationID", &TSampleRow::StationID},
        {"ScheduleID", &TSampleRow::ScheduleID},
        {"UWID", &TSampleRow::UWID},
        {"BoreholeName", &TSampleRow::BoreholeName},
        {"CaptureMethod", &TSampleRow::CaptureMethod},
        {"Methodology", &TSampleRow::Methodology},
        {"RiskSource", &TSampleRow::RiskSource},
        {"Weather", &TSampleRow::Weather},
        {"Additional", &TSampleRow::Additional},
        {"LabName", &TSampleRow::LabName},
        {"LabID", &TSampleRow::LabID},
        {"Purpose", &TSampleRow::Purpose},
        {"SampleType", &TSampleRow::SampleType},
        {"SamplingCompanyID", &TSampleRow::SamplingCompanyID},
        {"SamplingResult", &TSampleRow::SamplingResult},
        {"Continuous", &TSampleRow::Continuous},
        {"Variances", &TSampleRow::Variances},
        {"FieldComments", &TSampleRow::FieldComments},
        {"Extracted", &TSampleRow::Extracted},
        {"Filtered", &TSampleRow::Filtered},
        {"Filter", &TSampleRow::Filter},
        {"FilterSize", &TSampleRow::FilterSize},
        {"FilterUnits", &TSampleRow::FilterUnits},
        {"COC", &TSampleRow::COC},
        {"CoolerID", &TSampleRow::CoolerID},
        {"QCSequenceID", &TSampleRow::QCSequenceID},
        {"QCSampleCode", &TSampleRow::QCSampleCode},
        {"NumberComposites", &TSampleRow::NumberComposites},
        {"DateUploaded", &TSampleRow::DateUploaded},
        {"Uploaded", &TSampleRow::Uploaded},
    };
    return f;
}

// All six SLabResultID members have a column, but no key column is listed. The USID that ties a
// requested analysis to its sample is therefore not part of this list.
const db::FieldList<SLabResultID>& sampleLabResultFields()
{
    static const db::FieldList<SLabResultID> f = {
        {"LabID", &SLabResultID::LabID},
        {"LabSampleID", &SLabResultID::LabSampleID},
        {"LabReferenceID", &SLabResultID::LabReferenceID},
        {"Parameters", &SLabResultID::Parameters},
        {"Sequence", &SLabResultID::Sequence},
        {"DateAnalysed", &SLabResultID::DateAnalysed},
    };
    return f;
}

const db::FieldList<SDescriptors>& sampleDescriptorFields()
{
    // Level and DescriptorID are plain ints, unlike most members of the sample row, so these two
    // columns have no empty state in the record. A DescriptorID of 0 is the record's own mark for
    // none.
    static const db::FieldList<SDescriptors> f = {
        {"Level", &SDescriptors::Level},
        {"Descriptor", &SDescriptors::Descriptor},
        {"Description", &SDescriptors::Description},
        {"DescriptorID", &SDescriptors::DescriptorID},
    };
    return f;
}

const db::FieldList<PhotoRow>& samplePhotoFields()
{
    // PhotoRow pairs an ID with a FileName, while SDescription keeps photos as a bare ordered list
    // of file names.
    static const db::FieldList<PhotoRow> f = {{"ID", &PhotoRow::ID}, {"FileName", &PhotoRow::FileName}};
    return f;
}

const db::FieldList<SPersonnel>& samplePersonFields()
{
    // This list serves SPersonnel, the record that both SDescription::Personnel and
    // SAccessRights::Personnel hold.
    static const db::FieldList<SPersonnel> f = {
        {"ID", &SPersonnel::ID}, {"FirstName", &SPersonnel::FirstName}, {"LastName", &SPersonnel::LastName}};
    return f;
}

const db::FieldList<SAccessRights>& sampleAccessRightsFields()
{
    // Only the three scalar members of SAccessRights are listed. Its Personnel vector has no
    // column here, and sampleTables names a separate TA_SampleAccessPersonnel table.
    static const db::FieldList<SAccessRights> f = {
        {"Restricted", &SAccessRights::Restricted},
        {"RestrictionType", &SAccessRights::RestrictionType},
        {"RestrictionLevel", &SAccessRights::RestrictionLevel},
    };
    return f;
}

const MediaTable<SSoilData>& soilTable()
{
    using R = SSoilData;
    // The aggregate's parts, in order, are: the table, a label spelled like the medium's save
    // method, the TSampleData member that holds the record, the column list, and a second column
    // list. Soil fills the second list with Mineralogy and SecElements, as solid does.
    static const MediaTable<R> t = {
        "TA_SampleSoil",
        "SaveSampleSoil()",
        &TSampleData::Soil,
        {
            {"Depth", &R::Depth},
            {"DepthUnits", &R::DepthUnits},
            {"SampleSize", &R::SampleSize},
            {"SizeUnits", &R::SizeUnits},
            {"DryWeight", &R::DryWeight},
            {"WetWeight", &R::WetWeight},
            {"WeightUnits", &R::WeightUnits},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"Color", &R::Color},
            {"Odour", &R::Odour},
            {"SoilType", &R::SoilType},
            {"Porosity", &R::Porosity},
            {"Consistency", &R::Consistency},
            {"VOC", &R::VOC},
            {"Recovery", &R::Recovery},
        },
        {{"Mineralogy", &R::Mineralogy}, {"SecElements", &R::SecElements}},
    };
    return t;
}

const MediaTable<SSurfaceWaterData>& surfaceWaterTable()
{
    using R = SSurfaceWaterData;
    // This is the widest column list here, with 29 entries. Its second list is empty, as it is for
    // groundwater, biological, air and other; only soil, rock and solid fill theirs. mediumOf
    // sends both "Surface water" and "Fluid" to this medium, so samples of either MediaType use
    // this one table.
    static const MediaTable<R> t = {
        "TA_SampleSurfaceWater",
        "SaveSampleSurfaceWater()",
        &TSampleData::SurfaceWater,
        {
            {"FluidType", &R::FluidType},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"Color", &R::Color},
            {"Odour", &R::Odour},
            {"Shine", &R::Shine},
            {"SourceType", &R::SourceType},
            {"SourceName", &R::SourceName},
            {"DrainageBasin", &R::DrainageBasin},
            {"FlowRateMethod", &R::FlowRateMethod},
            {"PipeDiameter", &R::PipeDiameter},
            {"PipeDiameterUnits", &R::PipeDiameterUnits},
            {"Width", &R::Width},
            {"WidthUnits", &R::WidthUnits},
            {"Depth", &R::Depth},
            {"DepthUnits", &R::DepthUnits},
            {"Roughness", &R::Roughness},
            {"Velocity", &R::Velocity},
            {"VelocityUnits", &R::VelocityUnits},
            {"FlowRate", &R::FlowRate},
            {"FlowRateUnits", &R::FlowRateUnits},
            {"Freeboard", &R::Freeboard},
            {"FreeboardUnits", &R::FreeboardUnits},
            {"Inflows", &R::Inflows},
            {"Outflows", &R::Outflows},
            {"SpecifyRelease", &R::SpecifyRelease},
            {"ReleaseDate", &R::ReleaseDate},
            {"Containment", &R::Containment},
            {"Treatment", &R::Treatment},
        },
        {},
    };
    return t;
}

const MediaTable<SGroundWaterData>& groundWaterTable()
{
    using R = SGroundWaterData;
    // This table has its own Methodology column. It fills SGroundWaterData::Methodology, a member
    // separate from TSampleRow::Methodology, which sampleFields reads from TA_Sample.
    static const MediaTable<R> t = {
        "TA_SampleGroundWater",
        "SaveSampleGroundWater()",
        &TSampleData::GroundWater,
        {
            {"WaterDepth", &R::WaterDepth},
            {"DepthUnits", &R::DepthUnits},
            {"DepthCollected", &R::DepthCollected},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"Color", &R::Color},
            {"Odour", &R::Odour},
            {"Shine", &R::Shine},
            {"LNAPL", &R::LNAPL},
            {"LNAPLDepth", &R::LNAPLDepth},
            {"MonitoringRound", &R::MonitoringRound},
            {"MonitoringUnit", &R::MonitoringUnit},
            {"Methodology", &R::Methodology},
        },
        {},
    };
    return t;
}

const MediaTable<SRockData>& rockTable()
{
    using R = SRockData;
    // Rock's second list names SecondaryElements where soil and solid name SecElements. Each text
    // follows its own table's column, so the spellings differ even though the entries stand in the
    // same place.
    static const MediaTable<R> t = {
        "TA_SampleRock",
        "SaveSampleRock()",
        &TSampleData::Rock,
        {
            {"Depth", &R::Depth},
            {"DepthUnits", &R::DepthUnits},
            {"SampleSize", &R::SampleSize},
            {"SizeUnits", &R::SizeUnits},
            {"Weight", &R::Weight},
            {"WeightUnits", &R::WeightUnits},
            {"RockType", &R::RockType},
            {"Composition", &R::Composition},
            {"Inclusions", &R::Inclusions},
            {"Color", &R::Color},
            {"Origin", &R::Origin},
            {"Weathering", &R::Weathering},
            {"Texture", &R::Texture},
            {"FracturesPresent", &R::FracturesPresent},
            {"FractureSpacing", &R::FractureSpacing},
            {"FractureSpacingUnits", &R::FractureSpacingUnits},
            {"FractureDescription", &R::FractureDescription},
            {"JointingPresent", &R::JointingPresent},
            {"JointingSpacing", &R::JointingSpacing},
            {"JointingSpacingUnits", &R::JointingSpacingUnits},
            {"JointingDescription", &R::JointingDescription},
        },
        {{"Mineralogy", &R::Mineralogy}, {"SecondaryElements", &R::SecondaryElements}},
    };
    return t;
}

const MediaTable<SSolidData>& solidTable()
{
    using R = SSolidData;
    // The second list has the same two texts as soil's, but they point at SSolidData's members and
    // are read from TA_SampleSolid.
    static const MediaTable<R> t = {
        "TA_SampleSolid",
        "SaveSampleSolid()",
        &TSampleData::Solid,
        {
            {"SolidType", &R::SolidType},
            {"DryWeight", &R::DryWeight},
            {"WetWeight", &R::WetWeight},
            {"WeightUnits", &R::WeightUnits},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"Source", &R::Source},
            {"Containment", &R::Containment},
            {"Treatment", &R::Treatment},
            {"Disposal", &R::Disposal},
            {"Color", &R::Color},
            {"Odour", &R::Odour},
            {"Consistency", &R::Consistency},
        },
        {{"Mineralogy", &R::Mineralogy}, {"SecElements", &R::SecElements}},
    };
    return t;
}

const MediaTable<SBiologicalData>& biologicalTable()
{
    using R = SBiologicalData;
    // Info has the same column text as in the other table, but each names a member of its own
    // record in its own table, so the two never meet.
    static const MediaTable<R> t = {
        "TA_SampleBiological",
        "SaveSampleBiological()",
        &TSampleData::Biological,
        {
            {"Type", &R::Type},
            {"Class", &R::Class},
            {"Order", &R::Order},
            {"Family", &R::Family},
            {"Species", &R::Species},
            {"Weight", &R::Weight},
            {"WeightUnits", &R::WeightUnits},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"Disinfectant", &R::Disinfectant},
            {"TideState", &R::TideState},
            {"LifeStage", &R::LifeStage},
            {"Gender", &R::Gender},
            {"TissueType", &R::TissueType},
            {"SampleArea", &R::SampleArea},
            {"AreaUnits", &R::AreaUnits},
            {"LowerSampleSize", &R::LowerSampleSize},
            {"UpperSampleSize", &R::UpperSampleSize},
            {"SizeUnits", &R::SizeUnits},
            {"LowerSampleWeight", &R::LowerSampleWeight},
            {"UpperSampleWeight", &R::UpperSampleWeight},
            {"Taxonomist", &R::Taxonomist},
            {"TaxonomicLevel", &R::TaxonomicLevel},
            {"Info", &R::Info},
        },
        {},
    };
    return t;
}

const MediaTable<SAirData>& airTable()
{
    using R = SAirData;
    // Air holds eight columns and an empty second list, like every medium except soil, rock and
    // solid.
    static const MediaTable<R> t = {
        "TA_SampleAir",
        "SaveSampleAir()",
        &TSampleData::Air,
        {
            {"Type", &R::Type},
            {"Volume", &R::Volume},
            {"VolumeUnits", &R::VolumeUnits},
            {"FlowRate", &R::FlowRate},
            {"FlowRateUnits", &R::FlowRateUnits},
            {"AmbientAir", &R::AmbientAir},
            {"SourceAir", &R::SourceAir},
            {"AirQuality", &R::AirQuality},
        },
        {},
    };
    return t;
}

const MediaTable<SOtherData>& otherTable()
{
    using R = SOtherData;
    // Pressure, temperature, wind speed and rainfall each keep their units in a separate column
    // beside the value. A value is therefore stored without its unit and gets it back only through
    // that pair.
    static const MediaTable<R> t = {
        "TA_SampleOther",
        "SaveSampleOther()",
        &TSampleData::Other,
        {
            {"Pressure", &R::Pressure},
            {"PressureUnits", &R::PressureUnits},
            {"Temperature", &R::Temperature},
            {"TemperatureUnits", &R::TemperatureUnits},
            {"WindSpeed", &R::WindSpeed},
            {"WindSpeedUnits", &R::WindSpeedUnits},
            {"Rainfall", &R::Rainfall},
            {"RainfallUnits", &R::RainfallUnits},
            {"Info", &R::Info},
        },
        {},
    };
    return t;
}

Medium mediumOf(const QString& mediaType)
{
    // Nine names cover eight media, because "Fluid" and "Surface water" both give
    // Medium::SurfaceWater.
    static const std::pair<const char*, Medium> kNames[] = {
        {"Soil", Medium::Soil},         {"Rock", Medium::Rock},
        {"Surface water", Medium::SurfaceWater}, {"Groundwater", Medium::GroundWater},
        {"Fluid", Medium::SurfaceWater}, {"Solid", Medium::Solid},
        {"Biological", Medium::Biological}, {"Air", Medium::Air},
        {"Other", Medium::Other},
    };
    // The whole text is compared exactly and case-sensitively, name by name in order. "Soil" gives
    // Medium::Soil, while "soil", "Soil " or an empty MediaType match nothing.
    for (const auto& [name, medium] : kNames)
        if (mediaType == QLatin1String(name)) return medium;
    // Any MediaType outside the nine names, the empty text included, reads as Medium::None, the
    // value that names no media table.
    return Medium::None;
}

const std::vector<QString>& sampleTables()
{
    // There are fifteen names: TA_Sample, the six detail tables (requested analyses, access rights
    // and their personnel, descriptors, personnel, photos), and the eight media tables that the
    // MediaTable definitions above name. A media table added or renamed there must change here
    // too, or that medium's rows would be missing from this list.
    static const std::vector<QString> t = {
        "TA_Sample",           "TA_SampleLabResultID", "TA_SampleAccessPersonnel", "TA_SampleAccessRights",
        "TA_SampleAir",        "TA_SampleDescriptors", "TA_SampleBiological",      "TA_SampleGroundWater",
        "TA_SampleOther",      "TA_SamplePersonnel",   "TA_SamplePhotos",          "TA_SampleRock",
        "TA_SampleSoil",       "TA_SampleSolid",       "TA_SampleSurfaceWater",
    };
    return t;
}

}  // namespace tavo::store
