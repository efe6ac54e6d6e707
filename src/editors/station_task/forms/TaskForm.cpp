/*
 * A task editor dialog. It shows one stored task read-only across four tabs: information, sampling
 * defaults, stations and samples, and notifications. A user who may write can also create, open,
 * link and unlink stations and samples, populate samples, and print labels or a chain of custody.
 * On the first show, showEvent runs FormActivate, which runs InitializeForm and then ShowTask. A
 * create request closes the dialog with mrOk after setting a Create…Requested flag, and the next
 * show runs CreateStation or CreateSample. Items holds the station and sample rows: each link
 * change is written to the store at once and then redrawn by showItems, while SaveData writes the
 * whole list against the stamp taken by readTask.
 */
#include "editors/station_task/forms/TaskForm.h"

#include "data/OpenAsStored.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "lists/TAVOLists.h"
#include "workspace/MainLists.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "workspace/RecordPoints.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace tavo {

namespace {

// Column positions of the two list grids.
enum StationColumn { kStName, kStX, kStY, kStMedia, kStID };
// Sample grid column order. Rows are matched on both kSaID (the USID) and kSaMarker, so one sample
// may appear in more than one row with different markers; OpenStationExecute compares the marker
// with a station ID.
enum SampleColumn { kSaName, kSaStation, kSaX, kSaY, kSaMedia, kSaDate, kSaID, kSaMarker };

// Every list grid on the form is display-only; rows change only through the form's own methods.
grid::GridView* makeList(QWidget* parent, std::vector<grid::Column> columns)
{
    auto* g = new grid::GridView(parent);
    g->setColumns(std::move(columns));
    g->setReadOnly(true, false);
    return g;
}

QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    return b;
}

}  // namespace

TTAVOTaskForm::TTAVOTaskForm(AppContext& ctx, QWidget* owner) : QDialog(owner), Context(ctx)
{
    setWindowTitle("Task Information");
    setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint) & ~Qt::WindowCloseButtonHint);
    // Default station picker: an empty string means cancelled or nothing selected, and
    // LinkStationBtnClick then does nothing. The member can be replaced to answer without a
    // dialog.
    PickStation = [this]() -> QString {
        TTAVOOpenStationForm picker(Context, this);
        picker.setWindowTitle("Link Station");
        return picker.exec() == QDialog::Accepted && picker.SelectedStation ? picker.SelectedStation->GetStationID()
                                                                             : QString();
    };
    // Default sample picker, with the same empty-string rule as PickStation; LinkSampleBtnClick
    // reads it.
    PickSample = [this]() -> QString {
        TTAVOOpenSampleForm picker(Context, this);
        picker.setWindowTitle("Link Sample");
        return picker.exec() == QDialog::Accepted && picker.SelectedSample ? picker.SelectedSample->GetUSID()
                                                                            : QString();
    };
    // The default editor runners count only mrOk as success. CreateStation, CreateSample,
    // OpenStationExecute and OpenSampleExecute leave Items untouched when they return false.
    RunStationEditor = [](TTAVOStationForm& e) { return e.exec() == mrOk; };
    RunSampleEditor = [](TTAVOSampleForm& e) { return e.exec() == mrOk; };
    // The Populate dialog counts as done only when accepted; PopulateExecute keeps its naming
    // options and refreshes the lists only then.
    RunPopulate = [](TTAVOPopulateForm& d) { return d.exec() == QDialog::Accepted; };

    // Labels and COC join the frame's toolbar next to Save, so they stay usable when
    // InitializeForm disables every tab for a read-only user.
    LabelsAction = Frame.addTool("Labels", "Click to print sample labels for this task",
                                 QStyle::SP_FileDialogDetailedView);
    COCAction = Frame.addTool("COC", "Click to print a chain of custody", QStyle::SP_FileDialogContentsView);
    SaveAction->setToolTip("Click to save the task's stations and samples");
    // Connects a signal to a member handler wrapped in guarded, so every button and action runs
    // through the same guard. The generic sender and signal types let it serve both
    // QAction::triggered and QPushButton::clicked.
    const auto on = [this](auto* sender, auto signal, void (TTAVOTaskForm::*f)()) {
        connect(sender, signal, this, [this, f] { guarded([this, f] { (this->*f)(); }); });
    };
    on(LabelsAction, &QAction::triggered, &TTAVOTaskForm::LabelsBtnClick);
    on(COCAction, &QAction::triggered, &TTAVOTaskForm::COCBtnClick);
    // The frame starts unsaved and is handed its save, edit-right and stored-access rules as
    // callbacks, so it asks them afresh each time rather than caching them.
    Frame.Saved = false;
    Frame.setSave([this] { return SaveData(); });
    Frame.setMayEdit([this] { return userMayEdit(); });
    // With no CurrentTask yet, the record counts as Open; otherwise taskAccess judges the current
    // user and level against the task.
    Frame.setStoredAccess(
        [this] {
            return CurrentTask ? taskAccess(*CurrentTask, Context.PersonnelID, Context.AccessLevel)
                               : RecordAccess::Open;
        },
        "task");

    // Panel4: what kind of task, its status and when it is due.
    auto* panel4 = new QWidget(this);
    // Type, Status and Task Date sit in the top panel. ShowTask fills them, and SaveData and
    // OpenSampleExecute refresh Status later.
    TypeEdit = new QLineEdit(panel4);
    StatusEdit = new QLineEdit(panel4);
    TaskDateEdit = new QLineEdit(panel4);
    auto* top = new QHBoxLayout(panel4);
    const std::pair<const char*, QLineEdit*> tops[] = {{"Type:", TypeEdit}, {"Status:", StatusEdit},
                                                       {"Task Date:", TaskDateEdit}};
    // Each top field is read-only and takes the tooltip background colour, marking it as
    // display-only.
    for (const auto& [label, edit] : tops) {
        edit->setReadOnly(true);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        edit->setPalette(p);
        top->addWidget(new QLabel(label, panel4));
        top->addWidget(edit, 1);
    }

    PageControl1 = new QTabWidget(this);
    Frame.setPages(PageControl1);

    InfoSheet = new QWidget(PageControl1);
    // Labels go in column 0 and values in column 1, which ShowInformation fills. The eight rows
    // must keep the order of taskInfoTexts, because TaskDate and CreateSample read cells by the
    // row constants kReoccurring, kStartDate, kSpecifyTime and kTime.
    InfoGrid = makeList(InfoSheet, {{.Header = "", .Width = 190}, {.Header = "", .Width = 600}});
    InfoGrid->model()->setRowCount(8);
    const char* infoHeaders[] = {"Name:",         "Priority:",     "Required for Permit:", "Reoccurring:",
                                 "Start Date:",   "Specify Time:", "Time:",                "Description:"};
    for (int r = 0; r < 8; ++r) InfoGrid->model()->setText(r, 0, infoHeaders[r]);
    InfoGrid->table()->horizontalHeader()->hide();
    InfoGrid->table()->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(InfoSheet))->addWidget(InfoGrid);

    DescSheet = new TStationDefaultsPage(PageControl1);
    // Only the four defaults are overridden here; the rest is the task's.
    for (QPushButton* b : {DescSheet->AddParameterBtn, DescSheet->RemoveParameterBtn, DescSheet->AddEquipmentBtn,
                           DescSheet->RemoveEquipmentBtn, DescSheet->Personnel->AddBtn, DescSheet->Personnel->RemoveBtn})
        b->hide();
    // The method and lab choices show the task's values but cannot be changed here; the personnel
    // and equipment grids are read-only too.
    DescSheet->MethodComboBox->setEnabled(false);
    DescSheet->LabCombo->setEnabled(false);
    DescSheet->EquipmentGrid->setReadOnly(true, false);
    DescSheet->Personnel->Grid->setReadOnly(true, false);

    StationSheet = new QWidget(PageControl1);
    // Columns follow StationColumn; the ID column is the key that selectedStationID reads and
    // showItems matches to restore the selection.
    StationGrid = makeList(StationSheet, {{.Header = "Name", .Width = 220},
                                          {.Header = "X-Coordinate", .Width = 120},
                                          {.Header = "Y-Coordinate", .Width = 120},
                                          {.Header = "Media Type", .Width = 140},
                                          {.Header = "ID", .Key = true}});
    // Columns follow SampleColumn; the last two key columns hold the USID and the row's marker.
    SampleGrid = makeList(StationSheet, {{.Header = "Name", .Width = 180},
                                         {.Header = "Station", .Width = 160},
                                         {.Header = "X-Coord.", .Width = 110},
                                         {.Header = "Y-Coord.", .Width = 110},
                                         {.Header = "Media Type", .Width = 130},
                                         {.Header = "Date Collected", .Width = 120},
                                         {.Header = "ID", .Key = true},
                                         {.Header = "", .Key = true}});
    // The names take the width the other columns leave.
    StationGrid->setStretchColumn(kStName);
    SampleGrid->setStretchColumn(kSaName);
    AddStationBtn = makeButton(StationSheet, "Create",
                               "This creates a new station for the task. When pressed the project map will be "
                               "displayed where the location of the station can be specified, then the Station "
                               "Information form will be displayed. ");
    OpenStationBtn = makeButton(StationSheet, "Open", "This will open the selected station");
    LinkStationBtn = makeButton(StationSheet, "Link",
                                "This will display a list of existing stations, from which a station can be "
                                "selected to add to the task. Any samples associated with the station will also "
                                "be added to the sample list.");
    UnlinkStationBtn = makeButton(StationSheet, "Unlink",
                                  "This will remove the selected station from the list of stations for the task. "
                                  "It will not delete the selected station. Any samples associated with the "
                                  "station will also be removed from the sample list.");
    PopulateBtn = makeButton(StationSheet, "Populate",
                             "This will display the Populate Samples form to populate the list of stations with "
                             "samples for the current task date.");
    AddSampleBtn = makeButton(StationSheet, "Create",
                              "This creates a new sample for the task. When pressed the project map will be "
                              "displayed where the location of the sample can be specified, then the Sample "
                              "Information form will be displayed. ");
    OpenSampleBtn = makeButton(StationSheet, "Open", " This will open the selected sample");
    LinkSampleBtn = makeButton(StationSheet, "Link",
                               "This will display a list of existing samples, from which a sample can be selected "
                               "to add to the task.");
    UnlinkSampleBtn = makeButton(StationSheet, "Unlink",
                                 "This will remove the selected sample from the list of samples for the task. It "
                                 "will not delete the selected sample.");
    // One column of rows: the Stations label, grid and buttons, then the Samples label, grid and
    // buttons.
    auto* lists = new QGridLayout(StationSheet);
    const auto buttonRow = [](std::initializer_list<QPushButton*> buttons) {
        auto* h = new QHBoxLayout;
        for (QPushButton* b : buttons) h->addWidget(b);
        h->addStretch();
        return h;
    };
    lists->addWidget(new QLabel("Stations", StationSheet), 0, 0);
    lists->addWidget(StationGrid, 1, 0);
    lists->addLayout(buttonRow({AddStationBtn, OpenStationBtn, LinkStationBtn, UnlinkStationBtn, PopulateBtn}), 2, 0);
    lists->addWidget(new QLabel("Samples", StationSheet), 3, 0);
    lists->addWidget(SampleGrid, 4, 0);
    lists->addLayout(buttonRow({AddSampleBtn, OpenSampleBtn, LinkSampleBtn, UnlinkSampleBtn}), 5, 0);

    NotifySheet = new QWidget(PageControl1);
    NotificationGrid = makeList(NotifySheet, {{.Header = "Event", .Width = 180},
                                              {.Header = "Personnel", .Width = 220},
                                              {.Header = "Timing", .Width = 140},
                                              {.Header = "Method", .Width = 100},
                                              {.Header = "ID", .Key = true},
                                              {.Header = "ID", .Key = true}});
    (new QVBoxLayout(NotifySheet))->addWidget(NotificationGrid);

    // The order of tabs shown to the user; ShowTask finds the stations tab by widget, not by
    // index, to hide or show it.
    PageControl1->addTab(InfoSheet, "Information");
    PageControl1->addTab(DescSheet, "Sampling Defaults");
    PageControl1->addTab(StationSheet, "Stations/Samples");
    PageControl1->addTab(NotifySheet, "Notifications");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    // The frame's toolbar sits above the top panel as the dialog's menu bar.
    layout->setMenuBar(Toolbar);
    layout->addWidget(panel4);
    layout->addWidget(PageControl1, 1);
    resize(1100, 760);
    setWindowState(windowState() | Qt::WindowMaximized);

    on(AddStationBtn, &QPushButton::clicked, &TTAVOTaskForm::AddStationBtnClick);
    on(OpenStationBtn, &QPushButton::clicked, &TTAVOTaskForm::OpenStationExecute);
    on(LinkStationBtn, &QPushButton::clicked, &TTAVOTaskForm::LinkStationBtnClick);
    on(UnlinkStationBtn, &QPushButton::clicked, &TTAVOTaskForm::UnlickStationExecute);
    on(PopulateBtn, &QPushButton::clicked, &TTAVOTaskForm::PopulateExecute);
    on(AddSampleBtn, &QPushButton::clicked, &TTAVOTaskForm::AddSampleBtnClick);
    on(OpenSampleBtn, &QPushButton::clicked, &TTAVOTaskForm::OpenSampleExecute);
    on(LinkSampleBtn, &QPushButton::clicked, &TTAVOTaskForm::LinkSampleBtnClick);
    on(UnlinkSampleBtn, &QPushButton::clicked, &TTAVOTaskForm::UnlickSampleExecute);
    // A double-click does what the Open button does, through the same guard.
    connect(StationGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { OpenStationExecute(); }); });
    connect(SampleGrid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { OpenSampleExecute(); }); });
    // A change of selection re-evaluates the buttons, chiefly Unlink Sample, which depends on
    // whether the selected row is the task's own sample.
    connect(SampleGrid, &grid::GridView::currentRowChanged, this, [this] { updateActions(); });
    connect(StationGrid, &grid::GridView::currentRowChanged, this, [this] { updateActions(); });
    // Sets the button states before any task is shown: with Items empty, every Open and Unlink
    // button starts disabled.
    updateActions();
}

TTAVOTaskForm::~TTAVOTaskForm() = default;

bool TTAVOTaskForm::userMayEdit() const
{
    // Writing needs both a level that may change records and a frame that has not closed the task
    // to this user.
    return mayChangeRecords(Context.AccessLevel) && !Frame.closedToUser();
}

// ------------------------------------------------------------ activation

void TTAVOTaskForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show clears the pick-request flag, so a later close goes through the frame's close rule
    // again. A first show without a request runs FormActivate at once; later plain shows change
    // nothing.
    m_closingForRequest = false;
    // A pending creation opens its editor once this one is on screen.
    if (CreateStationRequested || CreateSampleRequested)
        QTimer::singleShot(0, this, [this] { guarded([this] { FormActivate(); }); });
    else if (!Initialized)
        guarded([this] { FormActivate(); });
}

// A create request sets Initialized and clears its flag before the editor runs, so the next show
// after that editor is a plain one and does not start a second creation.
void TTAVOTaskForm::FormActivate()
{
    if (CreateStationRequested) {
        Initialized = true;
        CreateStationRequested = false;
        CreateStation();
        return;
    }
    if (CreateSampleRequested) {
        Initialized = true;
        CreateSampleRequested = false;
        CreateSample();
        return;
    }
    // Once initialized, the form keeps what it shows across hides and shows; it re-reads only
    // through ShowTask or ShowStoredLists.
    if (Initialized) return;
    InitializeForm();
    ShowTask();
    Initialized = true;
    // Just loaded, nothing is unsaved yet.
    DataSaved = true;
    updateActions();
}

void TTAVOTaskForm::InitializeForm()
{
    // Toolbar text placement follows the user's preference.
    Toolbar->setToolButtonStyle(Context.Prefs.ShowToolbarText ? Qt::ToolButtonTextBesideIcon
                                                              : Qt::ToolButtonTextUnderIcon);
    PageControl1->setCurrentWidget(InfoSheet);
    // The drop-down lists are filled before ShowTask runs ShowDefaults, so the task's values find
    // their entries.
    DescSheet->fillDropDowns(Context.Lists.get());
    // Disabling each page, rather than the tab widget, keeps the tabs themselves browsable.
    if (!userMayEdit()) {
        // A guest (or a user without a known level) sees the task and can
        // use the toolbar only.
        TypeEdit->parentWidget()->setEnabled(false);
        for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setEnabled(false);
    }
}

// Called by ShowTask and ShowStoredLists. Each call replaces m_read before TaskData is copied from
// the task, so later writes compare against the latest read.
void TTAVOTaskForm::readTask()
{
    // Read again as stored now, in one read with the stamp its saves are
    // judged on.
    m_read = openAsStored(Context.Database, GatedKind::Task, QString::number(CurrentTask->GetScheduleID()),
                          [this] { CurrentTask->LoadDetails(); });
}

void TTAVOTaskForm::ShowTask()
{
    // With no task the form stays empty.
    if (!CurrentTask) return;
    readTask();
    TaskData = CurrentTask->GetData();
    // Cached ScheduleID names the task in every save, link and lookup; SaveData and taskStillThere
    // find the task again by it.
    ScheduleID = TaskData.ScheduleID;
    StatusEdit->setText(TaskData.Status);
    TypeEdit->setText(taskTypeText(TaskData.Task));
    // Must run before TaskDate, which reads the Reoccurring and Start Date cells that
    // ShowInformation just filled.
    ShowInformation();
    // The date the task is due; a rule that cannot be read gives none.
    const NextTaskDateResult due = TaskDate(TaskDateUse::Documents);
    // A time of day alone has no day to show.
    TaskDateEdit->setText(due.Ok ? storedDateText(due.When) : QString());
    TaskDateEdit->setPlaceholderText(due.Ok ? QString() : "no date: the rule cannot be read");
    TaskDateEdit->setToolTip(plainToolTip(due.Ok ? due.Note : due.Problem));  // may quote the stored rule
    ShowDefaults();
    ShowNotifications();
    // Without an open project, the Stations/Samples tab is hidden and its lists are not rebuilt.
    const int tab = PageControl1->indexOf(StationSheet);
    if (Context.ProjectOpen && Context.ActiveProject) {
        PageControl1->setTabVisible(tab, true);
        ShowStationsAndSamples();
    } else {
        PageControl1->setTabVisible(tab, false);
    }
}

// Combines the cells as shown with the stored rule and start date; the use and today's day number
// go to NextTaskDate, which returns Ok with a date or a Problem text.
NextTaskDateResult TTAVOTaskForm::TaskDate(TaskDateUse use) const
{
    TaskDateInput in;
    in.ReoccurringCell = InfoGrid->model()->text(kReoccurring, 1);
    in.StartDateCell = InfoGrid->model()->text(kStartDate, 1);
    in.Rule = TaskData.Reoccurrence;
    in.StartDate = TaskData.StartDate;
    in.ScheduleID = ScheduleID;
    return NextTaskDate(in, use, nowDayNumber());
}

namespace {
// A task date that cannot be had has been told; false then.
bool dateOrTell(const NextTaskDateResult& r, const QString& caption)
{
    // Shows the problem as an error under the given caption and returns whether a date was had.
    if (!r.Ok) Prompt::current().message(r.Problem, caption, Prompt::Icon::Error);
    return r.Ok;
}
}  // namespace

void TTAVOTaskForm::ShowInformation()
{
    // One text per information row, in the order of the headers set in the constructor.
    const std::array<QString, 8> texts = taskInfoTexts(TaskData);
    for (int r = 0; r < 8; ++r) InfoGrid->model()->setText(r, 1, texts[size_t(r)]);
}

void TTAVOTaskForm::ShowDefaults()
{
    // The task's sampling defaults are shaped as station data so the shared defaults page can show
    // them.
    SAMPLESPACE::TStationData d;
    d.MediaType = TaskData.MediaType;
    d.SubMediaType = shownSubMediaType(TaskData.MediaType, TaskData.SubMediaType);
    d.CaptureMethod = TaskData.CaptureMethod;
    d.Variances = TaskData.Variances;
    d.Methodology = TaskData.Methodology;
    d.LabID = TaskData.LabID;
    d.Parameters = TaskData.Parameters;
    // The task's people as a sample made from it keeps them: a blank row is no one.
    d.Personnel = samplingPersonnelOf(TaskData.Personnel);
    d.Equipment = TaskData.Equipment;
    DescSheet->fill(d);
    // With nobody listed, the personnel panel is disabled.
    DescSheet->Personnel->setEnabled(!d.Personnel.empty());
}

void TTAVOTaskForm::ShowNotifications()
{
    // Column 1 shows the personnel as text, column 4 keeps the stored personnel value, and column
    // 5 keeps the notification ID.
    auto* m = NotificationGrid->model();
    m->setRowCount(0);
    for (const auto& n : TaskData.Notifications) {
        const int r = m->appendRow();
        m->setRowTexts(r, {n.Event, notificationPersonnelText(n.Personnel), n.Timing, n.Type, n.Personnel,
                           QString::number(n.NotificationID)});
    }
    // As in the other lists, an empty grid keeps one blank row.
    if (m->rowCount() == 0) m->setRowCount(1);
}

void TTAVOTaskForm::ShowStationsAndSamples()
{
    // Rebuilds Items entirely from the task's station list and the project's station and sample
    // lists; any rows added since are replaced.
    if (!Context.ActiveProject) return;
    Items = showTaskItems(TaskData.Stations, Context.ActiveProject->GetStationList(),
                          Context.ActiveProject->GetSampleList());
    showItems();
}

void TTAVOTaskForm::ShowStoredLists()
{
    // Returns early when LoadDetails fails. Otherwise readTask reads the details again inside
    // openAsStored, and only the status and the lists are refreshed; the other tabs keep what they
    // show.
    if (!CurrentTask || !CurrentTask->LoadDetails()) return;  // a failed read has been told
    readTask();
    TaskData = CurrentTask->GetData();
    StatusEdit->setText(TaskData.Status);
    ShowStationsAndSamples();
}

void TTAVOTaskForm::showItems()
{
    // The selection is taken before the rows are rebuilt, so it can be found again by ID
    // afterwards. sampleRow points into Items, which this method does not change.
    const QString station = selectedStationID();
    const TaskSampleRow* sampleRow = selectedSampleRow();
    const QString usid = sampleRow ? sampleRow->USID : QString();

    // Coordinates are rounded to the user's preferred number of digits for display only.
    const int digits = Context.Prefs.LocationPrecision;  // coordinates as shown, not as stored
    // A station or sample that the user may not open is shown by its name or
    // number only; it stays in the task's list.
    const ClosedRecords closed = readClosedRecordsOrTell(Context);
    // A closed station keeps only its marked name and its ID, so selection and Open still find the
    // row; coordinates and media stay blank.
    auto* sm = StationGrid->model();
    sm->setRowCount(0);
    for (const TaskStationRow& r : Items.Stations) {
        if (closed.station(r.StationID))
            sm->setRowTexts(sm->appendRow(), {restrictedRecordText(r.Name), {}, {}, {}, r.StationID});
        else
            sm->setRowTexts(sm->appendRow(), {r.Name, fixedText(r.XCoord, digits), fixedText(r.YCoord, digits), r.Media,
                                              r.StationID});
    }
    // An empty list keeps one blank row and is disabled.
    if (sm->rowCount() == 0) sm->setRowCount(1);
    // A disabled grid holds only the blank row, and selectedStationID then returns nothing.
    StationGrid->setEnabled(!Items.Stations.empty());

    auto* am = SampleGrid->model();
    am->setRowCount(0);
    // Without a project there is no sample list, so no sample row's station can be judged closed.
    const SampleList* samples = Context.ActiveProject ? &Context.ActiveProject->GetSampleList() : nullptr;
    for (const TaskSampleRow& r : Items.Samples) {
        // The station's name as the Stations grid shows it: a closed one
        // marked.
        const QString stationID = samples ? sampleRowStationID(r, *samples) : QString();
        // The station text is marked only when the row names a station and that station is closed
        // to this user.
        const QString shownStation =
            !r.Station.isEmpty() && closed.station(stationID) ? restrictedRecordText(r.Station) : r.Station;
        if (closed.sample(r.USID))
            am->setRowTexts(am->appendRow(), {restrictedRecordText(r.Name), shownStation, {}, {}, {}, {}, r.USID, r.Marker});
        else
            am->setRowTexts(am->appendRow(), {r.Name, shownStation, fixedText(r.XCoord, digits),
                                              fixedText(r.YCoord, digits), r.Media,
                                              r.DateCollected ? storedDateText(*r.DateCollected) : QString(),
                                              r.USID, r.Marker});
    }
    // An empty sample list also keeps one blank row and is disabled.
    if (am->rowCount() == 0) am->setRowCount(1);
    SampleGrid->setEnabled(!Items.Samples.empty());

    // The loop does not stop at the first match, so the last matching row ends up selected.
    // Samples are matched on USID only, so if one sample has two rows, the later one is selected.
    for (int i = 0; i < int(Items.Stations.size()); ++i)
        if (!station.isEmpty() && sm->text(i, kStID) == station) StationGrid->setCurrentRow(i);
    for (int i = 0; i < int(Items.Samples.size()); ++i)
        if (!usid.isEmpty() && am->text(i, kSaID) == usid) SampleGrid->setCurrentRow(i);
    updateActions();
}

QString TTAVOTaskForm::selectedStationID() const
{
    // A disabled grid shows only the blank row, so there is no selection.
    if (!StationGrid->isEnabled()) return {};
    const int r = StationGrid->currentRow();
    return r < 0 ? QString() : StationGrid->model()->text(r, kStID);
}

const TaskSampleRow* TTAVOTaskForm::selectedSampleRow() const
{
    // As with stations, a disabled sample grid has no selection.
    if (!SampleGrid->isEnabled()) return nullptr;
    const int r = SampleGrid->currentRow();
    if (r < 0) return nullptr;
    // USID and marker together pick the exact row in Items, and the returned pointer stays valid
    // only until Items changes. A row with an empty USID never matches.
    const QString usid = SampleGrid->model()->text(r, kSaID);
    const QString marker = SampleGrid->model()->text(r, kSaMarker);
    for (const TaskSampleRow& row : Items.Samples)
        if (!usid.isEmpty() && row.USID == usid && row.Marker == marker) return &row;
    return nullptr;
}

// Station IDs in list order.
QStringList TTAVOTaskForm::StationIDs() const
{
    QStringList ids;
    for (const TaskStationRow& r : Items.Stations) ids << r.StationID;
    return ids;
}

// Create and Link need an open project and the edit right. Open needs a project and a non-empty
// list but no write right. Unlink and Populate need the edit right and rows; Unlink Sample also
// needs the selected row to be the task's own sample.
void TTAVOTaskForm::updateActions()
{
    const bool project = Context.ProjectOpen && Context.ActiveProject;
    const bool edit = project && userMayEdit();
    Frame.updateSaveAction();
    AddStationBtn->setEnabled(edit);
    AddSampleBtn->setEnabled(edit);
    LinkStationBtn->setEnabled(edit);
    LinkSampleBtn->setEnabled(edit);
    OpenStationBtn->setEnabled(project && !Items.Stations.empty());
    OpenSampleBtn->setEnabled(project && !Items.Samples.empty());
    UnlinkStationBtn->setEnabled(edit && !Items.Stations.empty());
    const TaskSampleRow* row = selectedSampleRow();
    UnlinkSampleBtn->setEnabled(edit && row && row->ownSample());
    PopulateBtn->setEnabled(edit && !Items.Stations.empty());
}

void TTAVOTaskForm::listChanged()
{
    // Each change of the list was stored on both sides when it was made:
    // nothing is left unsaved by it.
    showItems();
}

// The current user and level, handed to every write so the store can judge it.
Writer TTAVOTaskForm::writer() const { return {Context.PersonnelID, Context.AccessLevel}; }

// Null when no schedule is loaded; callers check it before dereferencing.
TaskList* TTAVOTaskForm::taskList() const
{
    return Context.TaskSchedule ? &Context.TaskSchedule->GetTaskList() : nullptr;
}

bool TTAVOTaskForm::taskStillThere() const
{
    // Looks the task up by its number as a string; when it is gone, the user is told and nothing
    // is linked.
    if (taskList() && taskList()->FindTask(QString::number(ScheduleID))) return true;
    Prompt::current().message("Task " + QString::number(ScheduleID) + " is no longer in the schedule; nothing was linked to it.",
                              "Not Linked", Prompt::Icon::Error);
    return false;
}

// ------------------------------------------------------------ saving and closing

bool TTAVOTaskForm::SaveData()
{
    // Without a schedule or the frame's write right, nothing is saved and false is returned.
    if (!Context.TaskSchedule || !Frame.mayWrite()) return false;
    // While the dialog is closing for a map pick, success is reported without writing anything.
    if (CreateStationRequested || CreateSampleRequested) {
        DataSaved = true;
        updateActions();
        return true;
    }
    // Writes Items as the task's list, judged against the stamp taken by the last readTask; a task
    // that is gone is told here, and any other failure has already been told.
    switch (saveTaskList(Context.TaskSchedule->GetTaskList(), ScheduleID, Items, writer(), asRead())) {
    case TaskListSave::Saved:
        break;
    case TaskListSave::TaskGone:
        Prompt::current().message("Task " + QString::number(ScheduleID) +
                                      " is no longer in the schedule; its stations and samples were not saved.",
                                  "Not Saved", Prompt::Icon::Error);
        return false;
    case TaskListSave::Failed:
        return false;  // told by the data store
    }
    // The task shown is the one now in the schedule, with its present status.
    CurrentTask = Context.TaskSchedule->GetTaskList().FindTask(QString::number(ScheduleID));
    // When the task cannot be found again, CurrentTask becomes null and the previous TaskData
    // stays shown.
    if (CurrentTask) {
        TaskData = CurrentTask->GetData();
        StatusEdit->setText(TaskData.Status);
    }
    DataSaved = true;
    updateActions();
    return true;
}

void TTAVOTaskForm::closeEvent(QCloseEvent* event)
{
    // A close during a pick request is accepted at once with mrCancel, bypassing the frame's close
    // rule.
    if (m_closingForRequest) {
        event->accept();
        done(mrCancel);
        return;
    }
    // Otherwise the frame decides whether to close, with mrCancel as the result.
    Frame.handleClose(event, mrCancel);
}

// ------------------------------------------------------------ create and open

void TTAVOTaskForm::requestPoint(bool station)
{
    // Nothing is requested without an open project or the write right.
    if (!Context.ProjectOpen || !Context.ActiveProject || !Frame.mayWrite()) return;
    // A sample that could not be dated is refused before the user picks its
    // point (the date is read from the task as the form shows it).
    if (!station && Initialized && !dateOrTell(TaskDate(TaskDateUse::CreateSample), "New Sample")) return;
    (station ? CreateStationRequested : CreateSampleRequested) = true;
    m_closingForRequest = true;
    done(mrOk);
}

void TTAVOTaskForm::AddStationBtnClick() { requestPoint(true); }
void TTAVOTaskForm::AddSampleBtnClick() { requestPoint(false); }

// Combos and fields come from the defaults tab as the user sees them; then the people, parameters,
// equipment, permit flag and access rights are overwritten with the task's own.
SAMPLESPACE::TStationData TTAVOTaskForm::ShownDefaults() const
{
    SAMPLESPACE::TStationData d;
    DescSheet->gather(d);
    // The people and analyses are the task's own (the tab only shows them).
    d.Personnel = TaskData.Personnel;
    d.Parameters = TaskData.Parameters;
    d.Equipment = TaskData.Equipment;
    d.PermitRequired = TaskData.PermitRequired;
    d.AccessRights = TaskData.AccessRights;
    return d;
}

void TTAVOTaskForm::CreateStation()
{
    // The task may have been closed to its user while the map waited.
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    StationList& stations = Context.ActiveProject->GetStationList();
    // A new station tied to this task. MayWriteTask lets the editor ask the frame's write right at
    // its own save time, and TaskAsRead hands on the task's read stamp.
    const auto editor = makeStationEditor(Context, this);
    editor->IsNew = true;
    editor->PointX = PointX;
    editor->PointY = PointY;
    editor->TaskScheduleID = ScheduleID;
    editor->MayWriteTask = [this] { return Frame.mayWrite(); };
    editor->TaskAsRead = asRead();
    editor->FromTask = true;
    editor->TaskDefaults = ShownDefaults();
    // The ID is fixed before the editor runs, so the saved station can be found by it afterwards.
    editor->NewStationID = newStationID(Context.PersonnelID, stations);
    const QString id = editor->NewStationID;
    // Cancelled, or saved but no longer found: the lists stay as they were.
    if (!RunStationEditor(*editor)) return;
    const std::shared_ptr<Station> station = stations.FindStation(id);
    if (!station) return;
    // A station already listed is not added twice; its own samples are still gathered from the
    // task as stored.
    if (!Items.hasStation(id)) Items.Stations.push_back(stationRowOf(*station));
    showStoredOwnSamples();
    listChanged();
}

void TTAVOTaskForm::CreateSample()
{
    // The task may have been closed to its user while the map waited.
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    // The date is checked again because the task may have changed while the map waited.
    const NextTaskDateResult date = TaskDate(TaskDateUse::CreateSample);
    if (!dateOrTell(date, "New Sample")) return;
    SampleList& samples = Context.ActiveProject->GetSampleList();
    SAMPLESPACE::TStationData d = ShownDefaults();
    d.StationID = "0";
    // The picked point becomes the sample's coordinates, and the labs list is empty when no lists
    // are loaded.
    d.XCoord = PointX;
    d.YCoord = PointY;
    StationSampleDefaults defaults =
        sampleDefaultsFromStation(d, Context.Lists ? Context.Lists->Laboratories : TLaboratories{});
    defaults.ScheduleID = ScheduleID;
    // The new sample starts on the task date just computed.
    defaults.StartDate = date.When;
    // The task's access people are handed on whole.
    defaults.AccessRights.Personnel = d.AccessRights.Personnel;
    TTAVOSampleForm editor(Context, this);
    presetNewSample(editor, defaults);
    // A default start time is set only when the Specify Time cell reads "Yes", taken from the Time
    // cell.
    if (InfoGrid->model()->text(kSpecifyTime, 1) == "Yes") editor.DefaultStartTime = InfoGrid->model()->text(kTime, 1);
    // The USID is fixed before the editor runs, so the saved sample can be found by it afterwards.
    editor.USID = newSampleUSID(Context.PersonnelID, samples);
    const QString usid = editor.USID;
    // The sample names the task and the task's list names the sample from the
    // sample's first save on, both in its transactions.
    // The task as stored at the sample's save: it may have been closed to
    // the user while the sample editor was open.
    editor.LinkSide = [this](const WriteAdmission& admission, const Sample& made) {
        return Frame.mayWrite() && listNewSampleOfTask(admission, taskList(), ScheduleID, made);
    };
    // The link written at the sample's save is judged against this task's read stamp.
    editor.LinkAsRead = {asRead()};
    if (!RunSampleEditor(editor)) return;
    const std::shared_ptr<Sample> sample = samples.FindSample(usid);
    if (!sample) return;
    // Only a sample saved and found again joins the list, once, as the task's own.
    if (!Items.hasSample(usid)) Items.Samples.push_back(ownSampleRowOf(*sample));
    listChanged();
}

// Samples made in a station editor opened here are the task's own from
// their first save: the list shows them so, and so stores them again.
void TTAVOTaskForm::showStoredOwnSamples()
{
    // Reads the task as it is stored now, not as TaskData holds it, and adds its stations' own
    // samples to Items.
    const std::shared_ptr<Task> task = taskList() ? taskList()->FindTask(QString::number(ScheduleID)) : nullptr;
    if (task && Context.ActiveProject)
        addStoredOwnSamples(Items, task->GetData().Stations, Context.ActiveProject->GetSampleList());
}

void TTAVOTaskForm::OpenStationExecute()
{
    // With no project, no selection or an unknown station, the method stops; only the unknown
    // station is told.
    if (!Context.ActiveProject) return;
    const QString id = selectedStationID();
    if (id.isEmpty()) return;
    const std::shared_ptr<Station> station = Context.ActiveProject->GetStationList().FindStation(id);
    if (!station) {
        Prompt::current().message("Station not found.", "No Station");
        return;
    }
    // A restricted station stays closed here as everywhere else.
    if (!mayOpenStation(*station, Context.PersonnelID, Context.AccessLevel)) return;
    const auto editor = makeStationEditor(Context, this);
    // If the record cannot be held for this editor, nothing opens.
    if (!editor->Frame.holdRecord(Context.Editors, RecordKind::Station, id)) return;
    editor->IsNew = false;
    editor->CurrentStation = station;
    editor->NewStationID = id;
    editor->TaskScheduleID = ScheduleID;
    editor->MayWriteTask = [this] { return Frame.mayWrite(); };
    editor->TaskAsRead = asRead();
    if (!RunStationEditor(*editor)) return;
    // After a save, the station's row is rebuilt from the record, and sample rows whose marker is
    // this station take its new name.
    for (TaskStationRow& r : Items.Stations)
        if (r.StationID == id) r = stationRowOf(*station);
    for (TaskSampleRow& r : Items.Samples)
        if (r.Marker == id) r.Station = station->GetName();
    // Own samples made in the editor are added first, then every station's samples are refreshed
    // from the project lists.
    showStoredOwnSamples();
    refreshStationSamples(Items, Context.ActiveProject->GetStationList(), Context.ActiveProject->GetSampleList());
    showItems();
}

void TTAVOTaskForm::OpenSampleExecute()
{
    // Works on the selected row; a sample missing from the project is told and nothing opens.
    if (!Context.ActiveProject) return;
    const TaskSampleRow* row = selectedSampleRow();
    if (!row) return;
    const QString usid = row->USID;
    const std::shared_ptr<Sample> sample = Context.ActiveProject->GetSampleList().FindSample(usid);
    if (!sample) {
        Prompt::current().message("Sample not found.", "No Sample");
        return;
    }
    if (!mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    TTAVOSampleForm editor(Context, this);
    if (!editor.Frame.holdRecord(Context.Editors, RecordKind::Sample, usid)) return;
    editor.IsNew = false;
    editor.CurrentSample = sample;
    if (!RunSampleEditor(editor)) return;
    // Each row of this sample is rebuilt from the record, keeping its station text and marker.
    for (TaskSampleRow& r : Items.Samples) {
        if (r.USID != usid) continue;
        const TaskSampleRow fresh = stationSampleRowOf(*sample, r.Station, r.Marker);
        r = fresh;
    }
    // A sample editor that marked the sample collected changed the task's status.
    if (const auto task = Context.TaskSchedule ? Context.TaskSchedule->GetTaskList().FindTask(QString::number(ScheduleID))
                                               : nullptr)
        StatusEdit->setText(task->GetData().Status);
    // Redraws the lists with the refreshed rows; the status was already updated from the task as
    // stored now.
    showItems();
}

// ------------------------------------------------------------ linking

void TTAVOTaskForm::LinkStationBtnClick()
{
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    StationList& stations = Context.ActiveProject->GetStationList();
    // An empty station list is told before the picker opens.
    if (stations.GetCount() == 0) {
        Prompt::current().message("There are no stations to link.", "No Stations");
        return;
    }
    // A picker that is not set counts as cancelled.
    const QString id = PickStation ? PickStation() : QString();
    if (id.isEmpty()) return;
    const std::shared_ptr<Station> station = stations.FindStation(id);
    // A station that is gone or already listed is silently ignored.
    if (!station || Items.hasStation(id)) return;
    // Linking writes the station: the user must be able to open it.
    if (!mayOpenStation(*station, Context.PersonnelID, Context.AccessLevel)) return;
    // The station and the task's list, at once.
    if (!taskStillThere() ||
        !linkStationToTask(Context.ProjectDatabase, Context.Database, *station, *taskList(), ScheduleID, writer(),
                           asRead()))
        return;
    // Only after both stored sides are written does the station join Items, together with its
    // samples from the project list.
    Items.Stations.push_back(stationRowOf(*station));
    addStationSampleRows(Items, station->GetData(), Context.ActiveProject->GetSampleList());
    listChanged();
}

void TTAVOTaskForm::UnlickStationExecute()
{
    // Needs a project, the write right and a selected station; a missing task list also stops it.
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    const QString id = selectedStationID();
    if (id.isEmpty()) return;
    // Unlinking writes the station and the task's list at once: refused, as
    // Open is, for a station the user may not open; the row stays.
    if (!taskList()) return;
    // A station still in the project is unlinked on both sides. One that is gone from the project
    // only leaves the task's list, through unlistFromTask with 0 here; UnlickSampleExecute passes
    // 1.
    if (const std::shared_ptr<Station> station = Context.ActiveProject->GetStationList().FindStation(id)) {
        if (!mayOpenStation(*station, Context.PersonnelID, Context.AccessLevel) ||
            !unlinkStationFromTask(Context.ProjectDatabase, Context.Database, *station, *taskList(), ScheduleID,
                                   writer(), asRead()))
            return;
    } else if (!unlistFromTask(Context.Database, *taskList(), ScheduleID, 0, id, writer(), asRead())) {
        return;
    }
    // Removes the station's rows from Items only after the store agreed.
    removeStationRows(Items, id);
    listChanged();
}

void TTAVOTaskForm::LinkSampleBtnClick()
{
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    SampleList& samples = Context.ActiveProject->GetSampleList();
    // An empty sample list is told and stops here.
    if (toldNoSamplesToLink(samples)) return;
    const QString usid = PickSample ? PickSample() : QString();
    if (usid.isEmpty()) return;
    const std::shared_ptr<Sample> sample = samples.FindSample(usid);
    // A sample that is gone or already listed is silently ignored.
    if (!sample || Items.hasSample(usid)) return;
    // Linking writes the sample, and the task it leaves: the user must be
    // able to open both.
    if (!mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    // The sample as stored now: the question names its task, and the link is
    // refused when it moved before Yes.
    const std::optional<RecordStamp> picked = pickedRecordStamp(Context.ProjectDatabase, GatedKind::Sample, usid);
    // Without a stamp for the sample, nothing is linked.
    if (!picked) return;
    // The task the sample leaves is the stored one when a stored stamp exists, otherwise the one
    // in memory.
    const std::int64_t from = picked->Stored ? picked->ScheduleID : sample->GetScheduleID();
    // A sample with no task (0) or already in this task skips the check; otherwise the user must
    // be able to open the task it leaves.
    if (from != 0 && from != ScheduleID && Context.TaskSchedule)
        if (const auto left = Context.TaskSchedule->GetTaskList().FindTask(QString::number(from)))
            if (!mayOpenTask(*left, Context.PersonnelID, Context.AccessLevel)) return;
    // linkSampleAsks decides whether to ask; answering No leaves everything unchanged.
    if (linkSampleAsks(from, ScheduleID) &&
        !Prompt::current().yesNo("The sample is assigned to a different task. Do you want to assign it to this task?",
                                 kSampleAlreadyAssigned, Prompt::Icon::None))
        return;
    // The sample, the task's list and the list of the task it leaves, at once.
    if (!taskStillThere() ||
        !assignSampleToTask(Context.ProjectDatabase, Context.Database, *sample, ScheduleID, taskList(), writer(),
                            picked->Stored ? &*picked : nullptr, asRead()))
        return;
    // After the stored assignment, the map point is written and the row joins Items as the task's
    // own sample.
    samplePointFollows(*sample);
    Items.Samples.push_back(ownSampleRowOf(*sample));
    listChanged();
}

// The sample's map point carries its task: it is written with the link.
void TTAVOTaskForm::samplePointFollows(const Sample& sample)
{
    // A map that could not be updated is only warned about; the link already stands.
    if (const QString unmapped = storeSamplePoint(Context, sample); !unmapped.isEmpty())
        Prompt::current().message(unmapped, "Map Not Updated", Prompt::Icon::Warning);
}

void TTAVOTaskForm::UnlickSampleExecute()
{
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    const TaskSampleRow* row = selectedSampleRow();
    // Only the task's own sample rows can be unlinked, matching the state of the Unlink Sample
    // button.
    if (!row || !row->ownSample()) return;
    const QString usid = row->USID;
    // Unlinking changes what is stored of the sample (its task, or the
    // task's list of it): refused, as Open is, for one the user may not open,
    // whichever task the sample names; the row stays.
    // Both sides are written at once: the sample leaves the task (when it
    // names it) and the task's list.
    if (!taskList()) return;
    const std::shared_ptr<Sample> sample = Context.ActiveProject->GetSampleList().FindSample(usid);
    // A sample missing from the project skips the access check and only leaves the task's list.
    if (sample && !mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    // A sample that names this task is reassigned to task 0 and its map point rewritten.
    if (sample && sample->GetScheduleID() == ScheduleID) {
        // As the user sees it: a sample of this task. One that another
        // program moved since is refused, naming where it is now.
        std::optional<RecordStamp> shown = pickedRecordStamp(Context.ProjectDatabase, GatedKind::Sample, usid);
        if (!shown) return;
        // The expected task is set to this one, so the write is refused if the stored sample names
        // another task.
        shown->ScheduleID = ScheduleID;
        if (!assignSampleToTask(Context.ProjectDatabase, Context.Database, *sample, 0, taskList(), writer(),
                                shown->Stored ? &*shown : nullptr, asRead()))
            return;
        samplePointFollows(*sample);
    } else if (!unlistFromTask(Context.Database, *taskList(), ScheduleID, 1, usid, writer(), asRead())) {
        return;
    }
    // Removes the row from Items only after the store agreed.
    removeOwnSampleRow(Items, usid);
    listChanged();
}

// ------------------------------------------------------------ populate

void TTAVOTaskForm::PopulateExecute()
{
    // Needs a project, at least one station and the write right, and then a readable task date.
    if (!Context.ActiveProject || Items.Stations.empty() || !Frame.mayWrite()) return;
    const NextTaskDateResult date = TaskDate(TaskDateUse::Populate);
    if (!dateOrTell(date, "Populate Samples")) return;
    TTAVOPopulateForm dialog(Context, this);
    // The dialog gets the task, its date, the listed station IDs in order and the naming options
    // last used.
    dialog.ScheduleID = ScheduleID;
    dialog.TaskDate = date.When;
    for (const TaskStationRow& r : Items.Stations) dialog.StationIDs.push_back(r.StationID);
    dialog.setOptions(SampleNaming);
    // As new samples are made, the dialog asks for ShowStoredSamples when it is set; the new
    // samples' IDs are not used here.
    dialog.ShowNewSamples = [this](const std::vector<QString>&) {
        if (ShowStoredSamples) ShowStoredSamples();
    };
    if (!RunPopulate(dialog)) return;
    // Naming options are kept only when the dialog was accepted.
    SampleNaming = dialog.options(SampleNaming);
    // The new samples belong to the stations: they join the list through them.
    refreshStationSamples(Items, Context.ActiveProject->GetStationList(), Context.ActiveProject->GetSampleList());
    showItems();
}

// ------------------------------------------------------------ labels and chain of custody

StationDocumentInput TTAVOTaskForm::DocumentInput() const
{
    // Builds the document input from the task's people, the sample names and the defaults as
    // shown.
    std::vector<StationPersonRow> people;
    for (const auto& p : TaskData.Personnel) people.push_back({p.FirstName, p.LastName});
    QStringList samples;
    for (const TaskSampleRow& r : Items.Samples) samples << r.Name;
    const SAMPLESPACE::TStationData d = ShownDefaults();
    // The single station name is left empty and replaced by all listed station names.
    StationDocumentInput in =
        stationDocumentInput(QString(), d.MediaType, d.SubMediaType, people, samples, !Items.Samples.empty(),
                             DescSheet->laboratories(), DescSheet->LabCombo->currentIndex());
    in.StationNames.clear();
    for (const TaskStationRow& r : Items.Stations) in.StationNames << r.Name;
    // The existing samples go as their records say (media, requested
    // analyses); a sample that the user may not open hands on its number only.
    const ClosedRecords closed = readClosedRecordsOrTell(Context);
    QStringList usids;
    // A closed sample hands on an empty ID in its place, so positions stay in step with the sample
    // names.
    for (const TaskSampleRow& r : Items.Samples) usids << (closed.sample(r.USID) ? QString() : r.USID);
    addExistingSampleMedia(in, usids, Context.ActiveProject ? &Context.ActiveProject->GetSampleList() : nullptr,
                           Context.ActiveProject ? &Context.ActiveProject->GetLabResultList() : nullptr);
    return in;
}

void TTAVOTaskForm::LabelsBtnClick()
{
    TTAVOLabelForm dialog(this);
    // Without a task date, the labels dialog is not shown.
    const NextTaskDateResult due = TaskDate(TaskDateUse::Documents);
    if (!dateOrTell(due, "Sample Labels")) return;
    const StationDocumentInput input = DocumentInput();
    handDocumentInput(dialog, Context, input, TaskData.Parameters, SampleNaming);
    // A date the user chose before for this due date is offered again; otherwise the due date's
    // text is offered.
    dialog.SampleDate = documents::documentDateFor(DocumentDate, due.Text);
    if (dialog.exec() == QDialog::Accepted) {
        // Only an accepted dialog keeps its naming choice and date.
        SampleNaming = namingChosenIn(dialog, SampleNaming);
        rememberDateOf(dialog, DocumentDate, due.Text);
    }
    // Brings this editor back to the front after the dialog.
    raise();
}

void TTAVOTaskForm::COCBtnClick()
{
    // The rows of existing samples carry their own media.
    const StationDocumentInput input = DocumentInput();
    TTAVOCOCForm dialog(this);
    const NextTaskDateResult due = TaskDate(TaskDateUse::Documents);
    if (!dateOrTell(due, "Chain of Custody")) return;
    handDocumentInput(dialog, Context, input, TaskData.Parameters, SampleNaming);
    dialog.SampleDate = documents::documentDateFor(DocumentDate, due.Text);
    dialog.SubMediaType = input.SubMediaText;
    dialog.ExistingSubMedia = input.ExistingSubMedia;
    dialog.ExistingTimes = input.ExistingTimes;
    // A time only for a task that is not all-day, from its start.
    dialog.ShowTime = !TaskData.AllDayEvent.value_or(false);
    // The time is the fraction of the start date: 45000.75 gives 0.75 of a day, that is 18:00. A
    // start of 0 sets no time.
    if (dialog.ShowTime && TaskData.StartDate && *TaskData.StartDate != 0)
        dialog.SampleTime = *TaskData.StartDate - std::floor(*TaskData.StartDate);
    // The lab comes from the defaults tab's current choice.
    dialog.LabID = input.LabID;
    dialog.LabName = input.LabName;
    // As with labels, only an accepted dialog keeps its naming choice and date.
    if (dialog.exec() == QDialog::Accepted) {
        SampleNaming = namingChosenIn(dialog, SampleNaming);
        rememberDateOf(dialog, DocumentDate, due.Text);
    }
    raise();
}

}  // namespace tavo
