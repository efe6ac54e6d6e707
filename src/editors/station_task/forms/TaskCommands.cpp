/*
 * Binds the Open Task, Delete Task and Delete Completed Tasks commands to the main shell and runs
 * task editors for them. Opening goes through PickTask, or through the Tasks window's OpenTask
 * with a schedule ID, then an access check, then runTaskEditor. runTaskEditor holds the task's
 * record, shows the editor through RunEditor and, when the editor closes asking for a station or
 * sample point, hands it to the map's TaskPick as a TaskEditorSession. The session keeps only the
 * schedule and project IDs and looks both up again when the click or cancel comes. Deletions check
 * access, delete through the record-deletion helpers, then update sample map points, the samples
 * list and the Tasks window.
 */
#include "editors/station_task/forms/TaskCommands.h"

#include "app/AccessLevels.h"
#include "data/AccessRule.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/sample/SampleEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/TaskForm.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "data/Project.h"
#include "workspace/MainLists.h"
#include "workspace/MapPick.h"
#include "workspace/RecordDeletion.h"
#include "workspace/RecordPoints.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/ProjectMapForm.h"

namespace tavo {

// Always shown; enabled for every access level except -1.
CommandAvailability openTaskAvailability(const CommandState& s)
{
    return {true, s.AccessLevel != -1};
}

// Enabled only for the access levels that mayDeleteTasks accepts.
CommandAvailability deleteTaskAvailability(const CommandState& s)
{
    return {true, mayDeleteTasks(s.AccessLevel)};
}

namespace {

// Shared by both delete commands when access is refused.
const char* const kGuestRefusal = "A guest user can look at tasks but cannot delete them.";

// What the editor asks for when it closes.
PickRequest requestOf(const TTAVOTaskForm& e)
{
    return nextPickRequest(e.CreateStationRequested, e.CreateSampleRequested);
}

}  // namespace

// A task editor waiting for its point on the map. It holds the task and the
// project by their keys only: when the click comes, both are found again, so
// a task deleted or reloaded meanwhile (the Tasks window's timer, a poll) is
// never used through the old object.
class TaskEditorSession : public PickingEditor {
public:
    // The key is the schedule ID of the editor's current task, or the editor's own ScheduleID when
    // no task is set. This relies on m_editor being declared, and so initialised, before
    // m_scheduleID.
    TaskEditorSession(TaskCommands& commands, std::unique_ptr<TTAVOTaskForm> editor, QString projectID)
        : m_commands(commands), m_editor(std::move(editor)), m_projectID(std::move(projectID)),
          m_scheduleID(m_editor->CurrentTask ? m_editor->CurrentTask->GetScheduleID() : m_editor->ScheduleID)
    {
    }

    // The point and the kind of record to create are written into the editor before it runs again.
    // The editor's next request is returned, so the map may wait once more.
    PickRequest resume(PickRequest picked, double x, double y) override
    {
        if (!stillThere()) return PickRequest::None;
        m_editor->PointX = x;
        m_editor->PointY = y;
        m_editor->CreateStationRequested = picked == PickRequest::Station;
        m_editor->CreateSampleRequested = picked == PickRequest::Sample;
        return run();
    }

    // Runs the editor again with both create flags cleared, as a cancelled pick does.
    PickRequest resumeWithoutPoint() override
    {
        if (!stillThere()) return PickRequest::None;
        m_editor->CreateStationRequested = m_editor->CreateSampleRequested = false;
        return run();
    }

    bool mayClose() override
    {
        // The point is no longer asked for: a Yes stores the list as shown.
        m_editor->CreateStationRequested = m_editor->CreateSampleRequested = false;
        return m_editor->Frame.mayClose();
    }

private:
    // Each failure tells the user and returns false, leaving the editor as it was. The project
    // must still be open, active and the same one as when the wait began. On success the editor
    // gets the task object now in the schedule.
    bool stillThere()
    {
        AppContext& ctx = m_commands.m_main.Context();
        const std::int64_t id = m_scheduleID;
        const std::shared_ptr<Task> task =
            ctx.TaskSchedule ? ctx.TaskSchedule->GetTaskList().FindTask(QString::number(id)) : nullptr;
        if (!task) {
            Prompt::current().message("Task " + QString::number(id) +
                                          " is no longer in the schedule. Nothing was created for it.",
                                      "Task Not Found");
            return false;
        }
        if (!ctx.ProjectOpen || !ctx.ActiveProject || ctx.CurrentHeader.ProjectID != m_projectID) {
            Prompt::current().message("Project " + m_projectID +
                                          " is no longer open. Nothing was created for the task.",
                                      "Project Not Open");
            return false;
        }
        m_editor->CurrentTask = task;
        // Other editors may have changed its lists while it waited.
        m_editor->ShowStoredLists();
        return true;
    }

public:
    const TTAVOTaskForm* editor() const { return m_editor.get(); }
    std::int64_t scheduleID() const { return m_scheduleID; }

private:
    // RunEditor is the modal exec set in the constructor unless replaced; the request is read
    // after it returns.
    PickRequest run()
    {
        m_commands.RunEditor(*m_editor);
        return requestOf(*m_editor);
    }

    TaskCommands& m_commands;
    std::unique_ptr<TTAVOTaskForm> m_editor;
    QString m_projectID;
    std::int64_t m_scheduleID = 0;
};

TaskCommands::TaskCommands(MainShell& main) : QObject(main.dialogParent()), m_main(main)
{
    // A modal picker; an empty caption keeps its own title. Anything but OK gives null.
    PickTask = [this](const QString& caption) -> std::shared_ptr<Task> {
        TTAVOOpenTaskForm picker(m_main.Context(), m_main.dialogParent());
        if (!caption.isEmpty()) picker.setWindowTitle(caption);
        return picker.exec() == mrOk ? picker.SelectedTask : nullptr;
    };
    // Kept as a replaceable function, so every editor run in this class goes through it.
    RunEditor = [](TTAVOTaskForm& editor) { editor.exec(); };
    main.bindCommand("OpenTaskAction", [this] { OpenTaskActionExecute(); }, openTaskAvailability);
    main.bindCommand("DeleteTaskAction", [this] { DeleteTaskActionExecute(); }, deleteTaskAvailability);
    main.bindCommand("DeleteCompletedTasksAction", [this] { DeleteCompletedTasksActionExecute(); },
                     deleteTaskAvailability);
    // Only a Tasks window that exists at construction gets this hook.
    if (main.tasksWindow()) main.tasksWindow()->OpenTask = [this](std::int64_t id) { return OpenTask(id); };
}

void TaskCommands::refreshTasks()
{
    if (m_main.tasksWindow()) m_main.tasksWindow()->RefreshTasks();
}

bool TaskCommands::mayOpen(Task& task)
{
    AppContext& ctx = m_main.Context();
    return mayOpenTask(task, ctx.PersonnelID, ctx.AccessLevel);
}

// Returns false for a missing task or one the user may not open. It returns true once
// runTaskEditor is called, even if that finds the task already held and returns at once.
bool TaskCommands::OpenTask(std::int64_t scheduleID)
{
    AppContext& ctx = m_main.Context();
    const std::shared_ptr<Task> task =
        ctx.TaskSchedule ? ctx.TaskSchedule->GetTaskList().FindTask(QString::number(scheduleID)) : nullptr;
    if (!task) {
        Prompt::current().message("Task " + QString::number(scheduleID) + " is not in the schedule.",
                                  "Task Not Found");
        return false;
    }
    if (!mayOpen(*task)) return false;
    runTaskEditor(task);
    return true;
}

// With a project open only its tasks count; with none open every task counts. Example: three
// tasks, one in the open project, gives listed = 1 and the picker is shown.
void TaskCommands::OpenTaskActionExecute()
{
    AppContext& ctx = m_main.Context();
    int listed = 0;
    if (ctx.TaskSchedule) {
        const TaskList& tasks = ctx.TaskSchedule->GetTaskList();
        for (int i = 0; i < tasks.GetCount(); ++i)
            if (!ctx.ProjectOpen || tasks.GetTask(i)->GetData().ProjectID == ctx.CurrentHeader.ProjectID) ++listed;
    }
    if (listed == 0) {
        Prompt::current().message("There are no tasks to open.", "No Tasks");
        return;
    }
    const std::shared_ptr<Task> task = PickTask(QString());
    if (!task || !mayOpen(*task)) return;
    runTaskEditor(task);
    refreshTasks();
}

void TaskCommands::prepareEditor(TTAVOTaskForm& editor)
{
    // Reopens the map's samples layer and refills its object tree; does nothing without a map
    // window.
    editor.ShowStoredSamples = [this] {
        if (!m_main.mapWindow()) return;
        m_main.mapWindow()->OpenSamplesLayer();
        m_main.mapWindow()->FillObjectTree();
    };
}

void TaskCommands::runTaskEditor(const std::shared_ptr<Task>& task)
{
    AppContext& ctx = m_main.Context();
    auto editor = std::make_unique<TTAVOTaskForm>(ctx, m_main.dialogParent());
    // A task open in an editor already is not opened twice: that editor comes
    // to the front, and one waiting for its point on the map shows again
    // without it (as Esc on the map does).
    TTAVOTaskForm* raw = editor.get();
    const bool held =
        editor->Frame.holdRecord(ctx.Editors, RecordKind::Task, QString::number(task->GetScheduleID()), [this, raw] {
            TProjectMapForm* map = m_main.mapWindow();
            const auto* waiting = map ? dynamic_cast<const TaskEditorSession*>(map->TaskPick.editor()) : nullptr;
            if (waiting && waiting->editor() == raw && map->TaskPick.waiting()) {
                map->CancelPick();
                return;
            }
            raw->raise();
            raw->activateWindow();
        });
    // A refused hold ends the command here; the new editor is never shown.
    if (!held) return;
    editor->CurrentTask = task;
    // Cleared so that only what this run asks for counts.
    editor->CreateStationRequested = editor->CreateSampleRequested = false;
    prepareEditor(*editor);
    RunEditor(*editor);
    PickRequest request = requestOf(*editor);
    // Another task editor waiting for its point keeps the map unless the user
    // lets it close; this one then shows again without a point.
    while (request != PickRequest::None && !mapGivenUp()) {
        editor->CreateStationRequested = editor->CreateSampleRequested = false;
        RunEditor(*editor);
        request = requestOf(*editor);
    }
    // Without a map window the request is dropped and the editor goes out of scope.
    if (request == PickRequest::None || !m_main.mapWindow()) return;
    // The editor waits, hidden, for the click on the map.
    if (ctx.CurrentView != kViewMap) m_main.showView(kViewMap);
    // Captured now so the session can tell later whether the project changed.
    const QString projectID = ctx.CurrentHeader.ProjectID;
    // Ownership of the editor moves to the map's TaskPick; updateActions then refreshes the
    // commands for the waiting state.
    m_main.mapWindow()->TaskPick.start(std::make_unique<TaskEditorSession>(*this, std::move(editor), projectID),
                                          request);
    m_main.updateActions();
}

// True when there is no map or nothing waits. Otherwise it asks, naming the waiting task by its
// name, or by its ID when it is no longer found. No gives false; Yes gives what CloseWaitingEditor
// returns.
bool TaskCommands::mapGivenUp()
{
    TProjectMapForm* map = m_main.mapWindow();
    if (!map || !map->TaskPick.waiting()) return true;
    const auto* waiting = dynamic_cast<const TaskEditorSession*>(map->TaskPick.editor());
    QString task = "Another task";
    if (waiting) {
        AppContext& ctx = m_main.Context();
        const QString id = QString::number(waiting->scheduleID());
        const std::shared_ptr<Task> t = ctx.TaskSchedule ? ctx.TaskSchedule->GetTaskList().FindTask(id) : nullptr;
        task = "The task \"" + (t ? t->GetData().TaskName : id) + "\"";
    }
    if (!Prompt::current().yesNo(task + " is waiting for its point on the map. Close its editor, so that this task "
                                        "can pick its point?",
                                 "Map In Use"))
        return false;
    return map->CloseWaitingEditor();
}

void TaskCommands::DeleteTaskActionExecute()
{
    AppContext& ctx = m_main.Context();
    Prompt& prompt = Prompt::current();
    if (!mayDeleteTasks(ctx.AccessLevel)) {
        prompt.message(kGuestRefusal, "No Access Rights");
        return;
    }
    // Counts tasks of every project, unlike the Open Task count.
    if (!ctx.TaskSchedule || ctx.TaskSchedule->GetTaskList().GetCount() == 0) {
        prompt.message("There are no tasks to delete.", "No Tasks");
        return;
    }
    const std::shared_ptr<Task> task = PickTask("Select Task to Delete");
    if (!task || !mayOpen(*task)) return;
    const QString name = task->GetData().TaskName;
    // The stations and samples that name the task lose it with it; one the
    // user may not open refuses the delete before the question.
    const RecordDeletion r = deleteTaskRecord(ctx, task->GetScheduleID(), [&] {
        return prompt.yesNo("Delete task " + name + "? All task data will be lost.", "Delete Task");
    });
    // The outcome is reported whatever it was, and changed samples are followed even after a
    // failure.
    toldOutcome(r, "Task " + name, "Delete Task");
    samplesFollow(r.ChangedSamples);
    refreshTasks();
}

// Only USIDs still found in the active project get their points stored. When several fail, only
// the last message is shown. The samples list reloads if it is showing, even with no project open.
void TaskCommands::samplesFollow(const QStringList& usids)
{
    if (usids.isEmpty()) return;
    AppContext& ctx = m_main.Context();
    if (ctx.ProjectOpen && ctx.ActiveProject) {
        // Their map points carry their task.
        QString unmapped;
        for (const QString& usid : usids)
            if (const auto sample = ctx.ActiveProject->GetSampleList().FindSample(usid))
                if (const QString u = storeSamplePoint(ctx, *sample); !u.isEmpty()) unmapped = u;
        if (!unmapped.isEmpty()) Prompt::current().message(unmapped, "Map Not Updated", Prompt::Icon::Warning);
    }
    if (m_main.listWindow()) m_main.listWindow()->ReloadIfShowing(kListSamples);
}

void TaskCommands::DeleteCompletedTasksActionExecute()
{
    AppContext& ctx = m_main.Context();
    Prompt& prompt = Prompt::current();
    if (!mayDeleteTasks(ctx.AccessLevel)) {
        prompt.message(kGuestRefusal, "No Access Rights");
        return;
    }
    // Without a schedule this returns silently, with no message.
    if (!ctx.TaskSchedule) return;
    const CompletedTasksOutcome out = deleteCompletedTasks(ctx);
    samplesFollow(out.ChangedSamples);
    refreshTasks();
    // Example: Deleted 1, Skipped 2, Failed 0 gives "1 completed task deleted." followed by "2
    // completed task(s) you have no access rights to were kept."
    QString text = QString::number(out.Deleted) + (out.Deleted == 1 ? " completed task" : " completed tasks") +
                   " deleted.";
    if (out.Skipped > 0)
        text += "\n" + QString::number(out.Skipped) + " completed task(s) you have no access rights to were kept.";
    for (const QString& kept : out.Kept) text += "\n" + kept;
    if (out.Failed > 0) text += "\n" + QString::number(out.Failed) + " task(s) could not be deleted.";
    // An error icon when any task failed or any is listed as kept; skipped tasks alone keep the
    // information icon.
    prompt.message(text, "Delete Completed Tasks",
                   out.Failed > 0 || !out.Kept.isEmpty() ? Prompt::Icon::Error : Prompt::Icon::Information);
}

}  // namespace tavo
