// A save that the file or its disk refuses is told in the user's words,
// naming the file or folder and what to do, leaves the database as it was,
// and the next save works once the cause is gone.

#include "data/SaveChain.h"

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Station.h"
#include "data/Task.h"
#include "lists/TAVOLists.h"

#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace tavo {
namespace {

// Counts TA_Sample rows through a separate read-only connection, so the check sees only what
// reached the file. Callers close their own connection first.
std::int64_t samples(const QString& path)
{
    db::Connection c;
    c.open(path, db::Connection::Mode::ReadOnly);
    return std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM TA_Sample"));
}

// Runs a save chain with one step named "SaveSample()", which inserts a sample for project P1 with
// the given USID and comments. The chain's result is returned, and the tests expect false when the
// file or its disk refuses the insert.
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
    // Two cases: the file is made unwritable before the connection opens it, or after it is
    // already open.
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
        // Skipped rather than failed where the file system cannot take away write access.
        // GTEST_SKIP also ends the loop.
        if (!unwritable.made()) GTEST_SKIP() << "this file system cannot make a file unwritable";
        if (k.beforeOpening) c.open(path);

        // The refused save must produce exactly one warning. It starts with the full file path and
        // the action to take, and it never shows the raw "Error in method" wording.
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
        // Prompts are cleared so that the retry is checked to raise none.
        prompt.clear();
        EXPECT_TRUE(saveSample(c, "1_1"));
        // If a prompt does appear, its text is streamed into the failure message.
        EXPECT_TRUE(prompt.records.empty()) << prompt.records[0].text.toStdString();
        c.close();
        // Exactly one row is in the file, the retry's. The refused insert left nothing behind, and
        // the file passes its integrity check.
        EXPECT_EQ(samples(path), 1);
        EXPECT_EQ(test::integrity(path), "ok");
    }
}

// Every kind of saver meets the same unwritable folder and must tell it in the same words.
TEST(SaveFailures, AFolderThatCannotBeWrittenIsNamedWithWhatToDoByEverySaveAndTheNextSaveWorksOnceItIsWritable)
{
    // The journal of a write is made beside the database: a folder that
    // refuses new files stops every save, though the files are writable.
    QTemporaryDir dir;
    // Both databases sit in the one temporary folder, so making that folder unwritable blocks
    // saves on either connection.
    const QString projectPath = test::makeDatabase(dir, db::SchemaKind::Project, "1_PN_North Pit.db");
    const QString mainPath = test::makeDatabase(dir, db::SchemaKind::Main, "tavo_field.db");
    AppContext ctx;
    ctx.Database.open(mainPath);
    db::Connection& project = ctx.ProjectDatabase;
    project.open(projectPath);
    TAVO_Project header;
    header.ProjectID = "P1";
    header.ProjectName = "North Pit";
    Project opened(project, dir.path(), header);
    LabResultList labs(project);
    TAVOLists lists(ctx.Database);
    // One personnel entry, ID 1 and username "ann", which the personnel case below saves back.
    lists.Personnel.resize(1);
    lists.Personnel[0].PersonnelID = 1;
    lists.Personnel[0].Username = "ann";

    SAMPLESPACE::TSampleData sampleData;
    sampleData.USID = "1_1";
    SAMPLESPACE::TStationData stationData;
    stationData.StationID = "1_1";
    TLabData labData;
    labData.LabSampleID = "-1_1";
    SAMPLESPACE::TTaskData taskData;
    taskData.ScheduleID = 12;
    // Nine savers, each writing through the project or the main connection. Each must give the
    // folder message, fail, then succeed once the folder is writable again.
    const struct {
        const char* saver;
        std::function<bool()> save;
    } cases[] = {
        {"sample", [&] { return test::save(Sample(project, header, sampleData)); }},
        {"station", [&] { return test::save(Station(project, "P1", stationData)); }},
        {"lab analysis", [&] { return test::save(LabResult(&labs, labData)); }},
        {"task", [&] { return test::save(Task(ctx.Database, taskData)); }},
        {"list", [&] { return lists.SaveShippingMethods({}, TStrings{"Courier"}); }},
        {"personnel", [&] { return lists.SavePersonnel({}, TPersonnel(lists.Personnel)); }},
        {"project header", [&] { return ctx.SaveProject(header); }},
        {"project attributes", [&] { return opened.SaveProjectAttributes(); }},
        {"a write whose failure is caught as any exception",
         [&] {
             // A bare transaction whose exception goes to ShowClassErrorMessage. It shows that the
             // folder wording also comes through that path, not only through the save chain.
             try {
                 db::Transaction tx(project);
                 project.execute("INSERT INTO TA_Sample (ProjectID, USID) VALUES ('P1', '1_9')");
                 tx.commit();
                 return true;
             } catch (const std::exception& e) {
                 ShowClassErrorMessage("SaveTask()", e);
                 return false;
             }
         }},
    };
    test::RecordingPrompt prompt;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.saver);
        // The folder is made unwritable anew for each case and released within it, so each saver
        // meets the refusal on its own.
        test::Unwritable folder(dir.path());
        // GTEST_SKIP inside the loop ends the whole test, not just this case.
        if (!folder.made()) GTEST_SKIP() << "this file system cannot make a folder unwritable";
        prompt.clear();
        EXPECT_FALSE(k.save());
        ASSERT_EQ(prompt.records.size(), 1u);
        const QString told = prompt.records[0].text;
        // The message names the folder that holds the project file, taken as an absolute path.
        EXPECT_TRUE(told.startsWith("The folder " + QFileInfo(projectPath).absolutePath() + " cannot be written"))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Make the folder writable and save again.")) << told.toStdString();
        EXPECT_TRUE(told.contains("your edits are still in the editor")) << told.toStdString();
        EXPECT_FALSE(told.contains("Error in method")) << told.toStdString();
        // Neither the raw method-error prefix nor the database's own "unable to open" text may
        // reach the user.
        EXPECT_FALSE(told.contains("unable to open")) << told.toStdString();
        EXPECT_EQ(prompt.records[0].caption, kApplicationTitle);
        EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Warning);

        // Writable again: the same connections save, nothing reopened.
        folder.release();
        prompt.clear();
        // The same saver succeeds on the same open connections once the folder is writable again.
        EXPECT_TRUE(k.save());
        EXPECT_TRUE(prompt.records.empty()) << prompt.records[0].text.toStdString();
    }
    ctx.Database.close();
    project.close();
    // After all the cases both connections are closed, and both files must pass the integrity
    // check.
    EXPECT_EQ(test::integrity(projectPath), "ok");
    EXPECT_EQ(test::integrity(mainPath), "ok");
}

// A full disk is imitated by capping the database's page count. The save must fail with a plain
// message and leave the file as it was.
TEST(SaveFailures, AFullDiskIsToldAsSuchNamingTheFolderAndTheRecordStaysUnsaved)
{
    QTemporaryDir dir;
    const QString path = test::makeDatabase(dir, db::SchemaKind::Project, "1_PN_North Pit.db");
    test::RecordingPrompt prompt;
    db::Connection c;
    c.open(path);
    // One sample is committed first, so the file already holds its pages when the cap is set.
    ASSERT_TRUE(saveSample(c, "1_1"));
    // No page beyond those the file has: the next page it needs is refused
    // as a full disk refuses it.
    const auto pages = std::get<std::int64_t>(*c.scalar("PRAGMA page_count"));
    // Caps the database at the page count it already has, so any write that needs one more page is
    // refused.
    c.execScript(QString("PRAGMA max_page_count = %1").arg(pages));

    // A 200000-character comment cannot fit in the existing pages, so this insert needs new ones
    // and is refused.
    EXPECT_FALSE(saveSample(c, "1_2", QString(200000, 'w')));
    ASSERT_EQ(prompt.records.size(), 1u);
    const QString told = prompt.records[0].text;
    EXPECT_TRUE(told.startsWith("The disk holding " + QFileInfo(path).absolutePath() + " is full.")) << told.toStdString();
    EXPECT_TRUE(told.contains("The record was not saved; your edits are still in the editor.")) << told.toStdString();
    // The database's own "full" text is replaced by the message above, never shown as it is.
    EXPECT_FALSE(told.contains("database or disk is full")) << told.toStdString();
    c.close();
    // Still one row: the refused insert was rolled back.
    EXPECT_EQ(samples(path), 1);
    EXPECT_EQ(test::integrity(path), "ok");
}

}  // namespace
}  // namespace tavo
