/*
 * Owns the main database's task list and, once attached, the notifier that records and sends task
 * events. Both event methods find the task in Tasks by the text of its schedule ID and hand its
 * data to the notifier with the attached personnel list.
 */
#include "data/Schedule.h"

#include "app/VeskMessage.h"

namespace tavo {

Schedule::Schedule(db::Connection& mainDatabase) : Tasks(mainDatabase, this), m_db(mainDatabase) {}

Schedule::~Schedule() = default;

void Schedule::AttachNotifier(const SPrefs& prefs, const std::vector<SPersonnel>& personnel)
{
    m_notifier = std::make_unique<TaskNotifier>(prefs);
    // Only the address is kept, so the personnel vector must outlive this schedule.
    m_personnel = &personnel;
}

QStringList Schedule::RaiseTaskEvent(std::int64_t scheduleID, double eventDate, const QString& event, const QString& shortText,
                                     const QString& details)
{
    if (!m_notifier) return {};
    const std::shared_ptr<Task> task = Tasks.FindTask(QString::number(scheduleID));
    if (!task) return {};
    // The notifications as they stand now; a failed read has been shown and
    // raises nothing rather than notifying from a stale list.
    if (!task->LoadDetails()) return {};
    auto& events = m_notifier->Records.Events;
    // Only events this call adds are checked for failures: 3 recorded before and 5 after gives the
    // last 2.
    const size_t before = events.size();
    m_notifier->RaiseTaskEvent(task->GetData(), eventDate, event, shortText, details, *m_personnel);
    return NotificationFailures(std::vector<SAMPLESPACE::SEvent>(events.begin() + std::ptrdiff_t(before), events.end()));
}

void Schedule::SendNotification(SAMPLESPACE::SEvent event)
{
    if (!m_notifier) return;
    QString description;
    if (const std::shared_ptr<Task> task = Tasks.FindTask(QString::number(event.ScheduleID)))
        description = task->GetData().Description;
    m_notifier->SendNotification(std::move(event), description, *m_personnel);
}

bool Schedule::LoadTasks()
{
    // Set before the open check, so even a closed database leaves the schedule marked loaded.
    m_Loaded = true;
    if (!m_db.isOpen()) return false;
    try {
        return Tasks.Load();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadTasks()", e);
        return false;
    }
}

}  // namespace tavo
