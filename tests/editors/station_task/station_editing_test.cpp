/*
 * Tests for the station editor's helpers, each checked against fixed inputs: info texts that
 * round-trip a station record, defaults for new stations, analyses and samples, coordinate reading
 * under different locales, USID list edits, new station IDs, the mail body and the inputs handed
 * to station documents. The store tests open a fresh project database in a temporary folder. They
 * build stations and samples through StationList, SampleList or Project, then check the table rows
 * directly. Relinks run through test::gated with the sample and both stations admitted, as the
 * editors make them. The last test holds a write from another connection, so that a link or unlink
 * is refused and the prompt text can be checked.
 */
#include "editors/station_task/StationEditing.h"

#include "app/VeskMessage.h"
#include "data/Project.h"

#include "data/SampleList.h"
#include "data/TAVO_Project.h"
#include "data/Station.h"
#include "platform/text/DayNumber.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo;

namespace {

// Two laboratories whose IDs, 4 and 9, are not their list positions, so a test can tell an index
// from an ID; position 1 is ID 9, "South Lab".
TLaboratories companies()
{
    return {{.CompanyID = 4, .CompanyName = "North Lab"}, {.CompanyID = 9, .CompanyName = "South Lab"}};
}

// Values chosen to catch lossy text conversion: an elevation with fifteen significant digits, a
// tiny negative alternate X, a creation date carrying 14:30, and contractor 9, which must come
// back by name as "South Lab".
SAMPLESPACE::TStationData sampleStation()
{
    SAMPLESPACE::TStationData d;
    d.StationID = "3_7";
    d.Name = "Well 7";
    d.Description = "by the gate";
    d.PermitRequired = true;
    d.DateCreated = toDayNumber(QDate(2024, 5, 6), QTime(14, 30));
    d.Elevation = 123.456789012345;
    d.AltXCoord = -0.000125;
    d.HorzAccuracy = 2.5;
    d.WithinBoundary = true;
    d.ContractorID = 9;
    return d;
}

TEST(StationInfoTexts, RoundTripKeepsEveryValueAndTheTimeOfDay)
{
    const SAMPLESPACE::TStationData d = sampleStation();
    const StationInfoTexts t = stationInfoTexts(d, companies());
    EXPECT_EQ(t[kInfoPermit], "Yes");
    EXPECT_EQ(t[kInfoContractor], "South Lab");
    EXPECT_EQ(t[kInfoDateCreated], "2024-05-06");
    SAMPLESPACE::TStationData back = d;
    // Zeroed before gathering so that the final equality shows the elevation was read back from
    // its text rather than left as it was.
    back.Elevation = 0;
    ASSERT_TRUE(gatherStationInfo(t, companies(), back).ok);
    EXPECT_EQ(back, d);  // digits, the time of day and the contractor survive an unchanged save
}

TEST(StationInfoTexts, BadTextsAreRefusedAndLeaveTheRecordAlone)
{
    struct Case {
        int row;
        QString text;
        QString named;
    } cases[] = {{kInfoElevation, "12,x", "Elevation"},
                 {kInfoAltX, "east", "Alternate X-Coordinate"},
                 {kInfoAccuracy, "1e", "Survey Accuracy"},
                 {kInfoDateCreated, "2024-13-40", "Date Created"}};
    for (const Case& c : cases) {
        const SAMPLESPACE::TStationData d = sampleStation();
        StationInfoTexts t = stationInfoTexts(d, companies());
        // One bad row plus a valid description edit: the refusal must drop the good edit too, so
        // the record is changed whole or not at all.
        t[size_t(c.row)] = c.text;
        t[kInfoDescription] = "changed";
        SAMPLESPACE::TStationData copy = d;
        const StationGatherResult r = gatherStationInfo(t, companies(), copy);
        EXPECT_FALSE(r.ok) << c.text.toStdString();
        EXPECT_TRUE(r.problem.contains(c.named)) << r.problem.toStdString();
        EXPECT_EQ(copy, d) << c.text.toStdString();
    }
}

TEST(StationInfoTexts, ContractorAndDateEdits)
{
    struct Case {
        QString contractor;
        QString date;
        std::optional<int> id;  // no contractor chosen: none, not 0
        std::optional<double> day;  // an emptied date is none, not day 0
    } cases[] = {{"North Lab", "2024-05-06", 4, sampleStation().DateCreated},
                 {"", "2024-05-07", std::nullopt, toDayNumber(QDate(2024, 5, 7))},
                 {"Nobody", "", std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SAMPLESPACE::TStationData d = sampleStation();
        StationInfoTexts t = stationInfoTexts(d, companies());
        t[kInfoContractor] = c.contractor;
        t[kInfoDateCreated] = c.date;
        ASSERT_TRUE(gatherStationInfo(t, companies(), d).ok);
        EXPECT_EQ(d.ContractorID, c.id) << c.contractor.toStdString();
        EXPECT_EQ(d.DateCreated, c.day) << c.date.toStdString();
    }
}

TEST(StationDefaults, NewStationLaboratory)
{
    // ID 5 is listed twice, so the default must match by ID and not depend on the names being
    // unique.
    const TLaboratories labs = {{.CompanyID = 3, .CompanyName = "North"},
                                {.CompanyID = 5, .CompanyName = "South"},
                                {.CompanyID = 5, .CompanyName = "South again"}};
    struct Case {
        TLaboratories labs;
        int defaultLabID;
        std::optional<int> expected;
    };
    // A default of 9 or 0 matches no listed ID, so the first laboratory, 3, is chosen; with an
    // empty list there is no laboratory at all.
    const Case cases[] = {
        {labs, 3, 3},
        {labs, 5, 5},
        {labs, 9, 3},  // no laboratory is the default: the first listed
        {labs, 0, 3},
        {{}, 5, std::nullopt},  // none listed: none
    };
    for (const Case& c : cases) EXPECT_EQ(newStationLabID(c.labs, c.defaultLabID), c.expected) << c.defaultLabID;
}

TEST(StationDefaults, ProposedAnalysisSequence)
{
    using P = SAMPLESPACE::STaskParameter;
    struct Case {
        std::vector<P> listed;
        QString expected;
    };
    // The proposal counts the listed analyses and ignores their sequences. One analysis numbered
    // "7" gives "2", not "8"; three with no sequence give "4". A row with no parameter is not
    // counted.
    const Case cases[] = {
        {{}, "1"},
        {{P{}}, "1"},  // the grid's empty row is no analysis
        {{{.Parameter = "Lead", .Sequence = "7"}}, "2"},
        {{{.Parameter = "Lead"}, {.Parameter = "Zinc"}, {.Parameter = "Iron"}}, "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(proposedAnalysisSequence(c.listed), c.expected) << c.listed.size();
}

TEST(StationCoordinates, ReadOrRefuse)
{
    // Surrounding blanks are trimmed. A text with both a comma and a point, or with letters, gives
    // no value, so the caller can refuse it instead of storing 0.
    EXPECT_EQ(readCoordinate(" 12.5 "), 12.5);
    EXPECT_FALSE(readCoordinate(""));  // a station keeps its place: never 0 for an emptied edit
    EXPECT_FALSE(readCoordinate("  "));
    EXPECT_EQ(readCoordinate("-0.0001"), -0.0001);
    EXPECT_FALSE(readCoordinate("12,5.1"));
    EXPECT_FALSE(readCoordinate("north"));
}

// Under a comma locale the edits show "," and read what is typed as the
// locale writes numbers ("1.500" is fifteen hundred; "250.5", which no
// grouping reads, is 250.5); a text still
// showing the stored value keeps it whole, whatever digits it leaves out.
TEST(StationCoordinates, FollowTheUsersDecimalMark)
{
    // The locale is set only for this scope, so that both the shown and the typed numbers use the
    // comma.
    const test::DefaultLocale locale("de_DE");
    struct Case {
        double stored;
        const char* shown;
    } shownCases[] = {{250, "250,0000"}, {400, "400,0000"}, {-106.505952380952, "-106,5060"}, {0, "0,0000"}};
    // Shown with four decimals, -106.505952380952 becomes "-106,5060". Reading that same text
    // against its stored value gives back the stored value, not -106.506, so an unchanged save
    // loses no digits.
    for (const Case& c : shownCases) {
        EXPECT_EQ(coordinateText(c.stored), c.shown) << c.shown;
        EXPECT_EQ(coordinateOfEdit(c.shown, c.stored), c.stored) << c.shown;
    }
    struct Typed {
        const char* text;
        std::optional<double> value;
    } typedCases[] = {{"250,5", 250.5}, {"250.5", 250.5}, {"1234,5", 1234.5}, {"-0,25", -0.25},
                      {"1.234,5", 1234.5}, {"1.500", 1500}, {"1.23.4", std::nullopt}, {"east", std::nullopt}};
    // The stored 400 matches none of these texts, so each value comes from reading the text:
    // "1.23.4" is no valid grouping and is refused.
    for (const Typed& t : typedCases) EXPECT_EQ(coordinateOfEdit(t.text, 400), t.value) << t.text;
}

TEST(SampleDefaults, ComeFromTheStation)
{
    SAMPLESPACE::TStationData d = sampleStation();
    d.XCoord = 10.5;
    d.YCoord = -3;
    d.MediaType = "Fluid";
    d.SubMediaType = "Leachate";
    d.Methodology = "EPA 1";
    d.LabID = 9;
    d.Personnel = {{.ID = 5, .FirstName = "Ana", .LastName = ""}, {.ID = 6, .FirstName = "", .LastName = ""},
                   {.ID = 7, .FirstName = "Bo", .LastName = "Li"}};
    d.AccessRights = {.Restricted = true,
                      .RestrictionType = "Level",
                      .RestrictionLevel = "Power User",
                      .Personnel = {{.ID = 8, .FirstName = "Cy", .LastName = ""}, {.ID = 9, .FirstName = "", .LastName = "Ek"}}};
    d.Parameters = {{.Parameter = "Lead", .Sequence = "1", .Container = "Bottle", .ContainerVolume = 0.5},
                    {.Parameter = "Zinc", .Sequence = "2"}};
    // LabIndex is the position of laboratory 9 in companies(), which is 1, not the ID.
    const StationSampleDefaults s = sampleDefaultsFromStation(d, companies());
    EXPECT_EQ(s.StationID, "3_7");
    EXPECT_EQ(s.XCoord, 10.5);
    EXPECT_EQ(s.YCoord, -3);
    EXPECT_EQ(s.MediaType, "Fluid");
    EXPECT_EQ(s.SubMediaType, "Leachate");
    EXPECT_EQ(s.LabIndex, 1);
    // Every person with a name is handed on, whatever part of it is empty,
    // of the personnel and of the access rights; a row without any name is
    // no person.
    ASSERT_EQ(s.Personnel.size(), 2u);
    EXPECT_EQ(s.Personnel[0].PersonnelID, 5);
    EXPECT_EQ(s.Personnel[0].FirstName, "Ana");
    EXPECT_EQ(s.Personnel[0].LastName, "");
    EXPECT_EQ(s.Personnel[1].PersonnelID, 7);
    EXPECT_EQ(s.Personnel[1].FirstName, "Bo");
    EXPECT_EQ(s.Personnel[1].LastName, "Li");
    EXPECT_EQ(s.AccessRights.Restricted, true);
    EXPECT_EQ(s.AccessRights.RestrictionLevel, "Power User");
    EXPECT_EQ(s.AccessRights.Personnel,
              (std::vector<SAMPLESPACE::SPersonnel>{{.ID = 8, .FirstName = "Cy", .LastName = ""},
                                                    {.ID = 9, .FirstName = "", .LastName = "Ek"}}));
    // The requests are the station's parameters, unchanged, with their container and volume.
    EXPECT_EQ(s.Requests, d.Parameters);

    // Laboratory 0 and an unlisted 77 both give index -1, and so does any laboratory against an
    // empty list.
    for (int labID : {0, 77}) {
        d.LabID = labID;
        EXPECT_EQ(sampleDefaultsFromStation(d, companies()).LabIndex, -1) << labID;
        EXPECT_EQ(sampleDefaultsFromStation(d, {}).LabIndex, -1);
    }
}

TEST(StationLinks, UsidListAndQuestions)
{
    // addUSID and removeUSID return whether the list changed. A duplicate or an empty USID is not
    // added, and removing an absent one returns false.
    std::vector<QString> usids{"3_1"};
    EXPECT_FALSE(addUSID(usids, "3_1"));
    EXPECT_FALSE(addUSID(usids, ""));
    EXPECT_TRUE(addUSID(usids, "3_2"));
    EXPECT_EQ(usids, (std::vector<QString>{"3_1", "3_2"}));
    EXPECT_FALSE(removeUSID(usids, "9_9"));
    EXPECT_TRUE(removeUSID(usids, "3_1"));
    EXPECT_EQ(usids, (std::vector<QString>{"3_2"}));

    // No question is asked when the first argument is "0", empty or the same station. Only a
    // different station gives MoveFromOtherStation.
    EXPECT_EQ(linkQuestion("0", "3_7"), LinkQuestion::None);
    EXPECT_EQ(linkQuestion("", "3_7"), LinkQuestion::None);
    EXPECT_EQ(linkQuestion("3_7", "3_7"), LinkQuestion::None);
    EXPECT_EQ(linkQuestion("3_8", "3_7"), LinkQuestion::MoveFromOtherStation);
}

class StationStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(test::makeDatabase(dir, db::SchemaKind::Project), db::Connection::Mode::ReadWrite);
    }
    // Declared before db, so the connection is destroyed first and closes before the temporary
    // folder is deleted.
    QTemporaryDir dir;
    db::Connection db;
    QString projectID = "P-100";
};

TEST_F(StationStoreTest, NewStationIdsAndListedSamples)
{
    StationList stations(db, projectID);
    // With no stations, numbering starts at 1. Once stations exist, the next number is one past
    // the largest after the underscore, whatever the creator prefix: 40 from "5_40" gives "3_41"
    // and "8_41".
    EXPECT_EQ(newStationID(3, stations), "3_1");
    for (const char* id : {"3_7", "3_12", "5_40", "ABC"}) {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        stations.AddStation(d);
    }
    // One more than the largest number of any creator; "ABC" plays no part.
    EXPECT_EQ(newStationID(3, stations), "3_41");
    EXPECT_EQ(newStationID(8, stations), "8_41");

    TAVO_Project header;
    header.ProjectID = projectID;
    SampleList samples(db, header);
    for (const char* usid : {"3_1", "3_2"}) {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        samples.AddSample(s);
    }
    SAMPLESPACE::TStationData d;
    d.USIDs = {"3_2", "9_9", "3_1", "3_2"};
    // The station's order is kept. "9_9" is dropped because no sample has that USID, and the
    // repeated "3_2" appears once.
    EXPECT_EQ(listedSampleUSIDs(d, samples), (std::vector<QString>{"3_2", "3_1"}));
    d.USIDs.clear();
    EXPECT_TRUE(listedSampleUSIDs(d, samples).empty());
}

TEST(StationMail, BodyNamesTheStation)
{
    // DateCreated 2024-05-06 prints as 5/6/2024. Station Type is blank because sampleStation sets
    // none.
    const test::DefaultLocale locale("en_US");  // the date as a local short date
    const QString b = stationMailBody("P-100", sampleStation());
    EXPECT_TRUE(b.startsWith("The following station has been collected and is attached to this email:\n\n   Project "
                             "ID: P-100\n   Station Name: Well 7\n   Station Type: \n   Date Created: 5/6/2024\n\n\n"));
    EXPECT_TRUE(b.endsWith("is strictly prohibited."));
}

}  // namespace

namespace {

// A relink through the write gate, as the editors make it.
bool relink(db::Connection& db, const QString& projectID, const QString& usid, const QString& to, const QString& from)
{
    // The sample and both stations are admitted through the gate before the stored relink runs;
    // the result is that of relinkStoredSample.
    return test::gated(&db, nullptr, {gatedSample(usid), gatedStation(to), gatedStation(from)},
                       [&](const WriteAdmission& a) { return relinkStoredSample(a, db, projectID, usid, to, from); });
}

TEST_F(StationStoreTest, RelinkMovesTheSampleOffTheOtherStationInOneStep)
{
    StationList stations(db, projectID);
    TAVO_Project header;
    header.ProjectID = projectID;
    SampleList samples(db, header);
    SAMPLESPACE::TStationData other;
    other.StationID = "3_1";
    other.USIDs = {"3_5", "3_6"};
    ASSERT_TRUE(test::save(*stations.AddStation(other)));
    SAMPLESPACE::TSampleData s;
    s.USID = "3_5";
    s.StationID = "3_1";
    ASSERT_TRUE(test::save(*samples.AddSample(s)));

    const auto listed = [&](const char* station) {
        return std::get<std::int64_t>(
            *db.scalar("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = ?1 AND USID = '3_5'", {QString(station)}));
    };
    // Station 3_1 listed 3_5 and 3_6; after the move it keeps only 3_6, so its count goes from 2
    // to 1.
    ASSERT_TRUE(relink(db, projectID, "3_5", "3_2", "3_1"));
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT StationID FROM TA_Sample WHERE USID = '3_5'")), "3_2");
    EXPECT_EQ(std::get<std::int64_t>(*db.scalar("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '3_1'")), 1);
    EXPECT_EQ(listed("3_1"), 0);
    EXPECT_EQ(listed("3_2"), 1);  // the station it joins lists it at once
    ASSERT_TRUE(relink(db, projectID, "3_5", "3_2", "3_2"));
    EXPECT_EQ(listed("3_2"), 1);  // never twice

    // Unlinking (to "0") takes it off the station it leaves only.
    ASSERT_TRUE(relink(db, projectID, "3_5", "0", "3_2"));
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT StationID FROM TA_Sample WHERE USID = '3_5'")), "0");
    EXPECT_EQ(std::get<std::int64_t>(*db.scalar("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '3_1'")), 1);
    EXPECT_EQ(listed("3_2"), 0);
}

TEST_F(StationStoreTest, FailedRelinkChangesNothing)
{
    test::RecordingPrompt prompt;
    StationList stations(db, projectID);
    SAMPLESPACE::TStationData other;
    other.StationID = "3_1";
    other.USIDs = {"3_5"};
    ASSERT_TRUE(test::save(*stations.AddStation(other)));
    // With the sample table gone the relink fails. Station 3_1 still lists 3_5, so no removal from
    // its list is kept, and a message reaches the prompt.
    db.execScript("DROP TABLE TA_Sample");
    EXPECT_FALSE(relink(db, projectID, "3_5", "3_2", "3_1"));
    EXPECT_EQ(std::get<std::int64_t>(*db.scalar("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '3_1'")), 1);
    EXPECT_FALSE(prompt.texts().empty());
}

}  // namespace

TEST(StationDocuments, LaboratorySelection)
{
    const TLaboratories labs = companies();
    struct Case {
        const TLaboratories* list;
        int index;
        int labID;
        const char* labName;
    };
    const TLaboratories none;
    // Index -1, index 2 past the end of two entries, and any index into an empty list all give
    // LabID -1 and an empty name; selectedLaboratory gives null in exactly those cases.
    const Case cases[] = {
        {&labs, 0, 4, "North Lab"},  {&labs, 1, 9, "South Lab"}, {&labs, -1, -1, ""},
        {&labs, 2, -1, ""},          {&none, 0, -1, ""},         {&none, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const StationDocumentInput in = stationDocumentInput("Well 7", "Water", "Ground", {}, {}, false, *c.list, c.index);
        EXPECT_EQ(in.LabID, c.labID);
        EXPECT_EQ(in.LabName, QString(c.labName));
        EXPECT_EQ(selectedLaboratory(*c.list, c.index) != nullptr, c.labID != -1);
    }
}

TEST(StationDocuments, PersonnelStationAndSamples)
{
    const std::vector<StationPersonRow> two = {{"Ann", "Lee"}, {"Bo", "Ray"}};
    // The first and last names are joined with one space, in row order.
    EXPECT_EQ(stationPeople(two), (QStringList{"Ann Lee", "Bo Ray"}));
    EXPECT_TRUE(stationPeople({}).isEmpty());
    // Only the parts of a name that are there are joined: no stray blank, no
    // empty entry; a name that holds a comma is one person.
    const struct {
        std::vector<StationPersonRow> people;
        QStringList names;
    } cases[] = {
        {{{"root", ""}, {"Lena", "Müller"}}, {"root", "Lena Müller"}},
        {{{"", "Müller"}, {"Ann", "Lee"}}, {"Müller", "Ann Lee"}},
        {{{"Ann", ""}}, {"Ann"}},
        {{{"", ""}, {"Bo", "Ray"}}, {"Bo Ray"}},
        {{{" Ann ", " Lee "}}, {"Ann Lee"}},
        {{{"A", "B, Jr."}, {"C", "D, Jr."}}, {"A B, Jr.", "C D, Jr."}},
    };
    for (const auto& c : cases) EXPECT_EQ(stationPeople(c.people), c.names);

    const QStringList samples = {"S-1", "S-2"};
    // True here means the samples grid is enabled, so the existing sample names are handed over.
    // The station name comes back as a one-item list.
    const auto enabled = stationDocumentInput("Well 7", "Water", "Ground", two, samples, true, {}, -1);
    EXPECT_EQ(enabled.StationNames, QStringList{"Well 7"});
    EXPECT_EQ(enabled.ExistingSamples, samples);
    EXPECT_EQ(enabled.MediaText, "Water");
    EXPECT_EQ(enabled.SubMediaText, "Ground");
    EXPECT_EQ(enabled.Personnel, (QStringList{"Ann Lee", "Bo Ray"}));
    // A new station's samples grid is disabled: nothing is handed over.
    EXPECT_TRUE(stationDocumentInput("Well 7", "Water", "", two, samples, false, {}, -1).ExistingSamples.isEmpty());
}

TEST(StationDocuments, SampleNamingReadBack)
{
    StationSampleNaming old;
    old.StartingSampleNumber = 5;
    old.SamplePrefix = "A-";
    struct Case {
        const char* start;
        int wantStart;
        const char* wantPrefix;
    };
    // The start text is trimmed, then must be a whole number. Blank, letters, "2.5", an oversized
    // number and "-1" are refused. No accepted case gives 5, which is the old start, so the loop
    // can tell the two apart.
    const Case cases[] = {{"12", 12, "B-"}, {" 7 ", 7, "B-"}, {"", 5, "A-"}, {"x3", 5, "A-"}, {"2.5", 5, "A-"},
                          {"1000000000", 5, "A-"}, {"-1", 5, "A-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The new options are: include existing samples, add the station name, no increment across
        // stations, 3 per station, and prefix "B-".
        const StationSampleNaming n = readBackSampleNaming(old, true, true, false, "3", c.start, "B-");
        // All or nothing: a bad start keeps every old option.
        const bool taken = c.wantStart != 5;
        EXPECT_EQ(n.IncludeExistingSamples, taken);
        EXPECT_EQ(n.AddStationName, taken);
        EXPECT_FALSE(n.IncrementAcrossStations);
        // On refusal every field keeps the old record's value, including the number per station,
        // which is 1 in the old record.
        EXPECT_EQ(n.SamplesPerStation, taken ? 3 : 1);
        EXPECT_EQ(n.StartingSampleNumber, c.wantStart);
        EXPECT_EQ(n.SamplePrefix, QString(c.wantPrefix));
    }
    // So does a number per station that is no whole number from 1 to 1000.
    for (const char* count : {"1,5", "0", "1001", "", "zwei"})
        EXPECT_EQ(readBackSampleNaming(old, true, true, false, count, "12", "B-").StartingSampleNumber, 5) << count;
}

namespace {

// A Link or Unlink of the station editor that another program's write holds
// up is told as a link that was not made, never as an editor's save.
TEST_F(StationStoreTest, ARefusedLinkSaysTheLinkWasNotMade)
{
    test::RecordingPrompt prompt;
    TAVO_Project header;
    header.ProjectID = projectID;
    // The sample starts unlinked ("0"). The first pass tries to link it to 3_1, and the second
    // tries to unlink it.
    Project project(db, dir.path(), header);
    SAMPLESPACE::TStationData st;
    st.StationID = "3_1";
    ASSERT_TRUE(test::save(*project.Stations.AddStation(st)));
    SAMPLESPACE::TSampleData s;
    s.USID = "3_5";
    s.StationID = "0";
    ASSERT_TRUE(test::save(*project.Samples.AddSample(s)));
    for (const auto& [to, from] : {std::pair("3_1", "0"), std::pair("0", "3_1")}) {
        SCOPED_TRACE(to);
        prompt.clear();
        // Each pass creates a differently named table, so the second writer does not collide with
        // the table the first one committed.
        test::OtherWriter other(db.path(), "CREATE TABLE \"theirs" + QString(to) + "\" (x)");
        ASSERT_TRUE(other.held());
        // The other program's write is still held, so the relink is refused. The user is told
        // once, with the busy wording and the link-not-changed text, never as an unsaved editor
        // change.
        EXPECT_FALSE(relinkSample(project, db, "3_5", to, from, {4, 0}));
        ASSERT_EQ(prompt.texts().size(), 1u);
        const QString told = prompt.texts().front();
        EXPECT_TRUE(told.contains("in use by another program")) << told.toStdString();
        EXPECT_TRUE(told.contains(kLinkNotChanged)) << told.toStdString();
        EXPECT_FALSE(told.contains("still in the editor")) << told.toStdString();
        // Committing releases the hold. The link is then made for real, so the next pass has a
        // link to remove.
        EXPECT_TRUE(other.commit());
        // Linked now, so that the next row unlinks it.
        if (QString(to) != "0") ASSERT_TRUE(relinkSample(project, db, "3_5", to, from, {4, 0}));
    }
}

}  // namespace
