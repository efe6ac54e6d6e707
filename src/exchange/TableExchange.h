#pragma once
// The table block of the exchange files: database tables written into an XML
// tree (tables / table / entry / column) and read back into the database.
//
// Column texts by the column's declared kind, each value as stored, so that
// the import reads back exactly what the export wrote:
//   Text, Memo, Blob        the value as it is, blanks at its ends included
//                           (the exchange files keep their texts exactly, see
//                           VESKXmlParser::SetExactTexts)
//   Byte .. Long            decimal integer, 64 bits
//   YesNo                   "1" or "0"
//   Double, DateTime,       the shortest text that reads back to the same
//   Currency                double (exactFloatText, "." as the decimal point);
//                           a whole number stored as such in full
// NULL, a value nobody entered, gives "" in every kind of column; in a text
// column the element is marked null="1", apart from an empty text.
// The import reads the same texts back: an empty text in a number, flag or
// date column stores NULL, one marked null in a text column too (unmarked, as
// the office writes it, it is an empty text); numbers are read with "." or
// ",", whole numbers to 64 bits; a date column takes the days of the calendar
// (years 100 to 9999). A value that the import would refuse by its column's
// kind (written there by another program) is refused by the export too.

#include "exchange/XmlParserElement.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavo {

class WriteAdmission;

// Appends a "table" element with every row of the table (in database order)
// to parent; a table without rows adds nothing. False, with nothing added,
// when the table does not exist or cannot be read, or holds a value that no
// import could read back; error then says why. The document that carries
// the block keeps its texts exactly (VESKXmlParser::SetExactTexts).
bool ExportTable(db::Connection& database, const QString& table, VESKXmlParser::Element* parent,
                 QString* error = nullptr);
// The same for the rows whose key column equals value. The key must be a
// column of the table; the value is compared as it is, quotes included.
bool ExportTableRows(db::Connection& database, const QString& table, const QString& key,
                     VESKXmlParser::Element* parent, const QString& value, QString* error = nullptr);

// The same, written straight to a streamed document at its current depth, so
// that a table of any size is exported without holding it: rows go out as
// they are read (in one read transaction). On a failure what was written
// stays in the stream, and the caller drops the file.
bool ExportTable(db::Connection& database, const QString& table, XmlStreamWriter& out, QString* error = nullptr);

// Reads a number written with "." or "," as the decimal point; throws
// std::invalid_argument for a text that is no number.
double TextToFloat(const QString& text);

// The reader's message for a user who meets it in a refusal: the message
// itself, and, for a file that ends with elements still open, what that
// means.
QString readerErrorText(const VESKXmlParserError& error);

// The most bytes (UTF-8) one value read from an exchange file may hold. Free
// text (a description, comments, notes, the observations the editors take on
// several lines) may hold a megabyte, any other value (a name, a code, an
// identifier, a unit, a number) 64 KB; no real value comes near either. A
// larger value refuses the whole import as too large.
constexpr std::size_t kMaxFreeTextBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxValueBytes = std::size_t(64) << 10;
// True for a column that holds free text (by its name, in any case).
bool holdsFreeText(const QString& column);
// The bound of a value of that column.
std::size_t valueBoundOf(const QString& column);

// A whole number as an integer column of an imported file holds it: any
// of 64 bits, and the forms the office has always written ("$1F", "0x1F");
// nothing for a text that is no whole number.
std::optional<std::int64_t> importedWholeNumber(const QString& text);

// The messages of a value the import refuses, naming its table, column and
// entry (from 1), and quoting the value cut short.
QString valueNotANumberText(const QString& table, const QString& column, std::uint64_t entry,
                            const std::string& value);
QString valueTooLargeText(const QString& table, const QString& column, std::uint64_t entry, std::size_t bytes);
// The message of a schedule file whose task (the root's first child) is a
// text that is no number.
QString taskNotANumberText(const std::string& value);

// What an exchange file carries; each kind has its root element, its database
// and the tables it may write.
enum class ImportKind {
    Project,   // root "project": the project tables of the project database
    Schedule,  // root "schedule": the TA_Schedule tables, rows of the file's ScheduleID only
    Lists,     // root "tavo_lists": the LKP_ tables but personnel
};
const char* rootNameOf(ImportKind kind);
// True when a file of this kind may write the table (name as in the file).
bool importAllows(ImportKind kind, const QString& table);
// True for a table that a file of this kind may carry but whose rows have no
// effect: the personnel of a list file, which the installation keeps as they
// are. Such a table is read past, neither emptied nor written.
bool importIgnores(ImportKind kind, const QString& table);

// A progress report of the import. Kind 0: a table block begins, Count its
// children. Kind 1: a table begins, Count its children. Kind 2: a child of the
// table was imported, Index (from 1) of Total.
struct TableImportReport {
    int Kind = 0;
    std::uint64_t Count = 0;
    std::uint64_t Index = 0;
    std::uint64_t Total = 0;
};

// The receiver of the import's reports.
class TableImportProgress {
public:
    virtual ~TableImportProgress() = default;
    // False asks the import to stop; it then undoes everything it wrote.
    virtual bool Report(const TableImportReport& report) = 0;
};

// The table import of one file into the main or the project database.
class TableImport {
public:
    // projectID replaces every ProjectID text written into the project database.
    TableImport(db::Connection& database, db::Connection& projectDatabase, QString projectID);

    // Reads the file and writes its table blocks in one transaction. The file
    // is read once, element by element and never whole, so that memory stays
    // small whatever its size: each entry is checked and written as it ends,
    // and a fault found on the way undoes the transaction. With a progress
    // receiver a second reading, on a thread of its own, counts what each
    // block and table holds, which the reports give before their rows.
    // Mode 0 empties each table first, mode 3 appends; any other mode fails at
    // the first entry. The file must be of the given kind (root name, tables,
    // columns) and every number must read; otherwise, and when the progress
    // receiver stops it, nothing is kept and the result is false, with
    // ErrorText saying why. A malformed file is told as malformed whatever
    // else is wrong with it, and no exception escapes: every failure is false
    // with its reason.
    bool ImportTableData(const std::string& fileName, ImportKind kind, int mode,
                         TableImportProgress* progress = nullptr);
    // As ImportTableData for a document already read.
    bool ImportDocument(const VESKXmlParser& document, ImportKind kind, int mode,
                        TableImportProgress* progress = nullptr);

    // The write gate's admission (WriteGate.h) that the import of a file of
    // records needs, asked before anything is written: a schedule file's
    // rows are written only while it covers that task (live, the gate's
    // own, made in the transaction the import runs in); a project file's
    // only with the admission of a new project's filling
    // (WriteGate::admitNewProject). Without it such a file is refused. It
    // must outlive the import.
    void Admit(const WriteAdmission* admission) { m_Admission = admission; }

    // A project file's import (mode 0) into the database of a new project,
    // before the project is registered: in a transaction of that database,
    // with the write gate's admission of its filling, which refuses a
    // database that holds records already.
    bool ImportNewProject(const std::string& fileName, TableImportProgress* progress = nullptr);
    bool ImportNewProject(const VESKXmlParser& document, TableImportProgress* progress = nullptr);

    const QString& ErrorText() const { return m_Error; }
    bool Cancelled() const { return m_Cancelled; }
    // The last import failed for a reason of this installation (the
    // database busy, locked, read-only or on a full disk, the file unreadable
    // here, memory short), not because of what the file holds.
    bool Local() const { return m_Local; }
    // The tables of the last import's file that were read past (see
    // importIgnores), as the database spells them, each once.
    const QStringList& IgnoredTables() const { return m_Ignored; }
    // Rows written by the last import (before it was committed or undone).
    std::uint64_t RowsWritten() const { return m_Rows; }

private:
    struct Cell;
    struct TablePlan;
    struct Run;
    class Checker;
    class Writer;
    class OnePass;
    class Reports;

    // The import of the elements that read hands to its sink (read may be
    // called twice at once, for the counting reading).
    bool importWith(const QString& file, ImportKind kind, int mode, TableImportProgress* progress,
                    const std::function<void(VESKXmlParser::StreamSink&)>& read);
    bool importNewProject(const std::function<bool()>& import);
    void ImportTableDataEntry(TablePlan& plan, Run& run);
    // Keeps the value of one column element of the entry being written (row:
    // the entry's place in its table, for the message of a bad number; index:
    // its column when already known, else -1 to find it by its name).
    void ImportEntryField(TablePlan& plan, const VESKXmlParser::Element& column, Run& run, std::uint64_t row,
                          int index);
    void InsertEntry(TablePlan& plan, Run& run);
    bool report(Run& run, int kind, std::uint64_t count, std::uint64_t index = 0, std::uint64_t total = 0);
    bool fail(const QString& text);

    db::Connection& m_Database;
    db::Connection& m_ProjectDatabase;
    const WriteAdmission* m_Admission = nullptr;
    QString m_ProjectID;
    std::string m_ProjectIDBytes;
    QString m_Error;
    QStringList m_Ignored;
    bool m_Cancelled = false;
    bool m_Local = false;
    std::uint64_t m_Rows = 0;
};

}  // namespace tavo
