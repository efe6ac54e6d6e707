#include "exchange/TableExchange.h"

#include "exchange/VESKException.h"
#include "lists/TAVOLists.h"
#include "platform/text/Numbers.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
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

// Whole numbers and decimals as the writer writes them are read here without
// a detour through QString; every other form (blanks, "+", "$" or "0x", a
// decimal comma) goes to the general readers.
std::optional<std::int64_t> readInteger(const std::string& text)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end) return v;
    if (const auto i = parseInteger(QString::fromUtf8(text.data(), qsizetype(text.size())))) return *i;
    return std::nullopt;
}

std::optional<double> readFloat(const std::string& text)
{
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end && std::isfinite(v)) return v;
    return parseFloat(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// The table block of a root: the root itself when it is named TABLES in any
// case, else its first child named exactly "tables".
const Element* tableBlock(const Element& root)
{
    if (upperNameIs(root, "TABLES")) return &root;
    return root.GetChild(unsigned(root.FindChild("tables")));
}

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

// The text of one column of the current row, by the column's kind.
std::string columnText(const db::Statement& st, int i, db::FieldKind kind)
{
    using K = db::FieldKind;
    switch (kind) {
    case K::Byte:
    case K::SmallInt:
    case K::Integer:
    case K::Long: return std::to_string(st.int64(i));
    case K::YesNo: return st.boolean(i) ? "1" : "0";
    case K::Double: return utf8(FloatToStr(st.real(i)));
    case K::DateTime:
    case K::Currency: return st.isNull(i) ? std::string() : utf8(FloatToStr(st.real(i)));
    case K::Blob: {
        const QByteArray b = st.blob(i);
        return std::string(b.constData(), std::size_t(b.size()));
    }
    case K::Text:
    case K::Memo:
    case K::Unknown: break;
    }
    return utf8(st.text(i));
}

// Reads every row of the query first, so that a failure adds nothing to the tree.
bool exportQuery(db::Connection& database, const QString& table, const QString& key, const QString* value,
                 Element* parent, QString* error)
{
    auto failWith = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!parent) return failWith("There is no element to write the table " + table + " into.");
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

        const int n = int(columns.size());
        std::vector<std::string> cells;
        while (st.step())
            for (int i = 0; i < n; ++i) cells.push_back(columnText(st, i, columns[std::size_t(i)].kind));
        if (cells.empty()) return true;

        std::vector<std::string> names;
        for (const auto& c : columns) names.push_back(utf8(c.name));
        Element* t = parent->AddChild("table");
        if (!t || !t->AddAttribute(kName, utf8(table))) return failWith("Out of memory writing the table " + table + ".");
        for (std::size_t r = 0; r < cells.size(); r += std::size_t(n)) {
            Element* entry = t->AddChild("entry");
            if (!entry) return failWith("Out of memory writing the table " + table + ".");
            for (int i = 0; i < n; ++i) {
                Element* col = entry->AddChild("column");
                if (!col || !col->AddAttribute(kName, names[std::size_t(i)]))
                    return failWith("Out of memory writing the table " + table + ".");
                col->SetText(cells[r + std::size_t(i)]);
            }
        }
        return true;
    } catch (const db::DbError& e) {
        return failWith("The table " + table + " cannot be read: " + QString::fromUtf8(e.what()));
    }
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

double TextToFloat(const QString& text)
{
    if (const auto v = parseFloat(text)) return *v;
    throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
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

// ---------------------------------------------------------------- import

// What the import knows of one database table.
struct TableImport::TablePlan {
    QString name;  // as the database spells it
    std::vector<db::ColumnInfo> columns;
    std::unordered_map<std::string, int> byName;  // a name as the file writes it -> column
    int scheduleColumn = -1;
    bool emptied = false;
    // One INSERT per set of columns that entries name ("1" for a named column).
    std::map<std::string, db::Statement> inserts;
    std::vector<db::Value> values;
    std::string named;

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
    std::map<QString, std::unique_ptr<TablePlan>> plans;  // by upper-cased table name
    std::vector<TablePlan*> order;                        // one per table element, in file order
    std::size_t next = 0;
    std::int64_t scheduleID = 0;
};

TableImport::TableImport(db::Connection& database, db::Connection& projectDatabase, QString projectID)
    : m_Database(database), m_ProjectDatabase(projectDatabase), m_ProjectID(std::move(projectID))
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
    m_Error.clear();
    m_Cancelled = false;
    m_Rows = 0;
    VESKXmlParser document;
    if (!document.Load(fileName))
        return fail("The file " + QString::fromUtf8(fileName.c_str()) + " cannot be read.");
    return ImportDocument(document, kind, mode, progress);
}

bool TableImport::ImportDocument(const VESKXmlParser& document, ImportKind kind, int mode,
                                 TableImportProgress* progress)
{
    m_Error.clear();
    m_Cancelled = false;
    m_Rows = 0;
    Run run{kind, mode, progress, kind == ImportKind::Project ? &m_ProjectDatabase : &m_Database, {}, {}, 0, 0};
    try {
        if (!CheckDocument(document, run)) return false;
        db::Transaction tx(*run.target);
        bool ok = true;
        for (unsigned i = 0; ok && i < document.GetElementCount(); ++i)
            if (const Element* block = tableBlock(*document.GetElement(i))) ok = ImportTables(*block, run);
        // Statements end before the transaction does.
        for (auto& [name, plan] : run.plans) plan->inserts.clear();
        if (!ok) return false;
        tx.commit();
        return true;
    } catch (const TVESKExceptionBase& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (const db::DbError& e) {
        return fail("The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

// Everything that can be known before writing: the root, the tables and
// their kind, every column name, and for a schedule file every ScheduleID.
bool TableImport::CheckDocument(const VESKXmlParser& document, Run& run)
{
    const QString file = QString::fromUtf8(document.GetFileName().c_str());
    const Element* first = document.GetElement(0);
    if (!first || first->GetName() != rootNameOf(run.kind))
        return fail("The file " + file + " is not a " + fileKindName(run.kind) + " file.");
    if (run.kind == ImportKind::Schedule) {
        const Element* id = first->GetChild(0);
        const auto value = id ? parseInteger(QString::fromUtf8(id->GetText().c_str())) : std::nullopt;
        if (!value) return fail("The schedule file " + file + " does not name its task.");
        run.scheduleID = *value;
    }
    for (unsigned r = 0; r < document.GetElementCount(); ++r) {
        const Element* block = tableBlock(*document.GetElement(r));
        if (!block) continue;
        for (int t = 0; t < block->GetChildCount(); ++t) {
            const Element& table = *block->GetChild(unsigned(t));
            if (!upperNameIs(table, "TABLE")) continue;
            const std::string* nameText = attributeValue(table, kName);
            if (!nameText || nameText->empty()) return fail("A table of the file " + file + " has no name.");
            const QString name = QString::fromUtf8(nameText->c_str());
            if (!importAllows(run.kind, name))
                return fail("The table " + name + " cannot be imported from a " + fileKindName(run.kind) + " file.");
            auto& plan = run.plans[name.toUpper()];
            if (!plan) {
                plan = std::make_unique<TablePlan>();
                plan->name = storedTableName(*run.target, name);
                if (plan->name.isEmpty()) return fail("The database has no table " + name + ".");
                plan->columns = run.target->tableColumns(plan->name);
                plan->scheduleColumn = plan->column("ScheduleID");
                if (run.kind == ImportKind::Schedule && plan->scheduleColumn < 0)
                    return fail("The table " + name + " has no ScheduleID.");
            }
            run.order.push_back(plan.get());
            for (int e = 0; e < table.GetChildCount(); ++e) {
                const Element& entry = *table.GetChild(unsigned(e));
                if (!upperNameIs(entry, "ENTRY")) continue;
                bool scheduleSeen = false;
                for (int c = 0; c < entry.GetChildCount(); ++c) {
                    const Element& column = *entry.GetChild(unsigned(c));
                    const std::string* columnName = attributeValue(column, kName);
                    if (!columnName) continue;
                    const int index = plan->column(*columnName);
                    if (index < 0)
                        return fail("The table " + plan->name + " has no column " +
                                    QString::fromUtf8(columnName->c_str()) + " (entry " + QString::number(e + 1) +
                                    ").");
                    if (run.kind == ImportKind::Schedule && index == plan->scheduleColumn) {
                        const auto id = parseInteger(QString::fromUtf8(column.GetText().c_str()));
                        if (!id || *id != run.scheduleID)
                            return fail("Entry " + QString::number(e + 1) + " of table " + plan->name +
                                        " is not of the schedule file's task " +
                                        QString::number(run.scheduleID) + ".");
                        scheduleSeen = true;
                    }
                }
                if (run.kind == ImportKind::Schedule && !scheduleSeen)
                    return fail("Entry " + QString::number(e + 1) + " of table " + plan->name +
                                " does not name its task.");
            }
        }
    }
    return true;
}

bool TableImport::ImportTables(const Element& block, Run& run)
{
    if (!report(run, 0, std::uint64_t(block.GetChildCount()))) return false;
    for (int t = 0; t < block.GetChildCount(); ++t) {
        const Element& table = *block.GetChild(unsigned(t));
        if (!upperNameIs(table, "TABLE")) continue;
        if (!ImportTable(table, *run.order.at(run.next++), run)) return false;
    }
    return true;
}

bool TableImport::ImportTable(const Element& table, TablePlan& plan, Run& run)
{
    const std::uint64_t total = std::uint64_t(table.GetChildCount());
    if (!report(run, 1, total)) return false;
    // A table named twice in a file is emptied once, before its first rows.
    if (run.mode == 0 && !plan.emptied) {
        run.target->execute("DELETE FROM " + db::quoteIdent(plan.name));
        plan.emptied = true;
    }
    for (std::uint64_t i = 0; i < total; ++i) {
        const Element& child = *table.GetChild(unsigned(i));
        if (upperNameIs(child, "ENTRY")) ImportTableDataEntry(plan, child, run, i + 1);
        if (!report(run, 2, 0, i + 1, total)) return false;
    }
    return true;
}

void TableImport::ImportTableDataEntry(TablePlan& plan, const Element& entry, Run& run, std::uint64_t row)
{
    if (run.mode != 0 && run.mode != 3)
        throw TVESKExceptionBase("Conflict resolution set to require primary key, but it could not be 'built'",
                                 __LINE__, "TableImport::ImportTableDataEntry",
                                 std::string(sourceFileName(__FILE__)));
    ImportEntryFields(plan, entry, run, row);
}

void TableImport::ImportEntryFields(TablePlan& plan, const Element& entry, Run& run, std::uint64_t row)
{
    using K = db::FieldKind;
    const std::size_t n = plan.columns.size();
    plan.values.assign(n, db::Value());
    plan.named.assign(n, '0');
    for (int c = 0; c < entry.GetChildCount(); ++c) {
        const Element& child = *entry.GetChild(unsigned(c));
        const std::string* name = attributeValue(child, kName);
        if (!name) continue;
        const int index = plan.column(*name);  // known to exist: checked before writing
        const db::ColumnInfo& column = plan.columns[std::size_t(index)];
        const std::string& text = child.GetText();
        db::Value& v = plan.values[std::size_t(index)];
        plan.named[std::size_t(index)] = '1';
        const auto badNumber = [&] {
            throw std::invalid_argument(("The value \"" + QString::fromUtf8(text.c_str()) + "\" of column " +
                                         column.name + " in entry " + QString::number(row) + " of table " +
                                         plan.name + " is not a number; nothing was imported.")
                                            .toStdString());
        };
        switch (column.kind) {
        case K::Byte:
        case K::SmallInt:
        case K::Integer:
        case K::Long:
        case K::YesNo:
            if (text.empty()) {
                v = std::monostate{};
            } else if (const auto i = readInteger(text)) {
                v = column.kind == K::YesNo ? std::int64_t(*i != 0) : *i;
            } else {
                badNumber();
            }
            break;
        case K::Double:
        case K::Currency:
        case K::DateTime:
            if (text.empty()) {
                v = std::monostate{};
            } else if (const auto d = readFloat(text)) {
                v = *d;
            } else {
                badNumber();
            }
            break;
        case K::Blob: v = QByteArray(text.data(), qsizetype(text.size())); break;
        case K::Text:
        case K::Memo:
        case K::Unknown:
            // Rows written into the project database belong to the open project.
            if (run.kind == ImportKind::Project && column.name == "ProjectID")
                v = m_ProjectID;
            else
                v = QString::fromUtf8(text.data(), qsizetype(text.size()));
            break;
        }
    }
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
    db::Statement& st = it->second;
    st.reset();
    int k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (plan.named[i] == '1') st.bind(++k, plan.values[i]);
    st.run();
    ++m_Rows;
}

}  // namespace tavo
