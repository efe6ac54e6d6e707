/*
 * Runs the modal sample editor. Its parts are a toolbar, a sample number with a media choice, and
 * tabs for information, description, lab analyses, one page per medium and access rights, all
 * driven through a shared editor frame. FormActivate resets every page once, then either prepares
 * a new sample from the caller's defaults or reads the stored sample and fills each page from its
 * TSampleData; m_filling keeps that loading from marking the editor changed. Saving checks the
 * entries and has the pages gather into a copy of Data. When nothing differs from what was read,
 * no write is made; otherwise storeSample writes the sample, and what was stored becomes the base
 * for the next save. Sending by mail, FTP or XML checks access first, saves when the user may
 * edit, and needs the sample to be in the project database.
 */
#include "editors/sample/forms/SampleForm.h"

#include "data/OpenAsStored.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "data/AccessRule.h"
#include "data/WriteGate.h"
#include "data/Notifications.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/BoreholeLink.h"
#include "editors/forms/NotificationWait.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/SampleSave.h"
#include "editors/sample/forms/MediaPages.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "lists/forms/PersonnelForm.h"
#include "lists/forms/TypesListForm.h"
#include "platform/text/DayNumber.h"
#include "platform/gui/TabSteps.h"
#include "platform/gui/TransferWindow.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/SaveFileChoice.h"
#include "workspace/RecordPoints.h"
#include "workspace/forms/SelectBoreholeForm.h"

#include <QAction>
#include <QCloseEvent>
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

namespace {

// Tab captions indexed by MediaSheet value, in the order buildPages adds the media pages.
const char* const kMediaCaptions[kMediaSheetCount] = {"Soil Data",       "Surface Water Data", "Groundwater Data",
                                                     "Rock Data",       "Solid Data",         "Biological Data",
                                                     "Air Data",        "Other Data"};

SAMPLESPACE::SPersonnel personOf(const SPersonnel& p) { return {p.PersonnelID, p.FirstName, p.LastName}; }

std::vector<SAMPLESPACE::SPersonnel> peopleOf(const std::vector<SPersonnel>& list)
{
    std::vector<SAMPLESPACE::SPersonnel> out;
    for (const auto& p : list) out.push_back(personOf(p));
    return out;
}

}  // namespace

TTAVOSampleForm::TTAVOSampleForm(AppContext& ctx, QWidget* owner) : QDialog(owner), Context(ctx)
{
    setWindowTitle("Sample Information");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The pages reach the pickers only through these members.
    PickPerson = [this](int preselect) { return pickPersonFromList(preselect); };
    PickBorehole = [this](const BoreholeList& list) -> std::optional<int> {
        TSelectBoreholeForm picker(Context, this);
        picker.ProjectBoreholes = &list;
        // A cancelled dialog or a negative index gives no choice.
        if (picker.exec() != QDialog::Accepted || picker.SelectedIndex < 0) return std::nullopt;
        return picker.SelectedIndex;
    };

    buildToolbar();
    Panel3 = new QWidget(this);
    SampleNumberEdit = new QLineEdit(Panel3);
    SampleNumberEdit->setToolTip("This is the sample name or number.");
    MediaCombo = new QComboBox(Panel3);
    MediaCombo->addItems(sampleMediaNames());
    // No media is selected at first; activation sets it from the caller's default or from the
    // stored sample.
    MediaCombo->setCurrentIndex(-1);
    MediaCombo->setToolTip("This is used to select the type of sample media.");
    auto* top = new QHBoxLayout(Panel3);
    top->addWidget(new QLabel("Sample Number:", Panel3));
    top->addWidget(SampleNumberEdit, 1);
    top->addSpacing(20);
    top->addWidget(new QLabel("Media Type:", Panel3));
    top->addWidget(MediaCombo);
    top->addStretch();

    buildPages();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar);
    layout->addWidget(Panel3);
    layout->addWidget(PageControl1, 1);
    resize(1100, 760);
    // Opens maximized; the resize sets the size used when the window is restored.
    setWindowState(Qt::WindowMaximized);

    connect(SampleNumberEdit, &QLineEdit::textChanged, this, [this] { edited(); });
    // Media changes made while loading are ignored here; PrepareNewSample calls MediaComboChange
    // itself.
    connect(MediaCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) guarded([this] { MediaComboChange(); });
    });
}

TTAVOSampleForm::~TTAVOSampleForm() = default;

void TTAVOSampleForm::buildToolbar()
{
    Frame.addSendActions("Click to email the sample data to the TAVO service",
                         "Click to FTP the data to the TAVO service", "Click to save the sample data to an XML file");
    SaveAction->setToolTip("Click to save the sample data");
    CloseAction->setToolTip("Click to close this form");
    LinkBoreholeAction = new QAction("Link", this);
    connect(EmailAction, &QAction::triggered, this, [this] { guarded([this] { EmailActionExecute(); }); });
    connect(FTPAction, &QAction::triggered, this, [this] { guarded([this] { FTPActionExecute(); }); });
    connect(XMLAction, &QAction::triggered, this, [this] { guarded([this] { XMLActionExecute(); }); });
    connect(LinkBoreholeAction, &QAction::triggered, this,
            [this] { guarded([this] { LinkBoreholeActionExecute(); }); });
    Frame.setSave([this] { return SaveSampleData(); });
    Frame.setMayEdit([this] { return userMayEdit(); });
    // Access is judged on the sample as stored under the current USID; with no open project the
    // record counts as open.
    Frame.setStoredAccess(
        [this] {
            return Context.ActiveProject ? storedRecordAccess(*Context.ActiveProject, GatedKind::Sample, USID,
                                                              {Context.PersonnelID, Context.AccessLevel})
                                         : RecordAccess::Open;
        },
        "sample");
    Frame.setActivation([this] { FormActivate(); });
    // The analyses added in this editing that the sample was never saved
    // with go when its editor closes without saving it, a new sample's and
    // an existing one's alike.
    Frame.setDiscard([this] {
        // Nothing is discarded when there is no USID or no project; otherwise
        // analysesAddedInEditing picks, from the lab page's added analyses, those to remove.
        return !USID.isEmpty() && Context.ActiveProject
                   ? analysesAddedInEditing(Context.ActiveProject->GetLabResultList(), USID,
                                            AdditionalSheet->addedAnalyses(), IsNew,
                                            {Context.PersonnelID, Context.AccessLevel})
                   : CloseDiscard{};
    });
}

void TTAVOSampleForm::buildPages()
{
    PageControl1 = new QTabWidget(this);
    Frame.setPages(PageControl1);
    InfoTab = new TSampleInfoPage(PageControl1);
    DescTab = new TSampleDescriptionPage(PageControl1);
    AdditionalSheet = new TSampleLabPage(Context, PageControl1);
    // The lab page reads the sample's identity through Facts each time, so it sees unsaved edits
    // to the number, media and collection date.
    AdditionalSheet->Facts = [this] {
        TSampleLabPage::SampleFacts f;
        f.USID = USID;
        f.SampleNumber = SampleNumberEdit->text();
        f.MediaType = MediaCombo->currentIndex() >= 0 ? MediaCombo->currentText() : QString();
        const QVariant date = InfoTab->CollectedGrid->model()->value(InfoTab->rows().Date, 1);
        // The collection date is passed only when the collected box is ticked and the date cell
        // holds a value.
        if (InfoTab->collectedTicked() && !date.isNull()) f.DateCollected = date.toDouble();
        return f;
    };
    // The lab page's writes go through the same write check as the editor's own save.
    AdditionalSheet->MayWrite = [this] { return Frame.mayWrite(); };
    AdditionalSheet->RecordClosed = [this] { Frame.followClosedRecord(); };
    AccessTab = new TSampleAccessPage(PageControl1);
    PageControl1->addTab(InfoTab, "Information");
    PageControl1->addTab(DescTab, "Description");
    PageControl1->addTab(AdditionalSheet, "Lab Analyses");
    // Media tabs are created in MediaSheet order, so MediaTabs[i], kMediaCaptions[i] and
    // MediaSheet(i) all refer to the same medium.
    for (int i = 0; i < kMediaSheetCount; ++i) {
        MediaTabs[size_t(i)] = createMediaPage(MediaSheet(i), PageControl1);
        setNamePicker(MediaTabs[size_t(i)], [this](QWidget*) { return pickMineral(); });
        PageControl1->addTab(MediaTabs[size_t(i)], kMediaCaptions[i]);
    }
    PageControl1->addTab(AccessTab, "Access Rights");

    InfoTab->UWIDBtn->setToolTip("Click to associate a boring or well with the sample");
    connect(InfoTab->UWIDBtn, &QPushButton::clicked, LinkBoreholeAction, &QAction::trigger);
    // Both personnel lists call PickPerson when they run, so a replaced PickPerson is used without
    // reconnecting; an empty one gives no choice.
    auto personPicker = [this](int preselect) { return PickPerson ? PickPerson(preselect) : std::nullopt; };
    DescTab->setPicker(personPicker);
    AccessTab->setPicker(personPicker);

    // The changed signal of every page, media pages included, marks the editor unsaved through
    // edited.
    for (SamplePage* page : {static_cast<SamplePage*>(InfoTab), static_cast<SamplePage*>(DescTab), static_cast<SamplePage*>(AdditionalSheet),
                             static_cast<SamplePage*>(AccessTab)})
        connect(page, &SamplePage::changed, this, [this] { edited(); });
    for (SamplePage* page : MediaTabs) connect(page, &SamplePage::changed, this, [this] { edited(); });
}

bool TTAVOSampleForm::userMayEdit() const
{
    // Editing needs an access level that may change records and a record the frame has not found
    // closed to this user.
    return mayChangeRecords(Context.AccessLevel) && !Frame.closedToUser();
}

void TTAVOSampleForm::edited()
{
    // Changes made while loading, or before the first activation, leave the saved state as it is.
    if (m_filling || !Activated) return;
    Saved = false;
    updateActions();
}

void TTAVOSampleForm::updateActions()
{
    Frame.updateSaveAction();
    // Linking a borehole is offered only when the project has boreholes and the user may edit; the
    // info tab's button follows the action.
    const bool boreholes = Context.ActiveProject && Context.ActiveProject->GetBoreholeList().GetCount() > 0;
    LinkBoreholeAction->setEnabled(boreholes && userMayEdit());
    InfoTab->UWIDBtn->setEnabled(LinkBoreholeAction->isEnabled());
}

// ------------------------------------------------------------ activation

void TTAVOSampleForm::FormActivate()
{
    // Runs once per editor; later activations of the window do nothing.
    if (Activated) return;
    // Until a save succeeds, closing reports mrCancel.
    CloseResult = mrCancel;
    m_filling = true;
    ResetControls();
    // An opened sample is shown as stored now, read in one read with the
    // stamp its saves are judged on; a new one is judged as not stored.
    m_read.reset();
    m_asRead.reset();
    if (!IsNew && CurrentSample && Context.ActiveProject)
        m_read = openAsStored(Context.ProjectDatabase, *CurrentSample);
    if (IsNew) PrepareNewSample();
    else ShowSample();
    // What its saves write is what the user changes from this.
    if (!IsNew && CurrentSample && m_read && m_read->Stored) m_asRead = Data;
    m_filling = false;
    // A new sample takes its stamp by USID through pickedRecordStamp, and the stamp goes as AsRead
    // with its first save.
    if (IsNew && Context.ActiveProject) m_read = pickedRecordStamp(Context.ProjectDatabase, GatedKind::Sample, USID);
    Activated = true;
    // The state just loaded counts as saved until the first user change.
    Saved = true;
    updateActions();
}

void TTAVOSampleForm::ResetControls()
{
    // Pages are reset before the lookup lists are filled, and the Information tab is brought to
    // the front.
    InfoTab->reset();
    showMediaSheet(std::nullopt);
    DescTab->reset();
    PageControl1->setCurrentWidget(InfoTab);
    AccessTab->reset();
    FillDropDowns();
    if (!userMayEdit()) {
        // A guest looks at every tab and changes nothing.
        Panel3->setEnabled(false);
        for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setEnabled(false);
    }
}

void TTAVOSampleForm::FillDropDowns()
{
    // Without loaded lists, the pages' drop-downs are left unfilled.
    if (!Context.Lists) return;
    const TAVOLists& lists = *Context.Lists;
    InfoTab->fillDropDowns(lists);
    DescTab->fillDropDowns(lists);
    AdditionalSheet->fillDropDowns(lists);
    AccessTab->fillDropDowns(lists);
    for (SamplePage* page : MediaTabs) page->fillDropDowns(lists);
}

void TTAVOSampleForm::PrepareNewSample()
{
    if (FromStation) InfoTab->showStation(Context, StationID);
    if (FromTask) InfoTab->showTask(Context, ScheduleID);

    // The media pages stay as built, every cell empty but the defaults they
    // preset; the media switch shows the caller's solid or fluid type.
    if (DefaultMediaType == "Solid") Data.Solid.SolidType = DefaultSubMediaType;
    else if (DefaultMediaType == "Fluid") Data.SurfaceWater.FluidType = DefaultSubMediaType;
    // findText gives -1 for an unknown default, which leaves no media selected. MediaComboChange
    // is called directly because the combo's signal is ignored while m_filling is set.
    MediaCombo->setCurrentIndex(MediaCombo->findText(DefaultMediaType));
    MediaComboChange();

    // The default laboratory and the QC type of a new sample's analyses.
    if (Context.Lists) {
        const auto& labs = Context.Lists->Laboratories;
        // A DefaultLabIndex of -1 becomes the index of the last lab whose CompanyID matches the
        // preferred lab; if none matches, it stays -1 and no lab is set.
        if (DefaultLabIndex == -1)
            for (size_t i = 0; i < labs.size(); ++i)
                if (labs[i].CompanyID == Context.Prefs.DefaultLabID) DefaultLabIndex = int(i);
        if (DefaultLabIndex >= 0 && size_t(DefaultLabIndex) < labs.size()) {
            Data.LabID = labs[size_t(DefaultLabIndex)].CompanyID;
            Data.LabName = labs[size_t(DefaultLabIndex)].CompanyName;
        }
    }
    Data.QCSampleCode = "Original data";
    AdditionalSheet->showNew(Data, DefaultLabIndex, DefaultLabRequests);

    InfoTab->prepareNew(DefaultMethodology, DefaultVariances, DefaultCaptureMethod, FromStation, XCoord, YCoord);
    if (FromTask)
        InfoTab->presetFromTask(DefaultStartDate, DefaultStartTime, DefaultPermitRequired, DefaultCaptureMethod);
    InfoTab->presetElevation(DefaultElevation, DefaultElevUnits);
    UWID.clear();
    // Default personnel replace the description tab's blank row only when there are any.
    if (!DefaultPersonnel.empty()) DescTab->setPeople(peopleOf(DefaultPersonnel));
    SAMPLESPACE::SAccessRights rights;
    rights.Restricted = DefaultRestricted;
    rights.RestrictionType = DefaultRestrictionType;
    rights.RestrictionLevel = DefaultRestrictionLevel;
    rights.Personnel = peopleOf(DefaultRestrictedPersonnel);
    AccessTab->showRights(rights);
    // A new sample starts as not uploaded, whatever the defaults.
    Data.Uploaded = false;
    Data.DateUploaded.reset();
}

void TTAVOSampleForm::ShowSample()
{
    if (!CurrentSample) return;
    // Data is taken whole from the stored sample; ScheduleID and USID are copied out for the save.
    Data = CurrentSample->GetData();
    ScheduleID = Data.ScheduleID;
    USID = CurrentSample->GetUSID();
    SampleNumberEdit->setText(CurrentSample->GetSampleNumber());
    // Setting the combo here does not run MediaComboChange, because m_filling is set during
    // activation, so the flow inputs are not reset; the media pages are set explicitly below
    // instead.
    MediaCombo->setCurrentIndex(MediaCombo->findText(CurrentSample->GetMediaType()));

    // A sample opened from a station's list is saved with that station.
    if (StationID.isEmpty() || StationID == "0") StationID = Data.StationID;
    // Compared as strings: "12" counts as a station, while "" and "0" do not.
    if (StationID > "0") InfoTab->showStation(Context, StationID);
    if (Data.ScheduleID > 0) InfoTab->showTask(Context, Data.ScheduleID);
    UWID = CurrentSample->GetUWID();
    InfoTab->fill(Data);
    DescTab->fill(Data);
    AdditionalSheet->fill(Data);
    AccessTab->fill(Data);
    // Each media page gets the media and sub-type before its fill, so it loads under the right
    // type; then only the chosen media's page is shown.
    const QString media = MediaCombo->currentIndex() >= 0 ? MediaCombo->currentText() : QString();
    for (SamplePage* page : MediaTabs) {
        page->setMediaType(media, subMediaType());
        page->fill(Data);
    }
    showMediaSheet(mediaSheetOf(media));
}

// The sub-type comes from Data, not from the pages: the fluid type for Fluid, the solid type for
// Solid, and empty for other media.
QString TTAVOSampleForm::subMediaType() const
{
    const QString media = MediaCombo->currentText();
    if (media == "Fluid") return Data.SurfaceWater.FluidType;
    if (media == "Solid") return Data.Solid.SolidType;
    return {};
}

// Shows only the tab of the given sheet, or no media tab for nullopt. The surface-water page also
// serves Fluid, and its caption follows the combo.
void TTAVOSampleForm::showMediaSheet(std::optional<MediaSheet> sheet)
{
    for (int i = 0; i < kMediaSheetCount; ++i) {
        const int tab = PageControl1->indexOf(MediaTabs[size_t(i)]);
        PageControl1->setTabVisible(tab, sheet && int(*sheet) == i);
    }
    if (sheet == MediaSheet::SurfaceWater) {
        const QString media = MediaCombo->currentText();
        PageControl1->setTabText(PageControl1->indexOf(mediaPage(MediaSheet::SurfaceWater)),
                                 media == "Fluid" ? "Fluid" : "Surface water");
    }
}

// Reports the media sheet whose tab is visible, or nullopt when none is.
std::optional<MediaSheet> TTAVOSampleForm::shownMediaSheet() const
{
    for (int i = 0; i < kMediaSheetCount; ++i)
        if (PageControl1->isTabVisible(PageControl1->indexOf(MediaTabs[size_t(i)]))) return MediaSheet(i);
    return std::nullopt;
}

void TTAVOSampleForm::MediaComboChange()
{
    // m_filling is restored at the end rather than cleared, so a call made during activation stays
    // in loading mode.
    const bool wasFilling = m_filling;
    // A user's change marks the editor unsaved before the loading flag is raised for the rebuild.
    if (!m_filling) edited();
    m_filling = true;
    PageControl1->setCurrentWidget(InfoTab);
    const QString media = MediaCombo->currentIndex() >= 0 ? MediaCombo->currentText() : QString();
    // Before a new sample's first activation the sub-type is the caller's default; after it, the
    // sub-type is read from Data.
    const QString sub = IsNew && !Activated ? DefaultSubMediaType : subMediaType();
    if (mediaSheetOf(media) == MediaSheet::SurfaceWater) {
        // A new choice of surface water or fluid starts the flow inputs afresh.
        auto& sw = Data.SurfaceWater;
        sw.PipeDiameter.reset();
        sw.Width.reset();
        sw.Depth.reset();
        sw.PipeDiameterUnits.clear();
        sw.WidthUnits.clear();
        sw.DepthUnits.clear();
        sw.Roughness = 1.0;
    }
    for (SamplePage* page : MediaTabs) page->setMediaType(media, sub);
    showMediaSheet(mediaSheetOf(media));
    // Descriptor rows are rebuilt for the new media, keeping the values of descriptors it shares
    // with the old one.
    DescTab->setMediaDescriptors(media);
    m_filling = wasFilling;
}

// ------------------------------------------------------------ navigation, help

void TTAVOSampleForm::NextTabActionExecute() { stepVisibleTab(PageControl1, 1); }

void TTAVOSampleForm::PrevTabActionExecute() { stepVisibleTab(PageControl1, -1); }

void TTAVOSampleForm::HelpActionExecute() { Frame.showHelp(); }

// ------------------------------------------------------------ saving

bool TTAVOSampleForm::SaveSampleData()
{
    Prompt& prompt = Prompt::current();
    Project* project = Context.ActiveProject.get();
    SampleEntries entries;
    entries.SampleNumber = SampleNumberEdit->text();
    entries.IsNew = IsNew;
    // A new sample's USID counts as taken when the project already lists a sample with it.
    entries.USIDTaken = IsNew && project && project->GetSampleList().FindSample(USID) != nullptr;
    entries.MediaSelected = MediaCombo->currentIndex() >= 0;
    entries.UserLevel = Context.AccessLevel;
    // Entry checks come before any page is gathered and stop the save with their message.
    if (auto problem = sampleEntryProblem(entries)) {
        prompt.message(problem->Text, problem->Caption);
        return false;
    }
    if (!project) {
        prompt.message("No project is open: the sample cannot be saved.", "Not Saved");
        return false;
    }
    // A refused write stops the save here.
    if (!Frame.mayWrite()) return false;

    // Pages gather into a copy, so a save that fails leaves Data as it was.
    SAMPLESPACE::TSampleData d = Data;
    d.USID = USID;
    d.SampleNumber = SampleNumberEdit->text();
    d.ScheduleID = ScheduleID;
    d.StationID = StationID;
    d.MediaType = MediaCombo->currentText();
    d.UWID = UWID;
    std::vector<SamplePage*> pages = {InfoTab, DescTab, AdditionalSheet, AccessTab};
    // Only the page of the chosen media is gathered; the other media pages' contents are not
    // saved.
    if (const auto sheet = mediaSheetOf(d.MediaType)) pages.push_back(mediaPage(*sheet));
    for (SamplePage* page : pages) {
        const QString problem = page->gather(d);
        // The first page with a problem is brought to the front and the save stops; later pages
        // are not gathered.
        if (!problem.isEmpty()) {
            PageControl1->setCurrentWidget(page);
            prompt.message(problem, "Not Saved");
            return false;
        }
    }
    const QString rightsProblem = accessRightsProblem(d.AccessRights);
    if (!rightsProblem.isEmpty()) {
        const EditorMessage m = accessRightsMessage(rightsProblem);
        PageControl1->setCurrentWidget(AccessTab);
        prompt.message(m.Text, m.Caption);
        return false;
    }
    const bool ticked = InfoTab->collectedTicked();
    // A sample marked collected, for a task found in the schedule, must have a sample date that is
    // a valid day number.
    if (marksCollected(d, ticked) && Context.TaskSchedule &&
        Context.TaskSchedule->GetTaskList().FindTask(QString::number(d.ScheduleID)) &&
        !(d.SampleDate && dayNumberIsDate(*d.SampleDate))) {
        const EditorMessage m = missingCollectionDateMessage();
        prompt.message(m.Text, m.Caption);
        return false;
    }

    // A surface water sample shows no fluid type: one read as surface water
    // and left so keeps the type it is stored with (none included).
    if (m_asRead && d.MediaType == "Surface water" && m_asRead->MediaType == d.MediaType)
        d.SurfaceWater.FluidType = m_asRead->SurfaceWater.FluidType;
    // Nothing changed since the sample was read (or last saved), the box
    // included: nothing is written, and a send that saves first sends the
    // sample as stored.
    if (!IsNew && m_asRead && d == *m_asRead && ticked == d.Collected.value_or(false) && CurrentSample) {
        Saved = true;
        updateActions();
        return true;
    }

    SampleStoreRequest request;
    request.Data = d;
    request.DataAsRead = m_asRead ? &*m_asRead : nullptr;
    request.CollectedTicked = ticked;
    request.Current = IsNew ? nullptr : CurrentSample;
    request.PersonnelID = Context.PersonnelID;
    request.AccessLevel = Context.AccessLevel;
    request.LinkSide = LinkSide;
    request.LinkAsRead = LinkAsRead;
    request.AsRead = m_read ? &*m_read : nullptr;
    // The sub-type sent with the request follows the media: the fluid type, the solid type, or
    // empty.
    request.SubMediaType = d.MediaType == "Fluid" ? d.SurfaceWater.FluidType
                           : d.MediaType == "Solid" ? d.Solid.SolidType
                                                    : QString();
    const SampleStoreResult result = withNotificationWindow(this, Context.TaskSchedule.get(), [&] {
        return storeSample(*project, Context.ProjectDatabase, Context.Database, Context.TaskSchedule.get(),
                           std::move(request));
    });
    if (!result.Ok) return false;  // told by the store
    // As the store wrote it: the box changes what is stored only when it
    // differs from what was shown (a new sample's is its answer).
    if (IsNew || ticked != d.Collected.value_or(false)) d.Collected = ticked;
    Data = d;
    // The next save writes what changes from what this one stored.
    m_asRead = d;
    // A new sample's stored record becomes CurrentSample, and IsNew is cleared below, so later
    // saves update that record.
    if (result.Stored) CurrentSample = result.Stored;
    CloseResult = mrOk;
    Saved = true;
    IsNew = false;
    updateActions();
    // The map's point follows the stored sample at once, not when the
    // editor closes.
    if (result.Stored)
        if (const QString unmapped = storeSamplePoint(Context, *result.Stored); !unmapped.isEmpty())
            prompt.message(unmapped, "Map Not Updated", Prompt::Icon::Warning);
    // Failed notifications are told as a warning; the save still counts as done.
    if (const QString unsent = NotificationFailuresText(result.Failures); !unsent.isEmpty())
        prompt.message(unsent, "Notifications Not Sent", Prompt::Icon::Warning);
    Frame.followStoredRights();
    updateActions();
    return true;
}

void TTAVOSampleForm::closeEvent(QCloseEvent* event)
{
    // The frame decides the close, given mrOk once a save has succeeded and mrCancel otherwise.
    Frame.handleClose(event, CloseResult);
}

void TTAVOSampleForm::LinkBoreholeActionExecute()
{
    if (!Context.ActiveProject || !userMayEdit()) return;
    const TAVOBorehole* b = pickBorehole(Context.ActiveProject->GetBoreholeList(), PickBorehole);
    if (!b) return;
    // Only the chosen borehole's ID is kept here; it reaches the database with the next save.
    UWID = b->BoreholeID;
    InfoTab->setBorehole(b->BoreholeName);
}

QString TTAVOSampleForm::pickMineral()
{
    // Minerals and secondary elements alike come from the rock mineralogies.
    constexpr int kRockMineralogies = 8;
    TTAVOTypesListForm picker(Context, this);
    picker.ListKind = kRockMineralogies;
    picker.IsEditMode = false;
    if (picker.exec() != QDialog::Accepted) return {};
    return picker.SelectedItem;
}

std::optional<SAMPLESPACE::SPersonnel> TTAVOSampleForm::pickPersonFromList(int preselect)
{
    TTAVOPersonnelForm picker(Context, this);
    picker.IsEditMode = false;
    picker.SelectedPersonnelID = preselect;
    // A cancelled dialog or a negative selected ID gives no person; the names are read from the
    // picker's edit fields.
    if (picker.exec() != QDialog::Accepted || picker.SelectedPersonnelID < 0) return std::nullopt;
    return SAMPLESPACE::SPersonnel{picker.SelectedPersonnelID, picker.FirstNameEdit->text(),
                                   picker.LastNameEdit->text()};
}

// ------------------------------------------------------------ sending

bool TTAVOSampleForm::sampleIsStored() const
{
    // A closed database or any database error counts as not stored, so the sends report that they
    // cannot proceed.
    try {
        return Context.ProjectDatabase.isOpen() &&
               Context.ProjectDatabase.scalar("SELECT 1 FROM \"TA_Sample\" WHERE \"USID\" = ?1 LIMIT 1", {USID})
                   .has_value();
    } catch (const db::DbError&) {
        return false;
    }
}

void TTAVOSampleForm::EmailActionExecute() { sendTo(false); }
void TTAVOSampleForm::FTPActionExecute() { sendTo(true); }

bool TTAVOSampleForm::mayExport()
{
    // What the user may no longer open leaves by no road: asked of the sample
    // as stored now, also when the editor cannot save (a guest's).
    if (Frame.closedToUser()) return toldAccess(RecordAccess::Closed, "sample");
    const RecordAccess access = Context.ActiveProject ? storedRecordAccess(*Context.ActiveProject, GatedKind::Sample, USID,
                                                                           {Context.PersonnelID, Context.AccessLevel})
                                                      : RecordAccess::Open;
    // A record found closed now is passed to the frame before the refusal is told.
    if (access == RecordAccess::Closed) Frame.followClosedRecord();
    return toldAccess(access, "sample");
}

void TTAVOSampleForm::sendTo(bool byFtp)
{
    Prompt& prompt = Prompt::current();
    if (!mayExport()) return;
    // When the user may edit, the send saves first, so what leaves is the stored sample; a guest
    // sends the sample as it is stored.
    if (userMayEdit() && !SaveSampleData()) return;  // the reason has been shown
    if (!sampleIsStored()) {
        prompt.message("Unable to send sample.", "Can not send Sample", Prompt::Icon::Error);
        return;
    }
    const QString projectID = Context.CurrentHeader.ProjectID;
    const ExchangeResult sent = [&] {
        TransferWindow wait(this, "Send Sample",
                            byFtp ? "The sample is being uploaded to the FTP server." : "The sample is being sent by e-mail.");
        return SendSample(Context.ProjectDatabase, Context.Prefs, projectID, QString::number(Data.ScheduleID), USID,
                          byFtp ? Delivery::Ftp : Delivery::Mail, sampleMailBody(projectID, Data), wait.progress());
    }();
    // A cancel that delivered nothing is told as a cancel; a cancel after delivery counts as sent.
    if (sent.cancelled && !sent.delivered) {
        prompt.message(kNothingSentText, "Send Cancelled", Prompt::Icon::Information);
        return;
    }
    if (!sent.delivered) {
        prompt.message("Unable to send sample.\n\n" + sent.text, "Can not send Sample", Prompt::Icon::Error);
        return;
    }
    // An upload that went through counts as sent, even when its notice mail
    // did not; that is told on its own.
    if (sent) prompt.message("Sample has been sent.", "Success");
    else prompt.message("Sample has been sent.\n\n" + sent.text, "Notice Not Sent", Prompt::Icon::Warning);
    if (!userMayEdit()) return;  // a guest's sample stays as stored

    // The uploaded mark is stored by a second save. If that save fails, Data and the info tab go
    // back to how they were, so the editor does not show a mark that was not stored.
    const SAMPLESPACE::TSampleData before = Data;
    Data.Uploaded = true;
    Data.DateUploaded = nowDayNumber();
    InfoTab->showUploaded(true, Data.DateUploaded);
    Saved = false;
    if (!SaveSampleData()) {
        Data = before;
        InfoTab->showUploaded(before.Uploaded.value_or(false), before.DateUploaded);
    }
}

void TTAVOSampleForm::XMLActionExecute()
{
    Prompt& prompt = Prompt::current();
    if (!mayExport()) return;
    // The name is final (".xml" added) before the user is asked whether a
    // file of that name is replaced.
    const QString path = askFileToSave(prompt, "Save to XML File",
                                       suggestedXmlPath(Context.Prefs.Datastore, SampleNumberEdit->text()),
                                       "XML files (*.xml)", withXmlExtension);
    if (path.isEmpty()) return;
    // The file is asked for before any save, so a cancelled dialog saves nothing.
    if (userMayEdit() && !SaveSampleData()) return;
    if (!sampleIsStored()) {
        prompt.message("The sample has not been saved yet: there is nothing to write.", "Can not send Sample",
                       Prompt::Icon::Error);
        return;
    }
    // The XML is written from the project database, so it holds the sample as stored, not edits
    // that were never saved.
    const ExchangeResult written = ExportSample(Context.ProjectDatabase, path, Context.CurrentHeader.ProjectID,
                                                QString::number(Data.ScheduleID), USID);
    if (!written) {
        prompt.message(written.text, "Can not send Sample", Prompt::Icon::Error);
        return;
    }
    prompt.message("Sample written to " + path + ".", "XML");
}

}  // namespace tavo
