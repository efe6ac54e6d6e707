#pragma once
// Shared test helpers: a private temporary home for the program's folders, a
// Prompt that records what the program says and answers from a script, and
// database fixtures made from the real schemas.

#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "platform/ui/Prompt.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavo::test {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a new temporary folder for the
// life of the object, and restores them afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldData;
    bool m_hadConfig, m_hadData;
};

// Makes name ("en_US", "de_DE") the program's locale for the life of the
// object, whatever locale the test runs under, and restores the one before.
class DefaultLocale {
public:
    explicit DefaultLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~DefaultLocale() { QLocale::setDefault(m_old); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale m_old;
};

struct PromptRecord {
    enum Kind { Message, YesNo, YesNoCancel, OpenFile, SaveFile } kind;
    QString text;  // a file choice: where it starts (folder or suggested file)
    QString caption;
    Prompt::Icon icon;
};

// Installs itself for its life. Yes/No questions take the next scripted
// answer (No when none is left); Yes/No/Cancel questions the next scripted
// choice, else the next answer; file choices the next scripted name.
class RecordingPrompt : public Prompt {
public:
    RecordingPrompt();
    ~RecordingPrompt() override;
    void message(const QString& text, const QString& caption, Icon icon) override;
    bool yesNo(const QString& text, const QString& caption, Icon icon) override;
    Answer yesNoCancel(const QString& text, const QString& caption, Icon icon) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;

    std::vector<PromptRecord> records;
    std::deque<bool> answers;
    std::deque<Answer> choices;
    std::deque<QString> fileNames;

    // Texts of the messages shown, in order.
    std::vector<QString> texts() const;
    const PromptRecord* last() const { return records.empty() ? nullptr : &records.back(); }
    void clear() { records.clear(); }

private:
    Prompt* m_previous;
};

// Every row of the tables as "table: cell|cell|…" lines (NULL as "<null>"),
// in table order: to compare a database before and after.
QStringList dumpTables(db::Connection& c, const std::vector<QString>& tables);
// The same with every value as SQLite holds it: its kind of storage and its
// exact value ("int 3", "real 0.30000000000000004", "text [ x ]", "null").
QStringList dumpTablesExactly(db::Connection& c, const std::vector<QString>& tables);

// An installation in the present (temporary) home with the user "tester"
// (password "pw", PersonnelID 99, the given level) remembered, so that a main
// window logs in by itself, and the project "P1" ("North Pit") listed with its
// database. False when a step failed.
bool prepareRememberedUser(int level);

// A new database file made from a schema ("main" or "project") in dir.
QString makeDatabase(const QTemporaryDir& dir, db::SchemaKind kind, const QString& name = {});

// A project of the main database's Projects table with its database file in
// the Projects folder of databaseFolder, as the program keeps one; the file's
// path.
QString makeListedProject(db::Connection& mainDatabase, const QString& databaseFolder, const QString& projectID,
                          const QString& projectName);

// Every column of rows rows of the table filled by its kind (ProjectID,
// USID "7_<n>", StationID "S7_<n>"); texts carry markup, line breaks and
// non-ASCII letters.
void fillTable(db::Connection& c, const QString& table, int rows, const QString& projectID);

// Runs work in a child process (a fork of the test, which must hold no open
// transaction) and kills it with SIGKILL after delay unless it ended first;
// the work opens its own databases. True when the child finished the work
// before the kill, false when it was killed or failed.
bool runKilledAfter(const std::function<void()>& work, std::chrono::microseconds delay);

// Runs work in a child process (a fork of the test) that the work kills
// (kill -9) while it holds what it made, or that is killed right after the
// work; true when the child was killed, not ended on its own.
bool killedInside(const std::function<void()>& work);

// Runs work in a child process (as runKilledAfter) while a ReadLock holds
// database, and kills it once the child's commit to database waits for that
// reader (a second after the child first wrote to it). True when the child
// ended on its own first.
bool runKilledAtCommit(const std::function<void()>& work, const QString& database);

// How long work takes in a child process that is left alone.
std::chrono::microseconds timeInChild(const std::function<void()>& work);

// Runs work in a child process (as runKilledAfter) whose address space may
// grow by at most extraMegabytes beyond what it holds when the work starts:
// a reading that held a large file whole would run out of memory there. True
// when the work returned true. The address sanitizer reserves terabytes of
// address space, so no such limit holds under it: addressSpaceCanBeLimited()
// is then false, and a test skips.
bool runWithAddressSpaceLimit(long extraMegabytes, const std::function<bool()>& work);
bool addressSpaceCanBeLimited();

// A reader of a database file for its life: a writer's commit waits for it
// (up to the connection's busy time), so a child can be killed at the moment
// it commits.
class ReadLock {
public:
    explicit ReadLock(const QString& path);
    ~ReadLock();

private:
    db::Connection m_c;
};

// "ok" for a sound SQLite file, else what PRAGMA integrity_check says.
QString integrity(const QString& path);

}  // namespace tavo::test
