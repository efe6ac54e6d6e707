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

namespace {
using Element = VESKXmlParser::Element;

bool nameIs(const std::string& name, const char* want) { return QString::fromUtf8(name.c_str()).compare(want, Qt::CaseInsensitive) == 0; }

const std::string* attribute(const Element& e, const char* name)
{
    for (int i = 0; i < e.GetAttributeCount(); ++i) {
        const auto* a = e.GetAttribute(unsigned(i));
        if (a->GetName() == name) return &a->GetValue();
    }
    return nullptr;
}
}  // namespace

int scheduleRowsOfTask(const VESKXmlParser& document, int scheduleID)
{
    int rows = 0;
    for (unsigned r = 0; r < document.GetElementCount(); ++r) {
        const Element* root = document.GetElement(r);
        const Element* block = nameIs(root->GetName(), "TABLES") ? root : root->GetChild(unsigned(root->FindChild("tables")));
        if (!block) continue;
        for (int t = 0; t < block->GetChildCount(); ++t) {
            const Element& table = *block->GetChild(unsigned(t));
            const std::string* name = attribute(table, "name");
            if (!nameIs(table.GetName(), "TABLE") || !name || !nameIs(*name, "TA_Schedule")) continue;
            for (int e = 0; e < table.GetChildCount(); ++e) {
                const Element& entry = *table.GetChild(unsigned(e));
                if (!nameIs(entry.GetName(), "ENTRY")) continue;
                for (int c = 0; c < entry.GetChildCount(); ++c) {
                    const Element& column = *entry.GetChild(unsigned(c));
                    const std::string* columnName = attribute(column, "name");
                    if (!columnName || !nameIs(*columnName, "ScheduleID")) continue;
                    if (parseInteger(QString::fromUtf8(column.GetText().c_str())) == scheduleID) ++rows;
                    break;
                }
            }
        }
    }
    return rows;
}

ScheduleImportResult importScheduleFile(db::Connection& mainDatabase, Schedule& schedule, const QString& fileName,
                                        const std::function<bool(QString* error, bool* cancelled)>& importTables,
                                        QString* error, std::size_t elementLimit)
{
    const auto refuse = [&](const QString& text) {
        if (error) *error = text;
        return ScheduleImportResult::Refused;
    };
    if (!mainDatabase.isOpen()) return refuse("The main database is not open.");

    std::optional<int> id;
    try {
        VESKXmlParser document;
        document.SetElementLimit(elementLimit);
        if (!document.Load(QFile::encodeName(fileName).toStdString()))
            return refuse("The file " + fileName + " cannot be read.");
        // The task number is read as the table import reads it ("$C" is 12),
        // so the rows it writes replace that task instead of joining it.
        const auto task = scheduleFileTask(document);
        id = task ? parseInteger(*task) : std::nullopt;
        if (!id) return refuse("The file does not name its task.");
        const int rows = scheduleRowsOfTask(document, *id);
        if (rows != 1)
            return refuse(QString("The file holds %1 TA_Schedule rows of the task %2; a schedule file holds exactly "
                                  "one. Nothing was changed.")
                              .arg(rows)
                              .arg(*id));
    } catch (const VESKXmlParserError& e) {
        return refuse(QString::fromUtf8(e.what()));
    }

    bool ok = false;
    bool cancelled = false;
    QString why;
    try {
        db::Transaction tx(mainDatabase);
        // Every row of the task goes, also when the list does not hold it
        // (a failed load, a task added since): the file's rows replace them.
        SAMPLESPACE::TTaskData old;
        old.ScheduleID = *id;
        Task replaced(mainDatabase, old);
        if (!replaced.DeleteFromTables())
            why = "The task " + QString::number(*id) + " could not be replaced.";
        else if (importTables(&why, &cancelled))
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
    if (ok) return ScheduleImportResult::Imported;
    if (error) *error = why;
    return cancelled ? ScheduleImportResult::Cancelled : ScheduleImportResult::Refused;
}

}  // namespace tavo
