/*
 * Runs the lab analysis dialog for one sample. Frame is wired with save, edit permission, stored
 * access and activation. FormActivate fills the three sheets once: with defaults for a new
 * analysis, or from the stored record read again through openAsStored. Edits clear Saved and
 * refresh the save action, except while m_filling is set. SaveLabAnalysis gathers the grids and
 * access controls into a copy of Data and skips the write when nothing differs from what was read.
 * Otherwise it hands a LabSaveRequest to saveLabAnalysis and, on success, adopts the stored record
 * as the baseline for the next save.
 */
#include "editors/sample/forms/LabForm.h"

#include "data/OpenAsStored.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "data/AccessRule.h"
#include "data/WriteGate.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Notifications.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/SampleEditing.h"
#include "editors/forms/NotificationWait.h"
#include "editors/sample/forms/LabPickers.h"
#include "editors/sample/forms/MediaGrid.h"
#include "lists/TAVOLists.h"
#include "lists/forms/CompanyForm.h"
#include "lists/forms/PersonnelForm.h"
#include "lists/ListEditing.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/ReadOnlyLook.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavo {

namespace {

// Nine captions, one per row of the laboratory info grid, in the same order as the fields
// LabComboSelect writes into column 1.
const char* const kLabInfoCaptions[] = {"Account Number:", "Phone Number:", "Fax Number:", "Contact Name:", "Email:",
                                        "Street 1:",       "Street 2:",     "City:",       "State:"};

// A static empty list returned when Context.Lists is null, so callers always get a reference that
// stays valid after the call.
const TLaboratories& noCompanies()
{
    static const TLaboratories none;
    return none;
}

// Converts between the lookup list's person and the sample-space person; only the ID and the two
// names carry over.
SAMPLESPACE::SPersonnel personOf(const SPersonnel& p) { return {p.PersonnelID, p.FirstName, p.LastName}; }
SPersonnel lookupPersonOf(const SAMPLESPACE::SPersonnel& p)
{
    SPersonnel s;
    s.PersonnelID = p.ID;
    s.FirstName = p.FirstName;
    s.LastName = p.LastName;
    return s;
}

}  // namespace

TTAVOLabForm::TTAVOLabForm(AppContext& ctx, QWidget* parent) : QDialog(parent), Context(ctx)
{
    setWindowTitle("Lab Analysis");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    PickParameter = [this] { return pickParameter(Context, this); };
    PickContainer = [this](const QString& parameter) { return pickContainer(Context, this, "Select Parameter", parameter); };
    // The personnel list opens in pick mode with the given ID preselected. A cancel, or an accept
    // with no person selected (a negative ID), gives nullopt; otherwise the names are read from
    // the picker's edit fields.
    PickPerson = [this](int preselect) -> std::optional<SAMPLESPACE::SPersonnel> {
        TTAVOPersonnelForm picker(Context, this);
        picker.IsEditMode = false;
        picker.SelectedPersonnelID = preselect;
        if (picker.exec() != Accepted || picker.SelectedPersonnelID < 0) return std::nullopt;
        return SAMPLESPACE::SPersonnel{picker.SelectedPersonnelID, picker.FirstNameEdit->text(),
                                       picker.LastNameEdit->text()};
    };
    // Opens the company form, not in edit mode, with the shipping company's name preset; its
    // result is ignored.
    ShowShippingCompany = [this](const QString& name) {
        TTAVOCompanyForm info(Context, this);
        info.CompanyMode = 1;
        info.IsEditMode = false;
        info.PresetName = name;
        info.exec();
    };

    // Frame calls this for a save, and SaveLabAnalysis's bool result is what it gets back.
    Frame.setSave([this] { return SaveLabAnalysis(); });
    // An analysis is the sample's: whoever may not change the sample as it
    // is stored at the save (a guest, or one it has been closed to since its
    // editor opened) stores none of its analyses.
    Frame.setMayEdit([this] { return mayChangeRecords(Context.AccessLevel); });
    Frame.setStoredAccess(
        [this] {
            // Without an active project or a known sample ID, the access reads as open. Otherwise
            // it is the stored access of the sample, not the analysis, for this user's ID and
            // level.
            return Context.ActiveProject && !USID.isEmpty()
                       ? storedRecordAccess(*Context.ActiveProject, GatedKind::Sample, USID,
                                            {Context.PersonnelID, Context.AccessLevel})
                       : RecordAccess::Open;
        },
        "sample");
    Frame.setActivation([this] { FormActivate(); });

    auto* panel3 = new QWidget(this);
    SampleNumberEdit = new QLineEdit(panel3);
    SampleNumberEdit->setReadOnly(true);
    auto* top = new QHBoxLayout(panel3);
    top->addWidget(new QLabel("Sample Number:", panel3));
    top->addWidget(SampleNumberEdit, 1);
    top->addStretch();

    PageControl1 = new QTabWidget(this);
    Frame.setPages(PageControl1);
    buildInfoSheet();
    buildTrackingSheet();
    buildAccessSheet();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar);
    layout->addWidget(panel3);
    layout->addWidget(PageControl1, 1);
    resize(900, 640);
    setWindowState(Qt::WindowMaximized);
}

TTAVOLabForm::~TTAVOLabForm() = default;

void TTAVOLabForm::buildInfoSheet()
{
    InfoSheet = new QWidget(PageControl1);
    PageControl1->addTab(InfoSheet, "Information");
    InfoGrid = new MediaGrid(InfoSheet);
    InfoGrid->setRows(labInfoRows());
    ParametersCombo = new QComboBox(InfoSheet);
    ParametersCombo->setEditable(true);
    ParametersCombo->setToolTip("Select the parameters to be analysed");
    LookuoContainerBtn = new QPushButton("Lookup Container", InfoSheet);
    LabCombo = new grid::GridComboBox(InfoSheet);
    // The ID and Shown columns get width 0, so each row carries them without giving them room.
    LabCombo->setColumns({{"Name", 200}, {"City", 120}, {"ID", 0}, {"Shown", 0}}, 3);
    LabCombo->setToolTip("Select the lab that is analysing the sample ");
    LabCombo->setMinimumWidth(280);
    LabNote = new QLabel(InfoSheet);
    LabNote->setWordWrap(true);
    LabNote->setTextFormat(Qt::PlainText);  // the laboratory's name as stored
    LabInfoGrid = new grid::GridView(InfoSheet);
    LabInfoGrid->setColumns({{.Header = "", .Width = 160}, {.Header = "", .Width = 260}});
    LabInfoGrid->setReadOnly(true);
    LabInfoGrid->table()->horizontalHeader()->hide();
    // Nine rows, one per entry of kLabInfoCaptions: column 0 holds the captions set here, column 1
    // the chosen laboratory's fields.
    LabInfoGrid->model()->setRowCount(9);
    for (int r = 0; r < 9; ++r) LabInfoGrid->model()->setText(r, 0, kLabInfoCaptions[r]);
    LabInfoGrid->table()->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto* params = new QHBoxLayout;
    params->addWidget(new QLabel("Parameters:", InfoSheet));
    params->addWidget(ParametersCombo, 1);
    params->addWidget(LookuoContainerBtn);
    auto* left = new QVBoxLayout;
    left->addLayout(params);
    left->addWidget(InfoGrid);
    left->addStretch();
    auto* lab = new QHBoxLayout;
    lab->addWidget(new QLabel("Laboratory:", InfoSheet));
    lab->addWidget(LabCombo, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(lab);
    right->addWidget(LabNote);
    right->addWidget(LabInfoGrid, 1);
    auto* layout = new QHBoxLayout(InfoSheet);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    connect(InfoGrid, &MediaGrid::edited, this, [this](int, int) { edited(); });
    connect(ParametersCombo, &QComboBox::currentTextChanged, this, [this] {
        // Text changes while the form is being filled are ignored, so presets neither mark the
        // form edited nor open the parameter picker.
        if (!m_filling) guarded([this] { ParametersComboChange(); });
    });
    connect(LookuoContainerBtn, &QPushButton::clicked, this, [this] { guarded([this] { LookuoContainerBtnClick(); }); });
    // A laboratory change first refreshes the info grid and note, then counts as an edit; edited
    // itself ignores the change while filling.
    connect(LabCombo, &QComboBox::currentIndexChanged, this, [this] {
        guarded([this] { LabComboSelect(); });
        edited();
    });
}

void TTAVOLabForm::buildTrackingSheet()
{
    TrackingSheet = new QWidget(PageControl1);
    PageControl1->addTab(TrackingSheet, "Tracking");
    TrackingGrid = new MediaGrid(TrackingSheet);
    TrackingGrid->setRows(labTrackingRows());
    ShipInfoBtn = new QPushButton("Info", TrackingSheet);
    DateCollectedEdit = new QLineEdit(TrackingSheet);
    DateCollectedEdit->setToolTip("This is the date the sample was collected");
    DateCollectedEdit->setReadOnly(true);
    DateCollectedEdit->setFocusPolicy(Qt::NoFocus);
    showAsReadOnly(DateCollectedEdit);

    auto* collected = new QHBoxLayout;
    collected->addWidget(new QLabel("Date Collected:", TrackingSheet));
    collected->addWidget(DateCollectedEdit);
    collected->addStretch();
    auto* grid = new QHBoxLayout;
    grid->addWidget(TrackingGrid, 1);
    grid->addWidget(ShipInfoBtn, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(TrackingSheet);
    layout->addLayout(collected);
    layout->addLayout(grid);
    layout->addStretch();

    connect(TrackingGrid, &MediaGrid::edited, this, [this](int row, int) {
        // Only an edit of the shipped row after activation sets the flag; SaveLabAnalysis needs
        // it, together with a changed date, to raise the shipped event.
        if (row == kShippedRow && Activated) ShippedDateChanged = true;
        edited();
    });
    connect(ShipInfoBtn, &QPushButton::clicked, this, [this] { guarded([this] { ShipInfoBtnClick(); }); });
}

void TTAVOLabForm::buildAccessSheet()
{
    AccessSheet = new QWidget(PageControl1);
    PageControl1->addTab(AccessSheet, "Access Rights");
    InheritCheckBox = new QCheckBox("Inherit From Sample", AccessSheet);
    InheritCheckBox->setToolTip("Check to inherit the access rights from the sample");
    RestrictedCheckBox = new QCheckBox("Restricted", AccessSheet);
    RestrictedCheckBox->setToolTip("Check to restrict access to the lab analysis information");
    RestrictTypeCombo = new QComboBox(AccessSheet);
    RestrictTypeCombo->addItems({"Level", "Personnel"});
    RestrictLevelCombo = new QComboBox(AccessSheet);
    RestrictLevelCombo->addItems(accessLevelNames());
    RestrictPanel = new QWidget(AccessSheet);
    RestrictedPersonnelGrid = new TPersonnelList(RestrictPanel);
    RestrictedPersonnelGrid->setPicker([this](int preselect) {
        return PickPerson ? PickPerson(preselect) : std::nullopt;
    });
    auto* panel = new QVBoxLayout(RestrictPanel);
    panel->addWidget(new QLabel("Restricted to  Personnel", RestrictPanel));
    panel->addWidget(RestrictedPersonnelGrid, 1);

    auto* form = new QFormLayout;
    form->addRow(InheritCheckBox);
    form->addRow(RestrictedCheckBox);
    m_typeLabel = new QLabel("Type:", AccessSheet);
    m_levelLabel = new QLabel("Level:", AccessSheet);
    form->addRow(m_typeLabel, RestrictTypeCombo);
    form->addRow(m_levelLabel, RestrictLevelCombo);
    auto* layout = new QVBoxLayout(AccessSheet);
    layout->addLayout(form);
    layout->addWidget(RestrictPanel, 1);
    layout->addStretch();

    // Changes to Inherit, Restricted and the type change which controls show, and also count as
    // edits.
    const auto changed = [this] {
        guarded([this] { applyAccessVisibility(); });
        edited();
    };
    connect(InheritCheckBox, &QCheckBox::toggled, this, changed);
    connect(RestrictedCheckBox, &QCheckBox::toggled, this, changed);
    connect(RestrictTypeCombo, &QComboBox::currentIndexChanged, this, changed);
    // The level alone is a change too: it is stored with the analysis.
    connect(RestrictLevelCombo, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(RestrictedPersonnelGrid, &TPersonnelList::changed, this, [this] { edited(); });
}

void TTAVOLabForm::applyAccessVisibility()
{
    // Inherited rights leave nothing of the analysis' own restriction to show.
    const bool own = !InheritCheckBox->isChecked();
    // The restriction counts only when the analysis keeps its own rights. Example: with Inherit
    // checked, Restricted, type and level all hide even if Restricted is still ticked.
    const bool restricted = own && RestrictedCheckBox->isChecked();
    // An unselected type (index -1) reads as no type, so while restricted neither the level combo
    // nor the personnel panel shows.
    const QString type = RestrictTypeCombo->currentIndex() >= 0 ? RestrictTypeCombo->currentText() : QString();
    RestrictedCheckBox->setVisible(own);
    RestrictTypeCombo->setVisible(restricted);
    RestrictLevelCombo->setVisible(restricted && type == "Level");
    RestrictPanel->setVisible(restricted && type == "Personnel");
    m_typeLabel->setVisible(restricted);
    m_levelLabel->setVisible(restricted && type == "Level");
}

void TTAVOLabForm::edited()
{
    // Changes made while filling or before the first activation leave Saved and the save action as
    // they are.
    if (m_filling || !Activated) return;
    Saved = false;
    updateActions();
}

void TTAVOLabForm::updateActions() { Frame.updateSaveAction(); }

int TTAVOLabForm::labIndex() const
{
    const int i = LabCombo->currentIndex();
    // With no lookup lists the index is checked against an empty list, so any selection reads as
    // -1; an index past the list also gives -1.
    const TLaboratories& labs = Context.Lists ? Context.Lists->Laboratories : noCompanies();
    return i >= 0 && size_t(i) < labs.size() ? i : -1;
}

// ------------------------------------------------------------ activation

void TTAVOLabForm::FormActivate()
{
    // Activation runs once; later activations return at once, so they never refill over the user's
    // edits.
    if (Activated) return;
    CloseResult = mrCancel;
    // m_filling stays set through initialisation and filling, so no widget change made there
    // counts as an edit. Saved is set only afterwards, which makes the filled values the baseline.
    m_filling = true;
    InitializeForm();
    if (IsNew) ShowNewAnalysis();
    else ShowAnalysis();
    m_filling = false;
    Activated = true;
    Saved = true;
    updateActions();
}

void TTAVOLabForm::InitializeForm()
{
    PageControl1->setCurrentWidget(InfoSheet);
    // Resets the rights to inherited and unrestricted, with no type, level or personnel, before a
    // stored record can overwrite them.
    InheritCheckBox->setChecked(true);
    RestrictedCheckBox->setChecked(false);
    RestrictTypeCombo->setCurrentIndex(-1);
    RestrictLevelCombo->setCurrentIndex(-1);
    RestrictedPersonnelGrid->clear();
    applyAccessVisibility();
    SampleNumberEdit->setText(SampleNumber);
    DateCollectedEdit->setText(storedDateText(DateCollected));

    // The parameter list is refilled with "All Parameters" among its choices.
    fillParameterChoices(ParametersCombo, {"All Parameters"}, Context);
    LabCombo->clearRows();
    // Without lookup lists the lab combo stays empty and the shipping rows get no choice lists.
    if (!Context.Lists) return;
    const TAVOLists& lists = *Context.Lists;
    for (const SCompanies& c : lists.Laboratories)
        LabCombo->addRow(companyComboCells(c));
    // Rows are added with no selection; the new or stored record picks the laboratory afterwards.
    LabCombo->setCurrentIndex(-1);
    QStringList ships;
    for (const SCompanies& c : lists.ShippingCompanies) ships << c.CompanyName;
    auto* t = TrackingGrid->model();
    t->setCellEditor(kShippingCompanyRow, grid::kSheetValueColumn, {grid::CellKind::Combo, ships});
    t->setCellEditor(kShippingMethodRow, grid::kSheetValueColumn,
                     {grid::CellKind::Combo, QStringList(lists.ShippingMethods.begin(), lists.ShippingMethods.end())});
}

void TTAVOLabForm::ShowNewAnalysis()
{
    Data = TLabData{};
    // The told shipped date is the new record's, so a date entered before the save differs from it
    // and can raise the event.
    ShippedDateTold = Data.Tracking.DateShippedToLab;
    SampleNumberEdit->setText(SampleNumber);
    MediaGrid::Filling f(*InfoGrid);
    InfoGrid->setValueText(kLabSequenceRow, DefaultSequence);
    InfoGrid->setValueText(kLabContainerRow, DefaultContainer);
    InfoGrid->setValueText(kLabSizeRow, DefaultContainerSize);
    InfoGrid->setValueText(kLabPreservativeRow, DefaultPreservative);
    InfoGrid->setUnitsText(kLabSizeRow, grid::shownUnits(containerSizeUnits(), DefaultSizeUnits));
    InfoGrid->setValueText(kLabMatrixRow, DefaultMatrix);
    InfoGrid->setValueText(kLabCOCRow, DefaultCOC);
    ParametersCombo->setEditText(DefaultParameters);
    const TLaboratories& labs = Context.Lists ? Context.Lists->Laboratories : noCompanies();
    // The default index is worked out from the laboratory list, the index held so far and the
    // preferred lab ID, then stored back. LabComboSelect is called directly because
    // setCurrentIndex emits no change when the index is already the one set.
    DefaultLabIndex = defaultLaboratoryIndex(labs, DefaultLabIndex, Context.Prefs.DefaultLabID);
    LabCombo->setCurrentIndex(DefaultLabIndex);
    LabComboSelect();
}

void TTAVOLabForm::ShowAnalysis()
{
    // Without a LabResult nothing is read, and the sheets keep the values InitializeForm set.
    if (!LabResult) return;
    // Read again as stored now, in one read with the stamp its saves are
    // judged on.
    m_read = openAsStored(LabResult->Owner->Database(), *LabResult);
    Data = LabResult->GetData();
    // Saves write what the user changes from the analysis as stored.
    if (m_read && m_read->Stored) m_asRead = Data;
    // Its sample as stored: one moved to another sample since the caller
    // listed it is saved with the sample it has now.
    if (!Data.USID.isEmpty()) USID = Data.USID;
    // The told shipped date is the stored one, so the shipped event is raised only for a date that
    // differs from it.
    ShippedDateTold = Data.Tracking.DateShippedToLab;
    SampleNumberEdit->setText(Data.SampleNumber);
    LabSampleID = Data.LabSampleID;
    const TLaboratories& ships = Context.Lists ? Context.Lists->ShippingCompanies : noCompanies();
    {
        MediaGrid::Filling a(*InfoGrid);
        MediaGrid::Filling b(*TrackingGrid);
        fillLabGrids(*InfoGrid->model(), *TrackingGrid->model(), Data, ships);
    }
    // A laboratory that is not in the list leaves none selected and the
    // stored LabID as it is.
    const TLaboratories& labs = Context.Lists ? Context.Lists->Laboratories : noCompanies();
    // A record without a LabID selects no laboratory; the explicit LabComboSelect refreshes the
    // info grid and note even when the index does not change.
    LabCombo->setCurrentIndex(Data.LabID ? lastCompanyWithID(labs, *Data.LabID) : -1);
    LabComboSelect();
    ParametersCombo->setEditText(Data.Parameters);
    FillAccessRights();
}

void TTAVOLabForm::FillAccessRights()
{
    const SLabAccessRights& a = Data.AccessRights;
    InheritCheckBox->setChecked(a.InheritFromSample);
    RestrictedCheckBox->setChecked(a.Restricted);
    // findText gives -1 for a stored type or level the combo does not list, which leaves that
    // combo unselected.
    RestrictTypeCombo->setCurrentIndex(RestrictTypeCombo->findText(a.RestrictionType));
    RestrictLevelCombo->setCurrentIndex(RestrictLevelCombo->findText(a.RestrictionLevel));
    std::vector<SAMPLESPACE::SPersonnel> people;
    for (const SPersonnel& p : a.Personnel) people.push_back(personOf(p));
    RestrictedPersonnelGrid->setPeople(people);
    // Visibility is applied after the rights are restored, since the toggles above fire while
    // m_filling hides them from edited only.
    applyAccessVisibility();
}

void TTAVOLabForm::LabComboSelect()
{
    const TLaboratories& labs = Context.Lists ? Context.Lists->Laboratories : noCompanies();
    const int i = labIndex();
    const SCompanies none;
    // With no laboratory chosen, a default-constructed company fills the nine info cells.
    const SCompanies& c = i >= 0 ? labs[size_t(i)] : none;
    const QString fields[] = {c.AccountNumber, c.PhoneNumber1, c.PhoneNumber2, c.ContactName, c.Email,
                              c.Street1,       c.Street2,      c.City,         c.State};
    for (int r = 0; r < 9; ++r) LabInfoGrid->model()->setText(r, 1, fields[r]);
    const QString note = laboratoryNote(labs, i, Data.LabID);
    LabNote->setText(note);
    // The note shows only when laboratoryNote returns text.
    LabNote->setVisible(!note.isEmpty());
}

void TTAVOLabForm::ParametersComboChange()
{
    // The edit is marked first; takeIndividualParameter then handles the new text and may open
    // PickParameter.
    edited();
    takeIndividualParameter(ParametersCombo, PickParameter);
}

void TTAVOLabForm::LookuoContainerBtnClick()
{
    if (!PickContainer) return;
    // The rule is looked up for the current parameters text. A cancelled picker changes nothing,
    // and a short row blanks the missing cells, since QStringList::value gives an empty string
    // past its end.
    const std::optional<QStringList> row = PickContainer(ParametersCombo->currentText());
    if (!row) return;
    InfoGrid->model()->setText(kLabContainerRow, grid::kSheetValueColumn, row->value(0));
    InfoGrid->model()->setText(kLabSizeRow, grid::kSheetValueColumn, row->value(1));
    // The picked units go through shownUnits against the container size units.
    InfoGrid->model()->setText(kLabSizeRow, grid::kSheetUnitsColumn, grid::shownUnits(containerSizeUnits(), row->value(2)));
    InfoGrid->model()->setText(kLabPreservativeRow, grid::kSheetValueColumn, row->value(3));
}

void TTAVOLabForm::ShipInfoBtnClick()
{
    const QString company = TrackingGrid->value(kShippingCompanyRow);
    // The info button needs a company named in the tracking grid; with none, the user is told and
    // nothing opens.
    if (company.isEmpty()) {
        Prompt::current().message("A shipping company must first be selected.", "No Shipping Company");
        return;
    }
    if (ShowShippingCompany) ShowShippingCompany(company);
}

void TTAVOLabForm::HelpActionExecute() { Frame.showHelp(); }

void TTAVOLabForm::NextTabActionExecute() { NextTabAction->trigger(); }

void TTAVOLabForm::PrevTabActionExecute() { PrevTabAction->trigger(); }

// ------------------------------------------------------------ saving

bool TTAVOLabForm::SaveLabAnalysis()
{
    // Returns false on every refusal, with the reason already shown. Returns true both when
    // nothing had to be written and after a successful store.
    Prompt& prompt = Prompt::current();
    Project* project = Context.ActiveProject.get();
    if (!project) {
        prompt.message("No project is open: the lab analysis cannot be saved.", "Not Saved");
        return false;
    }
    // Pending cell edits are committed before reading; a grid that refuses its edit stops the
    // save.
    if (!InfoGrid->commitEdits() || !TrackingGrid->commitEdits()) return false;
    const TLaboratories& ships = Context.Lists ? Context.Lists->ShippingCompanies : noCompanies();
    // The record is gathered into a copy, so Data changes only after a successful store.
    TLabData d = Data;
    // A gather error selects the failing row in the grid it came from (tracking or information)
    // and shows its message.
    if (const auto e = gatherLabGrids(*InfoGrid->model(), *TrackingGrid->model(), ships, d)) {
        MediaGrid* g = e->Tracking ? TrackingGrid : InfoGrid;
        g->selectValue(e->Error.Row);
        prompt.message(e->Error.Message, "Not Saved");
        return false;
    }
    // No laboratory chosen: the stored one stays (0 for a new analysis).
    if (const int lab = labIndex(); lab >= 0) d.LabID = Context.Lists->Laboratories[size_t(lab)].CompanyID;
    // A stored analysis keeps the project it is stored with.
    if (IsNew) d.ProjectID = Context.CurrentHeader.ProjectID;
    // USID and LabSampleID always come from the form's state; the sample number is set only for a
    // new analysis.
    d.USID = USID;
    d.LabSampleID = LabSampleID;
    if (IsNew) d.SampleNumber = SampleNumber;
    d.Parameters = ParametersCombo->currentText();
    // Access entries are read from every control, visible or not, and storeLabAccessRights turns
    // them into the record's rights.
    LabAccessEntries access;
    access.InheritFromSample = InheritCheckBox->isChecked();
    access.Restricted = RestrictedCheckBox->isChecked();
    access.Type = RestrictTypeCombo->currentIndex() >= 0 ? RestrictTypeCombo->currentText() : QString();
    access.Level = RestrictLevelCombo->currentIndex() >= 0 ? RestrictLevelCombo->currentText() : QString();
    for (const auto& p : RestrictedPersonnelGrid->people()) access.Personnel.push_back(lookupPersonOf(p));
    storeLabAccessRights(access, d.AccessRights);
    if (!Frame.mayWrite()) return false;  // told; the form is read-only now
    // Example: told date A; the user picks B, then A again. ShippedDateChanged is set, but the
    // date equals A, so no event is raised. An empty shipped cell never raises one.
    const QString shipped = TrackingGrid->value(kShippedRow);
    // Told only when the stored date really changes: a date picked and put
    // back, or committed again unchanged, ships nothing.
    const bool raiseShipped =
        ShippedDateChanged && !shipped.isEmpty() && d.Tracking.DateShippedToLab != ShippedDateTold;
    // Nothing changed since the analysis was read (or last saved): nothing
    // is written.
    if (!IsNew && LabResult && m_asRead && d == *m_asRead && !raiseShipped) {
        Saved = true;
        updateActions();
        return true;
    }

    LabSaveRequest request;
    request.Data = d;
    request.IsNew = IsNew;
    request.Current = LabResult;
    request.PersonnelID = Context.PersonnelID;
    request.AccessLevel = Context.AccessLevel;
    // A new analysis, or one with no stored read, sends neither stamp nor baseline; otherwise both
    // point into members of this form.
    request.AsRead = IsNew || !m_read ? nullptr : &*m_read;
    request.DataAsRead = IsNew || !m_asRead ? nullptr : &*m_asRead;
    request.RaiseShipped = raiseShipped;
    // The facts describe the shipment for the event, taken from the grids as shown. The laboratory
    // name is left empty when none is chosen.
    ShippedToLabFacts& f = request.Facts;
    f.Parameters = d.Parameters;
    f.Laboratory = labIndex() >= 0 ? LabCombo->currentText() : QString();
    f.COC = InfoGrid->value(kLabCOCRow);
    f.ShippingMethod = TrackingGrid->value(kShippingMethodRow);
    f.ShippingCompany = TrackingGrid->value(kShippingCompanyRow);
    f.TrackingID = TrackingGrid->value(kTrackingIDRow);
    f.ContainerSize = InfoGrid->value(kLabSizeRow);
    f.SizeUnits = InfoGrid->units(kLabSizeRow);
    f.Container = InfoGrid->value(kLabContainerRow);
    f.Preservative = InfoGrid->value(kLabPreservativeRow);

    // The store runs inside withNotificationWindow, which is given the task schedule too.
    const LabSaveResult saved = withNotificationWindow(this, Context.TaskSchedule.get(), [&] {
        return saveLabAnalysis(*project, Context.TaskSchedule.get(), std::move(request));
    });
    if (!saved.Ok) return false;  // told by the store
    // The stored lab sample ID is taken into both the record and the form, so the next save
    // addresses the same analysis.
    d.LabSampleID = saved.LabSampleID;
    Data = d;
    // The next save writes what changes from what this one stored.
    m_asRead = d;
    // A new analysis is judged from its first save on.
    if (!m_read && saved.Stored) m_read = pickedRecordStamp(saved.Stored->Owner->Database(), GatedKind::Analysis, saved.LabSampleID);
    // From here on the form edits the stored analysis: IsNew is cleared and the close result
    // becomes OK.
    LabSampleID = saved.LabSampleID;
    LabResult = saved.Stored;
    IsNew = false;
    Saved = true;
    CloseResult = mrOk;
    // The told date and the flag reset only when the event was raised, so a save that raised none
    // keeps the date pending for the next one.
    if (saved.EventRaised) {
        ShippedDateChanged = false;
        ShippedDateTold = d.Tracking.DateShippedToLab;
    }
    updateActions();
    // Failed notifications are reported as a warning after the save has already counted as done.
    const QString failures = NotificationFailuresText(saved.Failures);
    if (!failures.isEmpty()) prompt.message(failures, "Notifications Not Sent", Prompt::Icon::Warning);
    return true;
}

void TTAVOLabForm::closeEvent(QCloseEvent* event)
{
    // Frame decides on closing with the close result, which is mrOk once any save since activation
    // succeeded.
    Frame.handleClose(event, CloseResult);
}

}  // namespace tavo
