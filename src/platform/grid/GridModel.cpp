/*
 * Keeps a grid's cells as typed values per column kind and serves them to Qt views as a table
 * model. The free functions convert between held values and texts. valueFromText and convertValue
 * turn input into a kind's held form (a string, an int or a long long, a double, a day-number
 * double for dates, a bool); textOfValue and displayTextOfValue turn it back into text for storing
 * and for showing. GridModel can make rows lazily: setRows with a maker leaves rows pending until
 * rowAt first touches them, and makeWaitingRows fills them ahead in batches. Per-cell editors
 * override a column's kind and items, and sorting, both filters and the read-only flags all read
 * cells through kindAt and rowAt.
 */
#include "platform/grid/GridModel.h"

#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/text/OutsideText.h"
#include "platform/text/ShownText.h"

#include <QTime>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace tavo::grid {

namespace {

// Time counts as a text kind here, and a check's empty value is false. Numbers and dates use an
// invalid QVariant, which the code below tests with isNull.
QVariant emptyValue(CellKind kind)
{
    switch (kind) {
    case CellKind::Text:
    case CellKind::Memo:
    case CellKind::Time:
    case CellKind::Combo: return QString();
    case CellKind::Check: return false;
    default: return QVariant();
    }
}

// A time of day as typed (kept as typed: "9:05" stays "9:05").
std::optional<QString> timeFromText(const QString& t)
{
    // The text is kept as typed when either format parses it: "9:05" and "10:30:15" pass, and
    // "25:00" fails.
    for (const char* format : {"H:mm:ss", "H:mm"})
        if (QTime::fromString(t, QLatin1String(format)).isValid()) return t;
    return std::nullopt;
}

// Two values of a kind hold the same: empty texts alike, numbers by value.
bool sameValue(CellKind kind, const QVariant& a, const QVariant& b)
{
    switch (kind) {
    case CellKind::Text:
    case CellKind::Memo:
    case CellKind::Time:
    // Text kinds compare as strings, so a null QString and an empty one are the same.
    case CellKind::Combo: return a.toString() == b.toString();
    case CellKind::Check: return a.toBool() == b.toBool();
    case CellKind::Integer:
        // A null value equals only a null value, which keeps an empty cell apart from a held 0.
        if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
        return a.toLongLong() == b.toLongLong();
    case CellKind::Float:
    case CellKind::Date:
        if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
        return a.toDouble() == b.toDouble();
    }
    return false;
}

bool isText(CellKind kind) { return kind == CellKind::Text || kind == CellKind::Memo || kind == CellKind::Combo; }

bool isNumeric(CellKind kind)
{
    return kind == CellKind::Integer || kind == CellKind::Float || kind == CellKind::Date;
}

}  // namespace

// There are three outcomes. nullopt means the value is not a string or the kind is neither Float
// nor Integer, and the caller takes the general path. An empty inner optional means the text does
// not read. A value means it reads, and that value is invalid for a blank text. setData uses this
// so that typed text goes through readNumber and readWholeNumber rather than parseFloat and
// parseInteger.
std::optional<std::optional<QVariant>> typedNumber(CellKind kind, const QVariant& value)
{
    if (value.typeId() != QMetaType::QString || (kind != CellKind::Float && kind != CellKind::Integer)) return std::nullopt;
    const QString text = value.toString();
    // A blank text clears the cell: success, with an invalid QVariant.
    if (text.trimmed().isEmpty()) return std::optional<QVariant>(QVariant());
    if (kind == CellKind::Float) {
        const std::optional<double> v = readNumber(text);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::optional<QVariant>();
    }
    // Only what the one reader reads: "1.500" under de_DE is 1500, "1,5" no
    // whole number.
    if (const std::optional<int> v = readWholeNumber(text)) return std::optional<QVariant>(QVariant(*v));
    return std::optional<QVariant>();
}

// Returns nullopt when the text cannot be held by the kind, and a QVariant (possibly empty)
// otherwise. Text kinds keep the untrimmed text. The other kinds read the trimmed text, and a
// blank trimmed text gives the kind's empty value.
std::optional<QVariant> valueFromText(CellKind kind, const QString& text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case CellKind::Text:
    case CellKind::Memo:
    case CellKind::Combo: return QVariant(text);
    case CellKind::Time: {
        if (t.isEmpty()) return QVariant(QString());
        auto v = timeFromText(t);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case CellKind::Integer: {
        if (t.isEmpty()) return QVariant();
        auto v = parseInteger(t);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case CellKind::Float: {
        if (t.isEmpty()) return QVariant();
        auto v = parseFloat(t);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case CellKind::Check: {
        // Blank, "0" and "false" (any letter case) uncheck, and "1", "-1" and "true" check. Any
        // other text, "yes" for one, is refused.
        if (t.isEmpty() || t == "0" || t.compare("false", Qt::CaseInsensitive) == 0) return QVariant(false);
        if (t == "1" || t == "-1" || t.compare("true", Qt::CaseInsensitive) == 0) return QVariant(true);
        return std::nullopt;
    }
    case CellKind::Date: {
        if (t.isEmpty()) return QVariant();
        // As shown, as yyyy-MM-dd, or a day number that is a date (from day 1).
        if (const std::optional<QDate> d = dateFromText(t)) return QVariant(toDayNumber(*d));
        auto v = parseFloat(t);
        return v && dayNumberIsDate(*v) ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    }
    return std::nullopt;
}

// The stored form of a value: dates as ISO yyyy-MM-dd, checks as "1" or "0", and empty numbers and
// dates as an empty string.
QString textOfValue(CellKind kind, const QVariant& value)
{
    switch (kind) {
    case CellKind::Text:
    case CellKind::Memo:
    case CellKind::Time:
    case CellKind::Combo: return value.toString();
    case CellKind::Integer: return value.isNull() ? QString() : QString::number(value.toLongLong());
    case CellKind::Float: return value.isNull() ? QString() : FloatToStr(value.toDouble());
    case CellKind::Check: return value.toBool() ? "1" : "0";
    case CellKind::Date: return value.isNull() ? QString() : dateOfDayNumber(value.toDouble()).toString(Qt::ISODate);
    }
    return {};
}

// Differs from textOfValue only for dates and floats, which are shown in the user's short date and
// number forms.
QString displayTextOfValue(CellKind kind, const QVariant& value)
{
    if (kind == CellKind::Date) return value.isNull() ? QString() : shortDateText(value.toDouble());
    if (kind == CellKind::Float) return value.isNull() ? QString() : shownNumberText(value.toDouble());
    return textOfValue(kind, value);
}

// Routes by the value's type. A null value gives the kind's empty value, and strings go through
// valueFromText. A QDate or QTime first becomes ISO or HH:mm:ss text, except that a QDate for a
// date cell goes straight to a day number. Any other type is converted by the cell's kind.
std::optional<QVariant> convertValue(CellKind kind, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return emptyValue(kind);
    if (value.typeId() == QMetaType::QString) return valueFromText(kind, value.toString());
    if (value.typeId() == QMetaType::QDate) {
        if (kind == CellKind::Date) {
            const QDate d = value.toDate();
            return dateInCalendar(d) ? std::optional<QVariant>(QVariant(toDayNumber(d))) : std::nullopt;
        }
        return valueFromText(kind, value.toDate().toString(Qt::ISODate));
    }
    // A QTime of 9:05 becomes "09:05:00", which a Time cell then holds as that text.
    if (value.typeId() == QMetaType::QTime) return valueFromText(kind, value.toTime().toString("HH:mm:ss"));
    bool ok = false;
    switch (kind) {
    // A number or any other non-text value is refused for a time cell.
    case CellKind::Time: return std::nullopt;
    case CellKind::Text:
    case CellKind::Memo:
    case CellKind::Combo: return QVariant(value.toString());
    case CellKind::Integer: {
        // A key the program puts in a cell (a task number) may pass 32 bits;
        // it is held whole, an int where it fits.
        const qlonglong v = value.toLongLong(&ok);
        if (!ok) return std::nullopt;
        // A value within int range is held as an int, and a larger one as a long long, so
        // sameValue and compareValues see the same number either way.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return QVariant(int(v));
        return QVariant(v);
    }
    case CellKind::Float: {
        const double v = value.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case CellKind::Date: {
        const double v = value.toDouble(&ok);
        // A number for a date cell must pass dayNumberInCalendar, or it is refused.
        return ok && dayNumberInCalendar(v) ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case CellKind::Check: return QVariant(value.toBool());
    }
    return std::nullopt;
}

QString quotedInput(const QString& text)
{
    // A readable part of what was typed or pasted, its control characters
    // (a pasted line break) written out.
    return quotedOutsideText(text.trimmed(), 40);
}

// Builds the refusal message for text that a cell would not take. The integer message uses the
// full int range and the float message comes from the shared number helpers. The date and time
// messages name the column and give an example of what the cell takes.
QString refusedTextMessage(CellKind kind, const QString& name, const QString& text)
{
    const QString shown = quotedInput(text);
    switch (kind) {
    case CellKind::Integer:
        return refusedWholeNumberText(name, text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                      true);
    case CellKind::Float: return refusedNumberText(name, text);
    case CellKind::Date:
        // The same words for an impossible date and for one before the first
        // day a record can hold.
        return QString("\"%1\" is not a date. Enter a date in \"%2\" such as %3 or 2026-03-15 (from %4 on), or "
                       "leave it empty.")
            .arg(shown, name, shortDateText(QDate(2026, 3, 15)), shortDateText(kFirstDateDay));
    case CellKind::Time:
        return QString("\"%1\" is not a time. Enter a time in \"%2\" such as 10:30, or leave it empty.")
            .arg(shown, name);
    default: return QString("\"%1\" cannot be entered in \"%2\".").arg(shown, name);
    }
}

// The quick filter: a case-insensitive substring test, which every cell passes when the filter is
// empty.
bool filterMatches(const QString& cellText, const QString& filter)
{
    return filter.isEmpty() || cellText.contains(filter, Qt::CaseInsensitive);
}

// Numbers and dates order by value, and an empty (null) cell sorts before any value; two empty
// cells are equal.
int compareValues(CellKind kind, const QVariant& a, const QVariant& b)
{
    if (isNumeric(kind)) {
        const bool an = a.isNull(), bn = b.isNull();
        if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Gives -1, 0 or 1, since each bool becomes 0 or 1.
    if (kind == CellKind::Check) return int(a.toBool()) - int(b.toBool());
    const QString x = a.toString(), y = b.toString();
    const int c = x.compare(y, Qt::CaseInsensitive);
    // Texts order case-insensitively, so "apple" comes before "Banana". Only texts that are equal
    // apart from case fall back to the case-sensitive order, so "B" and "b" still get a fixed
    // order.
    if (c != 0) return c < 0 ? -1 : 1;
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Every column in its own place at its own width, with key columns hidden.
ViewLayout defaultLayout(const std::vector<Column>& columns)
{
    ViewLayout l;
    for (int i = 0; i < int(columns.size()); ++i) {
        l.widths << columns[size_t(i)].Width;
        l.order << i;
        l.visible << !columns[size_t(i)].Key;
    }
    return l;
}

// Refuses a stored layout whose width count differs from the column count, or whose order is not a
// permutation of 0..n-1. For example, the order 0,2,2 sorts to 0,2,2 and fails at index 1.
std::optional<ViewLayout> layoutForColumns(const QString& text, const std::vector<Column>& columns)
{
    auto l = parseLayoutText(text);
    if (!l || l->widths.size() != qsizetype(columns.size())) return std::nullopt;
    QList<int> sorted = l->order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i) return std::nullopt;
    // Negative widths become 0, and key columns stay hidden whatever the stored text says.
    for (int i = 0; i < l->widths.size(); ++i) {
        if (l->widths[i] < 0) l->widths[i] = 0;
        if (columns[size_t(i)].Key) l->visible[i] = false;
    }
    return l;
}

// ------------------------------------------------------------ GridModel

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// A new column set drops the rows, the row maker and both filter lists inside one model reset. The
// filters come back empty, one per new column.
void GridModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_make = nullptr;
    m_rows.clear();
    m_filters.assign(m_columns.size(), QString());
    m_conditions.assign(m_columns.size(), FilterCondition());
    endResetModel();
}

// Every row is converted at once by takeValues, so no row waits for a maker.
void GridModel::setRows(std::vector<std::vector<QVariant>> rows)
{
    beginResetModel();
    m_make = nullptr;
    m_rows.clear();
    m_rows.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) takeValues(m_rows[i], std::move(rows[i]));
    m_waitingFrom = m_rows.size();  // every row is made
    endResetModel();
}

void GridModel::setRows(int count, std::function<std::vector<QVariant>(int)> make)
{
    beginResetModel();
    m_make = std::move(make);
    m_waitingFrom = 0;
    m_rows.clear();
    m_rows.resize(size_t(std::max(count, 0)));
    // pending marks the row as not yet made and is cleared when the row is made. source keeps the
    // maker index, so madeFrom still answers after sorting. A negative count gives no rows.
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i].pending = m_rows[i].source = int(i);
    endResetModel();
}

// Makes up to count pending rows from m_waitingFrom on, passing over rows that an earlier rowAt
// already made. It returns true while rows remain to visit, so a caller can repeat it until it
// returns false.
bool GridModel::makeWaitingRows(int count)
{
    while (count > 0 && m_waitingFrom < m_rows.size()) {
        const size_t row = m_waitingFrom++;
        if (m_rows[row].pending < 0) continue;
        rowAt(int(row));
        --count;
    }
    return m_waitingFrom < m_rows.size();
}

// The maker index the row was made from, which moves with the row when rows are sorted; -1 for a
// row outside the grid.
int GridModel::madeFrom(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].source : -1;
}

// A value that fails to convert becomes the kind's empty value, so a bad value from a maker blanks
// only its own cell.
void GridModel::takeValues(Row& r, std::vector<QVariant> values) const
{
    // The list itself becomes the row's: missing values are empty, extra ones dropped.
    values.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const CellKind kind = m_columns[c].Kind;
        QVariant& v = values[c];
        // A value already of the kind's own type is taken as it is.
        if (!v.isNull() && ((v.typeId() == QMetaType::QString && isText(kind)) ||
                            (v.typeId() == QMetaType::Double && (kind == CellKind::Float || kind == CellKind::Date))))
            continue;
        auto converted = convertValue(kind, v);
        v = converted ? std::move(*converted) : emptyValue(kind);
    }
    r.values = std::move(values);
}

// This is a const method, yet it fills the row on first access. pending is cleared before the
// maker runs, and with no maker the empty list gives all-empty values. Every cell read goes
// through here.
GridModel::Row& GridModel::rowAt(int row) const
{
    Row& r = m_rows[size_t(row)];
    if (r.pending >= 0) {
        const int source = std::exchange(r.pending, -1);
        takeValues(r, m_make ? m_make(source) : std::vector<QVariant>());
    }
    return r;
}

// The first column whose header equals the text exactly, or -1 when none does.
int GridModel::columnOf(const QString& header) const
{
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[size_t(i)].Header == header) return i;
    return -1;
}

GridModel::Row GridModel::emptyRow() const
{
    Row r;
    for (const Column& c : m_columns) r.values.push_back(emptyValue(c.Kind));
    return r;
}

bool GridModel::valid(int row, int column) const
{
    return row >= 0 && row < int(m_rows.size()) && column >= 0 && column < int(m_columns.size());
}

// Grows the grid with empty rows or cuts rows from the end, each inside the matching insert or
// remove notification.
void GridModel::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int n = int(m_rows.size());
    if (rows > n) {
        beginInsertRows({}, n, rows - 1);
        while (int(m_rows.size()) < rows) m_rows.push_back(emptyRow());
        endInsertRows();
    } else if (rows < n) {
        beginRemoveRows({}, rows, n - 1);
        m_rows.resize(size_t(rows));
        endRemoveRows();
    }
}

// Returns the new row's index.
int GridModel::appendRow()
{
    setRowCount(int(m_rows.size()) + 1);
    return int(m_rows.size()) - 1;
}

void GridModel::removeRowAt(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

// Resets each cell to its empty value under the cell's own kind (the editor's, where one is set)
// and forgets its combo choices. The editors stay.
void GridModel::blankRow(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    for (int c = 0; c < int(m_columns.size()); ++c) rowAt(row).values[size_t(c)] = emptyValue(kindAt(row, c));
    rowAt(row).choices.clear();
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// Only the background role is announced, so views need not fetch the text again.
void GridModel::setRowBackground(int row, std::optional<unsigned> rgb)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    rowAt(row).background = rgb;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1), {BackgroundRgbRole});
}

// The hint is stored as given and is passed through shownText when the tooltip role is asked for.
void GridModel::setCellHint(int row, int column, const QString& hint)
{
    if (!valid(row, column)) return;
    rowAt(row).hints[column] = hint;
    emit dataChanged(index(row, column), index(row, column), {Qt::ToolTipRole});
}

QVariant GridModel::value(int row, int column) const
{
    return valid(row, column) ? rowAt(row).values[size_t(column)] : QVariant();
}

// Converts to the cell's kind first. Input it refuses returns false and leaves the cell as it was.
// A value equal under sameValue returns true with no dataChanged, so entering the same number
// again signals nothing.
bool GridModel::setValue(int row, int column, const QVariant& value)
{
    if (!valid(row, column)) return false;
    const CellKind kind = kindAt(row, column);
    auto v = convertValue(kind, value);
    if (!v) return false;
    QVariant& held = rowAt(row).values[size_t(column)];
    if (sameValue(kind, held, *v)) return true;
    held = *v;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    return true;
}

QString GridModel::text(int row, int column) const
{
    return valid(row, column) ? textOfValue(kindAt(row, column), value(row, column)) : QString();
}

QString GridModel::displayText(int row, int column) const
{
    return valid(row, column) ? displayTextOfValue(kindAt(row, column), value(row, column)) : QString();
}

// The stored texts, one per column, in the form setRowTexts reads.
QStringList GridModel::rowTexts(int row) const
{
    QStringList out;
    for (int c = 0; c < int(m_columns.size()); ++c) out << text(row, c);
    return out;
}

// Extra texts are ignored, and columns past the list's end stay as they are. A text that the kind
// refuses empties the cell. One dataChanged covers the first through the last changed column,
// unchanged ones between them included.
void GridModel::setRowTexts(int row, const QStringList& texts)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    std::vector<QVariant>& values = rowAt(row).values;
    int first = -1, last = -1;
    for (int c = 0; c < int(m_columns.size()) && c < texts.size(); ++c) {
        const CellKind kind = kindAt(row, c);
        std::optional<QVariant> v = valueFromText(kind, texts[c]);
        if (kind == CellKind::Combo) {
            // A name put in, as when typed: its first entry, and only one of the choices.
            rowAt(row).choices.erase(c);
            const QStringList items = itemsAt(row, c);
            // A combo text that is not among the cell's items is refused, and so the cell becomes
            // empty; a cell without items takes any text.
            if (!texts[c].isEmpty() && !items.isEmpty() && !items.contains(texts[c])) v.reset();
        }
        if (!v) v = emptyValue(kind);
        QVariant& cell = values[size_t(c)];
        // The type is compared too, so a value that compares equal but has another type still
        // counts as a change.
        if (cell == *v && cell.typeId() == v->typeId()) continue;
        cell = std::move(*v);
        if (first < 0) first = c;
        last = c;
    }
    // One signal for the cells that changed.
    if (first >= 0) emit dataChanged(index(row, first), index(row, last));
}

// A per-cell editor's kind overrides the column's kind. Outside the grid, the kind is Text.
CellKind GridModel::kindAt(int row, int column) const
{
    if (!valid(row, column)) return CellKind::Text;
    const auto& eds = rowAt(row).editors;
    auto it = eds.find(column);
    return it != eds.end() ? it->second.Kind : m_columns[size_t(column)].Kind;
}

QStringList GridModel::itemsAt(int row, int column) const
{
    if (!valid(row, column)) return {};
    const auto& eds = rowAt(row).editors;
    auto it = eds.find(column);
    return it != eds.end() ? it->second.Items : m_columns[size_t(column)].Items;
}

// Item data comes only from per-cell editors; a column provides none, so a cell without an editor
// has no choices.
QVariantList GridModel::itemDataAt(int row, int column) const
{
    if (!valid(row, column)) return {};
    const auto& eds = rowAt(row).editors;
    auto it = eds.find(column);
    return it != eds.end() ? it->second.ItemData : QVariantList();
}

// Records the picked data and sets the cell text to that data's item, or to an empty text when the
// data has no item. When the text already matches, a dataChanged is sent only if the choice
// changed. With items A, B and data 1, 2, picking 2 holds 2 and sets the text "B".
void GridModel::setChoice(int row, int column, const QVariant& data)
{
    if (!valid(row, column)) return;
    const QStringList items = itemsAt(row, column);
    const int at = itemDataAt(row, column).indexOf(data);
    const QString shown = at >= 0 && at < items.size() ? items[at] : QString();
    const QVariant before = choice(row, column);
    rowAt(row).choices[column] = data;
    if (text(row, column) != shown) {
        setValue(row, column, shown);
    } else if (before != choice(row, column)) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i);
    }
}

// A stored choice counts only while the cell still shows its item, or, for data without an item,
// while the cell is empty. Otherwise the first item equal to the shown text decides, so two items
// with the same text resolve to the first one's data.
QVariant GridModel::choice(int row, int column) const
{
    if (!valid(row, column)) return {};
    const QStringList items = itemsAt(row, column);
    const QVariantList data = itemDataAt(row, column);
    const QString shown = text(row, column);
    const auto& picked = rowAt(row).choices;
    if (const auto it = picked.find(column); it != picked.end()) {
        const int at = data.indexOf(it->second);
        if (at >= 0 ? at < items.size() && items[at] == shown : shown.isEmpty()) return it->second;
    }
    const int at = items.indexOf(shown);
    return at >= 0 && at < data.size() ? data[at] : QVariant();
}

// Converts the held value to the editor's kind, and empties it when the conversion fails.
void GridModel::setCellEditor(int row, int column, const CellEditor& editor)
{
    if (!valid(row, column)) return;
    Row& r = rowAt(row);
    QVariant& held = r.values[size_t(column)];
    const QString before = textOfValue(kindAt(row, column), held);
    r.editors[column] = editor;
    if (auto v = convertValue(editor.Kind, held)) held = *v;
    else held = emptyValue(editor.Kind);
    const QModelIndex i = index(row, column);
    // A new editor over the same text is no edit of the value.
    if (textOfValue(editor.Kind, held) == before) emit dataChanged(i, i, {KindRole, ItemsRole, ReadOnlyRole});
    else emit dataChanged(i, i);
}

// Announces every cell, since flags and ReadOnlyRole depend on this setting.
void GridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
}

void GridModel::setRowReadOnly(int row, bool readOnly)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    rowAt(row).readOnly = readOnly;
    if (!m_columns.empty()) emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// A cell is read-only when the grid, its column, its row or its cell editor says so. A row outside
// the grid is judged by the grid and column settings alone.
bool GridModel::isReadOnly(int row, int column) const
{
    if (m_readOnly) return true;
    if (column >= 0 && column < int(m_columns.size()) && m_columns[size_t(column)].ReadOnly) return true;
    if (row < 0 || row >= int(m_rows.size())) return false;
    const Row& r = rowAt(row);
    if (r.readOnly) return true;
    auto it = r.editors.find(column);
    return it != r.editors.end() && it->second.ReadOnly;
}

// Sorts a permutation stably, then moves the rows and remaps the persistent indexes so that
// selections follow their rows. The values 3, 1, 2 sorted ascending give perm [1,2,0] and newPlace
// [2,0,1].
void GridModel::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(m_columns.size()) || m_rows.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Every row is made before the rows are compared.
    for (int r = 0; r < int(m_rows.size()); ++r) rowAt(r);
    std::vector<int> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        // The kind comes from row a, so a row whose editor has another kind is compared under row
        // a's kind.
        const CellKind k = kindAt(a, column);
        const int c = compareValues(k, m_rows[size_t(a)].values[size_t(column)], m_rows[size_t(b)].values[size_t(column)]);
        // Descending uses c > 0 instead of reversing the result, so equal rows keep their order in
        // both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPlace(m_rows.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        sorted.push_back(std::move(m_rows[size_t(perm[i])]));
        newPlace[size_t(perm[i])] = int(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& i : before) after << index(newPlace[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sets the quick substring filter. An unchanged text or a column outside the grid emits nothing.
// The row count does not change; rows are tested through rowMatches.
void GridModel::setFilter(int column, const QString& text)
{
    if (column < 0 || column >= int(m_filters.size()) || m_filters[size_t(column)] == text) return;
    m_filters[size_t(column)] = text;
    emit filtersChanged();
}

QString GridModel::filter(int column) const
{
    return column >= 0 && column < int(m_filters.size()) ? m_filters[size_t(column)] : QString();
}

void GridModel::setFilterCondition(int column, const QString& condition)
{
    // Comparing the stored text first avoids parsing it again and sending a needless signal.
    if (column < 0 || column >= int(m_conditions.size()) || m_conditions[size_t(column)].text() == condition) return;
    m_conditions[size_t(column)] = FilterCondition(condition);
    emit filtersChanged();
}

QString GridModel::filterCondition(int column) const
{
    return column >= 0 && column < int(m_conditions.size()) ? m_conditions[size_t(column)].text() : QString();
}

void GridModel::clearFilters()
{
    m_filters.assign(m_columns.size(), QString());
    m_conditions.assign(m_columns.size(), FilterCondition());
    emit filtersChanged();
}

// Every column's filters must hold. Substring filters are checked first, against the shown text.
// Conditions are checked next, against the value, with the shown text made only when a term needs
// it.
bool GridModel::rowMatches(int row) const
{
    for (int c = 0; c < int(m_filters.size()); ++c)
        if (!m_filters[size_t(c)].isEmpty() && !filterMatches(displayText(row, c), m_filters[size_t(c)])) return false;
    for (int c = 0; c < int(m_conditions.size()); ++c) {
        const FilterCondition& f = m_conditions[size_t(c)];
        if (f.isEmpty()) continue;
        const CellKind kind = kindAt(row, c);
        // The lambda refers to row and c, which live until matches returns.
        if (!f.matches(filterTypeOf(kind), value(row, c), std::function<QString()>([&] { return displayText(row, c); })))
            return false;
    }
    return true;
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || !valid(r, c)) return {};
    const CellKind kind = kindAt(r, c);
    switch (role) {
    // Check cells show no text, only a check state. EditRole gives the held value, and the custom
    // roles give kind, items, choice and read-only state to delegates.
    case Qt::DisplayRole: return kind == CellKind::Check ? QVariant() : QVariant(displayText(r, c));
    case Qt::EditRole: return value(r, c);
    case Qt::CheckStateRole:
        if (kind != CellKind::Check) return {};
        return value(r, c).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: return QVariant::fromValue(m_columns[size_t(c)].Align);
    case ReadOnlyRole: return isReadOnly(r, c);
    case KindRole: return int(kind);
    case ItemsRole: return itemsAt(r, c);
    case ItemDataRole: return itemDataAt(r, c);
    case ChoiceRole: return choice(r, c);
    case BackgroundRgbRole: {
        const auto& b = rowAt(r).background;
        return b ? QVariant(*b) : QVariant();
    }
    case Qt::ToolTipRole: {
        const auto& h = rowAt(r).hints;
        const auto it = h.find(c);
        return it == h.end() || it->second.isEmpty() ? QVariant() : QVariant(shownText(it->second));
    }
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int r = index.row(), c = index.column();
    // Writes to read-only cells are refused before any role is looked at.
    if (!index.isValid() || !valid(r, c) || isReadOnly(r, c)) return false;
    if (role == Qt::CheckStateRole) {
        if (kindAt(r, c) != CellKind::Check) return false;
        // The check state becomes a bool for setValue.
        return setValue(r, c, value.toInt() == Qt::Checked);
    }
    if (role == ChoiceRole) {
        // Only data listed in the cell editor's item data is taken as a choice.
        if (kindAt(r, c) != CellKind::Combo || !itemDataAt(r, c).contains(value)) return false;
        setChoice(r, c, value);
        return true;
    }
    if (role != Qt::EditRole) return false;
    // A drop-down list cell takes one of its choices (or nothing).
    if (kindAt(r, c) == CellKind::Combo) {
        const QString t = value.toString();
        const QStringList items = itemsAt(r, c);
        if (!t.isEmpty() && !items.isEmpty() && !items.contains(t)) return false;
        rowAt(r).choices.erase(c);  // a text put in: its first choice
    }
    // Typed text for a number cell is read with readNumber or readWholeNumber. Unreadable text
    // returns false, and a blank text clears the cell.
    if (const auto typed = typedNumber(kindAt(r, c), value)) return *typed && setValue(r, c, **typed);
    return setValue(r, c, value);
}

// Read-only cells stay selectable. Check cells become checkable instead of editable.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isReadOnly(index.row(), index.column())) return f;
    if (kindAt(index.row(), index.column()) == CellKind::Check) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headers are horizontal only, and rows get none.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size())) return {};
    if (role == Qt::DisplayRole) return m_columns[size_t(section)].Header;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(m_columns[size_t(section)].Align);
    return {};
}

}  // namespace tavo::grid
