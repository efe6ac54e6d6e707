#pragma once
// The main window's task commands: File > Open > Task, File > Delete > Task
// and File > Delete > Completed Tasks, and the opening of a task from the
// Tasks window. A task editor that asks for a point on the map waits, hidden,
// in the map's pick protocol until the click.

#include "app/MainCommands.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavo {

class Task;
class MainShell;
class TTAVOTaskForm;

// Open Task is there for anybody logged in; the deletions for users who may
// write (guests and unknown levels are refused).
CommandAvailability openTaskAvailability(const CommandState& state);
CommandAvailability deleteTaskAvailability(const CommandState& state);

class TaskCommands : public QObject {
    Q_OBJECT
public:
    // Binds the commands of the main window and the Tasks window's opening.
    explicit TaskCommands(MainShell& main);

    void OpenTaskActionExecute();
    void DeleteTaskActionExecute();
    void DeleteCompletedTasksActionExecute();
    // Opens the task of scheduleID after loading its details and checking
    // the access rule; false when nothing was opened (told).
    bool OpenTask(std::int64_t scheduleID);

    // Picking a task in the picker with the caption; nullptr when cancelled.
    // Tests answer it.
    std::function<std::shared_ptr<Task>(const QString& caption)> PickTask;
    // Runs the editor modally; tests answer it.
    std::function<void(TTAVOTaskForm&)> RunEditor;

private:
    // Loads the task's details and checks the access rule (told when closed).
    bool mayOpen(Task& task);
    void runTaskEditor(const std::shared_ptr<Task>& task);
    void prepareEditor(TTAVOTaskForm& editor);
    // The map is free for a new pick: nothing waits, or the waiting editor
    // was closed with the user's consent (its close rule asked).
    bool mapGivenUp();
    void refreshTasks();
    // Samples of the open project that a task delete left without a task.
    void samplesFollow(const QStringList& usids);
    MainShell& m_main;
    friend class TaskEditorSession;
};

}  // namespace tavo
