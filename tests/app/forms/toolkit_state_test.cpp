// Qt's file dialog remembers its state in a folder of the program's own, and
// nowhere else: a user's file linked at the name Qt would write beside the
// program's settings stays as it was, and a link or a file in the place of
// the program's own folder keeps Qt from writing anything.

#include "platform/fs/Paths.h"
#include "platform/fs/ToolkitState.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

using namespace tavo;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void useAFileDialog(const QString& folder)
{
    QFileDialog dialog(nullptr, "Open", folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder);
}

TEST(ToolkitState, QtsFileDialogKeepsItsStateInTheProgramsOwnFolder)
{
    test::ensureApplication();
    struct Case {
        const char* name;
        bool ownFolderStandsInTheWay;  // a link to the user's folder in the place of "Qt"
    };
    for (const Case c : {Case{"the program's folder made", false}, Case{"a link in its place", true}}) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        ASSERT_TRUE(ensurePrivateFolder(settingsFolder()));
        const QString notes = home.file("notes.txt");
        {
            QFile f(notes);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's notes\n");
        }
        // Where Qt writes by default, and in the program's settings folder:
        // links to the user's notes.
        for (const QString& at : {configHome() + "/QtProject.conf", settingsFolder() + "/QtProject.conf"})
            ASSERT_TRUE(QFile::link(notes, at));
        const QString userFolder = home.file("user folder");
        ASSERT_TRUE(QDir().mkpath(userFolder));
        if (c.ownFolderStandsInTheWay) ASSERT_TRUE(QFile::link(userFolder, toolkitStateFolder()));

        QString problem;
        EXPECT_EQ(keepToolkitStateInOwnFolder(&problem), !c.ownFolderStandsInTheWay);
        EXPECT_EQ(problem.isEmpty(), !c.ownFolderStandsInTheWay);
        useAFileDialog(home.path());

        EXPECT_EQ(contentOf(notes), QByteArray("the user's notes\n"));
        EXPECT_TRUE(QDir(userFolder).isEmpty());
        if (!c.ownFolderStandsInTheWay)
            EXPECT_TRUE(QFileInfo(toolkitStateFolder() + "/QtProject.conf").isFile());
    }
}

}  // namespace
