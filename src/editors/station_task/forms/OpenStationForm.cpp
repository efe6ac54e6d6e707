/*
 * Provides a record picker dialog with a read-only grid and OK, Cancel and Help buttons, and two
 * pickers built on it: one for the active project's stations and one for the schedule's tasks.
 * Each time the dialog is shown, the FormActivate of the picker refills the grid and the first row
 * is made current if none is. OK or a double-click calls OkBtnClick, which looks up the record by
 * the key in the grid's last column, and the dialog closes with mrOk only when that record is
 * found. The chosen record stays in SelectedStation or SelectedTask for the caller to read after
 * the dialog closes.
 */
#include "editors/station_task/forms/OpenStationForm.h"

#include "platform/grid/SheetRows.h"

#include "app/AppContext.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/sample/SampleEditing.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TRecordPickerFrame::TRecordPickerFrame(AppContext& ctx, const QString& caption, int helpContext, QWidget* owner)
    : QDialog(owner), Context(ctx), m_helpContext(helpContext)
{
    setWindowTitle(caption);
    Grid = new grid::GridView(this);
    OkBtn = new QPushButton("OK", this);
    OkBtn->setToolTip("Press to save changes and exit");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setToolTip("Press to exit without saving changes");
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setToolTip("Press for help on using this form");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(1100, 600);
    // OK and a double-click on a row both go through OkActionExecute, so they accept in the same
    // way.
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkActionExecute(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { showHelpTopic(m_helpContext); });
    addDialogKeys(this, OkBtn, HelpBtn);
    connect(Grid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { OkActionExecute(); }); });
}

void TRecordPickerFrame::showEvent(QShowEvent* event)
{
    // The base handler runs first. The grid is then refilled on every showing, so a reused dialog
    // reflects the current records.
    QDialog::showEvent(event);
    guarded([this] {
        FormActivate();
        // The first row is made current only when there are rows and none is current yet.
        if (Grid->model()->rowCount() > 0 && Grid->currentRow() < 0) Grid->setCurrentRow(0);
    });
}

QString TRecordPickerFrame::currentKey() const
{
    const int row = Grid->currentRow();
    // The key is read from the last column, so each picker's column list must end with its ID.
    // With no current row the key is empty.
    return row < 0 ? QString() : Grid->model()->text(row, Grid->model()->columnCount() - 1);
}

void TRecordPickerFrame::OkActionExecute()
{
    // When OkBtnClick finds no record, the dialog stays open.
    if (OkBtnClick()) done(mrOk);
}

// ------------------------------------------------------------ stations

TTAVOOpenStationForm::TTAVOOpenStationForm(AppContext& ctx, QWidget* owner)
    : TRecordPickerFrame(ctx, "Open Station", 7415, owner)
{
    // ID is last, as currentKey requires, and is marked as the key.
    Grid->setColumns({
        {.Header = "Name", .Width = 187},
        {.Header = "Type", .Width = 100},
        {.Header = "Description", .Width = 160},
        {.Header = "Permit", .Width = 70},
        {.Header = "Purpose", .Width = 160},
        {.Header = "Media Type", .Width = 100},
        {.Header = "Elevation", .Width = 80},
        {.Header = "X-Coord.", .Width = 90},
        {.Header = "Y-Coord.", .Width = 90},
        {.Header = "ID", .Key = true},
    });
    Grid->setReadOnly(true);
    Grid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TTAVOOpenStationForm::FormActivate()
{
    auto* m = Grid->model();
    // Clearing first stops rows from piling up across showings. With no active project the grid
    // stays empty.
    m->setRowCount(0);
    if (!Context.ActiveProject) return;
    const StationList& list = Context.ActiveProject->GetStationList();
    // A station that the user may not open is not offered, as the sample
    // picker and the list window leave such records out: its details stay
    // unseen.
    const ClosedRecords closed = readClosedRecordsOrTell(Context);
    // Coordinates are formatted to the preference's number of digits.
    const int digits = Context.Prefs.LocationPrecision;  // coordinates as shown, not as stored
    for (int i = 0; i < list.GetCount(); ++i) {
        const std::shared_ptr<Station> s = list.GetStation(i);
        if (closed.station(s->GetStationID())) continue;
        const SAMPLESPACE::TStationData d = s->GetData();
        const int row = m->appendRow();
        // These texts follow the column order. Elevation is empty when the station has none.
        m->setRowTexts(row, {s->GetName(), d.Type, d.Description, grid::yesNoText(d.PermitRequired),
                           d.Purpose, s->GetMediaType(), d.Elevation ? shownNumberText(*d.Elevation) : QString(), fixedText(s->GetXCoord(), digits),
                           fixedText(s->GetYCoord(), digits), s->GetStationID()});
    }
}

bool TTAVOOpenStationForm::OkBtnClick()
{
    const QString key = currentKey();
    // SelectedStation is null when no row is current, no project is open, or the key is not found,
    // and in that case OK does not close the dialog.
    SelectedStation = key.isEmpty() || !Context.ActiveProject ? nullptr
                                                              : Context.ActiveProject->GetStationList().FindStation(key);
    return SelectedStation != nullptr;
}

// ------------------------------------------------------------ tasks

TTAVOOpenTaskForm::TTAVOOpenTaskForm(AppContext& ctx, QWidget* owner)
    : TRecordPickerFrame(ctx, "Open Task", 7412, owner)
{
    Grid->setColumns({
        {.Header = "Project", .Width = 363},
        {.Header = "Name", .Width = 200},
        {.Header = "Status", .Width = 140},
        {.Header = "Priority", .Width = 110},
        {.Header = "Permit", .Width = 60},
        {.Header = "Start Date", .Width = 100},
        {.Header = "Reoccurring", .Width = 100},
        {.Header = "ID", .Key = true},
    });
    Grid->setReadOnly(true);
    Grid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TTAVOOpenTaskForm::FormActivate()
{
    auto* m = Grid->model();
    m->setRowCount(0);
    if (!Context.TaskSchedule) return;
    TaskList& list = Context.TaskSchedule->GetTaskList();
    // The stored rights of every task, read at once (a failure is told, and
    // a task whose rights are unknown is offered to nobody).
    list.LoadAccessRights();
    // next counts only the rows added, because skipped tasks leave no gap. The model grows by one
    // row for each task offered.
    int next = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const std::shared_ptr<Task> task = list.GetTask(i);
        // A task whose rights could not be read is never listed.
        if (!task->RightsKnown()) continue;
        const SAMPLESPACE::TTaskData d = task->GetData();
        // With a project open, only its own tasks (exact ProjectID); a task
        // that the user may not open is not offered, as the Tasks window
        // leaves it out.
        if (Context.ProjectOpen && d.ProjectID != Context.CurrentHeader.ProjectID) continue;
        if (!accessAllowed(d.AccessRights, Context.PersonnelID, Context.AccessLevel)) continue;
        m->setRowCount(next + 1);
        // The start date is shown as stored text, empty when the task has none. The ScheduleID
        // goes last as the key.
        m->setRowTexts(next++, {d.ProjectID, d.TaskName, d.Status, d.Priority, grid::yesNoText(d.PermitRequired),
                                d.StartDate ? storedDateText(*d.StartDate) : QString(),
                                grid::yesNoText(d.Reoccurring), QString::number(d.ScheduleID)});
    }
}

bool TTAVOOpenTaskForm::OkBtnClick()
{
    const QString key = currentKey();
    // SelectedTask is null when no row is current, there is no schedule, or the ID is not found,
    // and then OK does not close the dialog.
    SelectedTask = key.isEmpty() || !Context.TaskSchedule ? nullptr : Context.TaskSchedule->GetTaskList().FindTask(key);
    return SelectedTask != nullptr;
}

}  // namespace tavo
