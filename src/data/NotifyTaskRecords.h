#pragma once
// The parts of a task's record that its notifications use: the task's keys,
// its description and its notification list, with the notifier's working
// list of recipients. Member names and types are those of the full task
// record, which takes this header's place.

#include "data/SampleSpaceCommon.h"

#include <QString>

#include <vector>

namespace SAMPLESPACE {

// Who is told of a task event, when and how.
struct STaskNotification {
    int NotificationID = 0;
    QString Event;      // event name, compared exactly
    QString Personnel;  // "First, Last*ID; First, Last*ID"
    QString Timing;     // "2 hrs before", "1 days after", ...
    QString Type;       // "Email" or "SMS"
    bool operator==(const STaskNotification&) const = default;
};

struct TTaskData {
    int Task = 0;
    QString ProjectID;
    int ScheduleID = 0;
    QString TaskName;
    QString Description;
    std::vector<STaskNotification> Notifications;
    // Working list of the notifier; never stored.
    std::vector<SPersonnel> Recipients;
    bool operator==(const TTaskData&) const = default;
};

}  // namespace SAMPLESPACE
