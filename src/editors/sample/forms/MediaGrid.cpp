/*
 * A header-less GridView with value and units columns that sizes itself to exactly its visible
 * rows and reports value edits cell by cell through edited. Writes made through setValueText and
 * setUnitsText run under Filling: they still refresh the rows but emit no edited. The optional
 * m_shown predicate decides which rows show, and refreshRows recomputes them and the height after
 * each value change. selectValue and revealPage bring a value cell into view across tab pages and
 * an enclosing scroll area.
 */
#include "editors/sample/forms/MediaGrid.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QTabWidget>

namespace tavo {

MediaGrid::MediaGrid(QWidget* parent) : grid::GridView(parent)
{
    table()->horizontalHeader()->hide();
    table()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table()->setWordWrap(false);
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
        // A new editor, colour or hint of a cell is no edit of its value.
        if (!grid::valueRolesTouched(roles)) return;
        // Rows and height are refreshed even while filling, so programmatic writes keep the grid
        // sized.
        refreshRows();
        if (m_filling > 0) return;
        // One edited per cell of the changed range: rows 1 to 2 of column 1 give two signals.
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c) emit edited(r, c);
    });
}

void MediaGrid::setValueText(int row, const QString& text)
{
    Filling f(*this);
    model()->setText(row, grid::kSheetValueColumn, text);
}

void MediaGrid::setUnitsText(int row, const QString& text)
{
    Filling f(*this);
    model()->setText(row, grid::kSheetUnitsColumn, text);
}

void MediaGrid::fitColumns()
{
    QHeaderView* h = table()->horizontalHeader();
    h->setSectionResizeMode(grid::kSheetValueColumn, QHeaderView::Stretch);
}

void MediaGrid::refreshRows()
{
    // Frames plus one default row height per shown row. With a frame of 1 and three shown rows of
    // 30, the height is 2 + 90 = 92. Both table and grid are fixed to it, and the grid's scroll
    // bar is off, so an enclosing page scrolls instead.
    int height = 2 * table()->frameWidth();
    for (int r = 0; r < model()->rowCount(); ++r) {
        // Without an m_shown predicate every row is shown.
        const bool shown = !m_shown || m_shown(r);
        table()->setRowHidden(r, !shown);
        if (shown) height += table()->verticalHeader()->defaultSectionSize();
    }
    table()->setFixedHeight(height);
    setFixedHeight(height);
}

void MediaGrid::selectValue(int row)
{
    // The page is made current and the grid shown before the cell is selected and focused.
    revealPage(this);
    show();
    setCurrentRow(row, grid::kSheetValueColumn);
    table()->setFocus();
    // Scrolled into view on a page taller than its window.
    const QRect cell = table()->visualRect(model()->index(row, grid::kSheetValueColumn));
    // Only the nearest enclosing QScrollArea with a widget is scrolled.
    for (QWidget* a = parentWidget(); a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a); area && area->widget()) {
            const QPoint at = table()->viewport()->mapTo(area->widget(), cell.center());
            area->ensureVisible(at.x(), at.y());
            break;
        }
}

void revealPage(QWidget* page)
{
    // A tab widget keeps its pages in a stacked widget of its own.
    for (QWidget* w = page; w; w = w->parentWidget()) {
        // Each ancestor is tried as a page: its parent is the tab widget's stack, whose parent is
        // the tab widget. indexOf confirms it is one of that widget's pages, so nested tab widgets
        // are each switched, innermost first.
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
    }
}

}  // namespace tavo
