#pragma once
// The grid widget: a table over a GridModel with an editor per cell kind
// (text, integer, float, drop-down list, check box, date, memo), read-only cells in
// the information colour, hidden key columns, sorting by a click on a column
// header, a column chooser on the header's context menu, the layout text
// ("NumCol…") and an optional filter row above the columns. Ctrl+C, Ctrl+X,
// Ctrl+V and Del copy, cut, paste and clear the current cell.

#include "platform/grid/GridModel.h"

#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <vector>

class QHeaderView;
class QMenu;
class QToolButton;

namespace tavo::grid {

// The background of read-only cells and fields.
inline QColor infoBackground() { return QColor(0xFF, 0xFF, 0xE1); }

// The editor of a date cell: the date typed (as shown, or yyyy-mm-dd) or
// picked from a calendar, which writes it as shown; empty while the cell is.
class DateCellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateCellEdit(QWidget* parent = nullptr);
    void showCalendar();
};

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
    // A memo's Return ends the edit as in every other cell; Shift+Return
    // starts a new line.
    bool eventFilter(QObject* object, QEvent* event) override;
    // A cell's hint is shown as it stands, never read as markup.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The editor open now, if any.
    QWidget* openEditor() const { return m_open; }
    // Whether read-only cells take the information colour (on by default).
    bool MarkReadOnly = true;

signals:
    // An editor's text that its cell cannot hold; the cell kept its value.
    void refused(const QModelIndex& index, const QString& text);
    // The user typed in (or chose from) the open editor; its cell does not
    // hold the text yet.
    void typing();

private:
    mutable QPointer<QWidget> m_open;
};

// What the table shows of a GridModel: the rows that pass its filters, in
// the model's order. Hiding rows in the table instead costs the square of
// their number. A change of filters rebuilds the row map in one pass and
// tells the table once (a layout change); removing each run of dropped rows
// apart would cost the table a pass over every row per run.
class GridRowFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridRowFilter(GridModel* model, QObject* parent = nullptr);
    void refilter() { invalidate(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    GridModel* m_model;
};

// The column header; with a filter row it keeps a strip under the titles
// for the filter cells, so that the row sits between titles and rows.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}
    void setStrip(int height);
    int strip() const { return m_strip; }
    QSize sizeHint() const override;

signals:
    void resized();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* event) override
    {
        QHeaderView::resizeEvent(event);
        emit resized();
    }

private:
    int m_strip = 0;
};

// The table itself; commitEditor() writes an open editor's text into the model.
// F2, a double-click or a click on the current cell open the editor with the
// cursor after the cell's text; a typed key replaces the text.
class GridTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    using QTableView::edit;
    void commitEditor();

signals:
    // Return or Enter on a cell while no editor is open; the key then goes
    // on as before (a dialog's default button still hears it).
    void returnPressed(const QModelIndex& index);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    GridModel* model() const { return m_model; }
    GridTable* table() const { return m_table; }

    // Replaces the columns (dropping the rows) and shows them as defined.
    void setColumns(std::vector<Column> columns);
    // Read-only grid (every cell, as in a picker). A list that is only read
    // may keep the normal colours (marked false).
    void setReadOnly(bool readOnly, bool marked = true);

    int rowCount() const { return m_model->rowCount(); }
    // The current row, -1 when none.
    int currentRow() const;
    int currentColumn() const;
    // Makes a row current (the first shown column unless a column is given).
    void setCurrentRow(int row, int column = -1);

    // Sorts the rows by a column when there are at least two: ascending, or
    // descending when it is already sorted ascending by that column.
    void sortByHeader(int column);
    // Sorts the rows again as the last header click did, as after they were
    // refilled; nothing when they were not sorted.
    void sortAgain();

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

    // A filter row of drop-downs in place of the typed filters: each column's
    // cell shows a caption ("Filter" at first) in the hint colour and offers
    // clearEntry followed by entries; a choice emits filterEntryChosen, and
    // the owner sets the column's condition and caption. Holds for the
    // columns set from then on.
    void setFilterDropDowns(const QStringList& entries, const QString& clearEntry);
    QToolButton* filterButton(int column) const;
    void setFilterCaption(int column, const QString& caption);
    QString filterCaption(int column) const;
    // What choosing entry (-1 for the clear entry) in a column's drop-down does.
    void chooseFilterEntry(int column, int entry);

    // Replaces the column chooser of a right-click on the header (and on the
    // filter row) by handler, given the column and the screen point where
    // the menu goes (columnMenuPoint of the cell clicked).
    void setColumnMenuHandler(std::function<void(int column, const QPoint& global)> handler);
    // Where a column menu opens for a right-click on a header cell (or, with
    // filterRow, on the filter row's cell): 16 pixels left of the cell's right
    // edge, at its bottom edge, in screen coordinates. So the pointer is never
    // on an item, and the button's release chooses nothing.
    QPoint columnMenuPoint(int column, bool filterRow) const;

    // One column takes the width that the others leave, never less than its
    // own width (the one set for it, by its fill, a layout or the user);
    // -1 for none.
    void setStretchColumn(int column);
    // A column's width as a layout keeps it: the stretching column's own width.
    int layoutWidth(int column) const;

    // The layout text of the columns and the given window geometry, and its
    // application (false, nothing changed, when the text does not fit).
    QString layoutText(int width, int height, int top, int left) const;
    ViewLayout columnLayout() const;
    bool applyLayoutText(const QString& text);
    void applyLayout(const ViewLayout& layout);

    // Writes an open cell editor into the model; forms call it before reading
    // rows. False when the editor held a text its cell cannot hold: the cell
    // kept its value and is made current, and the user is told (or, given
    // refusal, the message is put there for the caller to tell).
    bool commitEdits(QString* refusal = nullptr);

    // A cell's name in the messages: by default the row's caption (column 0)
    // in a grid without column titles, else the column's title and the row.
    std::function<QString(int row, int column)> CellName;
    QString cellName(int row, int column) const;

    // The edit actions on the current cell. Changes only editable cells.
    void copyCell();
    void cutCell();
    void pasteCell();
    void deleteCell();

signals:
    void rowDoubleClicked(int row);
    // Return or Enter on a row, no editor open.
    void rowReturnPressed(int row);
    void filterEntryChosen(int column, int entry);
    void currentRowChanged(int row);
    // The user typed in an open cell editor (see GridDelegate::typing).
    void cellTyping();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyFilters();
    void tellRefusal();
    void placeFilterEdits();
    void columnMenuAt(int column, bool filterRow);
    void stretch();

    // The table's index of a model cell (invalid when filtered out), and back.
    QModelIndex shown(int row, int column) const;
    QModelIndex cellOf(const QModelIndex& tableIndex) const;

    GridModel* m_model;
    GridRowFilter* m_rows;
    GridTable* m_table;
    GridHeader* m_header;
    QWidget* m_filterBar;
    std::vector<QWidget*> m_filterCells;  // QLineEdit, or QToolButton for drop-downs
    bool m_filterVisible = false;
    bool m_dropDowns = false;
    QStringList m_dropDownEntries;
    QString m_clearEntry;
    QPalette m_filterPalette;
    std::function<void(int, const QPoint&)> m_columnMenuHandler;
    int m_stretchColumn = -1;
    int m_stretchBase = 0;
    bool m_stretching = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // A refused edit not yet told.
    QString m_refusal;
    int m_refusedRow = -1;
    int m_refusedColumn = -1;
};

}  // namespace tavo::grid
