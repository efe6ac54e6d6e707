// The rules of lab analyses: the new LabSampleID, the two grids of the lab
// analysis form read back, the save with its "Shipped to Lab" event, the
// lines of the sample's list, and which samples the picker offers.

#include "data/LabResult.h"
#include "data/Notifications.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/SamplePicker.h"
#include "platform/db/Db.h"
#include "platform/text/DayNumber.h"
#include "platform/text/DateText.h"
#include "support/FirstDates.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

using namespace tavo;

namespace {

// Exercises the lab analysis editor's rules against two real databases made in a temporary
// directory: a project database for samples, analyses and requests, and a main database for
// schedule tasks and their notifications. The fixture builds a Project and a Schedule over them,
// and its helpers add analyses or stored requests and count rows. Some tests also tie a sample to
// task 12 and point the notifier at a local SMTP mailbox. The saving tests call saveLabAnalysis
// and then compare the result, the in-memory LabResultList, the row counts and the sent mail. The
// grid, text, lookup, line and picker tests need only their own values.
class LabAnalysisTest : public ::testing::Test {
protected:
    // The header's ProjectID is set before the Project is built from it, and "P-1" is the same ID
    // the raw inserts and newRequest write.
    void SetUp() override
    {
        header.ProjectID = "P-1";
        projectDb.open(test::makeDatabase(dir, db::SchemaKind::Project));
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main));
        project = std::make_unique<Project>(projectDb, dir.path(), header);
        schedule = std::make_unique<Schedule>(mainDb);
    }

    // Adds an analysis to the in-memory list only, with nothing but its LabSampleID set, so
    // newLabSampleID can count it.
    LabResult* addAnalysis(const QString& id)
    {
        TLabData d;
        d.LabSampleID = id;
        return project->GetLabResultList().AddLabResult(d);
    }
    // Writes a request row straight into TA_SampleLabResultID, with no analysis behind it, so
    // newLabSampleID must read the database as well as the list.
    void storeRequest(const QString& usid, const QString& id)
    {
        projectDb.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID) VALUES ('P-1', ?1, ?2)",
                          {usid, id});
    }
    // The table name is spliced into the SQL, so it is quoted as an identifier. count(*) comes
    // back as a 64-bit integer and is narrowed to int.
    int labRows(const QString& table = "TA_Lab")
    {
        return int(std::get<std::int64_t>(*projectDb.scalar("SELECT count(*) FROM " + db::quoteIdent(table))));
    }
    // A stored sample of a task whose "Shipped to Lab" notification mails person 4.
    void sampleOfTask(int smtpPort)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = "4_1";
        s.SampleNumber = "S-1";
        // ScheduleID 12 ties the sample to the task row inserted below, which is what lets a save
        // find a notification to raise.
        s.ScheduleID = 12;
        project->GetSampleList().AddSample(s);
        mainDb.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status) VALUES (12, 'P-1', 'Round', 'Open')");
        mainDb.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, "
                       "Personnel) VALUES (12, 31, 'Email', 'Shipped to Lab', '', 'Ann, Alder*4')");
        // Tasks are loaded only after both rows exist, so the Schedule sees task 12 and its
        // "Shipped to Lab" notification.
        ASSERT_TRUE(schedule->LoadTasks());
        prefs.SmtpHost = "127.0.0.1";
        prefs.SmtpPort = smtpPort;
        prefs.NotificationSender = "tavo@field.example.org";
        people.resize(1);
        people[0].PersonnelID = 4;
        people[0].Email = "ann@example.org";
        // Person 4 is the only entry in people and the only one with an email address, so at most
        // one message can be sent.
        schedule->AttachNotifier(prefs, people);
        // The timeout caps how long a save waits when the SMTP port refuses or never answers.
        schedule->Notifier()->SmtpConnectTimeoutMs = 3000;
    }
    // Builds the request for a new analysis by person 4 for sample 4_1. Facts holds the same
    // parameter, size, units and container as Data, and these are the texts the notification mail
    // reports.
    LabSaveRequest newRequest()
    {
        LabSaveRequest r;
        r.IsNew = true;
        r.PersonnelID = 4;
        r.AccessLevel = 1;
        r.Data.ProjectID = "P-1";
        r.Data.USID = "4_1";
        r.Data.Parameters = "Metals";
        r.Data.Container = "Amber glass";
        r.Data.ContainerVolume = 500;
        r.Data.ContainerVolumeUnits = "mL";
        // A shipping date is set, but RaiseShipped is left as it is, so a save raises the event
        // only when a test asks for it.
        r.Data.Tracking.DateShippedToLab = toDayNumber(QDate(2026, 6, 2));
        r.Facts.Parameters = "Metals";
        r.Facts.ContainerSize = "500";
        r.Facts.SizeUnits = "mL";
        r.Facts.Container = "Amber glass";
        return r;
    }

    // Lives as long as each test, for code that reads or writes under the user's home.
    test::TempHome home;
    QTemporaryDir dir;
    TAVO_Project header;
    db::Connection projectDb;
    db::Connection mainDb;
    std::unique_ptr<Project> project;
    std::unique_ptr<Schedule> schedule;
    SPrefs prefs;
    std::vector<SPersonnel> people;
    // Collects what the code shows to the user; the failed-save test reads its last record.
    test::RecordingPrompt prompt;
};

TEST_F(LabAnalysisTest, ANewLabSampleIDFollowsTheUsersLargestNumberAmongAnalysesAndRequests)
{
    LabResultList& list = project->GetLabResultList();
    // No analyses and no requests yet, so user 7 starts at 1.
    EXPECT_EQ(newLabSampleID(7, list, projectDb), "-7_1");

    addAnalysis("-7_1");
    addAnalysis("-7_4");
    addAnalysis("-3_9");
    storeRequest("3_1", "-3_12");  // a request of another sample counts too
    storeRequest("3_1", "0");      // a request without its analysis
    addAnalysis("-7_x");           // not a number: skipped
    addAnalysis("-7_20b");
    addAnalysis("-17_30");  // another user, though "-1" starts it
    addAnalysis("x-7_40");  // the prefix not at the start
    struct Case {
        int user;
        const char* next;
    } cases[] = {{7, "-7_5"}, {3, "-3_13"}, {1, "-1_1"}, {17, "-17_31"}};
    for (const auto& c : cases) EXPECT_EQ(newLabSampleID(c.user, list, projectDb), c.next) << c.user;
    // A deleted largest number is given again; a gap below it is not filled.
    EXPECT_TRUE(test::deleteFrom(list, "-7_4"));
    // After the delete only -7_1 still counts for user 7, so its largest number is 1 and the next
    // is 2.
    EXPECT_EQ(newLabSampleID(7, list, projectDb), "-7_2");
}

TEST_F(LabAnalysisTest, ANewAnalysisIsWrittenOnceThenUpdatedUnderItsID)
{
    LabSaveResult first = saveLabAnalysis(*project, schedule.get(), newRequest());
    ASSERT_TRUE(first.Ok);
    EXPECT_EQ(first.LabSampleID, "-4_1");
    // The request never set RaiseShipped and the sample has no task, so no event is reported.
    EXPECT_FALSE(first.EventRaised);
    ASSERT_EQ(project->GetLabResultList().GetCount(), 1);
    EXPECT_EQ(first.Stored, project->GetLabResultList().GetLabResult(0));

    // IsNew is left unset and Current points at the stored object, so this save updates the row
    // written above instead of adding one.
    LabSaveRequest again;
    again.PersonnelID = 4;
    again.AccessLevel = 1;
    again.Current = first.Stored;
    again.Data = first.Stored->GetData();
    again.Data.LabReferenceID = "R-9";
    again.Data.RegID = 3;
    const LabSaveResult second = saveLabAnalysis(*project, schedule.get(), again);
    ASSERT_TRUE(second.Ok);
    EXPECT_EQ(second.LabSampleID, "-4_1");
    // One row in TA_Lab and one in TA_LabTracking shows that the update rewrote both and
    // duplicated neither.
    EXPECT_EQ(labRows(), 1);
    EXPECT_EQ(labRows("TA_LabTracking"), 1);
    EXPECT_EQ(project->GetLabResultList().GetCount(), 1);
    const auto ref = projectDb.scalar("SELECT LabReferenceID FROM TA_Lab WHERE LabSampleID = '-4_1'");
    EXPECT_EQ(std::get<QString>(*ref), "R-9");
}

TEST_F(LabAnalysisTest, AFailedWriteLeavesListAndDatabaseAsTheyWereAndRaisesNothing)
{
    test::SmtpMailbox mailbox;
    sampleOfTask(mailbox.port());
    // Dropping this table makes the save fail after its other writes may already have run. The
    // counts below show that those writes do not remain.
    projectDb.execute("DROP TABLE TA_LabAccessPersonnel");
    LabSaveRequest r = newRequest();
    r.RaiseShipped = true;
    const LabSaveResult result = saveLabAnalysis(*project, schedule.get(), r);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.EventRaised);
    // The analysis is not added to the list when the database write fails.
    EXPECT_EQ(project->GetLabResultList().GetCount(), 0);
    EXPECT_EQ(labRows(), 0);
    EXPECT_EQ(labRows("TA_LabTracking"), 0);
    // No event is recorded although RaiseShipped is set, because the event comes only after a
    // successful write.
    EXPECT_TRUE(schedule->Notifier()->Records.Events.empty());
    ASSERT_FALSE(prompt.records.empty());
    // The shown error names the failing table.
    EXPECT_TRUE(prompt.records.back().text.contains("TA_LabAccessPersonnel")) << prompt.records.back().text.toStdString();
}

// The mail must carry the sample number from the stored sample and the container and laboratory
// texts from Facts.
TEST_F(LabAnalysisTest, AShippedAnalysisOfATaskSampleMailsTheNotificationAfterTheWrite)
{
    test::SmtpMailbox mailbox;
    ASSERT_NE(mailbox.port(), 0);
    sampleOfTask(mailbox.port());
    LabSaveRequest r = newRequest();
    r.RaiseShipped = true;
    r.Facts.Laboratory = "Lab One, Springfield";
    const LabSaveResult result = saveLabAnalysis(*project, schedule.get(), r);
    ASSERT_TRUE(result.Ok);
    EXPECT_TRUE(result.EventRaised);
    EXPECT_TRUE(result.Failures.isEmpty()) << result.Failures.join("\n").toStdString();
    const auto mails = mailbox.messages();
    ASSERT_EQ(mails.size(), 1u);
    const QString body = mails[0]["plain"].toString();
    EXPECT_TRUE(body.contains("Sample Number: S-1")) << body.toStdString();
    // The size, units and container are joined with single spaces.
    EXPECT_TRUE(body.contains("Container: 500 mL Amber glass")) << body.toStdString();
    EXPECT_TRUE(body.contains("Lab: Lab One, Springfield")) << body.toStdString();
    EXPECT_EQ(schedule->Notifier()->Records.Events.back().Event, "Shipped to Lab");

    // Nowhere to send: the analysis is written all the same and the failures come back.
    schedule->AttachNotifier(prefs, people);
    // The SMTP port now refuses connections, so the mail cannot be sent.
    prefs.SmtpPort = test::closedPort();
    schedule->Notifier()->SmtpConnectTimeoutMs = 3000;
    // This save updates the stored analysis, and RaiseShipped is still true, so the event is
    // raised again.
    r.IsNew = false;
    r.Current = result.Stored;
    r.Data = result.Stored->GetData();
    const LabSaveResult unsent = saveLabAnalysis(*project, schedule.get(), r);
    ASSERT_TRUE(unsent.Ok);
    ASSERT_EQ(unsent.Failures.size(), 1);
    // The save still succeeds with one failure, and the text built from the failures begins by
    // saying the record was saved.
    EXPECT_TRUE(NotificationFailuresText(unsent.Failures).startsWith("The record was saved"));

    // Not asked to (no new shipping date), or a sample without a task: nothing is raised.
    r.RaiseShipped = false;
    EXPECT_FALSE(saveLabAnalysis(*project, schedule.get(), r).EventRaised);
    r.RaiseShipped = true;
    // No sample has this USID, so there is no task and no notification to raise.
    r.Data.USID = "no-such-sample";
    EXPECT_FALSE(saveLabAnalysis(*project, schedule.get(), r).EventRaised);
}

TEST_F(LabAnalysisTest, AShippingDateUpToTheDayThatMeansNoDateIsRefusedAndALaterOneShowsAgainAfterReopening)
{
    const test::DefaultLocale locale("en_US");
    // An empty list of shipping companies, so only the dates matter here.
    const TLaboratories ships;
    int n = 0;
    for (const test::FirstDateCase& c : test::firstDateCases()) {
        const QString typed = shortDateText(c.date);
        SCOPED_TRACE(typed.toStdString());
        grid::GridModel info, tracking;
        grid::setupSheet(info, labInfoRows());
        grid::setupSheet(tracking, labTrackingRows());
        LabSaveRequest request = newRequest();
        // Each case saves its own analysis for its own sample, so one case's reload cannot pick up
        // another's row.
        request.Data.USID = QString("4_%1").arg(++n);
        // The analysis starts without a shipping date, so the cell is empty until the typed text
        // is accepted.
        request.Data.Tracking.DateShippedToLab = 0;
        fillLabGrids(info, tracking, request.Data, ships);
        // setText reports whether the cell took the text, and each case says whether its date
        // should be taken.
        EXPECT_EQ(tracking.setText(kShippedRow, 1, typed), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(tracking.displayText(kShippedRow, 1), "");  // still no date
            continue;
        }
        // gatherLabGrids returns nothing when every cell parses, and an error otherwise.
        ASSERT_FALSE(gatherLabGrids(info, tracking, ships, request.Data));
        const LabSaveResult saved = saveLabAnalysis(*project, schedule.get(), request);
        ASSERT_TRUE(saved.Ok);
        // Read back from the database, as the editor opens it again.
        Project again(projectDb, dir.path(), header);
        // A second Project over the same database loads from the stored rows, so the checks below
        // see what was written and not the object in memory.
        ASSERT_TRUE(again.GetLabResultList().Load());
        LabResult* stored = again.GetLabResultList().FindLabResult(saved.LabSampleID);
        ASSERT_NE(stored, nullptr);
        // The details, which include the tracking date, are loaded separately from the list.
        ASSERT_TRUE(stored->LoadDetails());
        EXPECT_EQ(stored->GetData().Tracking.DateShippedToLab, toDayNumber(c.date));
        grid::GridModel info2, tracking2;
        grid::setupSheet(info2, labInfoRows());
        grid::setupSheet(tracking2, labTrackingRows());
        fillLabGrids(info2, tracking2, stored->GetData(), ships);
        // The round trip ends with the same text the user typed.
        EXPECT_EQ(tracking2.displayText(kShippedRow, 1), typed);
    }
}

// Each item of the short text starts on a new line with one leading space. The details add COC,
// then shipping, then container, and a blank line sets each group apart.
TEST(LabEventTexts, TheDetailsFollowTheShortTextInTheirOrder)
{
    ShippedToLabFacts f;
    f.SampleNumber = "S-1";
    f.DateShipped = toDayNumber(QDate(2026, 6, 2));
    f.Parameters = "Metals";
    f.Laboratory = "Lab One, Springfield";
    f.COC = "C-5";
    f.ShippingMethod = "Courier";
    f.ShippingCompany = "FastShip";
    f.TrackingID = "T-77";
    f.ContainerSize = "500";
    f.SizeUnits = "mL";
    f.Container = "Amber glass";
    f.Preservative = "HNO3";
    const EventTexts t = shippedToLabTexts(f);
    EXPECT_EQ(t.ShortText, "\r\n Sample Number: S-1\r\n Date Shipped: " + shortDateText(f.DateShipped) +
                               "\r\n Parameter Group: Metals\r\n Lab: Lab One, Springfield");
    EXPECT_EQ(t.Details, t.ShortText + "\r\n COC: C-5\r\n\r\n Shipping Method: Courier\r\n Shipping Company: "
                                       "FastShip\r\n Tracking ID: T-77\r\n\r\n Container: 500 mL Amber glass\r\n "
                                       "Preservative: HNO3");
}

// The shipping list has two companies, and stored points at the second one, ID 6.
TEST(LabGrids, EmptiedNumbersAreEmptyOtherEmptyCellsKeepStoredValuesAndBadNumbersStopTheGather)
{
    TLaboratories ships(2);
    ships[0].CompanyID = 5;
    ships[0].CompanyName = "FastShip";
    ships[1].CompanyID = 6;
    ships[1].CompanyName = "SlowShip";
    TLabData stored;
    stored.ContainerVolume = 250;
    stored.ContainerVolumeUnits = "oz-legacy";
    stored.ArrivalTemperature = 4;
    // A stored shipping date as a day number. Emptying its cell below leaves this value as it is.
    stored.Tracking.DateShippedToLab = 46000;
    stored.Tracking.ShippingCompanyID = 6;
    stored.RegID = 3;
    grid::GridModel info, tracking;
    grid::setupSheet(info, labInfoRows());
    grid::setupSheet(tracking, labTrackingRows());
    fillLabGrids(info, tracking, stored, ships);
    EXPECT_EQ(tracking.text(kShippingCompanyRow, 1), "SlowShip");
    // The units cell is column 2 of the size row. A unit not among the choices shows blank there.
    EXPECT_EQ(info.text(kLabSizeRow, 2), "");  // a legacy unit shows nothing ...

    info.setText(kLabSizeRow, 1, "");
    info.setText(kLabTemperatureRow, 1, "");
    tracking.setText(kShippedRow, 1, "");
    // "Nobody" is not in ships, so the gathered ID is left without a value.
    tracking.setText(kShippingCompanyRow, 1, "Nobody");
    TLabData d = stored;
    // The gather succeeds and writes into a copy of stored, so each field below can be compared
    // with its stored value.
    ASSERT_FALSE(gatherLabGrids(info, tracking, ships, d));
    // An emptied measurement is empty (stored NULL), never the value before.
    EXPECT_EQ(d.ContainerVolume, std::nullopt);
    EXPECT_EQ(d.ContainerVolumeUnits, "oz-legacy");  // ... and is kept
    EXPECT_EQ(d.ArrivalTemperature, std::nullopt);
    EXPECT_EQ(d.Tracking.DateShippedToLab, 46000);
    EXPECT_EQ(d.Tracking.ShippingCompanyID, std::nullopt);  // a company no list has: none, not 0
    EXPECT_EQ(d.RegID, 3);
    // A stored company the list lacks shows nothing and, left so, stays.
    TLabData unlisted = stored;
    // ID 77 is not in ships, so fill shows blank, and the gather must not treat that blank as a
    // change.
    unlisted.Tracking.ShippingCompanyID = 77;
    fillLabGrids(info, tracking, unlisted, ships);
    EXPECT_EQ(tracking.text(kShippingCompanyRow, 1), "");
    ASSERT_FALSE(gatherLabGrids(info, tracking, ships, unlisted));
    EXPECT_EQ(unlisted.Tracking.ShippingCompanyID, 77);

    // "5oo" is not a number, so the gather stops with an error on the size row of the info grid.
    info.setText(kLabSizeRow, 1, "5oo");
    TLabData bad = stored;
    const auto e = gatherLabGrids(info, tracking, ships, bad);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->Tracking);
    EXPECT_EQ(e->Error.Row, kLabSizeRow);
    // When the gather stops, none of its cells are applied: bad still equals stored.
    EXPECT_EQ(bad, stored);

    // A new analysis with no shipping date shows an empty cell.
    grid::GridModel info2, tracking2;
    grid::setupSheet(info2, labInfoRows());
    grid::setupSheet(tracking2, labTrackingRows());
    // A default TLabData has no shipping date and no container volume.
    fillLabGrids(info2, tracking2, TLabData{}, ships);
    EXPECT_EQ(tracking2.text(kShippedRow, 1), "");
    // No size entered shows none; a stored 0 shows 0.
    EXPECT_EQ(info2.text(kLabSizeRow, 1), "");
    TLabData zero;
    zero.ContainerVolume = 0;
    fillLabGrids(info2, tracking2, zero, ships);
    // An empty size and a stored 0 are told apart: only the stored 0 shows "0".
    EXPECT_EQ(info2.text(kLabSizeRow, 1), "0");
}

// A restricted entry with no level chosen leaves the stored type and level alone. A chosen level
// replaces it, and the restricted and inherit flags are copied in.
TEST(LabAccess, ANothingChosenComboKeepsTheStoredText)
{
    SLabAccessRights r;
    r.RestrictionType = "Level";
    r.RestrictionLevel = "Normal User";
    LabAccessEntries e;
    e.InheritFromSample = false;
    e.Restricted = true;
    storeLabAccessRights(e, r);
    EXPECT_EQ(r.RestrictionLevel, "Normal User");
    EXPECT_EQ(r.RestrictionType, "Level");
    e.Level = "Power User";
    storeLabAccessRights(e, r);
    EXPECT_EQ(r.RestrictionLevel, "Power User");
    EXPECT_TRUE(r.Restricted);
    EXPECT_FALSE(r.InheritFromSample);
}

TEST(LabLookups, LaboratoriesAreFoundByTheirLastEntryAndAMissingOneIsSaid)
{
    TLaboratories labs(3);
    labs[0] = {.CompanyID = 1, .CompanyName = "Lab One", .City = "Springfield"};
    labs[1] = {.CompanyID = 2, .CompanyName = "Lab Two"};
    labs[2] = {.CompanyID = 1, .CompanyName = "Lab One b"};
    // ID 1 is at indexes 0 and 2, and the later one wins.
    EXPECT_EQ(lastCompanyWithID(labs, 1), 2);
    EXPECT_EQ(lastCompanyNamed(labs, "Lab Two"), 1);
    EXPECT_EQ(lastCompanyWithID(labs, 9), -1);
    struct Case {
        int requested, settings, want;
    } cases[] = {{-1, 2, 1}, {-1, 9, -1}, {0, 2, 0}, {5, 2, -1}, {-2, 2, -1}};
    for (const auto& c : cases) EXPECT_EQ(defaultLaboratoryIndex(labs, c.requested, c.settings), c.want);
    // An empty list gives -1 even with a settings ID of 0.
    EXPECT_EQ(defaultLaboratoryIndex({}, -1, 0), -1);
    EXPECT_EQ(laboratoryChoiceText(labs[0]), "Lab One, Springfield");
    EXPECT_EQ(laboratoryChoiceText(labs[1]), "Lab Two");  // no city: no comma

    // The note covers an empty list, a stored ID that is not found, and no choice at all. A valid
    // index needs no note.
    EXPECT_TRUE(laboratoryNote({}, -1, std::nullopt).contains("empty"));
    EXPECT_TRUE(laboratoryNote(labs, -1, 9).contains("(ID 9)"));
    EXPECT_EQ(laboratoryNote(labs, 1, 9), "");
    EXPECT_EQ(laboratoryNote(labs, -1, std::nullopt), "No laboratory is chosen.");

    // Only these four media map to themselves. Anything else, even an empty text, maps to "Water".
    for (const char* m : {"Soil", "Rock", "Solid", "Fluid"}) EXPECT_EQ(matrixForMedia(m), m);
    for (const char* m : {"Air", "Surface water", "Groundwater", "Biological", "Other", ""})
        EXPECT_EQ(matrixForMedia(m), "Water") << m;
}

TEST(LabLines, AddNeverTakesARequestAndTheStoredListKeepsRequestsAndAnalyses)
{
    TLaboratories labs(1);
    labs[0] = {.CompanyID = 8, .CompanyName = "Lab One"};
    const std::vector<SAMPLESPACE::SLabResultID> stored = {{8, "-4_1", "Metals", "R-1", "1", 0},
                                                           {8, "0", "VOC", "", "2", 0},
                                                           {99, "-4_2", "PAH", "", "3", 0}};
    // The callback gives each ID's shipping day: 46000 for -4_1, 0 for the others, and 0 shows as
    // an empty date.
    const auto lines = labLinesOf(stored, labs, [](const QString& id) { return id == "-4_1" ? 46000.0 : 0.0; });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Laboratory, "Lab One");
    EXPECT_EQ(lines[0].DateShipped, shortDateText(46000));
    EXPECT_TRUE(lines[1].request());  // "0": no analysis yet
    // Laboratory 99 is not in labs, so its name is blank.
    EXPECT_EQ(lines[2].Laboratory, "");
    EXPECT_EQ(lines[2].DateShipped, "");
    EXPECT_FALSE(lines[2].request());

    EXPECT_EQ(lineForNewAnalysis({}), -1);
    // Only a fully blank line can take a new analysis. The stored lines all have IDs, so there is
    // none.
    EXPECT_EQ(lineForNewAnalysis({LabLine{}}), 0);
    EXPECT_EQ(lineForNewAnalysis(lines), -1);

    // The second request has no parameters and yields no line.
    const auto requests = requestLines({{"Metals", "1", "Amber glass", 500, "mL", "HNO3"}, {}});
    ASSERT_EQ(requests.size(), 1u);  // an empty parameter line asks for nothing
    EXPECT_TRUE(requests[0].request());
    EXPECT_EQ(lineForNewAnalysis(requests), -1);  // a request is never overwritten
    // "Air" is not one of the four media that map to themselves, so the matrix is "Water". The
    // volume 500 becomes the text "500".
    const LabPresets p = presetsOfRequest(requests[0], "Air");
    EXPECT_EQ(p.Matrix, "Water");
    EXPECT_EQ(p.ContainerSize, "500");
    EXPECT_EQ(p.SizeUnits, "mL");

    TLabData made;
    made.LabID = 8;
    made.LabSampleID = "-4_3";
    made.Parameters = "Metals";
    // The new analysis supplies the ID and laboratory, while the request line supplies the
    // container it did not set.
    const LabLine done = analysisLine(made, labs, requests[0]);
    EXPECT_EQ(done.ID, "-4_3");
    EXPECT_EQ(done.Laboratory, "Lab One");
    EXPECT_EQ(done.Container, "Amber glass");  // the request's hidden facts stay

    std::vector<LabLine> all = lines;
    all.push_back(requests[0]);
    all.push_back(LabLine{});
    // Three stored lines and the request are kept, and the blank line is dropped, so four remain.
    const auto ids = storedLabResultIDs(all);
    ASSERT_EQ(ids.size(), 4u);  // the blank line is not stored
    EXPECT_EQ(ids[0].LabID, 8);
    EXPECT_EQ(ids[1].LabSampleID, "0");
    EXPECT_EQ(ids[2].LabID, 99);  // a laboratory no longer listed keeps its ID
    EXPECT_EQ(ids[3].LabSampleID, "0");
    EXPECT_EQ(ids[3].LabID, std::nullopt);  // asked of no laboratory: none, not 0
    EXPECT_EQ(ids[3].Parameters, "Metals");
}

TEST_F(LabAnalysisTest, ThePickerOffersOnlyTheSamplesTheUserMayOpen)
{
    // A count of 0 gives the message and its title, and any other count gives nothing.
    EXPECT_EQ(noSamplesToPick(0), (EditorMessage{"There are no samples to open.", "No Samples"}));
    EXPECT_FALSE(noSamplesToPick(1));
    SampleList& list = project->GetSampleList();
    for (const char* usid : {"4_1", "4_2", "4_3"}) {
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        list.AddSample(d);
    }
    QHash<QString, SAMPLESPACE::SAccessRights> rights;
    // 4_2 is restricted by level and 4_3 to person 7. 4_1 has no entry and is open to anyone.
    rights["4_2"] = {true, "Level", "Administrator", {}};
    rights["4_3"] = {true, "Personnel", "", {{7, "Bo", "B"}}};
    const auto usids = [&](int pid, int level) {
        QStringList out;
        for (const auto& s : pickableSamples(list, rights, pid, level)) out << s->GetUSID();
        return out.join(',');
    };
    // Person 4 at level 1 is neither person 7 nor allowed 4_2 at that level.
    EXPECT_EQ(usids(4, 1), "4_1");
    EXPECT_EQ(usids(7, 1), "4_1,4_3");
    // At level 0, 4_2 opens too, but 4_3 still needs person 7.
    EXPECT_EQ(usids(4, 0), "4_1,4_2");
    // Unknown person and level: only the unrestricted sample remains.
    EXPECT_EQ(usids(-1, -1), "4_1");
    // A new SampleList over the same database has loaded no samples, so nothing can be picked and
    // the message is due.
    EXPECT_TRUE(noSamplesToPick(pickableSamples(SampleList(projectDb, header), rights, 4, 1).size()));
}

}  // namespace
