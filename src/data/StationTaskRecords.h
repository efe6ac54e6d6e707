#pragma once
// The complete data of one station and of one scheduled task, with the small
// records they are made of. Plain value records: a copy copies everything.

#include "data/SampleSpaceCommon.h"

#include <QString>

#include <optional>
#include <vector>

namespace SAMPLESPACE {

// A parameter to sample for, with its container.
struct STaskParameter {
    QString Parameter;
    QString Sequence;
    QString Container;
    std::optional<double> ContainerVolume;  // empty until a size is entered
    QString ContainerVolumeUnits;
    QString Preservative;
    bool operator==(const STaskParameter&) const = default;
};

// An item of equipment and how many (not the lookup list's equipment record).
struct SEquipment {
    QString Equipment;
    std::optional<int> Quantity;
    bool operator==(const SEquipment&) const = default;
};

// Who is told of a task event, when and how. Only imported schedules carry
// these; the program reads them and never composes them.
struct STaskNotification {
    int NotificationID = 0;
    QString Event;      // event name, compared exactly
    QString Personnel;  // "First, Last*ID; First, Last*ID"
    QString Timing;     // "2 hrs before", "1 days after", ...
    QString Type;       // "Email" or "SMS"
    bool operator==(const STaskNotification&) const = default;
};

// One station (Type 0) or sample (Type 1) that a task covers.
struct STaskStation {
    int Type = 0;
    QString ID;  // StationID or USID
    QString StationName;
    std::optional<double> XCoord;  // empty for a sample without coordinates
    std::optional<double> YCoord;
    QString Media;
    // The day a listed sample was collected; empty for a station and for a
    // sample not collected (an earlier save may have stored 0 for none).
    std::optional<double> DateCollected;
    bool operator==(const STaskStation&) const = default;
};

// The complete data of one sampling station. A value that can be absent
// (NULL) is held as absent or a value, never as a 0 standing for absent.
struct TStationData {
    QString StationID;
    // Empty (NULL) until the user answers or enters them.
    std::optional<bool> PermitRequired;
    // Empty for a station the office sent without a place.
    std::optional<double> XCoord;
    std::optional<double> YCoord;
    QString Description;
    std::optional<bool> AllDayEvent;
    std::optional<double> SampleDate;
    QString MediaType;
    QString SubMediaType;
    QString UWID;
    QString BoreholeName;
    QString Variances;
    QString Methodology;
    QString CaptureMethod;
    QString LabName;
    std::optional<int> LabID;
    std::optional<bool> Uploaded;
    std::optional<double> DateUploaded;
    QString Name;
    QString Type;
    QString Purpose;
    std::optional<bool> WithinBoundary;
    std::optional<double> Elevation;
    QString ElevUnits;
    std::optional<double> AltXCoord;
    std::optional<double> AltYCoord;
    QString AltCoordType;
    // Empty (NULL) for a station from outside that came without one; a
    // station made here is given the day it was made.
    std::optional<double> DateCreated;
    std::optional<int> ContractorID;
    QString SurveyMethod;
    QString DataSource;
    std::optional<double> HorzAccuracy;
    QString HorzAccuracyUnits;
    QString HorzDatum;
    QString SourceScale;
    QString ReferencePoint;
    QString ElevMethod;
    QString ElevDatum;
    QString Construction;
    QString Decommissioning;
    std::vector<SPersonnel> Personnel;
    std::vector<std::int64_t> ScheduleIDs;
    std::vector<QString> USIDs;
    std::vector<STaskParameter> Parameters;
    std::vector<SEquipment> Equipment;
    SAccessRights AccessRights;
    bool operator==(const TStationData&) const = default;
};

// The complete data of one scheduled task; what the schedule left empty
// (NULL) is held as absent.
struct TTaskData {
    std::optional<int> Task;  // 0: sample collection
    QString ProjectID;
    std::int64_t ScheduleID = 0;
    QString TaskName;
    QString Description;
    std::optional<bool> PermitRequired;
    QString Status;
    std::optional<bool> Reoccurring;
    QString Reoccurrence;  // "RRULE:..."
    std::optional<bool> AllDayEvent;
    std::optional<double> StartDate;
    QString Priority;
    QString MediaType;
    QString SubMediaType;
    QString Variances;
    QString Methodology;
    QString CaptureMethod;
    QString LabName;
    std::optional<int> LabID;
    std::vector<SPersonnel> Personnel;
    std::vector<STaskStation> Stations;
    std::vector<STaskParameter> Parameters;
    std::vector<SEquipment> Equipment;
    SAccessRights AccessRights;
    std::vector<STaskNotification> Notifications;
    // Working list of the notifier; never stored.
    std::vector<SPersonnel> Recipients;
    bool operator==(const TTaskData&) const = default;
};

}  // namespace SAMPLESPACE
