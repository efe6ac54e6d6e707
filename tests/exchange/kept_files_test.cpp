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
#include "platform/fs/Paths.h"
#include "platform/net/Ftp.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {
namespace {

// What the record of imports answers of every file left in Incoming: its
// content was refused, and no copy of it is on record.
RefusedCopies refusedWithNoCopy()
{
    return {[](const QString&) { return std::optional<QString>(QString()); }, {}};
}

// The data store, and a folder of the user's outside it that links point to.
struct World {
    test::TempHome home;
    QTemporaryDir root;
    // root is declared before store and outside, so it exists when they take their paths from it;
    // store in turn is declared before folders, so the folder paths are built from the store path
    // before the constructor body has made any folder.
    QString store = root.filePath("Datastore");
    QString outside = root.filePath("outside");
    IncomingFolders folders = IncomingFolders::of(store);
    World()
    {
        // These four files are the user's data that every row's snapshot of outside is compared
        // against: a plain file, a hidden one, an empty one and an XML one.
        QDir().mkpath(store);
        QDir().mkpath(outside);
        put(outside + "/user.txt", "the user's own text\n");
        put(outside + "/.notes", "hidden notes\n");
        put(outside + "/empty.txt", "");
        put(outside + "/report.xml", "<?xml version=\"1.0\"?><report/>\n");
    }
    // The ASSERT inside this void helper returns only from put, not from the calling test, so a
    // failed open leaves the test running without the file.
    static void put(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(content);
    }
    static void link(const QString& target, const QString& at)
    {
        // symlink does not need its target to exist, which is how the rows make dangling links; it
        // fails, and the assert fires, if something already stands at the link's path.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    // Each entry below folder: its name, kind, mode and content.
    static std::map<QString, QByteArray> snapshot(const QString& folder)
    {
        // lstat, rather than stat, records a link as a link, so a link replaced by a file or a
        // file replaced by a link changes the mode part of the value. The iterator is not given
        // FollowSymlinks, so it never descends through a linked folder.
        std::map<QString, QByteArray> out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            struct stat st {};
            ::lstat(QFile::encodeName(p).constData(), &st);
            // The mode is written in octal before the colon. A change of kind or permissions
            // therefore changes the value even when the content is the same. Only regular files
            // add their bytes after the colon.
            QByteArray v = QByteArray::number(st.st_mode, 8) + ":";
            if (S_ISREG(st.st_mode)) {
                QFile f(p);
                f.open(QIODevice::ReadOnly);
                v += f.readAll();
            }
            // Keys are relative paths in a std::map, so two snapshots of the same folder compare
            // equal entry by entry only when every name, mode and content matches.
            out[QDir(folder).relativeFilePath(p)] = v;
        }
        return out;
    }
};

// One row: what stands in the kept place, what the program does there, and
// what the user must be told.
struct Row {
    // kept and fault are used only to name the row in the test's trace.
    const char* kept;
    const char* fault;
    // arrange runs before the outside snapshot is taken. Anything it puts in outside is therefore
    // part of the baseline that act must leave unchanged.
    std::function<void(World&)> arrange;
    // Runs the program's road; returns what it told (empty: nothing).
    std::function<QString(World&)> act;
    // When told is true, the text act returns must hold something other than whitespace. says,
    // when set, must also appear inside that text.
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

// writeExport writes the whole of kExport. killedWhileWriting writes only its first 20 bytes,
// which leaves a file cut part-way.
const QByteArray kExport = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><ProjectID>P1</ProjectID></project>\n";

// The writer is handed a descriptor and reports success only if a single write call put out every
// byte of kExport.
ExchangeResult writeExport(const QString& path) { return saveStreamedExchangeFile(path, [](int fd) {
        return ::write(fd, kExport.constData(), size_t(kExport.size())) == kExport.size();
    }); }

QString sendOnce(World& w, SPrefs prefs)
{
    // A successful ExchangeResult gives an empty string, so a row's told check sees only a
    // failure's text.
    const ExchangeResult r = sendExchangeFile(prefs, exchangeRoute(ExchangeKind::Project, "P1", "P1"), "P1",
                                              Delivery::Mail, "body", writeExport);
    return r ? QString() : r.text;
}

// In a process of its own, killed (SIGKILL) from inside the write of a send
// or an export, once part of the file is written.
void killedWhileWriting(const std::function<void(const std::function<bool(int)>&)>& road)
{
    // In the child, the writer puts out 20 bytes and then SIGKILLs its own process, so nothing
    // that would run after the writer returns ever runs. If road returns without calling the
    // writer, the child exits with 3 instead, and the WIFSIGNALED check in the parent fails.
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
    // hold keeps the child alive: the child blocks reading hold[0] until the parent closes hold[1]
    // in the destructor, the read sees end of file, and the child exits.
    pid_t pid = -1;
    int hold[2] = {-1, -1};
    explicit OtherProgram(const QString& folder)
    {
        int ready[2];
        // If a pipe cannot be made, pid stays -1; the row using this checks pid is above zero, so
        // the failure is seen.
        if (::pipe(hold) != 0 || ::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(hold[1]);
            QString m;
            // The claim's result is reported back through the ready pipe as 'y' or 'n'. The child
            // then keeps the returned lock alive while it waits on hold.
            const auto lock = DataFolderLock::claim(DataFolder::Datastore, folder, &m);
            const char c = lock ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            char x;
            (void)!::read(hold[0], &x, 1);
            ::_exit(0);
        }
        ::close(hold[0]);
        ::close(ready[1]);
        // c starts at 0, so a child that dies before writing gives an end-of-file read and leaves
        // pid at -1, as a refused claim does.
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
    // folder is left empty unless the child made its mark, its folder and the record of that
    // folder in the mark; the row checks for this.
    pid_t pid = -1;
    QString folder;
    explicit SendingProgram(const QString& store)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            // The child makes a mark in .sends, then a folder there, and adds that folder with its
            // identity to the mark. It writes the folder's path to the parent only when all three
            // steps succeed.
            const KeptFolder sends = KeptFolder::at(store, false).sub(".sends", true);
            auto mark = OwnMark::make(sends, nullptr);
            const auto made = sends.createFolder("busy", ".d", nullptr);
            if (mark && made && mark->add(sends.filePath(*made), *sends.identityOf(*made), true)) {
                const QByteArray path = sends.filePath(*made).toUtf8();
                (void)!::write(ready[1], path.constData(), size_t(path.size()));
            }
            ::close(ready[1]);
            // pause is looped because a caught signal would return from it. Only the SIGKILL sent
            // by kill ends the child, so the mark stays held until then.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char buffer[4096];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        ::close(ready[0]);
        if (n > 0) folder = QString::fromUtf8(buffer, int(n));
    }
    // Setting pid to -1 makes kill safe to call twice. The destructor calls it again, so the child
    // is reaped even when the row ends early on a failed assert.
    void kill()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~SendingProgram() { kill(); }
};

// Each row is run by the test below in a fresh World. In the first Incoming.log row, 0x0077 masks
// Qt's group and other permission flags, so the new log must be readable and writable by its owner
// only. The link, dangling-link and folder rows that follow must be refused with a telling, and
// the dangling row must not create the link's target.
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
         // The log already holds 64 bytes and the append is given a limit of 32, so it must
         // rotate. That rotation finds Incoming.log.1 to be a link into outside: the link must be
         // refused and must still be a link afterwards.
         World::put(w.folders.log, QByteArray(64, 'x'));
         World::link(w.outside + "/user.txt", w.folders.log + ".1");
     },
     [](World& w) { return appendIncomingLog(w.folders.log, "a line", 32); }, true,
     [](World& w) { EXPECT_TRUE(QFileInfo(w.folders.log + ".1").isSymLink()); }},
    {"Incoming.log", "shared by two programs",
     [](World&) {},
     [](World& w) {
         // Both processes append 200 lines to the same log. The child leaves through _exit so its
         // copy of the test framework's state is not torn down.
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
         // 200 lines from each process, split on '\n' with a final newline, give 401 pieces, the
         // last one empty. Every other piece must end in one whole message, so no two appends were
         // torn into one line.
         EXPECT_EQ(lines.size(), 401);
         for (const QByteArray& l : lines)
             if (!l.isEmpty()) EXPECT_TRUE(l.endsWith("  child") || l.endsWith("  parent")) << l.toStdString();
     }},

    // ---- Incoming.journal: an earlier version's record of imports, only read
    {"Incoming.journal", "a link", [](World& w) { World::link(w.outside + "/user.txt", w.folders.journal); },
     [](World& w) {
         // takeOldJournal gets a fresh main database. Through a link it must tell nothing and must
         // leave the link where it is.
         QTemporaryDir dir;
         db::Connection main;
         main.open(test::makeDatabase(dir, db::SchemaKind::Main));
         EXPECT_TRUE(takeOldJournal(main, w.folders.journal).told.isEmpty());
         EXPECT_TRUE(QFileInfo(w.folders.journal).isSymLink());
         return QString();
     },
     false},
    {"Incoming.journal", "damaged, read and set aside",
     [](World& w) {
         // One complete entry is followed by a second cut off after "{\"ki". The complete entry
         // must still be taken in, the telling must say "not whole", and the file must be set
         // aside under the .taken name.
         World::put(w.folders.journal, "{\"entries\": [ {\"kind\": \"ftp\", \"server\": \"u@h\", \"folder\": "
                                       "\"TAVO/Schedules\", \"name\": \"1_Schedule.xml\", \"sha256\": \"ab\"}, {\"ki");
     },
     [](World& w) {
         QTemporaryDir dir;
         db::Connection main;
         main.open(test::makeDatabase(dir, db::SchemaKind::Main));
         const QString told = takeOldJournal(main, w.folders.journal).told.join('\n');
         // The entry's server "u@h" is looked up as user u on host h at port 21, the usual FTP
         // port; exactly one received file must be on record there.
         EXPECT_EQ(
             receivedStillThere(main, {ReceivedFile::Kind::Ftp, ReceivedAccount::of("u", "h", 21), "TAVO/Schedules"})
                 .size(),
             1u);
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
         // With Incoming a link to outside, the sweep must not act on outside's files and
         // reserving a name must fail. The telling must say it is a link, and the log in the store
         // must record it too.
         sweepIncomingLeftovers(w.folders, refusedWithNoCopy());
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
         // The sweep must neither follow the dangling link nor create the folder it names.
         sweepIncomingLeftovers(w.folders, refusedWithNoCopy());
         return incomingFoldersProblem(w.folders);
     },
     true, [](World& w) { EXPECT_FALSE(QFileInfo::exists(w.outside + "/gone")); }},
    {"Incoming", "a file", [](World& w) { World::put(w.folders.incoming, "mine"); },
     [](World& w) {
         // Only the telling is checked here; the file itself is in the store, outside the compared
         // folder.
         sweepIncomingLeftovers(w.folders, refusedWithNoCopy());
         return incomingFoldersProblem(w.folders);
     },
     true},
    {"Failed", "a link", [](World& w) { World::link(w.outside, w.folders.failed); },
     [](World& w) {
         // The leftover in Incoming has nowhere to go while Failed is a link, so it must stay in
         // Incoming.
         QDir().mkpath(w.folders.incoming);
         World::put(w.folders.incoming + "/abcdef-1_Schedule.xml", "<x/>");
         sweepIncomingLeftovers(w.folders, refusedWithNoCopy());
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
         // The user's file has the same name in Other as the program's own copy of a send of
         // project P1. Neither failing send below may overwrite it, and neither may leave anything
         // in .sends.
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
         // The writer leaves a partial file and reports failure. That partial file must be neither
         // left in .sends nor copied into Other.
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
         // A hidden file in the form of an export temporary, put there by the user, stands beside
         // the user's own copy. Both must survive every removal of leftovers below.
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
         // The killed send left its folder in .sends and its export's temporary. The other
         // program's folder must stay while that program holds its mark.
         EXPECT_EQ(removeSendLeftovers(w.store), 2);  // the killed send's folder, its export's temporary
         EXPECT_TRUE(QFileInfo::exists(other.folder));
         other.kill();
         // Once the holder is killed its mark is no longer held, and its folder is the one
         // leftover removed.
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
         // These hidden files look like temporaries of an export beside P1.xml. Only the outside
         // snapshot check proves that neither the export nor the removal of leftovers touched
         // them.
         World::put(w.outside + "/.notes.xml.backup", "<?xml version=\"1.0\"?><notes/>");
         World::put(w.outside + "/.report.xml.old001", "");
         World::put(w.outside + "/.P1.xml.UzbonM", "");
     },
     [](World& w) {
         EXPECT_TRUE(writeExport(w.outside + "/P1.xml"));
         removeSendLeftovers(w.store);
         // P1.xml is removed so that outside matches the snapshot taken before act.
         QFile::remove(w.outside + "/P1.xml");  // the export's own file, not part of the comparison
         return QString();
     },
     false},
    {"export temporary", "killed while writing",
     [](World& w) { World::put(w.outside + "/.P1.xml.a1B2c3", "<?xml"); },
     [](World& w) {
         // This snapshot already holds the user's lookalike from arrange. The killed export adds
         // one temporary, and removeExportLeftovers must remove exactly that one.
         const auto before = World::snapshot(w.outside);
         killedWhileWriting([&](const std::function<bool(int)>& write) {
             saveStreamedExchangeFile(w.outside + "/P1.xml", write);
         });
         EXPECT_EQ(World::snapshot(w.outside).size(), before.size() + 1);  // its temporary
         EXPECT_EQ(removeExportLeftovers(), 1);
         return QString();
     },
     false},

    // ---- the register of temporaries
    {"Exports (the register of temporaries)", "a link to a folder of the user's holding marks",
     [](World& w) {
         // A mark in the register's form, naming a file of the user's as it is.
         const auto id = plainFileIdentity(w.outside + "/user.txt");
         // The mark names user.txt with its real device and inode. A check of identity alone would
         // therefore match the user's file.
         ASSERT_TRUE(id.has_value());
         World::put(w.outside + "/x.mark", QString("{\"made\":[{\"path\":\"%1\",\"device\":\"%2\",\"inode\":\"%3\","
                                                   "\"folder\":false}]}")
                                               .arg(w.outside + "/user.txt")
                                               .arg(quint64(id->device))
                                               .arg(quint64(id->inode))
                                               .toUtf8());
         // An empty mark is placed beside the one naming user.txt.
         World::put(w.outside + "/todo.mark", "");
         QDir().mkpath(settingsFolder());
         // The register folder itself is a link to outside, so the marks it seems to hold are the
         // user's files.
         World::link(w.outside, temporaryMarksFolder());
     },
     [](World& w) {
         // The removal of leftovers must not act on user.txt through the marks in the linked
         // register. The export must fail and name the link, and it must leave no P1.xml.
         removeSendLeftovers(w.store);  // as a start does
         QDir().mkpath(w.root.filePath("exports"));
         const ExchangeResult r = writeExport(w.root.filePath("exports/P1.xml"));
         EXPECT_FALSE(r);
         EXPECT_FALSE(QFileInfo::exists(w.root.filePath("exports/P1.xml")));
         return r.text;
     },
     true, {}, "is a symbolic link"},

    // ---- what the polls fetch, into an Incoming replaced by a link after it was opened
    {"Incoming", "replaced by a link before an attachment is written",
     [](World&) {},
     [](World& w) {
         IncomingFetch fetch(w.folders);
         EXPECT_TRUE(fetch.problem().isEmpty()) << fetch.problem().toStdString();
         // The fetch has already opened Incoming. Incoming is now moved away and a link to outside
         // takes its name.
         EXPECT_TRUE(QDir().rename(w.folders.incoming, w.store + "/Incoming.moved"));
         World::link(w.outside, w.folders.incoming);
         // The attachment must be written into the folder as it was opened, which now lives under
         // Incoming.moved, and never through the link.
         const SavedAttachment saved = fetch.saveAttachment("report.xml", "<schedule/>");
         EXPECT_TRUE(saved.saved()) << saved.Error.toStdString();
         EXPECT_TRUE(QFileInfo(w.store + "/Incoming.moved/report.xml").isFile());
         fetch.remove(saved.Path);  // through the folder as opened
         EXPECT_FALSE(QFileInfo::exists(w.store + "/Incoming.moved/report.xml"));
         return QString();
     },
     false},
    {"Incoming", "replaced by a link before a download is written",
     [](World&) {},
     [](World& w) {
         QTemporaryDir server;
         // A local FTP server is started from a script, serving the temporary folder with these
         // credentials; a port of 0 means it did not start.
         test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
         EXPECT_NE(ftp.port(), 0) << ftp.errors().toStdString();
         QDir().mkpath(server.path() + "/TAVO/Schedules");
         World::put(server.path() + "/TAVO/Schedules/5_Schedule_a.xml", "<schedule>a</schedule>");
         net::FtpAccount account;
         account.host = "127.0.0.1";
         account.port = ftp.port();
         account.username = "field";
         account.password = "s3cret";
         IncomingFetch fetch(w.folders);
         // The local name is reserved before Incoming is swapped for the link. The download must
         // then fill that reserved file in the moved folder.
         const QString local = fetch.reserve("5_Schedule_a.xml");
         EXPECT_FALSE(local.isEmpty());
         EXPECT_TRUE(QDir().rename(w.folders.incoming, w.store + "/Incoming.moved"));
         World::link(w.outside, w.folders.incoming);
         const net::FtpResult r = fetch.download(account, ftpPollFolder(FtpPoll::Schedules), "5_Schedule_a.xml", local, {});
         EXPECT_TRUE(r) << r.error.toStdString();
         QFile got(w.store + "/Incoming.moved/" + QFileInfo(local).fileName());
         EXPECT_TRUE(got.open(QIODevice::ReadOnly));
         EXPECT_EQ(got.readAll(), "<schedule>a</schedule>");
         // Exactly one file, hidden or not, must be in the moved folder: the reserved one, filled,
         // with no second file beside it.
         EXPECT_EQ(QDir(w.store + "/Incoming.moved").entryList(QDir::Files | QDir::Hidden).size(), 1);
         return QString();
     },
     false},
    {"Incoming", "holding files the program did not fetch, at two starts",
     [](World& w) {
         // Copies of three of the user's files stand in Incoming without having been fetched by
         // the program.
         QDir().mkpath(w.folders.incoming);
         for (const char* name : {".notes", "empty.txt", "report.xml"})
             QFile::copy(w.outside + "/" + name, w.folders.incoming + "/" + name);
     },
     [](World& w) {
         // Both sweeps must return 0 and leave the files in place. The log must name each file,
         // and the one notice must appear only once across the two starts.
         EXPECT_EQ(sweepIncomingLeftovers(w.folders, refusedWithNoCopy()), 0);
         EXPECT_EQ(sweepIncomingLeftovers(w.folders, refusedWithNoCopy()), 0);
         return QString();
     },
     false,
     [](World& w) {
         // Left where they are, and told once.
         EXPECT_EQ(QDir(w.folders.incoming).entryList(QDir::Files | QDir::Hidden).size(), 3);
         EXPECT_TRUE(QDir(w.folders.failed).entryList(QDir::Files | QDir::Hidden).isEmpty());
         QFile log(w.folders.log);
         ASSERT_TRUE(log.open(QIODevice::ReadOnly));
         const QString text = QString::fromUtf8(log.readAll());
         EXPECT_EQ(text.count("not put there by this version of the program"), 1) << text.toStdString();
         for (const char* name : {".notes", "empty.txt", "report.xml"}) EXPECT_TRUE(text.contains(name)) << name;
     }},

    // ---- a kept file written whole, killed part-way
    {"Incoming.journal", "killed while written whole, the user's lookalike beside it",
     [](World& w) { World::put(w.store + "/.Incoming.journal.UzbonM.new", "the user's"); },
     [](World& w) {
         // The limit is 16384 bytes and the write is 1048576. Going past RLIMIT_FSIZE raises
         // SIGXFSZ, whose default action ends the process inside the write.
         const pid_t child = ::fork();
         if (child == 0) {
             // The write outgrows the file size allowed: the system kills the
             // program inside it.
             const struct rlimit limit{1 << 14, 1 << 14};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             KeptFolder::at(w.store, false).write("Incoming.journal", QByteArray(1 << 20, 'x'), nullptr);
             ::_exit(3);
         }
         int status = 0;
         ::waitpid(child, &status, 0);
         EXPECT_TRUE(WIFSIGNALED(status));
         // Two temporaries now match: the user's lookalike and the one the killed write left.
         EXPECT_EQ(QDir(w.store).entryList({".Incoming.journal.*.new"}, QDir::Files | QDir::Hidden).size(), 2);
         // Only the killed write's temporary may be removed. No Incoming.journal may appear, since
         // the write never finished.
         EXPECT_EQ(removeSendLeftovers(w.store), 1);  // as a start does
         return QString();
     },
     false,
     [](World& w) {
         EXPECT_EQ(QDir(w.store).entryList({".Incoming.journal.*.new"}, QDir::Files | QDir::Hidden),
                   QStringList{".Incoming.journal.UzbonM.new"});
         EXPECT_FALSE(QFileInfo::exists(w.folders.journal));
     }},

    // ---- Datastore.lock
    {"Datastore.lock", "a link", [](World& w) { World::link(w.outside + "/user.txt", w.store + "/Datastore.lock"); },
     [](World& w) {
         QString m;
         // A lock file that is a link must be refused, and the refusal text is the telling.
         EXPECT_FALSE(DataFolderLock::claim(DataFolder::Datastore, w.store, &m));
         return m;
     },
     true},
    {"Datastore.lock", "a dangling link", [](World& w) { World::link(w.outside + "/l", w.store + "/Datastore.lock"); },
     [](World& w) {
         QString m;
         // The dangling link's target must not be created by the claim.
         EXPECT_FALSE(DataFolderLock::claim(DataFolder::Datastore, w.store, &m));
         return m;
     },
     true, [](World& w) { EXPECT_FALSE(QFileInfo::exists(w.outside + "/l")); }},
    {"Datastore.lock", "shared by two programs, the lock file deleted", [](World&) {},
     [](World& w) {
         // The other program holds the claim. Deleting the lock file must not let a second claim
         // through, and the refusal must name the holder's process id.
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
         // The Datastore was removed in arrange. The claim must make it again before claiming it.
         EXPECT_TRUE(claimDataFolder(DataFolder::Datastore, w.store, &m)) << m.toStdString();
         EXPECT_TRUE(QFileInfo(w.store).isDir());
         // A second program is refused now.
         const pid_t child = ::fork();
         // A child's claim must fail while this process holds the folder; exit code 7 marks that
         // refusal.
         if (child == 0) ::_exit(DataFolderLock::claim(DataFolder::Datastore, w.store, nullptr) ? 0 : 7);
         int status = 0;
         ::waitpid(child, &status, 0);
         EXPECT_EQ(WEXITSTATUS(status), 7);
         releaseDataFolder(DataFolder::Datastore, w.store);
         return QString();
     },
     false},
    {"Datastore", "removed while the program runs, then made again by a poll",
     [](World&) {},
     [](World& w) {
         QString m;
         EXPECT_TRUE(claimDataFolder(DataFolder::Datastore, w.store, &m)) << m.toStdString();
         // The folder is removed while it is claimed, as if the user deleted it.
         EXPECT_TRUE(QDir(w.store).removeRecursively());
         // The next poll's start makes it again, and claims it again.
         EXPECT_TRUE(claimDataFolder(DataFolder::Datastore, w.store, &m)) << m.toStdString();
         // The second claim must have made the folder and its lock file again, and it must still
         // refuse another process.
         EXPECT_TRUE(QFileInfo(w.store + "/Datastore.lock").isFile());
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
    // Every row gets a new World, so no row sees another's files. The steps run in a fixed order:
    // arrange, snapshot outside, act, then compare the snapshot and check the telling.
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
    // claimedNow reports whether this call made the claim, rather than finding it already held.
    ASSERT_TRUE(holdDataFolder(DataFolder::Database, dir.path(), &m, &claimedNow)) << m.toStdString();
    EXPECT_TRUE(claimedNow);
    bool again = true;
    ASSERT_TRUE(holdDataFolder(DataFolder::Database, dir.path(), &m, &again));
    EXPECT_FALSE(again);  // held already: not this call's to let go
    // One release must free the folder even though it was held twice. The child's claim
    // succeeding, exit 0, proves the folder is free.
    releaseDataFolder(DataFolder::Database, dir.path());
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DataFolderLock::claim(DataFolder::Database, dir.path(), nullptr) ? 0 : 7);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// Each rename of a kept file (a whole write, a replace, a second name, a
// move into another kept folder) is followed by a sync of the folder that
// got the name, before anything else is renamed: a power loss brings back
// neither the old file nor a lost new one. Seen as the system calls of a
// run under strace.
TEST(KeptFiles, EachRenameIsSyncedWithItsFolder)
{
    // The test runs twice. The outer run starts this same binary under strace with the variable
    // set. The inner run takes this branch, does the folder operations and returns.
    if (qEnvironmentVariableIsSet("TAVO_KEPT_RENAMES")) {
        const QString root = qEnvironmentVariable("TAVO_KEPT_RENAMES");
        const KeptFolder folder = KeptFolder::at(root, true);
        const KeptFolder inner = folder.sub("Failed", true);
        ASSERT_TRUE(folder.write("Incoming.journal", "one", nullptr));
        ASSERT_TRUE(folder.write("Incoming.journal", "two", nullptr));
        ASSERT_TRUE(folder.append("Incoming.log", "a line\n", nullptr));
        ASSERT_TRUE(folder.replace("Incoming.log", "Incoming.log.1", nullptr));
        ASSERT_TRUE(folder.link("Incoming.log.1", "second", nullptr));
        ASSERT_TRUE(folder.move(*folder.entry("second"), inner, "moved", nullptr));
        return;
    }
    // The test is skipped where strace is absent.
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    test::TempHome home;
    QTemporaryDir dir;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVO_KEPT_RENAMES", dir.filePath("store"));
    run.setProcessEnvironment(env);
    const QString log = dir.filePath("calls");
    // -f follows any forks, -qq keeps strace's own notices out of the log, and only renames, links
    // and syncs are traced into the log file.
    run.start("/usr/bin/strace", {"-f", "-qq", "-e", "trace=rename,renameat,renameat2,link,linkat,fsync,fdatasync",
                                  "-o", log, QFileInfo("/proc/self/exe").canonicalFilePath(),
                                  "--gtest_filter=KeptFiles.EachRenameIsSyncedWithItsFolder"});
    ASSERT_TRUE(run.waitForFinished(60000));
    QFile f(log);
    // A failed run or a missing log, for example where tracing is not allowed, skips the test
    // rather than failing it.
    if (run.exitCode() != 0 || !f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "strace cannot trace here: " << run.readAllStandardError().toStdString();
    // "123 renameat(5, ".a.new", 5, "a") = 0", "123 renameat2(5, "x", 6, "y", RENAME_NOREPLACE) = 0",
    // "123 linkat(5, "a", 5, "b", 0) = 0", "123 fsync(5) = 0"
    const QRegularExpression rename(R"re(\b(renameat2?|linkat)\((\d+), "[^"]*", (\d+), "([^"]*)".*= 0$)re");
    // rename( and link( by path are refused, while renameat( and linkat( do not match. So every
    // rename must be made relative to a folder descriptor.
    const QRegularExpression plain(R"re(\b(rename|link)\(")re");
    const QRegularExpression sync(R"(\bf(data)?sync\((\d+)\)\s+= 0$)");
    QString waiting;  // the folder descriptor whose sync is owed, and what was renamed
    int renames = 0;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        EXPECT_FALSE(plain.match(line).hasMatch()) << "renamed by path: " << line.toStdString();
        if (const auto m = rename.match(line); m.hasMatch()) {
            EXPECT_TRUE(waiting.isEmpty()) << "not synced before the next rename: " << waiting.toStdString();
            // The owed sync is that of the target folder's descriptor. A sync of any other
            // descriptor does not clear it.
            waiting = m.captured(3) + " " + m.captured(4);
            ++renames;
        } else if (const auto s = sync.match(line); s.hasMatch() && !waiting.isEmpty() &&
                                                    waiting.section(' ', 0, 0) == s.captured(2)) {
            waiting.clear();
        }
    }
    EXPECT_TRUE(waiting.isEmpty()) << "never synced: " << waiting.toStdString();
    // Each whole write puts three files in place (its mark, the mark naming
    // its temporary, the temporary itself); then the replace, the link and
    // the move.
    EXPECT_EQ(renames, 2 * 3 + 3);
}

}  // namespace
}  // namespace tavo
