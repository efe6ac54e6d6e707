#pragma once
// The Tasks window: the task grid, with the week planner and month calendar
// beneath it.

#include "app/AppContext.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QSplitter;
class QTimer;

namespace tavo {

namespace grid {
class ColumnMenu;
class GridView;
}
namespace planner {
class WeekPlanner;
}

class TTasksForm : public QWidget {
    Q_OBJECT
public:
    explicit TTasksForm(AppContext& ctx, QWidget* parent = nullptr);

    // Refills the task grid from the schedule and restores the saved layout;
    // the current task stays current when it is still listed.
    void RefreshTasks();
    // Stores the grid and window layout in TaskViewState and writes the
    // settings; a window that is not on screen stores nothing.
    void SaveLayout();

    // Opens the task of a ScheduleID; true when it was opened. Until the
    // owner sets it nothing is opened.
    std::function<bool(std::int64_t scheduleID)> OpenTask;
    // True while an editor waits for a point picked on the map; the timer's
    // refresh is then put off like under a modal dialog.
    std::function<bool()> PickPending;

    // The ScheduleID of a grid row; nothing for the blank row.
    std::optional<std::int64_t> ScheduleIDAt(int row) const;
    // True when a timer refresh was put off and the grid may be out of date.
    bool Stale() const { return m_stale; }

    // Fills the week planner with the seven days from start (the calendar
    // follows) and leaves PlannerDate there.
    void FillWeekPlanner(QDate start);
    QDate PlannerDate;

    // At every activation: shows or hides the planner and calendar by the
    // settings; the planner starts with the week that holds today (from the
    // locale's first day of the week).
    void FormActivate();
    void WeekPlannerItemDblClick(std::int64_t scheduleID);
    // The planner one day later or earlier.
    void WeekPlannerPlannerNext();
    void WeekPlannerPlannerPrev();

    // The project key (Ctrl+P): the open project's map, else the project
    // list, through the main window's views (the owner sets them).
    void ProjectActionExecute();
    std::function<void()> ViewMap, ViewProjects;
    QAction* ProjectAction = nullptr;

    void TimerTimer();
    void TasksGridDblClick(int row);
    void ShowCurrentCheckBoxClick();
    // Opens the column menu for a right-click on the header (row 0) or on
    // the first row (row 1); other rows have none.
    void TasksGridRightClickCell(int row, int column);
    void ColumnPopupMenuMenuHide();

    QLabel* TasksTitlePanel = nullptr;
    QCheckBox* ShowCurrentCheckBox = nullptr;
    grid::GridView* TasksGrid = nullptr;
    QTimer* Timer = nullptr;
    grid::ColumnMenu* ColumnPopupMenu = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PlannerPanel = nullptr;
    QLabel* PlannerTitle = nullptr;
    planner::WeekPlanner* WeekPlanner = nullptr;
    QWidget* MonthPanel = nullptr;
    QCalendarWidget* MonthCalendar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The planner's line at the current time, on today's column when shown.
    void showCurrentTime();

    AppContext& m_ctx;
    bool m_stale = false;
    // The detail-table errors told since the details last read whole.
    QStringList m_toldDetailErrors;
    bool m_activated = false;
};

}  // namespace tavo
