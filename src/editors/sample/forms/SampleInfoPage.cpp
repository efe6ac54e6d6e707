/*
 * Shows and edits the general fields of one sample record on the Information tab. A table of row
 * definitions drives a label and value grid, and a second grid holds the collected dates and
 * times, rebuilt by relayout to the rows that the Continuous and Specify Time answers call for.
 * fill copies a TSampleData into the controls, and gather reads them back into a copy that
 * replaces the caller's record only when every cell is accepted. While code writes into the
 * controls, m_filling is raised so that the change handlers neither emit changed nor rebuild the
 * collected grid. fillDropDowns gives the cells their editors, and the show, prepare and preset
 * methods put a station, task or defaults on screen.
 */
#include "editors/sample/forms/SampleInfoPage.h"

#include "data/AccessRule.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "app/VeskMessage.h"
#include "lists/TAVOLists.h"
#include "platform/gui/ReadOnlyLook.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <variant>

namespace tavo {

using SAMPLESPACE::TSampleData;
using grid::CellKind;

namespace {

using Member = std::variant<std::monostate, QString TSampleData::*, bool TSampleData::*, double TSampleData::*,
                            int TSampleData::*, std::optional<double> TSampleData::*,
                            std::optional<int> TSampleData::*, std::optional<bool> TSampleData::*>;
using ItemsOf = QStringList (*)(const TAVOLists&);

// Items for the rows holding a bool or optional bool. fill writes these exact texts, and gather
// treats only "Yes" as true.
QStringList yesNo(const TAVOLists&) { return {"No", "Yes"}; }
// Copies a list's strings, in their order, into the items of a drop-down cell.
QStringList fromList(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

// One row of the information grid: its header, the cell editor, the record
// member it shows and, for drop-downs, where the items come from.
struct InfoRowDef {
    // Label text for column 0 of the row.
    const char* Header;
    // The cell editor kind that fillDropDowns gives to column 1.
    CellKind Kind;
    // The record member shown in column 1. monostate matches none of the branches in fill and
    // gather, so such a row is left to code of its own.
    Member Field;
    // Null means the cell editor gets an empty item list.
    ItemsOf Items = nullptr;
};

// An entry's position is its grid row: the constructor, fillDropDowns, fill and gather all index
// this vector by row number. Reordering it therefore moves each member to another row, and the
// named row constants used on InfoGrid must follow.
const std::vector<InfoRowDef>& infoRows()
{
    // Built once, on first use, and shared by every page.
    static const std::vector<InfoRowDef> rows = {
        {"Sample Type:", CellKind::Combo, &TSampleData::SampleType,
         [](const TAVOLists& l) { return fromList(l.SampleTypes); }},
        {"Continuous:", CellKind::Combo, &TSampleData::Continuous, yesNo},
        {"Required for Permit:", CellKind::Combo, &TSampleData::PermitRequired, yesNo},
        {"Purpose:", CellKind::Memo, &TSampleData::Purpose},
        {"Location:", CellKind::Memo, &TSampleData::Location},
        {"X Coordinate:", CellKind::Float, &TSampleData::XCoord},
        {"Y Coordinate:", CellKind::Float, &TSampleData::YCoord},
        {"Elevation:", CellKind::Float, &TSampleData::Elevation},
        {"Collection Method:", CellKind::Combo, &TSampleData::CaptureMethod,
         [](const TAVOLists& l) { return fromList(l.CaptureMethods); }},
        {"Methodology:", CellKind::Combo, &TSampleData::Methodology,
         [](const TAVOLists& l) {
             // Only each methodology's name becomes an item.
             QStringList out;
             for (const auto& m : l.Methodologies) out << m.MethodName;
             return out;
         }},
        {"Variances:", CellKind::Memo, &TSampleData::Variances},
        {"Sampling Result:", CellKind::Combo, &TSampleData::SamplingResult,
         [](const TAVOLists& l) { return fromList(l.SamplingResults); }},
        // Its choices carry the companies' IDs (fillDropDowns).
        {"Sampling Company:", CellKind::Combo, std::monostate{}},
        {"Sources of Environmental Risk:", CellKind::Memo, &TSampleData::RiskSource},
        {"Weather:", CellKind::Memo, &TSampleData::Weather},
        {"Rurir Comments:", CellKind::Memo, &TSampleData::FieldComments},
        {"Additional Comments:", CellKind::Memo, &TSampleData::Additional},
        {"Number of Composites:", CellKind::Integer, &TSampleData::NumberComposites},
    };
    // Holds one entry for each of the InfoRowCount rows the grid is given.
    return rows;
}

// A label + value grid: no header row, the labels read-only.
grid::GridView* makeSheetGrid(QWidget* parent, const QString& valueHeader = "Value")
{
    // Created as a child of parent, so the Qt parent owns it.
    auto* g = new grid::GridView(parent);
    // The label column is read-only and 220 wide; only the value column can be edited.
    g->setColumns({{.Header = "Field", .Width = 220, .ReadOnly = true}, {.Header = valueHeader, .Width = 300}});
    // Hiding the header leaves only label and value rows visible.
    g->table()->horizontalHeader()->hide();
    // The value column takes the spare width.
    g->table()->horizontalHeader()->setStretchLastSection(true);
    return g;
}

}  // namespace

// Builds the controls, lays them out, and wires the grids and boxes to the change handlers.
TSampleInfoPage::TSampleInfoPage(QWidget* parent) : SamplePage(parent)
{
    StationEdit = new QLineEdit(this);
    StationEdit->setReadOnly(true);
    // Read-only alone keeps the text selectable; showAsReadOnly is applied as well.
    showAsReadOnly(StationEdit);
    StationEdit->setToolTip(
        "If the sample is associated with a station, the station will be shown. This can not be edited.");
    TaskCombo = new QComboBox(this);
    TaskCombo->setToolTip("If the sample is associated with a task, the task will be shown. This can not be edited");
    // The task row stays hidden until setTaskItems has names to show.
    TaskCombo->hide();

    InfoGrid = makeSheetGrid(this);
    // One grid row per entry of infoRows, labelled with its Header.
    InfoGrid->model()->setRowCount(InfoRowCount);
    for (int r = 0; r < InfoRowCount; ++r) InfoGrid->model()->setText(r, 0, infoRows()[size_t(r)].Header);

    ElevUnitsCombo = new QComboBox(this);
    ElevUnitsCombo->addItems({"feet", "meters"});
    // No unit is chosen at first. gather leaves ElevUnits unchanged while the index is -1.
    ElevUnitsCombo->setCurrentIndex(-1);

    CollectedCheckBox = new QCheckBox("Collected", this);
    CollectedCheckBox->setToolTip("This should be checked if the sample has been collected");
    CollectedGrid = makeSheetGrid(this);
    // The column set again, with a narrower read-only label column for these side grids.
    CollectedGrid->setColumns({{.Header = "Field", .Width = 120, .ReadOnly = true}, {.Header = "Value"}});
    UploadedCheckBox = new QCheckBox("Sample Uploaded", this);
    UploadedCheckBox->setToolTip("This will be checked if the sample has been uploaded");
    // Mouse and focus are both shut out, so only showUploaded changes the tick.
    UploadedCheckBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    UploadedCheckBox->setFocusPolicy(Qt::NoFocus);
    UploadedGrid = makeSheetGrid(this);
    UploadedGrid->setColumns({{.Header = "Field", .Width = 120, .ReadOnly = true}, {.Header = "Value"}});
    UploadedGrid->model()->setRowCount(1);
    UploadedGrid->model()->setText(0, 0, "Date Uploaded:");
    // The date uploaded is shown, never edited.
    UploadedGrid->setReadOnly(true);
    for (grid::GridView* g : {CollectedGrid, UploadedGrid}) {
        g->table()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->table()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Tall enough for exactly its one row plus the frame above and below.
    UploadedGrid->setFixedHeight(UploadedGrid->table()->verticalHeader()->defaultSectionSize() +
                                 2 * UploadedGrid->table()->frameWidth() + 2);
    // Shown only by showUploaded for an uploaded sample.
    UploadedGrid->hide();

    UWIDEdit = new QLineEdit(this);
    UWIDEdit->setReadOnly(true);
    UWIDEdit->setToolTip("If a boring or well has been associated with the sample it is shown here.");
    // Not connected here; the button only gets its text.
    UWIDBtn = new QPushButton("Link", this);

    auto* top = new QFormLayout;
    top->addRow("Station:", StationEdit);
    m_taskLabel = new QLabel("Task:", this);
    m_taskLabel->hide();
    top->addRow(m_taskLabel, TaskCombo);
    auto* elevRow = new QHBoxLayout;
    elevRow->addWidget(new QLabel("Elevation units:", this));
    elevRow->addWidget(ElevUnitsCombo);
    elevRow->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(CollectedCheckBox);
    right->addWidget(CollectedGrid, 1);
    right->addWidget(UploadedCheckBox);
    right->addWidget(UploadedGrid);
    auto* boring = new QHBoxLayout;
    boring->addWidget(new QLabel("Associated Boring/Well:", this));
    boring->addWidget(UWIDEdit, 1);
    boring->addWidget(UWIDBtn);
    right->addLayout(boring);
    right->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(InfoGrid, 1);
    left->addLayout(elevRow);

    // The left column gets three parts of the width and the right column two.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Gives the collected grid rows and editors before any sample is filled in.
    relayout(CollectedLayout::ContinuousWithTime);

    // Only changes to a cell's value count; other role changes are ignored. The handler runs
    // through guarded.
    connect(InfoGrid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& i, const QModelIndex&, const QList<int>& roles) {
                if (grid::valueRolesTouched(roles)) guarded([this, i] { infoCellChanged(i.row()); });
            });
    connect(CollectedGrid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& i, const QModelIndex&, const QList<int>& roles) {
                if (grid::valueRolesTouched(roles)) guarded([this, i] { collectedCellChanged(i.row()); });
            });
    // An edit, or nothing while a fill is running.
    connect(ElevUnitsCombo, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(CollectedCheckBox, &QCheckBox::toggled, this, [this] { guarded([this] { CollectedCheckBoxClick(); }); });
    // A borehole linked through setBorehole marks the page as changed.
    connect(UWIDEdit, &QLineEdit::textChanged, this, [this] { edited(); });
}

// Reports a user's change. Writes made by fill, prepare or preset leave the form clean.
void TSampleInfoPage::edited()
{
    if (!m_filling) emit changed();
}

// Must run before fill, because a cell shows its value through the editor set here. Every row's
// editor is replaced, and rows with no Items get an empty list.
void TSampleInfoPage::fillDropDowns(const TAVOLists& lists)
{
    m_filling = true;
    for (int r = 0; r < InfoRowCount; ++r) {
        const InfoRowDef& def = infoRows()[size_t(r)];
        InfoGrid->model()->setCellEditor(r, 1, {def.Kind, def.Items ? def.Items(lists) : QStringList()});
    }
    // Companies may share a name: each choice carries its company's ID.
    grid::CellEditor companies{CellKind::Combo, {}};
    // Items and ItemData stay parallel: entry i is the name and ID of the same contractor.
    for (const auto& c : lists.Contractors) {
        companies.Items << c.CompanyName;
        companies.ItemData << c.CompanyID;
    }
    // Replaces the empty drop-down that the loop gave this row, since its definition has no Items.
    InfoGrid->model()->setCellEditor(SamplingCompanyRow, 1, companies);
    m_filling = false;
}

// While m_filling is set, the toggled handler only hides the collected grid and reports no change.
void TSampleInfoPage::reset()
{
    m_filling = true;
    StationEdit->clear();
    StationEdit->setEnabled(false);
    TaskCombo->setEnabled(false);
    CollectedCheckBox->setChecked(false);
    CollectedGrid->hide();
    m_filling = false;
}

// The combo shows the task names sorted, with the first one selected, or nothing when the list is
// empty.
void TSampleInfoPage::setTaskItems(const QStringList& names, bool readOnlyLook)
{
    QStringList sorted = names;
    sorted.sort();
    TaskCombo->clear();
    TaskCombo->addItems(sorted);
    TaskCombo->setCurrentIndex(sorted.isEmpty() ? -1 : 0);
    showAsReadOnly(TaskCombo, readOnlyLook);
    TaskCombo->setVisible(true);
    m_taskLabel->setVisible(true);
}

namespace {
// A station the project's list lacks (one stored since the project opened,
// by another program or an import) as the database stores it; null when it
// is not stored, or cannot be read (told).
std::shared_ptr<Station> storedStation(AppContext& ctx, const QString& stationID)
{
    // Checks first that the station exists, so a missing one costs no load. A database error is
    // shown and gives null.
    try {
        if (!ctx.ProjectDatabase.scalar("SELECT 1 FROM \"TA_Station\" WHERE \"StationID\" = ?1 LIMIT 1", {stationID}))
            return nullptr;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadDetails()", e);
        return nullptr;
    }
    SAMPLESPACE::TStationData d;
    d.StationID = stationID;
    // The station starts with only its ID, and LoadDetails reads the rest. A failed load gives
    // null.
    auto station = std::make_shared<Station>(ctx.ProjectDatabase, ctx.CurrentHeader.ProjectID, std::move(d));
    return station->LoadDetails() ? station : nullptr;
}
}  // namespace

// Looks in the open project's list first, then in the database. When neither holds the station, or
// no project is open, the station and task rows stay as reset left them.
void TSampleInfoPage::showStation(AppContext& ctx, const QString& stationID)
{
    if (!ctx.ActiveProject) return;
    std::shared_ptr<Station> station = ctx.ActiveProject->GetStationList().FindStation(stationID);
    if (!station) station = storedStation(ctx, stationID);
    if (!station) return;
    // A station or task closed to the user is named as the station editor
    // names it.
    StationEdit->setEnabled(true);
    StationEdit->setText(shownStationName(*station, ctx.PersonnelID, ctx.AccessLevel));
    const SAMPLESPACE::TStationData s = station->GetData();
    // A station with no tasks, or no loaded schedule, leaves the task row hidden.
    if (s.ScheduleIDs.empty() || !ctx.TaskSchedule) return;
    QStringList names;
    for (std::int64_t id : s.ScheduleIDs)
        if (auto task = ctx.TaskSchedule->GetTaskList().FindTask(QString::number(id)))
            names << shownTaskName(*task, ctx.PersonnelID, ctx.AccessLevel);
    // The names of tasks that cannot be found are left out. With fewer than two tasks the combo
    // gets the read-only look; with two or more it keeps the normal one.
    setTaskItems(names, s.ScheduleIDs.size() < 2);
}

// A schedule ID below 1 means the sample has no task.
void TSampleInfoPage::showTask(AppContext& ctx, std::int64_t scheduleID)
{
    if (!ctx.TaskSchedule || scheduleID < 1) return;
    auto task = ctx.TaskSchedule->GetTaskList().FindTask(QString::number(scheduleID));
    if (!task) return;
    // A task closed to the user is named as the station editor names it.
    TaskCombo->setEnabled(true);
    setTaskItems({shownTaskName(*task, ctx.PersonnelID, ctx.AccessLevel)}, true);
}

// Fills the defaults of a new sample. The collection method is preset only when the sample comes
// from a station.
void TSampleInfoPage::prepareNew(const QString& methodology, const QString& variances, const QString& captureMethod,
                                 bool fromStation, std::optional<double> x, std::optional<double> y)
{
    m_filling = true;
    auto* m = InfoGrid->model();
    if (fromStation) m->setText(CollectionMethodRow, 1, captureMethod);
    // A new sample starts as not continuous, which selects the collected layout below.
    m->setText(ContinuousRow, 1, "No");
    m->setText(MethodologyRow, 1, methodology);
    m->setText(VariancesRow, 1, variances);
    // A missing coordinate leaves its cell empty.
    m->setValue(XCoordRow, 1, x ? QVariant(*x) : QVariant());
    m->setValue(YCoordRow, 1, y ? QVariant(*y) : QVariant());
    setCompositeShown(true);  // every row until a sample type is chosen
    // Rebuilds the collected grid for Continuous "No" while keeping the current Specify Time
    // answer.
    relayout(collectedLayout("No", CollectedGrid->model()->text(m_rows.SpecifyTime, 1)));
    UWIDEdit->clear();
    showUploaded(false, std::nullopt);
    m_filling = false;
}

void TSampleInfoPage::presetFromTask(double startDate, const QString& startTime, std::optional<bool> permitRequired,
                                     const QString& captureMethod)
{
    m_filling = true;
    auto* m = InfoGrid->model();
    // A permit nobody answered for stays unanswered.
    m->setText(PermitRow, 1, !permitRequired ? QString() : *permitRequired ? "Yes" : "No");
    m->setText(CollectionMethodRow, 1, captureMethod);
    CollectedValues v = collectedValues();
    // A start date of 0 or less means none, and the collected date is kept.
    if (startDate > 0) v.Date = dateOfDayNumber(startDate);
    const auto t = parseTimeText(startTime);
    // Specify Time becomes "Yes" only when the start time parses. Empty or unreadable text gives
    // "No" and no start time.
    v.SpecifyTime = t ? "Yes" : "No";
    v.StartTime = t;
    // The grid gets the target layout first, so the rows for date and start time exist when the
    // values are written.
    relayout(collectedLayout(m->text(ContinuousRow, 1), v.SpecifyTime));
    writeCollected(v);
    m_filling = false;
}

void TSampleInfoPage::presetElevation(std::optional<double> elevation, const QString& units)
{
    m_filling = true;
    // Each part is written only when given, so a missing elevation keeps the cell's value.
    if (elevation) InfoGrid->model()->setValue(ElevationRow, 1, *elevation);
    // A unit not in the list leaves the combo with no unit chosen, since findText gives -1.
    if (!units.isEmpty()) ElevUnitsCombo->setCurrentIndex(ElevUnitsCombo->findText(units));
    m_filling = false;
}

// Needs fillDropDowns to have run.
void TSampleInfoPage::fill(const TSampleData& data)
{
    m_filling = true;
    auto* m = InfoGrid->model();
    for (int r = 0; r < InfoRowCount; ++r) {
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                // Each row is written by its member's type. A bool shows as "Yes" or "No", an
                // empty optional as an empty cell, and a row whose Field is monostate is skipped.
                if constexpr (std::is_same_v<M, QString TSampleData::*>) m->setText(r, 1, data.*member);
                else if constexpr (std::is_same_v<M, bool TSampleData::*>) m->setText(r, 1, data.*member ? "Yes" : "No");
                else if constexpr (std::is_same_v<M, double TSampleData::*>) m->setValue(r, 1, data.*member);
                else if constexpr (std::is_same_v<M, int TSampleData::*>) m->setValue(r, 1, data.*member);
                else if constexpr (std::is_same_v<M, std::optional<double> TSampleData::*>)
                    m->setValue(r, 1, data.*member ? QVariant(*(data.*member)) : QVariant());
                else if constexpr (std::is_same_v<M, std::optional<int> TSampleData::*>)
                    m->setValue(r, 1, data.*member ? QVariant(*(data.*member)) : QVariant());
                else if constexpr (std::is_same_v<M, std::optional<bool> TSampleData::*>)
                    m->setText(r, 1, !(data.*member) ? QString() : *(data.*member) ? "Yes" : "No");
            },
            infoRows()[size_t(r)].Field);
    }
    // The company is chosen by its stored ID. With no ID the cell holds no choice.
    m->setChoice(SamplingCompanyRow, 1,
                 data.SamplingCompanyID ? QVariant(*data.SamplingCompanyID) : QVariant());
    // A stored number of composites has its row whatever the sample type.
    setCompositeShown(data.SampleType == "Composite" || data.NumberComposites.has_value());
    // Empty or unknown units leave no unit chosen.
    ElevUnitsCombo->setCurrentIndex(ElevUnitsCombo->findText(data.ElevUnits));
    UWIDEdit->setText(data.BoreholeName);

    // The collected grid, in the layout it has now; the box then applies the
    // layout the cells call for.
    const bool continuous = continuousSample(data.Continuous);
    const bool collected = data.Collected.value_or(false);
    // This first write puts the Specify Time answer into the grid, because that answer decides the
    // layout chosen below.
    writeCollected(collectedValuesOf(data.SampleDate, data.EndDate, continuous));
    // setChecked emits toggled only on a change. With m_filling set, the handler only shows or
    // hides the grid.
    CollectedCheckBox->setChecked(collected);
    relayout(collectedLayout(m->text(ContinuousRow, 1), CollectedGrid->model()->text(m_rows.SpecifyTime, 1)));
    // Set directly, because no toggled signal fires when the tick already matched.
    CollectedGrid->setVisible(collected);
    // Written again, because the first write dropped any value whose row the old layout lacked.
    // For example, an end date is lost when the old layout had no End Date row.
    writeCollected(collectedValuesOf(data.SampleDate, data.EndDate, continuous));
    showUploaded(data.Uploaded.value_or(false), data.DateUploaded);
    m_filling = false;
}

// The date text is set only for an uploaded sample; otherwise the cell is cleared and the grid
// hidden.
void TSampleInfoPage::showUploaded(bool uploaded, std::optional<double> dateUploaded)
{
    UploadedCheckBox->setChecked(uploaded);
    UploadedGrid->model()->setText(0, 1, uploaded ? storedDateText(dateUploaded) : QString());
    UploadedGrid->setVisible(uploaded);
}

void TSampleInfoPage::setBorehole(const QString& name) { UWIDEdit->setText(name); }

// Returns the first problem found, or an empty string. On a problem, data is left untouched
// because all work is done on the copy d.
QString TSampleInfoPage::gather(TSampleData& data)
{
    QString problem;
    // Open cell editors are committed first. When the info grid fails, the collected grid is not
    // committed.
    if (!InfoGrid->commitEdits(&problem) || !CollectedGrid->commitEdits(&problem)) return problem;
    const CollectedValues collected = collectedValues(&problem);
    if (!problem.isEmpty()) {
        // Moves to the End Time row when the message names "End"; otherwise to the Start Time row.
        CollectedGrid->setCurrentRow(problem.contains("End") ? m_rows.EndTime : m_rows.StartTime, 1);
        return problem;
    }
    TSampleData d = data;
    const auto* m = InfoGrid->model();
    for (int r = 0; r < InfoRowCount; ++r) {
        const QVariant v = m->value(r, 1);
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, QString TSampleData::*>) d.*member = m->text(r, 1);
                else if constexpr (std::is_same_v<M, bool TSampleData::*>) d.*member = m->text(r, 1) == "Yes";
                else if constexpr (std::is_same_v<M, double TSampleData::*>) d.*member = v.isNull() ? 0 : v.toDouble();
                else if constexpr (std::is_same_v<M, int TSampleData::*>) d.*member = v.isNull() ? 0 : v.toInt();
                else if constexpr (std::is_same_v<M, std::optional<double> TSampleData::*>)
                    d.*member = v.isNull() ? std::optional<double>() : std::optional<double>(v.toDouble());
                else if constexpr (std::is_same_v<M, std::optional<int> TSampleData::*>)
                    d.*member = v.isNull() ? std::optional<int>() : std::optional<int>(v.toInt());
                else if constexpr (std::is_same_v<M, std::optional<bool> TSampleData::*>)
                    d.*member = m->text(r, 1).isEmpty() ? std::optional<bool>()
                                                        : std::optional<bool>(m->text(r, 1) == "Yes");
            },
            infoRows()[size_t(r)].Field);
    }
    // The ID of the company chosen (the stored one while left alone).
    const QVariant company = m->choice(SamplingCompanyRow, 1);
    // Left alone, the cell keeps the ID that fill chose.
    d.SamplingCompanyID = company.isNull() ? std::optional<int>() : std::optional<int>(company.toInt());
    // With no unit chosen, the record keeps its stored units.
    if (ElevUnitsCombo->currentIndex() >= 0) d.ElevUnits = ElevUnitsCombo->currentText();
    d.BoreholeName = UWIDEdit->text();
    // The Continuous value just gathered decides how the collected values reach the record's
    // dates.
    applyCollectedDates(d, continuousSample(d.Continuous), collected);
    data = std::move(d);
    return {};
}

bool TSampleInfoPage::collectedTicked() const { return CollectedCheckBox->isChecked(); }
void TSampleInfoPage::setCollectedTicked(bool ticked) { CollectedCheckBox->setChecked(ticked); }
// Read from the grid, so it reflects the last call to setCompositeShown.
bool TSampleInfoPage::compositeRowShown() const { return !InfoGrid->table()->isRowHidden(CompositesRow); }

void TSampleInfoPage::setCompositeShown(bool shown) { InfoGrid->table()->setRowHidden(CompositesRow, !shown); }

// A sample type of "Composite" shows the composites row. So does any other type while that cell
// holds a value; for example, type "Grab" with composites "3" keeps the row.
void TSampleInfoPage::infoCellChanged(int row)
{
    if (row == SampleTypeRow)
        setCompositeShown(InfoGrid->model()->text(row, 1) == "Composite" ||
                          !InfoGrid->model()->text(CompositesRow, 1).isEmpty());
    // A fill chooses its layout itself, so only a user's change of Continuous rebuilds the grid
    // here.
    if (row == ContinuousRow && !m_filling) {
        relayout(collectedLayout(InfoGrid->model()->text(row, 1), CollectedGrid->model()->text(m_rows.SpecifyTime, 1)));
    }
    edited();
}

// Ignored while filling, so that relayout's own writes neither rebuild the grid again nor count as
// edits.
void TSampleInfoPage::collectedCellChanged(int row)
{
    if (m_filling) return;
    // A new Specify Time answer adds or removes the time rows.
    if (row == m_rows.SpecifyTime)
        relayout(collectedLayout(InfoGrid->model()->text(ContinuousRow, 1), CollectedGrid->model()->text(row, 1)));
    edited();
}

// Visibility always follows the tick. The rebuild and the changed signal happen only outside a
// fill.
void TSampleInfoPage::CollectedCheckBoxClick()
{
    CollectedGrid->setVisible(CollectedCheckBox->isChecked());
    if (m_filling) return;
    relayout(collectedLayout(InfoGrid->model()->text(ContinuousRow, 1),
                             CollectedGrid->model()->text(m_rows.SpecifyTime, 1)));
    emit changed();
}

// Reads the collected grid in its current layout. A row at or past the row count reads as empty.
CollectedValues TSampleInfoPage::collectedValues(QString* problem) const
{
    const auto* m = CollectedGrid->model();
    const int rows = m->rowCount();
    auto dateAt = [&](int row) -> std::optional<QDate> {
        if (row >= rows) return std::nullopt;
        const QVariant v = m->value(row, 1);
        if (v.isNull()) return std::nullopt;
        // Date cells hold day numbers, which are turned back into dates.
        return dateOfDayNumber(v.toDouble());
    };
    auto timeAt = [&](int row, const char* label) -> std::optional<QTime> {
        if (row >= rows) return std::nullopt;
        const QString text = m->text(row, 1).trimmed();
        if (text.isEmpty()) return std::nullopt;
        auto t = parseTimeText(text);
        // Only the first bad time is reported. The bad cell still reads as no time.
        if (!t && problem && problem->isEmpty()) *problem = badCellMessage(label, "a time such as 10:30");
        return t;
    };
    CollectedValues v;
    v.Date = dateAt(m_rows.Date);
    v.EndDate = dateAt(m_rows.EndDate);
    v.SpecifyTime = m_rows.SpecifyTime < rows ? m->text(m_rows.SpecifyTime, 1) : QString();
    // A layout without an End Date row labels its single time "Sample Time:".
    v.StartTime = timeAt(m_rows.StartTime, m_rows.EndDate == kNoRow ? "Sample Time:" : "Start Time:");
    v.EndTime = timeAt(m_rows.EndTime, "End Time:");
    return v;
}

// Writes every value into the rows the layout has. Values without a row are dropped, and a missing
// time becomes empty text.
void TSampleInfoPage::writeCollected(const CollectedValues& v)
{
    auto* m = CollectedGrid->model();
    auto put = [&](int row, const QVariant& value) {
        if (row < m->rowCount()) m->setValue(row, 1, value);
    };
    put(m_rows.Date, v.Date ? QVariant(toDayNumber(*v.Date)) : QVariant());
    put(m_rows.EndDate, v.EndDate ? QVariant(toDayNumber(*v.EndDate)) : QVariant());
    put(m_rows.SpecifyTime, v.SpecifyTime);
    put(m_rows.StartTime, v.StartTime ? timeText(*v.StartTime) : QString());
    put(m_rows.EndTime, v.EndTime ? timeText(*v.EndTime) : QString());
}

// Rebuilds the collected grid for target and carries over the values that still have a row.
// m_filling is restored afterwards, so a fill in progress stays in progress.
void TSampleInfoPage::relayout(CollectedLayout target)
{
    const bool wasFilling = m_filling;
    m_filling = true;
    // Read before the rows are cleared, because clearing discards the cell values.
    const CollectedValues present = collectedValues();
    auto* m = CollectedGrid->model();
    const QStringList labels = collectedLabels(target);
    // Clearing to 0 before resizing means no cell of the old layout survives into the new one.
    m->setRowCount(0);
    m->setRowCount(int(labels.size()));
    m_layout = target;
    // The row indexes must match target before the values are written back.
    m_rows = collectedRows(target);
    for (int r = 0; r < labels.size(); ++r) m->setText(r, 0, labels[r]);
    for (int r : {m_rows.Date, m_rows.EndDate})
        if (r < m->rowCount()) m->setCellEditor(r, 1, {CellKind::Date, {}});
    for (int r : {m_rows.StartTime, m_rows.EndTime})
        if (r < m->rowCount()) m->setCellEditor(r, 1, {CellKind::Time, {}});
    if (m_rows.SpecifyTime < m->rowCount()) m->setCellEditor(m_rows.SpecifyTime, 1, {CellKind::Combo, {"No", "Yes"}});
    writeCollected(present);
    const int rowHeight = CollectedGrid->table()->verticalHeader()->defaultSectionSize();
    // Fits the height to the rows. For example, 4 rows 30 high with a frame of 1 give 120 + 2 + 5
    // = 127.
    CollectedGrid->setFixedHeight(rowHeight * int(labels.size()) + 2 * CollectedGrid->table()->frameWidth() + 5);
    m_filling = wasFilling;
}

}  // namespace tavo
