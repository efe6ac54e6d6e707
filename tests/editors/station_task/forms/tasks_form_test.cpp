// The Tasks window's grid over a real main database.

#include "app/AppContext.h"
#include "data/Schedule.h"
#include "editors/station_task/TaskPlanner.h"
#include "editors/station_task/TaskRows.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/gui/grid/ColumnMenu.h"
#include "platform/gui/grid/GridView.h"
#include "platform/gui/planner/WeekPlanner.h"
#include "platform/text/DayNumber.h"
#include "platform/text/ShownText.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLocale>
#include <QStyle>
#include <QLabel>
#include <QScrollBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tavo;

namespace {

class TasksFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        ctx.SettingsPath = home.file("Settings.ini");
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 2;
        add(1, "P1", "Well round", "Scheduled");
        add(2, "P2", "River grab", "Late; Non-compliant");
        add(3, "P1", "Soil cores", "Sample Collected");
        add(4, "P1", "Secret", "Scheduled");
        ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                             "RestrictionLevel) VALUES (4, 1, 'Level', 'Power User')");
        ctx.TaskSchedule->LoadTasks();
        form = std::make_unique<TTasksForm>(ctx);
    }
    void add(int id, const char* project, const char* name, const char* status)
    {
        ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status, StartDate) "
                             "VALUES (?, ?, ?, ?, 41428.4)",
                             {id, QString(project), QString(name), QString(status)});
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < form->TasksGrid->rowCount(); ++r)
            out << form->TasksGrid->model()->text(r, kTaskName);
        return out;
    }

    test::TempHome home;
    QTemporaryDir dir;
    test::RecordingPrompt prompt;
    AppContext ctx;
    std::unique_ptr<TTasksForm> form;
};

}  // namespace

TEST_F(TasksFormTest, TheFiltersDecideTheRows)
{
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({"Well round", "River grab"}));
    const auto* m = form->TasksGrid->model();
    EXPECT_EQ(m->data(m->index(1, 0), grid::GridModel::BackgroundRgbRole).toUInt(), 0xFFE4E4u);
    EXPECT_FALSE(m->data(m->index(0, 0), grid::GridModel::BackgroundRgbRole).isValid());
    EXPECT_EQ(m->data(m->index(1, kTaskStatus), Qt::ToolTipRole).toString(), "Late; Non-compliant");
    EXPECT_EQ(form->TasksGrid->model()->text(1, kTaskStatus), "Non-compliant");

    form->ShowCurrentCheckBox->click();  // every task, collected ones too
    EXPECT_EQ(names(), QStringList({"Well round", "River grab", "Soil cores"}));

    ctx.AccessLevel = 1;
    ctx.ProjectOpen = true;
    ctx.CurrentHeader.ProjectID = "P1";
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({"Well round", "Soil cores", "Secret"}));

    ctx.CurrentHeader.ProjectID = "P9";  // nothing left: one blank row
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({""}));
    EXPECT_FALSE(form->ScheduleIDAt(0));
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(TasksFormTest, ADoubleClickOpensTheRowsTaskAndTheBlankRowNothing)
{
    std::vector<int> opened;
    form->OpenTask = [&](int id) {
        opened.push_back(id);
        return true;
    };
    form->RefreshTasks();
    form->TasksGrid->sortByHeader(kTaskName);  // River grab first
    form->TasksGridDblClick(0);
    EXPECT_EQ(opened, std::vector<int>({2}));

    ctx.CurrentHeader.ProjectID = "P9";
    ctx.ProjectOpen = true;
    form->RefreshTasks();
    form->TasksGridDblClick(0);
    form->TasksGridDblClick(5);
    EXPECT_EQ(opened.size(), 1u);

    form->OpenTask = nullptr;  // no editor to open: nothing happens
    ctx.ProjectOpen = false;
    form->RefreshTasks();
    form->TasksGridDblClick(0);
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(TasksFormTest, ReturnOnARowOpensItsTask)
{
    std::vector<int> opened;
    form->OpenTask = [&](int id) {
        opened.push_back(id);
        return true;
    };
    form->show();
    form->RefreshTasks();
    form->TasksGrid->sortByHeader(kTaskName);  // River grab first
    form->TasksGrid->setCurrentRow(1);
    form->TasksGrid->table()->setFocus();
    QTest::keyClick(form->TasksGrid->table(), Qt::Key_Return);
    QTest::keyClick(form->TasksGrid->table(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened, std::vector<int>({1, 1}));
}

// A stored recurring task whose rule cannot be read is named so in the Date
// cell, in a text the column shows whole, with the rule and the reason as its
// hint; a time alone shows no date.
TEST_F(TasksFormTest, ATaskWithNoDateToShowSaysSo)
{
    ctx.Database.execute("UPDATE TA_Schedule SET Reoccurring = 1, Reoccurrence = 'RRULE:FREQ=WEKLY;BYDAY=MO' "
                         "WHERE ScheduleID = 1");
    ctx.Database.execute("UPDATE TA_Schedule SET StartDate = 0.5 WHERE ScheduleID = 2");
    ctx.TaskSchedule->LoadTasks();
    form->RefreshTasks();
    const auto* m = form->TasksGrid->model();
    ASSERT_EQ(names(), QStringList({"Well round", "River grab"}));
    EXPECT_EQ(m->displayText(0, kTaskDate), "bad rule");
    const grid::GridTable* table = form->TasksGrid->table();
    const int margins = 2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 2;
    EXPECT_LE(table->fontMetrics().horizontalAdvance(m->displayText(0, kTaskDate)) + margins,
              table->columnWidth(kTaskDate));
    const QString hint = m->data(m->index(0, kTaskDate), Qt::ToolTipRole).toString();
    EXPECT_TRUE(hint.contains("RRULE:FREQ=WEKLY;BYDAY=MO")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("its FREQ=WEKLY names no frequency")) << hint.toStdString();
    EXPECT_EQ(m->displayText(1, kTaskDate), "");
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(TasksFormTest, TheTimerRefreshKeepsTheSelectionAndWaitsForDialogsAndLogin)
{
    form->RefreshTasks();
    form->TasksGrid->setCurrentRow(1);
    add(5, "P1", "Added later", "Scheduled");
    ctx.TaskSchedule->LoadTasks();

    bool picking = true;
    form->PickPending = [&] { return picking; };
    form->TimerTimer();
    EXPECT_TRUE(form->Stale());
    EXPECT_EQ(names().size(), 2);
    picking = false;

    {
        // Under a modal dialog the tick does nothing.
        QDialog modal;
        bool ran = false;
        QTimer::singleShot(0, &modal, [&] {
            form->TimerTimer();
            ran = true;
            modal.reject();
        });
        modal.exec();
        ASSERT_TRUE(ran);
        EXPECT_EQ(names().size(), 2);
    }

    const int person = ctx.PersonnelID;
    ctx.PersonnelID = -1;  // logged out
    form->TimerTimer();
    EXPECT_EQ(names().size(), 2);
    ctx.PersonnelID = person;

    form->TimerTimer();
    EXPECT_FALSE(form->Stale());
    EXPECT_EQ(names(), QStringList({"Well round", "River grab", "Added later"}));
    EXPECT_EQ(form->ScheduleIDAt(form->TasksGrid->currentRow()), 2);
}

TEST_F(TasksFormTest, AFailingDetailTableIsToldOnceNotAtEveryRefresh)
{
    ctx.Database.execScript("ALTER TABLE TA_ScheduleNotification RENAME COLUMN Timing TO Way");
    form->RefreshTasks();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("TA_ScheduleNotification")) << prompt.records[0].text.toStdString();
    EXPECT_FALSE(names().isEmpty());  // the rows are still shown
    for (int tick = 0; tick < 3; ++tick) form->TimerTimer();
    form->RefreshTasks();
    EXPECT_EQ(prompt.records.size(), 1u);

    // Once the details read again, a new failure is told again.
    ctx.Database.execScript("ALTER TABLE TA_ScheduleNotification RENAME COLUMN Way TO Timing");
    form->RefreshTasks();
    EXPECT_EQ(prompt.records.size(), 1u);
    ctx.Database.execScript("ALTER TABLE TA_ScheduleNotification RENAME COLUMN Timing TO Way");
    form->RefreshTasks();
    form->TimerTimer();
    EXPECT_EQ(prompt.records.size(), 2u);
}

// A task whose access rights were never read is shown to nobody: when the
// other details fail, the rights are read alone; when they fail too, the
// window shows no task rather than one the user may not see.
TEST_F(TasksFormTest, ATaskWhoseRightsCannotBeReadIsNotShown)
{
    ctx.Database.execScript("ALTER TABLE TA_ScheduleNotification RENAME COLUMN Timing TO Way");
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({"Well round", "River grab"}));

    ctx.Database.execScript("ALTER TABLE TA_ScheduleAccessRights RENAME COLUMN RestrictionLevel TO Lvl");
    ctx.TaskSchedule->LoadTasks();
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({""}));  // the one empty row of an empty grid
    EXPECT_FALSE(prompt.records.empty());
}

TEST_F(TasksFormTest, TheStoredLayoutAppliesOnlyWhenItFits)
{
    form->RefreshTasks();
    QTableView* t = form->TasksGrid->table();
    const int width = t->columnWidth(kTaskProject);
    const struct {
        const char* text;
        bool applies;
    } cases[] = {
        {"NumCol11#55,160,80,60,120,90,90,120,140,160,0#0,1,2,3,4,5,6,7,8,9,10#1,1,1,1,1,1,1,1,1,1,1:800,600,0,0", true},
        {"NumCol11#55,160,80,60,120,90,90,120,140,160,0#0,1,2,3,4,5,6,7,8,9,10#1,1,1,1,1,1,1,1,1,1,1:8x0,600,0,0",
         false},
        {"NumCol11#5x,160,80,60,120,90,90,120,140,160,0#0,1,2,3,4,5,6,7,8,9,10#1,1,1,1,1,1,1,1,1,1,1:800,600,0,0",
         false},
        {"NumCol6#55,160,80,60,120,90#0,1,2,3,4,5#1,1,1,1,1,1:800,600,0,0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        t->setColumnWidth(kTaskProject, width);
        ctx.Prefs.TaskViewState = c.text;
        form->RefreshTasks();
        EXPECT_EQ(t->columnWidth(kTaskProject), c.applies ? 55 : width) << c.text;
        EXPECT_TRUE(t->isColumnHidden(kTaskID));
    }
    EXPECT_TRUE(prompt.records.empty());

    // What is saved reads back. A window stores its layout only while it is
    // on screen.
    form->show();
    t->setColumnWidth(kTaskProject, 77);
    form->SaveLayout();
    t->setColumnWidth(kTaskProject, width);
    form->RefreshTasks();
    EXPECT_EQ(t->columnWidth(kTaskProject), 77);
}

TEST_F(TasksFormTest, TheSortOrderAndTheColumnMenuOutliveARefresh)
{
    form->RefreshTasks();
    form->TasksGrid->sortByHeader(kTaskName);
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({"River grab", "Well round"}));
    form->TasksGrid->sortByHeader(kTaskName);  // descending
    form->RefreshTasks();
    EXPECT_EQ(names(), QStringList({"Well round", "River grab"}));

    // A box for every column but the first and the hidden key, all ticked.
    grid::ColumnMenu* menu = form->ColumnPopupMenu;
    QStringList boxes;
    for (QAction* a : menu->actions()) {
        boxes << a->text();
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    }
    EXPECT_EQ(boxes, QStringList({"Name", "Description", "Priority", "Status", "Date", "Reoccurring", "Media Type",
                                  "Parameters", "Personnel"}));

    form->resize(900, 600);
    form->show();
    form->TasksGridRightClickCell(2, kTaskName);  // a later row has no menu
    EXPECT_FALSE(menu->isVisible());
    form->TasksGridRightClickCell(1, kTaskName);
    ASSERT_TRUE(menu->isVisible());
    // Its boxes tick and untick without closing it; closing applies them.
    QAction* priority = menu->actions()[2];
    QTest::mouseRelease(menu, Qt::LeftButton, {}, menu->actionGeometry(priority).center());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(priority->isChecked());
    EXPECT_TRUE(form->TasksGrid->isColumnShown(kTaskPriority));
    menu->hide();
    EXPECT_FALSE(form->TasksGrid->isColumnShown(kTaskPriority));
    EXPECT_TRUE(form->TasksGrid->isColumnShown(kTaskProject));

    form->RefreshTasks();  // shown again: the layout was not saved
    EXPECT_TRUE(form->TasksGrid->isColumnShown(kTaskPriority));
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    form->TasksGridRightClickCell(0, kTaskStatus);  // the header
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(TasksFormTest, ThePlannerShowsTheWeekMovesADayAndOpensTheItemsTask)
{
    const test::DefaultLocale locale("en_US");  // the title's month names
    // Mondays at 09:30 since 2 November 2026, and one task the user may not see.
    ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Description, Status, Reoccurring, "
                         "Reoccurrence, StartDate) VALUES (6, 'P1', 'Weekly', 'Monday well', 'Late; Non-compliant', 1, "
                         "'RRULE:FREQ=WEEKLY;BYDAY=MO', ?1)",
                         {toDayNumber(QDate(2026, 11, 2), QTime(9, 30))});
    ctx.Database.execute("UPDATE TA_Schedule SET StartDate = ?1 WHERE ScheduleID = 4",
                         {toDayNumber(QDate(2026, 12, 16), QTime(8, 0))});
    ctx.TaskSchedule->LoadTasks();
    std::vector<int> opened;
    form->OpenTask = [&](int id) {
        opened.push_back(id);
        return true;
    };
    form->resize(1000, 700);
    form->show();
    form->RefreshTasks();

    auto days = [&] {
        std::vector<int> out;
        for (const planner::Item& i : form->WeekPlanner->items()) {
            EXPECT_EQ(i.Key, 6);  // task 4 is the Power Users'
            EXPECT_EQ(i.Slot, 7);
            EXPECT_TRUE(i.Bar);
            out.push_back(i.Day);
        }
        return out;
    };
    emit form->MonthCalendar->clicked(QDate(2026, 12, 14));
    EXPECT_EQ(form->PlannerDate, QDate(2026, 12, 14));
    EXPECT_EQ(days(), std::vector<int>({0}));
    EXPECT_EQ(form->PlannerTitle->text(), " Schedule: December 14 - 20, 2026");

    form->WeekPlanner->NextButton->click();
    EXPECT_EQ(form->PlannerDate, QDate(2026, 12, 15));
    EXPECT_EQ(days(), std::vector<int>({6}));
    form->WeekPlanner->PreviousButton->click();
    form->WeekPlanner->PreviousButton->click();
    EXPECT_EQ(form->PlannerDate, QDate(2026, 12, 13));
    EXPECT_EQ(days(), std::vector<int>({1}));
    EXPECT_EQ(form->MonthCalendar->selectedDate(), QDate(2026, 12, 13));

    // A refresh keeps the week; a double-click on the item opens its task.
    form->RefreshTasks();
    EXPECT_EQ(form->PlannerDate, QDate(2026, 12, 13));
    ASSERT_EQ(form->WeekPlanner->items().size(), 1u);
    const QRect item = form->WeekPlanner->itemRect(0);
    QTest::mouseDClick(form->WeekPlanner, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(opened, std::vector<int>({6}));
    QTest::mouseDClick(form->WeekPlanner, Qt::LeftButton, {}, item.center() + QPoint(0, 3 * item.height()));
    EXPECT_EQ(opened.size(), 1u);

    // Deleted since the fill: nothing opens.
    ctx.Database.execute("DELETE FROM TA_Schedule WHERE ScheduleID = 6");
    ctx.TaskSchedule->LoadTasks();
    QTest::mouseDClick(form->WeekPlanner, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(prompt.records.empty());
}

// Tasks at the ends of the day widen the planner to 00:00 and 23:45; on a
// window of a common screen's size each of them can still be seen, by
// scrolling the hours when they do not fit, and then double-clicked.
TEST_F(TasksFormTest, EveryTaskThePlannerWidensToCanBeSeen)
{
    const QDate monday(2026, 12, 14);
    const QTime times[] = {QTime(0, 0), QTime(2, 30), QTime(20, 0), QTime(23, 45)};
    ctx.Database.execute("DELETE FROM TA_Schedule");
    for (int i = 0; i < 4; ++i)
        ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status, StartDate) "
                             "VALUES (?1, 'P1', ?2, 'Scheduled', ?3)",
                             {10 + i, times[i].toString("HH:mm"), toDayNumber(monday.addDays(i % 2), times[i])});
    ctx.TaskSchedule->LoadTasks();
    std::vector<int> opened;
    form->OpenTask = [&](int id) {
        opened.push_back(id);
        return true;
    };
    form->resize(1280, 900);
    form->show();
    form->RefreshTasks();
    emit form->MonthCalendar->clicked(monday);
    planner::WeekPlanner* w = form->WeekPlanner;
    ASSERT_EQ(w->items().size(), 4u);
    QScrollBar* bar = w->findChild<QScrollBar*>();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(w->items()[size_t(i)].Key);
        // Somewhere along the scroll bar (or at once) the item lies whole
        // below the day captions and inside the planner.
        const auto seen = [&] {
            const QRect r = w->itemRect(i);
            return r.height() >= 10 && r.top() >= w->captionHeight() && r.bottom() < w->height() &&
                   w->itemAt(r.center()) == i;
        };
        bool shown = seen();
        for (int v = bar ? bar->minimum() : 0; !shown && bar && !bar->isHidden() && v <= bar->maximum(); v += 5) {
            bar->setValue(v);
            shown = seen();
        }
        ASSERT_TRUE(shown);
        QTest::mouseDClick(w, Qt::LeftButton, {}, w->itemRect(i).center());
        EXPECT_EQ(opened.back(), w->items()[size_t(i)].Key);
    }
    EXPECT_EQ(opened.size(), 4u);
    // The hour bar and the items scroll together: 23:45's item on its line.
    for (int i = 0; i < 4; ++i)
        if (w->items()[size_t(i)].Key == 13) EXPECT_NEAR(w->itemRect(i).top(), w->timeY(QTime(23, 30)), 2);
}

TEST_F(TasksFormTest, EveryActivationAppliesTheSettingsAndStartsThePlannerAtTodaysWeek)
{
    const QDate today = QDate::currentDate();
    // The week that holds today, from the locale's first day, as the
    // calendar beside it shows weeks.
    const QDate week = today.addDays(-((today.dayOfWeek() - int(QLocale().firstDayOfWeek()) + 7) % 7));
    ctx.Database.execute("UPDATE TA_Schedule SET StartDate = ?1 WHERE ScheduleID = 1",
                         {toDayNumber(today, QTime(9, 30))});
    ctx.TaskSchedule->LoadTasks();
    QMdiArea area;
    area.resize(1000, 800);
    TTasksForm* tasks = form.release();  // the area owns its windows
    QMdiSubWindow* tasksWindow = area.addSubWindow(tasks);
    QMdiSubWindow* otherWindow = area.addSubWindow(new QWidget);
    area.show();
    otherWindow->show();
    tasksWindow->showMaximized();
    area.setActiveSubWindow(tasksWindow);
    tasks->RefreshTasks();

    // The item of the 09:30 task lies on the 09:30 line, also when the
    // schedule's first hour changes before the next refresh.
    auto itemTop = [&] {
        const auto& items = tasks->WeekPlanner->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Key == 1) return tasks->WeekPlanner->itemRect(int(i)).top();
        return -1;
    };
    for (int start : {6, 7, 5}) {
        SCOPED_TRACE(start);
        ctx.Prefs.ScheduleStart = start;
        tasks->RefreshTasks();  // the timer's refresh
        const int line = tasks->WeekPlanner->timeY(QTime(9, 30));
        ASSERT_GT(line, 0);
        EXPECT_NEAR(itemTop(), line, 2);
    }

    // Back to the window after Next: the planner is at today's week again,
    // and hidden once the settings say so.
    EXPECT_EQ(tasks->PlannerDate, week);
    EXPECT_EQ(tasks->MonthCalendar->firstDayOfWeek(), QLocale().firstDayOfWeek());
    tasks->WeekPlanner->NextButton->click();
    EXPECT_EQ(tasks->PlannerDate, week.addDays(1));
    area.setActiveSubWindow(otherWindow);
    ctx.Prefs.ShowTaskSchedule = false;
    area.setActiveSubWindow(tasksWindow);
    EXPECT_EQ(tasks->PlannerDate, week);
    EXPECT_TRUE(tasks->PlannerPanel->isHidden());
    area.setActiveSubWindow(otherWindow);
    ctx.Prefs.ShowTaskSchedule = true;
    area.setActiveSubWindow(tasksWindow);
    EXPECT_FALSE(tasks->PlannerPanel->isHidden());
}

// The planner's weeks start on the locale's first day of the week, as the
// calendar's do: Monday under de_DE, Sunday under en_US, whatever day today
// is; a day picked in the calendar starts it there.
TEST_F(TasksFormTest, ThePlannersWeekStartsOnTheLocalesFirstDay)
{
    const struct {
        const char* locale;
        Qt::DayOfWeek first;
    } cases[] = {{"de_DE", Qt::Monday}, {"en_US", Qt::Sunday}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        for (const QDate day : {QDate(2026, 12, 14), QDate(2026, 12, 15), QDate(2026, 12, 20)}) {
            const QDate start = weekStartOf(day, QLocale().firstDayOfWeek());
            EXPECT_EQ(start.dayOfWeek(), int(c.first)) << day.toString(Qt::ISODate).toStdString();
            EXPECT_LE(start, day);
            EXPECT_GT(start.addDays(7), day);
        }
        form->show();
        form->FormActivate();
        EXPECT_EQ(form->PlannerDate.dayOfWeek(), int(c.first));
        EXPECT_EQ(form->MonthCalendar->firstDayOfWeek(), c.first);
        EXPECT_LE(form->PlannerDate, QDate::currentDate());
        EXPECT_GT(form->PlannerDate.addDays(7), QDate::currentDate());
        emit form->MonthCalendar->clicked(QDate(2026, 12, 16));  // a Wednesday
        EXPECT_EQ(form->PlannerDate, QDate(2026, 12, 16));
    }
}

// A description of 50 MB written straight into the database (as before the
// imports bounded their values) is shown as a screenful in the grid's cell
// and the planner's item; the task keeps it whole.
TEST_F(TasksFormTest, AHugeStoredDescriptionIsShownAScreenfulAndKeptWhole)
{
    const QString description(50 * 1024 * 1024, u'd');
    ctx.Database.execute("UPDATE TA_Schedule SET Description = ?1, StartDate = ?2 WHERE ScheduleID = 1",
                         {description, std::floor(nowDayNumber()) + 0.4});
    ctx.TaskSchedule->LoadTasks();
    form->resize(1142, 800);
    form->show();
    form->RefreshTasks();
    QApplication::processEvents();

    const auto* m = form->TasksGrid->model();
    ASSERT_EQ(m->text(0, kTaskName), "Well round");
    EXPECT_EQ(m->text(0, kTaskDescription).size(), description.size());
    auto* delegate = form->TasksGrid->table()->itemDelegate();
    const int screenful = form->TasksGrid->table()->fontMetrics().horizontalAdvance(QString(kShownTextChars + 10, u'd'));
    EXPECT_LE(delegate->sizeHint(QStyleOptionViewItem(), m->index(0, kTaskDescription)).width(), screenful);
    bool itemFound = false;
    for (const planner::Item& it : form->WeekPlanner->items())
        if (it.Key == 1) {
            itemFound = true;
            EXPECT_EQ(it.Caption.size(), kShownTextChars + 1);
        }
    EXPECT_TRUE(itemFound);
    EXPECT_EQ(ctx.TaskSchedule->GetTaskList().FindTask("1")->GetData().Description.size(), description.size());
    form->grab();
}
