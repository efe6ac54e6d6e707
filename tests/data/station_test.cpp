/*
 * Tests how a station is saved, loaded and deleted through StationList, across the main TA_Station
 * table and its seven detail tables. A station added to a list is saved with test::save, read back
 * by a fresh list's Load, and completed with LoadDetails. The fixture's helpers query the file
 * directly with SQL, so each check compares what the code wrote with what the database holds.
 * Failure tests check the RecordingPrompt's records and expect a refused step to roll back the
 * whole save or delete. Several tests check which fields a list load leaves for LoadDetails to
 * fill.
 */
#include "data/Station.h"

#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo;
using tavo::db::Value;
using tavo::test::RecordingPrompt;

namespace {

// Each test gets its own temporary project database, opened read-write, and the project ID
// "PRJ-7", which the checks expect on every row the lists write.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(test::makeDatabase(dir, db::SchemaKind::Project), db::Connection::Mode::ReadWrite);
    }

    // Counts one station's rows in a table. The table name is quoted into the SQL and the station
    // ID is bound, so an ID containing quotes is matched literally.
    int count(const QString& table, const QString& stationID)
    {
        return int(std::get<std::int64_t>(
            *db.scalar("SELECT count(*) FROM \"" + table + "\" WHERE StationID = ?1", {stationID})));
    }
    // Value of the column in the first matching row, or an empty Value when the query gives none.
    Value column(const QString& table, const QString& column, const QString& stationID)
    {
        return db.scalar("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE StationID = ?1", {stationID})
            .value_or(Value());
    }
    // Every row of one column for a station, in table order.
    std::vector<Value> columnRows(const QString& table, const QString& column, const QString& stationID)
    {
        // Ordering by rowid gives insertion order, which lets the detail checks see that list
        // order was kept on save.
        db::Statement st =
            db.prepare("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE StationID = ?1 ORDER BY rowid");
        st.bind(1, stationID);
        // One Value per matching row, stepped until the statement has no more rows.
        std::vector<Value> out;
        while (st.step()) out.push_back(st.value(0));
        return out;
    }

    QTemporaryDir dir;
    db::Connection db;
    QString projectID = "PRJ-7";
    RecordingPrompt prompt;
};

// The main table plus every detail table, used wherever a check must cover all of them.
const char* const kAllTables[] = {"TA_Station",           "TA_StationPersonnel",       "TA_StationParameters",
                                  "TA_StationEquipment",  "TA_StationUSIDs",           "TA_StationScheduleIDs",
                                  "TA_StationAccessRights", "TA_StationAccessPersonnel"};

// A station whose every field holds its own value.
SAMPLESPACE::TStationData fullStation(const QString& id)
{
    SAMPLESPACE::TStationData d;
    d.StationID = id;
    d.PermitRequired = true;
    d.XCoord = 101.25;
    d.YCoord = 102.5;
    d.Description = "description";
    d.AllDayEvent = false;
    d.SampleDate = 45001.25;
    d.MediaType = "Soil";
    d.SubMediaType = "Clay";
    d.UWID = "BH-9";
    d.BoreholeName = "Borehole nine";
    d.Variances = "variances";
    d.Methodology = "methodology";
    d.CaptureMethod = "capture";
    d.LabName = "Lab One";
    d.LabID = 17;
    d.Uploaded = true;
    d.DateUploaded = 45002.5;
    d.Name = "Station name";
    d.Type = "type";
    d.Purpose = "purpose";
    d.WithinBoundary = false;
    d.Elevation = 203.75;
    d.ElevUnits = "m";
    d.AltXCoord = 304.125;
    d.AltYCoord = 305.875;
    d.AltCoordType = "UTM";
    d.DateCreated = 44000.75;
    d.ContractorID = 23;
    d.SurveyMethod = "GPS";
    d.DataSource = "field";
    d.HorzAccuracy = 0.375;
    d.HorzAccuracyUnits = "cm";
    d.HorzDatum = "WGS84";
    d.SourceScale = "1:500";
    d.ReferencePoint = "ground";
    d.ElevMethod = "level";
    d.ElevDatum = "MSL";
    d.Construction = "construction";
    d.Decommissioning = "decommissioning";
    // Two entries per list so that order can be checked. USIDs and ScheduleIDs are given out of
    // sorted order, so any sorting on save or load would show.
    d.Personnel = {{4, "Ann", "Alder"}, {5, "Bob", "Birch"}};
    d.ScheduleIDs = {12, 7};
    d.USIDs = {"7_3", "7_1", "7_2"};
    d.Parameters = {{"Lead", "A", "Jar", 250.5, "ml", "HNO3"}, {"Zinc", "B", "Bottle", 500.25, "l", "none"}};
    d.Equipment = {{"Auger", 2}, {"Bailer", 3}};
    // Restricted rights with one personnel entry, so both access tables get rows.
    d.AccessRights.Restricted = true;
    d.AccessRights.RestrictionType = "Personnel";
    d.AccessRights.RestrictionLevel = "Power User";
    d.AccessRights.Personnel = {{8, "Cy", "Cedar"}};
    return d;
}

// Saves a fully populated station and checks every column of every table, then checks that a fresh
// list plus LoadDetails gives back an equal record.
TEST_F(StationTest, SaveWritesEveryColumnAndLoadDetailsReadsItBack)
{
    const auto d = fullStation("7_1");
    StationList list(db, projectID);
    // AddStation returns the station it added, which is saved at once.
    ASSERT_TRUE(test::save(*list.AddStation(d)));
    EXPECT_TRUE(prompt.records.empty());

    // The main row, column by column, with plain SQL.
    const std::vector<std::pair<const char*, Value>> expected = {
        {"ProjectID", QString("PRJ-7")},
        {"StationID", QString("7_1")},
        {"PermitRequired", std::int64_t(1)},
        {"AllDayEvent", std::int64_t(0)},
        {"SampleDate", 45001.25},
        {"Methodology", QString("methodology")},
        {"Variances", QString("variances")},
        {"MediaType", QString("Soil")},
        {"SubMediaType", QString("Clay")},
        {"XCoord", 101.25},
        {"YCoord", 102.5},
        {"Name", QString("Station name")},
        {"UWID", QString("BH-9")},
        {"BoreholeName", QString("Borehole nine")},
        {"CaptureMethod", QString("capture")},
        {"LabName", QString("Lab One")},
        {"LabID", std::int64_t(17)},
        {"Description", QString("description")},
        {"Type", QString("type")},
        {"Purpose", QString("purpose")},
        {"WithinBoundary", std::int64_t(0)},
        {"Elevation", 203.75},
        {"ElevUnits", QString("m")},
        {"AltXCoord", 304.125},
        {"AltYCoord", 305.875},
        {"AltCoordType", QString("UTM")},
        {"DateCreated", 44000.75},
        {"ContractorID", std::int64_t(23)},
        {"SurveyMethod", QString("GPS")},
        {"DataSource", QString("field")},
        {"HorzAccuracy", 0.375},
        {"HorzAccuracyUnits", QString("cm")},
        {"HorzDatum", QString("WGS84")},
        {"SourceScale", QString("1:500")},
        {"ReferencePoint", QString("ground")},
        {"ElevMethod", QString("level")},
        {"ElevDatum", QString("MSL")},
        {"Construction", QString("construction")},
        {"Decommissioning", QString("decommissioning")},
        {"DateUploaded", 45002.5},
        {"Uploaded", std::int64_t(1)},
    };
    // The column count must equal the number of expected entries, so a column added to TA_Station
    // fails here until it is listed.
    EXPECT_EQ(db.tableColumns("TA_Station").size(), expected.size());
    for (const auto& [col, v] : expected) EXPECT_EQ(column("TA_Station", col, "7_1"), v) << col;

    // Detail rows, in list order, each with the project and station keys.
    EXPECT_EQ(columnRows("TA_StationPersonnel", "ID", "7_1"), (std::vector<Value>{std::int64_t(4), std::int64_t(5)}));
    EXPECT_EQ(columnRows("TA_StationPersonnel", "FirstName", "7_1"), (std::vector<Value>{QString("Ann"), QString("Bob")}));
    EXPECT_EQ(columnRows("TA_StationPersonnel", "LastName", "7_1"),
              (std::vector<Value>{QString("Alder"), QString("Birch")}));
    EXPECT_EQ(columnRows("TA_StationParameters", "Parameter", "7_1"),
              (std::vector<Value>{QString("Lead"), QString("Zinc")}));
    EXPECT_EQ(columnRows("TA_StationParameters", "Sequence", "7_1"), (std::vector<Value>{QString("A"), QString("B")}));
    EXPECT_EQ(columnRows("TA_StationParameters", "Container", "7_1"),
              (std::vector<Value>{QString("Jar"), QString("Bottle")}));
    EXPECT_EQ(columnRows("TA_StationParameters", "ContainerVolume", "7_1"), (std::vector<Value>{250.5, 500.25}));
    EXPECT_EQ(columnRows("TA_StationParameters", "ContainerVolumeUnits", "7_1"),
              (std::vector<Value>{QString("ml"), QString("l")}));
    EXPECT_EQ(columnRows("TA_StationParameters", "Preservative", "7_1"),
              (std::vector<Value>{QString("HNO3"), QString("none")}));
    EXPECT_EQ(columnRows("TA_StationEquipment", "Equipment", "7_1"),
              (std::vector<Value>{QString("Auger"), QString("Bailer")}));
    EXPECT_EQ(columnRows("TA_StationEquipment", "Quantity", "7_1"), (std::vector<Value>{std::int64_t(2), std::int64_t(3)}));
    EXPECT_EQ(columnRows("TA_StationUSIDs", "USID", "7_1"),
              (std::vector<Value>{QString("7_3"), QString("7_1"), QString("7_2")}));
    EXPECT_EQ(columnRows("TA_StationScheduleIDs", "ScheduleID", "7_1"),
              (std::vector<Value>{std::int64_t(12), std::int64_t(7)}));
    EXPECT_EQ(column("TA_StationAccessRights", "Restricted", "7_1"), Value(std::int64_t(1)));
    EXPECT_EQ(column("TA_StationAccessRights", "RestrictionType", "7_1"), Value(QString("Personnel")));
    EXPECT_EQ(column("TA_StationAccessRights", "RestrictionLevel", "7_1"), Value(QString("Power User")));
    EXPECT_EQ(columnRows("TA_StationAccessPersonnel", "ID", "7_1"), (std::vector<Value>{std::int64_t(8)}));
    EXPECT_EQ(columnRows("TA_StationAccessPersonnel", "FirstName", "7_1"), (std::vector<Value>{QString("Cy")}));
    EXPECT_EQ(columnRows("TA_StationAccessPersonnel", "LastName", "7_1"), (std::vector<Value>{QString("Cedar")}));
    // Every row of every table carries the list's project ID.
    for (const char* t : kAllTables)
        for (const Value& p : columnRows(t, "ProjectID", "7_1")) EXPECT_EQ(p, Value(QString("PRJ-7"))) << t;

    // A fresh list reads the main row without SubMediaType; the details bring
    // back the whole record.
    StationList reread(db, projectID);
    ASSERT_TRUE(reread.Load());
    auto s = reread.FindStation("7_1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetData().SubMediaType, "");
    // The list load leaves the detail lists empty; main-row fields such as Name, UWID and XCoord
    // are already there.
    EXPECT_TRUE(s->GetData().USIDs.empty());
    EXPECT_EQ(s->GetName(), "Station name");
    EXPECT_EQ(s->GetUWID(), "BH-9");
    EXPECT_EQ(s->GetXCoord(), 101.25);
    ASSERT_TRUE(s->LoadDetails());
    // After LoadDetails the record equals the one saved, field for field.
    EXPECT_EQ(s->GetData(), d);
}

// The values a user may leave empty: an empty one is NULL in its column and
// reads back empty, through the list load and the detail load alike; a
// stored 0 or "No" stays 0 or "No".
TEST_F(StationTest, ValuesLeftEmptyAreNullAndStayEmpty)
{
    using Opt = std::optional<double>;
    using Flag = std::optional<bool>;
    // Each case sets four number columns and two yes/no columns to one value: unset, zero and
    // false, or -2.5 and true. The case also gives the stored value expected for each.
    struct Case {
        const char* id;
        Opt number;
        Flag flag;
        Value stored;      // of the number columns
        Value storedFlag;  // of the yes/no columns
    } cases[] = {
        {"7_1", std::nullopt, std::nullopt, Value(), Value()},
        {"7_2", 0.0, false, Value(0.0), Value(std::int64_t(0))},
        {"7_3", -2.5, true, Value(-2.5), Value(std::int64_t(1))},
    };
    {
        // The writing list goes out of scope before the reread, so reread sees only what the file
        // holds.
        StationList list(db, projectID);
        for (const Case& c : cases) {
            SAMPLESPACE::TStationData d;
            d.StationID = c.id;
            // Unset optionals must be stored as NULL, while 0.0 and false must be stored as real
            // zeros.
            d.Elevation = d.AltXCoord = d.AltYCoord = d.HorzAccuracy = c.number;
            d.PermitRequired = d.WithinBoundary = c.flag;
            ASSERT_TRUE(test::save(*list.AddStation(d))) << c.id;
        }
    }
    StationList reread(db, projectID);
    ASSERT_TRUE(reread.Load());
    for (const Case& c : cases) {
        for (const char* col : {"Elevation", "AltXCoord", "AltYCoord", "HorzAccuracy"})
            EXPECT_EQ(column("TA_Station", col, c.id), c.stored) << c.id << " " << col;
        for (const char* col : {"PermitRequired", "WithinBoundary"})
            EXPECT_EQ(column("TA_Station", col, c.id), c.storedFlag) << c.id << " " << col;
        auto s = reread.FindStation(c.id);
        ASSERT_NE(s, nullptr);
        // Pass 0 checks the data as the list load gave it, and pass 1 checks it after LoadDetails.
        // The LoadDetails at the end of pass 1 is not checked further.
        for (int pass = 0; pass < 2; ++pass) {  // as listed, then with its details
            const SAMPLESPACE::TStationData d = s->GetData();
            for (const Opt& v : {d.Elevation, d.AltXCoord, d.AltYCoord, d.HorzAccuracy})
                EXPECT_EQ(v, c.number) << c.id << " pass " << pass;
            EXPECT_EQ(d.PermitRequired, c.flag) << c.id;
            EXPECT_EQ(d.WithinBoundary, c.flag) << c.id;
            ASSERT_TRUE(s->LoadDetails());
        }
    }
}

// Repeated saves must replace the station's rows, not add to them, and must always keep exactly
// one access-rights row.
TEST_F(StationTest, SavingAgainRewritesDetailsAndKeepsOneAccessRightsRow)
{
    StationList list(db, projectID);
    auto d = fullStation("7_1");
    auto s = list.AddStation(d);
    ASSERT_TRUE(test::save(*s));
    // The second save of the same data leaves one main row, three USID rows and one rights row,
    // not doubled counts.
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(count("TA_Station", "7_1"), 1);
    EXPECT_EQ(count("TA_StationUSIDs", "7_1"), 3);
    EXPECT_EQ(count("TA_StationAccessRights", "7_1"), 1);

    // Emptied lists and unrestricted rights: no detail rows, still one
    // access-rights row.
    d.Personnel.clear();
    d.Parameters.clear();
    d.Equipment.clear();
    d.USIDs.clear();
    d.ScheduleIDs.clear();
    // Rights reset to their default, which must be stored as Restricted 0 in the one remaining
    // rights row.
    d.AccessRights = {};
    d.Name = "renamed";
    // SetData replaces the whole record, as GetName returning the new name at once shows.
    s->SetData(d);
    EXPECT_EQ(s->GetName(), "renamed");
    ASSERT_TRUE(test::save(*s));
    for (const char* t : {"TA_StationPersonnel", "TA_StationParameters", "TA_StationEquipment", "TA_StationUSIDs",
                          "TA_StationScheduleIDs", "TA_StationAccessPersonnel"})
        EXPECT_EQ(count(t, "7_1"), 0) << t;
    EXPECT_EQ(count("TA_StationAccessRights", "7_1"), 1);
    EXPECT_EQ(column("TA_StationAccessRights", "Restricted", "7_1"), Value(std::int64_t(0)));
    EXPECT_EQ(count("TA_Station", "7_1"), 1);
    EXPECT_EQ(column("TA_Station", "Name", "7_1"), Value(QString("renamed")));
}

// A loaded list must not read again, must find keys case-sensitively, and must refuse to delete a
// key it does not hold.
TEST_F(StationTest, ListLoadsOnceFindsExactlyAndRefusesUnknownDeletes)
{
    {
        StationList writer(db, projectID);
        ASSERT_TRUE(test::save(*writer.AddStation(fullStation("7_1"))));
        ASSERT_TRUE(test::save(*writer.AddStation(fullStation("7_2"))));
    }
    StationList list(db, projectID);
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetStation(1)->GetStationID(), "7_2");
    // Index 2 equals the count of two, so the result is null.
    EXPECT_EQ(list.GetStation(2), nullptr);
    EXPECT_EQ(list.IndexOf("7_2"), 1);

    db.execute("DROP TABLE TA_Station");  // a second load must not read again
    // Load succeeds on an already loaded list even though the table is gone, because it does not
    // query again.
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 2);

    SAMPLESPACE::TStationData lower;
    lower.StationID = "abc";
    // Added to the list in memory only, never saved.
    list.AddStation(lower);
    // Lookup is case-sensitive: "ABC" does not find "abc".
    EXPECT_EQ(list.FindStation("ABC"), nullptr);
    EXPECT_NE(list.FindStation("abc"), nullptr);
    // Deleting an unknown key fails without a prompt and leaves all three stations in the list.
    EXPECT_FALSE(test::deleteFrom(list, "7_9"));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(prompt.records.empty());
}

// Deletes must match keys literally, so stations whose IDs contain quotes remove only their own
// rows in every table.
TEST_F(StationTest, DeleteTouchesOnlyItsOwnKey)
{
    StationList list(db, projectID);
    // A key containing quotes and an OR clause must be treated as a plain value, both when saving
    // and when deleting.
    const QString tricky = "7_1' OR '1'='1";
    for (const QString& id : {QString("7_1"), QString("7'1"), tricky}) ASSERT_TRUE(test::save(*list.AddStation(fullStation(id))));

    // Deleting "7'1" clears its rows from every table and leaves the other two stations whole.
    ASSERT_TRUE(test::deleteFrom(list, "7'1"));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindStation("7'1"), nullptr);
    for (const char* t : kAllTables) {
        EXPECT_EQ(count(t, "7'1"), 0) << t;
        EXPECT_GT(count(t, "7_1"), 0) << t;
        EXPECT_GT(count(t, tricky), 0) << t;
    }
    // Deleting the OR-clause key also leaves the rows of "7_1" in place.
    ASSERT_TRUE(test::deleteFrom(list, tricky));
    for (const char* t : kAllTables) EXPECT_GT(count(t, "7_1"), 0) << t;
    EXPECT_TRUE(prompt.records.empty());
}

// A station is saved once and then changed. A trigger makes the second save fail at its USID step,
// and every table must keep the first save's rows.
TEST_F(StationTest, FailingSaveStepRollsBackTheWholeSave)
{
    StationList list(db, projectID);
    auto d = fullStation("7_1");
    auto s = list.AddStation(d);
    ASSERT_TRUE(test::save(*s));

    // Triggers refuse any insert or update on TA_StationUSIDs, so the save fails at the step that
    // writes USIDs.
    db.execScript("CREATE TRIGGER refuse_usid BEFORE INSERT ON TA_StationUSIDs "
                  "BEGIN SELECT RAISE(ABORT, 'usid refused'); END;"
                  "CREATE TRIGGER refuse_usid_change BEFORE UPDATE ON TA_StationUSIDs "
                  "BEGIN SELECT RAISE(ABORT, 'usid refused'); END;");
    auto changed = d;
    changed.Name = "changed";
    changed.Personnel = {{9, "Dee", "Dogwood"}};
    changed.USIDs = {"7_9"};
    s->SetData(changed);
    EXPECT_FALSE(test::save(*s));

    ASSERT_EQ(prompt.records.size(), 1u);
    // The user sees the method name and the trigger's message under the class-error caption.
    EXPECT_EQ(prompt.records[0].text, "Error in method SaveStationUSIDs()\n\n MESSAGE: usid refused");
    EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
    // Nothing of the failed save stayed: the rows are those of the first save.
    EXPECT_EQ(column("TA_Station", "Name", "7_1"), Value(QString("Station name")));
    EXPECT_EQ(columnRows("TA_StationPersonnel", "FirstName", "7_1"), (std::vector<Value>{QString("Ann"), QString("Bob")}));
    EXPECT_EQ(count("TA_StationUSIDs", "7_1"), 3);
    EXPECT_EQ(s->GetData(), changed);  // the record in memory is kept for another try
}

TEST_F(StationTest, FailingDeleteRollsBackAndKeepsTheStation)
{
    StationList list(db, projectID);
    ASSERT_TRUE(test::save(*list.AddStation(fullStation("7_1"))));
    // A trigger blocks deleting the rights row, so the delete fails partway through the station's
    // tables.
    db.execScript("CREATE TRIGGER keep_rights BEFORE DELETE ON TA_StationAccessRights "
                  "BEGIN SELECT RAISE(ABORT, 'kept'); END;");

    EXPECT_FALSE(test::deleteFrom(list, "7_1"));
    ASSERT_EQ(prompt.records.size(), 1u);
    // The error names the table and the station ID, and is shown with the error icon.
    EXPECT_EQ(prompt.records[0].text, "Error deleting TA_StationAccessRights WHERE StationID  = 7_1;");
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Error);
    // The station stays in the list and every table still has its rows, so the deletes from the
    // other tables were rolled back too.
    EXPECT_NE(list.FindStation("7_1"), nullptr);
    for (const char* t : kAllTables) EXPECT_GT(count(t, "7_1"), 0) << t;
}

// No rights row stored: the station is open, whatever an earlier read held.
TEST_F(StationTest, LoadDetailsWithoutRowsEmptiesListsAndRights)
{
    StationList list(db, projectID);
    // Never saved, so every detail query finds no rows.
    auto s = list.AddStation(fullStation("7_5"));  // never saved
    ASSERT_TRUE(s->LoadDetails());
    const auto d = s->GetData();
    EXPECT_TRUE(d.Personnel.empty() && d.Parameters.empty() && d.Equipment.empty() && d.USIDs.empty() &&
                d.ScheduleIDs.empty() && d.AccessRights.Personnel.empty());
    // Rights fall back to the default even though fullStation set them to restricted.
    EXPECT_EQ(d.AccessRights, SAMPLESPACE::SAccessRights{});
    // LoadDetails leaves main-row fields such as Name as they were.
    EXPECT_EQ(d.Name, "Station name");

    // A database error is told and leaves the record as it was.
    db.execute("DROP TABLE TA_StationUSIDs");
    s->SetData(fullStation("7_5"));
    EXPECT_FALSE(s->LoadDetails());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LoadDetails()"));
    // The record is unchanged: nothing partly read is applied.
    EXPECT_EQ(s->GetData(), fullStation("7_5"));
}

}  // namespace

namespace {

// A detail table that lacks a column: the details are not read, the error
// box names table and column, and a save writes the station's row only.
TEST_F(StationTest, ADetailTableThatLacksAColumnIsToldAndKeepsItsRows)
{
    {
        // The writer's save completes before the schema is altered.
        StationList writer(db, projectID);
        ASSERT_TRUE(test::save(*writer.AddStation(fullStation("7_1"))));
    }
    // Drops one detail column after the data is written, so that table is one the code cannot
    // fully read.
    db.execScript("ALTER TABLE TA_StationPersonnel DROP COLUMN LastName");
    // A snapshot of every table, compared after the save below.
    const QStringList before = test::dumpTables(db, {std::begin(kAllTables), std::end(kAllTables)});
    StationList list(db, projectID);
    ASSERT_TRUE(list.Load());
    auto s = list.FindStation("7_1");
    ASSERT_TRUE(s);
    // LoadDetails fails, and one prompt names the table and the missing column.
    EXPECT_FALSE(s->LoadDetails());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("The table TA_StationPersonnel has no column \"LastName\"."))
        << prompt.records[0].text.toStdString();
    EXPECT_TRUE(test::save(*s));
    // The save succeeds, and every table's dump equals the snapshot: no detail table was
    // rewritten.
    EXPECT_EQ(test::dumpTables(db, {std::begin(kAllTables), std::end(kAllTables)}), before);
}

// A station read by the list load and saved as it is (what a task editor's
// link of a station does without reading it first) keeps every detail row,
// its restriction and its SubMediaType; once read, the whole record is saved.
TEST_F(StationTest, AListLoadedStationSavedUnreadKeepsItsDetailRows)
{
    // A station read only by the list load and saved as it is must keep its stored details. Once
    // its details are read, the whole record is saved.
    StationList writer(db, projectID);
    ASSERT_TRUE(test::save(*writer.AddStation(fullStation("7_1"))));
    const std::vector<QString> tables(std::begin(kAllTables), std::end(kAllTables));
    const QStringList before = test::dumpTables(db, tables);

    StationList list(db, projectID);
    ASSERT_TRUE(list.Load());
    auto s = list.FindStation("7_1");
    ASSERT_TRUE(s);
    // A list-loaded station has not read its details yet.
    EXPECT_FALSE(s->DetailsLoaded());
    // The station's own list-loaded data, with empty detail lists and no SubMediaType, is set
    // back. The save must still leave every table as the snapshot shows.
    s->SetData(s->GetData());
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(test::dumpTables(db, tables), before);

    auto d = s->GetData();
    d.Name = "renamed";
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(column("TA_Station", "Name", "7_1"), Value(QString("renamed")));
    // A rename while the details are unread changes Name only. SubMediaType, the three USIDs and
    // the restriction stay as stored.
    EXPECT_EQ(column("TA_Station", "SubMediaType", "7_1"), Value(QString("Clay")));
    EXPECT_EQ(count("TA_StationUSIDs", "7_1"), 3);
    EXPECT_EQ(column("TA_StationAccessRights", "Restricted", "7_1"), Value(std::int64_t(1)));
    EXPECT_EQ(count("TA_StationAccessPersonnel", "7_1"), 1);

    // Once the details are read, the emptied USID list is saved as it stands and removes the
    // station's USID rows.
    ASSERT_TRUE(s->LoadDetails());
    EXPECT_TRUE(s->DetailsLoaded());
    d = s->GetData();
    d.USIDs.clear();
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(count("TA_StationUSIDs", "7_1"), 0);
    EXPECT_TRUE(prompt.records.empty());
}

}  // namespace
