#pragma once
// Import > Task > From XML file: a schedule file replaces the task it names.

#include <QString>

#include <functional>
#include <optional>

namespace tavo {

class Schedule;
class VESKXmlParser;
namespace db {
class Connection;
}

// The task a schedule file names: the text of the root's first child, when
// the first root element is named exactly "schedule" and has a child.
std::optional<QString> scheduleFileTask(const VESKXmlParser& document);

// Imports a schedule file, all or nothing, in one transaction of the main
// database: the task the file names is deleted (rows and object), then
// importTables writes the file's rows (it returns false, with its reason,
// when it fails). On success the transaction is committed; on any failure
// it is undone. The tasks are reloaded in both cases, so the list matches the
// database. False with error set when nothing was imported; a malformed file
// is such a failure.
bool importScheduleFile(db::Connection& mainDatabase, Schedule& schedule, const QString& fileName,
                        const std::function<bool(QString* error)>& importTables, QString* error);

}  // namespace tavo
