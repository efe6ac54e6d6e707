#pragma once
// A caption-and-value grid described once. Each row names its caption, the
// kind of value it edits, the record member it shows and, for a measurement,
// the member that holds its units with the units offered. The one description
// sets the grid up, fills it from a record and gathers it back, so a row can
// never be shown from one member and stored into another.
//
// Columns: 0 the caption (read-only), 1 the value, 2 the units (a drop-down
// on rows that have units). Rows that a description hides stay in the grid
// with their text; the view hides them.

#include "platform/grid/GridModel.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tavo::grid {

inline constexpr int kSheetCaptionColumn = 0;
inline constexpr int kSheetValueColumn = 1;
inline constexpr int kSheetUnitsColumn = 2;

// What a row's value cell holds and how it is edited:
//   Number  a double; the cell keeps the text typed, read in the user's
//           locale (readNumber), and shows a stored value in its form
//   Text    one line
//   Memo    text that may span lines
//   Choice  one of Items, or of the entries of the list named by Lookup; an
//           int member stores the position of its text among Items (an
//           optional one stays empty while its cell is)
//   YesNo   "No" or "Yes" for a bool
//   Date    a day number
// An optional member stays empty while its cell is: an empty number, date or
// yes/no cell stores nothing (not 0, not "No"), and an empty member shows an
// empty cell.
enum class SheetKind { Number, Text, Memo, Choice, YesNo, Date };

template <class R>
struct SheetRow {
    using Member = std::variant<std::monostate, QString R::*, double R::*, bool R::*, int R::*,
                                std::optional<double> R::*, std::optional<bool> R::*, std::optional<int> R::*>;

    QString Caption;
    SheetKind Kind = SheetKind::Text;
    Member Value;
    // Choice: the fixed choices, or the name of the list that gives them.
    QStringList Items;
    QString Lookup;
    // Choice with an int member: what a text that is not among Items stores
    // (and shows, when the stored number is no position of Items, unless
    // ShownOtherwise names another position for that).
    int Otherwise = 0;
    int ShownOtherwise = -1;
    // The units member, its choices and the one chosen before any fill.
    QString R::*Units = nullptr;
    QStringList UnitItems;
    QString UnitDefault;
    // The row is shown only while the row captioned ShownBy reads ShownText
    // (or, with ShownUnless, anything else); no caption: always shown.
    QString ShownBy;
    QString ShownText;
    bool ShownUnless = false;
    // A hidden row is gathered too; false: it leaves its member as it was.
    bool GatherHidden = true;
};

template <class R>
using SheetRows = std::vector<SheetRow<R>>;

// A value that cannot be stored: the row that holds it and why.
struct SheetError {
    int Row = -1;
    QString Message;
};

inline const QStringList& yesNoItems()
{
    static const QStringList items = {"No", "Yes"};
    return items;
}

// A flag as every sheet, list and grid shows it: "Yes" or "No", and empty
// while none is stored.
inline QString yesNoText(std::optional<bool> flag)
{
    return !flag ? QString() : *flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The position of the row with a caption; -1 when none.
template <class R>
int sheetRowOf(const SheetRows<R>& rows, const QString& caption)
{
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[size_t(i)].Caption == caption) return i;
    return -1;
}

namespace detail {
template <class T, class V>
struct IsAlternative : std::false_type {};
template <class T, class... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::disjunction<std::is_same<T, Ts>...> {};
}  // namespace detail

// What a row calls a member of its record, as a message names it: the
// caption of the row that shows it (without its colon), or of the row whose
// units it holds, with " units"; empty when no row shows it.
template <class R, class M>
QString sheetCaptionOfMember(const SheetRows<R>& rows, M R::*member)
{
    const auto named = [](QString caption) {
        if (caption.endsWith(':')) caption.chop(1);
        return caption;
    };
    using P = M R::*;
    if constexpr (detail::IsAlternative<P, typename SheetRow<R>::Member>::value)
        for (const SheetRow<R>& row : rows)
            if (const P* held = std::get_if<P>(&row.Value); held && *held == member) return named(row.Caption);
    if constexpr (std::is_same_v<M, QString>)
        for (const SheetRow<R>& row : rows)
            if (row.Units && row.Units == member) return named(row.Caption) + " units";
    return {};
}

// The cell editor of a row's value; lookup gives the entries of a named list.
template <class R>
CellEditor sheetEditor(const SheetRow<R>& row, const std::function<QStringList(const QString&)>& lookup = {})
{
    switch (row.Kind) {
    case SheetKind::Number:
    case SheetKind::Text: return {CellKind::Text, {}};
    case SheetKind::Memo: return {CellKind::Memo, {}};
    case SheetKind::YesNo: return {CellKind::Combo, yesNoItems()};
    case SheetKind::Date: return {CellKind::Date, {}};
    case SheetKind::Choice:
        return {CellKind::Combo, !row.Lookup.isEmpty() && lookup ? lookup(row.Lookup) : row.Items};
    }
    return {};
}

// The three columns of a sheet.
inline std::vector<Column> sheetColumns(int captionWidth = 160, int valueWidth = 285, int unitsWidth = 130)
{
    std::vector<Column> columns(3);
    columns[kSheetCaptionColumn].Width = captionWidth;
    columns[kSheetCaptionColumn].ReadOnly = true;
    columns[kSheetValueColumn].Width = valueWidth;
    columns[kSheetUnitsColumn].Width = unitsWidth;
    columns[kSheetUnitsColumn].Kind = CellKind::Combo;
    return columns;
}

// One row per description with its caption and editors, the units chosen by
// default; every value empty. The columns are those of sheetColumns().
template <class R>
void setupSheetRows(GridModel& model, const SheetRows<R>& rows)
{
    model.setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const SheetRow<R>& row = rows[size_t(i)];
        model.setText(i, kSheetCaptionColumn, row.Caption);
        model.setCellEditor(i, kSheetValueColumn, sheetEditor(row));
        model.setCellEditor(i, kSheetUnitsColumn, {CellKind::Combo, row.UnitItems, !row.Units});
        model.setText(i, kSheetUnitsColumn, row.Units ? row.UnitDefault : QString());
    }
}

template <class R>
void setupSheet(GridModel& model, const SheetRows<R>& rows)
{
    model.setColumns(sheetColumns());
    setupSheetRows(model, rows);
}

// Gives the rows whose choices come from a named list their entries; the
// texts the cells hold stay.
template <class R>
void setSheetChoices(GridModel& model, const SheetRows<R>& rows, const std::function<QStringList(const QString&)>& lookup)
{
    for (int i = 0; i < int(rows.size()) && i < model.rowCount(); ++i)
        if (!rows[size_t(i)].Lookup.isEmpty()) model.setCellEditor(i, kSheetValueColumn, sheetEditor(rows[size_t(i)], lookup));
}

// The units a selector shows for a stored text: the text when it is among
// the choices, else nothing (and the gather then keeps the stored text).
inline QString shownUnits(const QStringList& choices, const QString& stored)
{
    return choices.contains(stored) ? stored : QString();
}

// What a date cell shows for a stored day number: its day; empty for one
// that is no date (day 0, what an earlier save wrote for none).
inline QVariant sheetDateCell(double day) { return dayNumberIsDate(day) ? QVariant(std::floor(day)) : QVariant(); }

// The text a Choice row shows for a stored position: its item, or, for a
// number that is no position of Items, the item ShownOtherwise (else
// Otherwise) names.
template <class R>
QString sheetChoiceText(const SheetRow<R>& row, int stored)
{
    const int otherwise = row.ShownOtherwise >= 0 ? row.ShownOtherwise : row.Otherwise;
    return stored >= 0 && stored < row.Items.size() ? row.Items[stored] : row.Items.value(otherwise);
}

// Writes one row's value (and units) from the record.
template <class R>
void fillSheetRow(GridModel& model, const SheetRow<R>& row, int i, const R& record)
{
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, QString R::*>) {
                model.setText(i, kSheetValueColumn, record.*m);
            } else if constexpr (std::is_same_v<M, double R::*>) {
                if (row.Kind == SheetKind::Date) model.setValue(i, kSheetValueColumn, sheetDateCell(record.*m));
                else model.setText(i, kSheetValueColumn, shownNumberText(record.*m));
            } else if constexpr (std::is_same_v<M, std::optional<double> R::*>) {
                const std::optional<double>& v = record.*m;
                if (!v) model.setValue(i, kSheetValueColumn, QVariant());
                else if (row.Kind == SheetKind::Date) model.setValue(i, kSheetValueColumn, sheetDateCell(*v));
                else model.setText(i, kSheetValueColumn, shownNumberText(*v));
            } else if constexpr (std::is_same_v<M, bool R::*>) {
                model.setText(i, kSheetValueColumn, record.*m ? "Yes" : "No");
            } else if constexpr (std::is_same_v<M, std::optional<bool> R::*>) {
                model.setText(i, kSheetValueColumn, yesNoText(record.*m));
            } else if constexpr (std::is_same_v<M, int R::*>) {
                model.setText(i, kSheetValueColumn, sheetChoiceText(row, record.*m));
            } else if constexpr (std::is_same_v<M, std::optional<int> R::*>) {
                const std::optional<int>& v = record.*m;
                model.setText(i, kSheetValueColumn, v ? sheetChoiceText(row, *v) : QString());
            }
        },
        row.Value);
    // Units shown as stored; a stored text that is not offered, or none,
    // leaves the selector empty (and the gather keeps the stored text).
    if (row.Units) model.setText(i, kSheetUnitsColumn, shownUnits(row.UnitItems, record.*(row.Units)));
}

// Whether a row is shown, by its description and the texts of the grid.
template <class R>
bool sheetRowShown(const GridModel& model, const SheetRows<R>& rows, int i)
{
    if (i < 0 || i >= int(rows.size())) return false;
    const SheetRow<R>& row = rows[size_t(i)];
    if (row.ShownBy.isEmpty()) return true;
    const bool equal = model.text(sheetRowOf(rows, row.ShownBy), kSheetValueColumn) == row.ShownText;
    return row.ShownUnless ? !equal : equal;
}

// Every row from the record.
template <class R>
void fillSheet(GridModel& model, const SheetRows<R>& rows, const R& record)
{
    for (int i = 0; i < int(rows.size()) && i < model.rowCount(); ++i) fillSheetRow(model, rows[size_t(i)], i, record);
}

// Whether a number cell's text is the one a stored value shows: the cell
// was left alone and the value keeps the digits its text leaves out. Only
// the text the fill put there counts: "1.234", typed under de_DE, is 1234
// whatever the stored 1.234 would be written as in a file.
inline bool shownAs(const QString& text, double stored) { return text.trimmed() == shownNumberText(stored); }

// The message for a number cell that holds no number.
inline QString notANumberMessage(const QString& caption, const QString& text)
{
    QString name = caption;
    if (name.endsWith(':')) name.chop(1);
    return refusedTextMessage(CellKind::Float, name, text);
}

// Reads one row into the record; the error when its value cannot be stored.
template <class R>
std::optional<SheetError> gatherSheetRow(const GridModel& model, const SheetRow<R>& row, int i, R& record)
{
    const QString text = model.text(i, kSheetValueColumn);
    std::optional<SheetError> error;
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, QString R::*>) {
                record.*m = text;
            } else if constexpr (std::is_same_v<M, double R::*>) {
                // A cell still showing the stored value keeps it whole: the
                // time of day of a date, the digits a number text leaves out.
                if (row.Kind == SheetKind::Date) {
                    const QVariant v = model.value(i, kSheetValueColumn);
                    if (v.isNull()) {
                        if (dayNumberIsDate(record.*m)) record.*m = 0;
                    } else if (v.toDouble() != std::floor(record.*m)) {
                        record.*m = v.toDouble();
                    }
                } else if (shownAs(text, record.*m)) {
                    // unchanged
                } else if (text.trimmed().isEmpty()) {
                    record.*m = 0;
                } else if (auto v = readNumber(text)) {
                    record.*m = *v;
                } else {
                    error = SheetError{i, notANumberMessage(row.Caption, text)};
                }
            } else if constexpr (std::is_same_v<M, std::optional<double> R::*>) {
                std::optional<double>& stored = record.*m;
                if (row.Kind == SheetKind::Date) {
                    // The same day keeps its time of day; an empty cell clears
                    // a date, and one that showed empty keeps what is stored.
                    const QVariant v = model.value(i, kSheetValueColumn);
                    if (v.isNull()) {
                        if (stored && dayNumberIsDate(*stored)) stored.reset();
                    } else if (!stored || v.toDouble() != std::floor(*stored)) stored = v.toDouble();
                } else if (text.trimmed().isEmpty()) {
                    stored.reset();
                } else if (stored && shownAs(text, *stored)) {
                    // unchanged
                } else if (auto v = readNumber(text)) {
                    stored = *v;
                } else {
                    error = SheetError{i, notANumberMessage(row.Caption, text)};
                }
            } else if constexpr (std::is_same_v<M, bool R::*>) {
                record.*m = text == "Yes";
            } else if constexpr (std::is_same_v<M, std::optional<bool> R::*>) {
                if (text.isEmpty()) (record.*m).reset();
                else record.*m = text == "Yes";
            } else if constexpr (std::is_same_v<M, int R::*>) {
                const int at = row.Items.indexOf(text);
                record.*m = at >= 0 ? at : row.Otherwise;
            } else if constexpr (std::is_same_v<M, std::optional<int> R::*>) {
                // A cell still showing what is stored keeps it (a number no
                // item stands for included); an empty one stores nothing.
                std::optional<int>& stored = record.*m;
                if (stored && text == sheetChoiceText(row, *stored)) {
                    // unchanged
                } else if (text.isEmpty()) {
                    stored.reset();
                } else {
                    const int at = row.Items.indexOf(text);
                    stored = at >= 0 ? at : row.Otherwise;
                }
            }
        },
        row.Value);
    if (error) return error;
    if (row.Units) {
        const QString units = model.text(i, kSheetUnitsColumn);
        if (!units.isEmpty()) record.*(row.Units) = units;
    }
    return std::nullopt;
}

// Every row into the record: all or nothing. On an error the record is
// unchanged and the error names the first row that could not be stored.
template <class R>
std::optional<SheetError> gatherSheet(const GridModel& model, const SheetRows<R>& rows, R& record)
{
    R out = record;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!rows[size_t(i)].GatherHidden && !sheetRowShown(model, rows, i)) continue;
        if (auto e = gatherSheetRow(model, rows[size_t(i)], i, out)) return e;
    }
    record = std::move(out);
    return std::nullopt;
}

}  // namespace tavo::grid
