/*
 * Tests the sample editor's rules without its window: which entry problem stops a save and in what
 * order, which sample commands a user's level and view enable, how the collected-date grid is laid
 * out and turned into a sample's start and end day numbers, how descriptor rows follow the chosen
 * medium, how notice and mail texts are built, and how storeSample writes a sample together with
 * its schedule task. The storing tests share a fixture that builds a main and a project database
 * in a temporary directory, seeds task 12 with one person and a "Sample Collected" email
 * notification, and aims the notifier at a port where nothing listens, so events are recorded with
 * a failed outcome. Failures are forced with SQL triggers that abort one kind of statement on one
 * table.
 */
#include "data/Project.h"
#include "data/SampleFill.h"
#include "data/Schedule.h"
#include "editors/sample/SampleCommandRules.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/SampleSave.h"
#include "lists/SPersonnel.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo;
using SAMPLESPACE::TSampleData;

namespace {

// ------------------------------------------------------------ entry checks

TEST(SampleEntries, TheFirstProblemStopsTheSaveInTheirOrder)
{
    // The two messages checked below, USID first: a sample missing both its number and its media
    // gets the USID message.
    const EditorMessage usid{"The Unique Sample ID must be unique and can not be empty.",
                             "USID not Specified Correctly"};
    const EditorMessage media{"A Media Type must be selected.", "No Media Type Selected"};
    struct Case {
        const char* name;
        SampleEntries entries;
        std::optional<EditorMessage> want;
    };
    // From the case names, an entry lists the number, whether the sample is new, whether the
    // number is taken, whether a media type is chosen, and the user's level. A taken number
    // matters only for a new sample.
    const Case cases[] = {
        {"all well", {"S-1", true, false, true, 1}, std::nullopt},
        {"empty number, media missing too", {"", false, false, false, 0}, usid},
        {"new sample with a taken USID", {"S-1", true, true, true, 2}, usid},
        {"an existing sample is never tested for uniqueness", {"S-1", false, true, true, 0}, std::nullopt},
        {"no media", {"S-1", true, false, false, 0}, media},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleEntryProblem(c.entries), c.want) << c.name;

    // Guests and nobody logged in are refused before anything else.
    for (int level : {3, -1, 7}) {
        // Levels 3, -1 and 7 get a "Not Saved" message even with an empty number, so the level
        // check comes before the USID check.
        const auto p = sampleEntryProblem({"", true, true, false, level});
        ASSERT_TRUE(p) << level;
        EXPECT_EQ(p->Caption, "Not Saved") << level;
    }
}

TEST(SampleCommandRules, GuestsOpenButCreateNothing)
{
    // With the second flag false, both commands are unavailable whatever the level.
    const CommandState closed{1, false, kViewProjects};
    EXPECT_EQ(openSampleAvailability(closed), (CommandAvailability{false, false}));
    EXPECT_EQ(newSampleAvailability(closed), (CommandAvailability{false, false}));
    for (int level : {0, 1, 2}) {
        const CommandState open{level, true, kViewMap};
        EXPECT_EQ(openSampleAvailability(open), (CommandAvailability{true, true}));
        EXPECT_EQ(newSampleAvailability(open), (CommandAvailability{true, true}));
    }
    const CommandState guest{3, true, kViewMap};
    EXPECT_EQ(openSampleAvailability(guest), (CommandAvailability{true, true}));
    // A guest (level 3) keeps Open entirely but loses the second flag of New.
    EXPECT_EQ(newSampleAvailability(guest), (CommandAvailability{true, false}));
}

// ------------------------------------------------------------ collected grid

TEST(CollectedGrid, LayoutsFollowContinuousAndSpecifyTime)
{
    struct Case {
        const char* continuous;
        const char* specify;
        CollectedLayout layout;
        // Row indices of the start date, end date, specify, start time and end time rows in that
        // order; kNoRow marks a row the layout lacks.
        CollectedRows rows;
        QStringList labels;
    };
    // Only the text "No" turns a choice off: an empty continuous cell gives a continuous layout,
    // and an empty specify cell gives a layout with times.
    const Case cases[] = {
        {"No", "No", CollectedLayout::SingleNoTime, {0, kNoRow, 1, kNoRow, kNoRow}, {"Sample Date:", "Specify Time:"}},
        {"No", "Yes", CollectedLayout::SingleWithTime, {0, kNoRow, 1, 2, kNoRow},
         {"Sample Date:", "Specify Time:", "Sample Time:"}},
        {"No", "", CollectedLayout::SingleWithTime, {0, kNoRow, 1, 2, kNoRow},
         {"Sample Date:", "Specify Time:", "Sample Time:"}},
        {"Yes", "No", CollectedLayout::ContinuousNoTime, {0, 1, 2, kNoRow, kNoRow},
         {"Start Date:", "End Date:", "Specify Time:"}},
        {"", "Yes", CollectedLayout::ContinuousWithTime, {0, 1, 2, 3, 4},
         {"Start Date:", "End Date:", "Specify Time:", "Start Time:", "End Time:"}},
    };
    for (const Case& c : cases) {
        const CollectedLayout l = collectedLayout(c.continuous, c.specify);
        EXPECT_EQ(l, c.layout) << c.continuous << "/" << c.specify;
        EXPECT_EQ(collectedRows(l), c.rows);
        EXPECT_EQ(collectedLabels(l), c.labels);
    }
}

TEST(CollectedGrid, DatesReadBackAsTheGridHoldsThem)
{
    const QDate d(2026, 3, 14), e(2026, 3, 20);
    const double dayD = toDayNumber(d), dayE = toDayNumber(e);
    // A date with a time of day gives a day number with a fraction, which the cases compare
    // against.
    const double at1030 = toDayNumber(d, QTime(10, 30));
    struct Case {
        const char* name;
        bool continuous;
        CollectedValues v;
        double wantStart, wantEnd;
    };
    // Sentinel start and end days: any value a case leaves alone stays 100 or 200.
    const double oldStart = 100, oldEnd = 200;
    // In a single sample the end follows the start. A missing end time leaves the end at its old
    // value while the start is set, and a missing date leaves both.
    const Case cases[] = {
        {"single without time", false, {d, {}, "No", {}, {}}, dayD, dayD},
        {"single with time", false, {d, {}, "Yes", QTime(10, 30), {}}, at1030, at1030},
        // No time typed although asked for: the end still follows the start.
        {"single, time asked for but not typed", false, {d, {}, "Yes", {}, {}}, dayD, dayD},
        {"continuous without time", true, {d, e, "No", {}, {}}, dayD, dayE},
        {"continuous with both times", true, {d, e, "Yes", QTime(10, 30), QTime(8, 0)}, at1030,
         toDayNumber(e, QTime(8, 0))},
        {"continuous, end time missing", true, {d, e, "Yes", QTime(10, 30), {}}, at1030, oldEnd},
        {"no date typed", false, {{}, {}, "Yes", QTime(10, 30), {}}, oldStart, oldEnd},
    };
    for (const Case& c : cases) {
        TSampleData s;
        s.SampleDate = oldStart;
        s.EndDate = oldEnd;
        applyCollectedDates(s, c.continuous, c.v);
        // value_or(0) turns an empty date into 0, so a wrongly cleared date fails the comparison
        // instead of throwing.
        EXPECT_DOUBLE_EQ(s.SampleDate.value_or(0), c.wantStart) << c.name;
        EXPECT_DOUBLE_EQ(s.EndDate.value_or(0), c.wantEnd) << c.name;
    }
}

TEST(CollectedGrid, ShownValuesRoundTripThroughTheGather)
{
    const double start = toDayNumber(QDate(2026, 3, 14), QTime(10, 30));
    const double end = toDayNumber(QDate(2026, 3, 15), QTime(7, 45, 10));
    // The start has a time of day, so the specify cell reads "Yes". The end time includes seconds,
    // which must survive to within 1e-9 of a day.
    const CollectedValues v = collectedValuesOf(start, end, true);
    EXPECT_EQ(v.SpecifyTime, "Yes");
    EXPECT_EQ(v.Date->year(), 2026);  // four-digit years throughout
    TSampleData s;
    applyCollectedDates(s, true, v);
    EXPECT_NEAR(s.SampleDate.value_or(0), start, 1e-9);
    EXPECT_NEAR(s.EndDate.value_or(0), end, 1e-9);

    // A whole day number has no time of day, so specify is "No" and there is no start time. With
    // the last argument false, no end date is given either.
    const CollectedValues midnight = collectedValuesOf(toDayNumber(QDate(1999, 1, 2)), 0, false);
    EXPECT_EQ(midnight.SpecifyTime, "No");
    EXPECT_FALSE(midnight.StartTime);
    EXPECT_FALSE(midnight.EndDate);
}

TEST(CollectedGrid, TimeTexts)
{
    EXPECT_EQ(parseTimeText("10:30"), QTime(10, 30));
    // Surrounding spaces are dropped, single-digit hours are accepted and seconds are optional. An
    // empty text, hour 25, words and a dot separator are refused.
    EXPECT_EQ(parseTimeText(" 7:05:09 "), QTime(7, 5, 9));
    for (const char* bad : {"", "25:00", "ten", "10.30"}) EXPECT_FALSE(parseTimeText(bad)) << bad;
    // timeText pads to two digits and writes seconds only when they are non-zero.
    EXPECT_EQ(timeText(QTime(7, 5)), "07:05");
    EXPECT_EQ(timeText(QTime(7, 5, 9)), "07:05:09");
}

// ------------------------------------------------------------ descriptors

std::vector<SSampleDescriptors> lookup()
{
    // Each entry holds a medium, a descriptor ID, its position in this list, a name and its
    // choices. IDs repeat across media, as ID 1 does for Soil and Rock, so only the position tells
    // entries apart.
    return {{"Soil", 1, 0, "Colour", {}},
            {"Rock", 1, 1, "Grain", {"fine", "coarse"}},
            {"Soil", 2, 2, "Moist", {}},
            {"Soil", 3, 3, "Depth", {}}};
}

TEST(Descriptors, RowsOfAMediumKeepTheirValuesWhenTheSameMediumIsChosenAgain)
{
    const auto rows = descriptorRowsFor("Soil", lookup(), {});
    ASSERT_EQ(rows.size(), 3u);
    // A fresh row carries the lookup ID and name, an empty description and its list position.
    EXPECT_EQ(rows[0], (SAMPLESPACE::SDescriptors{1, "Colour", "", 0}));
    EXPECT_EQ(rows[2].DescriptorID, 3);

    auto typed = rows;
    typed[1].Description = "Yes";
    // Rows passed back for the same medium keep their typed descriptions.
    const auto again = descriptorRowsFor("Soil", lookup(), typed);
    EXPECT_EQ(again, typed);
    // The medium is compared exactly, so "soil" matches no entry and yields no rows.
    EXPECT_TRUE(descriptorRowsFor("soil", lookup(), typed).empty());  // exact comparison
    // Choosing another medium starts its rows empty: the typed Soil values do not carry over.
    EXPECT_EQ(descriptorRowsFor("Rock", lookup(), typed)[0].Description, "");
}

TEST(Descriptors, AStoredRowMatchesItsLookupEntryOnlyWhenTheListStillHoldsIt)
{
    const auto list = lookup();
    // A stored row matches only the entry at its stored position. Position 2 now holds Soil's ID
    // 2, so the Grain row no longer matches, and positions outside the list give null.
    EXPECT_EQ(lookupDescriptorOf({1, "Grain", "", 1}, list), &list[1]);
    EXPECT_EQ(lookupDescriptorOf({1, "Grain", "", 2}, list), nullptr);   // position moved by an import
    EXPECT_EQ(lookupDescriptorOf({1, "Grain", "", 9}, list), nullptr);   // beyond the list
    EXPECT_EQ(lookupDescriptorOf({1, "Grain", "", -1}, list), nullptr);
}

// ------------------------------------------------------------ texts

TEST(EventTexts, DetailsCarryTheOptionalBlocksOnlyWhenThereIsSomethingToList)
{
    TSampleData s;
    s.SampleNumber = "S-9";
    s.SampleDate = toDayNumber(QDate(2026, 5, 6), QTime(9, 0));
    s.XCoord = 1.5;
    s.YCoord = -2;
    s.MediaType = "Fluid";
    s.CaptureMethod = "Grab";
    s.Methodology = "M";
    s.Variances = "V";
    s.LabName = "Lab";
    const test::DefaultLocale locale("en_US");  // the date as a local short date
    // The second argument is the sub-media text and the third the sampling personnel. Every line
    // starts with "\r ", and a blank line separates the capture block.
    const auto plain = collectionEventTexts(s, "Leachate", {});
    EXPECT_EQ(plain.ShortText, "\r Sample Number: S-9\r Date Collected: 5/6/2026");
    EXPECT_EQ(plain.Details, plain.ShortText +
                                 "\r X-Coordinate: 1.5\r Y-Coordinate: -2\r Media Type: Fluid\r Sub-media Type: "
                                 "Leachate\r\r Method of Capture: Grab\r Methodology: M\r Variances: V\r Lab: Lab");

    s.MediaType = "Soil";
    // The third field of each lab result is the parameter name listed under "Parameters to be
    // Analysed".
    s.LabResultIDs = {{1, "0", "Lead", "", "", 0}, {1, "0", "Zinc", "", "", 0}};
    const auto full = collectionEventTexts(s, "ignored", {{4, "Ann", "Alder"}});
    // For Soil, the sub-media line is left out whatever text is passed.
    EXPECT_FALSE(full.Details.contains("Sub-media"));
    // Each listed person sits on its own line, indented by four spaces under the block heading.
    EXPECT_TRUE(full.Details.contains("\r\r Sampling Personnel\r    Ann Alder"));
    EXPECT_TRUE(full.Details.contains("\r\r Parameters to be Analysed\r    Lead\r    Zinc"));
    EXPECT_TRUE(full.Details.endsWith("\r Lab: Lab"));

    // People by the sample's save rule: a blank row is no one, a first or a
    // last name alone is someone; only blank rows list no block at all.
    const auto blanks = collectionEventTexts(s, "", {{4, "Ann", "Alder"}, {0, "", ""}, {0, " ", "  "}, {5, "", "Ng"}});
    EXPECT_TRUE(blanks.Details.contains("\r\r Sampling Personnel\r    Ann Alder\r    Ng\r\r Parameters"))
        << blanks.Details.toStdString();
    // When every personnel row is blank, the heading is left out as well.
    EXPECT_FALSE(collectionEventTexts(s, "", {{0, "", ""}, {0, " ", ""}}).Details.contains("Sampling Personnel"));
}

// The notice writes its numbers as the user's locale does, like the date
// beside them.
TEST(EventTexts, NumbersAreWrittenInTheUsersLocale)
{
    TSampleData s;
    s.SampleNumber = "S-9";
    s.SampleDate = toDayNumber(QDate(2026, 12, 15), QTime(9, 0));
    s.MediaType = "Soil";
    const struct {
        const char* locale;
        std::optional<double> x, y;
        const char* coordinates;
    } cases[] = {
        {"de_DE", 488.86852433281, -2.5, "\r X-Coordinate: 488,86852433281\r Y-Coordinate: -2,5\r"},
        {"de_DE", 1500, 0.000012, "\r X-Coordinate: 1500\r Y-Coordinate: 0,000012\r"},
        {"de_DE", std::nullopt, 7, "\r X-Coordinate: \r Y-Coordinate: 7\r"},
        {"en_US", 488.86852433281, -2.5, "\r X-Coordinate: 488.86852433281\r Y-Coordinate: -2.5\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        s.XCoord = c.x;
        s.YCoord = c.y;
        const auto t = collectionEventTexts(s, "", {});
        EXPECT_TRUE(t.Details.contains(c.coordinates)) << t.Details.toStdString();
        // The short text ends with the date as storedDateText writes it, so the date follows the
        // locale as well.
        EXPECT_TRUE(t.ShortText.endsWith(storedDateText(s.SampleDate)));
    }
}

TEST(MailTexts, CollectedSamplesNameTheirDate)
{
    TSampleData s;
    s.SampleNumber = "S-9";
    s.MediaType = "Soil";
    s.SampleDate = toDayNumber(QDate(2026, 5, 6));
    EXPECT_EQ(sampleMailSubject("P-1"), "Sample attached for Project P-1");
    const QString notCollected = sampleMailBody("P-1", s);
    // An uncollected sample ends its list with "Collected: No" and no date line.
    EXPECT_TRUE(notCollected.contains("\n   Sample Media: Soil\n   Collected: No\n\n\n"));
    EXPECT_FALSE(notCollected.contains("Date Collected"));
    s.Collected = true;
    const test::DefaultLocale locale("de_DE");  // the date as a local short date
    // Once collected, a date line follows, written as the German short date because of the locale
    // set just above.
    EXPECT_TRUE(sampleMailBody("P-1", s).contains("\n   Collected: Yes\n   Date Collected: 06.05.2026\n\n\n"));
}

// ------------------------------------------------------------ storing

class StoreSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary directory with a main and a project database.
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main));
        projectDb.open(test::makeDatabase(dir, db::SchemaKind::Project));
        header.ProjectID = "P-1";
        project = std::make_unique<Project>(projectDb, dir.path(), header);
        mainDb.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status) VALUES (12, 'P-1', 'Round', 'Open')");
        // Person 4 is both the task's person and the fixture's personnelID, so the default user
        // belongs to the task.
        mainDb.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName, LastName) VALUES (12, 4, 'Ann', 'Alder')");
        mainDb.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, Personnel) "
                       "VALUES (12, 31, 'Email', 'Sample Collected', '', 'Ann, Alder*4')");
        schedule = std::make_unique<Schedule>(mainDb);
        // LoadTasks runs after the inserts so the schedule holds task 12 as seeded.
        ASSERT_TRUE(schedule->LoadTasks());
        prefs.SmtpHost = "127.0.0.1";
        prefs.SmtpPort = 1;  // nothing listens: each event is recorded with a failed outcome
        personnel.resize(1);
        personnel[0].PersonnelID = 4;
        personnel[0].Email = "ann@example.org";
        // Attached after prefs and personnel are set, so the notifier sees the failing host and
        // the person's address.
        schedule->AttachNotifier(prefs, personnel);
    }

    TSampleData sample(const QString& usid, int scheduleID)
    {
        // test::fullSample gives a sample with soil data, and the changes below set what the
        // storing tests rely on.
        TSampleData d = test::fullSample(usid, "Soil", 3);
        // Restricted to people the saving user is among: a later save of it
        // is the user's to make.
        d.AccessRights.Personnel.push_back({personnelID, "Ann", "Alder"});
        // A ScheduleID of 0 means the sample belongs to no task.
        d.ScheduleID = scheduleID;
        // Collected starts false, so the tick passed to store decides whether the sample becomes
        // collected.
        d.Collected = false;
        // The day number that the collected event is expected to carry as its date.
        d.SampleDate = 46000.5;
        return d;
    }
    SampleStoreResult store(TSampleData d, bool ticked, std::shared_ptr<Sample> current = nullptr)
    {
        // The empty text is passed as it stands. personnelID and accessLevel are read at call
        // time, so a test can change them before storing.
        return storeSample(*project, projectDb, mainDb, schedule.get(),
                           {std::move(d), ticked, "", current, personnelID, accessLevel});
    }
    QString taskStatus()
    {
        // scalar returns an optional variant, and std::get fails unless the status comes back as
        // text.
        return std::get<QString>(*mainDb.scalar("SELECT Status FROM TA_Schedule WHERE ScheduleID = 12"));
    }
    // Counts every event the notifier recorded, failed sends included.
    size_t events() { return schedule->Notifier()->Records.Events.size(); }
    int rows(const QString& usid)
    {
        // Counts rows in the database itself, apart from the in-memory sample list.
        return int(std::get<std::int64_t>(*projectDb.scalar("SELECT count(*) FROM TA_Sample WHERE USID = ?1", {usid})));
    }
    void refuse(db::Connection& c, const QString& table, const QString& what = "INSERT")
    {
        // The trigger aborts every statement of the given kind on the table, INSERT unless another
        // is named.
        c.execScript("CREATE TRIGGER refuse_" + table + " BEFORE " + what + " ON \"" + table +
                     "\" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    }

    QTemporaryDir dir;
    db::Connection mainDb, projectDb;
    TAVO_Project header;
    std::unique_ptr<Project> project;
    std::unique_ptr<Schedule> schedule;
    SPrefs prefs;
    std::vector<SPersonnel> personnel;
    test::RecordingPrompt prompt;
    int personnelID = 4;
    int accessLevel = 0;
};

TEST_F(StoreSampleTest, ANewSampleJoinsTheListOnlyOnceStoredAndReadsBackWhole)
{
    const TSampleData d = sample("4_1", 0);
    const SampleStoreResult r = store(d, false);
    ASSERT_TRUE(r.Ok);
    // The list holds the sample after a successful store, and Stored points at that same list
    // entry.
    ASSERT_EQ(project->GetSampleList().GetCount(), 1);
    EXPECT_EQ(r.Stored, project->GetSampleList().GetSample(0));

    // A second Project on the same connection reads the sample back from the database rather than
    // from memory.
    Project reopened(projectDb, dir.path(), header);
    ASSERT_TRUE(reopened.GetSampleList().Load());
    const auto back = reopened.GetSampleList().FindSample("4_1");
    ASSERT_TRUE(back);
    // LoadDetails runs before GetData so the detail members compared below come from the database.
    ASSERT_TRUE(back->LoadDetails());
    const TSampleData got = back->GetData();
    EXPECT_EQ(got.SampleNumber, d.SampleNumber);
    EXPECT_EQ(got.LabResultIDs, d.LabResultIDs);
    EXPECT_EQ(got.Description, d.Description);
    EXPECT_EQ(got.AccessRights, d.AccessRights);
    EXPECT_EQ(got.Soil, d.Soil);
    EXPECT_EQ(events(), 0u);
}

TEST_F(StoreSampleTest, TheEventIsRaisedOnceOnlyWhenATaskSampleBecomesCollected)
{
    // Not ticked, or no task: no event.
    auto r = store(sample("4_1", 12), false);
    ASSERT_TRUE(r.Ok);
    EXPECT_FALSE(r.EventRaised);
    // Ticked but with no task: still no event, and the task stays Open.
    ASSERT_TRUE(store(sample("4_2", 0), true).Ok);
    EXPECT_EQ(events(), 0u);
    EXPECT_EQ(taskStatus(), "Open");

    // The transition: the task's status and one event.
    TSampleData d = r.Stored->GetData();
    // The stored sample, not yet collected, is saved again with the tick, which is the transition
    // that raises the event.
    r = store(d, true, r.Stored);
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(r.EventRaised);
    EXPECT_EQ(taskStatus(), "Sample Collected");
    ASSERT_EQ(events(), 1u);
    EXPECT_EQ(schedule->Notifier()->Records.Events[0].Event, "Sample Collected");
    // The event is dated from the sample's date, not from the save.
    EXPECT_EQ(schedule->Notifier()->Records.Events[0].EventDate, 46000.5);
    EXPECT_TRUE(schedule->Notifier()->Records.Events[0].Details.contains("Ann Alder"));
    EXPECT_TRUE(r.Stored->GetCollected());
    // The mail could not go out: the save says so, for the editor to show.
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_TRUE(r.Failures[0].startsWith("Sample Collected (Email, ")) << r.Failures[0].toStdString();

    // Saved again while collected: nothing more.
    r = store(r.Stored->GetData(), true, r.Stored);
    ASSERT_TRUE(r.Ok);
    EXPECT_FALSE(r.EventRaised);
    EXPECT_EQ(events(), 1u);

    // Collected with no date entered: its event is timed from the save, not
    // from day 0 (1899), which would have made every timed notice overdue.
    TSampleData undated = sample("4_3", 12);
    undated.SampleDate.reset();
    // Taken before the store, so the event date must be at least this moment.
    const double before = nowDayNumber();
    r = store(undated, true);
    ASSERT_TRUE(r.Ok);
    ASSERT_TRUE(r.EventRaised);
    EXPECT_GE(schedule->Notifier()->Records.Events.back().EventDate, before);
    EXPECT_EQ(events(), 2u);
}

TEST_F(StoreSampleTest, AFailedSampleWriteLeavesTaskListAndDatabaseAsTheyWereAndRaisesNothing)
{
    // The photos insert is refused, so the sample write fails partway.
    refuse(projectDb, "TA_SamplePhotos");
    // A snapshot of the schedule tables, so any change from the failed save would show.
    const auto before = test::dumpTables(mainDb, {"TA_Schedule", "TA_ScheduleStations"});

    const SampleStoreResult r = store(sample("4_1", 12), true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(project->GetSampleList().GetCount(), 0);
    // No sample row remains even though the failure came after the sample's own table.
    EXPECT_EQ(rows("4_1"), 0);
    EXPECT_EQ(test::dumpTables(mainDb, {"TA_Schedule", "TA_ScheduleStations"}), before);
    EXPECT_EQ(schedule->GetTaskList().FindTask("12")->GetData().Status, "Open");
    EXPECT_EQ(events(), 0u);
    ASSERT_FALSE(prompt.records.empty());
    // The prompt the save shows names the step that failed.
    EXPECT_TRUE(prompt.records.back().text.contains("SaveSamplePhotos()"));
}

TEST_F(StoreSampleTest, AFailedUpdateGivesTheSampleItsDataBack)
{
    auto r = store(sample("4_1", 0), false);
    ASSERT_TRUE(r.Ok);
    const auto s = r.Stored;
    const TSampleData stored = s->GetData();
    // The update writes the changed number alone: its row refuses it.
    refuse(projectDb, "TA_Sample", "UPDATE");
    TSampleData changed = stored;
    changed.SampleNumber = "renamed";
    EXPECT_FALSE(store(changed, false, s).Ok);
    // The sample object gets back its old data and number, not the changed values.
    EXPECT_TRUE(s->GetData() == stored);
    EXPECT_EQ(s->GetSampleNumber(), stored.SampleNumber);
}

TEST_F(StoreSampleTest, AFailedTaskWriteStoresNoSample)
{
    // Refusing the task update makes the sample insert fail with it: no row, no list entry, no
    // event.
    refuse(mainDb, "TA_Schedule", "UPDATE");
    const SampleStoreResult r = store(sample("4_1", 12), true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(rows("4_1"), 0);
    EXPECT_EQ(project->GetSampleList().GetCount(), 0);
    EXPECT_EQ(schedule->GetTaskList().FindTask("12")->GetData().Status, "Open");
    EXPECT_EQ(events(), 0u);
}

// Marking a task's sample collected changes the task: a user who may not open
// the task stores neither, and is told as Open tells; the task's own people
// and levels may.
TEST_F(StoreSampleTest, ATaskTheUserMayNotOpenIsNotMarkedAndTheSampleIsNotStored)
{
    // Restricts task 12 to the Power User level. The reload makes the schedule see the
    // restriction.
    mainDb.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, RestrictionLevel) "
                   "VALUES (12, 1, 'Level', 'Power User')");
    ASSERT_TRUE(schedule->LoadTasks());
    const auto before = test::dumpTables(mainDb, {"TA_Schedule", "TA_ScheduleStations"});
    // Person 7 is not among the task's people, so the level decides.
    personnelID = 7;
    accessLevel = 2;  // a Limited User
    const SampleStoreResult r = store(sample("7_1", 12), true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(rows("7_1"), 0);
    EXPECT_EQ(test::dumpTables(mainDb, {"TA_Schedule", "TA_ScheduleStations"}), before);
    EXPECT_EQ(events(), 0u);
    ASSERT_FALSE(prompt.records.empty());
    // The refusal message is the one Open shows for a task the user may not open.
    EXPECT_EQ(prompt.records.back().text, "You do not have access rights to this task.");

    // Not marking it collected leaves the task alone, so the sample is stored.
    EXPECT_TRUE(store(sample("7_1", 12), false).Ok);
    // A Power User may open the task and mark it.
    accessLevel = 1;
    const auto s = project->GetSampleList().FindSample("7_1");
    ASSERT_TRUE(s);
    // The existing sample is passed as the current one, so this is the ticked update of a stored
    // sample.
    EXPECT_TRUE(store(s->GetData(), true, s).Ok);
    EXPECT_EQ(taskStatus(), "Sample Collected");
}

}  // namespace
