#include "app/ScheduleImport.h"

#include "data/Schedule.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Db.h"
#include "platform/text/Numbers.h"

#include <QFile>

namespace tavo {

std::optional<QString> scheduleFileTask(const VESKXmlParser& document)
{
    const VESKXmlParser::Element* root = document.GetElement(0);
    if (!root || root->GetName() != "schedule") return std::nullopt;
    const VESKXmlParser::Element* first = root->GetChild(0);
    if (!first) return std::nullopt;
    return QString::fromUtf8(first->GetText().c_str());
}

bool importScheduleFile(db::Connection& mainDatabase, Schedule& schedule, const QString& fileName,
                        const std::function<bool(QString* error)>& importTables, QString* error)
{
    const auto failWith = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!mainDatabase.isOpen()) return failWith("The main database is not open.");

    std::optional<QString> task;
    try {
        VESKXmlParser document;
        if (!document.Load(QFile::encodeName(fileName).toStdString()))
            return failWith("The file " + fileName + " cannot be read.");
        task = scheduleFileTask(document);
    } catch (const VESKXmlParserError& e) {
        return failWith(QString::fromUtf8(e.what()));
    }

    bool ok = false;
    QString why;
    try {
        db::Transaction tx(mainDatabase);
        TaskList& tasks = schedule.GetTaskList();
        // The task number is read as the table import reads it ("$C" is 12),
        // so the rows it writes replace that task instead of joining it. A
        // task that is not in the schedule leaves nothing to delete; one
        // whose delete fails (told already) stops the import.
        const auto id = task ? parseInteger(*task) : std::nullopt;
        const QString key = id ? QString::number(*id) : QString();
        if (id && tasks.IndexOf(key) >= 0 && !tasks.DeleteTask(key))
            why = "The task " + key + " could not be replaced.";
        else if (importTables(&why))
            ok = true;
        if (ok) tx.commit();
    } catch (const db::DbError& e) {
        ok = false;
        why = "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what());
    } catch (const VESKXmlParserError& e) {
        ok = false;
        why = QString::fromUtf8(e.what());
    }
    schedule.LoadTasks();
    return ok || failWith(why);
}

}  // namespace tavo
