/*
 * Fills a menu from column entries of a GridView's model, one checkable action per column,
 * carrying the column number as data and its width in m_widths. Ticking only flips the boxes;
 * apply() then hands each box's state and width to the grid. build must come before apply, because
 * apply acts only on columns found in m_widths.
 */
#include "platform/gui/grid/ColumnMenu.h"

#include "platform/gui/grid/GridView.h"

#include <QMouseEvent>

namespace tavo::grid {

ColumnMenu::ColumnMenu(GridView* grid, QWidget* parent) : QMenu(parent), m_grid(grid) {}

void ColumnMenu::build(const std::vector<Entry>& entries)
{
    clear();
    m_widths.clear();
    const auto& columns = m_grid->model()->columns();
    for (const Entry& e : entries) {
        // Entries whose column the model does not have are dropped.
        if (e.Column < 0 || e.Column >= int(columns.size())) continue;
        QAction* a = addAction(columns[size_t(e.Column)].Header);
        a->setCheckable(true);
        a->setChecked(true);
        a->setData(e.Column);
        m_widths[e.Column] = e.Width;
    }
}

void ColumnMenu::syncTicks()
{
    for (QAction* a : actions()) a->setChecked(m_grid->isColumnShown(a->data().toInt()));
}

void ColumnMenu::apply()
{
    for (QAction* a : actions()) {
        const int c = a->data().toInt();
        const auto width = m_widths.find(c);
        // Actions that build did not make have no width and are left alone.
        if (width == m_widths.end()) continue;
        m_grid->setColumnShown(c, a->isChecked());
        // The width is only given back to ticked columns; unticked ones are just hidden.
        if (a->isChecked()) m_grid->table()->setColumnWidth(c, width->second);
    }
}

void ColumnMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // Toggling here without passing the release to QMenu keeps the menu open; toggle() does not
    // emit triggered.
    if (QAction* a = actionAt(event->position().toPoint()); a && a->isCheckable()) {
        a->toggle();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

}  // namespace tavo::grid
