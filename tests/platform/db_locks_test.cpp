// Whether another program holds a database file is asked of the system
// through SQLite's own locks, and what the program keeps or removes on that
// answer (a super-journal of another program's commit, the file a refused
// write names) holds on every file system: the temporary folder's, and where
// the system lets a test mount them, a btrfs image and an overlay, whose files
// stat() may show with other device numbers than the system's list of locks.

#include "platform/db/Db.h"
#include "platform/db/LockHolder.h"
#include "platform/db/SuperJournals.h"
#include "support/DyingFiles.h"
#include "support/MountedFolder.h"
#include "support/OtherProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavo::db;
using tavo::test::MountedFolder;

namespace {

void make(const QString& path, const char* table)
{
    Connection c;
    c.open(path, Connection::Mode::ReadWriteCreate);
    c.execScript(QString("CREATE TABLE \"%1\" (\"V\" TEXT); INSERT INTO \"%1\" VALUES ('old');").arg(table));
}

QString values(const QString& path, const char* table)
{
    Connection c;
    c.open(path);
    QStringList out;
    Statement st = c.prepare(QString("SELECT \"V\" FROM \"%1\" ORDER BY rowid").arg(table));
    while (st.step()) out << st.text(0);
    return out.join(",");
}

int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// Whether another process could take the file for itself now: it cannot while
// this process still holds a lock on it.
bool anotherCouldTakeIt(const QString& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        const bool taken = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                           sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        ::_exit(taken ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Who holds what, the answer for another program's lock, and that the
// question never drops a lock of this program's own nor leaves a descriptor.
void checkLockQuestions(const QString& folder)
{
    const QString path = folder + "/a.db";
    make(path, "T");
    enum class Other { None, Reads, Writes };
    enum class Own { None, Reads, Writes };
    struct Case {
        const char* name;
        Own own;
        Other other;
        LockHolder::Answer want;
    };
    const Case cases[] = {
        {"nobody", Own::None, Other::None, LockHolder::Answer::None},
        {"another program reads", Own::None, Other::Reads, LockHolder::Answer::Held},
        {"another program writes", Own::None, Other::Writes, LockHolder::Answer::Held},
        {"this program reads", Own::Reads, Other::None, LockHolder::Answer::None},
        {"this program writes", Own::Writes, Other::None, LockHolder::Answer::None},
        {"both read", Own::Reads, Other::Reads, LockHolder::Answer::Held},
        {"another reads, this one writes", Own::Writes, Other::Reads, LockHolder::Answer::Held},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::optional<tavo::test::OtherReader> reader;
        std::optional<tavo::test::OtherWriter> writer;
        if (k.other == Other::Reads) reader.emplace(path);
        if (k.other == Other::Writes) writer.emplace(path, "INSERT INTO T VALUES ('theirs')");
        ASSERT_TRUE(k.other == Other::None || (reader ? reader->held() : writer->held()));
        Connection own;
        own.open(path);
        std::optional<Statement> reading;
        std::optional<Transaction> writing;
        if (k.own == Own::Reads) {
            reading.emplace(own.prepare("SELECT V FROM T"));
            ASSERT_TRUE(reading->step());
        }
        if (k.own == Own::Writes) {
            writing.emplace(own);
            own.execute("INSERT INTO T VALUES ('ours')");
        }
        const int descriptors = openDescriptors();
        const LockHolder h = lockHolder(path);
        EXPECT_EQ(h.answer, k.want) << h.why.toStdString();
        if (reader) EXPECT_EQ(h.pid, long(reader->pid()));
        if (writer) EXPECT_EQ(h.pid, long(writer->pid()));
        EXPECT_EQ(openDescriptors(), descriptors);
        // This program's own locks are all still there.
        if (k.own != Own::None && k.other == Other::None) EXPECT_FALSE(anotherCouldTakeIt(path));
    }
    // Asked with no descriptor of this program on the file: one is opened
    // for the question and closed again.
    {
        tavo::test::OtherReader reader(path);
        ASSERT_TRUE(reader.held());
        const int descriptors = openDescriptors();
        EXPECT_EQ(lockHolder(path).answer, LockHolder::Answer::Held);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
    EXPECT_EQ(lockHolder(path).answer, LockHolder::Answer::None);
    EXPECT_EQ(lockHolder(folder + "/none.db").answer, LockHolder::Answer::None);
}

// A write over two files refused because another program reads one of them
// names that file.
void checkRefusalNamesTheHeldFile(const QString& folder)
{
    const QString aPath = folder + "/r1.db", bPath = folder + "/r2.db";
    make(aPath, "T");
    make(bPath, "U");
    for (const QString& held : {aPath, bPath}) {
        SCOPED_TRACE(held.toStdString());
        tavo::test::OtherReader reader(held);
        ASSERT_TRUE(reader.held());
        Connection a, b;
        a.open(aPath);
        b.open(bPath);
        try {
            JointTransaction tx(a, {&b});
            a.execute("UPDATE T SET V = 'new'");
            b.execute("UPDATE U SET V = 'new'");
            tx.commit();
            ADD_FAILURE() << "committed while another program read " << held.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isBusy()) << e.what();
            EXPECT_EQ(e.file(), held) << e.what();
        }
    }
    EXPECT_EQ(values(aPath, "T"), "old");
    EXPECT_EQ(values(bPath, "U"), "old");
}

// Another program's commit over two files, paused at each step of it in
// turn while this program's start sweeps the folder: the sweep removes
// nothing of a commit under way, which then ends as it would have, both
// files written. True while the commit still had a step to pause at.
struct Paused {
    bool finishedBeforeThePause = false;
    bool superJournalPresent = false;
};
Paused commitPausedAt(int step, const QString& aPath, const QString& bPath, const std::function<void()>& whilePaused)
{
    int told[2], resume[2];
    if (::pipe(told) != 0 || ::pipe(resume) != 0) {
        ADD_FAILURE() << "no pipe";
        return {true, false};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(told[0]);
        ::close(resume[1]);
        tavo::test::installDyingVfs(0);
        try {
            Connection x, y;
            x.open(aPath);
            y.open(bPath);
            JointTransaction tx(x, {&y});
            x.execute("UPDATE T SET V = V || '+'");
            y.execute("UPDATE U SET V = V || '+'");
            tavo::test::pauseAtStep(step, told[1], resume[0]);
            tx.commit();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(told[1]);
    ::close(resume[0]);
    Paused out;
    char c = 0;
    if (::read(told[0], &c, 1) == 1) {
        const QString folder = QFileInfo(aPath).absolutePath();
        out.superJournalPresent = !QDir(folder).entryList({"a.db-mj*"}, QDir::Files).isEmpty();
        whilePaused();
        c = 1;
        EXPECT_EQ(::write(resume[1], &c, 1), 1);
    } else {
        out.finishedBeforeThePause = true;
    }
    ::close(told[0]);
    ::close(resume[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program's commit failed at step " << step;
    return out;
}

void checkLiveSuperJournalsAreKept(const QString& folder)
{
    const QString aPath = folder + "/a.db", bPath = folder + "/b.db";
    QFile::remove(aPath);
    make(aPath, "T");
    make(bPath, "U");
    int pausedWithSuperJournal = 0, steps = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE(step);
        const Paused p = commitPausedAt(step, aPath, bPath, [&] {
            EXPECT_EQ(removeStaleSuperJournals(folder), QStringList());
        });
        if (p.finishedBeforeThePause) break;
        ++steps;
        if (p.superJournalPresent) ++pausedWithSuperJournal;
        const QString t = values(aPath, "T"), u = values(bPath, "U");
        EXPECT_EQ(t, "old" + QString(steps, '+'));
        EXPECT_EQ(u, "old" + QString(steps, '+'));
    }
    EXPECT_GT(steps, 4);
    EXPECT_GT(pausedWithSuperJournal, 0);
    EXPECT_EQ(QDir(folder).entryList({"a.db-mj*"}, QDir::Files), QStringList());
}

void checkFileSystem(const QString& folder)
{
    {
        SCOPED_TRACE("lock questions");
        checkLockQuestions(folder);
    }
    {
        SCOPED_TRACE("refusals");
        checkRefusalNamesTheHeldFile(folder);
    }
    {
        SCOPED_TRACE("live super-journals");
        checkLiveSuperJournalsAreKept(folder);
    }
}

// Whether stat() and the system's list of locks give the file other device
// numbers there: what made the old matching of the two blind.
bool devicesDiffer(const QString& folder)
{
    const QString path = folder + "/devices.db";
    make(path, "T");
    tavo::test::OtherReader reader(path);
    struct stat st {};
    if (!reader.held() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QString inode = ":" + QString::number(st.st_ino) + " ";
    const QString device = QString("%1:%2").arg(major(st.st_dev), 2, 16, QChar('0')).arg(minor(st.st_dev), 2, 16, QChar('0'));
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (QString::fromLatin1(line).contains(" " + QString::number(reader.pid()) + " ") &&
            QString::fromLatin1(line).contains(inode))
            return !QString::fromLatin1(line).contains(device + inode);
    return false;
}

TEST(LocksOnFileSystems, TheTemporaryFolder)
{
    QTemporaryDir dir;
    checkFileSystem(dir.path());
}

TEST(LocksOnFileSystems, ABtrfsImage)
{
    MountedFolder mounted(MountedFolder::Kind::Btrfs);
    if (!mounted.made()) GTEST_SKIP() << "no btrfs image can be mounted here: " << mounted.why().toStdString();
    std::cout << "btrfs: stat() and the list of locks give "
              << (devicesDiffer(mounted.path()) ? "other" : "the same") << " device numbers\n";
    checkFileSystem(mounted.path());
}

TEST(LocksOnFileSystems, AnOverlay)
{
    MountedFolder mounted(MountedFolder::Kind::Overlay);
    if (!mounted.made()) GTEST_SKIP() << "no overlay can be mounted here: " << mounted.why().toStdString();
    std::cout << "overlay: stat() and the list of locks give "
              << (devicesDiffer(mounted.path()) ? "other" : "the same") << " device numbers\n";
    checkFileSystem(mounted.path());
}

// A super-journal is known by what it holds, the full paths of rollback
// journals each ended by a zero byte: a file that only bears its name stays.
TEST(SuperJournals, OnlyWhatHoldsAListOfJournalsIsTakenForOne)
{
    QTemporaryDir dir;
    const QByteArray journals =
        QFile::encodeName(dir.filePath("b.db-journal")) + '\0' + QFile::encodeName(dir.filePath("a.db-journal")) + '\0';
    struct Case {
        const char* name;
        QByteArray content;
        bool removed;
    };
    const Case cases[] = {
        {"notes-mjABCDEF9AB", "Notes of the site visit\n", false},
        {"a.db-mj0A1B2C930", "", false},  // names nothing: never read by SQLite
        {"a.db-mj0A1B2C931", "b.db-journal", false},
        {"a.db-mj0A1B2C932", QByteArray("b.db-journal\0", 13), false},  // not a full path
        {"a.db-mj0A1B2C933", journals.chopped(1), false},  // not ended as SQLite ends each name
        {"a.db-mj0A1B2C934", QFile::encodeName(dir.filePath("notes.txt")) + '\0', false},
        {"a.db-mj0A1B2C935", QFile::encodeName(dir.filePath("b.db-journal")) + QByteArray("\x01\0", 2), false},
        {"a.db-mj0A1B2C936", journals, true},
        {"a.db-mj0A1B2C937", QFile::encodeName(dir.filePath("b.db-journal")) + '\0', true},  // killed part-way
    };
    for (const Case& k : cases) {
        QFile f(dir.filePath(k.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.content);
    }
    QStringList want;
    for (const Case& k : cases)
        if (k.removed) want << dir.filePath(k.name);
    QStringList removed = removeStaleSuperJournals(dir.path());
    removed.sort();
    EXPECT_EQ(removed, want);
    for (const Case& k : cases) EXPECT_EQ(QFileInfo::exists(dir.filePath(k.name)), !k.removed) << k.name;
    // A kept file is kept as it was.
    QFile notes(dir.filePath("notes-mjABCDEF9AB"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("Notes of the site visit\n"));
}

}  // namespace
