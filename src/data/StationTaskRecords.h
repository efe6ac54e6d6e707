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
    double ContainerVolume = 0;
    QString ContainerVolumeUnits;
    QString Preservative;
    bool operator==(const STaskParameter&) const = default;
};

// An item of equipment and how many (not the lookup list's equipment record).
struct SEquipment {
    QString Equipment;
    int Quantity = 0;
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
    double DateCollected = 0;
    bool operator==(const STaskStation&) const = default;
};

// The complete data of one sampling station.
struct TStationData {
    QString StationID;
    // Empty (NULL) until the user answers or enters them.
    std::optional<bool> PermitRequired;
    double XCoord = 0;
    double YCoord = 0;
    QString Description;
    bool AllDayEvent = false;
    double SampleDate = 0;
    QString MediaType;
    QString SubMediaType;
    QString UWID;
    QString BoreholeName;
    QString Variances;
    QString Methodology;
    QString CaptureMethod;
    QString LabName;
    int LabID = 0;
    bool Uploaded = false;
    double DateUploaded = 0;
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
    int ContractorID = 0;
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
    std::vector<int> ScheduleIDs;
    std::vector<QString> USIDs;
    std::vector<STaskParameter> Parameters;
    std::vector<SEquipment> Equipment;
    SAccessRights AccessRights;
    bool operator==(const TStationData&) const = default;
};

// The complete data of one scheduled task.
struct TTaskData {
    int Task = 0;
    QString ProjectID;
    int ScheduleID = 0;
    QString TaskName;
    QString Description;
    bool PermitRequired = false;
    QString Status;
    bool Reoccurring = false;
    QString Reoccurrence;  // "RRULE:..."
    bool AllDayEvent = false;
    double StartDate = 0;
    QString Priority;
    QString MediaType;
    QString SubMediaType;
    QString Variances;
    QString Methodology;
    QString CaptureMethod;
    QString LabName;
    int LabID = 0;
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
