#pragma once
// The complete data of one sample: its TA_Sample row, the analyses requested
// for it, its description, access rights and the eight media records. A plain
// value record, copied whole between editors and the sample store.

#include "data/MediaRecords.h"
#include "data/SampleSpaceCommon.h"

#include <QString>

#include <optional>
#include <vector>

namespace SAMPLESPACE {

// One analysis requested for the sample (a TA_SampleLabResultID row).
struct SLabResultID {
    std::optional<int> LabID;  // CompanyID of the laboratory
    QString LabSampleID;       // the analysis made for the request; "0" while none
    QString Parameters;
    QString LabReferenceID;
    QString Sequence;
    std::optional<double> DateAnalysed;  // day number
    bool operator==(const SLabResultID&) const = default;
};

// One line of the sample's descriptor grid.
struct SDescriptors {
    int Level = 0;
    QString Descriptor;
    QString Description;
    int DescriptorID = 0;  // 0 when none was given
    bool operator==(const SDescriptors&) const = default;
};

struct SDescription {
    std::vector<QString> Photos;  // photo file names, in order
    std::vector<SPersonnel> Personnel;
    std::vector<SDescriptors> Descriptors;
    bool operator==(const SDescription&) const = default;
};

// The columns of a sample's TA_Sample row: all that a list of samples holds
// of each sample until its details are loaded. A column the user (or the
// office) may leave empty is held empty (NULL in the table) until someone
// enters it: never a 0, a "No" or a date of day 0 standing for none.
struct TSampleRow {
    QString USID;
    QString StationID;
    std::optional<int> LabID;
    std::int64_t ScheduleID = 0;  // below 1 (an empty column too): no task
    QString MediaType;
    QString SampleNumber;
    std::optional<bool> PermitRequired;  // empty (NULL) until someone answers
    std::optional<double> SampleDate;
    std::optional<bool> Collected;  // empty: not collected
    std::optional<bool> Uploaded;
    std::optional<double> DateUploaded;
    std::optional<double> XCoord;
    std::optional<double> YCoord;
    QString Location;
    QString UWID;
    QString BoreholeName;
    QString Methodology;
    QString RiskSource;
    QString Weather;
    QString Additional;
    QString CaptureMethod;
    QString LabName;
    QString Purpose;
    QString SampleType;
    std::optional<int> SamplingCompanyID;
    QString SamplingResult;
    std::optional<double> EndDate;
    std::optional<double> Elevation;
    QString ElevUnits;
    std::optional<bool> Extracted;
    QString CoolerID;
    QString COC;
    std::optional<bool> Filtered;
    QString Filter;
    std::optional<double> FilterSize;
    QString FilterUnits;
    QString QCSequenceID;
    QString QCSampleCode;
    std::optional<int> NumberComposites;
    QString FieldComments;
    std::optional<bool> Continuous;
    QString Variances;
    bool operator==(const TSampleRow&) const = default;
};

// The whole sample: its row, the analyses requested, its description, access
// rights and the eight media records.
struct TSampleData : TSampleRow {
    std::vector<SLabResultID> LabResultIDs;
    SDescription Description;
    SAccessRights AccessRights;
    SSoilData Soil;
    SSurfaceWaterData SurfaceWater;
    SGroundWaterData GroundWater;
    SRockData Rock;
    SSolidData Solid;
    SBiologicalData Biological;
    SAirData Air;
    SOtherData Other;
    bool operator==(const TSampleData&) const = default;
};

}  // namespace SAMPLESPACE
