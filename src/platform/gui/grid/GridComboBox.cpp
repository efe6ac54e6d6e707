/*
 * Builds a combo box whose model is a QStandardItemModel with several columns and whose popup is a
 * QTableView over that model. setColumns defines the columns and clears every row; addRow appends
 * rows sized to those columns; currentKey and findKey read a chosen key column by row. showPopup
 * sizes the popup to the shown columns and places it below the box, or above it near the screen's
 * bottom.
 */
#include "platform/gui/grid/GridComboBox.h"

#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace tavo::grid {

GridComboBox::GridComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    m_items = new QStandardItemModel(this);
    m_list = new QTableView(this);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setShowGrid(true);
    // The model is set before the view, so setView hands the table that model.
    setModel(m_items);
    setView(m_list);
    setPlaceholderText("Select");
    // No row chosen, so the placeholder shows.
    setCurrentIndex(-1);
}

void GridComboBox::setColumns(const QList<ComboColumn>& columns, int displayColumn)
{
    m_columns = columns;
    m_displayColumn = displayColumn;
    // clear() drops rows as well as headers, so a new set of columns starts with no rows.
    m_items->clear();
    m_items->setColumnCount(int(columns.size()));
    QStringList heads;
    for (const ComboColumn& c : columns) heads << c.Header;
    m_items->setHorizontalHeaderLabels(heads);
    // The box's text comes from displayColumn, which may be a hidden column.
    setModelColumn(displayColumn);
    for (int c = 0; c < columns.size(); ++c) {
        // A zero width hides the column; other widths are set as given.
        m_list->setColumnHidden(c, columns[c].Width == 0);
        if (columns[c].Width > 0) m_list->setColumnWidth(c, columns[c].Width);
    }
}

void GridComboBox::clearRows()
{
    m_items->removeRows(0, m_items->rowCount());
    setCurrentIndex(-1);
}

void GridComboBox::addRow(const QStringList& cells)
{
    QList<QStandardItem*> row;
    for (int c = 0; c < m_columns.size(); ++c) {
        // Cells beyond the column count are ignored and missing ones are empty.
        auto* item = new QStandardItem(c < cells.size() ? cells[c] : QString());
        item->setTextAlignment(m_columns[c].Align);
        row << item;
    }
    m_items->appendRow(row);
    // The zero-width columns are marked hidden again after each appended row.
    for (int c = 0; c < m_columns.size(); ++c) m_list->setColumnHidden(c, m_columns[c].Width == 0);
}

QString GridComboBox::cell(int row, int column) const
{
    const QStandardItem* i = m_items->item(row, column);
    // An out-of-range row or column, including row -1, gives no item and so an empty text.
    return i ? i->text() : QString();
}

QString GridComboBox::currentKey() const
{
    return m_keyColumn < 0 ? QString() : cell(currentIndex(), m_keyColumn);
}

int GridComboBox::findKey(const QString& key) const
{
    if (m_keyColumn < 0) return -1;
    // The scan runs from the last row down, so with duplicate keys the last matching row wins.
    for (int r = m_items->rowCount() - 1; r >= 0; --r)
        if (cell(r, m_keyColumn) == key) return r;
    return -1;
}

void GridComboBox::setCurrentDisplayText(const QString& text)
{
    const int r = currentIndex();
    if (r < 0) return;
    if (QStandardItem* i = m_items->item(r, m_displayColumn)) i->setText(text);
}

void GridComboBox::showPopup()
{
    int width = 0;
    for (int c = 0; c < m_columns.size(); ++c)
        if (!m_list->isColumnHidden(c)) width += m_list->columnWidth(c);
    // The list is at least as wide as its shown columns plus both frame sides and 20 pixels.
    m_list->setMinimumWidth(width + m_list->frameWidth() * 2 + 20);
    QComboBox::showPopup();
    // After the base call the table sits in the popup container, its parent widget.
    QWidget* popup = m_list->parentWidget();
    if (!popup) return;
    // The list opens below the box, tall enough for its header and rows
    // (the style would size it for bare items and lay it over the box).
    int rows = 0;
    // Sums pixel heights of shown rows and stops once the sum reaches m_dropDownHeight, which is
    // also in pixels.
    for (int r = 0; r < m_items->rowCount() && rows < m_dropDownHeight; ++r)
        if (!m_list->isRowHidden(r)) rows += m_list->rowHeight(r);
    // The chrome is what the container adds around the table's viewport.
    const int chrome = popup->height() - m_list->viewport()->height();
    // Example: limit 200, header 24, five rows of 22, chrome 30 gives min(200, 164) = 164.
    const int height = std::min(m_dropDownHeight, m_list->horizontalHeader()->height() + rows + chrome);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    // If the popup would pass the screen's available bottom, it is put above the box instead.
    if (const QScreen* s = screen(); s && at.y() + height > s->availableGeometry().bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    // The popup is never narrower than the box.
    popup->setGeometry(at.x(), at.y(), std::max(popup->width(), this->width()), height);
    m_list->scrollTo(m_list->currentIndex());
}

}  // namespace tavo::grid
