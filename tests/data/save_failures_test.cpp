// A save that the file or its disk refuses is told in the user's words,
// naming the file or folder and what to do, leaves the database as it was,
// and the next save works once the cause is gone.

#include "data/SaveChain.h"

#include "support/TestSupport.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace tavo {
namespace {

std::int64_t samples(const QString& path)
{
    db::Connection c;
    c.open(path, db::Connection::Mode::ReadOnly);
    return std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM TA_Sample"));
}

bool saveSample(db::Connection& c, const QString& usid, const QString& comments = "Weather: fair")
{
    return store::runSaveChain(c, {{"SaveSample()", [&] {
                                        c.execute("INSERT INTO TA_Sample (ProjectID, USID, FieldComments) VALUES "
                                                  "('P1', ?1, ?2)",
                                                  {usid, comments});
                                    }}});
}

TEST(SaveFailures, AReadOnlyProjectFileIsNamedWithWhatToDoAndTheNextSaveWorksOnceItIsWritable)
{
    const struct {
        const char* when;
        bool beforeOpening;  // else while the project is open
    } cases[] = {{"before the project is opened", true}, {"while the project is open", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.when);
        // A mode does not stop a file already open for writing; the
        // attribute does.
        if (!k.beforeOpening && ::geteuid() != 0) continue;
        QTemporaryDir dir;
        const QString path = test::makeDatabase(dir, db::SchemaKind::Project, "1_PN_North Pit.db");
        test::RecordingPrompt prompt;
        db::Connection c;
        if (!k.beforeOpening) c.open(path);
        test::Unwritable unwritable(path);
        if (!unwritable.made()) GTEST_SKIP() << "this file system cannot make a file unwritable";
        if (k.beforeOpening) c.open(path);

        EXPECT_FALSE(saveSample(c, "1_1"));
        ASSERT_EQ(prompt.records.size(), 1u);
        const QString told = prompt.records[0].text;
        EXPECT_TRUE(told.startsWith(path + " is read-only: make it writable and save again.")) << told.toStdString();
        EXPECT_TRUE(told.contains("your edits are still in the editor")) << told.toStdString();
        EXPECT_FALSE(told.contains("Error in method")) << told.toStdString();
        EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Warning);

        // Writable again: the same connection saves, without the project
        // being closed and opened.
        unwritable.release();
        prompt.clear();
        EXPECT_TRUE(saveSample(c, "1_1"));
        EXPECT_TRUE(prompt.records.empty()) << prompt.records[0].text.toStdString();
        c.close();
        EXPECT_EQ(samples(path), 1);
        EXPECT_EQ(test::integrity(path), "ok");
    }
}

TEST(SaveFailures, AFullDiskIsToldAsSuchNamingTheFolderAndTheRecordStaysUnsaved)
{
    QTemporaryDir dir;
    const QString path = test::makeDatabase(dir, db::SchemaKind::Project, "1_PN_North Pit.db");
    test::RecordingPrompt prompt;
    db::Connection c;
    c.open(path);
    ASSERT_TRUE(saveSample(c, "1_1"));
    // No page beyond those the file has: the next page it needs is refused
    // as a full disk refuses it.
    const auto pages = std::get<std::int64_t>(*c.scalar("PRAGMA page_count"));
    c.execScript(QString("PRAGMA max_page_count = %1").arg(pages));

    EXPECT_FALSE(saveSample(c, "1_2", QString(200000, 'w')));
    ASSERT_EQ(prompt.records.size(), 1u);
    const QString told = prompt.records[0].text;
    EXPECT_TRUE(told.startsWith("The disk holding " + QFileInfo(path).absolutePath() + " is full.")) << told.toStdString();
    EXPECT_TRUE(told.contains("The record was not saved; your edits are still in the editor.")) << told.toStdString();
    EXPECT_FALSE(told.contains("database or disk is full")) << told.toStdString();
    c.close();
    EXPECT_EQ(samples(path), 1);
    EXPECT_EQ(test::integrity(path), "ok");
}

}  // namespace
}  // namespace tavo
