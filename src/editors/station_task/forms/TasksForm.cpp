#include "editors/station_task/forms/TasksForm.h"

#include "app/Settings.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/station_task/TaskPlanner.h"
#include "editors/station_task/TaskRows.h"
#include "platform/grid/LayoutText.h"
#include "platform/gui/grid/ColumnMenu.h"
#include "platform/gui/grid/GridView.h"
#include "platform/gui/planner/WeekPlanner.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"
#include "workspace/ProjectMap.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QSplitter>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo {

namespace {

// Stands in front of the prompt in use and passes everything on, except a
// message it has passed before.
class TellOnce final : public Prompt {
public:
    explicit TellOnce(QStringList& told) : m_next(Prompt::current()), m_told(told) { Prompt::install(this); }
    ~TellOnce() override { Prompt::install(&m_next); }
    TellOnce(const TellOnce&) = delete;
    TellOnce& operator=(const TellOnce&) = delete;

    void message(const QString& text, const QString& caption, Icon icon) override
    {
        if (m_told.contains(text)) return;
        m_told << text;
        m_next.message(text, caption, icon);
    }
    bool yesNo(const QString& text, const QString& caption, Icon icon) override
    {
        return m_next.yesNo(text, caption, icon);
    }
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_next.openFileName(caption, folder, filter);
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_next.saveFileName(caption, folder, filter);
    }

private:
    Prompt& m_next;
    QStringList& m_told;
};

}  // namespace

TTasksForm::TTasksForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Tasks");
    ProjectAction = new QAction("Project", this);
    ProjectAction->setObjectName("ProjectAction");
    ProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ProjectAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ProjectAction, &QAction::triggered, this, [this] { guarded([this] { ProjectActionExecute(); }); });
    addAction(ProjectAction);
    auto* title = new QWidget(this);
    title->setFixedHeight(32);
    auto* tl = new QHBoxLayout(title);
    tl->setContentsMargins(0, 0, 8, 0);
    TasksTitlePanel = new QLabel(" Task List", title);
    QFont bold = TasksTitlePanel->font();
    bold.setBold(true);
    TasksTitlePanel->setFont(bold);
    ShowCurrentCheckBox = new QCheckBox("Show Current Tasks Only", title);
    ShowCurrentCheckBox->setChecked(true);
    tl->addWidget(TasksTitlePanel, 1);
    tl->addWidget(ShowCurrentCheckBox);

    TasksGrid = new grid::GridView(this);
    TasksGrid->setColumns(taskGridColumns());
    TasksGrid->setReadOnly(true, false);
    TasksGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    TasksGrid->table()->verticalHeader()->setDefaultSectionSize(28);
    TasksGrid->table()->horizontalHeader()->setSectionResizeMode(kTaskDescription, QHeaderView::Stretch);
    TasksGrid->model()->setRowCount(1);  // the blank row until the first refresh
    // The column menu opens on the header and on the first row.
    ColumnPopupMenu = new grid::ColumnMenu(TasksGrid, this);
    TasksGrid->setColumnMenuHandler([this](int column, const QPoint&) { TasksGridRightClickCell(0, column); });
    TasksGrid->table()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TasksGrid->table(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        guarded([this, p] {
            const QModelIndex at = TasksGrid->table()->indexAt(p);
            if (at.isValid()) TasksGridRightClickCell(at.row() + 1, at.column());
        });
    });

    auto* tasksPanel = new QWidget(this);
    auto* tpl = new QVBoxLayout(tasksPanel);
    tpl->setContentsMargins(0, 0, 0, 0);
    tpl->setSpacing(0);
    tpl->addWidget(title);
    tpl->addWidget(TasksGrid, 1);

    PlannerPanel = new QWidget(this);
    auto* pl = new QHBoxLayout(PlannerPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* weekSide = new QWidget(PlannerPanel);
    auto* wl = new QVBoxLayout(weekSide);
    wl->setContentsMargins(0, 0, 0, 0);
    PlannerTitle = new QLabel(weekSide);
    PlannerTitle->setFont(bold);
    WeekPlanner = new planner::WeekPlanner(weekSide);
    wl->addWidget(PlannerTitle);
    wl->addWidget(WeekPlanner, 1);
    MonthPanel = new QWidget(PlannerPanel);
    MonthPanel->setFixedWidth(225);
    auto* ml = new QVBoxLayout(MonthPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    MonthCalendar = new QCalendarWidget(MonthPanel);
    MonthCalendar->setGridVisible(true);
    // Day names of one letter and no week numbers: the month fits the panel.
    MonthCalendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    ml->addWidget(MonthCalendar);
    ml->addStretch(1);
    pl->addWidget(weekSide, 1);
    pl->addWidget(MonthPanel);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->addWidget(tasksPanel);
    Splitter1->addWidget(PlannerPanel);
    Splitter1->setSizes({217, 400});
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Splitter1);

    Timer = new QTimer(this);
    Timer->setInterval(120000);
    connect(Timer, &QTimer::timeout, this, [this] { guarded([this] { TimerTimer(); }); });
    connect(ShowCurrentCheckBox, &QCheckBox::clicked, this, [this] { guarded([this] { ShowCurrentCheckBoxClick(); }); });
    connect(WeekPlanner, &planner::WeekPlanner::itemActivated, this,
            [this](qint64 key) { guarded([this, key] { WeekPlannerItemDblClick(key); }); });
    connect(ColumnPopupMenu, &QMenu::aboutToHide, this, [this] { guarded([this] { ColumnPopupMenuMenuHide(); }); });
    connect(WeekPlanner, &planner::WeekPlanner::nextRequested, this,
            [this] { guarded([this] { WeekPlannerPlannerNext(); }); });
    connect(WeekPlanner, &planner::WeekPlanner::previousRequested, this,
            [this] { guarded([this] { WeekPlannerPlannerPrev(); }); });
    connect(MonthCalendar, &QCalendarWidget::clicked, this,
            [this](QDate d) { guarded([this, d] { FillWeekPlanner(d); }); });
    connect(MonthCalendar, &QCalendarWidget::activated, this,
            [this](QDate d) { guarded([this, d] { FillWeekPlanner(d); }); });
    connect(TasksGrid, &grid::GridView::rowDoubleClicked, this,
            [this](int row) { guarded([this, row] { TasksGridDblClick(row); }); });
    // Return on a row opens its task, as a double-click does.
    connect(TasksGrid, &grid::GridView::rowReturnPressed, this,
            [this](int row) { guarded([this, row] { TasksGridDblClick(row); }); });
}

std::optional<std::int64_t> TTasksForm::ScheduleIDAt(int row) const
{
    if (row < 0 || row >= TasksGrid->rowCount()) return std::nullopt;
    const QVariant id = TasksGrid->model()->value(row, kTaskID);
    if (id.isNull() || !id.isValid()) return std::nullopt;
    return id.toLongLong();
}

void TTasksForm::RefreshTasks()
{
    m_stale = false;
    const std::optional<std::int64_t> current = ScheduleIDAt(TasksGrid->currentRow());
    const TaskRowFilter filter{.PersonnelID = m_ctx.PersonnelID,
                               .UserLevel = m_ctx.AccessLevel,
                               .ProjectID = m_ctx.ProjectOpen ? m_ctx.CurrentHeader.ProjectID : QString(),
                               .CurrentOnly = ShowCurrentCheckBox->isChecked()};
    const double today = nowDayNumber();
    std::vector<std::vector<QVariant>> rows;
    std::vector<SAMPLESPACE::TTaskData> shown;
    if (m_ctx.TaskSchedule) {
        TaskList& list = m_ctx.TaskSchedule->GetTaskList();
        // Every task's details, each table read once. A table that fails is
        // told once, not again at every refresh while it keeps failing; the
        // rows show what the tasks hold, and a task whose access rights could
        // not be read either is shown to nobody.
        bool read = false;
        {
            const TellOnce once(m_toldDetailErrors);
            read = list.LoadDetails();
            if (!read) list.LoadAccessRights();
        }
        if (read) m_toldDetailErrors.clear();
        for (int i = 0; i < list.GetCount(); ++i) {
            const std::shared_ptr<Task> task = list.GetTask(i);
            if (!task || !task->RightsKnown()) continue;
            SAMPLESPACE::TTaskData d = task->GetData();
            if (!taskRowShown(d, filter)) continue;
            rows.push_back(taskRowValues(d, today));
            shown.push_back(std::move(d));
        }
    }
    grid::GridModel* m = TasksGrid->model();
    if (rows.empty()) {
        m->setRows({});
        m->setRowCount(1);
    } else {
        m->setRows(std::move(rows));
        const unsigned nonCompliant = rgbOfColourValue(std::uint32_t(m_ctx.Prefs.NonCompliantColor));
        for (int r = 0; r < int(shown.size()); ++r) {
            if (taskNonCompliant(shown[size_t(r)])) m->setRowBackground(r, nonCompliant);
            for (int c : {int(kTaskName), int(kTaskStatus), int(kTaskReoccurring), int(kTaskParameters), int(kTaskPersonnel)})
                m->setCellHint(r, c, taskCellHint(shown[size_t(r)], c));
            // A task with no date to show says why in its Date cell.
            if (const QString note = taskDateNote(shown[size_t(r)]); !note.isEmpty()) {
                m->setCellEditor(r, kTaskDate, {.Kind = grid::CellKind::Text, .ReadOnly = true});
                m->setValue(r, kTaskDate, note);
                m->setCellHint(r, kTaskDate, taskCellHint(shown[size_t(r)], kTaskDate));
            }
        }
    }
    TasksGrid->sortAgain();
    for (int c = 0; c < kTaskColumnCount; ++c) TasksGrid->setColumnShown(c, !m->columns()[size_t(c)].Key);

    // The column menu: a box for every column but the first (and the hidden
    // key), each giving back the width its column has now. A menu open now
    // keeps its boxes as the user set them.
    const bool menuOpen = ColumnPopupMenu->isVisible();
    std::vector<grid::ColumnMenu::Entry> boxes;
    for (int c = 1; c < kTaskColumnCount; ++c) {
        if (m->columns()[size_t(c)].Key) continue;
        const int now = TasksGrid->table()->columnWidth(c);
        boxes.push_back({c, now > 0 ? now : m->columns()[size_t(c)].Width});
    }
    if (!menuOpen) ColumnPopupMenu->build(boxes);

    // The stored layout: a text with a number that does not read, or made for
    // another set of columns, applies no widths and says nothing (this runs
    // every two minutes).
    const QString text = m_ctx.Prefs.TaskViewState;
    const LayoutRestore restore = readLayoutText(text);
    if (restore.found && restore.error.isEmpty() && TasksGrid->applyLayoutText(text)) {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (frame && !frame->isMaximized()) frame->setGeometry(restoredGeometry(frame->geometry(), restore));
    }
    if (!menuOpen) ColumnPopupMenu->syncTicks();

    if (PlannerDate.isValid()) FillWeekPlanner(PlannerDate);

    if (current) {
        for (int r = 0; r < TasksGrid->rowCount(); ++r)
            if (ScheduleIDAt(r) == current) {
                TasksGrid->setCurrentRow(r);
                break;
            }
    }
}

void TTasksForm::SaveLayout()
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // A window that is not on screen has no size the user gave it.
    if (!frame->isVisible()) return;
    m_ctx.Prefs.TaskViewState = TasksGrid->layoutText(frame->width(), frame->height(), frame->y(), frame->x());
    m_ctx.SaveSettings();
}

void TTasksForm::showCurrentTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 day = PlannerDate.daysTo(now.date());
    WeekPlanner->setCurrentTime(day >= 0 && day < 7 ? int(day) : -1, now.time());
}

void TTasksForm::TasksGridRightClickCell(int row, int column)
{
    // Row 0 is the header, row 1 the first row shown.
    if (row > 1 || column < 0 || column >= kTaskColumnCount || ColumnPopupMenu->isEmpty()) return;
    QTableView* t = TasksGrid->table();
    const QHeaderView* h = t->horizontalHeader();
    const int right = h->sectionViewportPosition(column) + h->sectionSize(column) - 16;
    const QPoint at = row == 0 ? h->viewport()->mapToGlobal(QPoint(right, h->height()))
                               : t->viewport()->mapToGlobal(QPoint(right, t->rowViewportPosition(0) + t->rowHeight(0)));
    ColumnPopupMenu->popup(at);
}

void TTasksForm::ColumnPopupMenuMenuHide() { ColumnPopupMenu->apply(); }

void TTasksForm::ProjectActionExecute()
{
    const auto& view = m_ctx.ProjectOpen ? ViewMap : ViewProjects;
    if (view) view();
}

void TTasksForm::TimerTimer()
{
    showCurrentTime();
    // Nobody logged in, a modal dialog open, or an editor waiting for a map
    // pick: the tasks may be in use, so the grid waits and is marked stale.
    if (!m_ctx.LoggedIn() || QApplication::activeModalWidget() || (PickPending && PickPending())) {
        m_stale = true;
        return;
    }
    RefreshTasks();
}

void TTasksForm::TasksGridDblClick(int row)
{
    const std::optional<std::int64_t> id = ScheduleIDAt(row);
    if (!id) return;  // the blank row
    if (OpenTask && OpenTask(*id)) RefreshTasks();
}

void TTasksForm::WeekPlannerItemDblClick(std::int64_t scheduleID)
{
    // The item keeps the ScheduleID; a task gone since the fill opens nothing.
    if (!m_ctx.TaskSchedule || !m_ctx.TaskSchedule->GetTaskList().FindTask(QString::number(scheduleID))) return;
    if (OpenTask && OpenTask(scheduleID)) RefreshTasks();
}

void TTasksForm::FormActivate()
{
    // Runs each time the window becomes the active one: the settings may
    // have changed since, and the planner starts again with the week that
    // holds today, which starts on the locale's first day of the week as the
    // calendar's weeks do (Monday under de_DE). A day the user picks in the
    // calendar, or Next and Previous, start it elsewhere until then.
    PlannerPanel->setVisible(m_ctx.Prefs.ShowTaskSchedule);
    const Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek();
    MonthCalendar->setFirstDayOfWeek(firstDay);
    // Today stays marked in the calendar when the week starts before it.
    QTextCharFormat todayFormat;
    todayFormat.setFontWeight(QFont::Bold);
    todayFormat.setFontUnderline(true);
    MonthCalendar->setDateTextFormat(QDate(), {});
    MonthCalendar->setDateTextFormat(QDate::currentDate(), todayFormat);
    FillWeekPlanner(weekStartOf(QDate::currentDate(), firstDay));
}

void TTasksForm::FillWeekPlanner(QDate start)
{
    PlannerDate = start;
    const SPrefs& p = m_ctx.Prefs;
    const PlannerSlots shownSlots{.First = p.ScheduleStart * 2,
                             .Last = p.ScheduleEnd * 2,
                             .ActiveFirst = p.ActiveStart * 2,
                             .ActiveLast = p.ActiveEnd * 2};
    std::vector<SAMPLESPACE::TTaskData> tasks;
    if (m_ctx.TaskSchedule) {
        const TaskList& list = m_ctx.TaskSchedule->GetTaskList();
        for (int i = 0; i < list.GetCount(); ++i)
            if (const auto t = list.GetTask(i); t && t->RightsKnown()) tasks.push_back(t->GetData());
    }
    const TaskRowFilter who{.PersonnelID = m_ctx.PersonnelID,
                            .UserLevel = m_ctx.AccessLevel,
                            .ProjectID = m_ctx.ProjectOpen ? m_ctx.CurrentHeader.ProjectID : QString(),
                            .CurrentOnly = false};
    std::vector<planner::Item> items;
    std::vector<std::int64_t> incomplete;
    const std::vector<TaskPlannerItem> placed = weekPlannerItems(tasks, start, who, shownSlots, &incomplete);
    // The hour lines and the items are placed by the same slots: the hours
    // set, widened to the earliest and the latest task shown.
    const PlannerSlots hours = plannerSlotsFor(placed, shownSlots);
    WeekPlanner->setSlots(hours.First, hours.Last, hours.ActiveFirst, hours.ActiveLast);
    for (const TaskPlannerItem& t : placed)
        items.push_back({.Key = t.ScheduleID,
                         .Day = t.Day,
                         .AllDay = t.AllDay,
                         .Slot = t.Slot,
                         .Caption = t.Text.isEmpty() ? t.Name : t.Text,
                         .Hint = t.Name,
                         .Bar = t.NonCompliant});
    QStringList days;
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        const QDate d = start.addDays(i);
        days << locale.dayName(d.dayOfWeek()) + "\n" + shortDateText(d);
    }
    // A series that could not be worked out in full is told, not hidden.
    const QString incompleteNote = plannerIncompleteNote(incomplete);
    PlannerTitle->setText(plannerTitle(start) + (incompleteNote.isEmpty() ? QString() : "  (incomplete)"));
    PlannerTitle->setToolTip(incompleteNote);
    WeekPlanner->setDays(days);
    WeekPlanner->setItems(std::move(items));
    showCurrentTime();
    const QSignalBlocker block(MonthCalendar);
    MonthCalendar->setSelectedDate(start);
}

void TTasksForm::WeekPlannerPlannerNext() { FillWeekPlanner(PlannerDate.addDays(1)); }

void TTasksForm::WeekPlannerPlannerPrev() { FillWeekPlanner(PlannerDate.addDays(-1)); }

void TTasksForm::ShowCurrentCheckBoxClick() { RefreshTasks(); }

void TTasksForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        // Once: the Date column at least as wide as its dates in the window's
        // font, and the activation of the window's frame followed from now on.
        const int dateWidth = TasksGrid->table()->fontMetrics().horizontalAdvance("0000-00-00") + 24;
        if (TasksGrid->table()->columnWidth(kTaskDate) < dateWidth)
            TasksGrid->table()->setColumnWidth(kTaskDate, dateWidth);
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] { guarded([this] { FormActivate(); }); });
        guarded([this] { FormActivate(); });
    }
    if (m_stale && m_ctx.LoggedIn()) guarded([this] { RefreshTasks(); });
}

}  // namespace tavo
