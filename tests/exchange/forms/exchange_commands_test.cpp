// The project exchange commands of the main window and the project-ID
// conflict dialog.

#include "app/Installation.h"
#include "app/Login.h"
#include "app/MailSender.h"
#include "app/forms/PreferencesForm.h"
#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "exchange/forms/ProjectConflictForm.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "platform/gui/TransferWindow.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tavo;

namespace {

TAVO_Project named(const QString& id)
{
    TAVO_Project h;
    h.ProjectID = id;
    h.ProjectName = id + " name";
    return h;
}

class ConflictFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    test::RecordingPrompt prompt;
    std::vector<TAVO_Project> headers{named("P2"), named("P10"), named("A1")};
};

TEST_F(ConflictFormTest, ListsTheIdsAndAcceptsOnlyANewCompleteAnswer)
{
    TProjectConflictForm form(headers);
    form.show();
    QStringList listed;
    for (int i = 0; i < form.ProjectList->count(); ++i) listed << form.ProjectList->item(i)->text();
    EXPECT_EQ(listed, QStringList({"A1", "P10", "P2"}));

    // Leaving the ID fills an empty name, never a typed one.
    form.ProjectIDEdit->setText("P3");
    form.ProjectIDEditExit();
    EXPECT_EQ(form.ProjectNameEdit->text(), "P3");
    form.ProjectIDEdit->setText("P4");
    form.ProjectIDEditExit();
    EXPECT_EQ(form.ProjectNameEdit->text(), "P3");

    const struct {
        QString id, name;
        bool closes;
        bool told;
    } cases[] = {
        {"", "Name", false, false},
        {"P9", "", false, false},
        {"P2", "Taken", false, true},
        {"P*9", "Star", false, true},      // names a file no system may hold
        {"P9", "Dot at end.", false, true},
        {"p2", "Case differs", true, false},
    };
    for (const auto& c : cases) {
        prompt.clear();
        form.show();
        form.ProjectIDEdit->setText(c.id);
        form.ProjectNameEdit->setText(c.name);
        form.OkBtn->click();
        EXPECT_EQ(form.isVisible(), !c.closes) << c.id.toStdString();
        EXPECT_EQ(prompt.records.size(), c.told ? 1u : 0u) << c.id.toStdString();
        if (c.told && c.id == "P2") {
            EXPECT_EQ(prompt.last()->text, "The project ID must be unique.");
            EXPECT_EQ(prompt.last()->caption, "Project ID Already Exists");
        } else if (c.told) {
            EXPECT_EQ(prompt.last()->caption, "Project Number or Name Not Allowed");
            EXPECT_TRUE(prompt.last()->text.contains("cannot be used")) << prompt.last()->text.toStdString();
        }
    }
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetNewProjectID(), "p2");
    EXPECT_EQ(form.GetNewProjectName(), "Case differs");
}

// Runs f on the next modal dialog once it is open.
template <class Dialog>
void answerDialog(std::function<void(Dialog&)> f)
{
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(*d);
    });
}

class ExchangeCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        const SPrefs p = LoadSettingsFile(settingsFilePath());
        {
            db::Connection c;
            c.open(joinPath(p.Database, "tavo_field.db"));
            c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                      {hashPassword("pw")});
            c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
        }
        ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
        db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
        db::Connection project;
        project.open(joinPath(p.Database, "Projects/P1_PN_North Pit.db"));
        project.execute("INSERT INTO TA_Sample (ProjectID, USID, MediaType) VALUES ('P1', '99_1', 'Soil')");
        project.execute("INSERT INTO TA_Station (ProjectID, StationID) VALUES ('P1', '99_1')");
        form = std::make_unique<TMainForm>();
        form->show();
        QTest::qWait(50);
        ASSERT_EQ(form->Context().PersonnelID, 99);
    }
    void TearDown() override
    {
        if (form && !form->isClosed()) form->close();
    }
    bool shown(const char* name) const { return form->Actions[name]->isVisible(); }
    void closeProject()
    {
        AppContext& c = form->Context();
        c.ActiveProject.reset();
        c.ProjectDatabase.close();
        c.ProjectOpen = false;
        form->updateActions();
    }

    test::TempHome home;
    test::RecordingPrompt prompt;
    std::unique_ptr<TMainForm> form;
};

// A name typed without its extension is made final before anything is
// asked: a file of the user's under the name with ".xml" added is replaced
// only when the user says so, and keeps its mode.
TEST_F(ExchangeCommandsTest, ANameTypedWithoutItsExtensionIsAskedAboutBeforeTheFileIsReplaced)
{
    ASSERT_TRUE(form->OpenProject(0));
    const QString typed = home.file("report"), file = typed + ".xml";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's report");
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // No: the file dialog comes again; cancelled there, nothing is written.
    prompt.clear();
    prompt.fileNames = {typed};
    prompt.answers = {false};
    form->Actions["Export_ProjectXMLAction"]->trigger();
    ASSERT_GE(prompt.records.size(), 3u);
    EXPECT_EQ(prompt.records[1].text, file + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompt.records[2].kind, test::PromptRecord::SaveFile);
    EXPECT_EQ(prompt.records[2].text, file) << "the dialog starts again at the name given";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the user's report");
    f.close();
    // Yes: replaced, and the user's mode kept.
    prompt.fileNames = {typed};
    prompt.answers = {true};
    form->Actions["Export_ProjectXMLAction"]->trigger();
    EXPECT_EQ(prompt.last()->text, "The project has been exported.\n\nIt was written to " + file + ".");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("<?xml"));
    EXPECT_TRUE(QFileInfo(file).permissions() & QFile::ReadOther);
}

TEST_F(ExchangeCommandsTest, ExportToAFileThenImportItBackUnderANewId)
{
    AppContext& c = form->Context();
    EXPECT_FALSE(shown("ExportMenuAction"));
    EXPECT_TRUE(shown("ImportMenuAction"));
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_TRUE(shown("ExportMenuAction"));
    EXPECT_FALSE(shown("ImportMenuAction"));

    // Cancelling the file choice does nothing.
    prompt.clear();
    form->Actions["Export_ProjectXMLAction"]->trigger();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.last()->caption, "Specify XML File");
    // The choice starts at a file named after the project in the data store.
    ASSERT_FALSE(c.CurrentHeader.ProjectID.isEmpty());
    EXPECT_EQ(prompt.last()->text, QDir(c.Prefs.Datastore).filePath(c.CurrentHeader.ProjectID + ".xml"));

    const QString file = home.file("north");
    prompt.fileNames.push_back(file);
    form->Actions["Export_ProjectXMLAction"]->trigger();
    // The message says where the file went.
    EXPECT_EQ(prompt.last()->text, "The project has been exported.\n\nIt was written to " + file + ".xml.");
    EXPECT_EQ(prompt.last()->caption, "Project Exported");
    ASSERT_TRUE(QFile::exists(file + ".xml"));

    closeProject();
    const TAVO_Project current = c.CurrentHeader;
    // The ID is taken: the dialog asks; Cancel ends the import.
    prompt.fileNames.push_back(file + ".xml");
    answerDialog<TProjectConflictForm>([](TProjectConflictForm& d) {
        // Asked of the user who chose the file: no word of where it came from.
        EXPECT_FALSE(d.ExplanationLabel->isVisibleTo(&d));
        d.CancelBtn->click();
    });
    form->Actions["Import_Project"]->trigger();
    EXPECT_TRUE(prompt.last()->text.startsWith("Unable to import the specified file."));
    EXPECT_EQ(prompt.last()->caption, "Invalid File");
    EXPECT_EQ(c.ProjectHeaders.size(), 1u);

    prompt.fileNames.push_back(file + ".xml");
    answerDialog<TProjectConflictForm>([](TProjectConflictForm& d) {
        d.ProjectIDEdit->setText("P2");
        d.ProjectNameEdit->setText("South Pit");
        d.OkBtn->click();
    });
    form->Actions["Import_Project"]->trigger();
    EXPECT_EQ(prompt.last()->text, "The project has been imported.");
    EXPECT_EQ(prompt.last()->caption, "Project Imported");
    ASSERT_EQ(c.ProjectHeaders.size(), 2u);
    EXPECT_EQ(c.ProjectHeaders[1].ProjectID, "P2");
    // Imported, not opened; the current header and open project untouched.
    EXPECT_FALSE(c.ProjectOpen);
    EXPECT_EQ(c.ActiveProject, nullptr);
    EXPECT_FALSE(c.ProjectDatabase.isOpen());
    EXPECT_EQ(c.CurrentHeader.ProjectID, current.ProjectID);
    EXPECT_TRUE(form->TaskTimer->isActive() == (c.Prefs.TaskInterval > 0));

    // The new project opens with the rows of the old one.
    ASSERT_TRUE(form->OpenProject(1));
    ASSERT_NE(c.ActiveProject, nullptr);
    EXPECT_EQ(c.ActiveProject->GetSampleList().GetCount(), 1u);
    EXPECT_NE(c.ActiveProject->GetStationList().FindStation("99_1"), nullptr);
}

TEST_F(ExchangeCommandsTest, GuestsCannotImportAndSendFailuresAreTold)
{
    AppContext& c = form->Context();
    c.AccessLevel = 3;
    form->updateActions();
    EXPECT_TRUE(shown("ImportMenuAction"));
    EXPECT_FALSE(form->Actions["Import_Project"]->isEnabled());
    c.AccessLevel = 0;

    ASSERT_TRUE(form->OpenProject(0));
    c.Prefs.FTPServer.clear();
    form->Actions["Export_ProjectFTPAction"]->trigger();
    EXPECT_TRUE(prompt.last()->text.startsWith("Unable to export the project."));
    EXPECT_EQ(prompt.last()->caption, "Export Failed");
    EXPECT_TRUE(QDir(joinPath(c.Prefs.Datastore, "Other")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The notice of an FTP export, the mail export and the Preferences' test all
// go from the one sender address; without it nothing goes and the setting is
// named, and an upload whose notice failed says what did happen.
TEST_F(ExchangeCommandsTest, OneSenderForTheExportsAndTheMailTest)
{
    AppContext& c = form->Context();
    QTemporaryDir ftpRoot;
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    test::SmtpMailbox mailbox;
    ASSERT_NE(mailbox.port(), 0);
    c.Prefs.FTPServer = "127.0.0.1";
    c.Prefs.FTPPort = ftp.port();
    c.Prefs.FTPUsername = "field";
    c.Prefs.FTPPassword = "s3cret";
    c.Prefs.SmtpHost = "127.0.0.1";
    c.Prefs.SmtpPort = mailbox.port();
    c.Prefs.ServiceEmail = "office@example.com";
    c.Prefs.IncomingUsername.clear();
    c.Prefs.Email = "company@example.com";  // the company's address sends nothing
    ASSERT_TRUE(form->OpenProject(0));
    const QString uploaded = ftpRoot.filePath("TAVO/Projects/Project_P1.xml");
    const auto mailTest = [this] {
        answerDialog<TPreferencesForm>([](TPreferencesForm& d) {
            d.EmailTestBtn->click();
            d.CancelBtn->click();
        });
        form->FilePreferences->trigger();
    };

    for (const char* action : {"Export_ProjectFTPAction", "Export_ProjectEmailAction"}) {
        SCOPED_TRACE(action);
        prompt.clear();
        form->Actions[action]->trigger();
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_EQ(prompt.last()->caption, "Export Failed");
        EXPECT_TRUE(prompt.last()->text.contains(kMailSenderSetting)) << prompt.last()->text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(uploaded));
    prompt.clear();
    mailTest();
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->caption, "Test Settings");
    EXPECT_TRUE(prompt.last()->text.contains(kMailSenderSetting)) << prompt.last()->text.toStdString();
    EXPECT_TRUE(mailbox.messages().empty());

    c.Prefs.IncomingUsername = "field@example.com";
    form->Actions["Export_ProjectFTPAction"]->trigger();
    EXPECT_EQ(prompt.last()->caption, "Project Exported");
    EXPECT_TRUE(QFile::exists(uploaded));
    mailTest();
    EXPECT_EQ(prompt.last()->text, "Email settings are correct.");
    const auto mails = mailbox.messages();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]["mail_from"].toString(), "field@example.com");
    EXPECT_EQ(mails[1]["mail_from"].toString(), "field@example.com");

    QFile::remove(uploaded);
    c.Prefs.SmtpPort = test::closedPort();
    form->Actions["Export_ProjectFTPAction"]->trigger();
    EXPECT_TRUE(QFile::exists(uploaded));
    EXPECT_EQ(prompt.last()->caption, "Project Uploaded, Notice Not Sent");
    EXPECT_TRUE(prompt.last()->text.startsWith("The project has been uploaded to the FTP server.\n\n"
                                               "The file was uploaded, but its notice mail could not be sent."))
        << prompt.last()->text.toStdString();
    EXPECT_EQ(prompt.last()->icon, Prompt::Icon::Warning);
}

// A mail server that accepts and never answers: the export shows the
// progress window at once, the program keeps running its events (the window
// paints, timers fire) while it waits, and Cancel ends the wait at once with
// nothing sent and nothing left behind.
TEST_F(ExchangeCommandsTest, ASilentMailServerCanBeLeftWithNothingSent)
{
    AppContext& c = form->Context();
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    c.Prefs.SmtpHost = "127.0.0.1";
    c.Prefs.SmtpPort = silent.port();
    c.Prefs.ServiceEmail = "office@example.com";
    c.Prefs.IncomingUsername = "field@example.com";
    ASSERT_TRUE(form->OpenProject(0));

    // The event loop is watched while the server is waited for: from the
    // third tick after the server has the connection (the file is written
    // and the window has painted by then). Half a second into that, Cancel.
    test::LoopTicks loop;
    QElapsedTimer sinceTrigger, sinceWaiting, sinceCancel;
    qint64 upAfter = -1;
    int ticksConnected = 0;
    QString caption, text;
    loop.onTick = [&] {
        auto* wait = qobject_cast<TransferWindow*>(QApplication::activeModalWidget());
        if (!wait || sinceCancel.isValid()) return;
        if (upAfter < 0) upAfter = sinceTrigger.elapsed();
        if (!sinceWaiting.isValid()) {
            if (silent.connections() == 0 || ++ticksConnected < 3) return;
            sinceWaiting.start();
            loop.restart();
            return;
        }
        if (!sinceWaiting.hasExpired(500)) return;
        loop.stop();
        caption = wait->windowTitle();
        text = wait->TextLabel->text();
        sinceCancel.start();
        wait->CancelBtn->click();
    };
    prompt.clear();
    sinceTrigger.start();
    form->Actions["Export_ProjectEmailAction"]->trigger();
    const qint64 afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    loop.stop();

    EXPECT_EQ(caption, "Export Project");
    EXPECT_EQ(text, "The project is being sent by e-mail.");
    // The window is up before the server is waited for (its time-out is
    // 15 s), ...
    EXPECT_GE(upAfter, 0);
    EXPECT_LT(upAfter, 5000);
    // ... the loop turned all along the wait (about every 50 ms), never held
    // anywhere near the second that a blocking wait holds it.
    EXPECT_GE(loop.count(), 3);
    EXPECT_LT(loop.longestGapMs(), 500);
    // ... and Cancel ends the wait at once.
    EXPECT_GE(afterCancel, 0);
    EXPECT_LT(afterCancel, 5000);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.last()->text, "The transfer was cancelled: nothing was sent.");
    EXPECT_EQ(prompt.last()->caption, "Export Cancelled");
    EXPECT_TRUE(QDir(joinPath(c.Prefs.Datastore, "Other")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An upload whose notice mail meets a silent mail server: once the file is
// on the FTP server, the window says that the notice mail is waited for, and
// from which server; a Cancel then tells the upload as done.
TEST_F(ExchangeCommandsTest, TheNoticeMailOfAnUploadIsNamedWhileItIsWaitedFor)
{
    AppContext& c = form->Context();
    QTemporaryDir ftpRoot;
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    c.Prefs.FTPServer = "127.0.0.1";
    c.Prefs.FTPPort = ftp.port();
    c.Prefs.FTPUsername = "field";
    c.Prefs.FTPPassword = "s3cret";
    c.Prefs.SmtpHost = "127.0.0.1";
    c.Prefs.SmtpPort = silent.port();
    c.Prefs.ServiceEmail = "office@example.com";
    c.Prefs.IncomingUsername = "field@example.com";
    ASSERT_TRUE(form->OpenProject(0));
    const QString uploaded = ftpRoot.filePath("TAVO/Projects/Project_P1.xml");

    QString text;
    QTimer look;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* wait = qobject_cast<TransferWindow*>(QApplication::activeModalWidget());
        if (!wait) return;
        // Waited for until the file is there and the notice has begun.
        if (!QFile::exists(uploaded) && clock.elapsed() < 5000) return;
        if (wait->TextLabel->text() == "The project is being uploaded to the FTP server." && clock.elapsed() < 5000)
            return;
        text = wait->TextLabel->text();
        wait->CancelBtn->click();
    });
    look.start(50);
    prompt.clear();
    form->Actions["Export_ProjectFTPAction"]->trigger();
    look.stop();

    EXPECT_EQ(text, QString("The file is on the FTP server. Waiting for the mail server at 127.0.0.1:%1 to take its "
                            "notice mail to office@example.com.")
                        .arg(silent.port()));
    EXPECT_TRUE(QFile::exists(uploaded));
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->caption, "Project Uploaded, Notice Not Sent");
}

}  // namespace
