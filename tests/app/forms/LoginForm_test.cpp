/*
 * Drives the login dialog and the main window's start-up through real widget events, and checks
 * what each path leaves behind: recorded messages, the dialog result, the logged-in identity and
 * the remembered-login file. The plain tests build a TLoginForm directly, give it accounts made by
 * account(), and click its buttons. The FirstShow fixture prepares an installation and lets
 * TMainForm::FormShow open the dialog itself. FormShow runs the dialog modally, so each answer is
 * queued with a zero-delay QTimer before FormShow is called and then runs inside the dialog's own
 * event loop. Tests that expect messages capture and count them with test::RecordingPrompt.
 */
#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/LoginForm.h"
#include "app/forms/MainForm.h"
#include "platform/fs/Paths.h"
#include "platform/ui/Help.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "support/WidgetTestSupport.h"

#include <functional>

using namespace tavo;

namespace {

void ensureApp() { test::ensureApplication(); }

// Stores the hash of the given password, so tests type the plain text into the dialog; Type comes
// back as the dialog's AccessLevel after a login (type 2 gives AccessLevel 2 below).
SPersonnel account(int id, const QString& user, const QString& password, int type)
{
    SPersonnel p;
    p.PersonnelID = id;
    p.Username = user;
    p.Password = hashPassword(password);
    p.Type = type;
    return p;
}

// The login page of the help is reached from the dialog: its button and F1.
TEST(TLoginForm, HelpButtonAndF1OpenTheLoginPage)
{
    ensureApp();
    std::vector<int> topics;
    // The handler captures topics by reference, so it is cleared at the end of the test; otherwise
    // later help requests would write into a vector that no longer exists.
    setHelpHandler([&topics](int n) { topics.push_back(n); });
    TLoginForm f;
    f.show();
    f.activateWindow();
    // F1 is sent as a key event, so the dialog has to be the active window before the shortcut can
    // reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_NE(f.HelpBtn, nullptr);
    f.HelpBtn->click();
    QTest::keyClick(&f, Qt::Key_F1);
    // The button and the key each ask once for the same topic, giving two equal entries.
    EXPECT_EQ(topics, std::vector<int>({87, 87}));
    setHelpHandler({});
}

TEST(TLoginForm, WrongPasswordSaysSoAndStaysOpenRightOneCloses)
{
    ensureApp();
    test::RecordingPrompt prompt;
    TLoginForm dialog;
    // Personnel is the list the dialog matches against; it is set after construction, and the
    // combo still offers only the system user.
    dialog.Personnel = {account(4, "Field", "pw", 2)};
    // The system user is offered, but the text starts empty.
    EXPECT_EQ(dialog.UsernameComboBox->count(), 1);
    EXPECT_EQ(dialog.UsernameComboBox->itemText(0), systemUserName());
    EXPECT_TRUE(dialog.UsernameComboBox->currentText().isEmpty());
    EXPECT_EQ(dialog.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.RememberPasswordCheckBox->isChecked());

    dialog.UsernameComboBox->setEditText("Field");
    // "PW" differs from the stored "pw" only in letter case, so this attempt must fail and produce
    // exactly one message.
    dialog.PasswordEdit->setText("PW");
    dialog.OkBtn->click();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "The username or password entered is incorrect.");
    EXPECT_EQ(prompt.records[0].caption, "Login Failed");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.UsernameComboBox->currentText(), "Field");  // fields kept

    // Too long to remember: refused, with a message, before any match.
    dialog.RememberPasswordCheckBox->setChecked(true);
    // Only one new message appears, and it is the length one, so the length check runs before any
    // credential match and stops the attempt there.
    dialog.PasswordEdit->setText(QString(260, 'p'));
    dialog.OkBtn->click();
    ASSERT_EQ(prompt.records.size(), 2u);
    EXPECT_TRUE(prompt.records[1].text.contains("too long"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Remember is still checked here, so a correct password that is short enough logs in without a
    // message, and the account's id and type appear on the dialog.
    dialog.PasswordEdit->setText("pw");
    dialog.OkBtn->click();
    EXPECT_EQ(prompt.records.size(), 2u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.PersonnelID, 4);
    EXPECT_EQ(dialog.AccessLevel, 2);
}

// The name typed is the name tried: leaving the box never turns it into a
// listed name of another letter case, and that name's person does not log in.
TEST(TLoginForm, TypedUserNameKeepsItsLetterCase)
{
    ensureApp();
    struct Case {
        const char* typed;
        bool logsIn;
    };
    // Only the exact-case name logs in; each of the other three fails with exactly one message.
    for (const Case& c : {Case{"ROOT", false}, Case{"Root", false}, Case{"rOOt", false}, Case{"root", true}}) {
        SCOPED_TRACE(c.typed);
        test::RecordingPrompt prompt;
        TLoginForm dialog;
        dialog.Personnel = {account(7, "root", "pw", 0)};
        // Gives the box a listed name that differs only in case from three of the typed names,
        // which is what the text check below has to survive.
        dialog.UsernameComboBox->addItem("root");
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.UsernameComboBox->setFocus();
        // Typed key by key, so the editable combo gets real key input rather than a text set
        // directly.
        QTest::keyClicks(dialog.UsernameComboBox->lineEdit(), c.typed);
        // Leaving the box, as the user does on the way to the password.
        QTest::keyClick(dialog.UsernameComboBox->lineEdit(), Qt::Key_Tab);
        dialog.PasswordEdit->setFocus();
        // Lets the focus-out handling run before the text is read back.
        QApplication::processEvents();
        EXPECT_EQ(dialog.UsernameComboBox->currentText(), c.typed);
        dialog.PasswordEdit->setText("pw");
        dialog.OkBtn->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.logsIn);
        EXPECT_EQ(prompt.records.size(), c.logsIn ? 0u : 1u);
    }
}

// The first show on a prepared installation: the dialog with the printed
// administrator, remembering, then a start without the dialog.
class FirstShow : public ::testing::Test {
protected:
    // Prepares a fresh installation, keeps the administrator credentials it reports for typing
    // into the dialog, and works out the path where a remembered login is written.
    void SetUp() override
    {
        ensureApp();
        const PrepareReport r = prepareInstallation(settingsFilePath());
        ASSERT_TRUE(r.ok);
        ASSERT_FALSE(r.adminUserName.isEmpty());
        admin = {r.adminUserName, r.adminPassword};
        autoLogin = autoLoginPath(LoadSettingsFile(settingsFilePath()));
    }
    // Runs fill on the login dialog once it is showing; counts the dialogs seen.
    void whenDialogShows(std::function<void(TLoginForm&)> fill)
    {
        // Queued before FormShow, so it fires once the modal dialog's event loop is running; an
        // ASSERT failure inside the lambda returns only from the lambda, and fill is then never
        // called.
        QTimer::singleShot(0, [this, fill] {
            auto* d = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
            // Falls back to the LoginForm pointer when the active modal widget is not a
            // TLoginForm.
            if (!d) d = LoginForm;
            ASSERT_NE(d, nullptr);
            ++dialogs;
            fill(*d);
        });
    }
    // Should a login dialog show, counts it and cancels it.
    void cancelAnyDialog()
    {
        // Nothing happens unless a login dialog is the active modal widget, so dialogs stays 0
        // when the start ends without showing one; if one does appear, it is cancelled rather than
        // left blocking.
        QTimer::singleShot(0, [this] {
            if (auto* d = qobject_cast<TLoginForm*>(QApplication::activeModalWidget())) {
                ++dialogs;
                d->CancelBtn->click();
            }
        });
    }
    test::TempHome home;
    test::RecordingPrompt prompt;
    Credentials admin;
    QString autoLogin;
    // Counts across both helpers and across every start within one test.
    int dialogs = 0;
};

TEST_F(FirstShow, AdministratorLogsInRemembersAndNextStartSkipsTheDialog)
{
    {
        TMainForm w;
        whenDialogShows([this](TLoginForm& d) {
            d.UsernameComboBox->setEditText(admin.UserName);
            d.PasswordEdit->setText(admin.Password);
            d.RememberPasswordCheckBox->setChecked(true);
            d.OkBtn->click();
        });
        w.FormShow();
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(w.LoggedIn);
        // In the prepared installation the administrator has PersonnelID 1 and AccessLevel 0.
        EXPECT_EQ(w.Context().PersonnelID, 1);
        EXPECT_EQ(w.Context().AccessLevel, 0);
        EXPECT_TRUE(w.TaskTimer->isActive());
        w.FormClose();
        EXPECT_FALSE(w.Context().AutoLoginFile);
    }
    // The remembered login is on disk once the first window is gone, and the second start reads
    // it.
    EXPECT_EQ(QFileInfo(autoLogin).size(), 544);
    {
        // No answer is queued for this start, so it has to log in without showing the dialog.
        TMainForm w;
        w.FormShow();
        EXPECT_EQ(dialogs, 1);  // no second dialog
        EXPECT_TRUE(w.LoggedIn);
        EXPECT_EQ(w.Context().PersonnelID, 1);
        w.FormClose();
    }
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(FirstShow, DamagedRememberedLoginShowsTheDialogAndCancelEndsTheProgram)
{
    // Writes 11 bytes that cannot be read as a remembered login.
    QFile f(autoLogin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a login");
    f.close();
    TMainForm w;
    whenDialogShows([](TLoginForm& d) { d.CancelBtn->click(); });
    w.FormShow();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(w.LoggedIn);
    // -1 is the PersonnelID left when no one has logged in.
    EXPECT_EQ(w.Context().PersonnelID, -1);
    EXPECT_FALSE(w.TaskTimer->isActive());
    QApplication::processEvents();  // the close that the failed login posted
    EXPECT_TRUE(w.isClosed());
    // 11 is the length of "not a login", so cancelling neither rewrote nor removed the file.
    EXPECT_EQ(QFileInfo(autoLogin).size(), 11);  // left as it was
}

TEST_F(FirstShow, AMainDatabaseThatCannotServeIsToldOnceAndTheProgramEnds)
{
    const QString settings = settingsFilePath();
    const QString mainDb = joinPath(LoadSettingsFile(settings).Database, "tavo_field.db");
    QFile settingsFile(settings);
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    // Snapshot taken before anything is spoiled, so each case can show that the failed start left
    // the settings unchanged.
    const QByteArray settingsBefore = settingsFile.readAll();
    settingsFile.close();
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"random bytes",
         [&] {
             QFile f(mainDb);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             QByteArray junk(4096, '\0');
             // Fills the file with 4096 bytes from a fixed formula, so every run writes the same
             // non-database content.
             for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 31 + 7) % 253);
             f.write(junk);
         }},
        {"no file", [&] { QFile::remove(mainDb); }},
    };
    // The cases run in order on shared files: the second removes the file the first spoiled.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.spoil();
        // Cleared so each case counts only its own message; dialogs is not reset, so 0 means no
        // case showed a dialog.
        prompt.clear();
        TMainForm w;
        cancelAnyDialog();
        w.FormShow();
        QApplication::processEvents();  // the close that the start posted
        EXPECT_EQ(dialogs, 0);          // no login that cannot succeed
        EXPECT_FALSE(w.LoggedIn);
        EXPECT_TRUE(w.isClosed());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(mainDb)) << prompt.records[0].text.toStdString();
        EXPECT_TRUE(prompt.records[0].text.contains("ends now"));
        ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(settingsFile.readAll(), settingsBefore);
        settingsFile.close();
    }
}

TEST_F(FirstShow, ARememberedLoginThatFailsIsReplacedByTheNextRemember)
{
    const SPrefs prefs = LoadSettingsFile(settingsFilePath());
    // The file is written with the original password, which the update below makes wrong, so the
    // next start's remembered login fails.
    ASSERT_EQ(rememberLogin(autoLogin, autoLoginKey(prefs), admin), RememberResult::Written);
    {
        // The administrator's password is changed in the personnel list.
        db::Connection c;
        // The block limits the connection's lifetime to this update, ending it before any main
        // window starts.
        c.open(joinPath(prefs.Database, "tavo_field.db"));
        c.execute("UPDATE LKP_Personnel SET Password = ?1 WHERE Username = ?2",
                  {hashPassword("changed pw"), admin.UserName});
    }
    const auto loginWith = [this](const QString& password) {
        whenDialogShows([this, password](TLoginForm& d) {
            d.UsernameComboBox->setEditText(admin.UserName);
            d.PasswordEdit->setText(password);
            d.RememberPasswordCheckBox->setChecked(true);
            d.OkBtn->click();
        });
    };
    // Each call builds, starts and closes a fresh main window, as separate program runs would.
    const auto start = [](bool expectLogin) {
        TMainForm w;
        w.FormShow();
        EXPECT_EQ(w.LoggedIn, expectLogin);
        w.FormClose();
    };
    loginWith("changed pw");
    // The stale remembered login falls back to the dialog, and the failure is not reported (no
    // message below); remembering again replaces the file.
    start(true);
    EXPECT_EQ(dialogs, 1);
    start(true);  // the replaced file logs in without the dialog
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(prompt.records.empty());

    // A damaged file is told once; the next remember replaces it.
    QFile f(autoLogin);
    // Truncating leaves an empty file, which is treated as damaged rather than as a wrong
    // password.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    loginWith("changed pw");
    start(true);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, damagedRememberedLoginText(autoLogin));
    start(true);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(prompt.records.size(), 1u);
    // The damaged file has been replaced by a full remembered login again.
    EXPECT_EQ(QFileInfo(autoLogin).size(), 544);
}

TEST_F(FirstShow, APersonnelListWithoutALoginAccountIsToldAndTheProgramEnds)
{
    {
        db::Connection c;
        c.open(joinPath(LoadSettingsFile(settingsFilePath()).Database, "tavo_field.db"));
        // With every password empty, no account can log in, so the start reports
        // kNoLoginAccountText and closes without showing the dialog.
        c.execute("UPDATE LKP_Personnel SET Password = ''");  // as a list import from elsewhere might leave it
    }
    TMainForm w;
    cancelAnyDialog();
    w.FormShow();
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(w.LoggedIn);
    EXPECT_TRUE(w.isClosed());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, kNoLoginAccountText);
}

}  // namespace

