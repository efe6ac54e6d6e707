#include "editors/station_task/forms/StationPages.h"

#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Task.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/MediaSheetPage.h"
#include "lists/TAVOLists.h"
#include "platform/text/DayNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavo {

using grid::GridModel;

namespace {

QTableWidget* makeGrid(QWidget* parent, const QStringList& headers, bool editable)
{
    auto* g = new QTableWidget(1, int(headers.size()), parent);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!editable) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QString cell(const QTableWidget* g, int row, int col)
{
    const QTableWidgetItem* i = g->item(row, col);
    return i ? i->text() : QString();
}

void setCell(QTableWidget* g, int row, int col, const QString& text, bool editable = true)
{
    auto* i = new QTableWidgetItem(text);
    if (!editable) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, col, i);
}

// A quantity cell, edited with a spin box.
void setQuantity(QTableWidget* g, int row, int quantity)
{
    auto* i = new QTableWidgetItem;
    i->setData(Qt::EditRole, quantity);
    g->setItem(row, 1, i);
}

void setCombo(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }

// A value typed into a sheet row's value cell, as its editor takes it.
bool typeInto(MediaGrid& g, int row, const QString& text)
{
    GridModel* m = g.model();
    return m->setData(m->index(row, grid::kSheetValueColumn), text);
}

QComboBox* unitCombo(QWidget* parent, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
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
    m_filling = true;
    {
        MediaGrid::Filling f(*InfoGrid);
        fillStationInfo(*InfoGrid->model(), d, m_contractors);
    }
    setCombo(ElevUnitsCombo, d.ElevUnits);
    setCombo(AltUnitsCombo, d.AltCoordType);
    setCombo(AccuracyUnitsCombo, d.HorzAccuracyUnits);
    UWIDEdit->setText(boreholeName);
    showUploaded(d.Uploaded, d.DateUploaded);
    m_filling = false;
}

StationGatherResult TStationInfoPage::gather(SAMPLESPACE::TStationData& data) const
{
    InfoGrid->commitEdits();
    SAMPLESPACE::TStationData copy = data;
    StationGatherResult r = gatherStationInfo(*InfoGrid->model(), copy);
    if (!r.ok) {
        InfoGrid->selectValue(r.row);
        return r;
    }
    copy.ElevUnits = ElevUnitsCombo->currentText();
    copy.AltCoordType = AltUnitsCombo->currentText();
    copy.HorzAccuracyUnits = AccuracyUnitsCombo->currentText();
    data = std::move(copy);
    return r;
}

void TStationInfoPage::showUploaded(bool uploaded, double when)
{
    UploadedCheckBox->setChecked(uploaded);
    UploadedLabel->setVisible(uploaded);
    UploadedLabel->setText("Date Uploaded: " + (uploaded ? fromDayNumber(when).toString("yyyy-MM-dd hh:mm") : ""));
}

void TStationInfoPage::setBorehole(const QString& name) { UWIDEdit->setText(name); }

// ------------------------------------------------------------ Sampling Defaults

TStationDefaultsPage::TStationDefaultsPage(QWidget* parent) : QWidget(parent)
{
    MethodComboBox = new QComboBox(this);
    MethodComboBox->setEditable(true);
    LabCombo = new QComboBox(this);
    DefaultGrid = new MediaGrid(this);
    DefaultGrid->setObjectName("DefaultGrid");
    DefaultGrid->setRows(stationDefaultsSheet());
    DefaultGrid->table()->setColumnHidden(grid::kSheetUnitsColumn, true);
    ParametersGrid = makeGrid(this, {"Parameters", "Seq #", "Container", "Size", "Units", "Preservative"}, false);
    AddParameterBtn = new QPushButton("Add", this);
    RemoveParameterBtn = new QPushButton("Remove", this);
    // Lab analyses are added through the add-analysis dialog; until the
    // editor is given one (AddParameters of the form), Add stays disabled.
    AddParameterBtn->setEnabled(false);
    Personnel = new TPersonnelList(this);
    EquipmentGrid = makeGrid(this, {"Name", "Quantity"}, true);
    EquipmentGrid->setColumnWidth(0, 240);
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
    lower->addLayout(people);
    lower->addLayout(equipment);
    l->addLayout(lower, 1);

    const auto edited = [this] {
        if (!m_filling) emit changed();
    };
    connect(MethodComboBox, &QComboBox::currentTextChanged, this, edited);
    connect(LabCombo, &QComboBox::currentIndexChanged, this, edited);
    connect(DefaultGrid, &MediaGrid::edited, this, [this, edited](int row, int) {
        // A new media empties the sub-media and offers its own.
        if (row == kDefaultMedia && !m_filling) {
            DefaultGrid->setValueText(kDefaultSubMedia, QString());
            offerSubMedia();
        }
        edited();
    });
    connect(EquipmentGrid, &QTableWidget::itemChanged, this, edited);
    connect(Personnel, &TPersonnelList::changed, this, edited);
    connect(RemoveParameterBtn, &QPushButton::clicked, this, [this] { RemoveParameterBtnClick(); });
    connect(RemoveEquipmentBtn, &QPushButton::clicked, this, [this] { RemoveEquipmentBtnClick(); });
}

void TStationDefaultsPage::fillDropDowns(const TAVOLists* lists)
{
    m_filling = true;
    MethodComboBox->clear();
    LabCombo->clear();
    m_labs = lists ? lists->Laboratories : TLaboratories{};
    m_lists = lists;
    if (lists) {
        for (const SMethodologies& m : lists->Methodologies) MethodComboBox->addItem(m.MethodName);
        setGridChoices(*DefaultGrid, stationDefaultsSheet(), *lists);
    }
    offerSubMedia();
    // A laboratory shows as its name and city.
    for (const SCompanies& c : m_labs)
        LabCombo->addItem(c.City.isEmpty() ? c.CompanyName : c.CompanyName + ", " + c.City, c.CompanyID);
    MethodComboBox->setCurrentIndex(-1);
    LabCombo->setCurrentIndex(-1);
    m_filling = false;
}

void TStationDefaultsPage::setParameters(const std::vector<SAMPLESPACE::STaskParameter>& rows)
{
    m_parameters = rows;
    ParametersGrid->setRowCount(std::max<int>(1, int(rows.size())));
    ParametersGrid->clearContents();
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& p = rows[size_t(r)];
        const QString cells[] = {p.Parameter, p.Sequence, p.Container, stationNumberText(p.ContainerVolume),
                                 p.ContainerVolumeUnits, p.Preservative};
        for (int c = 0; c < 6; ++c) setCell(ParametersGrid, r, c, cells[c], false);
    }
}

void TStationDefaultsPage::setEquipment(const std::vector<SAMPLESPACE::SEquipment>& rows)
{
    EquipmentGrid->setRowCount(std::max<int>(1, int(rows.size())));
    EquipmentGrid->clearContents();
    for (int r = 0; r < int(rows.size()); ++r) {
        setCell(EquipmentGrid, r, 0, rows[size_t(r)].Equipment, false);
        setQuantity(EquipmentGrid, r, rows[size_t(r)].Quantity);
    }
}

void TStationDefaultsPage::fill(const SAMPLESPACE::TStationData& d)
{
    m_filling = true;
    MethodComboBox->setCurrentText(d.Methodology);
    int lab = -1;
    for (int i = 0; i < int(m_labs.size()); ++i)
        if (m_labs[size_t(i)].CompanyID == d.LabID) lab = i;
    LabCombo->setCurrentIndex(lab);
    {
        MediaGrid::Filling f(*DefaultGrid);
        fillStationDefaults(*DefaultGrid->model(), d);
    }
    offerSubMedia();
    setParameters(d.Parameters);
    Personnel->setPeople(d.Personnel);
    setEquipment(d.Equipment);
    m_filling = false;
}

QString TStationDefaultsPage::gather(SAMPLESPACE::TStationData& data) const
{
    SAMPLESPACE::TStationData d = data;
    d.Methodology = MethodComboBox->currentText();
    // No laboratory chosen (or none listed) keeps none.
    const int lab = LabCombo->currentIndex();
    if (lab >= 0 && lab < int(m_labs.size())) {
        d.LabID = m_labs[size_t(lab)].CompanyID;
        d.LabName = m_labs[size_t(lab)].CompanyName;
    } else {
        d.LabID = 0;
        d.LabName.clear();
    }
    DefaultGrid->commitEdits();
    if (const StationGatherResult r = gatherStationDefaults(*DefaultGrid->model(), d); !r.ok) {
        DefaultGrid->selectValue(r.row);
        return r.problem;
    }
    d.Parameters = m_parameters;
    d.Personnel = Personnel->people();
    d.Equipment.clear();
    for (int r = 0; r < EquipmentGrid->rowCount(); ++r) {
        const QString name = cell(EquipmentGrid, r, 0);
        if (name.isEmpty()) continue;
        bool ok = false;
        const int quantity = cell(EquipmentGrid, r, 1).trimmed().toInt(&ok);
        if (!ok) return "'" + cell(EquipmentGrid, r, 1) + "' is not a valid quantity (" + name + ").";
        d.Equipment.push_back({name, quantity});
    }
    data = std::move(d);
    return {};
}

QString TStationDefaultsPage::defaultText(int row) const { return DefaultGrid->value(row); }

bool TStationDefaultsPage::setDefaultText(int row, const QString& text) { return typeInto(*DefaultGrid, row, text); }

void TStationDefaultsPage::offerSubMedia()
{
    const std::optional<QStringList> choices =
        m_lists ? stationSubMediaChoices(*m_lists, defaultText(kDefaultMedia)) : std::nullopt;
    MediaGrid::Filling f(*DefaultGrid);
    DefaultGrid->model()->setCellEditor(kDefaultSubMedia, grid::kSheetValueColumn,
                                        {grid::CellKind::Combo, choices.value_or(QStringList()), !choices});
    if (!choices) DefaultGrid->model()->setText(kDefaultSubMedia, grid::kSheetValueColumn, QString());
}

void TStationDefaultsPage::addEquipment(const QString& name)
{
    if (name.isEmpty()) return;
    int row = EquipmentGrid->rowCount() - 1;
    if (row < 0 || !cell(EquipmentGrid, row, 0).isEmpty()) {
        row = EquipmentGrid->rowCount();
        EquipmentGrid->insertRow(row);
    }
    m_filling = true;
    setCell(EquipmentGrid, row, 0, name, false);
    setQuantity(EquipmentGrid, row, 1);
    m_filling = false;
    EquipmentGrid->selectRow(row);
    emit changed();
}

void TStationDefaultsPage::RemoveParameterBtnClick()
{
    const int row = ParametersGrid->currentRow();
    if (row < 0 || row >= int(m_parameters.size())) return;
    auto rows = m_parameters;
    rows.erase(rows.begin() + row);
    setParameters(rows);
    emit changed();
}

void TStationDefaultsPage::RemoveEquipmentBtnClick()
{
    const int row = EquipmentGrid->currentRow();
    if (row < 0 || cell(EquipmentGrid, row, 0).isEmpty()) return;
    if (EquipmentGrid->rowCount() == 1) EquipmentGrid->clearContents();
    else EquipmentGrid->removeRow(row);
    emit changed();
}

// ------------------------------------------------------------ Samples

TStationSamplesPage::TStationSamplesPage(QWidget* parent) : QWidget(parent)
{
    SampleGrid = makeGrid(this, {"USID", "Sample Number", "X Coordinate", "Y Coordinate", "Media Type",
                                 "Date Collected"},
                          false);
    SampleGrid->setColumnHidden(0, true);
    AddSampleBtn = new QPushButton("Create", this);
    OpenSampleBtn = new QPushButton("Open", this);
    LinkSampleBtn = new QPushButton("Link", this);
    UnlinkSampleBtn = new QPushButton("Unlink", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddSampleBtn, OpenSampleBtn, LinkSampleBtn, UnlinkSampleBtn}) buttons->addWidget(b);
    buttons->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addWidget(SampleGrid, 1);
    l->addLayout(buttons);
}

void TStationSamplesPage::fill(const std::vector<QString>& usids, const SampleList* samples)
{
    SampleGrid->clearContents();
    SampleGrid->setRowCount(std::max<int>(1, int(usids.size())));
    for (int r = 0; r < int(usids.size()); ++r) {
        const std::shared_ptr<Sample> s = samples ? samples->FindSample(usids[size_t(r)]) : nullptr;
        setCell(SampleGrid, r, 0, usids[size_t(r)]);
        if (!s) continue;
        setCell(SampleGrid, r, 1, s->GetSampleNumber());
        setCell(SampleGrid, r, 2, QString::number(s->GetXCoord(), 'f', 4));
        setCell(SampleGrid, r, 3, QString::number(s->GetYCoord(), 'f', 4));
        setCell(SampleGrid, r, 4, s->GetMediaType());
        setCell(SampleGrid, r, 5, s->GetSampleDate() == 0 ? QString() : shortDateText(s->GetSampleDate()));
    }
    SampleGrid->setEnabled(!usids.empty());
    OpenSampleBtn->setEnabled(!usids.empty());
    UnlinkSampleBtn->setEnabled(!usids.empty());
    if (!usids.empty()) SampleGrid->selectRow(0);
}

QString TStationSamplesPage::selectedUSID() const
{
    if (!SampleGrid->isEnabled()) return {};
    const int row = SampleGrid->currentRow();
    return row < 0 ? QString() : cell(SampleGrid, row, 0);
}

QStringList TStationSamplesPage::sampleNumbers() const
{
    QStringList numbers;
    for (int r = 0; r < SampleGrid->rowCount(); ++r) numbers << cell(SampleGrid, r, 1);
    return numbers;
}

// ------------------------------------------------------------ Tasks

TStationTasksPage::TStationTasksPage(QWidget* parent) : QWidget(parent)
{
    TaskGrid = makeGrid(this, {"Name", "Status", "Priority", "Start Date", "Reoccurring", "ID"}, false);
    auto* l = new QVBoxLayout(this);
    l->addWidget(TaskGrid);
}

int TStationTasksPage::fill(const std::vector<int>& scheduleIDs, const TaskList* tasks)
{
    TaskGrid->clearContents();
    std::vector<SAMPLESPACE::TTaskData> found;
    for (int id : scheduleIDs)
        if (const std::shared_ptr<Task> t = tasks ? tasks->FindTask(QString::number(id)) : nullptr)
            found.push_back(t->GetData());
    TaskGrid->setRowCount(std::max<int>(1, int(found.size())));
    for (int r = 0; r < int(found.size()); ++r) {
        const auto& t = found[size_t(r)];
        const QString cells[] = {t.TaskName,  t.Status, t.Priority, shortDateText(t.StartDate),
                                 t.Reoccurring ? "Yes" : "No", QString::number(t.ScheduleID)};
        for (int c = 0; c < 6; ++c) setCell(TaskGrid, r, c, cells[c]);
    }
    return int(found.size());
}

}  // namespace tavo
