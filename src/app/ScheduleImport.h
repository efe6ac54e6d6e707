#pragma once
// Import > Task > From XML file: a schedule file replaces the task it names.

#include "exchange/XmlParserElement.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace tavo {

class Schedule;
namespace db {
class Connection;
}

// The task a schedule file names: the text of the root's first child, when
// the first root element is named exactly "schedule" and has a child.
std::optional<QString> scheduleFileTask(const VESKXmlParser& document);

// How many TA_Schedule rows of the task scheduleID the file's tables hold
// (table, entry and column names in any case).
int scheduleRowsOfTask(const VESKXmlParser& document, int scheduleID);

enum class ScheduleImportResult { Imported, Refused, Cancelled };

// Imports a schedule file, all or nothing, in one transaction of the main
// database. The file must name its task and carry exactly one TA_Schedule row
// of it; otherwise it is refused before anything changes. Every row of that
// task is deleted from the task tables (whether or not the task list holds
// it), then importTables writes the file's rows (false with its reason, and
// cancelled set when the user stopped it). On success the transaction is
// committed; on any failure it is undone. The tasks are reloaded in both
// cases, so the list matches the database. error says why nothing was
// imported; a malformed file is refused, and so is one of more elements
// than elementLimit (read whole for the checks, it is refused as too large).
ScheduleImportResult importScheduleFile(db::Connection& mainDatabase, Schedule& schedule, const QString& fileName,
                                        const std::function<bool(QString* error, bool* cancelled)>& importTables,
                                        QString* error, std::size_t elementLimit = VESKXmlParser::kMaxElements);

}  // namespace tavo
