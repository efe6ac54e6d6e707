// The Preferences take over no Database folder that another program works
// on; one that is free becomes this program's.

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

}  // namespace
}  // namespace tavo
