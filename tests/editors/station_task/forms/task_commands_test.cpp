// The main window's task commands and the task editor waiting for a map pick.

#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/MainForm.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/station_task/forms/TaskCommands.h"
#include "editors/station_task/forms/TaskForm.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/ProjectMapForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

using namespace tavo;

namespace {

class TaskCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        const SPrefs p = LoadSettingsFile(settingsFilePath());
        {
            db::Connection c;
            c.open(joinPath(p.Database, "tavo_field.db"));
            c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                      {hashPassword("pw")});
            c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
        }
        ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
        db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
        form = std::make_unique<TMainForm>();
        form->show();
        QTest::qWait(50);
        ASSERT_EQ(form->Context().PersonnelID, 99);
        commands = form->findChild<TaskCommands*>();
        ASSERT_TRUE(commands);
        commands->RunEditor = [this](TTAVOTaskForm& e) {
            opened << e.CurrentTask->GetScheduleID();
            if (onEditor) onEditor(e);
        };
    }
    void TearDown() override
    {
        if (form && !form->isClosed()) form->close();
    }
    AppContext& ctx() { return form->Context(); }
    void addTask(int id, const QString& status, const QString& project = "P1", bool restricted = false)
    {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = id;
        d.ProjectID = project;
        d.TaskName = "Task " + QString::number(id);
        d.Status = status;
        ASSERT_TRUE(Task(ctx().Database, d).Save());
        if (restricted)
            ctx().Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                                   "RestrictionLevel) VALUES (?1, 1, 'Personnel', '')",
                                   {std::int64_t(id)});
        ASSERT_TRUE(ctx().TaskSchedule->LoadTasks());
    }
    QStringList scheduleIDs()
    {
        QStringList out;
        const TaskList& l = ctx().TaskSchedule->GetTaskList();
        for (int i = 0; i < l.GetCount(); ++i) out << QString::number(l.GetTask(i)->GetScheduleID());
        return out;
    }

    test::TempHome home;
    test::RecordingPrompt prompt;
    std::unique_ptr<TMainForm> form;
    TaskCommands* commands = nullptr;
    QList<int> opened;
    std::function<void(TTAVOTaskForm&)> onEditor;
};

TEST_F(TaskCommandsTest, OpeningFindsTheTaskAndChecksTheAccessRule)
{
    addTask(5, "Open");
    addTask(6, "Open", "P1", true);  // restricted to people it does not list

    // From the Tasks window, by ScheduleID.
    ASSERT_TRUE(form->TasksForm->OpenTask);
    EXPECT_TRUE(form->TasksForm->OpenTask(5));
    EXPECT_EQ(opened, QList<int>{5});

    prompt.clear();
    EXPECT_FALSE(commands->OpenTask(77));
    EXPECT_EQ(prompt.last()->caption, "Task Not Found");
    EXPECT_FALSE(commands->OpenTask(6));
    EXPECT_EQ(prompt.last()->text, "You do not have access rights to this task.");
    EXPECT_EQ(opened, QList<int>{5});

    // File > Open > Task through the picker.
    commands->PickTask = [this](const QString&) { return ctx().TaskSchedule->GetTaskList().FindTask("5"); };
    form->Actions["OpenTaskAction"]->trigger();
    EXPECT_EQ(opened, (QList<int>{5, 5}));

    // With a project open that has no task: nothing to open.
    for (const char* id : {"5", "6"}) ASSERT_TRUE(ctx().TaskSchedule->GetTaskList().DeleteTask(id));
    addTask(9, "Open", "P2");
    ASSERT_TRUE(form->OpenProject(0));
    prompt.clear();
    form->Actions["OpenTaskAction"]->trigger();
    EXPECT_EQ(prompt.last()->text, "There are no tasks to open.");
}

TEST_F(TaskCommandsTest, DeletingTasksAsksRefusesGuestsAndSkipsClosedTasks)
{
    addTask(1, "Sample Collected");
    addTask(2, "Open");
    addTask(3, "Sample Collected", "P2");
    addTask(4, "Sample Collected", "P1", true);
    commands->PickTask = [this](const QString& caption) {
        EXPECT_EQ(caption, "Select Task to Delete");
        return ctx().TaskSchedule->GetTaskList().FindTask("2");
    };
    prompt.answers = {false};
    form->Actions["DeleteTaskAction"]->trigger();
    EXPECT_EQ(prompt.last()->text, "Delete task Task 2? All task data will be lost.");
    EXPECT_EQ(scheduleIDs(), (QStringList{"1", "2", "3", "4"}));
    prompt.answers = {true};
    form->Actions["DeleteTaskAction"]->trigger();
    EXPECT_EQ(scheduleIDs(), (QStringList{"1", "3", "4"}));

    // A guest deletes nothing, through either command.
    ctx().AccessLevel = 3;
    form->updateActions();
    EXPECT_FALSE(form->Actions["DeleteCompletedTasksAction"]->isEnabled());
    prompt.clear();
    commands->DeleteCompletedTasksActionExecute();
    commands->DeleteTaskActionExecute();
    EXPECT_EQ(prompt.records.size(), 2u);
    EXPECT_EQ(prompt.last()->caption, "No Access Rights");
    EXPECT_EQ(scheduleIDs(), (QStringList{"1", "3", "4"}));

    ctx().AccessLevel = 1;
    form->updateActions();
    form->Actions["DeleteCompletedTasksAction"]->trigger();
    EXPECT_EQ(scheduleIDs(), QStringList{"4"});
    EXPECT_EQ(prompt.last()->caption, "Delete Completed Tasks");
    EXPECT_TRUE(prompt.last()->text.startsWith("2 completed tasks deleted."));
    EXPECT_EQ(std::get<std::int64_t>(*ctx().Database.scalar("SELECT count(*) FROM TA_Schedule")), 1);
}

TEST_F(TaskCommandsTest, AWaitingEditorHoldsThePollsAndFindsItsTaskGone)
{
    addTask(5, "Open");
    ASSERT_TRUE(form->OpenProject(0));
    onEditor = [](TTAVOTaskForm& e) { e.AddStationBtnClick(); };
    ctx().Prefs.DisplayPrompts = false;
    ASSERT_TRUE(commands->OpenTask(5));
    TProjectMapForm& map = *form->ProjectMapForm;
    EXPECT_TRUE(map.PickStationMode);
    EXPECT_TRUE(map.PickPending());
    EXPECT_TRUE(form->TasksForm->PickPending());

    // The task goes while the editor waits: the click creates nothing.
    ASSERT_TRUE(ctx().TaskSchedule->GetTaskList().DeleteTask("5"));
    prompt.clear();
    onEditor = nullptr;
    form->ResumeTaskStationLocation(10, 20);
    EXPECT_EQ(prompt.last()->caption, "Task Not Found");
    EXPECT_EQ(opened, QList<int>{5});  // not shown again
    EXPECT_FALSE(map.TaskPick.waiting());
}

}  // namespace
