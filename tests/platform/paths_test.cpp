/*
 * Tests the path helpers: the settings, database and datastore locations under a temporary home,
 * separator handling in joinPath, the permissions of a private folder, and how outside file names
 * are cut to a base name or refused.
 */
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace tavo;

TEST(Paths, FoldersFollowTheXdgVariables)
{
    test::TempHome home;
    EXPECT_EQ(settingsFilePath(), home.path() + "/config/VESK/TAVO-Rurir/Settings.ini");
    EXPECT_EQ(defaultDatabaseFolder(), home.path() + "/data/VESK/TAVO_Lab/Database");
    EXPECT_EQ(defaultDatastoreFolder(), home.path() + "/data/VESK/TAVO_Lab/Datastore");
    // Backslashes in both parts come out as forward slashes.
    EXPECT_EQ(joinPath("a\\b", "COCs\\Lab\\x.xlsx"), "a/b/COCs/Lab/x.xlsx");
    ASSERT_TRUE(ensurePrivateFolder(settingsFolder()));
    // Only the group and other read bits are checked, so the owner's own bits may be anything.
    EXPECT_EQ(QFileInfo(settingsFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(Paths, OutsideNamesStayInsideTheirFolder)
{
    struct {
        const char* name;
        const char* base;  // nullptr: refused
    } cases[] = {
        {"file.xml", "file.xml"}, {"../../etc/passwd", "passwd"}, {"c:\\x\\y.xml", "y.xml"},
        {"..", nullptr},          {"", nullptr},                  {"a\nb", nullptr},
        {"dir/", nullptr},
    };
    for (const auto& c : cases) {
        // The last part after either kind of separator is kept, so "c:\\x\\y.xml" gives "y.xml".
        auto b = safeBaseName(c.name);
        if (c.base) EXPECT_EQ(b, QString(c.base)) << c.name;
        else EXPECT_FALSE(b) << c.name;
    }
    EXPECT_EQ(pathInside("/data/Projects", "P1_PN_Site.db"), QString("/data/Projects/P1_PN_Site.db"));
    EXPECT_FALSE(pathInside("/data/Projects", "../tavo_field.db"));
    // Refused because it climbs above the folder.
    EXPECT_FALSE(pathInside("/data/Projects", "x/../../y.db"));
    // Refused because "." names the folder itself.
    EXPECT_FALSE(pathInside("/data/Projects", "."));
}
