#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/MainForm.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/MainListForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

using namespace tavo;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureApplication();
    }
    // A new installation whose user is remembered, so the first show logs
    // in without the dialog.
    void prepareRemembered()
    {
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        const SPrefs p = LoadSettingsFile(settingsFilePath());
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                  {hashPassword("pw")});
        ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
    }
    test::TempHome home;
    test::RecordingPrompt prompt;
};

TEST_F(MainFormTest, StartsWithItsChildWindowsAndWritesSettingsOnClose)
{
    prepareRemembered();
    {
        TMainForm form;
        form.showMaximized();
        QTest::qWait(50);  // the first show runs from the event loop
        EXPECT_TRUE(form.windowTitle().startsWith("TAVO Rurir"));
        EXPECT_EQ(form.Workspace->subWindowList().size(), 3);
        EXPECT_EQ(form.Context().CurrentView, 2);  // ShowTasks is on by default
        EXPECT_TRUE(form.TasksForm->Timer->isActive());
        EXPECT_TRUE(form.TaskTimer->isActive());
        EXPECT_EQ(form.TaskTimer->interval(), 10 * 60000);
        EXPECT_TRUE(form.Context().Database.isOpen());
        EXPECT_EQ(form.Context().PersonnelID, 99);
        EXPECT_EQ(form.Context().AccessLevel, 1);
        form.close();
        EXPECT_TRUE(form.Closing);
        EXPECT_FALSE(form.Context().Database.isOpen());
    }
    const SPrefs saved = LoadSettingsFile(settingsFilePath());
    EXPECT_TRUE(saved.TaskViewState.startsWith("NumCol6#")) << saved.TaskViewState.toStdString();
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(MainFormTest, ProjectsListFirstWhenTasksAreOff)
{
    prepareRemembered();
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.ShowTasks = false;
    p.TaskInterval = 0;
    SaveSettingsFile(settingsFilePath(), p);
    TMainForm form;
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.Context().CurrentView, 0);
    EXPECT_EQ(form.MainListForm->ShownKind(), TMainListForm::kProjects);
    EXPECT_FALSE(form.TaskTimer->isActive());  // an interval of 0 stops the timer
    form.close();
}

}  // namespace

namespace {

TEST_F(MainFormTest, ReopensTheLastProjectOrFallsBackWhenItCannotOpen)
{
    prepareRemembered();
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.OpenLastProject = true;
    p.LastProjectID = "P1";
    SaveSettingsFile(settingsFilePath(), p);
    {
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('p1', 'Lower'), ('P1', 'North Pit')");
    }
    // The project's file does not exist yet: told once, then the Tasks window.
    {
        TMainForm form;
        form.show();
        QTest::qWait(50);
        EXPECT_EQ(form.Context().CurrentView, 2);
        EXPECT_FALSE(form.Context().ProjectOpen);
        EXPECT_EQ(prompt.records.size(), 1u);
        form.close();
    }
    db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
    prompt.clear();
    TMainForm form;
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.Context().CurrentView, 1);  // the map of P1, matched case-sensitively
    EXPECT_TRUE(form.Context().ProjectOpen);
    EXPECT_EQ(form.Context().CurrentHeader.ProjectName, "North Pit");
    EXPECT_TRUE(prompt.records.empty());
    form.close();
}

}  // namespace
