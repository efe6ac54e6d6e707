/*
 * Tests that lab analyses written through LabResultList and LabResult land in the four lab tables
 * column by column and read back equal. It also checks that saves, deletes and detail loads either
 * finish whole or leave both the database and the object as they were. Each test builds a record
 * with fullLab, saves it through a list, then looks at the stored rows with the fixture's
 * plain-SQL helpers rather than the data classes. Faults come from triggers set by refuse or from
 * dropped columns, and the RecordingPrompt shows what the user would be told. A last test checks
 * that a list load which throws keeps nothing, for lab results and samples alike.
 */
#include "DataFixture.h"

#include "data/LabResult.h"
#include "data/SampleList.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::test;

namespace {

// The tables one analysis spans; a dump over all of them shows whether a failed save or delete
// changed any row at all.
const std::vector<QString> kLabTables = {"TA_Lab", "TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"};

// Every member gets a value drawn from one counter that starts at prefix*1000, so no two members
// share a value and a column swapped with another shows up in a comparison. With prefix 1, LabID
// is 1001, RegID 1002, LimitID 1003 and USID "l1004"; d() yields values ending in .5.
TLabData fullLab(const QString& key, int prefix)
{
    int n = prefix * 1000;
    // All three lambdas bump the same n before using it, so the order of the assignments below
    // fixes every value, and texts, reals and integers never repeat within one record.
    auto t = [&]() { return QString("l%1").arg(++n); };
    auto d = [&]() { return ++n + 0.5; };
    auto i = [&]() { return ++n; };
    TLabData l;
    l.LabSampleID = key;
    l.LabID = i();
    l.RegID = i();
    l.LimitID = i();
    // Matches the ProjectID of the fixture's header, which every stored row is expected to carry.
    l.ProjectID = "P-7";
    // Leading zeros: the row check expects this back as the text "0042".
    l.SampleNumber = "0042";
    l.USID = t();
    l.LabReferenceID = t();
    l.DateAnalysed = d();
    l.Parameters = t();
    l.Sequence = t();
    l.Container = t();
    l.ContainerVolume = d();
    l.ContainerVolumeUnits = t();
    l.Preservative = t();
    l.COC = t();
    l.Matrix = t();
    l.ArrivalTemperature = d();
    l.ArrivalTemperatureUnits = t();
    auto& tr = l.Tracking;
    tr.DateShippedToLab = d();
    tr.DateReceivedByLab = d();
    tr.ShippingCompanyID = i();
    tr.MethodSent = t();
    tr.ShippingTrackingID = t();
    tr.DateAnalysisSent = d();
    tr.DateAnalysisReceived = d();
    tr.DateSampleStored = d();
    tr.StorageLocation = t();
    tr.StoragePeriodID = i();
    // A set flag is expected in the column as the integer 1.
    tr.Disposed = true;
    tr.DateSampleDisposed = d();
    tr.DisposalMethod = t();
    tr.ExtractionDate = d();
    auto& a = l.AccessRights;
    a.Restricted = true;
    // Restricted true and InheritFromSample false are stored as 1 and 0, so if the two columns
    // were swapped the row check would fail.
    a.InheritFromSample = false;
    a.RestrictionType = "Personnel";
    a.RestrictionLevel = t();
    // Two personnel entries, so each analysis has two rows in TA_LabAccessPersonnel; the delete
    // test counts on that.
    for (int k = 0; k < 2; ++k) {
        SPersonnel p;
        p.PersonnelID = i();
        p.FirstName = t();
        p.LastName = t();
        a.Personnel.push_back(p);
    }
    return l;
}

class LabResultTest : public ProjectDbTest {
protected:
    // Returns false when the list hands back no object or the save fails. The list is dropped on
    // return, so later reads in the test come from the database, not from this object.
    bool saveNew(const TLabData& l)
    {
        LabResultList list(db);
        LabResult* r = list.AddLabResult(l);
        return r && test::save(*r);
    }
};

TEST_F(LabResultTest, AnalysisRoundTripsAndEachValueSitsInTheColumnOfItsName)
{
    const TLabData l = fullLab("-3_1", 1);
    ASSERT_TRUE(saveNew(l));
    // Prefix 2 makes every value of the second analysis differ from the first, so a load that
    // mixed up the two rows would fail the comparison.
    ASSERT_TRUE(saveNew(fullLab("-3_2", 2)));

    LabResultList list(db);
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 2);
    LabResult* r = list.FindLabResult("-3_1");
    ASSERT_TRUE(r);
    // A list load reads only the main row, so Tracking stays at its default until LoadDetails is
    // called.
    EXPECT_FALSE(r->DetailsLoaded());
    EXPECT_EQ(r->GetData().Tracking, STracking{});
    ASSERT_TRUE(r->LoadDetails());
    const TLabData back = r->GetData();
    EXPECT_EQ(back.Tracking, l.Tracking);
    EXPECT_EQ(back.AccessRights, l.AccessRights);
    // The whole record is compared after its sections; the section checks give a readable failure
    // and this one catches any member they miss.
    EXPECT_TRUE(back == l);

    using I = std::int64_t;
    // expectRow also requires the table to have exactly as many columns as are listed, so an extra
    // column in the schema fails here too.
    expectRow("TA_Lab", "LabSampleID", "-3_1", {{"ProjectID", QString("P-7")},
                         {"LabID", I(*l.LabID)},
                         {"LabSampleID", l.LabSampleID},
                         {"SampleNumber", QString("0042")},
                         {"Matrix", l.Matrix},
                         {"USID", l.USID},
                         {"DateAnalysed", *l.DateAnalysed},
                         {"LabReferenceID", l.LabReferenceID},
                         {"Parameters", l.Parameters},
                         {"RegID", I(*l.RegID)},
                         {"LimitID", I(*l.LimitID)},
                         {"Sequence", l.Sequence},
                         {"Container", l.Container},
                         {"ContainerVolume", *l.ContainerVolume},
                         {"ContainerVolumeUnits", l.ContainerVolumeUnits},
                         {"ArrivalTemperature", *l.ArrivalTemperature},
                         {"ArrivalTemperatureUnits", l.ArrivalTemperatureUnits},
                         {"Preservative", l.Preservative},
                         {"COC", l.COC}});
    const auto& tr = l.Tracking;
    expectRow("TA_LabTracking", "LabSampleID", "-3_1", {{"ProjectID", QString("P-7")},
                                 {"LabSampleID", l.LabSampleID},
                                 {"DateShippedToLab", *tr.DateShippedToLab},
                                 {"DateReceivedByLab", *tr.DateReceivedByLab},
                                 {"ShippingCompanyID", I(*tr.ShippingCompanyID)},
                                 {"ShippingTrackingID", tr.ShippingTrackingID},
                                 {"DateAnalysisSent", *tr.DateAnalysisSent},
                                 {"DateAnalysisReceived", *tr.DateAnalysisReceived},
                                 {"MethodSent", tr.MethodSent},
                                 {"DateSampleStored", *tr.DateSampleStored},
                                 {"StorageLocation", tr.StorageLocation},
                                 {"StoragePeriodID", I(*tr.StoragePeriodID)},
                                 {"Disposed", I(1)},
                                 {"DateSampleDisposed", *tr.DateSampleDisposed},
                                 {"DisposalMethod", tr.DisposalMethod},
                                 {"ExtractionDate", *tr.ExtractionDate}});
    expectRow("TA_LabAccessRights", "LabSampleID", "-3_1", {{"ProjectID", QString("P-7")},
                                     {"LabSampleID", l.LabSampleID},
                                     {"Restricted", I(1)},
                                     {"InheritFromSample", I(0)},
                                     {"RestrictionType", QString("Personnel")},
                                     {"RestrictionLevel", l.AccessRights.RestrictionLevel}});
    // expectRow reads the first row of the key by rowid, so only the first personnel entry is
    // checked here.
    expectRow("TA_LabAccessPersonnel", "LabSampleID", "-3_1", {{"ProjectID", QString("P-7")},
                                        {"LabSampleID", l.LabSampleID},
                                        {"ID", I(l.AccessRights.Personnel[0].PersonnelID)},
                                        {"FirstName", l.AccessRights.Personnel[0].FirstName},
                                        {"LastName", l.AccessRights.Personnel[0].LastName}});
}

// A second save of the same object must update in place; the emptied personnel list leaves no rows
// in TA_LabAccessPersonnel.
TEST_F(LabResultTest, SavingAgainKeepsOneRowPerTable)
{
    LabResultList list(db);
    TLabData l = fullLab("-3_1", 1);
    LabResult* r = list.AddLabResult(l);
    ASSERT_TRUE(test::save(*r));
    l.Matrix = "water";
    l.AccessRights.Personnel.clear();
    r->SetData(l);
    ASSERT_TRUE(test::save(*r));
    EXPECT_EQ(count("TA_Lab", "LabSampleID", "-3_1"), 1);
    EXPECT_EQ(count("TA_LabTracking", "LabSampleID", "-3_1"), 1);
    EXPECT_EQ(count("TA_LabAccessRights", "LabSampleID", "-3_1"), 1);
    EXPECT_EQ(count("TA_LabAccessPersonnel", "LabSampleID", "-3_1"), 0);
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT Matrix FROM TA_Lab")), "water");
}

// An analysis from a list load holds no details. Saving it after an edit of the main row must
// rewrite TA_Lab only, and not overwrite the detail rows with the empty details it holds.
TEST_F(LabResultTest, AnalysisFromTheListSavesOnlyWhatItLoaded)
{
    ASSERT_TRUE(saveNew(fullLab("-3_1", 1)));
    // Snapshot of the detail tables, compared after the save.
    const QStringList details = dump({"TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"});
    LabResultList list(db);
    ASSERT_TRUE(list.Load());
    LabResult* r = list.GetLabResult(0);
    TLabData l = r->GetData();
    l.COC = "COC-9";
    r->SetData(l);
    ASSERT_TRUE(test::save(*r));
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT COC FROM TA_Lab")), "COC-9");
    EXPECT_EQ(dump({"TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"}), details);
}

// A detail table that lacks a column: each load names table and column in
// the error box, as the sample and station loads do, and leaves the analysis
// as it was.
TEST_F(LabResultTest, ADetailTableThatLacksAColumnIsToldWhereTheUserIs)
{
    const TLabData l = fullLab("-3_1", 1);
    ASSERT_TRUE(saveNew(l));
    // Columns are dropped after the save, so the rows exist and only the detail reads meet the
    // missing columns.
    db.execScript("ALTER TABLE TA_LabTracking DROP COLUMN ShippingTrackingID;"
                  "ALTER TABLE TA_LabAccessRights DROP COLUMN RestrictionLevel;");
    // Each case pairs a load method, called through a member pointer, with the name the message
    // starts with and the sentence naming the missing column.
    const struct {
        const char* method;
        bool (LabResult::*load)();
        const char* missing;
    } loads[] = {
        {"LoadDetails()", &LabResult::LoadDetails, "The table TA_LabTracking has no column \"ShippingTrackingID\"."},
        {"LoadLabTracking()", &LabResult::LoadLabTracking,
         "The table TA_LabTracking has no column \"ShippingTrackingID\"."},
        {"LoadLabAccessRights()", &LabResult::LoadLabAccessRights,
         "The table TA_LabAccessRights has no column \"RestrictionLevel\"."},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.method);
        // A fresh list each round, so a failed load in one round cannot leave state for the next.
        LabResultList list(db);
        ASSERT_TRUE(list.Load());
        LabResult* r = list.FindLabResult("-3_1");
        ASSERT_TRUE(r);
        const TLabData before = r->GetData();
        prompt.clear();
        // Starts true, so if the call throws, EXPECT_NO_THROW records it and the check that
        // follows fails as well.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = (r->*c.load)());
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(r->DetailsLoaded());
        EXPECT_TRUE(r->GetData() == before);
        // Exactly one message per failed load.
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.startsWith(QString("Error in method ") + c.method))
            << prompt.records[0].text.toStdString();
        EXPECT_TRUE(prompt.records[0].text.contains(c.missing)) << prompt.records[0].text.toStdString();
        EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
    }
}

TEST_F(LabResultTest, FailedSaveStepRollsBackTheWholeSaveAndNamesTheStep)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"TA_Lab", "SaveLab()"},
        {"TA_LabTracking", "SaveLabTracking()"},
        {"TA_LabAccessRights", "SaveLabAccessRights()"},
        {"TA_LabAccessPersonnel", "SaveLabAccessPersonnel()"},
    };
    for (const auto& [table, method] : cases) {
        SCOPED_TRACE(table.toStdString());
        // A key per table, so each round saves a new analysis beside those of earlier rounds.
        const QString key = "-1_" + table;
        TLabData l = fullLab(key, 1);
        ASSERT_TRUE(saveNew(l));
        const QStringList before = dump(kLabTables);
        // The TA_Lab row exists from saveNew, so its step is caught on UPDATE; the detail steps
        // are caught on INSERT.
        refuse(table, table == "TA_Lab" ? "UPDATE" : "INSERT");
        prompt.clear();

        LabResultList list(db);
        ASSERT_TRUE(list.Load());
        LabResult* r = list.FindLabResult(key);
        // Details are loaded first, because an analysis without them saves its main row only and
        // would never reach the detail steps.
        ASSERT_TRUE(r->LoadDetails());
        l.Matrix = "changed";
        l.Tracking.StorageLocation = "changed";
        r->SetData(l);
        // The edits touch TA_Lab and TA_LabTracking, so the save has work in both tables whichever
        // step is refused.
        EXPECT_FALSE(test::save(*r));
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, "Error in method " + method + "\n\n MESSAGE: refused by the test");
        EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
        // The snapshot must match even when a later step is refused, so the earlier steps of the
        // same save were rolled back too.
        EXPECT_EQ(dump(kLabTables), before);
        // The trigger is dropped so later rounds are not refused.
        db.execScript("DROP TRIGGER \"refuse_" + table + "\"");
    }
}

TEST_F(LabResultTest, DeleteRemovesOnlyThatAnalysisAndAFailureKeepsEverything)
{
    // Keys with a quote and one that reads like an SQL condition: deleting "-1_1'" must match
    // neither "-1_1" nor every row.
    for (const char* key : {"-1_1'", "-1_1", "-1_1' OR '1'='1"}) ASSERT_TRUE(saveNew(fullLab(key, 1)));
    // A sample's request that names the analysis; deleting the analysis must leave it in place.
    db.execute("INSERT INTO TA_SampleLabResultID (USID, LabSampleID) VALUES ('U_1', '-1_1''')");
    LabResultList list(db);
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(test::deleteFrom(list, "-1_1'"));
    EXPECT_EQ(list.GetCount(), 2);
    for (const QString& t : kLabTables) {
        EXPECT_EQ(count(t, "LabSampleID", "-1_1'"), 0) << t.toStdString();
        // fullLab gives each analysis two personnel rows and one row in each other table.
        EXPECT_EQ(count(t, "LabSampleID", "-1_1"), t == "TA_LabAccessPersonnel" ? 2 : 1) << t.toStdString();
    }
    EXPECT_EQ(count("TA_SampleLabResultID", "LabSampleID", "-1_1'"), 1);  // the sample's request stays
    // The analysis is gone from the list, so a second delete of the same key fails.
    EXPECT_FALSE(test::deleteFrom(list, "-1_1'"));

    const QStringList before = dump(kLabTables);
    // Deletes from TA_LabAccessRights are refused, so the delete of "-1_1" fails after the TA_Lab
    // step.
    refuse("TA_LabAccessRights", "DELETE");
    EXPECT_FALSE(test::deleteFrom(list, "-1_1"));
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Error deleting TA_LabAccessRights WHERE LabSampleID  = '-1_1'");
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Error);
    // The rows of the tables deleted from before the refused step are back as well, and the object
    // stays in the list.
    EXPECT_EQ(dump(kLabTables), before);
    EXPECT_NE(list.FindLabResult("-1_1"), nullptr);
}

// A list loads its table once; later Load calls return true without reading again.
TEST_F(LabResultTest, ListLoadsOnceAndFindsTheFirstOfAKey)
{
    LabResultList list(db);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_TRUE(saveNew(fullLab("-1_1", 1)));
    // The row saved since the first load is not picked up.
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 0);
    // Two entries with the same key: FindLabResult returns the one added first.
    TLabData a = fullLab("-1_1", 1), b = a;
    b.Matrix = "second";
    LabResult* first = list.AddLabResult(a);
    list.AddLabResult(b);
    EXPECT_EQ(list.FindLabResult("-1_1"), first);
    EXPECT_EQ(list.FindLabResult("-1_9"), nullptr);
    // Indexes past the end and below zero give null rather than failing.
    EXPECT_EQ(list.GetLabResult(2), nullptr);
    EXPECT_EQ(list.GetLabResult(-1), nullptr);
    // IndexOf follows a key changed through SetData.
    b.LabSampleID = "-1_2";
    list.GetLabResult(1)->SetData(b);
    EXPECT_EQ(list.IndexOf("-1_2"), 1);
}

}  // namespace

namespace {

// A list load that fails part-way through the table leaves the list as it
// was, so loading again after the fault is mended gives each row once.
class FailedListLoadTest : public test::ProjectDbTest {
protected:
    // Reading a row whose key is no JSON text fails in the middle of the read.
    void breakReadsOf(const QString& table, const QString& key)
    {
        // A virtual column that runs json() on the key. SQLite's json() raises an error on text
        // that is not valid JSON. The keys "1" and "3" parse as numbers, but "x" does not, so a
        // read fails when it reaches that row.
        db.execute("ALTER TABLE " + db::quoteIdent(table) + " ADD COLUMN \"Probe\" AS (json(" + db::quoteIdent(key) +
                   ")) VIRTUAL");
    }
};

TEST_F(FailedListLoadTest, LabResultsAndSamplesKeepNothingOfAFailedLoad)
{
    // The middle row breaks the read, so a load has already read the row keyed "1" when it fails.
    db.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID) VALUES ('P-7', '1'), ('P-7', 'x'), ('P-7', '3')");
    db.execute("INSERT INTO TA_Sample (ProjectID, USID) VALUES ('P-7', '1'), ('P-7', 'x'), ('P-7', '3')");
    breakReadsOf("TA_Lab", "LabSampleID");
    breakReadsOf("TA_Sample", "USID");

    LabResultList labs(db);
    SampleList samples(db, header);
    // The loads throw rather than return false; the counts of zero show the row read before the
    // failure was discarded.
    EXPECT_THROW(labs.Load(), db::DbError);
    EXPECT_THROW(samples.Load(), db::DbError);
    EXPECT_EQ(labs.GetCount(), 0);
    EXPECT_EQ(samples.GetCount(), 0);
    EXPECT_FALSE(labs.IsLoaded());
    EXPECT_FALSE(samples.IsLoaded());

    // Mending the key lets the next loads succeed, with each row once and in table order, so "3"
    // is at index 2.
    db.execute("UPDATE TA_Lab SET LabSampleID = '2' WHERE LabSampleID = 'x'");
    db.execute("UPDATE TA_Sample SET USID = '2' WHERE USID = 'x'");
    ASSERT_TRUE(labs.Load());
    ASSERT_TRUE(samples.Load());
    EXPECT_EQ(labs.GetCount(), 3);
    EXPECT_EQ(samples.GetCount(), 3);
    EXPECT_EQ(labs.IndexOf("3"), 2);
    EXPECT_EQ(samples.IndexOf("3"), 2);
}

}  // namespace
