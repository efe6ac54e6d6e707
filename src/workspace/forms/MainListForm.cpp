#include "workspace/forms/MainListForm.h"

#include "data/Project.h"
#include "platform/grid/LayoutText.h"
#include "platform/gui/grid/ColumnMenu.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Prompt.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/MainShell.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo {

namespace {
// The smallest window a stored layout may give the list.
const QSize kMinimumWindow(200, 120);

// The main window shows its child windows maximized: the one in front is,
// and one behind it comes to the front maximized. The frame's own
// geometry while it waits behind is not what the user is shown.
bool shownMaximized(const QWidget* frame)
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(frame);
    if (!sub) return false;
    if (sub->isMaximized()) return true;
    const QMdiArea* area = sub->mdiArea();
    const QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
    return active && active != sub && active->isMaximized();
}
}  // namespace

TMainListForm::TMainListForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Projects");
    resize(1142, 627);
    ProjectListGrid = new grid::GridView(this);
    m_rowMaker = new QTimer(this);
    m_rowMaker->setInterval(0);
    connect(m_rowMaker, &QTimer::timeout, this, [this] {
        // About 2,000 rows take a few milliseconds: the window stays responsive.
        if (!ProjectListGrid->model()->makeWaitingRows(2000)) m_rowMaker->stop();
    });
    ProjectListGrid->setReadOnly(true, false);
    QTableView* table = ProjectListGrid->table();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Columns keep their places: the layout text stores widths alone.
    table->horizontalHeader()->setSectionsMovable(false);
    table->verticalHeader()->setDefaultSectionSize(28);
    // The first column takes the width that the others leave.
    ProjectListGrid->setStretchColumn(0);

    ColumnPopupMenu = new grid::ColumnMenu(ProjectListGrid, this);
    connect(ColumnPopupMenu, &QMenu::aboutToHide, this, [this] { guarded([this] { ColumnPopupMenuMenuHide(); }); });

    connect(ProjectListGrid, &grid::GridView::rowDoubleClicked, this,
            [this](int row) { guarded([this, row] { ProjectListGridDblClick(row); }); });
    connect(ProjectListGrid, &grid::GridView::filterEntryChosen, this,
            [this](int column, int entry) { guarded([this, column, entry] { ProjectListGridFilterSelect(column, entry); }); });
    ProjectListGrid->setColumnMenuHandler(
        [this](int column, const QPoint& global) { ProjectListGridRightClickCell(column, global); });

    AskFilter = [this](const FilterQuestion& q) -> std::optional<std::pair<QString, QString>> {
        TFilterEntryForm dialog(this);
        dialog.Prepare(q);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return std::pair{dialog.FirstText(), dialog.SecondText()};
    };

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ProjectListGrid);

    // Every save of a station or sample, on whatever road, shows in the list
    // at once: its row follows what was stored, and leaves when its rights
    // now close it to the user. The context may outlive the window.
    m_ctx.RecordStored = [self = QPointer<TMainListForm>(this)](RecordKind kind, const QString& key) {
        if (!self) return;
        if (kind == RecordKind::Sample) self->RefreshSampleIfShowing(key);
        else if (kind == RecordKind::Station) self->RefreshStationIfShowing(key);
    };
}

void TMainListForm::Load(int kind)
{
    SaveViewState();
    CurrentList = kind;
    fill(kind);
    if (QString* text = listLayoutSetting(m_ctx.Prefs, kind)) restoreLayout(*text);
    selectFirstShownRow();
}

void TMainListForm::ReloadIfShowing(int kind)
{
    if (CurrentList != kNone && CurrentList == kind) Load(kind);
}

void TMainListForm::RefreshSampleIfShowing(const QString& usid)
{
    if (CurrentList != kSamples) return;
    const Project* project = m_ctx.ProjectOpen ? m_ctx.ActiveProject.get() : nullptr;
    if (!project) return;
    std::optional<std::vector<QVariant>> values;
    try {
        ListDetails details = readSampleListDetails(m_ctx.ProjectDatabase, usid);
        details.ClosedStations = m_ctx.ActiveProject->closedRecords(m_ctx.PersonnelID, m_ctx.AccessLevel).Stations;
        values = sampleListRowOf(project->Samples, project->Stations, details, usid, m_ctx.PersonnelID,
                                 m_ctx.AccessLevel);
    } catch (const db::DbError&) {
        // The rule cannot be asked: the whole list is read again, and tells.
        Load(kSamples);
        return;
    }
    showRecordRow(kSamples, usid, values);
}

void TMainListForm::RefreshStationIfShowing(const QString& stationID)
{
    if (CurrentList != kStations) return;
    Project* project = m_ctx.ProjectOpen ? m_ctx.ActiveProject.get() : nullptr;
    if (!project) return;
    std::optional<std::vector<QVariant>> values;
    try {
        // The shared answer, read again since the save changed the database.
        const std::shared_ptr<Station> station = project->Stations.FindStation(stationID);
        if (station && !project->closedRecords(m_ctx.PersonnelID, m_ctx.AccessLevel).station(stationID))
            values = stationListRow(station->GetData());
    } catch (const db::DbError&) {
        Load(kStations);
        return;
    }
    showRecordRow(kStations, stationID, values);
}

int TMainListForm::rowOfKey(int kind, const QString& key) const
{
    const grid::GridModel* model = ProjectListGrid->model();
    const int column = listKeyColumn(kind);
    // Rows are found by their keys without making the rows not yet shown.
    for (int r = 0; r < model->rowCount(); ++r) {
        const int from = m_rowKey ? model->madeFrom(r) : -1;
        if ((from >= 0 ? m_rowKey(from) : model->value(r, column).toString()) == key) return r;
    }
    return -1;
}

void TMainListForm::showRecordRow(int kind, const QString& key, const std::optional<std::vector<QVariant>>& values)
{
    grid::GridModel* model = ProjectListGrid->model();
    int row = rowOfKey(kind, key);
    if (!values) {
        if (row >= 0) model->removeRowAt(row);
        return;
    }
    if (row < 0) row = model->appendRow();
    for (int c = 0; c < model->columnCount() && c < int(values->size()); ++c)
        if (!model->setValue(row, c, (*values)[size_t(c)])) model->setValue(row, c, QVariant());
}

void TMainListForm::fill(int kind)
{
    setWindowTitle(listCaption(kind));
    m_entries = listFilterEntries(kind);
    QStringList names;
    for (const FilterEntry& e : m_entries) names << e.Name;
    // New columns come with no filter and every filter cell reading "Filter".
    ProjectListGrid->setFilterDropDowns(names, "(All)");
    ProjectListGrid->setColumns(listColumns(kind));
    ProjectListGrid->setFilterRowVisible(true);

    // Ticking a column again gives it its fill width.
    std::vector<grid::ColumnMenu::Entry> boxes;
    const auto& cols = ProjectListGrid->model()->columns();
    for (int c = 0; c < int(cols.size()); ++c)
        if (listColumnHideable(kind, c)) boxes.push_back({c, cols[size_t(c)].Width});
    ColumnPopupMenu->build(boxes);

    // A row's values are made when the grid first reads it.
    ListRowSource source = listSourceOrTell(kind, m_ctx);
    m_rowKey = std::move(source.Key);
    ProjectListGrid->model()->setRows(source.Count, std::move(source.Make));
    m_rowMaker->start();
}

void TMainListForm::restoreLayout(const QString& text)
{
    const LayoutRestore r = readLayoutText(text);
    if (!r.found) return;
    // The window numbers that were read, kept inside the frame; a window
    // shown maximized stays so.
    if (QWidget* frame = parentWidget(); frame && !shownMaximized(frame)) {
        const QRect wanted = restoredGeometry(frame->geometry(), r);
        const QWidget* area = frame->parentWidget();
        frame->setGeometry(area ? placeInsideFrame(wanted, area->size(), kMinimumWindow) : wanted);
    }
    // Widths only from a text of this grid's columns: another count would
    // shift them onto the wrong columns and could show the key column.
    const auto& columns = ProjectListGrid->model()->columns();
    if (r.columns && r.columns->widths.size() == qsizetype(columns.size())) {
        ViewLayout l = *r.columns;
        for (int c = 0; c < l.widths.size(); ++c) {
            l.order[c] = c;
            l.visible[c] = !columns[size_t(c)].Key && l.visible[c];
        }
        ProjectListGrid->applyLayout(l);
    }
    ColumnPopupMenu->syncTicks();
    if (!r.error.isEmpty()) Prompt::current().message(r.error, kApplicationTitle, Prompt::Icon::Error);
}

void TMainListForm::SaveViewState()
{
    QString* text = listLayoutSetting(m_ctx.Prefs, CurrentList);
    if (!text) return;
    // A window that is not on screen has no size the user gave it.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    if (!frame->isVisible()) return;
    QList<int> widths;
    for (int c = 0; c < ProjectListGrid->model()->columnCount(); ++c)
        widths << ProjectListGrid->layoutWidth(c);
    // A window shown maximized is stored with the size it is shown at.
    const QRect shown = shownMaximized(frame) ? QRect(QPoint(0, 0), frame->parentWidget()->size()) : frame->geometry();
    *text = buildLayoutText(widths, shown.width(), shown.height(), shown.y(), shown.x());
    m_ctx.SaveSettings();
}

void TMainListForm::selectFirstShownRow()
{
    for (int r = 0; r < ProjectListGrid->rowCount(); ++r) {
        if (ProjectListGrid->isRowShown(r)) {
            ProjectListGrid->setCurrentRow(r);
            return;
        }
    }
}

void TMainListForm::ProjectListGridDblClick(int row)
{
    if (row < 0 || row >= ProjectListGrid->rowCount()) return;
    const QString key = ProjectListGrid->model()->text(row, listKeyColumn(CurrentList));
    switch (CurrentList) {
    case kProjects: {
        if (!MainForm) return;
        const auto& headers = m_ctx.ProjectHeaders;
        for (size_t i = 0; i < headers.size(); ++i)
            if (headers[i].ProjectID == key) {
                MainForm->OpenProject(int(i));
                return;
            }
        return;
    }
    case kStations:
        if (OpenStation) OpenStation(key);
        return;
    case kSamples:
        if (OpenSample) OpenSample(key);
        return;
    default: return;
    }
}

void TMainListForm::ProjectListGridFilterSelect(int column, int entry)
{
    grid::GridModel* model = ProjectListGrid->model();
    if (column < 0 || column >= model->columnCount()) return;
    if (entry < 0) {
        // The clear entry drops the column's condition.
        model->setFilterCondition(column, QString());
        ProjectListGrid->setFilterCaption(column, "Filter");
        selectFirstShownRow();
        return;
    }
    if (entry >= int(m_entries.size())) return;
    const FilterEntry& e = m_entries[size_t(entry)];
    const grid::FilterType type = grid::filterTypeOf(model->columns()[size_t(column)].Kind);
    const FilterQuestion q = filterQuestion(e.Name, type);
    FilterChoice choice = filterChoice(e);
    if (q.Ask) {
        const auto typed = AskFilter ? AskFilter(q) : std::nullopt;
        // Cancel keeps the column's condition and caption as they were.
        if (!typed) return;
        choice = filterChoice(e, type, typed->first, typed->second);
    }
    model->setFilterCondition(column, choice.Condition);
    ProjectListGrid->setFilterCaption(column, choice.Caption);
    selectFirstShownRow();
}

void TMainListForm::ProjectListGridRightClickCell(int, const QPoint& global)
{
    if (!ColumnPopupMenu->isEmpty()) ColumnPopupMenu->popup(global);
}

void TMainListForm::ColumnPopupMenuMenuHide() { ColumnPopupMenu->apply(); }

}  // namespace tavo
