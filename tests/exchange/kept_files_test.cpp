// Every file and folder the program keeps in its data folders, and the
// temporaries of its exports, under each fault of its own: missing, a link,
// a dangling link, something else in its place, damaged, shared by two
// programs, killed part-way. Nothing outside the program's folders is read
// through, written or removed, and the user is told whenever a kept file or
// folder is refused.

#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "exchange/IncomingJournal.h"
#include "exchange/IncomingPolls.h"
#include "exchange/ProjectExchange.h"
#include "exchange/ReceivedFiles.h"
#include "exchange/RecordExport.h"
#include "platform/db/Schema.h"
#include "platform/fs/KeptFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {
namespace {

// The data store, and a folder of the user's outside it that links point to.
struct World {
    test::TempHome home;
    QTemporaryDir root;
    QString store = root.filePath("Datastore");
    QString outside = root.filePath("outside");
    IncomingFolders folders = IncomingFolders::of(store);
    World()
    {
        QDir().mkpath(store);
        QDir().mkpath(outside);
        put(outside + "/user.txt", "the user's own text\n");
        put(outside + "/.notes", "hidden notes\n");
        put(outside + "/empty.txt", "");
        put(outside + "/report.xml", "<?xml version=\"1.0\"?><report/>\n");
    }
    static void put(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(content);
    }
    static void link(const QString& target, const QString& at)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    // Each entry below folder: its name, kind, mode and content.
    static std::map<QString, QByteArray> snapshot(const QString& folder)
    {
        std::map<QString, QByteArray> out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            struct stat st {};
            ::lstat(QFile::encodeName(p).constData(), &st);
            QByteArray v = QByteArray::number(st.st_mode, 8) + ":";
            if (S_ISREG(st.st_mode)) {
                QFile f(p);
                f.open(QIODevice::ReadOnly);
                v += f.readAll();
            }
            out[QDir(folder).relativeFilePath(p)] = v;
        }
        return out;
    }
};

// One row: what stands in the kept place, what the program does there, and
// what the user must be told.
struct Row {
    const char* kept;
    const char* fault;
    std::function<void(World&)> arrange;
    // Runs the program's road; returns what it told (empty: nothing).
    std::function<QString(World&)> act;
    bool told;                                // a refusal must be told
    std::function<void(World&)> check = {};  // what else must hold
    const char* says = nullptr;               // what the telling must name
};

SPrefs sendPrefs(const World& w)
{
    SPrefs p;
    p.Datastore = w.store;
    p.ServiceEmail = "office@example.com";
    p.SmtpHost = "127.0.0.1";
    p.SmtpPort = 1;  // nothing listens: the send fails after writing its copy
    return p;
}

const QByteArray kExport = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><ProjectID>P1</ProjectID></project>\n";

ExchangeResult writeExport(const QString& path) { return saveStreamedExchangeFile(path, [](int fd) {
        return ::write(fd, kExport.constData(), size_t(kExport.size())) == kExport.size();
    }); }

QString sendOnce(World& w, SPrefs prefs)
{
    const ExchangeResult r = sendExchangeFile(prefs, exchangeRoute(ExchangeKind::Project, "P1", "P1"), "P1",
                                              Delivery::Mail, "body", writeExport);
    return r ? QString() : r.text;
}

// In a process of its own, killed (SIGKILL) from inside the write of a send
// or an export, once part of the file is written.
void killedWhileWriting(const std::function<void(const std::function<bool(int)>&)>& road)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        road([](int fd) {
            (void)!::write(fd, kExport.constData(), 20);
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// A second program holding the Datastore: a child process that claims it and
// waits until the pipe closes.
struct OtherProgram {
    pid_t pid = -1;
    int hold[2] = {-1, -1};
    explicit OtherProgram(const QString& folder)
    {
        int ready[2];
        if (::pipe(hold) != 0 || ::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(hold[1]);
            QString m;
            const auto lock = DataFolderLock::claim(DataFolder::Datastore, folder, &m);
            const char c = lock ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            char x;
            (void)!::read(hold[0], &x, 1);
            ::_exit(0);
        }
        ::close(hold[0]);
        ::close(ready[1]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        if (c != 'y') pid = -1;
    }
    ~OtherProgram()
    {
        ::close(hold[1]);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
};

// Another program whose send is under way: a child process holding a mark
// of .sends and the folder it names, until it is killed.
struct SendingProgram {
    pid_t pid = -1;
    QString folder;
    explicit SendingProgram(const QString& store)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            const KeptFolder sends = KeptFolder::at(store, false).sub(".sends", true);
            auto mark = OwnMark::make(sends, nullptr);
            const auto made = sends.createFolder("busy", ".d", nullptr);
            if (mark && made && mark->add(sends.filePath(*made), *sends.identityOf(*made), true)) {
                const QByteArray path = sends.filePath(*made).toUtf8();
                (void)!::write(ready[1], path.constData(), size_t(path.size()));
            }
            ::close(ready[1]);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char buffer[4096];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        ::close(ready[0]);
        if (n > 0) folder = QString::fromUtf8(buffer, int(n));
    }
    void kill()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~SendingProgram() { kill(); }
};

const Row kRows[] = {
    // ---- Incoming.log
    {"Incoming.log", "missing", [](World&) {},
     [](World& w) { return appendIncomingLog(w.folders.log, "a line"); }, false,
     [](World& w) { EXPECT_EQ(QFileInfo(w.folders.log).permissions() & 0x0077, 0); }},
    {"Incoming.log", "a link", [](World& w) { World::link(w.outside + "/user.txt", w.folders.log); },
     [](World& w) { return appendIncomingLog(w.folders.log, "a line"); }, true},
    {"Incoming.log", "a dangling link", [](World& w) { World::link(w.outside + "/new.log", w.folders.log); },
     [](World& w) { return appendIncomingLog(w.folders.log, "a line"); }, true,
     [](World& w) { EXPECT_FALSE(QFileInfo::exists(w.outside + "/new.log")); }},
    {"Incoming.log", "a folder", [](World& w) { QDir().mkpath(w.folders.log); },
     [](World& w) { return appendIncomingLog(w.folders.log, "a line"); }, true},
    {"Incoming.log", "full, its previous one a link",
     [](World& w) {
         World::put(w.folders.log, QByteArray(64, 'x'));
         World::link(w.outside + "/user.txt", w.folders.log + ".1");
     },
     [](World& w) { return appendIncomingLog(w.folders.log, "a line", 32); }, true,
     [](World& w) { EXPECT_TRUE(QFileInfo(w.folders.log + ".1").isSymLink()); }},
    {"Incoming.log", "shared by two programs",
     [](World&) {},
     [](World& w) {
         const pid_t child = ::fork();
         for (int i = 0; i < 200; ++i) appendIncomingLog(w.folders.log, child == 0 ? "child" : "parent");
         if (child == 0) ::_exit(0);
         ::waitpid(child, nullptr, 0);
         return QString();
     },
     false,
     [](World& w) {
         QFile f(w.folders.log);
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         const QList<QByteArray> lines = f.readAll().split('\n');
         EXPECT_EQ(lines.size(), 401);
         for (const QByteArray& l : lines)
             if (!l.isEmpty()) EXPECT_TRUE(l.endsWith("  child") || l.endsWith("  parent")) << l.toStdString();
     }},

    // ---- Incoming.journal: an earlier version's record of imports, only read
    {"Incoming.journal", "a link", [](World& w) { World::link(w.outside + "/user.txt", w.folders.journal); },
     [](World& w) {
         QTemporaryDir dir;
         db::Connection main;
         main.open(test::makeDatabase(dir, db::SchemaKind::Main));
         EXPECT_TRUE(takeOldJournal(main, w.folders.journal).isEmpty());
         EXPECT_TRUE(QFileInfo(w.folders.journal).isSymLink());
         return QString();
     },
     false},
    {"Incoming.journal", "damaged, read and set aside",
     [](World& w) {
         World::put(w.folders.journal, "{\"entries\": [ {\"kind\": \"ftp\", \"server\": \"u@h\", \"folder\": "
                                       "\"TAVO/Schedules\", \"name\": \"1_Schedule.xml\", \"sha256\": \"ab\"}, {\"ki");
     },
     [](World& w) {
         QTemporaryDir dir;
         db::Connection main;
         main.open(test::makeDatabase(dir, db::SchemaKind::Main));
         const QString told = takeOldJournal(main, w.folders.journal);
         EXPECT_EQ(receivedStillThere(main, {ReceivedFile::Kind::Ftp, "u@h", "TAVO/Schedules", {}}).size(), 1u);
         return told;
     },
     true,
     [](World& w) {
         EXPECT_FALSE(QFileInfo::exists(w.folders.journal));
         EXPECT_TRUE(QFileInfo(w.folders.journal + ".taken").isFile());
     },
     "not whole"},

    // ---- Incoming and Failed
    {"Incoming", "a link",
     [](World& w) { World::link(w.outside, w.folders.incoming); },
     [](World& w) {
         sweepIncomingLeftovers(w.folders, [](const QString&) { return true; });
         EXPECT_TRUE(reserveIncomingFile(w.folders.incoming, "1_Schedule.xml").isEmpty());
         return incomingFoldersProblem(w.folders);
     },
     true,
     [](World& w) {
         QFile log(w.folders.log);
         ASSERT_TRUE(log.open(QIODevice::ReadOnly));
         EXPECT_TRUE(log.readAll().contains("symbolic link"));
     },
     "is a symbolic link"},
    {"Incoming", "a dangling link", [](World& w) { World::link(w.outside + "/gone", w.folders.incoming); },
     [](World& w) {
         sweepIncomingLeftovers(w.folders, [](const QString&) { return true; });
         return incomingFoldersProblem(w.folders);
     },
     true, [](World& w) { EXPECT_FALSE(QFileInfo::exists(w.outside + "/gone")); }},
    {"Incoming", "a file", [](World& w) { World::put(w.folders.incoming, "mine"); },
     [](World& w) {
         sweepIncomingLeftovers(w.folders, [](const QString&) { return true; });
         return incomingFoldersProblem(w.folders);
     },
     true},
    {"Failed", "a link", [](World& w) { World::link(w.outside, w.folders.failed); },
     [](World& w) {
         QDir().mkpath(w.folders.incoming);
         World::put(w.folders.incoming + "/abcdef-1_Schedule.xml", "<x/>");
         sweepIncomingLeftovers(w.folders, [](const QString&) { return true; });
         return incomingFoldersProblem(w.folders);
     },
     true, [](World& w) { EXPECT_TRUE(QFileInfo::exists(w.folders.incoming + "/abcdef-1_Schedule.xml")); }},

    // ---- .sends, and the user's Other
    {".sends", "a link", [](World& w) { World::link(w.outside, w.store + "/.sends"); },
     [](World& w) { return sendOnce(w, sendPrefs(w)); }, true, {}, "is a symbolic link"},
    {".sends", "a file", [](World& w) { World::put(w.store + "/.sends", "mine"); },
     [](World& w) { return sendOnce(w, sendPrefs(w)); }, true, {}, "is a file"},
    {"Other", "the user's Project_P1.xml, a send failing early",
     [](World& w) {
         QDir().mkpath(w.store + "/Other");
         World::put(w.store + "/Other/Project_P1.xml", "the user's own copy");
     },
     [](World& w) {
         SPrefs p = sendPrefs(w);
         p.ServiceEmail.clear();  // no address to send from
         EXPECT_FALSE(sendOnce(w, p).isEmpty());
         EXPECT_FALSE(sendOnce(w, sendPrefs(w)).isEmpty());  // and one failing at the mail server
         return QString();
     },
     false,
     [](World& w) {
         QFile f(w.store + "/Other/Project_P1.xml");
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         EXPECT_EQ(f.readAll(), "the user's own copy");
         EXPECT_TRUE(QDir(w.store + "/.sends").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
     }},
    {".sends", "a send failing while writing", [](World&) {},
     [](World& w) {
         const ExchangeResult r =
             sendExchangeFile(sendPrefs(w), exchangeRoute(ExchangeKind::Project, "P1", "P1"), "P1", Delivery::Mail,
                              "body", [](const QString& path) {
                                  World::put(path, "part");
                                  return ExchangeResult{false, "cut short"};
                              });
         return r.text;
     },
     false,
     [](World& w) {
         EXPECT_TRUE(QDir(w.store + "/.sends").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
         EXPECT_FALSE(QFileInfo::exists(w.store + "/Other/Project_P1.xml"));
     }},
    {".sends", "killed while writing, another send under way",
     [](World& w) {
         QDir().mkpath(w.store + "/Other");
         World::put(w.store + "/Other/Project_P1.xml", "the user's own copy");
         World::put(w.store + "/Other/.Project_P1.xml.UzbonM", "");
     },
     [](World& w) {
         killedWhileWriting([&](const std::function<bool(int)>& write) {
             sendExchangeFile(sendPrefs(w), exchangeRoute(ExchangeKind::Project, "P1", "P1"), "P1", Delivery::Mail,
                              "body", [&](const QString& path) { return saveStreamedExchangeFile(path, write); });
         });
         // Another program's send, under way: its mark is held.
         SendingProgram other(w.store);
         EXPECT_FALSE(other.folder.isEmpty());
         EXPECT_EQ(removeSendLeftovers(w.store), 2);  // the killed send's folder, its export's temporary
         EXPECT_TRUE(QFileInfo::exists(other.folder));
         other.kill();
         EXPECT_EQ(removeSendLeftovers(w.store), 1);
         return QString();
     },
     false,
     [](World& w) {
         EXPECT_TRUE(QFileInfo::exists(w.store + "/Other/Project_P1.xml"));
         EXPECT_TRUE(QFileInfo::exists(w.store + "/Other/.Project_P1.xml.UzbonM"));
         EXPECT_TRUE(QDir(w.store + "/.sends").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
     }},

    // ---- an export's temporaries in the user's folder
    {"export temporary", "the user's hidden files beside the target",
     [](World& w) {
         World::put(w.outside + "/.notes.xml.backup", "<?xml version=\"1.0\"?><notes/>");
         World::put(w.outside + "/.report.xml.old001", "");
         World::put(w.outside + "/.P1.xml.UzbonM", "");
     },
     [](World& w) {
         EXPECT_TRUE(writeExport(w.outside + "/P1.xml"));
         removeSendLeftovers(w.store);
         QFile::remove(w.outside + "/P1.xml");  // the export's own file, not part of the comparison
         return QString();
     },
     false},
    {"export temporary", "killed while writing",
     [](World& w) { World::put(w.outside + "/.P1.xml.a1B2c3", "<?xml"); },
     [](World& w) {
         const auto before = World::snapshot(w.outside);
         killedWhileWriting([&](const std::function<bool(int)>& write) {
             saveStreamedExchangeFile(w.outside + "/P1.xml", write);
         });
         EXPECT_EQ(World::snapshot(w.outside).size(), before.size() + 1);  // its temporary
         EXPECT_EQ(removeExportLeftovers(), 1);
         return QString();
     },
     false},

    // ---- Datastore.lock
    {"Datastore.lock", "a link", [](World& w) { World::link(w.outside + "/user.txt", w.store + "/Datastore.lock"); },
     [](World& w) {
         QString m;
         EXPECT_FALSE(DataFolderLock::claim(DataFolder::Datastore, w.store, &m));
         return m;
     },
     true},
    {"Datastore.lock", "a dangling link", [](World& w) { World::link(w.outside + "/l", w.store + "/Datastore.lock"); },
     [](World& w) {
         QString m;
         EXPECT_FALSE(DataFolderLock::claim(DataFolder::Datastore, w.store, &m));
         return m;
     },
     true, [](World& w) { EXPECT_FALSE(QFileInfo::exists(w.outside + "/l")); }},
    {"Datastore.lock", "shared by two programs, the lock file deleted", [](World&) {},
     [](World& w) {
         const OtherProgram other(w.store);
         EXPECT_GT(other.pid, 0);
         QFile::remove(w.store + "/Datastore.lock");
         QString m;
         EXPECT_FALSE(DataFolderLock::claim(DataFolder::Datastore, w.store, &m));
         EXPECT_TRUE(m.contains(QString("process %1").arg(other.pid))) << m.toStdString();
         return m;
     },
     true},
    {"Datastore", "missing at the start, then shared by two programs",
     [](World& w) { QDir(w.store).removeRecursively(); },
     [](World& w) {
         QString m;
         EXPECT_TRUE(claimDataFolder(DataFolder::Datastore, w.store, &m)) << m.toStdString();
         EXPECT_TRUE(QFileInfo(w.store).isDir());
         // A second program is refused now.
         const pid_t child = ::fork();
         if (child == 0) ::_exit(DataFolderLock::claim(DataFolder::Datastore, w.store, nullptr) ? 0 : 7);
         int status = 0;
         ::waitpid(child, &status, 0);
         EXPECT_EQ(WEXITSTATUS(status), 7);
         releaseDataFolder(DataFolder::Datastore, w.store);
         return QString();
     },
     false},
};

TEST(KeptFiles, EachFaultOfEachKeptFileOrFolderTouchesNothingOutsideAndIsTold)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.kept) + ": " + row.fault);
        World w;
        row.arrange(w);
        const auto outsideBefore = World::snapshot(w.outside);
        const QString told = row.act(w);
        EXPECT_EQ(World::snapshot(w.outside), outsideBefore);
        if (row.told) EXPECT_FALSE(told.trimmed().isEmpty());
        if (row.says) EXPECT_TRUE(told.contains(row.says)) << told.toStdString();
        if (row.check) row.check(w);
    }
}

// A refused change of data folders lets go of what was claimed for it: a
// second program may claim that folder at once.
TEST(KeptFiles, AClaimLetGoForARefusedChangeFreesTheFolder)
{
    test::TempHome home;
    QTemporaryDir dir;
    bool claimedNow = false;
    QString m;
    ASSERT_TRUE(holdDataFolder(DataFolder::Database, dir.path(), &m, &claimedNow)) << m.toStdString();
    EXPECT_TRUE(claimedNow);
    bool again = true;
    ASSERT_TRUE(holdDataFolder(DataFolder::Database, dir.path(), &m, &again));
    EXPECT_FALSE(again);  // held already: not this call's to let go
    releaseDataFolder(DataFolder::Database, dir.path());
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DataFolderLock::claim(DataFolder::Database, dir.path(), nullptr) ? 0 : 7);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavo
