#include "exchange/TableExchange.h"

#include "data/StoredRights.h"
#include "data/WriteGate.h"

#include "app/VeskMessage.h"
#include "exchange/VESKException.h"
#include "lists/TAVOLists.h"
#include "platform/db/Failure.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/text/OutsideText.h"

#include <algorithm>

#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <functional>
#include <ios>
#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavo {

namespace {

using Element = VESKXmlParser::Element;

bool upperNameIs(const Element& e, std::string_view upper)
{
    const std::string& name = e.GetName();
    if (name.size() != upper.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// The value of the first attribute of that exact name, or null.
const std::string* attributeValue(const Element& e, const std::string& name)
{
    auto* a = e.GetAttribute(unsigned(e.FindAttribute(name)));
    return a ? &a->GetValue() : nullptr;
}

const std::string kName = "name";

// Dates are day numbers: a column declared DATETIME holds them, and so does
// a number column named for a date (the sample tables declare SampleDate,
// EndDate, DateAnalysed and the like DOUBLE). Whatever its declared type, a
// date column takes only dates of the calendar.
bool holdsDates(const db::ColumnInfo& column)
{
    return column.kind == db::FieldKind::DateTime ||
           (db::isFloatKind(column.kind) && column.kind != db::FieldKind::Currency &&
            column.name.contains("Date", Qt::CaseSensitive));
}

// The bytes 0 to 32 at either end of a text go: numbers as the office writes
// them may stand among blanks.
std::string_view withoutBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// A whole number of 64 bits as the writer writes it, also among blanks and
// after a "+"; nullopt for anything else.
std::optional<std::int64_t> readWhole64(std::string_view text)
{
    text = withoutBlanks(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end && !text.empty()) return v;
    return std::nullopt;
}

// Whole numbers of any size an integer column holds (64 bits), and the forms
// the office has always been read in ("$1F", "0x1F"); nullopt for a text
// that is no whole number.
std::optional<std::int64_t> readInteger(const std::string& text)
{
    if (const auto v = readWhole64(text)) return v;
    if (const auto i = parseInteger(QString::fromUtf8(text.data(), qsizetype(text.size())))) return *i;
    return std::nullopt;
}

// From this size on a double no longer holds every whole number (2^53).
constexpr double kWholeInDouble = 9007199254740992.0;

// A number as the writer writes it (the shortest text of the double, read
// back to the same double), or with "," as the decimal point. The
// infinities the writer writes for a column that holds one are read too;
// "NAN" is no number.
std::optional<double> readFloat(const std::string& text)
{
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end && !std::isnan(v)) return v;
    return parseFloat(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// How an export or an import handles one column of a table: by the
// column's kind, whether it holds dates (see holdsDates), and whether it
// holds text (whose NULL travels marked, apart from the empty text).
struct ColumnWay {
    db::FieldKind kind = db::FieldKind::Unknown;
    bool dates = false;
    bool text = false;
    static ColumnWay of(const db::ColumnInfo& c)
    {
        return {c.kind, holdsDates(c), c.kind != db::FieldKind::Blob && db::isTextKind(c.kind)};
    }
};

// The attribute that marks a text never entered (NULL), apart from an empty
// text: null="1".
const std::string kNull = "null";
const std::string kNullMark = "1";

// The table's name as the database spells it; empty when there is no such table.
QString storedTableName(db::Connection& c, const QString& table)
{
    auto v = c.scalar("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {table});
    if (!v) return {};
    const QString* s = std::get_if<QString>(&*v);
    return s ? *s : QString();
}

std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// The text of one column of the current row, as stored: an empty text for
// NULL (marked as such in a text column, see nullText), a whole number in
// full, a double in the shortest text that reads back to it (see
// exactFloatText), a text as its bytes. A value that no import could read
// back by the column's kind (a text in a number column, a fraction in a
// whole-number column, a day number outside the calendar in a date column,
// all written there by another program) gives nullopt and, in refusal,
// the words that name it.
std::optional<std::string> columnText(const db::Statement& st, int i, const ColumnWay& way, bool& nullText,
                                      const QString& table, const QString& column, std::uint64_t row,
                                      QString& refusal)
{
    using K = db::FieldKind;
    using S = db::Statement::Stored;
    nullText = false;
    const S stored = st.stored(i);
    // A value never entered travels as an empty text, whatever the column's
    // kind: a 0 or a "No" would be a fact nobody stated.
    if (stored == S::Null) {
        nullText = way.text;
        return std::string();
    }
    const auto refuse = [&](const QString& why) -> std::optional<std::string> {
        const std::string shown = stored == S::Blob ? std::string("(binary data)")
                                  : stored == S::Float ? exactFloatText(st.real(i))
                                                       : std::string(st.textBytes(i));
        refusal = "The value \"" + quotedOutsideBytes(shown) + "\" of column " + column + " in row " +
                  QString::number(row) + " of table " + table + " " + why +
                  ": a file carrying it could not be imported again. Nothing was exported.";
        return std::nullopt;
    };
    switch (way.kind) {
    case K::Byte:
    case K::SmallInt:
    case K::Integer:
    case K::Long:
        if (stored == S::Integer) return std::to_string(st.int64(i));
        return refuse(stored == S::Float ? QStringLiteral("is not a whole number") : QStringLiteral("is not a number"));
    case K::YesNo:
        if (stored == S::Integer || stored == S::Float) return std::string(st.boolean(i) ? "1" : "0");
        return refuse("is not a number");
    case K::Double:
    case K::DateTime:
    case K::Currency:
        if (stored == S::Integer) {
            const std::int64_t v = st.int64(i);
            if (way.dates && !dayNumberInCalendar(double(v)))
                return refuse("is not a date of the calendar (" + calendarRangeText() + ")");
            return std::to_string(v);
        }
        if (stored == S::Float) {
            const double v = st.real(i);
            if (way.dates && !dayNumberInCalendar(v))
                return refuse("is not a date of the calendar (" + calendarRangeText() + ")");
            return exactFloatText(v);
        }
        return refuse("is not a number");
    case K::Blob: {
        const std::string_view b = st.blobBytes(i);
        return std::string(b);
    }
    case K::Text:
    case K::Memo:
    case K::Unknown: break;
    }
    // A column of text that holds a number (SQLite keeps one in a column of
    // numeric affinity) gives it in full.
    if (stored == S::Integer) return std::to_string(st.int64(i));
    if (stored == S::Float) return exactFloatText(st.real(i));
    return std::string(st.textBytes(i));
}

// Reads the rows of a table (all, or those whose key column equals value) and
// hands each to row() as the texts of its cells (and which of them is a text
// never entered), after begin() with the column names; begin() is called
// only when there is a row.
bool readTableRows(db::Connection& database, const QString& table, const QString& key, const QString* value,
                   QString* error, const std::function<bool(const std::vector<std::string>&)>& begin,
                   const std::function<bool(const std::vector<std::string>&, const std::vector<char>&)>& row)
{
    auto failWith = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    try {
        db::ReadTransaction read(database);
        const QString stored = storedTableName(database, table);
        if (stored.isEmpty()) return failWith("The database has no table " + table + ".");
        const std::vector<db::ColumnInfo> columns = database.tableColumns(stored);
        QString select;
        for (const auto& c : columns) select += (select.isEmpty() ? "" : ", ") + db::quoteIdent(c.name);
        QString sql = "SELECT " + select + " FROM " + db::quoteIdent(stored);
        if (value) {
            QString keyColumn;
            for (const auto& c : columns)
                if (c.name.compare(key, Qt::CaseInsensitive) == 0) keyColumn = c.name;
            if (keyColumn.isEmpty()) return failWith("The table " + table + " has no column " + key + ".");
            sql += " WHERE " + db::quoteIdent(keyColumn) + " = ?1";
        }
        sql += " ORDER BY rowid";
        db::Statement st = database.prepare(sql);
        if (value) st.bind(1, *value);

        const std::size_t n = columns.size();
        std::vector<ColumnWay> ways;
        for (const auto& c : columns) ways.push_back(ColumnWay::of(c));
        std::vector<std::string> cells(n);
        std::vector<char> nulls(n, 0);
        bool begun = false;
        std::uint64_t rows = 0;
        QString refusal;
        while (st.step()) {
            if (!begun) {
                std::vector<std::string> names;
                for (const auto& c : columns) names.push_back(utf8(c.name));
                if (!begin(names)) return failWith("Out of memory writing the table " + table + ".");
                begun = true;
            }
            ++rows;
            for (std::size_t i = 0; i < n; ++i) {
                bool nullText = false;
                auto text = columnText(st, int(i), ways[i], nullText, stored, columns[i].name, rows, refusal);
                if (!text) return failWith(refusal);
                cells[i] = std::move(*text);
                nulls[i] = nullText;
            }
            if (!row(cells, nulls)) return failWith("The table " + table + " could not be written.");
        }
        return true;
    } catch (const db::DbError& e) {
        return failWith("The table " + table + " cannot be read: " + QString::fromUtf8(e.what()));
    }
}

// Reads every row of the query first, so that a failure adds nothing to the tree.
bool exportQuery(db::Connection& database, const QString& table, const QString& key, const QString* value,
                 Element* parent, QString* error)
{
    if (!parent) {
        if (error) *error = "There is no element to write the table " + table + " into.";
        return false;
    }
    std::vector<std::string> names, cells;
    std::vector<char> nulls;
    const bool ok = readTableRows(
        database, table, key, value, error,
        [&](const std::vector<std::string>& columnNames) {
            names = columnNames;
            return true;
        },
        [&](const std::vector<std::string>& row, const std::vector<char>& rowNulls) {
            cells.insert(cells.end(), row.begin(), row.end());
            nulls.insert(nulls.end(), rowNulls.begin(), rowNulls.end());
            return true;
        });
    if (!ok || cells.empty()) return ok;
    auto failWith = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const std::size_t n = names.size();
    Element* t = parent->AddChild("table");
    if (!t || !t->AddAttribute(kName, utf8(table))) return failWith("Out of memory writing the table " + table + ".");
    for (std::size_t r = 0; r < cells.size(); r += n) {
        Element* entry = t->AddChild("entry");
        if (!entry) return failWith("Out of memory writing the table " + table + ".");
        for (std::size_t i = 0; i < n; ++i) {
            Element* col = entry->AddChild("column");
            if (!col || !col->AddAttribute(kName, names[i]) || (nulls[r + i] && !col->AddAttribute(kNull, kNullMark)))
                return failWith("Out of memory writing the table " + table + ".");
            col->SetText(cells[r + i]);
        }
    }
    return true;
}

QString fileKindName(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Project: return "project";
    case ImportKind::Schedule: return "schedule";
    case ImportKind::Lists: return "list";
    }
    return {};
}

}  // namespace

bool ExportTable(db::Connection& database, const QString& table, Element* parent, QString* error)
{
    return exportQuery(database, table, {}, nullptr, parent, error);
}

bool ExportTableRows(db::Connection& database, const QString& table, const QString& key, Element* parent,
                     const QString& value, QString* error)
{
    return exportQuery(database, table, key, &value, parent, error);
}

bool ExportTable(db::Connection& database, const QString& table, XmlStreamWriter& out, QString* error)
{
    // One table head and one entry, filled again for every row; each column
    // has a second element for a text never entered, marked as such.
    VESKXmlParser scratch;
    Element* head = scratch.OpenElement("table");
    head->AddAttribute(kName, utf8(table));
    Element* entry = scratch.OpenElement("entry");
    VESKXmlParser nullScratch;
    Element* marked = nullScratch.OpenElement("entry");
    std::vector<Element*> columns, nullColumns;
    bool opened = false;
    const bool ok = readTableRows(
        database, table, {}, nullptr, error,
        [&](const std::vector<std::string>& names) {
            for (const std::string& name : names) {
                Element* c = entry->AddChild("column");
                Element* n = marked->AddChild("column");
                if (!c || !c->AddAttribute(kName, name) || !n || !n->AddAttribute(kName, name) ||
                    !n->AddAttribute(kNull, kNullMark))
                    return false;
                columns.push_back(c);
                nullColumns.push_back(n);
            }
            opened = out.Open(*head);
            return opened;
        },
        [&](const std::vector<std::string>& row, const std::vector<char>& nulls) {
            if (std::find(nulls.begin(), nulls.end(), 1) == nulls.end()) {
                for (std::size_t i = 0; i < row.size(); ++i) columns[i]->SetText(row[i]);
                return out.Write(*entry);
            }
            if (!out.Open(*marked)) return false;
            for (std::size_t i = 0; i < row.size(); ++i) {
                Element* c = nulls[i] ? nullColumns[i] : columns[i];
                c->SetText(row[i]);
                if (!out.Write(*c)) return false;
            }
            out.Close();
            return true;
        });
    if (opened) out.Close();
    return ok && !out.Failed();
}

QString readerErrorText(const VESKXmlParserError& error)
{
    const QString text = QString::fromUtf8(error.what());
    // The input ended inside the document.
    if (!error.InputEnded()) return text;
    return text + ": the file ends before all its elements are closed (it was cut short, or was still being "
                  "written when it was read)";
}

double TextToFloat(const QString& text)
{
    if (const auto v = parseFloat(text)) return *v;
    throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
}

bool holdsFreeText(const QString& column)
{
    static const char* const kFreeText[] = {"Methodology", "Variances",  "Purpose",   "Location",  "Additional",
                                            "Info",        "Construction", "Decommissioning", "Inclusions",
                                            "Inflows",     "Outflows",   "Source",    "Containment", "Treatment",
                                            "Disposal",    "AmbientAir", "SourceAir", "AirQuality"};
    for (const char* part : {"Description", "Comment", "Note"})
        if (column.contains(part, Qt::CaseInsensitive)) return true;
    for (const char* name : kFreeText)
        if (column.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::size_t valueBoundOf(const QString& column)
{
    return holdsFreeText(column) ? kMaxFreeTextBytes : kMaxValueBytes;
}

std::optional<std::int64_t> importedWholeNumber(const QString& text) { return readInteger(text.toStdString()); }

QString valueNotANumberText(const QString& table, const QString& column, std::uint64_t entry, const std::string& value)
{
    return "The value \"" + quotedOutsideBytes(value) + "\" of column " + column + " in entry " +
           QString::number(entry) + " of table " + table + " is not a number; nothing was imported.";
}

QString taskNotANumberText(const std::string& value)
{
    return "The task \"" + quotedOutsideBytes(value) + "\" that the schedule file names is not a number; nothing "
           "was imported.";
}

QString valueTooLargeText(const QString& table, const QString& column, std::uint64_t entry, std::size_t bytes)
{
    const auto kb = [](std::size_t n) { return QString::number((n + 1023) / 1024); };
    return "The value of column " + column + " in entry " + QString::number(entry) + " of table " + table +
           " is too large: " + kb(bytes) + " KB, where a value of this column holds at most " +
           kb(valueBoundOf(column)) + " KB; nothing was imported.";
}

const char* rootNameOf(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Project: return "project";
    case ImportKind::Schedule: return "schedule";
    case ImportKind::Lists: return "tavo_lists";
    }
    return "";
}

bool importAllows(ImportKind kind, const QString& table)
{
    const auto is = [&table](const char* name) { return table.compare(name, Qt::CaseInsensitive) == 0; };
    const auto startsWith = [&table](const char* prefix) { return table.startsWith(prefix, Qt::CaseInsensitive); };
    switch (kind) {
    case ImportKind::Project:
        return startsWith("TA_Sample") || startsWith("TA_Station") || startsWith("TA_Lab") || is("PRJ_Attributes") ||
               is("Log_Borehole");
    case ImportKind::Schedule: return startsWith("TA_Schedule");
    case ImportKind::Lists:
        for (const LookupListInfo& info : TAVOLists::ListInfos())
            if (std::string_view(info.Member) != "Personnel" && table.compare(info.table(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return false;
}

bool importIgnores(ImportKind kind, const QString& table)
{
    if (kind != ImportKind::Lists) return false;
    for (const LookupListInfo& info : TAVOLists::ListInfos())
        if (std::string_view(info.Member) == "Personnel") return table.compare(info.table(), Qt::CaseInsensitive) == 0;
    return false;
}

// ---------------------------------------------------------------- import

// One cell of the entry being written, kept as the file gives it: text as its
// bytes, numbers read, so nothing goes through QString on its way to SQLite.
struct TableImport::Cell {
    enum Kind : char { Null, Integer, Real, Text, Blob, ProjectID } kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

// What the import knows of one database table.
struct TableImport::TablePlan {
    QString name;  // as the database spells it
    std::vector<db::ColumnInfo> columns;
    std::unordered_map<std::string, int> byName;  // a name as the file writes it -> column
    int scheduleColumn = -1;
    // The record's own table (TA_Sample, TA_Station, TA_Lab, TA_Schedule):
    // its key column, and, for an append, the look for a key it holds.
    int ownKey = -1;
    std::optional<db::Statement> keyTaken;
    bool emptied = false;
    // A table the file may carry but whose rows have no effect (see
    // importIgnores): neither emptied nor written, its columns not looked at.
    bool ignored = false;
    // One INSERT per set of columns that entries name ("1" for a named column).
    std::map<std::string, db::Statement> inserts;
    // The one the last entry used: the entries of a table mostly name the same columns.
    const std::string* lastNamed = nullptr;
    db::Statement* lastInsert = nullptr;
    std::vector<Cell> cells;
    std::string named;
    // '1' for each column that holds dates (see holdsDates).
    std::string dates;
    // The most bytes a value of each column may have (see valueBoundOf),
    // decided once when the plan is made, not for every value.
    std::vector<std::size_t> bounds;

    // The column of that name (any case), or -1.
    int column(const std::string& fileName)
    {
        if (auto it = byName.find(fileName); it != byName.end()) return it->second;
        const QString wanted = QString::fromUtf8(fileName.data(), qsizetype(fileName.size()));
        int found = -1;
        for (std::size_t i = 0; i < columns.size() && found < 0; ++i)
            if (columns[i].name.compare(wanted, Qt::CaseInsensitive) == 0) found = int(i);
        byName.emplace(fileName, found);
        return found;
    }
};

struct TableImport::Run {
    ImportKind kind;
    int mode;
    TableImportProgress* progress;
    db::Connection* target;
    QString file;
    std::map<QString, std::unique_ptr<TablePlan>> plans;  // by upper-cased table name
    std::vector<TablePlan*> order;                        // one per table element, in file order
    std::int64_t scheduleID = 0;
};

namespace {

// Where an element stands in the table structure of an exchange file:
// roots; table blocks (a root named TABLES in any case, or the first child
// named "tables" of any other root); tables (children of a block named TABLE
// in any case); children of a table (entries when named ENTRY in any case);
// and the children of entries (columns when they have a name attribute).
// Blocks do not nest, nor do tables.
struct Frame {
    enum Role { Root, Block, Table, TableChild, Entry, EntryChild, Other } role = Other;
    const Element* element = nullptr;
    bool blockFound = false;      // a root whose block was found
    std::uint64_t children = 0;   // children seen so far
};

// Follows the structure as elements open and close; the import's readings
// act on it, each once an element's frame is pushed and once it is popped.
class Structure : public VESKXmlParser::StreamSink {
public:
    void Opened(const Element& e) override { opened(e, enter(e)); }
    void Closed(const Element& e) override
    {
        const Frame f = m_Frames.back();
        m_Frames.pop_back();
        closed(e, f);
    }

    virtual void opened(const Element& e, Frame& f) = 0;
    virtual void closed(const Element& e, const Frame& f) = 0;

protected:
    Structure() : m_Frames(m_OwnFrames) {}
    // Follows the frames of another reading that passes its elements on.
    explicit Structure(std::vector<Frame>& shared) : m_Frames(shared) {}

    std::vector<Frame> m_OwnFrames;
    std::vector<Frame>& m_Frames;

    Frame* parent() { return m_Frames.size() >= 2 ? &m_Frames[m_Frames.size() - 2] : nullptr; }

    // Pushes the frame of an element that opened and returns it.
    Frame& enter(const Element& e)
    {
        Frame f;
        f.element = &e;
        Frame* up = m_Frames.empty() ? nullptr : &m_Frames.back();
        if (!up) {
            f.role = upperNameIs(e, "TABLES") ? Frame::Block : Frame::Root;
            if (f.role == Frame::Block) f.blockFound = true;
        } else {
            ++up->children;
            switch (up->role) {
            case Frame::Root:
                if (!up->blockFound && e.GetName() == "tables") {
                    up->blockFound = true;
                    f.role = Frame::Block;
                }
                break;
            case Frame::Block: f.role = upperNameIs(e, "TABLE") ? Frame::Table : Frame::Other; break;
            case Frame::Table: f.role = upperNameIs(e, "ENTRY") ? Frame::Entry : Frame::TableChild; break;
            case Frame::Entry: f.role = Frame::EntryChild; break;
            default: break;
            }
        }
        m_Frames.push_back(f);
        return m_Frames.back();
    }
};

// Hands the elements of a document already read to a sink, as Stream would.
void replay(const VESKXmlParser& document, VESKXmlParser::StreamSink& sink)
{
    struct Step {
        const Element* e;
        int next;  // the child to visit next
    };
    std::vector<Step> path;
    for (unsigned r = 0; r < document.GetElementCount(); ++r) {
        path.push_back({document.GetElement(r), 0});
        sink.Opened(*path.back().e);
        while (!path.empty()) {
            Step& top = path.back();
            if (top.next < top.e->GetChildCount()) {
                const Element* child = top.e->GetChild(unsigned(top.next++));
                path.push_back({child, 0});
                sink.Opened(*child);
            } else {
                sink.Closed(*top.e);
                path.pop_back();
            }
        }
    }
}

// Thrown when the progress receiver stops the import; the reason is already kept.
struct Stopped {};

// The sizes the progress reports give before a block's or a table's rows:
// the children of each table block and of each table, in file order, as a
// reading of their own finds them alongside the import.
struct Sizes {
    std::mutex lock;
    std::vector<std::uint64_t> blocks;
    std::vector<std::uint64_t> tables;
    bool ended = false;  // the counting reading is over
    // How many sizes were found, and whether the reading is over, for a look
    // without the lock; each on a line of its own, apart from what the
    // counting reading asks at every element.
    alignas(64) std::atomic<std::size_t> found{0};
    std::atomic<bool> over{false};
    alignas(64) std::atomic<bool> wanted{true};  // false once the import no longer needs them
};

// Counts the children of each block and table, keeping no text.
class Counter : public Structure {
public:
    explicit Counter(Sizes& sizes) : m_Sizes(sizes) {}

    struct Unwanted {};

    bool KeepsTexts() const override { return false; }

    void opened(const Element&, Frame&) override
    {
        if (!m_Sizes.wanted.load(std::memory_order_relaxed)) throw Unwanted{};
    }

    void closed(const Element&, const Frame& f) override
    {
        if (f.role != Frame::Block && f.role != Frame::Table) return;
        {
            const std::lock_guard<std::mutex> hold(m_Sizes.lock);
            (f.role == Frame::Block ? m_Sizes.blocks : m_Sizes.tables).push_back(f.children);
            m_Sizes.found.fetch_add(1, std::memory_order_release);
        }
    }

private:
    Sizes& m_Sizes;
};

// The counting reading on a thread of its own, ended and joined however the
// import ends.
class Counting {
public:
    Counting(Sizes& sizes, const std::function<void(VESKXmlParser::StreamSink&)>& read)
        : m_Sizes(sizes),
          m_Thread([this, read] {
              try {
                  Counter counter(m_Sizes);
                  read(counter);
              } catch (...) {
                  // A file the counting cannot read fails the import's own
                  // reading too, and says why there.
              }
              {
                  const std::lock_guard<std::mutex> hold(m_Sizes.lock);
                  m_Sizes.ended = true;
                  m_Sizes.over.store(true, std::memory_order_release);
              }
          })
    {
    }

    ~Counting()
    {
        m_Sizes.wanted = false;
        m_Thread.join();
    }

private:
    Sizes& m_Sizes;
    std::thread m_Thread;
};

}  // namespace

// The progress reports of the import's reading, in order. Each waits for the
// size it gives; until the counting reading has found it, the reports wait
// in line and the writing goes on, up to a bound.
class TableImport::Reports {
public:
    Reports(TableImport& import, Run& run, Sizes* sizes) : m_Import(import), m_Run(run), m_Sizes(sizes) {}

    void block(std::size_t block) { add({0, block, 0}); }
    void table(std::size_t table) { add({1, table, 0}); }
    void child(std::size_t table, std::uint64_t index) { add({2, table, index}); }

    // Gives every report still waiting, once its size is known.
    void finish() { give(true); }

private:
    struct Waiting {
        int kind;
        std::size_t which;  // the block or the table
        std::uint64_t index;
    };
    static constexpr std::size_t kMaxWaiting = 1 << 16;

    void add(const Waiting& w)
    {
        if (!m_Sizes) return;
        m_Waiting.push_back(w);
        give(m_Waiting.size() >= kMaxWaiting);
    }

    void give(bool wait)
    {
        while (m_Next < m_Waiting.size()) {
            const Waiting& w = m_Waiting[m_Next];
            const std::vector<std::uint64_t>& known = w.kind == 0 ? m_Blocks : m_Tables;
            if (w.which >= known.size() && !learn(w, wait)) break;
            const std::uint64_t size = w.which < known.size() ? known[w.which] : 0;
            ++m_Next;
            const bool goOn = w.kind == 2 ? m_Import.report(m_Run, 2, 0, w.index, size)
                                          : m_Import.report(m_Run, w.kind, size);
            if (!goOn) throw Stopped{};
        }
        if (m_Next == m_Waiting.size()) {
            m_Waiting.clear();
            m_Next = 0;
        }
    }

    // Takes in what the counting found since; false when the size of w is
    // still unknown and not to be waited for.
    bool learn(const Waiting& w, bool wait)
    {
        for (;;) {
            // Nothing new found: no need of the lock.
            const bool news = m_Sizes->found.load(std::memory_order_acquire) != m_Blocks.size() + m_Tables.size() ||
                              m_Sizes->over.load(std::memory_order_acquire);
            if (news) {
                const std::lock_guard<std::mutex> hold(m_Sizes->lock);
                m_Blocks.insert(m_Blocks.end(), m_Sizes->blocks.begin() + std::ptrdiff_t(m_Blocks.size()),
                                m_Sizes->blocks.end());
                m_Tables.insert(m_Tables.end(), m_Sizes->tables.begin() + std::ptrdiff_t(m_Tables.size()),
                                m_Sizes->tables.end());
                if (m_Sizes->ended || w.which < (w.kind == 0 ? m_Blocks : m_Tables).size()) return true;
            }
            if (!wait) return false;
            // Waits are rare and short (the counting reads faster than the
            // writing), so a pause and a new look serve.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    TableImport& m_Import;
    Run& m_Run;
    Sizes* m_Sizes;
    std::vector<Waiting> m_Waiting;
    std::size_t m_Next = 0;
    std::vector<std::uint64_t> m_Blocks;  // what this thread has taken in
    std::vector<std::uint64_t> m_Tables;
};

// What can be known of the file before its rows are written (the root, the
// tables and their kind, every column name, and for a schedule file every
// ScheduleID), checked as the elements arrive. Only the first fault is kept.
class TableImport::Checker : public Structure {
public:
    Checker(TableImport& import, Run& run, std::vector<Frame>& shared)
        : Structure(shared), m_Import(import), m_Run(run)
    {
    }

    bool failed() const { return m_Failed; }
    // The column of the column element checked last, -1 when it named none.
    int column() const { return m_Column; }

    // After the reading: the faults that only the end shows.
    void finish()
    {
        if (!m_RootSeen) fault("The file " + m_Run.file + " is not a " + fileKindName(m_Run.kind) + " file.");
        else if (m_Run.kind == ImportKind::Schedule && !m_ScheduleKnown) scheduleFrom(nullptr);
    }

    void opened(const Element& e, Frame& f) override
    {
        if (m_Failed) return;
        const bool firstRoot = m_Frames.size() == 1 && !m_RootSeen;
        if (firstRoot) {
            m_RootSeen = true;
            m_InFirstRoot = true;
            if (e.GetName() != rootNameOf(m_Run.kind)) {
                fault("The file " + m_Run.file + " is not a " + fileKindName(m_Run.kind) + " file.");
                return;
            }
        }
        // The task of a schedule file is the text of the first root's first
        // child, complete once that child's own first child opens.
        if (m_Run.kind == ImportKind::Schedule && !m_ScheduleKnown && m_InFirstRoot && m_Frames.size() == 3 &&
            m_Frames[1].element == m_FirstChild)
            scheduleFrom(m_FirstChild);
        if (m_Frames.size() == 2 && m_InFirstRoot && !m_FirstChild) m_FirstChild = &e;
        if (m_Failed) return;

        if (f.role == Frame::Table) openTable(e);
    }

    void closed(const Element& e, const Frame& f) override
    {
        if (!m_Failed) {
            if (f.role == Frame::EntryChild) checkColumn(e);
            if (f.role == Frame::Entry && m_Run.kind == ImportKind::Schedule && !m_ScheduleSeen)
                fault("Entry " + QString::number(m_Frames.back().children) + " of table " + m_Plan->name +
                      " does not name its task.");
            if (f.role == Frame::Entry) m_ScheduleSeen = false;
            if (m_Run.kind == ImportKind::Schedule && !m_ScheduleKnown && &e == m_FirstChild) scheduleFrom(&e);
        }
        if (m_Frames.empty() && m_InFirstRoot) {
            if (!m_Failed && m_Run.kind == ImportKind::Schedule && !m_ScheduleKnown) scheduleFrom(nullptr);
            m_InFirstRoot = false;
        }
    }

private:
    void fault(const QString& text)
    {
        if (m_Failed) return;
        m_Failed = true;
        m_Import.m_Error = text;
    }

    void scheduleFrom(const Element* id)
    {
        m_ScheduleKnown = true;
        const auto value = id ? readInteger(id->GetText()) : std::nullopt;
        if (!value && id && !QString::fromUtf8(id->GetText().c_str()).trimmed().isEmpty())
            return fault(taskNotANumberText(id->GetText()));
        if (!value) return fault("The schedule file " + m_Run.file + " does not name its task.");
        m_Run.scheduleID = *value;
        // The rows of a task are written only with the write gate's
        // admission of that task: live, the gate's own, made inside the
        // transaction the import runs in, for the database it writes.
        const QString refused = "The task " + QString::number(*value) +
                                " of the schedule file was not admitted by the write gate: nothing was imported.";
        if (!m_Import.m_Admission) return fault(refused);
        try {
            m_Import.m_Admission->require(*m_Run.target, GatedKind::Task, QString::number(*value));
        } catch (const db::DbError&) {
            return fault(refused);
        }
    }

    void openTable(const Element& table)
    {
        const std::string* nameText = attributeValue(table, kName);
        if (!nameText || nameText->empty()) return fault("A table of the file " + m_Run.file + " has no name.");
        const QString name = QString::fromUtf8(nameText->c_str());
        if (importIgnores(m_Run.kind, name)) {
            auto& plan = m_Run.plans[name.toUpper()];
            if (!plan) {
                plan = std::make_unique<TablePlan>();
                plan->ignored = true;
                plan->name = storedTableName(*m_Run.target, name);
                if (plan->name.isEmpty()) plan->name = name;
                m_Import.m_Ignored << plan->name;
            }
            m_Plan = plan.get();
            m_Run.order.push_back(m_Plan);
            return;
        }
        if (!importAllows(m_Run.kind, name))
            return fault("The table " + quotedOutsideText(name) + " cannot be imported from a " +
                         fileKindName(m_Run.kind) + " file.");
        auto& plan = m_Run.plans[name.toUpper()];
        if (!plan) {
            plan = std::make_unique<TablePlan>();
            plan->name = storedTableName(*m_Run.target, name);
            if (plan->name.isEmpty()) return fault("The database has no table " + quotedOutsideText(name) + ".");
            plan->columns = m_Run.target->tableColumns(plan->name);
            plan->bounds.reserve(plan->columns.size());
            for (const db::ColumnInfo& c : plan->columns) {
                plan->dates.push_back(holdsDates(c) ? '1' : '0');
                plan->bounds.push_back(valueBoundOf(c.name));
            }
            plan->scheduleColumn = plan->column("ScheduleID");
            if (const auto kind = gatedKindOfTable(plan->name);
                kind && plan->name.compare(gatedRecordTable(*kind), Qt::CaseInsensitive) == 0) {
                const QString key = recordKeyColumn(*kind);
                plan->ownKey = plan->column(key.mid(1, key.size() - 2).toStdString());
            }
            if (m_Run.kind == ImportKind::Schedule && plan->scheduleColumn < 0)
                return fault("The table " + name + " has no ScheduleID.");
        }
        m_Plan = plan.get();
        m_Run.order.push_back(m_Plan);
    }

    void checkColumn(const Element& column)
    {
        m_Column = -1;
        if (m_Plan->ignored) return;
        const std::string* columnName = attributeValue(column, kName);
        if (!columnName) return;
        const std::uint64_t entry = m_Frames[m_Frames.size() - 2].children;  // the entry's place in its table
        const int index = m_Plan->column(*columnName);
        m_Column = index;
        if (index < 0)
            return fault("The table " + m_Plan->name + " has no column " + quotedOutsideBytes(*columnName) +
                         " (entry " + QString::number(entry) + ").");
        const QString& name = m_Plan->columns[std::size_t(index)].name;
        if (const std::size_t bytes = column.GetText().size(); bytes > m_Plan->bounds[std::size_t(index)])
            return fault(valueTooLargeText(m_Plan->name, name, entry, bytes));
        if (m_Run.kind == ImportKind::Schedule && index == m_Plan->scheduleColumn) {
            const auto id = readInteger(column.GetText());
            if (!id) return fault(valueNotANumberText(m_Plan->name, name, entry, column.GetText()));
            if (*id != m_Run.scheduleID)
                return fault("Entry " + QString::number(entry) + " of table " + m_Plan->name +
                             " is not of the schedule file's task " + QString::number(m_Run.scheduleID) + ".");
            m_ScheduleSeen = true;
        }
    }

    TableImport& m_Import;
    Run& m_Run;
    bool m_Failed = false;
    bool m_RootSeen = false;
    bool m_InFirstRoot = false;
    const Element* m_FirstChild = nullptr;
    bool m_ScheduleKnown = false;
    bool m_ScheduleSeen = false;
    TablePlan* m_Plan = nullptr;
    int m_Column = -1;
};

// The writing, behind the checker on the same elements: each table emptied
// (mode 0) when it begins, each entry written as soon as it ends, with the
// progress reports.
class TableImport::Writer : public Structure {
public:
    Writer(TableImport& import, Run& run, std::vector<Frame>& shared, const Checker& checker, Reports& reports)
        : Structure(shared), m_Import(import), m_Run(run), m_Checked(checker), m_Reports(reports)
    {
    }

    void opened(const Element&, Frame& f) override
    {
        switch (f.role) {
        case Frame::Block: m_Reports.block(m_Block++); break;
        case Frame::Table: {
            m_Plan = m_Run.order.at(m_Table);
            m_Reports.table(m_Table++);
            // A table named twice in a file is emptied once, before its first rows.
            if (m_Run.mode == 0 && !m_Plan->emptied && !m_Plan->ignored) {
                m_Run.target->execute("DELETE FROM " + db::quoteIdent(m_Plan->name));
                m_Plan->emptied = true;
            }
            break;
        }
        case Frame::Entry:
            if (m_Plan->ignored) break;
            m_Import.ImportTableDataEntry(*m_Plan, m_Run);
            m_Plan->cells.resize(m_Plan->columns.size());
            for (Cell& c : m_Plan->cells) c.kind = Cell::Null;
            m_Plan->named.assign(m_Plan->columns.size(), '0');
            break;
        default: break;
        }
    }

    void closed(const Element& e, const Frame& f) override
    {
        if (f.role == Frame::EntryChild && m_Checked.column() >= 0)
            m_Import.ImportEntryField(*m_Plan, e, m_Run, m_Frames[m_Frames.size() - 2].children, m_Checked.column());
        if (f.role == Frame::Entry && !m_Plan->ignored) m_Import.InsertEntry(*m_Plan, m_Run);
        if (f.role == Frame::Entry || f.role == Frame::TableChild) m_Reports.child(m_Table - 1, m_Frames.back().children);
    }

private:
    TableImport& m_Import;
    Run& m_Run;
    const Checker& m_Checked;
    Reports& m_Reports;
    TablePlan* m_Plan = nullptr;
    std::size_t m_Block = 0;
    std::size_t m_Table = 0;
};

// The one reading of the file: the checker sees each element before the
// writer. Once either faults, the writing stops and the reading goes on only
// to check, so the fault told is, in this order: a malformed file, the first
// fault of the check, what the writing met. The transaction is begun before
// the first write and committed only after a clean end; otherwise it rolls
// back and the tables are as they were. A stop asked by the progress
// receiver ends the reading at once.
class TableImport::OnePass : public Structure {
public:
    OnePass(TableImport& import, Run& run, Reports& reports, std::optional<db::Transaction>& tx)
        : m_Checker(import, run, m_Frames), m_Writer(import, run, m_Frames, m_Checker, reports), m_Run(run), m_Tx(tx)
    {
    }

    void opened(const Element& e, Frame& f) override
    {
        m_Checker.opened(e, f);
        write([&] { m_Writer.opened(e, f); });
    }

    void closed(const Element& e, const Frame& f) override
    {
        m_Checker.closed(e, f);
        write([&] { m_Writer.closed(e, f); });
    }

    // After the reading: false when the check failed (its reason is kept);
    // rethrows what stopped the writing.
    bool finish()
    {
        m_Checker.finish();
        if (m_Checker.failed()) return false;
        if (m_WriteFault) std::rethrow_exception(m_WriteFault);
        return true;
    }

private:
    template <class Step>
    void write(Step&& step)
    {
        if (m_Checker.failed() || m_WriteFault) return;
        try {
            if (!m_Tx) m_Tx.emplace(*m_Run.target);
            step();
        } catch (const Stopped&) {
            throw;
        } catch (...) {
            m_WriteFault = std::current_exception();
        }
    }

    Checker m_Checker;
    Writer m_Writer;
    Run& m_Run;
    std::optional<db::Transaction>& m_Tx;
    std::exception_ptr m_WriteFault;
};

TableImport::TableImport(db::Connection& database, db::Connection& projectDatabase, QString projectID)
    : m_Database(database),
      m_ProjectDatabase(projectDatabase),
      m_ProjectID(std::move(projectID)),
      m_ProjectIDBytes(m_ProjectID.toUtf8().toStdString())
{
}

bool TableImport::fail(const QString& text)
{
    m_Error = text;
    return false;
}

bool TableImport::report(Run& run, int kind, std::uint64_t count, std::uint64_t index, std::uint64_t total)
{
    if (!run.progress) return true;
    TableImportReport r;
    r.Kind = kind;
    r.Count = count;
    r.Index = index;
    r.Total = total;
    if (run.progress->Report(r)) return true;
    m_Cancelled = true;
    return fail("The import was cancelled; nothing was changed.");
}

bool TableImport::ImportTableData(const std::string& fileName, ImportKind kind, int mode,
                                  TableImportProgress* progress)
{
    const QString file = QString::fromUtf8(fileName.c_str());
    // Each reading has a reader of its own: the counting one runs alongside.
    return importWith(file, kind, mode, progress, [&fileName](VESKXmlParser::StreamSink& sink) {
        VESKXmlParser reader;
        if (!reader.Stream(fileName, sink)) throw std::ios_base::failure("unreadable");
    });
}

bool TableImport::ImportDocument(const VESKXmlParser& document, ImportKind kind, int mode,
                                 TableImportProgress* progress)
{
    const QString file = QString::fromUtf8(document.GetFileName().c_str());
    return importWith(file, kind, mode, progress,
                      [&document](VESKXmlParser::StreamSink& sink) { replay(document, sink); });
}

bool TableImport::ImportNewProject(const std::string& fileName, TableImportProgress* progress)
{
    return importNewProject([&] { return ImportTableData(fileName, ImportKind::Project, 0, progress); });
}

bool TableImport::ImportNewProject(const VESKXmlParser& document, TableImportProgress* progress)
{
    return importNewProject([&] { return ImportDocument(document, ImportKind::Project, 0, progress); });
}

bool TableImport::importNewProject(const std::function<bool()>& import)
{
    const WriteAdmission* before = m_Admission;
    try {
        db::Transaction filling(m_ProjectDatabase);
        WriteRefusal refused;
        const std::optional<WriteAdmission> admitted = WriteGate::admitNewProject(filling, m_ProjectDatabase, &refused);
        if (!admitted) {
            m_Error = refused.Text;
            m_Cancelled = m_Local = false;
            return false;
        }
        m_Admission = &*admitted;
        const bool ok = import();
        m_Admission = before;
        if (ok) filling.commit();
        return ok;
    } catch (const db::DbError& e) {
        m_Admission = before;
        m_Local = db::isFailureOfThisInstallation(e);
        return fail("The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what()));
    }
}

bool TableImport::importWith(const QString& file, ImportKind kind, int mode, TableImportProgress* progress,
                             const std::function<void(VESKXmlParser::StreamSink&)>& read)
{
    m_Error.clear();
    m_Cancelled = false;
    m_Local = false;
    m_Rows = 0;
    m_Ignored.clear();
    Run run{kind, mode, progress, kind == ImportKind::Project ? &m_ProjectDatabase : &m_Database, file, {}, {}, 0};
    // The insert statements end before the transaction does, on every way out.
    struct EndStatements {
        Run& run;
        void operator()() const
        {
            for (auto& [name, plan] : run.plans) {
                plan->lastNamed = nullptr;
                plan->lastInsert = nullptr;
                plan->inserts.clear();
                plan->keyTaken.reset();
            }
        }
        ~EndStatements() { (*this)(); }
    };
    try {
        Sizes sizes;
        std::optional<Counting> counting;
        if (progress) counting.emplace(sizes, read);
        Reports reports(*this, run, progress ? &sizes : nullptr);
        // A project file's rows are written only into the database of a new
        // project that the write gate admitted whole, never into an open
        // project's.
        if (kind == ImportKind::Project) {
            if (!m_Admission)
                return fail("A project file is imported only as a new project: its records were not admitted by "
                            "the write gate, and nothing was imported.");
            m_Admission->requireNewProject(*run.target);
        }
        std::optional<db::Transaction> tx;
        const EndStatements endStatements{run};
        OnePass pass(*this, run, reports, tx);
        try {
            read(pass);
            if (!pass.finish()) return false;
            reports.finish();
        } catch (const Stopped&) {
            return false;
        }
        endStatements();
        if (!tx) tx.emplace(*run.target);
        tx->commit();
        return true;
    } catch (const std::ios_base::failure&) {
        m_Local = true;
        return fail("The file " + file + " cannot be read.");
    } catch (const VESKXmlParserError& e) {
        return fail(readerErrorText(e));
    } catch (const TVESKExceptionBase& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (const db::DbError& e) {
        m_Local = db::isFailureOfThisInstallation(e);
        if (e.isDiskFull())
            return fail(diskFullText(failedFolderText(e), "The import was undone; nothing was changed.",
                                     "import the file again"));
        return fail("The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        m_Local = true;
        return fail("There is not enough memory to import the file " + file + "; nothing was changed.");
    } catch (const std::exception& e) {
        return fail("The file " + file + " could not be imported; nothing was changed:\n" +
                    QString::fromUtf8(e.what()));
    }
}

void TableImport::ImportTableDataEntry(TablePlan&, Run& run)
{
    if (run.mode != 0 && run.mode != 3)
        throw TVESKExceptionBase("Conflict resolution set to require primary key, but it could not be 'built'",
                                 __LINE__, "TableImport::ImportTableDataEntry",
                                 std::string(sourceFileName(__FILE__)));
}

void TableImport::ImportEntryField(TablePlan& plan, const Element& child, Run& run, std::uint64_t row, int index)
{
    using K = db::FieldKind;
    if (index < 0) {
        const std::string* name = attributeValue(child, kName);
        if (!name) return;
        index = plan.column(*name);  // known to exist: checked before writing
    }
    const db::ColumnInfo& column = plan.columns[std::size_t(index)];
    const std::string& text = child.GetText();
    Cell& cell = plan.cells[std::size_t(index)];
    plan.named[std::size_t(index)] = '1';
    const auto badNumber = [&] {
        throw std::invalid_argument(valueNotANumberText(plan.name, column.name, row, text).toStdString());
    };
    const bool dates = plan.dates[std::size_t(index)] == '1';
    const auto notADate = [&] {
        throw std::invalid_argument(("The value \"" + quotedOutsideBytes(text) + "\" of column " + column.name +
                                     " in entry " + QString::number(row) + " of table " + plan.name +
                                     " is not a date of the calendar (" + calendarRangeText() +
                                     "); nothing was imported.")
                                        .toStdString());
    };
    switch (column.kind) {
    case K::Byte:
    case K::SmallInt:
    case K::Integer:
    case K::Long:
    case K::YesNo:
        if (text.empty()) {
            cell.kind = Cell::Null;
        } else if (const auto i = readInteger(text)) {
            cell.kind = Cell::Integer;
            cell.integer = column.kind == K::YesNo ? std::int64_t(*i != 0) : *i;
        } else {
            badNumber();
        }
        break;
    case K::Double:
    case K::Currency:
    case K::DateTime:
        if (text.empty()) {
            cell.kind = Cell::Null;
        } else if (const auto d = readFloat(text)) {
            if (dates && !dayNumberInCalendar(*d)) notADate();
            cell.kind = Cell::Real;
            cell.real = *d;
            // A whole number beyond what a double holds to its last digit
            // stays whole, in full, in a column that keeps one.
            if (std::fabs(*d) >= kWholeInDouble)
                if (const auto i = readWhole64(text)) {
                    cell.kind = Cell::Integer;
                    cell.integer = *i;
                }
        } else {
            badNumber();
        }
        break;
    case K::Blob:
        cell.kind = Cell::Blob;
        cell.bytes.assign(text);
        break;
    case K::Text:
    case K::Memo:
    case K::Unknown:
        // Rows written into the project database belong to the open project.
        if (run.kind == ImportKind::Project && column.name == "ProjectID") {
            cell.kind = Cell::ProjectID;
        } else if (const std::string* null = nullptr;
                   text.empty() && (null = attributeValue(child, kNull)) && *null == kNullMark) {
            // A text never entered, apart from an empty one.
            cell.kind = Cell::Null;
        } else {
            cell.kind = Cell::Text;
            cell.bytes.assign(text);
        }
        break;
    }
}

void TableImport::InsertEntry(TablePlan& plan, Run& run)
{
    const std::size_t n = plan.columns.size();
    if (!plan.lastInsert || *plan.lastNamed != plan.named) {
        auto it = plan.inserts.find(plan.named);
        if (it == plan.inserts.end()) {
            QString names, marks;
            int k = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (plan.named[i] != '1') continue;
                names += (k ? ", " : "") + db::quoteIdent(plan.columns[i].name);
                marks += (k ? ", ?" : "?") + QString::number(k + 1);
                ++k;
            }
            const QString table = db::quoteIdent(plan.name);
            const QString sql = k ? "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")"
                                  : "INSERT INTO " + table + " DEFAULT VALUES";
            it = plan.inserts.emplace(plan.named, run.target->prepare(sql)).first;
        }
        plan.lastNamed = &it->first;
        plan.lastInsert = &it->second;
    }
    // An append never makes a second row of a record's key: a sample,
    // station, analysis or task that the database holds already is refused,
    // and the import with it.
    if (run.mode == 3 && plan.ownKey >= 0 && plan.cells[std::size_t(plan.ownKey)].kind != Cell::Null) {
        const Cell& key = plan.cells[std::size_t(plan.ownKey)];
        if (!plan.keyTaken)
            plan.keyTaken.emplace(run.target->prepare("SELECT 1 FROM " + db::quoteIdent(plan.name) + " WHERE " +
                                                      db::quoteIdent(plan.columns[std::size_t(plan.ownKey)].name) +
                                                      " = ?1 LIMIT 1"));
        db::Statement& taken = *plan.keyTaken;
        if (key.kind == Cell::Integer) taken.bind(1, key.integer);
        else if (key.kind == Cell::Real) taken.bind(1, key.real);
        else taken.bindText(1, key.bytes, false);
        const bool held = taken.step();
        taken.reset();
        if (held)
            throw std::invalid_argument(
                ("The table " + plan.name + " holds " + plan.columns[std::size_t(plan.ownKey)].name + " " +
                  quotedOutsideBytes(key.kind == Cell::Integer ? std::to_string(key.integer)
                                    : key.kind == Cell::Real  ? std::to_string(key.real)
                                                              : key.bytes) +
                 " already: an append adds no second row of it, and nothing was imported.")
                    .toStdString());
    }
    // Every statement is left reset after its row, so it is ready to bind.
    db::Statement& st = *plan.lastInsert;
    int k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (plan.named[i] != '1') continue;
        const Cell& cell = plan.cells[i];
        ++k;
        switch (cell.kind) {
        case Cell::Null: st.bindNull(k); break;
        case Cell::Integer: st.bind(k, cell.integer); break;
        case Cell::Real: st.bind(k, cell.real); break;
        case Cell::Text: st.bindText(k, cell.bytes, false); break;
        case Cell::Blob: st.bind(k, db::Value(QByteArray(cell.bytes.data(), qsizetype(cell.bytes.size())))); break;
        case Cell::ProjectID: st.bindText(k, m_ProjectIDBytes); break;
        }
    }
    st.run();
    st.reset();  // lets go of the cells' bytes before the next entry fills them
    ++m_Rows;
}

}  // namespace tavo
