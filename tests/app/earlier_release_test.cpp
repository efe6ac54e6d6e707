// What the earlier release leaves when it is stopped in the middle of its
// work, laid out as that release's own code made it (its temporary names
// from Qt's temporary files, its second links), and the first start of this
// release over it: every project opens or is named, the rest goes as that
// release would have removed it, and nothing else is touched.

#include "app/AppContext.h"
#include "app/EarlierRelease.h"
#include "app/Installation.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "support/DyingRemovals.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "workspace/MapLayers.h"
#include "workspace/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavo;

namespace {

class EarlierReleaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = dir.path() + "/Database";
        projects = database + "/Projects";
        temp = dir.path() + "/tmp";
        ASSERT_TRUE(QDir().mkpath(projects));
        ASSERT_TRUE(QDir().mkpath(temp));
        db::createDatabase(database + "/tavo_field.db", db::SchemaKind::Main);
        db::createDatabase(database + "/" + kBlankProjectFile, db::SchemaKind::Project);
        main.open(database + "/tavo_field.db");
        prepareMapLayers(database);
    }

    TAVO_Project header(const QString& id, const QString& name) const
    {
        TAVO_Project h;
        h.ProjectID = id;
        h.ProjectName = name;
        h.Status = "Active";
        h.MapUnits = 11;
        h.SpatialReferenceCode = 4326;
        return h;
    }

    // A project database under name, with its attributes, as a creation
    // fills it.
    void projectFile(const QString& name, const TAVO_Project& h)
    {
        ASSERT_TRUE(QFile::copy(database + "/" + kBlankProjectFile, projects + "/" + name));
        db::Connection c;
        c.open(projects + "/" + name);
        Project::WriteProjectAttributes(c, h);
    }

    void listed(const TAVO_Project& h)
    {
        db::Transaction tx(main);
        saveProjectHeader(main, h);
        tx.commit();
    }

    // The earlier release's temporary name of a creation, made as it made it.
    QString creationTemp()
    {
        QTemporaryFile t(projects + "/.new-project-XXXXXX.db");
        t.setAutoRemove(false);
        EXPECT_TRUE(t.open());
        const QString name = QFileInfo(t.fileName()).fileName();
        t.close();
        QFile::remove(t.fileName());
        return name;
    }

    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString database, projects, temp;
    db::Connection main;
};

void link(const QString& from, const QString& to) { ASSERT_EQ(::link(QFile::encodeName(from), QFile::encodeName(to)), 0); }

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A process that is gone: its number, for names that carry one.
pid_t goneProcess()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(EarlierReleaseTest, TheFirstStartPutsBackOrRemovesWhatTheEarlierReleaseLeftAndSaysSoOnce)
{
    // P-7: a deletion stopped after the file was set aside, before its rows went.
    const TAVO_Project p7 = header("P-7", "Harbour");
    listed(p7);
    projectFile(".deleting-P-7_PN_Harbour.db", p7);
    // P-8: a deletion stopped after its rows went.
    projectFile(".deleting-P-8_PN_Gone.db", header("P-8", "Gone"));
    // P-6: stopped while the file had both names.
    const TAVO_Project p6 = header("P-6", "Pier");
    listed(p6);
    projectFile("P-6_PN_Pier.db", p6);
    link(projects + "/P-6_PN_Pier.db", projects + "/.deleting-P-6_PN_Pier.db");
    // P-5: set aside, and another file has taken its name since.
    const TAVO_Project p5 = header("P-5", "Slip");
    listed(p5);
    projectFile(".deleting-P-5_PN_Slip.db", p5);
    put(projects + "/P-5_PN_Slip.db", "");
    // An import stopped before its file had its name, with its hot journal.
    const QString alone = creationTemp();
    projectFile(alone, header("P-10", "Yard"));
    put(projects + "/" + alone + "-journal", "a hot journal");
    // P-9: an import stopped after the file had its name, before its row.
    const QString quay = creationTemp();
    projectFile(quay, header("P-9", "Quay"));
    link(projects + "/" + quay, projects + "/P-9_PN_Quay.db");
    // P-4: an import stopped after its row, before its temporary name went.
    const TAVO_Project p4 = header("P-4", "Dock");
    const QString dock = creationTemp();
    projectFile(dock, p4);
    link(projects + "/" + dock, projects + "/P-4_PN_Dock.db");
    listed(p4);
    // Not the earlier release's: names it never gave, a link, a folder.
    put(projects + "/.new-project-draft.db", "the user's draft");
    put(projects + "/.deleting-notes.txt", "the user's notes");
    ASSERT_TRUE(QDir().mkpath(projects + "/.new-project-Folder.db"));
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere.db", projects + "/.deleting-P-3_PN_Link.db"));
    const QStringList users{".deleting-P-3_PN_Link.db", ".deleting-notes.txt", ".new-project-Folder.db",
                            ".new-project-draft.db"};

    const EarlierReleaseSettlement r = SettleEarlierReleaseLeftovers(main, database);
    const QString told = r.Told.join('\n');
    EXPECT_TRUE(r.Done) << told.toStdString();
    QStringList expected = users + QStringList{"P-4_PN_Dock.db", "P-5_PN_Slip.db", ".deleting-P-5_PN_Slip.db",
                                               "P-6_PN_Pier.db", "P-7_PN_Harbour.db"};
    expected.sort();
    QStringList now = entries(projects);
    now.sort();
    EXPECT_EQ(now, expected);
    // Each is told with its project and its file.
    for (const QString& says : {QString("P-7 by the earlier release was stopped before the project was removed"),
                                QString("P-7_PN_Harbour.db"), QString(".deleting-P-8_PN_Gone.db"),
                                QString("P-5 by the earlier release was stopped"), QString(".deleting-P-5_PN_Slip.db"),
                                alone, QString("P-9_PN_Quay.db"), QString("P-4 by the earlier release")})
        EXPECT_TRUE(told.contains(says)) << says.toStdString() << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains("P-6")) << told.toStdString();
    // Every listed project opens with its data.
    for (const TAVO_Project& h : {p7, p6, p4}) {
        db::Connection c;
        c.open(*ProjectDatabasePath(database, h.ProjectID, h.ProjectName));
        EXPECT_EQ(test::dumpTables(c, {"PRJ_Attributes"}).size(), 1u) << h.ProjectID.toStdString();
    }
    // P-9 can be imported again.
    const ProjectFileResult again = CreateProjectDatabase(main, database, header("P-9", "Quay"));
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();

    // Once: a later start leaves a name the earlier release gave alone.
    projectFile(".deleting-P-8_PN_Gone.db", header("P-8", "Gone"));
    const EarlierReleaseSettlement later = SettleEarlierReleaseLeftovers(main, database);
    EXPECT_TRUE(later.Done);
    EXPECT_TRUE(later.Told.isEmpty()) << later.Told.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(projects + "/.deleting-P-8_PN_Gone.db"));
}

TEST_F(EarlierReleaseTest, AFileThatCannotGoBackIsNamedAndTriedAgainAtTheNextStart)
{
    const TAVO_Project p7 = header("P-7", "Harbour");
    listed(p7);
    projectFile(".deleting-P-7_PN_Harbour.db", p7);
    EarlierReleaseSettlement r;
    {
        test::Unwritable closed(projects);
        ASSERT_TRUE(closed.made());
        r = SettleEarlierReleaseLeftovers(main, database);
    }
    EXPECT_FALSE(r.Done);
    const QString told = r.Told.join('\n');
    EXPECT_TRUE(told.contains("could not be put back")) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(projects + "/.deleting-P-7_PN_Harbour.db")))
        << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(database + "/" + kEarlierReleaseSettledFile));
    const EarlierReleaseSettlement next = SettleEarlierReleaseLeftovers(main, database);
    EXPECT_TRUE(next.Done);
    EXPECT_TRUE(QFileInfo::exists(projects + "/P-7_PN_Harbour.db"));
}

// What notes that the settlement was done is the program's own file: a link
// in its place is never written through; the settlement is told with that,
// and looked for again at the next start.
TEST_F(EarlierReleaseTest, ALinkInThePlaceOfTheNoteIsLeftAndTheNextStartLooksAgain)
{
    const QString target = dir.path() + "/users-file.txt";
    put(target, "the user's");
    ASSERT_TRUE(QFile::link(target, database + "/" + kEarlierReleaseSettledFile));
    projectFile(".deleting-P-8_PN_Gone.db", header("P-8", "Gone"));
    const EarlierReleaseSettlement r = SettleEarlierReleaseLeftovers(main, database);
    EXPECT_FALSE(r.Done);
    EXPECT_TRUE(r.Told.join('\n').contains("cannot be noted")) << r.Told.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(database + "/" + kEarlierReleaseSettledFile).isSymLink());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the user's");
    EXPECT_FALSE(QFileInfo::exists(projects + "/.deleting-P-8_PN_Gone.db"));
}

// The system's temporary folder is shared with every program of the user:
// the earlier release marked nothing there, so the first start (and
// --prepare) takes nothing from it, whatever a name looks like and whether
// or not another program of this name runs: folders named as that release
// named its prints, conversions and office profiles (of a gone process too),
// one a shell works in, one with a file held open for append, its pipe's
// name on a socket another process listens on. The settlement is still
// noted as done, as nothing of it was skipped.
TEST(FirstStart, TakesNothingOfTheUsersFromTheTemporaryFolder)
{
    test::TempHome home;
    QTemporaryDir tmp;
    const QString temp = tmp.path();
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    struct Restore {
        QByteArray old;
        ~Restore() { old.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
    } restore{oldTemp};
    const pid_t gone = goneProcess();
    const QString uid = QString::number(::getuid());
    const QStringList folders{"tavo-print-abc123", "tavo-pdf-xyz789", "tavo-print-fdheld",
                              QString("tavo-office-%1-abcdef").arg(gone), "tavo-office-99999-AbCdEf"};
    for (const QString& f : folders) {
        ASSERT_TRUE(QDir().mkpath(temp + "/" + f + "/user"));
        put(temp + "/" + f + "/user/page.pdf", "the user's " + f.toUtf8());
    }
    // A file inside held open for append, a shell working in another.
    QFile held(temp + "/tavo-print-fdheld/log.txt");
    ASSERT_TRUE(held.open(QIODevice::Append));
    held.write("appending");
    held.flush();
    const pid_t shell = ::fork();
    if (shell == 0) {
        if (::chdir(QFile::encodeName(temp + "/tavo-pdf-xyz789").constData()) != 0) ::_exit(1);
        for (;;) ::pause();
    }
    // A socket another process listens on, named as that release's pipe.
    const QString pipe = QString("OSL_PIPE_%1_tavo_%2_abcdef12").arg(uid).arg(gone);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(temp + "/" + pipe);
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()) + 1);
        ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listening, 1), 0);
    }
    QStringList before = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    before.sort();

    // The first start, by --prepare, with the shell (a program of another
    // name) running; then a start with another program of this name running.
    const PrepareReport r = prepareInstallation(settingsFilePath());
    EXPECT_TRUE(r.ok) << r.messages.join('\n').toStdString();
    const SPrefs prefs = LoadSettingsFile(settingsFilePath());
    EXPECT_TRUE(QFileInfo::exists(prefs.Database + "/" + kEarlierReleaseSettledFile));
    QFile::remove(prefs.Database + "/" + kEarlierReleaseSettledFile);
    const pid_t namesake = ::fork();
    if (namesake == 0)
        for (;;) ::pause();
    {
        db::Connection c;
        c.open(prefs.Database + "/tavo_field.db");
        const LeftWorkSettled settled = SettleLeftWork(c, prefs.Database);
        EXPECT_TRUE(settled.Text.isEmpty()) << settled.Text.toStdString();
    }
    ::kill(namesake, SIGKILL);
    ::waitpid(namesake, nullptr, 0);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    EXPECT_TRUE(QFileInfo::exists(prefs.Database + "/" + kEarlierReleaseSettledFile));

    QStringList after = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    after.sort();
    EXPECT_EQ(after, before);
    for (const QString& f : folders) {
        QFile page(temp + "/" + f + "/user/page.pdf");
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << f.toStdString();
        EXPECT_EQ(page.readAll(), "the user's " + f.toUtf8());
    }
    EXPECT_TRUE(QFileInfo::exists(temp + "/tavo-print-fdheld/log.txt"));
    ::close(listening);
}

// --prepare beside a program that holds the Database folder (of any
// release: the lock is the system's lock on the same file): it migrates
// nothing, makes nothing, and says why; once the program has ended, it
// does its work.
TEST(PrepareBesideAProgram, MigratesNothingWhileAnotherProgramHoldsTheDatabaseFolder)
{
    test::TempHome home;
    ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
    const SPrefs prefs = LoadSettingsFile(settingsFilePath());
    const QString mainPath = prefs.Database + "/tavo_field.db";
    {
        // An installation of the earlier release: its main database made by
        // the scripts of that release's schema (7) alone.
        ASSERT_TRUE(QFile::remove(mainPath));
        db::Connection c;
        c.open(mainPath, db::Connection::Mode::ReadWriteCreate);
        for (const auto& [number, path] : db::schemaScripts(db::SchemaKind::Main)) {
            if (number > 7) break;
            QFile script(path);
            ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << path.toStdString();
            c.execScript(QString::fromUtf8(script.readAll()));
            c.setUserVersion(number);
        }
        ASSERT_EQ(c.userVersion(), 7);
    }
    QFile::remove(prefs.Database + "/" + kBlankProjectFile);
    test::OtherProgram running(prefs.Database);
    ASSERT_TRUE(running.holds());
    const PrepareReport r = prepareInstallation(settingsFilePath());
    EXPECT_FALSE(r.ok);
    const QString said = r.messages.join('\n');
    EXPECT_TRUE(said.contains("in use by another TAVO Rurir program")) << said.toStdString();
    EXPECT_TRUE(said.contains("no database was migrated")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(running.pid()))) << said.toStdString();
    {
        db::Connection c;
        c.open(mainPath);
        EXPECT_EQ(c.userVersion(), 7);
    }
    EXPECT_FALSE(QFileInfo::exists(prefs.Database + "/" + kBlankProjectFile));
    running.end();
    const PrepareReport after = prepareInstallation(settingsFilePath());
    EXPECT_TRUE(after.ok) << after.messages.join('\n').toStdString();
    db::Connection c;
    c.open(mainPath);
    EXPECT_GT(c.userVersion(), 7);
    EXPECT_TRUE(QFileInfo::exists(prefs.Database + "/" + kBlankProjectFile));
}

// --prepare claims the folders before it makes anything: with the
// Datastore held by another program, a new installation's Database folder
// is not made, nor anything in it, nor the settings file, and it says so.
TEST(PrepareBesideAProgram, MakesNothingWhileAnotherProgramHoldsTheDatastore)
{
    test::TempHome home;
    const QString datastore = defaultDatastoreFolder();
    ASSERT_TRUE(QDir().mkpath(datastore));
    test::OtherProgram running(datastore, DataFolder::Datastore);
    ASSERT_TRUE(running.holds());
    const PrepareReport r = prepareInstallation(settingsFilePath());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.created.isEmpty()) << r.created.join('\n').toStdString();
    EXPECT_TRUE(r.messages.join('\n').contains("nothing was made")) << r.messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(defaultDatabaseFolder()));
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
    EXPECT_EQ(QDir(datastore).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Datastore.lock"});
}

// --prepare settles what a start settles, and says whose work it was: a
// deletion of this release killed inside the removal of its file (its rows
// gone) is finished, with nothing left hidden in the Projects folder.
TEST(PrepareAfterAKill, FinishesAnInterruptedDeletionAndSaysWhichReleaseWasStopped)
{
    test::TempHome home;
    ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
    const SPrefs prefs = LoadSettingsFile(settingsFilePath());
    TAVO_Project h;
    h.ProjectID = "P-21";
    h.ProjectName = "Name21";
    h.Status = "Active";
    {
        db::Connection main;
        main.open(prefs.Database + "/tavo_field.db");
        ASSERT_TRUE(CreateProjectDatabase(main, prefs.Database, h).Ok);
    }
    struct Work {
        SPrefs prefs;
        TAVO_Project header;
    } work{prefs, h};
    ASSERT_TRUE(test::runDyingInRemoval(
        test::RemovalStep::BeforeAside,
        [](void* w) {
            const Work& work = *static_cast<Work*>(w);
            db::Connection main;
            main.open(work.prefs.Database + "/tavo_field.db");
            DeleteProjectFiles(main, work.prefs.Database, work.prefs.Datastore, work.header, {"P-21"}, {1, 0});
        },
        &work));
    const PrepareReport r = prepareInstallation(settingsFilePath());
    EXPECT_TRUE(r.ok) << r.messages.join('\n').toStdString();
    const QString said = r.messages.join('\n');
    EXPECT_TRUE(said.contains("This release of TAVO Rurir was stopped")) << said.toStdString();
    EXPECT_TRUE(said.contains("P-21_PN_Name21.db")) << said.toStdString();
    EXPECT_FALSE(said.contains("earlier release")) << said.toStdString();
    EXPECT_EQ(QDir(prefs.Database + "/Projects").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

}  // namespace
