#include "editors/station_task/forms/StationForm.h"

#include "data/OpenAsStored.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/Project.h"
#include "documents/DocumentDates.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include "data/Schedule.h"
#include "editors/BoreholeLink.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "data/AccessRule.h"
#include "data/WriteGate.h"
#include "data/Identifiers.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "editors/station_task/forms/StationPages.h"
#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"
#include "lists/TAVOLists.h"
#include "lists/forms/EquipmentForm.h"
#include "lists/forms/PersonnelForm.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/db/Db.h"
#include "platform/gui/TabSteps.h"
#include "platform/gui/TransferWindow.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/SaveFileChoice.h"
#include "workspace/RecordPoints.h"
#include "workspace/forms/SelectBoreholeForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavo {

TTAVOStationForm::TTAVOStationForm(AppContext& ctx, QWidget* owner) : QDialog(owner), Context(ctx)
{
    setWindowTitle("Station Information");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    PickPerson = [this](int preselect) -> std::optional<SAMPLESPACE::SPersonnel> {
        TTAVOPersonnelForm picker(Context, this);
        picker.IsEditMode = false;
        picker.SelectedPersonnelID = preselect;
        if (picker.exec() != QDialog::Accepted || picker.SelectedPersonnelID < 0) return std::nullopt;
        return SAMPLESPACE::SPersonnel{picker.SelectedPersonnelID, picker.FirstNameEdit->text(),
                                       picker.LastNameEdit->text()};
    };
    PickBorehole = [this](const BoreholeList& list) -> std::optional<int> {
        TSelectBoreholeForm picker(Context, this);
        picker.ProjectBoreholes = &list;
        if (picker.exec() != QDialog::Accepted || picker.SelectedIndex < 0) return std::nullopt;
        return picker.SelectedIndex;
    };
    PickSample = [this]() -> QString {
        TTAVOOpenSampleForm picker(Context, this);
        picker.setWindowTitle("Link Sample");
        return picker.exec() == QDialog::Accepted && picker.SelectedSample ? picker.SelectedSample->GetUSID()
                                                                            : QString();
    };
    RunSampleEditor = [](TTAVOSampleForm& editor) { return editor.exec() == QDialog::Accepted; };
    PickEquipment = [this]() -> QString {
        TTAVOEquipmentForm picker(Context, this);
        picker.IsSelectMode = true;
        if (picker.exec() != QDialog::Accepted) return {};
        return picker.CurrentCell(TTAVOEquipmentForm::NameCol);
    };

    LabelsAction = Frame.addTool("Labels", "Click to print sample labels for this station",
                                 QStyle::SP_FileDialogDetailedView);
    COCAction = Frame.addTool("COC", "Click to print a chain of custody", QStyle::SP_FileDialogContentsView);
    Frame.addSendActions("Click to email the station data to the TAVO service",
                         "Click to FTP the station data to the TAVO service",
                         "Click to save the station data to an XML file");
    SaveAction->setToolTip("Click to save the station data");
    const auto on = [this](QAction* a, void (TTAVOStationForm::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { guarded([this, f] { (this->*f)(); }); });
    };
    on(LabelsAction, &TTAVOStationForm::LabelsBtnClick);
    on(COCAction, &TTAVOStationForm::COCBtnClick);
    on(EmailAction, &TTAVOStationForm::EmailActionExecute);
    on(FTPAction, &TTAVOStationForm::FTPActionExecute);
    on(XMLAction, &TTAVOStationForm::XMLActionExecute);
    Frame.setSave([this] { return SaveData(); });
    Frame.setMayEdit([this] { return userMayEdit(); });
    Frame.setStoredAccess(
        [this] {
            return Context.ActiveProject ? storedRecordAccess(*Context.ActiveProject, GatedKind::Station, NewStationID,
                                                               {Context.PersonnelID, Context.AccessLevel})
                                         : RecordAccess::Open;
        },
        "station");
    Frame.setActivation([this] { FormActivate(); });

    auto* panel = new QWidget(this);
    NameEdit = new QLineEdit(panel);
    XCoordEdit = new QLineEdit(coordinateText(0.0), panel);
    YCoordEdit = new QLineEdit(coordinateText(0.0), panel);
    // Typed freely ("." or "," as the decimal mark) and read on save: a
    // validator would read the shown "." as a group separator and rewrite the
    // value on Enter.
    auto* top = new QHBoxLayout(panel);
    top->addWidget(new QLabel("Station Name:", panel));
    top->addWidget(NameEdit, 2);
    top->addWidget(new QLabel("X Coordinate:", panel));
    top->addWidget(XCoordEdit, 1);
    top->addWidget(new QLabel("Y Coordinate:", panel));
    top->addWidget(YCoordEdit, 1);

    PageControl1 = new QTabWidget(this);
    InfoSheet = new TStationInfoPage(PageControl1);
    DefaultsSheet = new TStationDefaultsPage(PageControl1);
    SamplesSheet = new TStationSamplesPage(PageControl1);
    TaskSheet = new TStationTasksPage(PageControl1);
    AccessSheet = new TSampleAccessPage(PageControl1);
    PageControl1->addTab(InfoSheet, "Information");
    PageControl1->addTab(DefaultsSheet, "Sampling Defaults");
    PageControl1->addTab(SamplesSheet, "Samples");
    PageControl1->addTab(TaskSheet, "Tasks");
    PageControl1->addTab(AccessSheet, "Access Rights");

    Frame.setPages(PageControl1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar);
    layout->addWidget(panel);
    layout->addWidget(PageControl1, 1);
    resize(1100, 760);

    const auto personPicker = [this](int preselect) { return PickPerson ? PickPerson(preselect) : std::nullopt; };
    DefaultsSheet->Personnel->setPicker(personPicker);
    AccessSheet->setPicker(personPicker);
    for (QLineEdit* e : {NameEdit, XCoordEdit, YCoordEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(InfoSheet, &TStationInfoPage::changed, this, [this] { edited(); });
    connect(DefaultsSheet, &TStationDefaultsPage::changed, this, [this] { edited(); });
    connect(AccessSheet, &SamplePage::changed, this, [this] { edited(); });
    connect(InfoSheet->UWIDEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An emptied name unlinks the boring or well.
        if (text.isEmpty()) LinkedUWID.clear();
        edited();
    });
    connect(InfoSheet->UWIDBtn, &QPushButton::clicked, this, [this] { guarded([this] { LinkBoreholeActionExecute(); }); });
    connect(DefaultsSheet->AddParameterBtn, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (!AddParameters) return;
            SAMPLESPACE::TStationData d;
            DefaultsSheet->gather(d);
            const auto chosen = AddParameters(proposedAnalysisSequence(d.Parameters));
            // A cancelled box adds nothing and is no edit.
            if (chosen.empty()) return;
            d.Parameters.insert(d.Parameters.end(), chosen.begin(), chosen.end());
            DefaultsSheet->setParameters(d.Parameters);
            edited();
        });
    });
    connect(DefaultsSheet->AddEquipmentBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { AddEquipmentBtnClick(); }); });
    connect(SamplesSheet->AddSampleBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddSampleBtnClick(); }); });
    connect(SamplesSheet->OpenSampleBtn, &QPushButton::clicked, this, [this] { guarded([this] { OpenSampleExecute(); }); });
    connect(SamplesSheet->SampleGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { OpenSampleExecute(); }); });
    connect(SamplesSheet->LinkSampleBtn, &QPushButton::clicked, this, [this] { guarded([this] { LinkSampleBtnClick(); }); });
    connect(SamplesSheet->UnlinkSampleBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { UnlinkSampleExecute(); }); });
}

TTAVOStationForm::~TTAVOStationForm() = default;

bool TTAVOStationForm::userMayEdit() const
{
    return mayChangeRecords(Context.AccessLevel) && !Frame.closedToUser();
}

void TTAVOStationForm::FormActivate()
{
    if (Initialized) return;
    Initialized = true;
    CloseResult = 2;
    InitializeForm();
    m_filling = true;
    if (IsNew) {
        StationData = SAMPLESPACE::TStationData{};
        StationData.StationID = NewStationID;
        StationData.XCoord = PointX;
        StationData.YCoord = PointY;
        StationData.DateCreated = toDayNumber(QDate::currentDate());
        if (TaskScheduleID != 0) StationData.ScheduleIDs.push_back(TaskScheduleID);
        if (Context.Lists) {
            // The default laboratory, by its ID and name.
            const TLaboratories& labs = Context.Lists->Laboratories;
            StationData.LabID = newStationLabID(labs, Context.Prefs.DefaultLabID);
            if (const int i = StationData.LabID ? lastCompanyWithID(labs, *StationData.LabID) : -1; i >= 0)
                StationData.LabName = labs[size_t(i)].CompanyName;
        }
        // Not sent yet; no date of a send.
        StationData.Uploaded = false;
        if (FromTask) applyTaskDefaults(StationData, TaskDefaults);
    }
    ShowStation();
    m_filling = false;
    DataSaved = true;
    updateActions();
}

void TTAVOStationForm::InitializeForm()
{
    const TAVOLists* lists = Context.Lists.get();
    InfoSheet->fillDropDowns(lists);
    DefaultsSheet->fillDropDowns(lists);
    if (lists) AccessSheet->fillDropDowns(*lists);
    if (!userMayEdit()) {
        for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setEnabled(false);
        for (QLineEdit* e : {NameEdit, XCoordEdit, YCoordEdit}) e->setReadOnly(true);
    }
}

void TTAVOStationForm::ShowStation()
{
    if (!IsNew && CurrentStation) {
        // What is shown, and what is stored of its rights and links now.
        // Read again as stored now, in one read with the stamp its saves are
        // judged on.
        m_read = openAsStored(Context.ProjectDatabase, *CurrentStation);
        StationData = CurrentStation->GetData();
        // What a save compares with, field by field and row by row.
        m_readData = StationData;
    }
    LinkedUWID = StationData.UWID;
    NameEdit->setText(StationData.Name);
    XCoordEdit->setText(coordinateText(StationData.XCoord));
    YCoordEdit->setText(coordinateText(StationData.YCoord));
    // The linked boring's name as the project lists it; one it does not list
    // shows the name stored with the station.
    QString borehole = StationData.BoreholeName;
    if (Context.ActiveProject && !LinkedUWID.isEmpty())
        if (const TAVOBorehole* b = Context.ActiveProject->GetBoreholeList().FindBorehole(LinkedUWID))
            borehole = b->BoreholeName;
    m_shownBorehole = borehole;
    InfoSheet->fill(StationData, borehole);
    DefaultsSheet->fill(StationData);
    AccessSheet->showRights(StationData.AccessRights);
    if (Context.ActiveProject)
        StationData.USIDs = listedSampleUSIDs(StationData, Context.ActiveProject->GetSampleList());
    showSamples();
    // The Tasks tab shows only while the station has a task of the schedule.
    // A task that the user may not open is listed by its name only.
    const TaskList* taskList = Context.TaskSchedule ? &Context.TaskSchedule->GetTaskList() : nullptr;
    const int tasks = TaskSheet->fill(StationData.ScheduleIDs, taskList,
                                      taskList ? closedScheduleIDs(StationData.ScheduleIDs, *taskList,
                                                                   Context.PersonnelID, Context.AccessLevel)
                                               : std::vector<std::int64_t>{});
    PageControl1->setTabVisible(PageControl1->indexOf(TaskSheet), tasks > 0);
}

void TTAVOStationForm::showSamples()
{
    const SampleList* samples = Context.ActiveProject ? &Context.ActiveProject->GetSampleList() : nullptr;
    // A sample that the user may not open is listed by its number only; it
    // stays in the station's list.
    SamplesSheet->fill(StationData.USIDs, samples,
                       samples ? closedSampleUSIDs(StationData.USIDs, *samples, Context.PersonnelID, Context.AccessLevel)
                               : std::vector<QString>{});
}

void TTAVOStationForm::edited()
{
    if (m_filling) return;
    DataSaved = false;
    updateActions();
}

void TTAVOStationForm::linksEdited()
{
    // A stored station's links were stored on both sides as they were made:
    // a No at the close would discard none of them, so nothing is asked
    // about them. Those of a new station wait for its first save.
    if (IsNew) edited();
}

void TTAVOStationForm::updateActions()
{
    Frame.updateSaveAction();
    DefaultsSheet->AddParameterBtn->setEnabled(bool(AddParameters) && userMayEdit());
    // Link offers the project's borings and wells, when it has any.
    InfoSheet->UWIDBtn->setEnabled(Context.ActiveProject && Context.ActiveProject->GetBoreholeList().GetCount() > 0);
}

bool TTAVOStationForm::SaveData()
{
    Prompt& prompt = Prompt::current();
    if (!Context.ActiveProject || !Frame.mayWrite()) return false;
    SAMPLESPACE::TStationData d = StationData;
    // An edit still showing the stored value keeps its digits beyond the four shown.
    const CoordinateEdit x = storedCoordinateOfEdit(XCoordEdit->text(), StationData.XCoord);
    const CoordinateEdit y = storedCoordinateOfEdit(YCoordEdit->text(), StationData.YCoord);
    if (!x.Ok || !y.Ok) {
        // Named by its label; an emptied coordinate is refused, never stored as 0.
        QLineEdit* bad = x.Ok ? YCoordEdit : XCoordEdit;
        prompt.message(refusedNumberText(x.Ok ? "Y Coordinate" : "X Coordinate", bad->text(), false), "Not Saved",
                       Prompt::Icon::Error);
        bad->setFocus();
        return false;
    }
    QString problem;
    if (const StationGatherResult r = InfoSheet->gather(d); !r.ok) problem = r.problem;
    if (problem.isEmpty()) problem = DefaultsSheet->gather(d);
    if (problem.isEmpty()) {
        SAMPLESPACE::TSampleData rights;
        problem = AccessSheet->gather(rights);
        d.AccessRights = rights.AccessRights;
    }
    if (problem.isEmpty()) problem = accessRightsProblem(d.AccessRights);
    if (!problem.isEmpty()) {
        prompt.message(problem, "Not Saved", Prompt::Icon::Error);
        return false;
    }
    d.StationID = NewStationID;
    d.Name = NameEdit->text();
    d.XCoord = x.Value;
    d.YCoord = y.Value;
    d.UWID = LinkedUWID;
    // The name shown at the opening stands for the one stored.
    if (InfoSheet->UWIDEdit->text() != m_shownBorehole || d.UWID != StationData.UWID)
        d.BoreholeName = InfoSheet->UWIDEdit->text();

    StationList& stations = Context.ActiveProject->GetStationList();
    bool mapped = true;
    if (IsNew) {
        const std::shared_ptr<Station> station = stations.AddStation(d);
        if (!station) return false;
        // The station and the samples linked to it while it was new are
        // stored together, or neither; so is the list of the task that
        // creates it.
        const bool stored =
            (TaskScheduleID == 0 || mayWriteTask()) &&
            storeNewStation(Context.ProjectDatabase, Context.Database,
                            Context.TaskSchedule ? &Context.TaskSchedule->GetTaskList() : nullptr,
                            Context.ActiveProject->Header.ProjectID, *station, m_linksWhileNew, TaskScheduleID,
                            writer(), &m_read, TaskAsRead);
        if (!stored) {
            // The failed station leaves the list again and stays new here;
            // nothing of it reached the database.
            stations.ForgetStation(NewStationID);
            return false;
        }
        CurrentStation = station;
        IsNew = false;
        showLinksOfNewStation(*Context.ActiveProject, NewStationID, d.USIDs, m_linksWhileNew);
    } else {
        if (!CurrentStation) return false;
        // What the user changed since the editor read the station; nothing
        // changed writes nothing.
        const bool changed = !m_readData || stationEditChanged(*m_readData, d, asRead());
        if (changed && !storeStationEdit(Context.ProjectDatabase, Context.Database,
                                         Context.TaskSchedule ? &Context.TaskSchedule->GetTaskList() : nullptr,
                                         Context.ActiveProject->Header.ProjectID, *CurrentStation, d, writer(),
                                         asRead(), m_readData ? &*m_readData : nullptr))
            return false;
        mapped = changed;
    }
    StationData = d;
    // The next save writes what changes from here.
    m_readData = CurrentStation->GetData();
    DataSaved = true;
    CloseResult = 1;
    updateActions();
    // The map's point follows the stored station at once, not when the
    // editor closes.
    if (!mapped) return true;
    if (const QString unmapped = storeStationPoint(Context, *CurrentStation); !unmapped.isEmpty())
        prompt.message(unmapped, "Map Not Updated", Prompt::Icon::Warning);
    Frame.followStoredRights();
    updateActions();
    return true;
}

void TTAVOStationForm::closeEvent(QCloseEvent* event)
{
    Frame.handleClose(event, CloseResult);
}

void TTAVOStationForm::LinkBoreholeActionExecute()
{
    if (!Context.ActiveProject || !userMayEdit()) return;
    const TAVOBorehole* b = pickBorehole(Context.ActiveProject->GetBoreholeList(), PickBorehole);
    if (!b) return;
    LinkedUWID = b->BoreholeID;
    InfoSheet->setBorehole(b->BoreholeName);
    edited();
}

void TTAVOStationForm::PrevTabActionExecute() { stepVisibleTab(PageControl1, -1); }

void TTAVOStationForm::NextTabActionExecute() { stepVisibleTab(PageControl1, 1); }

void TTAVOStationForm::AddEquipmentBtnClick()
{
    if (!userMayEdit() || !PickEquipment || !Context.Lists) return;
    DefaultsSheet->addEquipment(PickEquipment());
}

// ------------------------------------------------------------ samples

Writer TTAVOStationForm::writer() const { return {Context.PersonnelID, Context.AccessLevel}; }

bool TTAVOStationForm::mayWriteTask() const { return !MayWriteTask || MayWriteTask(); }

bool TTAVOStationForm::ensureSaved()
{
    // A sample names its station: a new station is stored before it does,
    // when the user agrees to save it.
    if (!IsNew) return true;
    if (!Prompt::current().yesNo("The station has not been saved yet. A sample can be created at it only once it is "
                                 "saved. Save the station now?",
                                 "Create Sample"))
        return false;
    return SaveData();
}

StationSampleDefaults TTAVOStationForm::NewSampleDefaults() const
{
    // The station as it stands on screen; a tab that cannot be read hands
    // on what was stored.
    SAMPLESPACE::TStationData current = StationData;
    InfoSheet->gather(current);
    DefaultsSheet->gather(current);
    {
        SAMPLESPACE::TSampleData rights;
        if (AccessSheet->gather(rights).isEmpty()) current.AccessRights = rights.AccessRights;
    }
    current.StationID = NewStationID;
    if (const CoordinateEdit x = storedCoordinateOfEdit(XCoordEdit->text(), StationData.XCoord); x.Ok) current.XCoord = x.Value;
    if (const CoordinateEdit y = storedCoordinateOfEdit(YCoordEdit->text(), StationData.YCoord); y.Ok) current.YCoord = y.Value;
    StationSampleDefaults s =
        sampleDefaultsFromStation(current, Context.Lists ? Context.Lists->Laboratories : TLaboratories{});
    if (InfoSheet->infoText(kInfoElevation).trimmed().isEmpty()) s.Elevation.reset();
    s.ScheduleID = TaskScheduleID;
    s.StartDate = toDayNumber(QDate::currentDate());
    return s;
}

void TTAVOStationForm::AddSampleBtnClick()
{
    if (!Context.ActiveProject || !Frame.mayWrite() || !ensureSaved()) return;
    SampleList& samples = Context.ActiveProject->GetSampleList();
    TTAVOSampleForm editor(Context, this);
    presetNewSample(editor, NewSampleDefaults());
    editor.USID = newSampleUSID(Context.PersonnelID, samples);
    const QString usid = editor.USID;
    // The sample names the station, and the station's stored list names the
    // sample, from the sample's first save on: both in one transaction.
    const QString projectID = Context.ActiveProject->Header.ProjectID;
    // A station editor that a task opened makes the task's own samples: the
    // task's list names the sample from the same first save.
    // The station (and the task) as stored at the sample's save: either may
    // have been closed to the user while the sample editor was open.
    editor.LinkSide = [this, projectID](const WriteAdmission& admission, const Sample& made) {
        return Frame.mayWrite() && (TaskScheduleID == 0 || mayWriteTask()) &&
               linkNewSampleOfStation(admission, Context.ProjectDatabase, projectID,
                                      Context.TaskSchedule ? &Context.TaskSchedule->GetTaskList() : nullptr,
                                      NewStationID, TaskScheduleID, made);
    };
    // The station as this editor read it, and the task as its editor did:
    // judged at the sample's save and followed by it.
    editor.LinkAsRead = {asRead(), TaskScheduleID != 0 ? TaskAsRead : nullptr};
    // Only a sample that was stored joins the list; the link is stored with
    // it, so nothing is left unsaved here.
    if (!RunSampleEditor(editor) || !samples.FindSample(usid)) return;
    relistSample(*Context.ActiveProject, usid, NewStationID, "0");
    addUSID(StationData.USIDs, usid);
    showSamples();
}

void TTAVOStationForm::OpenSampleExecute()
{
    if (!Context.ActiveProject) return;
    const QString usid = SamplesSheet->selectedUSID();
    const std::shared_ptr<Sample> sample = Context.ActiveProject->GetSampleList().FindSample(usid);
    if (!sample) return;
    if (!mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    TTAVOSampleForm editor(Context, this);
    if (!editor.Frame.holdRecord(Context.Editors, RecordKind::Sample, usid)) return;
    presetOpenedSample(editor, sample);
    if (!RunSampleEditor(editor)) return;
    showSamples();
    linksEdited();
}

void TTAVOStationForm::LinkSampleBtnClick()
{
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    Prompt& prompt = Prompt::current();
    SampleList& samples = Context.ActiveProject->GetSampleList();
    if (toldNoSamplesToLink(samples)) return;
    const QString usid = PickSample ? PickSample() : QString();
    if (usid.isEmpty()) return;
    const std::shared_ptr<Sample> sample = samples.FindSample(usid);
    if (!sample) return;
    if (std::find(StationData.USIDs.begin(), StationData.USIDs.end(), usid) != StationData.USIDs.end()) return;
    // Linking writes the sample and the station it leaves: the user must be
    // able to open both.
    if (!mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    // The sample as stored now: the question names its station, and the
    // link is refused when it moved before Yes.
    const std::optional<RecordStamp> picked = pickedRecordStamp(Context.ProjectDatabase, GatedKind::Sample, usid);
    if (!picked) return;
    const QString from = picked->Stored ? picked->StationID : sample->GetStationID();
    if (from != "0" && !from.isEmpty() && from != NewStationID)
        if (const auto left = Context.ActiveProject->GetStationList().FindStation(from))
            if (!mayOpenStation(*left, Context.PersonnelID, Context.AccessLevel)) return;
    if (linkQuestion(from, NewStationID) == LinkQuestion::MoveFromOtherStation &&
        !prompt.yesNo("The sample is assigned to a different station. Do you want to assign it to this station?",
                      kSampleAlreadyAssigned, Prompt::Icon::None))
        return;
    // A link in a station not stored yet writes nothing: the station's save
    // stores it with the station.
    if (IsNew)
        m_linksWhileNew.add(usid, from, picked);
    else if (!relinkSample(*Context.ActiveProject, Context.ProjectDatabase, usid, NewStationID, from, writer(),
                           &*picked, asRead()))
        return;
    addUSID(StationData.USIDs, usid);
    showSamples();
    linksEdited();
}

void TTAVOStationForm::UnlinkSampleExecute()
{
    if (!Context.ActiveProject || !Frame.mayWrite()) return;
    const QString usid = SamplesSheet->selectedUSID();
    const std::shared_ptr<Sample> sample = Context.ActiveProject->GetSampleList().FindSample(usid);
    if (!sample) return;
    // Unlinking writes the sample: refused, as Open is, for one the user may
    // not open. A refused or failed write leaves the row where it was.
    if (!mayOpenSample(*sample, Context.PersonnelID, Context.AccessLevel)) return;
    // In a station not stored yet the link was never written: it is forgotten.
    if (IsNew)
        m_linksWhileNew.forget(usid);
    else if (!relinkSample(*Context.ActiveProject, Context.ProjectDatabase, usid, "0", NewStationID, writer(),
                           nullptr, asRead()))
        return;
    removeUSID(StationData.USIDs, usid);
    showSamples();
    linksEdited();
}

// ------------------------------------------------------------ sending

void TTAVOStationForm::sendTo(bool mail, bool byFtp)
{
    (void)mail;
    Prompt& prompt = Prompt::current();
    if (userMayEdit() && !SaveData()) return;
    if (IsNew || !Context.ActiveProject) {
        prompt.message("Unable to send station.", "Can not send Station", Prompt::Icon::Error);
        return;
    }
    const QString projectID = Context.CurrentHeader.ProjectID;
    const ExchangeResult sent = [&] {
        TransferWindow wait(this, "Send Station",
                            byFtp ? "The station is being uploaded to the FTP server."
                                  : "The station is being sent by e-mail.");
        return SendStation(Context.ProjectDatabase, Context.Prefs, projectID, NewStationID,
                           byFtp ? Delivery::Ftp : Delivery::Mail, stationMailBody(projectID, StationData),
                           wait.progress());
    }();
    if (sent.cancelled && !sent.delivered) {
        prompt.message(kNothingSentText, "Send Cancelled", Prompt::Icon::Information);
        return;
    }
    if (!sent.delivered) {
        prompt.message("Unable to send station.\n\n" + sent.text, "Can not send Station", Prompt::Icon::Error);
        return;
    }
    // An upload that went through counts as sent, even when its notice mail
    // did not; that is told on its own.
    if (sent) prompt.message("Station has been sent.", "Success");
    else prompt.message("Station has been sent.\n\n" + sent.text, "Notice Not Sent", Prompt::Icon::Warning);
    if (!userMayEdit()) return;
    const SAMPLESPACE::TStationData before = StationData;
    StationData.Uploaded = true;
    StationData.DateUploaded = nowDayNumber();
    InfoSheet->showUploaded(true, StationData.DateUploaded);
    DataSaved = false;
    if (!SaveData()) {
        StationData = before;
        InfoSheet->showUploaded(before.Uploaded, before.DateUploaded);
    }
}

StationDocumentInput TTAVOStationForm::DocumentInput() const
{
    std::vector<StationPersonRow> people;
    for (const auto& p : DefaultsSheet->Personnel->people()) people.push_back({p.FirstName, p.LastName});
    StationDocumentInput in = stationDocumentInput(
        NameEdit->text(), DefaultsSheet->defaultText(kDefaultMedia), DefaultsSheet->defaultText(kDefaultSubMedia),
        people, SamplesSheet->sampleNumbers(), SamplesSheet->SampleGrid->isEnabled(), DefaultsSheet->laboratories(),
        DefaultsSheet->LabCombo->currentIndex());
    // The existing samples go as their records say (media, requested
    // analyses); a sample that the user may not open hands on its number only.
    QStringList usids = SamplesSheet->sampleUSIDs();
    if (Context.ActiveProject) {
        const std::vector<QString> closed = closedSampleUSIDs(
            StationData.USIDs, Context.ActiveProject->GetSampleList(), Context.PersonnelID, Context.AccessLevel);
        for (QString& usid : usids)
            if (std::find(closed.begin(), closed.end(), usid) != closed.end()) usid.clear();
    }
    addExistingSampleMedia(in, usids, Context.ActiveProject ? &Context.ActiveProject->GetSampleList() : nullptr,
                           Context.ActiveProject ? &Context.ActiveProject->GetLabResultList() : nullptr);
    return in;
}

std::vector<SAMPLESPACE::STaskParameter> TTAVOStationForm::DocumentParameters() const
{
    return DefaultsSheet->parameters();
}

void TTAVOStationForm::XMLActionExecute()
{
    Prompt& prompt = Prompt::current();
    // The name is final (".xml" added) before the user is asked whether a
    // file of that name is replaced.
    const QString path = askFileToSave(prompt, "Save to XML File",
                                       suggestedXmlPath(Context.Prefs.Datastore, NameEdit->text()),
                                       "XML files (*.xml)", withXmlExtension);
    if (path.isEmpty()) return;
    if (userMayEdit() && !SaveData()) return;
    if (IsNew || !Context.ActiveProject) {
        prompt.message("The station has not been saved yet: there is nothing to write.", "Can not send Station",
                       Prompt::Icon::Error);
        return;
    }
    const ExchangeResult r =
        ExportStation(Context.ProjectDatabase, path, Context.CurrentHeader.ProjectID, NewStationID);
    if (!r) {
        prompt.message("Unable to write the station to " + path + ".\n\n" + r.text, "Can not send Station",
                       Prompt::Icon::Error);
        return;
    }
    prompt.message("Station written to " + path + ".", "XML");
}

// ------------------------------------------------ labels and chain of custody

void TTAVOStationForm::LabelsBtnClick()
{
    TTAVOLabelForm dialog(this);
    const StationDocumentInput input = DocumentInput();
    handDocumentInput(dialog, Context, input, DocumentParameters(), SampleNaming);
    const QString today = documents::todayDateText();
    dialog.SampleDate = documents::documentDateFor(DocumentDate, today);
    if (dialog.exec() == QDialog::Accepted) {
        SampleNaming = namingChosenIn(dialog, SampleNaming);
        rememberDateOf(dialog, DocumentDate, today);
    }
    raise();
}

void TTAVOStationForm::COCBtnClick()
{
    // The rows of existing samples carry their own media.
    const StationDocumentInput input = DocumentInput();
    TTAVOCOCForm dialog(this);
    handDocumentInput(dialog, Context, input, DocumentParameters(), SampleNaming);
    dialog.SubMediaType = input.SubMediaText;
    dialog.ExistingSubMedia = input.ExistingSubMedia;
    dialog.ExistingTimes = input.ExistingTimes;
    const QString today = documents::todayDateText();
    dialog.SampleDate = documents::documentDateFor(DocumentDate, today);
    // The time is offered, but a station has none for its new samples: the
    // field shows none until the user sets one. The existing samples' rows
    // carry their own times.
    dialog.ShowTime = true;
    dialog.HasSampleTime = false;
    // No laboratory chosen: the dialog offers its own list and picks none.
    dialog.LabID = input.LabID;
    dialog.LabName = input.LabName;
    if (dialog.exec() == QDialog::Accepted) {
        SampleNaming = namingChosenIn(dialog, SampleNaming);
        rememberDateOf(dialog, DocumentDate, today);
    }
    raise();
}

}  // namespace tavo
