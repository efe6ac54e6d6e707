// The Preferences take over no Database folder or Datastore that another
// program works on; one that is free becomes this program's.

#include "app/forms/PreferencesForm.h"

#include "platform/db/Schema.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

namespace tavo {
namespace {

TEST(PreferencesDatabaseFolder, AFolderAnotherProgramWorksOnIsRefusedNamingItAndAFreeOneIsTaken)
{
    test::ensureApplication();
    test::RecordingPrompt prompt;
    QTemporaryDir home;
    const QString own = home.filePath("Database"), shared = home.filePath("Shared");
    for (const QString& folder : {own, shared}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        db::createDatabase(folder + "/tavo_field.db", db::SchemaKind::Main);
    }
    test::OtherProgram other(shared);
    ASSERT_TRUE(other.holds());

    TPreferencesForm d;
    d.Prefs.Database = own;
    d.Prefs.Datastore = home.path();
    d.FormActivate();
    d.DatabaseDirectoryEdit->setText(shared);
    d.OkBtnClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Prefs.Database, own);
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_TRUE(prompt.last()->text.contains(shared)) << prompt.last()->text.toStdString();
    EXPECT_TRUE(prompt.last()->text.contains(QString("process %1").arg(other.pid()))) << prompt.last()->text.toStdString();

    // That program ended: the folder is free and becomes this program's.
    other.end();
    d.OkBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Prefs.Database, shared);
    EXPECT_FALSE(test::OtherProgram(shared).holds());
}

// The Datastore is a setting of its own: another installation may share it
// and not the Database folder. The new one is claimed when the Preferences
// take it, as the program's start claims it.
TEST(PreferencesDatabaseFolder, ADatastoreAnotherProgramWorksOnIsRefusedNamingItAndAFreeOneIsTaken)
{
    test::ensureApplication();
    test::RecordingPrompt prompt;
    QTemporaryDir home;
    const QString own = home.filePath("Datastore"), shared = home.filePath("SharedStore");
    for (const QString& folder : {own, shared}) ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(home.filePath("Database")));
    db::createDatabase(home.filePath("Database/tavo_field.db"), db::SchemaKind::Main);
    test::OtherProgram other(shared, DataFolder::Datastore);
    ASSERT_TRUE(other.holds());

    TPreferencesForm d;
    d.Prefs.Database = home.filePath("Database");
    d.Prefs.Datastore = own;
    d.FormActivate();
    d.DatastoreDirectoryEdit->setText(shared);
    d.OkBtnClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Prefs.Datastore, own);
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_TRUE(prompt.last()->text.contains("The Datastore\n  " + shared)) << prompt.last()->text.toStdString();
    EXPECT_TRUE(prompt.last()->text.contains(QString("process %1").arg(other.pid()))) << prompt.last()->text.toStdString();

    other.end();
    d.OkBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Prefs.Datastore, shared);
    EXPECT_FALSE(test::OtherProgram(shared, DataFolder::Datastore).holds());
}

}  // namespace
}  // namespace tavo
