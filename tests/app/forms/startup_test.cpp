// The order of the start as the user sees it: the empty frame is painted
// first, then the login, then the projects and the reopened project behind a
// wait cursor and a status text; nothing of a project before the login.

#include "app/Login.h"
#include "app/forms/LoginForm.h"
#include "app/forms/MainForm.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace tavo;

namespace {

// What the screen showed at one moment of the start.
struct Moment {
    QString what;         // "dialog", "message: <text>", "status: <text>"
    int framePaints = 0;  // paints of the frame's workspace until then
    bool childShown = false;
    bool waitCursor = false;
    bool loggedIn = false;
};

class StartOrderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    // Watches the frame: its workspace's paints, the status texts painted,
    // the messages told and the login dialog.
    struct Watch : QObject, test::RecordingPrompt {
        TMainForm* form = nullptr;
        int paints = 0;
        std::vector<Moment> moments;
        QString password = "pw";

        void note(const QString& what)
        {
            Moment m{what, paints, false, false, form->Context().PersonnelID != -1};
            for (QMdiSubWindow* w : form->Workspace->subWindowList()) m.childShown = m.childShown || w->isVisible();
            const QCursor* c = QApplication::overrideCursor();
            m.waitCursor = c && c->shape() == Qt::WaitCursor;
            moments.push_back(m);
        }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Paint) return false;
            if (o == form->Workspace->viewport()) ++paints;
            else if (auto* bar = qobject_cast<QStatusBar*>(o); bar && !bar->currentMessage().isEmpty())
                if (moments.empty() || moments.back().what != "status: " + bar->currentMessage())
                    note("status: " + bar->currentMessage());
            return false;
        }
        void message(const QString& text, const QString& caption, Icon icon) override
        {
            note("message: " + text.left(30));
            RecordingPrompt::message(text, caption, icon);
        }
        void watch(TMainForm& f)
        {
            form = &f;
            f.Workspace->viewport()->installEventFilter(this);
            f.statusBar()->installEventFilter(this);
            // The login dialog, when it asks, logs the tester in.
            auto* poll = new QTimer(this);
            QObject::connect(poll, &QTimer::timeout, this, [this, poll] {
                auto* d = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
                if (!d) return;
                poll->stop();
                note("dialog");
                d->UsernameComboBox->setEditText("tester");
                d->PasswordEdit->setText(password);
                d->OkBtn->click();
            });
            poll->start(5);
        }
    };

    // Starts a main window as the program does (or made whole, as the
    // tests make it) and waits for its first view.
    void start(Watch& watch, TMainForm::Build build = TMainForm::Build::FrameFirst)
    {
        TMainForm form(nullptr, build);
        watch.watch(form);
        // A frame made first has nothing else until it has painted.
        EXPECT_EQ(form.TasksForm == nullptr, build == TMainForm::Build::FrameFirst);
        form.showMaximized();
        for (int i = 0; i < 500 && !form.LoggedIn && !form.isClosed(); ++i) QTest::qWait(10);
        QTest::qWait(20);
        ASSERT_TRUE(form.LoggedIn);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy state ends with the start";
        EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
        form.close();
    }

    test::TempHome home;
};

TEST_F(StartOrderTest, TheFramePaintsFirstAndTheProjectComesAfterTheLoginBehindTheBusyState)
{
    ASSERT_TRUE(test::prepareRememberedUser(1));
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.OpenLastProject = true;
    p.LastProjectID = "P1";
    SaveSettingsFile(settingsFilePath(), p);
    const QString autoLogin = autoLoginPath(p);
    const QString projectFile = joinPath(p.Database, "Projects/P1_PN_North Pit.db");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The moments expected, in order, by the start of their text.
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"remembered login, project reopened", [] {}, {"status: Starting...", "status: Opening project P1..."}},
        {"login dialog, project reopened",
         [&] { QFile::remove(autoLogin); },
         {"dialog", "status: Starting...", "status: Opening project P1..."}},
        // The remembered login no longer matches: the project is read
        // while it is checked, but its failure is told after the login.
        {"remembered login refused, project file gone",
         [&] {
             QFile::remove(autoLogin);
             ASSERT_EQ(rememberLogin(autoLogin, autoLoginKey(p), {"tester", "old pw"}), RememberResult::Written);
             ASSERT_TRUE(QFile::remove(projectFile));
         },
         {"status: Starting...", "dialog", "message: ", "status: Starting..."}},
    };
    for (const auto build : {TMainForm::Build::FrameFirst, TMainForm::Build::Whole}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(build == TMainForm::Build::Whole ? "made whole" : "frame first");
            QFile::remove(autoLogin);
            ASSERT_EQ(rememberLogin(autoLogin, autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
            k.arrange();
            Watch watch;
            start(watch, build);
            std::vector<QString> seen;
            for (const Moment& m : watch.moments) {
                seen.push_back(m.what);
                // The frame was on screen before anything else happened.
                EXPECT_GT(m.framePaints, 0) << m.what.toStdString();
                if (m.what == "dialog") {
                    EXPECT_FALSE(m.childShown) << "nothing stands behind the login dialog";
                    EXPECT_FALSE(m.waitCursor) << "the dialog takes input";
                }
                if (m.what.startsWith("status: ")) EXPECT_TRUE(m.waitCursor) << m.what.toStdString();
                // Nothing of the project before the login.
                if (m.what.startsWith("message: ") || m.what.contains("P1")) EXPECT_TRUE(m.loggedIn) << m.what.toStdString();
            }
            EXPECT_EQ(seen.size(), k.expected.size()) << QStringList(seen.begin(), seen.end()).join(" | ").toStdString();
            for (size_t i = 0; i < std::min(seen.size(), k.expected.size()); ++i)
                EXPECT_TRUE(seen[i].startsWith(k.expected[i])) << seen[i].toStdString();
            if (!QFile::exists(projectFile)) db::createDatabase(projectFile, db::SchemaKind::Project);
        }
    }
}

// With TAVO_STARTUP_TRACE the start writes its marks, in order.
TEST_F(StartOrderTest, TheTraceFileGetsTheMarksOfTheStartInOrder)
{
    ASSERT_TRUE(test::prepareRememberedUser(1));
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.OpenLastProject = true;
    p.LastProjectID = "P1";
    SaveSettingsFile(settingsFilePath(), p);
    const QString trace = home.path() + "/trace.txt";
    qputenv("TAVO_STARTUP_TRACE", QFile::encodeName(trace));
    Watch watch;
    start(watch);
    qunsetenv("TAVO_STARTUP_TRACE");
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList names;
    qint64 last = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        names << QString::fromLatin1(parts[0]);
        EXPECT_GE(parts[1].toLongLong(), last);
        last = parts[1].toLongLong();
    }
    EXPECT_EQ(names.join(' '), "first-frame project-read login-done project-shown");
}

}  // namespace
