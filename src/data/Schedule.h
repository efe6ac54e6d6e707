#pragma once
// The task schedule: owns the task list of the main database.

#include "data/Notifications.h"
#include "data/Task.h"
#include "platform/db/Db.h"

#include <memory>

namespace tavo {

class Schedule {
public:
    explicit Schedule(db::Connection& mainDatabase);
    virtual ~Schedule();
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Rebuilds the task list from TA_Schedule. Marks the schedule loaded
    // whatever happens; a database error is shown and gives false, and the
    // list keeps the tasks it had. Without an open main database (its failure
    // has been told already) it gives false silently.
    bool LoadTasks();
    TaskList& GetTaskList() { return Tasks; }
    const TaskList& GetTaskList() const { return Tasks; }

    // Task events. The owner attaches the settings and the personnel list
    // once; until then an event is recorded by nobody and sends nothing.
    void AttachNotifier(const SPrefs& prefs, const std::vector<SPersonnel>& personnel);
    // Finds the task of scheduleID and records and sends each of its
    // notifications for event. Never throws: failures are their outcomes,
    // and are returned (NotificationFailures) for the caller to show once
    // its save is done.
    QStringList RaiseTaskEvent(std::int64_t scheduleID, double eventDate, const QString& event, const QString& shortText,
                        const QString& details);
    // Sends one notification of a recorded event.
    void SendNotification(SAMPLESPACE::SEvent event);
    TaskNotifier* Notifier() { return m_notifier.get(); }

    bool IsLoaded() const { return m_Loaded; }

    TaskList Tasks;

private:
    bool m_Loaded = false;
    db::Connection& m_db;
    std::unique_ptr<TaskNotifier> m_notifier;
    const std::vector<SPersonnel>* m_personnel = nullptr;
};

}  // namespace tavo
