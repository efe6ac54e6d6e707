// The main window's task commands and the task editor waiting for a map pick.

#include "app/forms/MainForm.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/station_task/TaskEditing.h"
#include "editors/station_task/forms/TaskCommands.h"
#include "editors/station_task/forms/TaskForm.h"
#include "editors/station_task/forms/TasksForm.h"
#include "support/TestSupport.h"
#include "platform/gui/grid/GridView.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/ProjectMapForm.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tavo;

namespace {

class TaskCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(test::prepareRememberedUser(1));
        openWindow();
    }
    // The main window, logged in, its task editors answered by onEditor.
    void openWindow()
    {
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
        ASSERT_TRUE(test::save(Task(ctx().Database, d)));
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
    for (const char* id : {"5", "6"}) ASSERT_TRUE(test::deleteFrom(ctx().TaskSchedule->GetTaskList(), id));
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
    ASSERT_TRUE(test::deleteFrom(ctx().TaskSchedule->GetTaskList(), "5"));
    prompt.clear();
    onEditor = nullptr;
    form->ResumeTaskStationLocation(10, 20);
    EXPECT_EQ(prompt.last()->caption, "Task Not Found");
    EXPECT_EQ(opened, QList<int>{5});  // not shown again
    EXPECT_FALSE(map.TaskPick.waiting());
}

// A record is open in one editor at a time: a task editor waiting for its
// point on the map is brought back by the Tasks window, not doubled; a
// station or sample open in an editor is brought to the front by every road
// that opens one (the list window, the map, the File menu's open), and no
// second editor is made.
TEST_F(TaskCommandsTest, ARecordOpenInAnEditorIsBroughtToTheFrontNotOpenedAgain)
{
    addTask(5, "Open");
    ASSERT_TRUE(form->OpenProject(0));
    ctx().Prefs.DisplayPrompts = false;
    QList<const TTAVOTaskForm*> editors;
    onEditor = [&](TTAVOTaskForm& e) {
        editors << &e;
        if (editors.size() == 1) e.AddSampleBtnClick();  // waits for a point on the map
    };
    ASSERT_TRUE(commands->OpenTask(5));
    TProjectMapForm& map = *form->ProjectMapForm;
    ASSERT_TRUE(map.TaskPick.waiting());
    EXPECT_TRUE(ctx().Editors.isOpen(RecordKind::Task, "5"));

    // The Tasks window opens the same task: the waiting editor shows again,
    // without a point, and no second editor is made.
    EXPECT_TRUE(form->TasksForm->OpenTask(5));
    // The map hands the editor back once the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editors.size() == 2; }, 60000));
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(editors[0], editors[1]);
    EXPECT_FALSE(map.TaskPick.waiting());
    EXPECT_FALSE(ctx().Editors.isOpen(RecordKind::Task, "5"));
    EXPECT_EQ(opened, (QList<int>{5, 5}));

    // Stations and samples: every road asks the register first.
    SAMPLESPACE::TStationData st;
    st.StationID = "99_1";
    st.Name = "North";
    ASSERT_TRUE(test::save(*ctx().ActiveProject->Stations.AddStation(st)));
    SAMPLESPACE::TSampleData sa;
    sa.USID = "99_2";
    sa.SampleNumber = "S-2";
    ASSERT_TRUE(test::save(*ctx().ActiveProject->Samples.AddSample(sa)));
    int fronted = 0;
    const auto station = ctx().Editors.hold(RecordKind::Station, "99_1", [&] { ++fronted; });
    const auto sample = ctx().Editors.hold(RecordKind::Sample, "99_2", [&] { ++fronted; });
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"list window, station", [&] { form->MainListForm->OpenStation("99_1"); }},
        {"map, station", [&] { map.OpenStation("99_1"); }},
        {"list window, sample", [&] { form->MainListForm->OpenSample("99_2"); }},
        {"map, sample", [&] { map.OpenSample("99_2"); }},
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        const int before = fronted;
        // A second editor would wait for the user: it is noted and closed.
        bool second = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                second = true;
                w->close();
            }
        });
        closer.start(20);
        road();
        EXPECT_FALSE(second);
        EXPECT_EQ(fronted, before + 1);
    }
}

// Every road that ends the main window or the project while a task editor
// waits for its point on the map closes that editor as any open editor is
// closed: what is unsaved is asked about, Cancel keeps the window, the
// project and the waiting editor, No closes the editor before what it refers
// to (the register of open editors, the context, the project) goes. A second
// task's Create asks before it takes the map from the waiting editor.
TEST_F(TaskCommandsTest, EndingTheWindowOrTheProjectClosesAWaitingTaskEditor)
{
    addTask(5, "Open");
    addTask(6, "Open");
    ctx().Prefs.DisplayPrompts = false;
    enum class Ends { Window, Project, Wait };
    struct Road {
        const char* name;
        Ends ends;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"File > Exit", Ends::Window, [&] { form->FileExit1->trigger(); }},
        {"toolbar Exit", Ends::Window, [&] { form->ExitBtn->click(); }},
        {"the window's close button", Ends::Window, [&] { form->close(); }},
        {"File > Close", Ends::Project, [&] { form->Actions["CloseProject"]->trigger(); }},
        {"a second task's Create", Ends::Wait, [&] { form->TasksForm->OpenTask(6); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        if (form->isClosed()) {
            form.reset();  // the window that ended goes, with whatever it still held
            openWindow();
            ctx().Prefs.DisplayPrompts = false;
        }
        if (!ctx().ProjectOpen) ASSERT_TRUE(form->OpenProject(0));
        TProjectMapForm& map = *form->ProjectMapForm;
        QPointer<TTAVOTaskForm> waiting;
        onEditor = [&](TTAVOTaskForm& e) {
            const int id = e.CurrentTask->GetScheduleID();
            if (id == 5) waiting = &e;
            // The editor waits for its point; the second task asks once and
            // closes when it is shown again.
            if (id == 5 || opened.count(6) == 1) e.AddSampleBtnClick();
        };
        ASSERT_TRUE(commands->OpenTask(5));
        ASSERT_TRUE(waiting);
        ASSERT_TRUE(map.TaskPick.waiting());
        waiting->Frame.markEdited();  // something the close has to ask about

        // Cancel: the window, the project and the waiting editor stay.
        prompt.clear();
        opened.clear();
        prompt.answers = {true};  // a second task's Create: yes, close the waiting one
        prompt.choices = {Prompt::Answer::Cancel};
        road.run();
        const auto asked = [&] {
            for (const auto& r : prompt.records)
                if (r.kind == test::PromptRecord::YesNoCancel) return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(asked, 10000));
        QTest::qWait(20);
        EXPECT_FALSE(form->isClosed());
        EXPECT_TRUE(ctx().ProjectOpen);
        EXPECT_TRUE(waiting);
        EXPECT_TRUE(map.TaskPick.waiting());
        EXPECT_TRUE(ctx().Editors.isOpen(RecordKind::Task, "5"));
        if (road.ends == Ends::Wait) {
            // The second task was shown again without a point and closed.
            EXPECT_EQ(opened, (QList<int>{6, 6}));
            EXPECT_FALSE(ctx().Editors.isOpen(RecordKind::Task, "6"));
        }

        // No: the waiting editor closes, then the road ends what it ends.
        prompt.clear();
        opened.clear();
        prompt.answers = {true};
        prompt.choices = {Prompt::Answer::No};
        road.run();
        EXPECT_TRUE(QTest::qWaitFor(asked, 10000));
        const auto ended = [&] {
            return road.ends == Ends::Window ? form->isClosed() : road.ends == Ends::Project ? !ctx().ProjectOpen : !waiting;
        };
        EXPECT_TRUE(QTest::qWaitFor(ended, 10000));
        EXPECT_FALSE(waiting);
        EXPECT_FALSE(ctx().Editors.isOpen(RecordKind::Task, "5"));
        if (road.ends == Ends::Wait) {
            // The second task now waits in its place.
            EXPECT_TRUE(map.TaskPick.waiting());
            EXPECT_TRUE(ctx().Editors.isOpen(RecordKind::Task, "6"));
            onEditor = nullptr;
            map.CancelPick();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !map.TaskPick.waiting(); }, 10000));
        } else {
            EXPECT_FALSE(map.TaskPick.waiting());
        }
        if (road.ends == Ends::Project) {
            // The next project opens with nothing waiting for the last one.
            ASSERT_TRUE(form->OpenProject(0));
            EXPECT_FALSE(map.PickPending());
        }
    }
}

// A task editor that waited for its point while another editor changed its
// lists shows them as stored when it comes back: a sample that a second task
// took over is no longer in its grid.
TEST_F(TaskCommandsTest, AWaitingEditorComesBackWithItsListsAsStored)
{
    addTask(5, "Open");
    addTask(6, "Open");
    ASSERT_TRUE(form->OpenProject(0));
    ctx().Prefs.DisplayPrompts = false;
    SAMPLESPACE::TSampleData sa;
    sa.USID = "99_3";
    sa.SampleNumber = "S-3";
    const std::shared_ptr<Sample> sample = ctx().ActiveProject->Samples.AddSample(sa);
    ASSERT_TRUE(test::save(*sample));
    ASSERT_TRUE(assignSampleToTask(ctx().ProjectDatabase, ctx().Database, *sample, 5,
                                   &ctx().TaskSchedule->GetTaskList(), {ctx().PersonnelID, ctx().AccessLevel}));

    QList<QStringList> firstShows;  // the sample grid of task 5 at each show
    onEditor = [&](TTAVOTaskForm& e) {
        if (!e.Initialized) e.FormActivate();
        if (e.CurrentTask->GetScheduleID() == 6) {
            e.PickSample = [] { return QString("99_3"); };
            prompt.answers = {true};  // it belongs to task 5: take it over
            e.LinkSampleBtnClick();
            return;
        }
        QStringList numbers;
        for (int r = 0; r < e.SampleGrid->model()->rowCount(); ++r) numbers << e.SampleGrid->model()->text(r, 0);
        firstShows << numbers;
        if (firstShows.size() == 1) e.AddStationBtnClick();  // waits for its point
    };
    ASSERT_TRUE(commands->OpenTask(5));
    ASSERT_TRUE(form->ProjectMapForm->TaskPick.waiting());
    ASSERT_TRUE(form->TasksForm->OpenTask(6));
    EXPECT_EQ(sample->GetScheduleID(), 6);

    form->ProjectMapForm->CancelPick();  // Esc: task 5 shows again
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstShows.size() == 2; }, 60000));
    EXPECT_EQ(firstShows[0], QStringList{"S-3"});
    EXPECT_EQ(firstShows[1], QStringList{""});  // the empty list's blank row
}

}  // namespace
