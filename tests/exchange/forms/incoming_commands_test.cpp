// File > Import > TAVO List Data and the task timer's polls, from the main
// window, against local mail and FTP servers.

#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/MainForm.h"
#include "app/forms/PreferencesForm.h"
#include "data/Schedule.h"
#include "exchange/ProjectExchange.h"
#include "exchange/forms/ExportProjectForm.h"
#include "exchange/IncomingJournal.h"
#include "exchange/ReceivedFiles.h"
#include "exchange/forms/IncomingCommands.h"
#include "exchange/forms/ProjectConflictForm.h"
#include "lists/TAVOLists.h"
#include "platform/fs/Paths.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"
#include "support/WidgetTestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace tavo;

namespace {

const char* kLists = "<?xml version=\"1.0\"?>\n<tavo_lists><tables><table name=\"LKP_Color\">"
                     "<entry><column name=\"ColorID\">1</column><column name=\"Color\">Ochre</column></entry>"
                     "<entry><column name=\"ColorID\">2</column><column name=\"Color\">Umber</column></entry>"
                     "</table></tables></tavo_lists>\n";

void put(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A prompt that, the first time a message is shown, runs a hook (a tick of
// the task timer arriving while a poll's message box is open).
struct HookPrompt : test::RecordingPrompt {
    std::function<void()> hook;
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        test::RecordingPrompt::message(text, caption, icon);
        if (auto h = std::exchange(hook, nullptr)) h();
    }
};

class IncomingCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        const SPrefs p = LoadSettingsFile(settingsFilePath());
        {
            db::Connection c;
            c.open(joinPath(p.Database, "tavo_field.db"));
            c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 0)",
                      {hashPassword("pw")});
            c.execute("DELETE FROM LKP_Color");
            c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (1, 'Red')");
        }
        ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
        form = std::make_unique<TMainForm>();
        form->show();
        QTest::qWait(50);
        ASSERT_EQ(form->Context().PersonnelID, 99);
        commands = form->findChild<TIncomingCommands*>();
        ASSERT_NE(commands, nullptr);
    }
    void TearDown() override
    {
        if (form && !form->isClosed()) form->close();
    }
    // The polls run beside the window; a test waits for the run to end.
    void waitForPolls()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !commands->PollRunning(); }, 60000));
    }
    QStringList colors() const
    {
        QStringList out;
        for (const auto& c : form->Context().Lists->Color) out << c;
        return out;
    }
    // The suite's mailbox, with mail from the office address.
    void useMailbox(int port)
    {
        SPrefs& p = form->Context().Prefs;
        p.IncomingHost = "127.0.0.1";
        p.IncomingPort = port;
        p.IncomingUsername = "field";
        p.IncomingPassword = "s3cret";
        p.ServiceEmail = "office@example.org";
    }
    // A project file as the office sends it: the project id ("name") with no
    // records, exported to path.
    static void putProjectFile(const QString& path, const QString& id, const QString& name)
    {
        QTemporaryDir work;
        db::Connection source;
        source.open(test::makeDatabase(work, db::SchemaKind::Project, "source.db"));
        TAVO_Project h;
        h.ProjectID = id;
        h.ProjectName = name;
        h.Status = "Active";
        ASSERT_TRUE(ExportProject(source, h, path, ProjectExporter{1, 0}));
    }
    void useFtp(int port)
    {
        SPrefs& p = form->Context().Prefs;
        p.FTPServer = "127.0.0.1";
        p.FTPPort = port;
        p.FTPUsername = "field";
        p.FTPPassword = "s3cret";
    }

    test::TempHome home;
    HookPrompt prompt;
    std::unique_ptr<TMainForm> form;
    TIncomingCommands* commands = nullptr;
};

TEST_F(IncomingCommandsTest, ListImportFromAFileAsksFirstAndChangesNothingOnABrokenFile)
{
    AppContext& c = form->Context();
    EXPECT_TRUE(form->Actions["Import_TAVOLists_XML"]->isEnabled());
    c.AccessLevel = 1;
    form->updateActions();
    EXPECT_FALSE(form->Actions["Import_TAVOLists_XML"]->isEnabled());
    EXPECT_FALSE(form->Actions["Import_TAVOLists_FTP"]->isEnabled());
    c.AccessLevel = 0;
    form->updateActions();

    std::vector<QString> users;
    for (const auto& p : c.Lists->Personnel) users.push_back(p.Username);
    const QString good = home.file("lists.xml"), broken = home.file("broken.xml");
    put(good, kLists);
    put(broken, QByteArray(kLists).left(120));

    // No to the question: no file is asked for.
    prompt.answers = {false};
    form->Actions["Import_TAVOLists_XML"]->trigger();
    EXPECT_EQ(prompt.last()->caption, "Confirm Predefined List Import");

    prompt.answers = {true};
    prompt.fileNames = {broken};
    form->Actions["Import_TAVOLists_XML"]->trigger();
    EXPECT_EQ(prompt.last()->caption, "Invalid File");
    EXPECT_TRUE(prompt.last()->text.startsWith("File does not contain valid TAVO List Data."));
    EXPECT_EQ(colors(), QStringList({"Red"}));

    prompt.answers = {true};
    prompt.fileNames = {good};
    form->Actions["Import_TAVOLists_XML"]->trigger();
    EXPECT_EQ(prompt.last()->text, "TAVO List Data has been imported.");
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
    std::vector<QString> after;
    for (const auto& p : c.Lists->Personnel) after.push_back(p.Username);
    EXPECT_EQ(after, users);
}

TEST_F(IncomingCommandsTest, ListImportFromFtp)
{
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    QDir().mkpath(server.path() + "/TAVO");

    form->Actions["Import_TAVOLists_FTP"]->trigger();
    EXPECT_EQ(prompt.last()->text, "There is no TAVO List data on the FTP server");
    EXPECT_EQ(prompt.last()->caption, "No Data");

    put(server.path() + "/TAVO/tavo_lists.xml", "<tavo_lists>");
    form->Actions["Import_TAVOLists_FTP"]->trigger();
    EXPECT_EQ(prompt.last()->caption, "Invalid File");
    EXPECT_EQ(colors(), QStringList({"Red"}));
    // The broken download is kept aside.
    EXPECT_EQ(QDir(joinPath(form->Context().Prefs.Datastore, "Failed")).entryList(QDir::Files).size(), 1);

    put(server.path() + "/TAVO/tavo_lists.xml", kLists);
    form->Actions["Import_TAVOLists_FTP"]->trigger();
    EXPECT_EQ(prompt.last()->text, "TAVO List Data has been imported.");
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
    EXPECT_TRUE(QDir(joinPath(form->Context().Prefs.Datastore, "Incoming")).entryList(QDir::Files).isEmpty());
}

// While the list file is still being downloaded (from a server that never
// answers), the progress window says what is happening and shows no
// placeholder; Cancel ends the wait, told as a cancel and not as a failure.
TEST_F(IncomingCommandsTest, ListImportFromFtpShowsNoPlaceholderWhileItDownloads)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    useFtp(silent.port());
    QStringList shown;
    bool seen = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TExportProjectForm*>(QApplication::activeModalWidget());
        if (!w || seen) return;
        seen = true;
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) shown << l->text();
        w->CancelBtn->click();
    });
    look.start();
    form->Actions["Import_TAVOLists_FTP"]->trigger();
    look.stop();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(shown.contains("The list data is being downloaded from FTP site.")) << shown.join(" | ").toStdString();
    static const QRegularExpression placeholder("%[a-zA-Z0-9]");
    for (const QString& t : shown) EXPECT_FALSE(t.contains(placeholder)) << t.toStdString();
    EXPECT_EQ(prompt.last()->text, "The download was cancelled: nothing was imported.");
    EXPECT_EQ(prompt.last()->caption, "Download Cancelled");
    EXPECT_EQ(prompt.last()->icon, Prompt::Icon::Information);
    EXPECT_EQ(colors(), QStringList({"Red"}));
}

TEST_F(IncomingCommandsTest, AProjectFromFtpIsImportedUnderTheNameItsFileGivesAndABrokenOneIsKept)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString folder = server.path() + "/TAVO/Projects/Personnel/";
    QDir().mkpath(folder);
    putProjectFile(folder + "99_Project_Q.xml", "PRJ-Q", "Quay");
    // Whole, and broken at its very end.
    put(folder + "99_Project_R.xml", fileText(folder + "99_Project_Q.xml") + "</x>");
    // Cut short at its very end, as a file still being uploaded is.
    put(folder + "99_Project_S.xml", fileText(folder + "99_Project_Q.xml") + "<");
    const std::size_t before = c.ProjectHeaders.size();

    prompt.clear();
    commands->CheckFtpProjects();
    waitForPolls();
    const std::vector<QString> texts = prompt.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "The project: Quay has been imported."), 1);
    const auto broken = std::find_if(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith("Unable to import the project file: ");
    });
    ASSERT_NE(broken, texts.end());
    EXPECT_TRUE(broken->contains("99_Project_R.xml\n\nReading the file failed.")) << broken->toStdString();
    // The record says it in sentences, and what the reader's words mean.
    const QString recorded = QString::fromUtf8(fileText(joinPath(c.Prefs.Datastore, "Incoming.log")));
    EXPECT_TRUE(recorded.contains("99_Project_R.xml was not imported: Reading the file failed. [Parser Error]"))
        << recorded.toStdString();
    // The file cut short may still be arriving: no box, and it waits on the
    // server under its own name, told once as still arriving.
    EXPECT_TRUE(QFile::exists(folder + "99_Project_S.xml"));
    EXPECT_EQ(recorded.count("99_Project_S.xml ends before its document does"), 1) << recorded.toStdString();
    ASSERT_EQ(c.ProjectHeaders.size(), before + 1);
    EXPECT_EQ(c.ProjectHeaders.back().ProjectID, "PRJ-Q");
    EXPECT_FALSE(QFile::exists(folder + "99_Project_Q.xml"));
    // The broken file stays on the server, under the name the poll took it by.
    EXPECT_EQ(QDir(folder).entryList({"99_Project_R.xml.taken-*"}, QDir::Files).size(), 1)
        << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files).size(), 1);
}

// The question a poll opens when a project file's ID is in use says which
// file it is, where it came from, and which ID is in use; Cancel leaves it
// unimported, kept in Failed.
TEST_F(IncomingCommandsTest, TheDuplicateProjectQuestionOfAPollNamesTheFileItsServerAndTheIDInUse)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString folder = server.path() + "/TAVO/Projects/Personnel/";
    QDir().mkpath(folder);
    putProjectFile(folder + "99_Project_Q.xml", "PRJ-Q", "Quay");
    const QByteArray file = fileText(folder + "99_Project_Q.xml");
    commands->CheckFtpProjects();
    waitForPolls();
    ASSERT_EQ(c.ProjectHeaders.size(), 1u);

    // The office sends it again: its ID is in use now.
    put(folder + "99_Project_Q.xml", file);
    QString asked;
    bool explained = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TProjectConflictForm*>(QApplication::activeModalWidget());
        if (!d) return;
        asked = d->ExplanationLabel->text();
        explained = d->ExplanationLabel->isVisibleTo(d);
        d->CancelBtn->click();
    });
    answer.start();
    prompt.clear();
    commands->CheckFtpProjects();
    waitForPolls();
    answer.stop();
    EXPECT_TRUE(explained);
    EXPECT_EQ(asked, "The project file 99_Project_Q.xml, on the FTP server 127.0.0.1 (folder TAVO/Projects/Personnel), "
                     "holds the project ID \"PRJ-Q\", which is already in use here. Give the project a new ID and "
                     "name to import it, or Cancel to leave it unimported.");
    EXPECT_EQ(c.ProjectHeaders.size(), 1u);
    ASSERT_FALSE(prompt.texts().empty());
    EXPECT_TRUE(prompt.texts().back().startsWith("Unable to import the project file: ")) << prompt.texts().back().toStdString();
    EXPECT_EQ(QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files).size(), 1);
}

// The window answers while a poll runs: a project opened between two
// project files of one poll leaves the second on the server for a later
// tick, neither refused nor kept aside as failed.
TEST_F(IncomingCommandsTest, AProjectOpenedDuringAPollLeavesTheNextProjectFileWaiting)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString folder = server.path() + "/TAVO/Projects/Personnel/";
    QDir().mkpath(folder);
    for (const char* id : {"Q", "S"})
        putProjectFile(folder + "99_Project_" + id + ".xml", QString("PRJ-") + id, QString("Quay ") + id);
    // The first import's message comes while the poll runs; the user then
    // opens the project it brought.
    prompt.hook = [&] { EXPECT_TRUE(form->OpenProject(int(c.ProjectHeaders.size()) - 1)); };
    prompt.clear();
    commands->CheckFtpProjects();
    waitForPolls();
    EXPECT_EQ(prompt.texts().size(), 1u);
    EXPECT_TRUE(c.ProjectOpen);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files).isEmpty());
    // The project imported is on record, written with its registration.
    EXPECT_EQ(c.Database.scalar("SELECT count(*) FROM \"ReceivedFiles\" WHERE \"Outcome\" = 'imported'")
                  .value_or(db::Value()),
              db::Value(std::int64_t(1)));
}

// An exit that lands while a poll's import runs (here while its progress
// window is up) waits for that import: the database stays open for it, the
// window closes once it has ended, and the imported file is removed from the
// server, so that nothing is imported twice. The import's box comes once the
// file is off the server: no box holds the removal back.
TEST_F(IncomingCommandsTest, AnExitDuringAPollsImportWaitsForTheImport)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString folder = server.path() + "/TAVO/Projects/Personnel/";
    QDir().mkpath(folder);
    putProjectFile(folder + "99_Project_X.xml", "PRJ-X", "Exit");
    const QString log = joinPath(c.Prefs.Datastore, "Incoming.log");
    bool closedAtOnce = true, openForTheImport = false, exited = false, goneAtTheBox = false;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!exited && w->isVisible() && w->windowTitle() == "Importing Project") {
                exited = true;
                form->close();
                closedAtOnce = form->isClosed();
                openForTheImport = c.Database.isOpen();
            }
    });
    look.start();
    prompt.hook = [&] {
        goneAtTheBox = !QFileInfo::exists(folder + "99_Project_X.xml") &&
                       QDir(folder).entryList({"99_Project_X.xml*"}, QDir::Files).isEmpty();
    };
    commands->CheckFtpProjects();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isClosed() && !prompt.texts().empty(); }, 60000));
    look.stop();
    EXPECT_TRUE(exited);
    EXPECT_EQ(prompt.texts(), std::vector<QString>({"The project: Exit has been imported."}));
    EXPECT_TRUE(goneAtTheBox);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(openForTheImport);
    EXPECT_FALSE(QFile::exists(folder + "99_Project_X.xml"));
    const QString recorded = QString::fromUtf8(fileText(log));
    EXPECT_TRUE(recorded.contains("FTP poll: TAVO/Projects/Personnel/99_Project_X.xml was imported."))
        << recorded.toStdString();
    EXPECT_FALSE(recorded.contains("not open")) << recorded.toStdString();
}

// While the exit waits for the removal of a file just imported (a server
// slow to delete), the window says what it finishes.
TEST_F(IncomingCommandsTest, TheExitsWaitSaysWhatItFinishes)
{
    QTemporaryDir server, marks;
    const QString asked = marks.filePath("delete-asked");
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret", "slowdelete", asked}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString schedule = server.path() + "/TAVO/Schedules/99_Schedule_12.xml";
    put(schedule, fileText(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml"));
    commands->CheckFtpSchedules();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(asked); }, 60000));
    QStringList shown;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* text = form->statusBar()->findChild<QLabel*>("StatusText")) shown << text->text();
    });
    look.start();
    form->close();
    look.stop();
    EXPECT_TRUE(shown.contains("Finishing the removal of TAVO/Schedules/99_Schedule_12.xml from the server"))
        << shown.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(schedule));
}

// A schedule fetched while another program holds the main database is a
// failure of this installation: told once, truthfully, and fetched again at
// the next poll, which imports it once the database is free.
TEST_F(IncomingCommandsTest, AScheduleThatMetABusyDatabaseIsFetchedAgainAtTheNextPoll)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString schedule = server.path() + "/TAVO/Schedules/99_Schedule_12.xml";
    put(schedule, fileText(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml"));
    const QString log = joinPath(c.Prefs.Datastore, "Incoming.log");
    {
        db::Connection other;
        other.open(joinPath(c.Prefs.Database, "tavo_field.db"));
        other.execute("BEGIN IMMEDIATE");
        for (int i = 0; i < 2; ++i) {
            commands->CheckFtpSchedules();
            waitForPolls();
        }
        other.execute("ROLLBACK");
    }
    EXPECT_TRUE(QFile::exists(schedule));
    EXPECT_LT(c.TaskSchedule->GetTaskList().IndexOf("12"), 0);
    const QString recorded = QString::fromUtf8(fileText(log));
    // Not even taken from the server while its record cannot be written.
    EXPECT_EQ(recorded.count("99_Schedule_12.xml is not fetched now"), 1) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("It stays on the FTP server and is fetched again at the next poll."))
        << recorded.toStdString();
    EXPECT_FALSE(recorded.contains("once it has changed")) << recorded.toStdString();
    EXPECT_TRUE(QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files).isEmpty());

    commands->CheckFtpSchedules();
    waitForPolls();
    EXPECT_FALSE(QFile::exists(schedule));
    EXPECT_GE(c.TaskSchedule->GetTaskList().IndexOf("12"), 0);
}

// A mailed list file of personnel alone is refused with nothing emptied, and
// its box names where the file is kept, never the place it has left.
TEST_F(IncomingCommandsTest, AMailedListFileOfPersonnelAloneIsRefusedAndToldWhereItIsKept)
{
    AppContext& c = form->Context();
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    useMailbox(box.port());
    box.deliver("From: office@example.org\nSubject: TAVO Lists\nMIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nLists\n--b\n"
                "Content-Type: text/xml\nContent-Disposition: attachment; filename=\"tavo_lists.xml\"\n\n"
                "<tavo_lists><tables><table name=\"LKP_Personnel\"><entry><column name=\"PersonnelID\">40</column>"
                "<column name=\"Username\">visitor</column></entry></table></tables></tavo_lists>\n--b--\n");
    prompt.clear();
    commands->CheckIncomingMail();
    waitForPolls();
    ASSERT_EQ(prompt.texts().size(), 1u);
    const QString text = prompt.last()->text;
    EXPECT_EQ(prompt.last()->caption, "Invalid File");
    EXPECT_TRUE(text.startsWith("Unable to import TAVO Lists file: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("holds no list that this installation imports")) << text.toStdString();
    EXPECT_FALSE(text.contains("has been imported")) << text.toStdString();
    const QString incoming = joinPath(c.Prefs.Datastore, "Incoming");
    EXPECT_FALSE(text.contains(incoming)) << text.toStdString();
    const QStringList kept = QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(text.contains(joinPath(joinPath(c.Prefs.Datastore, "Failed"), kept[0]))) << text.toStdString();
    EXPECT_EQ(colors(), QStringList({"Red"}));
    EXPECT_EQ(box.count(), 1);
}

// The record of imports of an earlier version (here cut short) is read into
// the database once and set aside, asking nothing: the file it names as
// imported is deleted unimported. Whatever is at Incoming.log (a link to the
// user's file, a folder) stops no import; the lines it misses are told in the
// status line.
TEST_F(IncomingCommandsTest, AnOldRecordOfImportsIsTakenOnceAndNothingAtTheLogStopsThePolls)
{
    AppContext& c = form->Context();
    QTemporaryDir server, outside;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    const QString schedule = server.path() + "/TAVO/Schedules/99_Schedule_12.xml";
    const QByteArray task = fileText(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml");
    put(schedule, task);
    QDir().mkpath(c.Prefs.Datastore);
    const QString journal = joinPath(c.Prefs.Datastore, "Incoming.journal");
    const QString log = joinPath(c.Prefs.Datastore, "Incoming.log");
    // Cut short after its entry of the file, imported before.
    put(journal, "{\"entries\": [{\"kind\": \"ftp\", \"server\": \"field@127.0.0.1\", \"folder\": "
                 "\"TAVO/Schedules\", \"name\": \"99_Schedule_12.xml\", \"size\": " +
                     QByteArray::number(task.size()) + ", \"sha256\": \"" + contentChecksum(task).toLatin1() +
                     "\"}, {\"kind\": \"ft");
    commands->CheckFtpSchedules();
    waitForPolls();
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_FALSE(QFile::exists(schedule));
    EXPECT_LT(c.TaskSchedule->GetTaskList().IndexOf("12"), 0);  // deleted, not imported again
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(QFile::exists(journal + ".taken"));
    const QString recorded = QString::fromUtf8(fileText(log));
    EXPECT_TRUE(recorded.contains("was read into the database (1 entries)")) << recorded.toStdString();

    for (const char* what : {"a link to the user's file", "a folder"}) {
        SCOPED_TRACE(what);
        QFile::remove(log);
        QDir(log).removeRecursively();
        const QString mine = outside.filePath("notes.txt");
        put(mine, "my notes\n");
        if (QString(what).contains("link")) ASSERT_TRUE(QFile::link(mine, log));
        else ASSERT_TRUE(QDir().mkpath(log));
        put(schedule, task);
        commands->CheckFtpSchedules();
        waitForPolls();
        EXPECT_FALSE(QFile::exists(schedule));
        EXPECT_GE(c.TaskSchedule->GetTaskList().IndexOf("12"), 0);
        EXPECT_EQ(fileText(mine), "my notes\n");
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_TRUE(commands->LastRecord.contains("was imported")) << commands->LastRecord.toStdString();
    }
}

TEST_F(IncomingCommandsTest, ATickImportsWhatArrivesAndNoPollStartsWhileAnotherOrAnEditorRuns)
{
    AppContext& c = form->Context();
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    useMailbox(box.port());
    const QString schedule = server.path() + "/TAVO/Schedules/99_Schedule_12.xml";
    put(schedule, fileText(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml"));
    box.deliver("From: office@example.org\nSubject: TAVO Lists\nMIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nLists\n--b\n"
                "Content-Type: text/xml\nContent-Disposition: attachment; filename=\"tavo_lists.xml\"\n\n" +
                QByteArray(kLists) + "\n--b--\n");
    const auto nothingHappened = [&] {
        EXPECT_EQ(box.count(), 1);
        EXPECT_TRUE(QFile::exists(schedule));
        EXPECT_EQ(colors(), QStringList({"Red"}));
    };

    // Not while a modal editor is open, nor before login, nor while a
    // transaction is held.
    QDialog editor(form.get());
    QTimer::singleShot(0, [&] {
        commands->TaskTimerTimer();
        editor.reject();
    });
    editor.exec();
    nothingHappened();
    c.PersonnelID = -1;
    commands->TaskTimerTimer();
    nothingHappened();
    c.PersonnelID = 99;
    {
        db::Transaction hold(c.Database);
        commands->TaskTimerTimer();
    }
    nothingHappened();

    // A tick that arrives while the mail poll shows its message starts nothing.
    bool nestedSawPoll = false;
    prompt.hook = [&] {
        nestedSawPoll = commands->PollRunning();
        commands->TaskTimerTimer();
        EXPECT_TRUE(QFile::exists(schedule));
    };
    const bool timerOn = form->TaskTimer->isActive();
    form->TaskTimerTimer();
    waitForPolls();
    EXPECT_TRUE(nestedSawPoll);
    EXPECT_EQ(prompt.texts().front(), "TAVO List Data has been imported.");
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
    EXPECT_EQ(box.count(), 0);
    // The schedule came in by the same tick, after the mail.
    EXPECT_FALSE(QFile::exists(schedule));
    EXPECT_GE(c.TaskSchedule->GetTaskList().IndexOf("12"), 0);
    EXPECT_EQ(form->TaskTimer->isActive(), timerOn);
    EXPECT_FALSE(commands->PollRunning());
    EXPECT_TRUE(QFile::exists(joinPath(c.Prefs.Datastore, "Incoming.log")));
    EXPECT_FALSE(fileText(joinPath(c.Prefs.Datastore, "Incoming.log")).contains("s3cret"));
}

// A list file mailed while the user works in a project waits until the
// project is closed: the project stays open in the view the user is in, and
// the lists its windows hold stay as they are. Closed, the next tick imports
// the file and says that the people in it were left as they are.
TEST_F(IncomingCommandsTest, AMailedListFileWaitsWhileAProjectIsOpenAndNeverClosesIt)
{
    AppContext& c = form->Context();
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    useMailbox(box.port());
    QByteArray lists = kLists;
    lists.replace("</tables>", "<table name=\"LKP_Personnel\"><entry><column name=\"PersonnelID\">1</column>"
                               "<column name=\"Username\">root</column></entry></table></tables>");
    box.deliver("From: office@example.org\nSubject: TAVO Lists\nMIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nLists\n--b\n"
                "Content-Type: text/xml\nContent-Disposition: attachment; filename=\"tavo_lists.xml\"\n\n" +
                lists + "\n--b--\n");
    c.Database.execute("INSERT INTO Projects (ProjectID, ProjectName, MinX, MaxX, MinY, MaxY) "
                       "VALUES ('P-100', 'Harbour', 0, 2000, 0, 1000)");
    db::createDatabase(joinPath(c.Prefs.Database, "Projects/P-100_PN_Harbour.db"), db::SchemaKind::Project);
    form->LoadProjects();
    ASSERT_TRUE(form->OpenProject(int(c.ProjectHeaders.size()) - 1));
    form->showView(kViewSamples);
    ASSERT_EQ(c.CurrentView, kViewSamples);

    const auto people = c.Database.scalar("SELECT group_concat(Username || ':' || Password) FROM LKP_Personnel");
    prompt.clear();
    for (int tick = 0; tick < 2; ++tick) {
        form->TaskTimerTimer();
        waitForPolls();
    }
    EXPECT_TRUE(c.ProjectOpen);
    EXPECT_EQ(c.CurrentHeader.ProjectID, "P-100");
    EXPECT_EQ(c.CurrentView, kViewSamples);
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front().toStdString();
    EXPECT_EQ(colors(), QStringList({"Red"}));
    EXPECT_EQ(box.count(), 1);

    form->Actions["CloseProject"]->trigger();
    ASSERT_FALSE(c.ProjectOpen);
    form->TaskTimerTimer();
    waitForPolls();
    ASSERT_FALSE(prompt.texts().empty());
    EXPECT_EQ(prompt.texts().front(), "TAVO List Data has been imported.\n\nThe people were left as they are: the "
                                      "personnel in the file (LKP_Personnel) have no effect on this installation's "
                                      "users.");
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
    EXPECT_EQ(c.Database.scalar("SELECT group_concat(Username || ':' || Password) FROM LKP_Personnel"), people);
    EXPECT_EQ(box.count(), 0);
}

// A schedule file that would replace a task its user may not open is
// refused by the poll as by File > Import > Task: the task and its rights
// stay as stored, the refusal is logged and the file is kept aside.
TEST_F(IncomingCommandsTest, AScheduleFileForATaskItsUserMayNotOpenIsRefusedByThePoll)
{
    AppContext& c = form->Context();
    QTemporaryDir server;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    useFtp(ftp.port());
    // Task 12, restricted to person 5, who is on file: the tester (99) may
    // not open it.
    c.Database.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Type, FirstName, LastName) "
                       "VALUES (5, 'sam', 2, 'Sam', 'Field')");
    ASSERT_TRUE(c.Lists->LoadPersonnel());
    SAMPLESPACE::TTaskData t;
    t.ScheduleID = 12;
    t.ProjectID = "P-7";
    t.TaskName = "Wells";
    t.Status = "Scheduled";
    Task task(c.Database, t);
    ASSERT_TRUE(test::save(task));
    c.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                       "RestrictionLevel) VALUES (12, 1, 'Personnel', '')");
    c.Database.execute("INSERT INTO TA_ScheduleAccessPersonnel (ScheduleID, ID) VALUES (12, 5)");
    ASSERT_TRUE(c.TaskSchedule->LoadTasks());
    const QString schedule = server.path() + "/TAVO/Schedules/99_Schedule_12.xml";
    put(schedule, "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12"
                  "</column><column name=\"ProjectID\">P-7</column><column name=\"TaskName\">Hijacked</column>"
                  "</entry></table><table name=\"TA_ScheduleAccessRights\"><entry><column name=\"ScheduleID\">12"
                  "</column><column name=\"Restricted\">0</column></entry></table></tables></schedule>");

    commands->CheckFtpSchedules();
    waitForPolls();
    EXPECT_EQ(std::get<QString>(*c.Database.scalar("SELECT TaskName FROM TA_Schedule WHERE ScheduleID = 12")),
              "Wells");
    EXPECT_EQ(std::get<QString>(*c.Database.scalar("SELECT Restricted || RestrictionType FROM "
                                                   "TA_ScheduleAccessRights WHERE ScheduleID = 12")),
              "1Personnel");
    // Refused: it stays on the server, under the name the poll took it by.
    EXPECT_EQ(QDir(QFileInfo(schedule).absolutePath()).entryList({"99_Schedule_12.xml.taken-*"}, QDir::Files).size(),
              1);
    EXPECT_EQ(QDir(joinPath(c.Prefs.Datastore, "Failed")).entryList(QDir::Files).size(), 1);
    const QString log = QString::fromUtf8(fileText(joinPath(c.Prefs.Datastore, "Incoming.log")));
    EXPECT_TRUE(log.contains("You do not have access rights to this task.")) << log.toStdString();
}

// A server setting of blanks does not switch its poll off unseen: the poll
// runs and its refusal is recorded. The Preferences store such a setting as
// empty, which is what switches a poll off.
TEST_F(IncomingCommandsTest, AServerOfBlanksIsToldAndThePreferencesStoreItEmpty)
{
    AppContext& c = form->Context();
    const QString log = joinPath(c.Prefs.Datastore, "Incoming.log");
    c.Prefs.IncomingHost = "   ";
    c.Prefs.FTPServer = " ";
    commands->TaskTimerTimer();
    waitForPolls();
    const QByteArray recorded = fileText(log);
    EXPECT_TRUE(recorded.contains("Mail poll: No valid mail server is set.")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("No valid FTP server is set.")) << recorded.toStdString();

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TPreferencesForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->InEmailHostEdit->text(), "   ");
        d->ServerEdit->setText(" \t ");
        d->EmailHostEdit->setText("  ");
        d->OkBtn->click();
    });
    form->FilePreferences->trigger();
    EXPECT_EQ(c.Prefs.IncomingHost, "");
    EXPECT_EQ(c.Prefs.FTPServer, "");
    EXPECT_EQ(c.Prefs.SmtpHost, "");
    EXPECT_EQ(LoadSettingsFile(settingsFilePath()).IncomingHost, "");
    ASSERT_TRUE(QFile::remove(log));
    commands->TaskTimerTimer();
    waitForPolls();
    EXPECT_FALSE(QFile::exists(log));
}

// Mail and FTP servers that accept and never answer: a tick returns at once,
// and while its polls wait the window keeps painting and answering (timers
// fire); a tick meanwhile starts no second poll, and
// closing the program ends the running one at once (the servers' time-outs
// are 10 s and more: a tick or a close that waited for them would take that
// long).
TEST_F(IncomingCommandsTest, PollsOfSilentServersHoldNothingAndEndWithTheProgram)
{
    AppContext& c = form->Context();
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    c.Prefs.IncomingHost = "127.0.0.1";
    c.Prefs.IncomingPort = silent.port();
    c.Prefs.ServiceEmail = "office@example.org";
    useFtp(silent.port());
    const QString log = joinPath(c.Prefs.Datastore, "Incoming.log");

    // The event loop is watched from just before the tick.
    test::LoopTicks loop;
    QElapsedTimer clock;
    clock.start();
    form->TaskTimerTimer();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(commands->PollRunning());
    QTest::qWait(600);
    loop.stop();
    // The loop turned all along (about every 20 ms), never held anywhere
    // near the second that a poll run on it would hold it.
    EXPECT_GE(loop.count(), 3);
    EXPECT_LT(loop.longestGapMs(), 500);
    EXPECT_TRUE(commands->PollRunning());
    commands->TaskTimerTimer();  // due again: the running poll stays the only one
    commands->CheckIncomingMail();

    clock.restart();
    form->close();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(commands->PollRunning());
    QTest::qWait(50);
    // One mail poll was under way, and it is recorded as stopped.
    const QByteArray recorded = fileText(log);
    EXPECT_EQ(recorded.count("Mail poll:"), 1) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("the session was stopped")) << recorded.toStdString();
}

}  // namespace
