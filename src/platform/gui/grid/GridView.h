#pragma once
// The grid widget: a table over a GridModel with an editor per cell kind
// (text, integer, float, drop-down list, check box, date, memo), read-only cells in
// the information colour, hidden key columns, sorting by a click on a column
// header, a column chooser on the header's context menu, the layout text
// ("NumCol…") and an optional filter row above the columns. Ctrl+C, Ctrl+X,
// Ctrl+V and Del copy, cut, paste and clear the current cell.

#include "platform/grid/GridModel.h"

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <vector>

class QLineEdit;
class QMenu;

namespace tavo::grid {

// The background of read-only cells and fields.
inline QColor infoBackground() { return QColor(0xFF, 0xFF, 0xE1); }

// Opens the editor of a cell's kind and paints read-only cells in the
// information colour.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // The editor open now, if any.
    QWidget* openEditor() const { return m_open; }

private:
    mutable QPointer<QWidget> m_open;
};

// The table itself; commitEditor() writes an open editor's text into the model.
class GridTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void commitEditor();
};

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    GridModel* model() const { return m_model; }
    GridTable* table() const { return m_table; }

    // Replaces the columns (dropping the rows) and shows them as defined.
    void setColumns(std::vector<Column> columns);
    // Read-only grid (every cell, as in a picker).
    void setReadOnly(bool readOnly) { m_model->setReadOnly(readOnly); }

    int rowCount() const { return m_model->rowCount(); }
    // The current row, -1 when none.
    int currentRow() const;
    int currentColumn() const;
    // Makes a row current (the first shown column unless a column is given).
    void setCurrentRow(int row, int column = -1);

    // Sorts the rows by a column when there are at least two: ascending, or
    // descending when it is already sorted ascending by that column.
    void sortByHeader(int column);

    // The column chooser: one checkable entry per column that is not a key.
    QMenu* createColumnMenu(QWidget* parent);
    void setColumnShown(int column, bool shown);
    bool isColumnShown(int column) const;

    // The filter row: one field per shown column; the rows that do not match
    // every filter are hidden.
    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return m_filterVisible; }
    QLineEdit* filterEdit(int column) const;
    bool isRowShown(int row) const;

    // The layout text of the columns and the given window geometry, and its
    // application (false, nothing changed, when the text does not fit).
    QString layoutText(int width, int height, int top, int left) const;
    ViewLayout columnLayout() const;
    bool applyLayoutText(const QString& text);
    void applyLayout(const ViewLayout& layout);

    // Writes an open cell editor into the model; forms call it before reading rows.
    void commitEdits() { m_table->commitEditor(); }

    // The edit actions on the current cell. Changes only editable cells.
    void copyCell();
    void cutCell();
    void pasteCell();
    void deleteCell();

signals:
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyFilters();
    void placeFilterEdits();

    GridModel* m_model;
    GridTable* m_table;
    QWidget* m_filterBar;
    std::vector<QLineEdit*> m_filterEdits;
    bool m_filterVisible = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

}  // namespace tavo::grid
