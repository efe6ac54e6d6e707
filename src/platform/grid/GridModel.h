#pragma once
// The table behind every grid of the program: columns with an editor kind,
// typed cell values, read-only cells, hidden key columns, sorting by a column
// (the rows themselves are reordered, so the order shown is the order kept),
// a filter per column and the column part of the layout text. No widgets:
// the grid widget (platform/gui/grid) shows it.

#include "platform/grid/FilterCondition.h"
#include "platform/grid/LayoutText.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavo::grid {

// How a cell is edited and what it holds:
//   Text, Combo  QString
//   Memo         QString that may hold line breaks (a taller editor)
//   Integer      int, or null when empty
//   Float        double, or null when empty
//   Check        bool
//   Date         double day number, or null when empty
//   Time         QString, a time of day as typed ("9:05", "14:30:10"), or "" when empty
enum class CellKind { Text, Integer, Float, Combo, Check, Date, Memo, Time };

struct Column {
    QString Header;
    int Width = 100;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    CellKind Kind = CellKind::Text;
    QStringList Items;  // Combo: the choices, in order
    bool ReadOnly = false;
    // A key column: never shown, not offered by the column chooser, kept in
    // the rows for the form that reads them.
    bool Key = false;
};

// A cell's own editor, in place of its column's (a grid whose rows hold
// values of different kinds).
struct CellEditor {
    CellKind Kind = CellKind::Text;
    QStringList Items;
    bool ReadOnly = false;  // the cell alone is read-only
    // Combo: what each choice stands for (a record's ID), one per item, so
    // that choices with the same text stay apart; empty when the texts are
    // all there is.
    QVariantList ItemData = {};
};

// A value of the kind from a text: nullopt when the text does not convert.
// A date is read as the user types it (dateFromText) or as a day number.
// An empty text is the empty value of every kind (false for Check).
std::optional<QVariant> valueFromText(CellKind kind, const QString& text);
// A number typed into a Float or Integer cell (a text, as setData takes it
// from an editor or the clipboard), read in the user's locale (readNumber:
// "1.500" is 1500 under de_DE): the value, an empty value for a blank text,
// or an empty optional when the text is no number of the kind. nullopt for
// any other kind or value, which setValue converts as code writes it.
std::optional<std::optional<QVariant>> typedNumber(CellKind kind, const QVariant& value);
// A value's text as code reads and writes it: numbers as FloatToStr writes
// them, dates as yyyy-MM-dd, check boxes as "1" or "0", empty values as "".
QString textOfValue(CellKind kind, const QVariant& value);
// The text a value shows on screen: the same, but dates in the user's short
// date form (platform/text/DateText.h) and numbers with the user's decimal
// separator (shownNumberText). Filters match this text.
QString displayTextOfValue(CellKind kind, const QVariant& value);
// A value converted to the kind (a text is read as valueFromText reads it);
// nullopt when it does not convert.
std::optional<QVariant> convertValue(CellKind kind, const QVariant& value);

// Whether a dataChanged with these roles may have changed a cell's value
// (and not only its editor, colour or hint).
inline bool valueRolesTouched(const QList<int>& roles)
{
    return roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole) ||
           roles.contains(Qt::CheckStateRole);
}

// What the user typed as a message quotes it: trimmed, and only its first 40
// characters and "…" when longer, so that a long paste keeps the box on the
// screen; control characters (a pasted line break) written as \xNN.
QString quotedInput(const QString& text);

// The message for a text that a cell of the kind cannot hold; name is the
// cell's name as the user sees it (the row's caption, or the column and row).
// The text is quoted as quotedInput quotes it; a number too large to hold is
// called too large.
QString refusedTextMessage(CellKind kind, const QString& name, const QString& text);

// A filter matches a cell when it is empty or the cell's text contains it,
// ignoring letter case.
bool filterMatches(const QString& cellText, const QString& filter);

// Sort order of two values of a kind: numbers and dates by value (empty
// first), check boxes unticked first, texts ignoring case, then by code unit.
int compareValues(CellKind kind, const QVariant& a, const QVariant& b);

// The column layout of a grid for a layout text ("NumCol…"): nullopt when
// the text is unusable or malformed, holds another number of columns, or its
// order is not a permutation. Key columns stay hidden whatever the text says.
std::optional<ViewLayout> layoutForColumns(const QString& text, const std::vector<Column>& columns);
// The layout of columns as they were defined (widths, order, key columns hidden).
ViewLayout defaultLayout(const std::vector<Column>& columns);

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Data role telling whether a cell is read-only (bool), for the painter.
    static constexpr int ReadOnlyRole = Qt::UserRole + 1;
    // Data role with the cell's editor kind (int of CellKind).
    static constexpr int KindRole = Qt::UserRole + 2;
    // Data role with a combo cell's choices (QStringList).
    static constexpr int ItemsRole = Qt::UserRole + 3;
    // Data role with the row's own background, 0xRRGGBB (unsigned), if any.
    static constexpr int BackgroundRgbRole = Qt::UserRole + 4;
    // Data roles of a combo cell whose choices carry data: the data of every
    // choice (QVariantList), and the data of the choice the cell holds
    // (setData with it picks that choice).
    static constexpr int ItemDataRole = Qt::UserRole + 5;
    static constexpr int ChoiceRole = Qt::UserRole + 6;

    explicit GridModel(QObject* parent = nullptr);

    // Replaces the columns and drops every row.
    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }
    // The column whose header is header; -1 when none.
    int columnOf(const QString& header) const;

    // Replaces every row at once: one list of values per row, one value per
    // column (missing ones empty), each converted to its column's kind as
    // setValue converts it (a value that does not convert leaves the cell
    // empty).
    void setRows(std::vector<std::vector<QVariant>> rows);
    // Replaces every row at once by count rows whose values make(i) gives,
    // as setRows takes them, when row i is first read, written, compared or
    // filtered: a long list pays only for the rows looked at. make is kept
    // until the rows or columns are replaced.
    void setRows(int count, std::function<std::vector<QVariant>(int row)> make);
    // For a row that setRows(count, make) gave: the index make was or will
    // be given for it, wherever sorting has moved it, without making it; -1
    // for a row that came any other way.
    int madeFrom(int row) const;
    // Makes up to count of the rows setRows(count, make) left to be made,
    // first row first, as reading them would; true while some are left.
    // Nothing shown changes: a caller spreads the work over idle moments so
    // that the first filter or sort finds the rows made.
    bool makeWaitingRows(int count);

    // Rows. New rows hold empty values. Out-of-range rows are ignored.
    void setRowCount(int rows);
    int appendRow();
    void removeRowAt(int row);
    void clearRows() { setRowCount(0); }
    // Empties every cell of a row.
    void blankRow(int row);

    // Typed values. setValue converts to the cell's kind; false (and nothing
    // changed) when the value does not convert or the place is out of range.
    // A value equal to the one the cell holds changes nothing and signals
    // nothing (true).
    QVariant value(int row, int column) const;
    bool setValue(int row, int column, const QVariant& value);
    // The cell's text as code reads it (textOfValue) and as the grid shows
    // it (displayTextOfValue); they differ for dates and numbers only.
    QString text(int row, int column) const;
    QString displayText(int row, int column) const;
    bool setText(int row, int column, const QString& text) { return setValue(row, column, text); }
    // A row's cells as texts.
    QStringList rowTexts(int row) const;
    // Fills a row from texts, one per column; cells that do not convert stay
    // empty. One dataChanged for the cells that changed, none when none did.
    void setRowTexts(int row, const QStringList& texts);

    // The kind and choices of a cell: its own editor when set, else its column's.
    CellKind kindAt(int row, int column) const;
    QStringList itemsAt(int row, int column) const;
    QVariantList itemDataAt(int row, int column) const;
    void setCellEditor(int row, int column, const CellEditor& editor);
    // A combo cell whose choices carry data: picks the choice that carries
    // data, showing its text. Data that no choice carries (a record no longer
    // listed) is kept with an empty text, so that the cell, left as it is,
    // gives it back. Signals only when the cell changes.
    void setChoice(int row, int column, const QVariant& data);
    // The data of the choice the cell holds: the one picked (by setChoice or
    // in the editor) while the cell shows its text, else the first choice
    // with the text shown; null when no choice has that text. A text put in
    // through setData forgets the pick.
    QVariant choice(int row, int column) const;

    // Read-only: the whole grid, a column (in its definition) or a row.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }
    void setRowReadOnly(int row, bool readOnly);
    bool isReadOnly(int row, int column) const;

    // A row's background as 0xRRGGBB (nothing: the grid's own) and a cell's
    // hint (its tooltip); both follow the row when the rows are sorted.
    void setRowBackground(int row, std::optional<unsigned> rgb);
    void setCellHint(int row, int column, const QString& hint);

    // Reorders the rows by a column; rows with equal values keep their order.
    void sortByColumn(int column, Qt::SortOrder order);

    // Filters, one text per column, kept when the shown cell text contains it.
    void setFilter(int column, const QString& text);
    QString filter(int column) const;
    // Conditions, one per column (FilterCondition's language); an empty text
    // removes the column's condition. A row is shown when it passes every
    // filter and every condition.
    void setFilterCondition(int column, const QString& condition);
    QString filterCondition(int column) const;
    // Drops every filter and condition.
    void clearFilters();
    bool rowMatches(int row) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // EditRole is what a user enters: a number's text is read as typedNumber
    // reads it; setValue and setText take code's texts (valueFromText).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override { sortByColumn(column, order); }

signals:
    void filtersChanged();

private:
    struct Row {
        std::vector<QVariant> values;
        std::map<int, CellEditor> editors;
        std::map<int, QString> hints;
        std::map<int, QVariant> choices;  // by column: the data of the choice picked
        std::optional<unsigned> background;
        bool readOnly = false;
        int pending = -1;  // the row of m_make whose values are still to be made
        int source = -1;   // the row of m_make the values come from
    };
    Row emptyRow() const;
    // The row, its values made first when they are still to be made.
    Row& rowAt(int row) const;
    void takeValues(Row& r, std::vector<QVariant> values) const;
    bool valid(int row, int column) const;

    std::vector<Column> m_columns;
    mutable std::vector<Row> m_rows;
    std::function<std::vector<QVariant>(int)> m_make;
    size_t m_waitingFrom = 0;  // makeWaitingRows goes on from here
    std::vector<QString> m_filters;
    std::vector<FilterCondition> m_conditions;
    bool m_readOnly = false;
};

}  // namespace tavo::grid
