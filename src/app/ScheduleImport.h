#pragma once
// Import > Task > From XML file: a schedule file replaces the task it names.

#include "exchange/ReceivedFiles.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavo {

class WriteAdmission;

class Schedule;
namespace db {
class Connection;
}

// The task a schedule file names: the text of the root's first child, when
// the first root element is named exactly "schedule" and has a child. The
// file is read only as far as that; nothing when it cannot be read. Throws
// VESKXmlParserError when the file is malformed before.
std::optional<QString> scheduleFileTask(const QString& fileName);

// How many TA_Schedule rows of the task scheduleID the file's tables hold
// (table, entry and column names in any case), read as a stream; nothing
// when the file cannot be read. Throws VESKXmlParserError for a malformed file.
// A row whose ScheduleID is no number counts for no task; notANumber, when
// given, then receives the message naming the first such value (table,
// column, entry and the value cut short).
std::optional<int> scheduleRowsOfTask(const QString& fileName, std::int64_t scheduleID, QString* notANumber = nullptr);

// Refused: the file is not a valid schedule file (error says why); NoAccess:
// it would replace a task that its user may not open (error holds Open's
// message).
enum class ScheduleImportResult { Imported, Refused, Cancelled, NoAccess };

// Who imports: the task a file replaces must be one this user may open.
struct ScheduleImporter {
    int PersonnelID = -1;
    int AccessLevel = -1;
};

// Imports a schedule file, all or nothing, in one transaction of the main
// database. The file must name its task and carry exactly one TA_Schedule row
// of it; otherwise it is refused before anything changes. Inside the
// transaction the write gate is asked about the task as stored: one the
// importer may not open is refused (NoAccess, error holding the refusal).
// Every row of that task is deleted from the task tables (whether or not the
// task list holds it), then importTables writes the file's rows with the
// gate's admission (false with its reason, and cancelled set when the user
// stopped it). The task as imported is then
// checked: a recurring task whose rule cannot be expanded is refused, with
// the rule quoted and the reason. On success the transaction is
// committed; on any failure it is undone. The tasks are reloaded in both
// cases, so the list matches the database. error says why nothing was
// imported; a malformed file is refused. The file is read as a stream,
// never held whole: its size does not decide the memory taken. local, when
// given, tells a refusal that lies with this installation (the database not
// open, busy, locked or read-only, a full disk, the file unreadable here), not
// with the file; a failure of importTables is the caller's to judge. record,
// when given, is written in the import's transaction (a poll's record of
// imports).
ScheduleImportResult importScheduleFile(
    db::Connection& mainDatabase, Schedule& schedule, const QString& fileName, const ScheduleImporter& importer,
    const std::function<bool(const WriteAdmission& admission, QString* error, bool* cancelled)>& importTables,
    QString* error, bool* local = nullptr, const RecordWithImport& record = {});

}  // namespace tavo
