/*
 * Test helpers that shape the process and its data for a test and put them back afterwards.
 * TempHome points the XDG config and data folders into a temporary folder, and RecordingPrompt
 * takes every dialog, replying from queues the test fills beforehand. The table dumps, database
 * makers and fillTable build and compare database content. The child-process runners fork the work
 * so a test can kill it at a chosen moment or cap its memory without losing the test program
 * itself. ReadLock and integrity pair with runKilledAtCommit to check that a database survives an
 * interrupted write.
 */
#include "support/TestSupport.h"

#include "platform/db/Schema.h"
#include "app/Installation.h"
#include "app/Login.h"
#include "app/Settings.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/fs/Paths.h"

#include <QDir>

#include <functional>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdlib>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo::test {

TempHome::TempHome()
{
    // qgetenv gives the same empty value for an unset variable and an empty one, so the flags
    // record which case held and the destructor can restore it exactly.
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
}

// A variable that was unset before the test is unset again, not left as an empty string.
TempHome::~TempHome()
{
    if (m_hadConfig) qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else qunsetenv("XDG_CONFIG_HOME");
    if (m_hadData) qputenv("XDG_DATA_HOME", m_oldData);
    else qunsetenv("XDG_DATA_HOME");
}

// Installs itself so every dialog the code under test asks for is recorded here until the
// destructor installs nullptr.
RecordingPrompt::RecordingPrompt() : m_previous(&Prompt::current()) { Prompt::install(this); }

RecordingPrompt::~RecordingPrompt() { Prompt::install(nullptr); }

void RecordingPrompt::message(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::Message, text, caption, icon});
}

// Each answer comes from the front of answers: with {true, false}, the first call gives true, the
// second false, and any later call false.
bool RecordingPrompt::yesNo(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::YesNo, text, caption, icon});
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

// choices is used up first, then answers, which is shared with yesNo. A test that mixes both
// dialogs must queue the answers in the order the calls happen; with both queues empty the answer
// is No.
Prompt::Answer RecordingPrompt::yesNoCancel(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::YesNoCancel, text, caption, icon});
    if (!choices.empty()) {
        const Answer a = choices.front();
        choices.pop_front();
        return a;
    }
    if (answers.empty()) return Answer::No;
    const bool a = answers.front();
    answers.pop_front();
    return a ? Answer::Yes : Answer::No;
}

// The record's text holds the folder. The name comes from fileNames, a queue shared with
// saveFileName; an empty queue gives an empty name, as a cancelled dialog would.
QString RecordingPrompt::openFileName(const QString& caption, const QString& folder, const QString&)
{
    records.push_back({PromptRecord::OpenFile, folder, caption, Icon::None});
    if (fileNames.empty()) return {};
    QString n = fileNames.front();
    fileNames.pop_front();
    return n;
}

QString RecordingPrompt::saveFileName(const QString& caption, const QString& folder, const QString&)
{
    records.push_back({PromptRecord::SaveFile, folder, caption, Icon::None});
    if (fileNames.empty()) return {};
    QString n = fileNames.front();
    fileNames.pop_front();
    return n;
}

// Only message and question records are kept, since the text of a file dialog record is a folder
// rather than a message.
std::vector<QString> RecordingPrompt::texts() const
{
    std::vector<QString> out;
    for (const auto& r : records)
        if (r.kind == PromptRecord::Message || r.kind == PromptRecord::YesNo || r.kind == PromptRecord::YesNoCancel)
            out.push_back(r.text);
    return out;
}

namespace {

// Each row becomes "table: cell|cell|…". Rows are ordered by rowid so two dumps of the same
// content compare equal, and the caller chooses how a cell is written.
QStringList dumpWith(db::Connection& c, const std::vector<QString>& tables,
                     const std::function<QString(const db::Statement&, int)>& cell)
{
    QStringList out;
    for (const QString& t : tables) {
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(t) + " ORDER BY rowid");
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) cells << cell(st, i);
            out << t + ": " + cells.join('|');
        }
    }
    return out;
}

}  // namespace

// Cells are compared as text, so an integer 1 and a text '1' look alike here.
QStringList dumpTables(db::Connection& c, const std::vector<QString>& tables)
{
    return dumpWith(c, tables, [](const db::Statement& st, int i) {
        return st.isNull(i) ? QStringLiteral("<null>") : st.text(i);
    });
}

// Every cell is tagged with its stored type: integer 5 gives "int 5", text '5' gives "text [5]",
// and NULL gives "null".
QStringList dumpTablesExactly(db::Connection& c, const std::vector<QString>& tables)
{
    return dumpWith(c, tables, [](const db::Statement& st, int i) {
        const db::Value v = st.value(i);
        if (const auto* n = std::get_if<std::int64_t>(&v)) return "int " + QString::number(*n);
        // 17 significant digits keep a double exact, so 0.1 is written as "real
        // 0.10000000000000001" and a stored value that changes slightly is still caught.
        if (const auto* d = std::get_if<double>(&v)) return "real " + QString::number(*d, 'g', 17);
        if (const auto* s = std::get_if<QString>(&v)) return "text [" + *s + "]";
        return QString(std::holds_alternative<std::monostate>(v) ? "null" : "blob");
    });
}

// With no name given, the file is named after the schema's folder name plus ".db".
QString makeDatabase(const QTemporaryDir& dir, db::SchemaKind kind, const QString& name)
{
    const QString path = dir.filePath(name.isEmpty() ? db::schemaFolderName(kind) + ".db" : name);
    db::createDatabase(path, kind);
    return path;
}

// The header is saved to the main database before the path is checked. On an empty result the
// project is still listed but has no database.
QString makeListedProject(db::Connection& mainDatabase, const QString& databaseFolder, const QString& projectID,
                          const QString& projectName)
{
    TAVO_Project header;
    header.ProjectID = projectID;
    header.ProjectName = projectName;
    saveProjectHeader(mainDatabase, header);
    const auto path = ProjectDatabasePath(databaseFolder, projectID, projectName);
    if (!path || !QDir().mkpath(ProjectsFolder(databaseFolder))) return {};
    db::createDatabase(*path, db::SchemaKind::Project);
    return *path;
}

// Installs, adds user 99 "tester" with password "pw" at the given level and project P1 "North Pit"
// with its database, then remembers the login. True only when the remembered login was written.
bool prepareRememberedUser(int level)
{
    if (!prepareInstallation(settingsFilePath()).ok) return false;
    const SPrefs p = LoadSettingsFile(settingsFilePath());
    {
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, ?2)",
                  {hashPassword("pw"), std::int64_t(level)});
        c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
    }
    db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
    return rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}) == RememberResult::Written;
}

// One prepared insert is reused and reset for each row. For row r and column i: integers are
// r*10+i and floats 45000.25+r*0.5+i, so row 1, column 2 gives 12 or 45002.75. Yes/no is true on
// odd rows, and text carries markup characters, quotes, a non-ASCII letter and CRLF.
void fillTable(db::Connection& c, const QString& table, int rows, const QString& projectID)
{
    const auto cols = c.tableColumns(table);
    QStringList marks;
    for (std::size_t i = 0; i < cols.size(); ++i) marks << QString("?%1").arg(i + 1);
    db::Statement st = c.prepare("INSERT INTO " + db::quoteIdent(table) + " VALUES (" + marks.join(',') + ")");
    for (int r = 0; r < rows; ++r) {
        st.reset();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int k = int(i) + 1;
            const QString& name = cols[i].name;
            if (name == "ProjectID") st.bind(k, projectID);
            else if (name == "USID") st.bind(k, QString("7_%1").arg(r + 1));
            else if (name == "StationID") st.bind(k, QString("S7_%1").arg(r + 1));
            else if (cols[i].kind == db::FieldKind::YesNo) st.bind(k, r % 2 == 1);
            else if (db::isIntegerKind(cols[i].kind)) st.bind(k, r * 10 + int(i));
            else if (db::isFloatKind(cols[i].kind)) st.bind(k, 45000.25 + r * 0.5 + int(i));
            else st.bind(k, QString("%1 <%2> & \"Zürich\"\r\nrow %3").arg(name, table).arg(r));
        }
        st.run();
    }
}

namespace {

// The child exits 0 after work, or 2 if work throws. _exit skips the parent's exit handlers and
// static destructors inside the child. A failed fork returns a negative pid.
pid_t startChild(const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            work();
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    return pid;
}

// waitpid is retried when a signal interrupts it. A child killed by a signal counts as not
// finishing well.
bool finishedWell(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// True only if work finished, exiting 0, before the kill came; a child still running at the kill
// gives false.
bool runKilledAfter(const std::function<void()>& work, std::chrono::microseconds delay)
{
    const pid_t pid = startChild(work);
    if (pid < 0) return false;
    ::usleep(useconds_t(delay.count()));
    ::kill(pid, SIGKILL);
    return finishedWell(pid);
}

// The child kills itself after work, so true means work returned and the child died by a signal
// rather than exiting.
bool killedInside(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        work();
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

bool runKilledAtCommit(const std::function<void()>& work, const QString& database)
{
    ReadLock reader(database);
    const pid_t pid = startChild(work);
    if (pid < 0) return false;
    // The journal is made by the child's first write to the database; its
    // commit then waits for the reader for the connection's busy time (2 s),
    // so a kill a second later falls in that wait (or before the commit, if
    // the writing itself takes longer), however slow the machine is.
    const QString journal = database + "-journal";
    QElapsedTimer since;
    since.start();
    // Polls every millisecond for the journal. If the child ends first, its own result is
    // returned; after 120 s of waiting it is killed anyway.
    while (!QFileInfo::exists(journal)) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (since.hasExpired(120000)) break;
        ::usleep(1000);
    }
    if (QFileInfo::exists(journal)) ::usleep(1000000);
    ::kill(pid, SIGKILL);
    return finishedWell(pid);
}

// The time covers fork, work and reaping; the child's result is ignored, and a failed fork gives
// zero.
std::chrono::microseconds timeInChild(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = startChild(work);
    if (pid < 0) return {};
    finishedWell(pid);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// AddressSanitizer reserves a large virtual address space, so an RLIMIT_AS limit would make the
// program fail for reasons unrelated to the test.
bool addressSpaceCanBeLimited()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// The child's limit is its current size, the first field of /proc/self/statm in pages, plus
// extraMegabytes. For example, 50000 pages of 4096 bytes plus 64 MB gives 271908864 bytes. Exit 3
// means the limit could not be read or set, exit 1 that work returned false.
bool runWithAddressSpaceLimit(long extraMegabytes, const std::function<bool()>& work)
{
    const pid_t pid = startChild([&] {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(extraMegabytes) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        if (!work()) ::_exit(1);
    });
    return pid > 0 && finishedWell(pid);
}

// BEGIN alone takes no lock; the SELECT reads the database and so takes the shared lock, which
// then holds until the destructor.
ReadLock::ReadLock(const QString& path)
{
    m_c.open(path, db::Connection::Mode::ReadOnly);
    m_c.execScript("BEGIN; SELECT count(*) FROM sqlite_master;");
}

// The rollback ends the read transaction; a failure is swallowed because a destructor must not
// throw.
ReadLock::~ReadLock()
{
    try {
        m_c.execScript("ROLLBACK");
    } catch (const db::DbError&) {
    }
}

// Every line that integrity_check reports is kept, joined by "; ".
QString integrity(const QString& path)
{
    db::Connection c;
    c.open(path);  // a hot journal is rolled back, as at the next start
    QStringList out;
    db::Statement st = c.prepare("PRAGMA integrity_check");
    while (st.step()) out << st.text(0);
    return out.join("; ");
}

}  // namespace tavo::test
