/*
 * The station editor's tab pages for Information, Sampling Defaults, Samples and Tasks, built on
 * list grids and media sheets. Each editable page fills its widgets from a TStationData, and its
 * gather works on a copy that replaces the caller's record only when every check passes, so a
 * refused gather leaves the record as it was. An m_filling flag keeps changed() quiet while code
 * rather than the user sets widgets. fillDropDowns must run before fill, since fill selects values
 * among the laboratories, contractors and choices it loads.
 */
#include "editors/station_task/forms/StationPages.h"

#include "editors/station_task/TaskEditing.h"

#include "data/AccessRule.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Task.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/MediaSheetPage.h"
#include "lists/TAVOLists.h"
#include "lists/ListEditing.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tavo {

using grid::GridModel;

namespace {

// A list grid of the pages: one row selected at a time, the rows in the
// order given (a header click does not reorder them: the pages read their
// rows by position), read-only unless editable.
grid::GridView* makeGrid(QWidget* parent, std::vector<grid::Column> columns, bool editable)
{
    // Built without a selection or sort order; the flags below make one whole row the unit of
    // selection.
    auto* g = new grid::GridView(parent);
    g->setColumns(std::move(columns));
    if (!editable) g->setReadOnly(true, false);
    g->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->table()->setSelectionMode(QAbstractItemView::SingleSelection);
    g->table()->horizontalHeader()->setSectionsClickable(false);
    g->table()->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Fills a list grid with rows of texts; a list without rows keeps one
// empty row.
void setGridRows(grid::GridView* g, std::vector<std::vector<QVariant>> rows)
{
    // The placeholder row is part of rowCount and currentRow, so readers that walk rows by count
    // meet it and must skip or guard against it.
    if (rows.empty()) rows.emplace_back();
    g->model()->setRows(std::move(rows));
}

// The cell's text as the model shows it, not its typed value.
QString cell(const grid::GridView* g, int row, int col) { return g->model()->text(row, col); }

// findText gives -1 for a text the list does not offer, so the combo then shows nothing, which the
// gathers read as keep what is stored.
void setCombo(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }

// A value typed into a sheet row's value cell, as its editor takes it.
bool typeInto(MediaGrid& g, int row, const QString& text)
{
    GridModel* m = g.model();
    // Goes through setData, so the cell's own checks apply, and the result is false when the model
    // refuses the text.
    return m->setData(m->index(row, grid::kSheetValueColumn), text);
}

QComboBox* unitCombo(QWidget* parent, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    // Starts with nothing chosen, so gather keeps the stored unit until one is picked or filled
    // in.
    c->setCurrentIndex(-1);
    return c;
}

}  // namespace

// ------------------------------------------------------------ Information

TStationInfoPage::TStationInfoPage(QWidget* parent) : QWidget(parent)
{
    InfoGrid = new MediaGrid(this);
    InfoGrid->setObjectName("InfoGrid");
    InfoGrid->setRows(stationInfoSheet());
    // The units stand in their own lists beside the grid.
    InfoGrid->table()->setColumnHidden(grid::kSheetUnitsColumn, true);
    InfoGrid->table()->setColumnWidth(grid::kSheetCaptionColumn, 200);
    ElevUnitsCombo = unitCombo(this, {"feet", "meters"});
    const QStringList distance{"degrees", "feet", "kilometers", "meters", "miles", "minutes", "seconds"};
    AltUnitsCombo = unitCombo(this, distance);
    AccuracyUnitsCombo = unitCombo(this, distance);
    UWIDEdit = new QLineEdit(this);
    // Emptied, it unlinks the boring or well.
    UWIDEdit->setClearButtonEnabled(true);
    UWIDBtn = new QPushButton("Link", this);
    UploadedCheckBox = new QCheckBox("Station Uploaded", this);
    // Display only: showUploaded sets it and the user cannot toggle it.
    UploadedCheckBox->setEnabled(false);
    UploadedLabel = new QLabel(this);

    auto* units = new QGridLayout;
    units->addWidget(new QLabel("Elevation units:", this), 0, 0);
    units->addWidget(ElevUnitsCombo, 0, 1);
    units->addWidget(new QLabel("Alternate coordinate units:", this), 1, 0);
    units->addWidget(AltUnitsCombo, 1, 1);
    units->addWidget(new QLabel("Survey accuracy units:", this), 2, 0);
    units->addWidget(AccuracyUnitsCombo, 2, 1);
    units->addWidget(new QLabel("Associated Boring/Well:", this), 3, 0);
    units->addWidget(UWIDEdit, 3, 1);
    units->addWidget(UWIDBtn, 3, 2);
    units->addWidget(UploadedCheckBox, 4, 0);
    units->addWidget(UploadedLabel, 5, 0, 1, 3);
    const PageBody body = makePageBody(this);
    body.Main->addWidget(InfoGrid);
    body.Main->addStretch();
    body.Side->addLayout(units);
    body.Side->addStretch();

    connect(InfoGrid, &MediaGrid::edited, this, [this] {
        // Edits made by fill land while m_filling is set and are not reported as changes.
        if (!m_filling) emit changed();
    });
    // A changed unit is a change like any other.
    for (QComboBox* c : {ElevUnitsCombo, AltUnitsCombo, AccuracyUnitsCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling) emit changed();
        });
}

void TStationInfoPage::fillDropDowns(const TAVOLists* lists)
{
    // Kept for fill, which maps stored contractors through this list; without lists it is emptied
    // and the grid's choices are left as they were.
    m_contractors = lists ? lists->Contractors : TLaboratories{};
    if (lists) setGridChoices(*InfoGrid, stationInfoSheet(), *lists);
}

QString TStationInfoPage::infoText(int row) const { return InfoGrid->value(row); }

bool TStationInfoPage::setInfoText(int row, const QString& text)
{
    return typeInto(*InfoGrid, row, text);
}

void TStationInfoPage::fill(const SAMPLESPACE::TStationData& d, const QString& boreholeName)
{
    // Also covers the three unit combos below, whose currentIndexChanged would otherwise emit
    // changed().
    m_filling = true;
    {
        MediaGrid::Filling f(*InfoGrid);
        fillStationInfo(*InfoGrid->model(), d, m_contractors);
    }
    // A stored unit the list lacks leaves the combo at -1, and gather then keeps the stored text.
    setCombo(ElevUnitsCombo, d.ElevUnits);
    setCombo(AltUnitsCombo, d.AltCoordType);
    setCombo(AccuracyUnitsCombo, d.HorzAccuracyUnits);
    UWIDEdit->setText(boreholeName);
    showUploaded(d.Uploaded, d.DateUploaded);
    m_filling = false;
}

StationGatherResult TStationInfoPage::gather(SAMPLESPACE::TStationData& data) const
{
    // Commits a value still being typed so it is gathered too.
    InfoGrid->commitEdits();
    // Works on a copy: a refused row returns before data is touched.
    SAMPLESPACE::TStationData copy = data;
    StationGatherResult r = gatherStationInfo(*InfoGrid->model(), copy);
    if (!r.ok) {
        // Moves the user to the refused row so the message points at something visible.
        InfoGrid->selectValue(r.row);
        return r;
    }
    // A unit chosen; a selector that shows none (none stored, or a text it
    // does not offer) keeps what is stored.
    for (auto [combo, unit] : {std::pair(ElevUnitsCombo, &copy.ElevUnits), std::pair(AltUnitsCombo, &copy.AltCoordType),
                               std::pair(AccuracyUnitsCombo, &copy.HorzAccuracyUnits)})
        if (combo->currentIndex() >= 0) *unit = combo->currentText();
    data = std::move(copy);
    return r;
}

void TStationInfoPage::showUploaded(std::optional<bool> uploaded, std::optional<double> when)
{
    // An unknown upload state counts as not uploaded and hides the date line.
    const bool sent = uploaded.value_or(false);
    UploadedCheckBox->setChecked(sent);
    UploadedLabel->setVisible(sent);
    // Uploaded without a known date shows the label with no date after it.
    UploadedLabel->setText("Date Uploaded: " + (sent && when ? storedDateText(*when) : QString()));
}

// Only the shown name changes; the line edit is not wired to changed(), so the caller decides
// whether this counts as an edit.
void TStationInfoPage::setBorehole(const QString& name) { UWIDEdit->setText(name); }

// ------------------------------------------------------------ Sampling Defaults

TStationDefaultsPage::TStationDefaultsPage(QWidget* parent) : QWidget(parent)
{
    MethodComboBox = new grid::GridComboBox(this);
    MethodComboBox->setColumns({{"Name", 160}, {"Description", 260}, {"Accreditation", 140}});
    MethodComboBox->setEditable(true);
    // Editable with NoInsert: a typed methodology is not added to the list, yet gather stores
    // currentText, so free text is kept.
    MethodComboBox->setInsertPolicy(QComboBox::NoInsert);
    LabCombo = new grid::GridComboBox(this);
    // The box shows the name and city (a hidden column); the ID is the key.
    LabCombo->setColumns({{"Name", 200}, {"City", 140}, {"ID", 0}, {"Shown", 0}}, 3);
    // Column 2 holds the ID; findKey and currentKey match on it.
    LabCombo->setKeyColumn(2);
    DefaultGrid = new MediaGrid(this);
    DefaultGrid->setObjectName("DefaultGrid");
    DefaultGrid->setRows(stationDefaultsSheet());
    DefaultGrid->table()->setColumnHidden(grid::kSheetUnitsColumn, true);
    ParametersGrid = makeGrid(this,
                              {{.Header = "Parameters", .Width = 160},
                               {.Header = "Seq #", .Width = 60},
                               {.Header = "Container", .Width = 120},
                               {.Header = "Size", .Width = 70},
                               {.Header = "Units", .Width = 70},
                               {.Header = "Preservative", .Width = 120}},
                              false);
    AddParameterBtn = new QPushButton("Add", this);
    RemoveParameterBtn = new QPushButton("Remove", this);
    // Lab analyses are added through the add-analysis dialog; until the
    // editor is given one (AddParameters of the form), Add stays disabled.
    AddParameterBtn->setEnabled(false);
    Personnel = new TPersonnelList(this);
    EquipmentGrid = makeGrid(this,
                             {{.Header = "Name", .Width = 240, .ReadOnly = true},
                              {.Header = "Quantity", .Width = 80, .Kind = grid::CellKind::Integer}},
                             true);
    // A refused quantity is named by its equipment.
    EquipmentGrid->CellName = [this](int row, int column) {
        const QString name = cell(EquipmentGrid, row, 0);
        const QString header = EquipmentGrid->model()->headerData(column, Qt::Horizontal).toString();
        // Example: a refused quantity on the row named Pump is called "Quantity (Pump)"; on a
        // nameless row it is just "Quantity".
        return name.isEmpty() ? header : header + " (" + name + ")";
    };
    AddEquipmentBtn = new QPushButton("Add", this);
    RemoveEquipmentBtn = new QPushButton("Remove", this);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("Methodology:", this), 0, 0);
    top->addWidget(MethodComboBox, 0, 1);
    top->addWidget(new QLabel("Laboratory:", this), 1, 0);
    top->addWidget(LabCombo, 1, 1);
    auto* buttons = [this](QPushButton* a, QPushButton* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        h->addStretch();
        return h;
    }(AddParameterBtn, RemoveParameterBtn);
    auto* l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(DefaultGrid);
    l->addWidget(new QLabel("Lab Analyses:", this));
    l->addWidget(ParametersGrid, 1);
    l->addLayout(buttons);
    auto* lower = new QHBoxLayout;
    auto* people = new QVBoxLayout;
    people->addWidget(new QLabel("Personnel", this));
    people->addWidget(Personnel);
    auto* equipment = new QVBoxLayout;
    equipment->addWidget(new QLabel("Equipment:", this));
    equipment->addWidget(EquipmentGrid);
    auto* eb = new QHBoxLayout;
    eb->addWidget(AddEquipmentBtn);
    eb->addWidget(RemoveEquipmentBtn);
    eb->addStretch();
    equipment->addLayout(eb);
    // The personnel and the equipment share the spare width.
    lower->addLayout(people, 1);
    lower->addLayout(equipment, 1);
    l->addLayout(lower, 1);

    // Shared by every widget on the page, so changes made during fill are never reported.
    const auto edited = [this] {
        if (!m_filling) emit changed();
    };
    connect(MethodComboBox, &QComboBox::currentTextChanged, this, edited);
    connect(LabCombo, &QComboBox::currentIndexChanged, this, edited);
    connect(DefaultGrid, &MediaGrid::edited, this, [this, edited](int row, int) {
        // A new media empties the sub-media and offers its own.
        if (row == kDefaultMedia && !m_filling) {
            // Only a user edit of the media clears the sub-media; fill sets both without this
            // reset.
            DefaultGrid->setValueText(kDefaultSubMedia, QString());
            offerSubMedia();
        }
        edited();
    });
    connect(EquipmentGrid->model(), &GridModel::dataChanged, this,
            [edited](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Changes that touch no value roles, such as formatting, do not mark the station
                // edited.
                if (grid::valueRolesTouched(roles)) edited();
            });
    connect(Personnel, &TPersonnelList::changed, this, edited);
    connect(RemoveParameterBtn, &QPushButton::clicked, this, [this] { RemoveParameterBtnClick(); });
    connect(RemoveEquipmentBtn, &QPushButton::clicked, this, [this] { RemoveEquipmentBtnClick(); });
}

void TStationDefaultsPage::fillDropDowns(const TAVOLists* lists)
{
    // Clearing and reloading the combos fires their change signals; the flag keeps those silent.
    m_filling = true;
    MethodComboBox->clearRows();
    LabCombo->clearRows();
    m_labs = lists ? lists->Laboratories : TLaboratories{};
    // Kept as a raw pointer for offerSubMedia, so the lists must outlive the page or be replaced
    // by another fillDropDowns call.
    m_lists = lists;
    if (lists) {
        for (const SMethodologies& m : lists->Methodologies)
            MethodComboBox->addRow({m.MethodName, m.Description, m.Accreditation});
        setGridChoices(*DefaultGrid, stationDefaultsSheet(), *lists);
    }
    // Runs after setGridChoices so the sub-media choices follow the media shown now.
    offerSubMedia();
    // A laboratory shows as its name and city.
    for (const SCompanies& c : m_labs) LabCombo->addRow(companyComboCells(c));
    MethodComboBox->setCurrentIndex(-1);
    LabCombo->setCurrentIndex(-1);
    m_filling = false;
}

void TStationDefaultsPage::setParameters(const std::vector<SAMPLESPACE::STaskParameter>& rows)
{
    // m_parameters is the source that gather and Remove use; the grid only shows it.
    m_parameters = rows;
    std::vector<std::vector<QVariant>> cells;
    for (const auto& p : rows)
        cells.push_back({p.Parameter, p.Sequence, p.Container,
                         p.ContainerVolume ? stationNumberText(*p.ContainerVolume) : QString(), p.ContainerVolumeUnits,
                         p.Preservative});
    setGridRows(ParametersGrid, std::move(cells));
}

void TStationDefaultsPage::setEquipment(const std::vector<SAMPLESPACE::SEquipment>& rows)
{
    // std::exchange saves the caller's flag: called from fill it stays set afterwards, called
    // alone it returns to false.
    const bool filling = std::exchange(m_filling, true);
    std::vector<std::vector<QVariant>> cells;
    for (const auto& e : rows) cells.push_back({e.Equipment, e.Quantity ? QVariant(*e.Quantity) : QVariant()});
    setGridRows(EquipmentGrid, std::move(cells));
    m_filling = filling;
}

void TStationDefaultsPage::fill(const SAMPLESPACE::TStationData& d)
{
    m_filling = true;
    MethodComboBox->setCurrentText(d.Methodology);
    // No stored LabID shows no laboratory.
    LabCombo->setCurrentIndex(d.LabID ? LabCombo->findKey(QString::number(*d.LabID)) : -1);
    {
        MediaGrid::Filling f(*DefaultGrid);
        fillStationDefaults(*DefaultGrid->model(), d);
    }
    // Runs after the sheet is filled so the sub-media choices match the stored media, not the
    // previous one.
    offerSubMedia();
    setParameters(d.Parameters);
    Personnel->setPeople(d.Personnel);
    setEquipment(d.Equipment);
    m_filling = false;
}

// Returns an empty text on success, otherwise the message of the first refusal; data changes only
// on success.
QString TStationDefaultsPage::gather(SAMPLESPACE::TStationData& data) const
{
    SAMPLESPACE::TStationData d = data;
    // Always taken, so an emptied box stores an empty methodology.
    d.Methodology = MethodComboBox->currentText();
    // The chosen row's hidden ID and its name; the laboratory stored stays
    // as stored (its name too) while it is the one shown, and no laboratory
    // chosen (none stored, or one no longer listed) keeps what is stored.
    const int lab = LabCombo->currentIndex();
    // Example: stored LabID 5 while the combo still shows lab 5 leaves LabName as stored even if
    // the listed name has changed; picking lab 7 writes both its ID and its shown name.
    if (lab >= 0 && lab < int(m_labs.size())) {
        const int id = LabCombo->currentKey().toInt();
        if (d.LabID != id) {
            d.LabID = id;
            d.LabName = LabCombo->cell(lab, 0);
        }
    }
    DefaultGrid->commitEdits();
    if (const StationGatherResult r = gatherStationDefaults(*DefaultGrid->model(), d); !r.ok) {
        DefaultGrid->selectValue(r.row);
        return r.problem;
    }
    d.Parameters = m_parameters;
    d.Personnel = Personnel->people();
    // A quantity typed but not yet entered counts; one its cell refuses
    // stops the save with the grid's message.
    if (QString refusal; !EquipmentGrid->commitEdits(&refusal)) return refusal;
    d.Equipment.clear();
    for (int r = 0; r < EquipmentGrid->rowCount(); ++r) {
        const QString name = cell(EquipmentGrid, r, 0);
        // Skips the placeholder row and any row cleared of its name.
        if (name.isEmpty()) continue;
        // The cell holds what the one reader took, or nothing (no quantity).
        const QVariant quantity = EquipmentGrid->model()->value(r, 1);
        // An empty quantity cell is stored as no quantity, not zero.
        d.Equipment.push_back({name, quantity.isNull() || !quantity.isValid() ? std::nullopt
                                                                               : std::optional<int>(quantity.toInt())});
    }
    // A row stored without a name lists nothing and cannot be removed here:
    // it stays where it is.
    for (std::size_t i = 0; i < data.Equipment.size(); ++i)
        if (data.Equipment[i].Equipment.isEmpty())
            d.Equipment.insert(d.Equipment.begin() + std::ptrdiff_t(std::min(i, d.Equipment.size())),
                               data.Equipment[i]);
    data = std::move(d);
    return {};
}

QString TStationDefaultsPage::defaultText(int row) const { return DefaultGrid->value(row); }

bool TStationDefaultsPage::setDefaultText(int row, const QString& text) { return typeInto(*DefaultGrid, row, text); }

void TStationDefaultsPage::offerSubMedia()
{
    // Choices come from the media now shown; with no lists, or no choices for that media, the
    // value is cleared below.
    const std::optional<QStringList> choices =
        m_lists ? stationSubMediaChoices(*m_lists, defaultText(kDefaultMedia)) : std::nullopt;
    MediaGrid::Filling f(*DefaultGrid);
    DefaultGrid->model()->setCellEditor(kDefaultSubMedia, grid::kSheetValueColumn,
                                        {grid::CellKind::Combo, choices.value_or(QStringList()), !choices});
    // A sub-media with no choices to offer is emptied rather than left stale.
    if (!choices) DefaultGrid->model()->setText(kDefaultSubMedia, grid::kSheetValueColumn, QString());
}

void TStationDefaultsPage::addEquipment(const QString& name)
{
    // An empty name is a cancelled picker: nothing is added.
    if (name.isEmpty()) return;
    GridModel* m = EquipmentGrid->model();
    int row = m->rowCount() - 1;
    // Reuses a blank last row, such as the placeholder of an empty list, and appends otherwise.
    if (row < 0 || !cell(EquipmentGrid, row, 0).isEmpty()) row = m->appendRow();
    // The flag mutes the model edits so that exactly one changed() is sent, at the end.
    m_filling = true;
    m->setValue(row, 0, name);
    // A new piece of equipment starts at quantity 1.
    m->setValue(row, 1, 1);
    m_filling = false;
    EquipmentGrid->setCurrentRow(row);
    emit changed();
}

void TStationDefaultsPage::RemoveParameterBtnClick()
{
    const int row = ParametersGrid->currentRow();
    // The bound check also rejects the placeholder row of an empty parameter list.
    if (row < 0 || row >= int(m_parameters.size())) return;
    auto rows = m_parameters;
    rows.erase(rows.begin() + row);
    // Rebuilds the grid from the shortened list, so grid rows and m_parameters stay index-aligned.
    setParameters(rows);
    emit changed();
}

void TStationDefaultsPage::RemoveEquipmentBtnClick()
{
    const int row = EquipmentGrid->currentRow();
    // The blank placeholder row has nothing to remove.
    if (row < 0 || cell(EquipmentGrid, row, 0).isEmpty()) return;
    // A quantity still being typed is committed before the rows shift.
    EquipmentGrid->commitEdits();
    GridModel* m = EquipmentGrid->model();
    // The last row is blanked rather than removed, keeping the one row setGridRows guarantees.
    if (m->rowCount() == 1) m->blankRow(row);
    else m->removeRowAt(row);
    emit changed();
}

// ------------------------------------------------------------ Samples

TStationSamplesPage::TStationSamplesPage(QWidget* parent) : QWidget(parent)
{
    SampleGrid = makeGrid(this,
                          {{.Header = "USID", .Key = true},
                           {.Header = "Sample Number", .Width = 284},
                           {.Header = "X Coordinate", .Width = 110},
                           {.Header = "Y Coordinate", .Width = 110},
                           {.Header = "Media Type", .Width = 140},
                           {.Header = "Date Collected", .Width = 120}},
                          false);
    // The sample number takes the width the other columns leave.
    QHeaderView* header = SampleGrid->table()->horizontalHeader();
    header->setStretchLastSection(false);
    // Stretch is moved from the last column to the sample number.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    AddSampleBtn = new QPushButton("Create", this);
    OpenSampleBtn = new QPushButton("Open", this);
    LinkSampleBtn = new QPushButton("Link", this);
    UnlinkSampleBtn = new QPushButton("Unlink", this);
    OpenSampleBtn->setToolTip("This will open the selected sample for editing.");
    LinkSampleBtn->setToolTip("This will display a list of existing samples, from which a sample can be selected to "
                              "add to the station.");
    UnlinkSampleBtn->setToolTip("This will remove the selected sample from the list of samples for the station. It "
                                "will not delete the selected sample.");
    // The commands stand in a panel beside the list, top to bottom.
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel4");
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {AddSampleBtn, OpenSampleBtn, LinkSampleBtn, UnlinkSampleBtn}) buttons->addWidget(b);
    buttons->addStretch();
    auto* l = new QHBoxLayout(this);
    l->addWidget(SampleGrid, 1);
    l->addWidget(panel);
}

void TStationSamplesPage::fill(const std::vector<QString>& usids, const SampleList* samples,
                               const std::vector<QString>& closed)
{
    std::vector<std::vector<QVariant>> rows;
    // Index-aligned with usids, with an empty number for a sample not found, so sampleNumbers
    // matches the rows.
    m_numbers.clear();
    for (const QString& usid : usids) {
        // Without a sample list every row shows its USID only.
        const std::shared_ptr<Sample> s = samples ? samples->FindSample(usid) : nullptr;
        m_numbers << (s ? s->GetSampleNumber() : QString());
        if (!s) {
            rows.push_back({usid});
            continue;
        }
        if (std::find(closed.begin(), closed.end(), usid) != closed.end()) {
            // A sample the user may not open shows its USID and a restricted number text, and no
            // other details.
            rows.push_back({usid, restrictedRecordText(s->GetSampleNumber())});
            continue;
        }
        // A date only for a sample collected on a day.
        const std::optional<double> collected = sampleCollectedDate(*s);
        // Coordinates are shown with four decimals.
        rows.push_back({usid, s->GetSampleNumber(), fixedText(s->GetXCoord(), 4), fixedText(s->GetYCoord(), 4),
                        s->GetMediaType(), collected ? storedDateText(*collected) : QString()});
    }
    setGridRows(SampleGrid, std::move(rows));
    // An empty list disables the grid, Open and Unlink; Create and Link stay available.
    SampleGrid->setEnabled(!usids.empty());
    OpenSampleBtn->setEnabled(!usids.empty());
    UnlinkSampleBtn->setEnabled(!usids.empty());
    // The first sample is selected so Open and Unlink act on a row at once.
    if (!usids.empty()) SampleGrid->setCurrentRow(0);
}

QString TStationSamplesPage::selectedUSID() const
{
    // A disabled grid means no samples, so the placeholder row never gives a USID.
    if (!SampleGrid->isEnabled()) return {};
    const int row = SampleGrid->currentRow();
    return row < 0 ? QString() : cell(SampleGrid, row, 0);
}

QStringList TStationSamplesPage::sampleNumbers() const
{
    // One per row, as the rows are (an empty list keeps its one empty row).
    QStringList numbers = m_numbers;
    while (numbers.size() < SampleGrid->rowCount()) numbers << QString();
    return numbers;
}

QStringList TStationSamplesPage::sampleUSIDs() const
{
    QStringList usids;
    // Every row is included, the placeholder of an empty list too.
    for (int r = 0; r < SampleGrid->rowCount(); ++r) usids << cell(SampleGrid, r, 0);
    return usids;
}

// ------------------------------------------------------------ Tasks

TStationTasksPage::TStationTasksPage(QWidget* parent) : QWidget(parent)
{
    TaskGrid = makeGrid(this,
                        {{.Header = "Name", .Width = 180},
                         {.Header = "Status", .Width = 100},
                         {.Header = "Priority", .Width = 80},
                         {.Header = "Start Date", .Width = 100},
                         {.Header = "Reoccurring", .Width = 100},
                         {.Header = "ID", .Width = 60}},
                        false);
    auto* l = new QVBoxLayout(this);
    l->addWidget(TaskGrid);
}

int TStationTasksPage::fill(const std::vector<std::int64_t>& scheduleIDs, const TaskList* tasks, const std::vector<std::int64_t>& closed)
{
    std::vector<std::vector<QVariant>> rows;
    for (std::int64_t id : scheduleIDs) {
        // Tasks are looked up by the schedule ID as text; an ID not found adds no row, so the
        // count may be below scheduleIDs.size().
        const std::shared_ptr<Task> found = tasks ? tasks->FindTask(QString::number(id)) : nullptr;
        if (!found) continue;
        const SAMPLESPACE::TTaskData t = found->GetData();
        // A task that the user may not open shows its name only.
        if (std::find(closed.begin(), closed.end(), id) != closed.end())
            rows.push_back({restrictedRecordText(t.TaskName), {}, {}, {}, {}, QString::number(t.ScheduleID)});
        else
            rows.push_back({t.TaskName, t.Status, t.Priority, t.StartDate ? storedDateText(*t.StartDate) : QString(),
                            grid::yesNoText(t.Reoccurring), QString::number(t.ScheduleID)});
    }
    // Counted before the placeholder is added: no tasks returns 0 even though the grid shows one
    // empty row.
    const int count = int(rows.size());
    setGridRows(TaskGrid, std::move(rows));
    return count;
}

}  // namespace tavo
