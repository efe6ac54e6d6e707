#include "app/ScheduleImport.h"

#include "data/AccessRule.h"
#include "data/WriteGate.h"
#include "data/Schedule.h"
#include "editors/station_task/TaskDates.h"
#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Db.h"
#include "platform/db/Failure.h"
#include "platform/text/Numbers.h"

#include <QFile>

#include <cstdint>
#include <string>
#include <vector>

namespace tavo {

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

// Reads a schedule file up to its task: the text of the first root's first
// child, when that root is named exactly "schedule". The reading stops there.
class TaskReading final : public VESKXmlParser::StreamSink {
public:
    struct Done {};
    std::optional<QString> task;

    void Opened(const Element& e) override
    {
        if (e.GetLevel() == 0 && (m_RootSeen || e.GetName() != "schedule")) throw Done{};
        m_RootSeen = true;
    }
    void Closed(const Element& e) override
    {
        if (e.GetLevel() == 1) task = QString::fromUtf8(e.GetText().c_str());
        if (e.GetLevel() <= 1) throw Done{};
    }

private:
    bool m_RootSeen = false;
};

// Counts the TA_Schedule rows of a task in a schedule file's table blocks (a
// root named TABLES, or the first child named "tables" of any other root;
// table, entry and column names in any case): an entry counts when the first
// of its columns named ScheduleID holds the task's number. The first such
// column that holds no number is kept, with its entry, for the message.
class RowReading final : public VESKXmlParser::StreamSink {
public:
    explicit RowReading(std::int64_t scheduleID) : m_ID(scheduleID) {}
    int rows = 0;
    std::optional<std::string> notANumber;
    std::uint64_t notANumberEntry = 0;
    QString notANumberTable, notANumberColumn;

    void Opened(const Element& e) override
    {
        const Role parent = m_Roles.empty() ? Role::Other : m_Roles.back();
        Role role = Role::Other;
        const std::string* name = nullptr;
        if (parent == Role::Table) ++m_Children;
        if (e.GetLevel() == 0) {
            m_BlockFound = nameIs(e.GetName(), "TABLES");
            role = m_BlockFound ? Role::Block : Role::Root;
        } else if (parent == Role::Root && !m_BlockFound && e.GetName() == "tables") {
            m_BlockFound = true;
            role = Role::Block;
        } else if (parent == Role::Block && nameIs(e.GetName(), "TABLE") && (name = attribute(e, "name")) &&
                   nameIs(*name, "TA_Schedule")) {
            role = Role::Table;
            m_Table = QString::fromUtf8(name->c_str());
            m_Children = 0;
        } else if (parent == Role::Table && nameIs(e.GetName(), "ENTRY")) {
            role = Role::Entry;
            m_EntryDecided = false;
        } else if (parent == Role::Entry && !m_EntryDecided && (name = attribute(e, "name")) &&
                   nameIs(*name, "ScheduleID")) {
            role = Role::Column;
            m_Column = QString::fromUtf8(name->c_str());
            m_EntryDecided = true;
        }
        m_Roles.push_back(role);
    }
    void Closed(const Element& e) override
    {
        if (m_Roles.back() == Role::Column) {
            const auto id = importedWholeNumber(QString::fromUtf8(e.GetText().c_str()));
            if (id == m_ID) ++rows;
            if (!id && !notANumber) {
                notANumber = e.GetText();
                notANumberEntry = m_Children;
                notANumberTable = m_Table;
                notANumberColumn = m_Column;
            }
        }
        m_Roles.pop_back();
    }

private:
    enum class Role { Other, Root, Block, Table, Entry, Column };
    std::int64_t m_ID;
    std::vector<Role> m_Roles;
    bool m_BlockFound = false;
    bool m_EntryDecided = false;
    QString m_Table, m_Column;   // as the file names them
    std::uint64_t m_Children = 0;  // of the table being read: the entry's place
};

// The task, or nothing (no task named); false when the file cannot be read.
bool readTask(const std::string& fileName, std::optional<QString>& task)
{
    TaskReading reading;
    try {
        if (!VESKXmlParser().Stream(fileName, reading)) return false;
    } catch (const TaskReading::Done&) {
    }
    task = reading.task;
    return true;
}
}  // namespace

std::optional<QString> scheduleFileTask(const QString& fileName)
{
    std::optional<QString> task;
    readTask(QFile::encodeName(fileName).toStdString(), task);
    return task;
}

std::optional<int> scheduleRowsOfTask(const QString& fileName, std::int64_t scheduleID, QString* notANumber)
{
    RowReading reading(scheduleID);
    if (!VESKXmlParser().Stream(QFile::encodeName(fileName).toStdString(), reading)) return std::nullopt;
    if (notANumber && reading.notANumber)
        *notANumber = valueNotANumberText(reading.notANumberTable, reading.notANumberColumn, reading.notANumberEntry,
                                          *reading.notANumber);
    return reading.rows;
}

ScheduleImportResult importScheduleFile(db::Connection& mainDatabase, Schedule& schedule, const QString& fileName,
                                        const ScheduleImporter& importer,
                                        const std::function<bool(const WriteAdmission& admission, QString* error,
                                                                 bool* cancelled)>& importTables,
                                        QString* error, bool* local, const RecordWithImport& record)
{
    if (local) *local = false;
    const auto refuse = [&](const QString& text) {
        if (error) *error = text;
        return ScheduleImportResult::Refused;
    };
    // Refused for a reason of this installation: the same file may import later.
    const auto fail = [&](const QString& text) {
        if (local) *local = true;
        return refuse(text);
    };
    if (!mainDatabase.isOpen()) return fail("The main database is not open.");

    // The file is read through and checked before anything changes, as a
    // stream: its size does not decide the memory taken.
    std::optional<std::int64_t> id;
    try {
        std::optional<QString> task;
        if (!readTask(QFile::encodeName(fileName).toStdString(), task))
            return fail("The file " + fileName + " cannot be read.");
        // The task number is read as the table import reads it ("$C" is 12),
        // so the rows it writes replace that task instead of joining it.
        id = task ? importedWholeNumber(*task) : std::nullopt;
        if (!id && task && !task->trimmed().isEmpty()) return refuse(taskNotANumberText(task->toStdString()));
        if (!id) return refuse("The file does not name its task.");
        QString notANumber;
        const std::optional<int> rows = scheduleRowsOfTask(fileName, *id, &notANumber);
        if (!rows) return fail("The file " + fileName + " cannot be read.");
        // A task number that does not read is told as such, not counted as another task's row.
        if (!notANumber.isEmpty()) return refuse(notANumber);
        if (*rows != 1)
            return refuse(QString("The file holds %1 TA_Schedule rows of the task %2; a schedule file holds exactly "
                                  "one. Nothing was changed.")
                              .arg(*rows)
                              .arg(*id));
    } catch (const VESKXmlParserError& e) {
        return refuse(readerErrorText(e));
    }

    bool ok = false;
    bool cancelled = false;
    QString why;
    bool refused = false;
    try {
        db::Transaction tx(mainDatabase);
        // The task the file replaces, as stored now: one its user may not
        // open is neither replaced nor freed of its restriction. A new task
        // is open.
        WriteRefusal refusal;
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, {importer.PersonnelID, importer.AccessLevel}, nullptr, &mainDatabase,
                             {gatedTask(*id)}, &refusal);
        if (!admitted) {
            refused = true;
            why = refusal.Text;
        } else {
            // Every row of the task goes, also when the list does not hold it
            // (a failed load, a task added since): the file's rows replace them.
            SAMPLESPACE::TTaskData old;
            old.ScheduleID = *id;
            Task replaced(mainDatabase, old);
            if (!replaced.DeleteFromTables(*admitted)) {
                why = "The task " + QString::number(*id) + " could not be replaced.";
                if (local) *local = true;
            }
            else if (importTables(*admitted, &why, &cancelled))
                ok = true;
        }
        // The task as it now stands must be one the program can date.
        if (ok) {
            TaskList imported(mainDatabase);
            imported.Load();
            if (const auto task = imported.FindTask(QString::number(*id))) {
                const SAMPLESPACE::TTaskData& d = task->GetData();
                why = taskRuleProblem(d.Reoccurring, d.Reoccurrence, d.ScheduleID);
                if (!why.isEmpty()) {
                    ok = false;
                    why += " Nothing was imported.";
                }
            }
        }
        if (ok && record) record.write(mainDatabase);
        if (ok) tx.commit();
    } catch (const db::DbError& e) {
        ok = false;
        why = "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what());
        if (local) *local = db::isFailureOfThisInstallation(e);
    } catch (const VESKXmlParserError& e) {
        ok = false;
        why = readerErrorText(e);
    }
    if (refused) {
        if (error) *error = why;
        return ScheduleImportResult::NoAccess;
    }
    schedule.LoadTasks();
    if (ok) return ScheduleImportResult::Imported;
    if (error) *error = why;
    return cancelled ? ScheduleImportResult::Cancelled : ScheduleImportResult::Refused;
}

}  // namespace tavo
