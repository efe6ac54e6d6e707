/*
 * Tests the three main lists (projects, stations, samples) and their window: the column layouts
 * and key columns, how a record becomes a row of QVariants, the filter entries with the questions
 * and conditions they produce, and where a restored window is placed. ListRowsTest then saves
 * stations and samples into a real project and loads StationList and SampleList. It reads list
 * details from the database and builds rows for a given user id and level, checking which keys
 * each user sees. It also checks that readClosedRecordsOrTell closes exactly the records the lists
 * leave out, and which number cells stay empty.
 */
#include "workspace/MainLists.h"

#include "data/AccessRule.h"
#include "data/DataFixture.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace tavo;
using grid::FilterType;

namespace {

// Collects the Header of each column of a list kind, in column order, so layouts can be compared
// whole and a key column's header can be found by its index.
QStringList headers(int kind)
{
    QStringList out;
    for (const auto& c : listColumns(kind)) out << c.Header;
    return out;
}

// The project layout is compared header by header; stations and samples are checked only by column
// count, and kListNone has no columns at all.
TEST(MainLists, ColumnsKeysAndTheColumnMenu)
{
    EXPECT_EQ(headers(kListProjects), QStringList({"Project Name", "Project ID", "Status", "Client", "Street", "City",
                                                   "State/Province", "Country", "Postal Code"}));
    EXPECT_EQ(listColumns(kListStations).size(), 12u);
    EXPECT_EQ(listColumns(kListSamples).size(), 18u);
    EXPECT_TRUE(listColumns(kListNone).empty());
    // The double-click reads the key column; the records' keys are hidden.
    EXPECT_EQ(headers(kListProjects)[listKeyColumn(kListProjects)], "Project ID");
    EXPECT_EQ(headers(kListStations)[listKeyColumn(kListStations)], "StationID");
    EXPECT_EQ(headers(kListSamples)[listKeyColumn(kListSamples)], "USID");
    // Column 17 is the last of the 18 sample columns and is the hidden key. Project column 1 is
    // the project key column, yet it is not flagged Key, so the project ID stays on view.
    EXPECT_TRUE(listColumns(kListSamples)[17].Key);
    EXPECT_FALSE(listColumns(kListProjects)[1].Key);
    // Types of the filter dialog: dates and numbers where the values are.
    const auto samples = listColumns(kListSamples);
    // Sample column 8 is Sample Date, 12 is Depth and 0 is the first column; the filter dialog's
    // type follows each column's Kind.
    EXPECT_EQ(grid::filterTypeOf(samples[8].Kind), FilterType::Date);    // Sample Date
    EXPECT_EQ(grid::filterTypeOf(samples[12].Kind), FilterType::Number); // Depth
    EXPECT_EQ(grid::filterTypeOf(samples[0].Kind), FilterType::Text);
    // The column menu: every column but the first and the key.
    struct Hide {
        int kind, column;
        bool hideable;
    };
    // The first column and the key column are never hideable. Sample column 18 lies one past the
    // last of 18 columns, so an index out of range must answer false.
    for (const Hide& h : {Hide{kListProjects, 0, false}, Hide{kListProjects, 8, true}, Hide{kListStations, 10, true},
                          Hide{kListStations, 11, false}, Hide{kListSamples, 16, true}, Hide{kListSamples, 17, false},
                          Hide{kListSamples, 18, false}})
        EXPECT_EQ(listColumnHideable(h.kind, h.column), h.hideable) << h.kind << "/" << h.column;
    // listLayoutSetting gives the address of the prefs member that keeps a list's saved layout:
    // each of samples and stations has its own, and kListNone gets nullptr.
    SPrefs prefs;
    EXPECT_EQ(listLayoutSetting(prefs, kListSamples), &prefs.SampleViewState);
    EXPECT_EQ(listLayoutSetting(prefs, kListStations), &prefs.StationViewState);
    EXPECT_EQ(listLayoutSetting(prefs, kListNone), nullptr);
}

TEST(MainLists, EachValueStandsUnderItsOwnHeader)
{
    // Finds the cell under a header by that header's position in listColumns, and also checks that
    // the row holds exactly one value per column. A header that is missing fails the test and
    // yields a null QVariant.
    const auto at = [](int kind, const std::vector<QVariant>& row, const char* header) {
        const auto cols = listColumns(kind);
        EXPECT_EQ(row.size(), cols.size()) << header;
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].Header == header) return row.at(i);
        ADD_FAILURE() << "no column " << header;
        return QVariant();
    };
    TAVO_Project h;
    h.ProjectName = "North Pit";
    h.ProjectID = "P-7";
    h.Address = "1 Quay";
    h.Postal_Code = "9000";
    // Address shows under "Street" and Postal_Code under "Postal Code"; the ID is read at the key
    // column's index, not by its header.
    const auto p = projectListRow(h);
    EXPECT_EQ(at(kListProjects, p, "Project Name"), "North Pit");
    EXPECT_EQ(at(kListProjects, p, "Street"), "1 Quay");
    EXPECT_EQ(at(kListProjects, p, "Postal Code"), "9000");
    EXPECT_EQ(p.at(size_t(listKeyColumn(kListProjects))), "P-7");

    SAMPLESPACE::TStationData st;
    st.StationID = "1_4";
    st.Name = "MW-4";
    st.Elevation = 12.5;
    st.XCoord = 100;
    st.YCoord = 200;
    st.DateCreated = 45413;
    st.WithinBoundary = true;
    const auto s = stationListRow(st);
    EXPECT_EQ(at(kListStations, s, "Elevation"), 12.5);
    EXPECT_EQ(at(kListStations, s, "X Coordinate"), 100.0);
    EXPECT_EQ(at(kListStations, s, "Y Coordinate"), 200.0);
    // The creation date reaches the grid as its day number in a double (45413.0), not as formatted
    // text.
    EXPECT_EQ(at(kListStations, s, "Date Created"), 45413.0);
    EXPECT_EQ(at(kListStations, s, "Within Site Boundary"), "Yes");
    EXPECT_EQ(at(kListStations, s, "Required for Permit"), "");  // not answered
    EXPECT_EQ(s.at(size_t(listKeyColumn(kListStations))), "1_4");

    SAMPLESPACE::TSampleRow sa;
    sa.USID = "1_9";
    sa.SampleNumber = "S-9";
    sa.SampleDate = 45420;
    sa.Collected = true;
    sa.XCoord = 1;
    sa.YCoord = 2;
    sa.Elevation = 3;
    const auto r = sampleListRow(sa, "North", 4.5);
    EXPECT_EQ(at(kListSamples, r, "Station"), "North");
    EXPECT_EQ(at(kListSamples, r, "Sample Date"), 45420.0);
    EXPECT_EQ(at(kListSamples, r, "Collected"), "Yes");
    EXPECT_EQ(at(kListSamples, r, "Depth"), 4.5);
    EXPECT_EQ(at(kListSamples, r, "Elevation"), 3.0);
    EXPECT_EQ(at(kListSamples, r, "X-Coordinate"), 1.0);
    EXPECT_EQ(at(kListSamples, r, "Y-Coordinate"), 2.0);
    EXPECT_EQ(r.at(size_t(listKeyColumn(kListSamples))), "1_9");
    EXPECT_TRUE(at(kListSamples, sampleListRow(sa, "", std::nullopt), "Depth").isNull());
    // Values not entered show empty, as the station's do.
    sa.Elevation.reset();
    sa.XCoord.reset();
    const auto empty = sampleListRow(sa, "North", 4.5);
    EXPECT_TRUE(at(kListSamples, empty, "Elevation").isNull());
    EXPECT_TRUE(at(kListSamples, empty, "X-Coordinate").isNull());
    EXPECT_EQ(at(kListSamples, empty, "Y-Coordinate"), 2.0);
}

TEST(MainLists, FilterEntriesOfEachKind)
{
    // Flattens each entry to "Name|Condition" so that order and exact spacing are compared. Note
    // the trailing space in "All " and "None ", the condition " " of Is Null and the condition ">
    // " of Not Null.
    const auto names = [](int kind) {
        QStringList out;
        for (const auto& e : listFilterEntries(kind)) out << e.Name + "|" + e.Condition;
        return out;
    };
    // Projects begin with "All " and put Starting with before Equals; samples and stations begin
    // with "None " and swap those two.
    EXPECT_EQ(names(kListProjects),
              QStringList({"All | *", "Greater than|>", "Less than|<", "Starting with|*", "Equals|=",
                           "Between|> & <", "Is Null| ", "Not Null|> "}));
    EXPECT_EQ(names(kListSamples),
              QStringList({"None | *", "Greater than|>", "Less than|<", "Equals|=", "Starting with|*",
                           "Between|> & <", "Is Null| ", "Not Null|> "}));
    EXPECT_EQ(names(kListStations), names(kListSamples));
    // The split is made at the first "=": "Equals==" gives the name "Equals" and the condition
    // "=".
    EXPECT_EQ(splitFilterEntry("Equals=="), (FilterEntry{"Equals", "="}));
}

TEST(MainLists, FilterQuestionsAndWhatTheAnswersPutIn)
{
    struct Case {
        const char* name;
        FilterType type;
        const char* first;
        const char* second;
        bool ask;
        const char* label1;
        const char* label2;
        const char* condition;
        const char* caption;
    };
    const FilterType T = FilterType::Text, N = FilterType::Number, D = FilterType::Date;
    // Worked cases: Between on numbers 1.5 and 3 gives the inclusive ">=1.5 & <=3", while on dates
    // it gives the strict ">2024-05-01 & <2024-05-31". Starting with appends "*". An empty Equals
    // answer still gives "=" and the caption "Equals " with its trailing space. A Between on
    // numbers keeps the "text:" labels.
    const Case cases[] = {
        {"Greater than", T, "b", "", true, "Greater than text:", "", ">b", "Greater than b"},
        {"Less than", D, "2024-05-01", "", true, "Less than date:", "", "<2024-05-01", "Less than 2024-05-01"},
        {"Starting with", T, "MW", "", true, "Starting with text:", "", "MW*", "Starting with MW"},
        {"Equals", T, "x", "", true, "Equals:", "", "=x", "Equals x"},
        {"Equals", D, "2024-05-01", "", true, "Equals date:", "", "=2024-05-01", "Equals 2024-05-01"},
        {"Between", N, "1.5", "3", true, "Greater than text:", "Less than text:", ">=1.5 & <=3", "Between 1.5 and 3"},
        {"Between", D, "2024-05-01", "2024-05-31", true, "Greater than date:", "Less than date:",
         ">2024-05-01 & <2024-05-31", "Between 2024-05-01 and 2024-05-31"},
        {"Equals", N, "", "", true, "Equals:", "", "=", "Equals "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.type)));
        const FilterQuestion q = filterQuestion(c.name, c.type);
        EXPECT_EQ(q.Ask, c.ask);
        EXPECT_EQ(q.Type, c.type);
        EXPECT_EQ(q.FirstLabel, c.label1);
        EXPECT_EQ(q.SecondLabel, c.label2);
        // The entry's own condition is "?", which shows that for an entry that asks, the condition
        // is built from the answers and not from the entry.
        const FilterChoice f = filterChoice(FilterEntry{c.name, "?"}, c.type, c.first, c.second);
        EXPECT_EQ(f, (FilterChoice{c.condition, c.caption}));
    }
    // Entries without a question keep their own condition and show their name.
    for (const FilterEntry& e : listFilterEntries(kListStations)) {
        const bool asks = filterQuestion(e.Name, T).Ask;
        EXPECT_EQ(asks, e.Name != "None " && e.Name != "Is Null" && e.Name != "Not Null") << e.Name.toStdString();
        if (!asks) EXPECT_EQ(filterChoice(e), (FilterChoice{e.Condition, e.Name}));
    }
}

TEST(MainLists, RestoredWindowsStayInsideTheFrame)
{
    // Traced cases: a rect that fits stays as it is, and a negative origin moves to 0,0. At
    // 900,650 a 300x200 rect is pulled back so that its edges meet 1000 and 700, giving 700,500. A
    // 5000x4000 rect shrinks to the frame, and a 10x10 rect grows to the 200x120 minimum while
    // keeping its origin.
    const QSize frame(1000, 700), minimum(200, 120);
    struct Case {
        QRect wanted, placed;
    };
    for (const Case& c : {Case{{10, 20, 900, 600}, {10, 20, 900, 600}},
                          Case{{-50, -10, 300, 200}, {0, 0, 300, 200}},
                          Case{{900, 650, 300, 200}, {700, 500, 300, 200}},
                          Case{{0, 0, 5000, 4000}, {0, 0, 1000, 700}},
                          Case{{30, 30, 10, 10}, {30, 30, 200, 120}}})
        EXPECT_EQ(placeInsideFrame(c.wanted, frame, minimum), c.placed) << c.wanted.x() << "," << c.wanted.y();
}

// ------------------------------------------------------------ rows on a real project

class ListRowsTest : public test::ProjectDbTest {
protected:
    // Saves one station with elevation 12.5, day 45413 and permit required, and with the given
    // restriction type and level. One personnel entry is added for each id in people; a failed
    // save fails the test.
    void addStation(const QString& id, const QString& name, bool restricted = false, const QString& type = "Level",
                    const QString& level = {}, std::vector<int> people = {})
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.Elevation = 12.5;
        d.DateCreated = 45413;  // 2024-05-01
        d.PermitRequired = true;
        d.AccessRights.Restricted = restricted;
        d.AccessRights.RestrictionType = type;
        d.AccessRights.RestrictionLevel = level;
        for (int p : people) d.AccessRights.Personnel.push_back({p, "F", "L"});
        Station s(db, header.ProjectID, d);
        ASSERT_TRUE(test::save(s));
    }
    // A depth of none is never entered (its medium's row holds NULL).
    void addSample(const QString& usid, const QString& station, const QString& media, std::optional<double> depth,
                   bool restricted = false, const QString& level = {})
    {
        // Each call opens a new SampleList and saves the sample that AddSample returns. The depth
        // goes to soil, rock and groundwater alike, so the sample's medium carries it whichever
        // one it is.
        SampleList list(db, header);
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.SampleNumber = "N-" + usid;
        d.StationID = station;
        d.MediaType = media;
        d.Soil.Depth = depth;
        d.Rock.Depth = depth;
        d.GroundWater.DepthCollected = depth;
        d.AccessRights.Restricted = restricted;
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = level;
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
    // The key column of each row, in order.
    static QStringList keys(const std::vector<std::vector<QVariant>>& rows)
    {
        QStringList out;
        // The key is taken from the last cell of each row.
        for (const auto& r : rows) out << r.back().toString();
        return out;
    }
};

TEST_F(ListRowsTest, StationsTheStoredAccessRuleOpens)
{
    // Four stations: one open, one restricted to the level "Power User", one restricted to person
    // 7, and one restricted to the level "Normal User".
    addStation("1_1", "Open");
    addStation("1_2", "Power", true, "Level", "Power User");
    addStation("1_3", "Only seven", true, "Personnel", {}, {7});
    addStation("1_4", "Unknown level", true, "Level", "Normal User");
    StationList stations(db, header.ProjectID);
    ASSERT_TRUE(stations.Load());  // details never loaded: the rows still follow the stored rights
    const ListDetails details = readStationListDetails(db);
    struct User {
        int id, level;
        QStringList shown;
    };
    // Traced outcomes: user 1 at level 0 sees all but the personnel station, and at level 1 also
    // loses 1_4. User 7 at level 2 sees only 1_3 beyond the open one, and user 8 at level 3 sees
    // only the open station.
    for (const User& u : {User{1, 0, {"1_1", "1_2", "1_4"}}, User{1, 1, {"1_1", "1_2"}}, User{7, 2, {"1_1", "1_3"}},
                          User{8, 3, {"1_1"}}})
        EXPECT_EQ(keys(stationListRows(stations, details, u.id, u.level)), u.shown) << u.id << "/" << u.level;

    // Row index 4 shows the permit flag set by addStation. Index 10 follows WithinBoundary, which
    // addStation never sets.
    const auto row = stationListRows(stations, details, 1, 0).front();
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[0].toString(), "Open");
    EXPECT_EQ(row[4].toString(), "Yes");
    EXPECT_EQ(row[6].toDouble(), 12.5);
    EXPECT_EQ(row[9].toDouble(), 45413);
    EXPECT_EQ(row[10].toString(), "");  // never answered: empty, not "No"
    // Writing 0 straight into WithinBoundary and loading a fresh StationList turns the empty cell
    // into "No", so NULL and 0 are told apart.
    db.execute("UPDATE TA_Station SET WithinBoundary = 0 WHERE StationID = '1_1'");
    StationList answered(db, header.ProjectID);
    ASSERT_TRUE(answered.Load());
    EXPECT_EQ(stationListRows(answered, details, 1, 0).front()[10].toString(), "No");
}

// The records the map names only are exactly those the lists leave out.
TEST_F(ListRowsTest, TheClosedRecordsAreThoseTheListsLeaveOut)
{
    addStation("1_1", "Open");
    addStation("1_2", "Power", true, "Level", "Power User");
    addStation("1_3", "Only seven", true, "Personnel", {}, {7});
    addSample("2_1", "1_1", "Soil", 1);
    addSample("2_2", "1_1", "Soil", 1, true, "Administrator");
    StationList stations(db, header.ProjectID);
    ASSERT_TRUE(stations.Load());
    SampleList samples(db, header);
    ASSERT_TRUE(samples.Load());
    // For each user and level, a station is closed exactly when the station rows leave out its
    // key. Sample 2_2, restricted to "Administrator", is closed at every level but 0.
    for (const auto& [id, level] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{7, 2}, std::pair{8, 3}}) {
        const ClosedRecords closed = readClosedRecordsOrTell(db, id, level);
        EXPECT_FALSE(closed.All);
        const QStringList shown = keys(stationListRows(stations, readStationListDetails(db), id, level));
        for (const QString& key : {"1_1", "1_2", "1_3"})
            EXPECT_EQ(closed.station(key), !shown.contains(key)) << key.toStdString() << " " << id << "/" << level;
        EXPECT_FALSE(closed.sample("2_1"));
        EXPECT_EQ(closed.sample("2_2"), level != 0);
    }
    // Rights that cannot be read close every record, and say so.
    test::RecordingPrompt prompt;
    // Dropping the sample personnel table makes the rights unreadable. readClosedRecordsOrTell
    // then sets All, closes even the open station and shows exactly one prompt.
    db.execute("DROP TABLE TA_SampleAccessPersonnel");
    const ClosedRecords unread = readClosedRecordsOrTell(db, 1, 0);
    EXPECT_TRUE(unread.All);
    EXPECT_TRUE(unread.station("1_1"));
    EXPECT_EQ(prompt.records.size(), 1u);
}

// A key with more than one rights row follows its last one, whether that
// row opens the key or restricts it, with the people listed for the key.
TEST_F(ListRowsTest, TheLastStoredRightsRowOfAKeyDecides)
{
    // 1_1 starts closed to administrators and 1_2 starts open. A second rights row reverses each
    // of them, and person 7 is listed for 1_2, so user 7 at level 3 also sees 1_2 while user 1
    // does not.
    addStation("1_1", "Closed, then opened", true, "Level", "Administrator");
    addStation("1_2", "Opened, then closed");
    addStation("1_3", "Open");
    // The five values are project ID, station ID, Restricted, RestrictionType and
    // RestrictionLevel; reset lets the same statement run again with new bindings.
    db::Statement more = db.prepare("INSERT INTO TA_StationAccessRights VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const auto& [id, restricted, type] :
         {std::tuple{"1_1", false, ""}, std::tuple{"1_2", true, "Personnel"}}) {
        more.bindAll({header.ProjectID, QString(id), restricted, QString(type), QString()});
        more.run();
        more.reset();
    }
    db::Statement people = db.prepare("INSERT INTO TA_StationAccessPersonnel VALUES (?1, '1_2', 7, 'F', 'L')");
    people.bind(1, header.ProjectID);
    people.run();
    StationList stations(db, header.ProjectID);
    ASSERT_TRUE(stations.Load());
    const ListDetails details = readStationListDetails(db);
    EXPECT_EQ(keys(stationListRows(stations, details, 1, 3)), QStringList({"1_1", "1_3"}));
    EXPECT_EQ(keys(stationListRows(stations, details, 7, 3)), QStringList({"1_1", "1_2", "1_3"}));
}

// However another program stored a rights row's Restricted (a number of
// any kind, a text, NULL), the closed records and the lists judge it as the
// record's own load does, with the rows of open records left unread.
TEST_F(ListRowsTest, StoredRestrictedValuesAreJudgedAsTheRecordsLoadJudgesThem)
{
    // Nine Restricted values of differing storage kinds, stored one to a station, 1_1 through 1_9.
    const std::vector<db::Value> stored = {db::Value(std::int64_t(1)),  db::Value(std::int64_t(-1)),
                                           db::Value(std::int64_t(0)),  db::Value(0.5),
                                           db::Value(2.0),              db::Value(QString("1")),
                                           db::Value(QString("True")),  db::Value(QString("0")),
                                           db::Value()};
    db::Statement rights = db.prepare("INSERT INTO TA_StationAccessRights VALUES (?1, ?2, ?3, 'Level', '')");
    for (std::size_t i = 0; i < stored.size(); ++i) {
        addStation(QString("1_%1").arg(i + 1), "Station");
        // addStation's own rights row is deleted first, so the row inserted next is the station's
        // only one.
        db.execute("DELETE FROM TA_StationAccessRights WHERE StationID = ?1", {QString("1_%1").arg(i + 1)});
        rights.bindAll({header.ProjectID, QString("1_%1").arg(i + 1), stored[i]});
        rights.run();
        rights.reset();
    }
    StationList stations(db, header.ProjectID);
    ASSERT_TRUE(stations.Load());
    const ClosedRecords closed = readClosedRecordsOrTell(db, 4, 1);
    const QStringList shown = keys(stationListRows(stations, readStationListDetails(db), 4, 1));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const QString id = QString("1_%1").arg(i + 1);
        const std::shared_ptr<Station> s = stations.FindStation(id);
        ASSERT_TRUE(s && s->LoadDetails());
        // The expected answer comes from the station's loaded details through accessAllowed for
        // user 4 at level 1. The closed records and the list must both agree with it, so no table
        // of truth values is needed.
        const bool open = accessAllowed(s->GetData().AccessRights, 4, 1);
        EXPECT_EQ(closed.station(id), !open) << "stored value " << i;
        EXPECT_EQ(shown.contains(id), open) << "stored value " << i;
    }
}

TEST_F(ListRowsTest, SamplesShowTheirStationAndTheDepthOfTheirMedium)
{
    addStation("1_1", "North well");
    // 1_2 names a station that does not exist, 1_3 names the station "0", and 1_4 is surface
    // water. The expected rows show an empty station name for the first two, no depth for 1_2
    // (stored -1) and none for 1_4.
    addSample("1_1", "1_1", "Soil", 0);
    addSample("1_2", "9_9", "Rock", -1);
    addSample("1_3", "0", "Groundwater", 4.25);
    addSample("1_4", "1_1", "Surface water", 3);
    addSample("1_5", "1_1", "Soil", 2, true, "Administrator");
    SampleList samples(db, header);
    StationList stations(db, header.ProjectID);
    ASSERT_TRUE(samples.Load());
    ASSERT_TRUE(stations.Load());
    const ListDetails details = readSampleListDetails(db);
    const auto rows = sampleListRows(samples, stations, details, 2, 1);
    ASSERT_EQ(keys(rows), QStringList({"1_1", "1_2", "1_3", "1_4"}));  // 1_5 is for administrators
    struct Want {
        const char* station;
        QVariant depth;
    };
    const Want want[] = {{"North well", 0.0}, {"", QVariant()}, {"", 4.25}, {"North well", QVariant()}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Column 0 is the sample number that addSample builds as "N-" followed by the USID, which
        // column 17 holds.
        EXPECT_EQ(rows[i][0].toString(), "N-" + rows[i][17].toString());
        EXPECT_EQ(rows[i][2].toString(), want[i].station);
        EXPECT_EQ(rows[i][12].isNull(), want[i].depth.isNull());
        if (!want[i].depth.isNull()) EXPECT_EQ(rows[i][12].toDouble(), want[i].depth.toDouble());
        EXPECT_TRUE(rows[i][8].isNull());  // no sample date kept
    }
    EXPECT_EQ(keys(sampleListRows(samples, stations, details, 1, 0)).size(), 5);
}

// Every number column of every list: a value never entered (NULL in the
// database) shows an empty cell, never 0, and an entered 0 shows 0. A new
// number column must join the table.
TEST_F(ListRowsTest, EveryNumberColumnIsEmptyUntilEntered)
{
    addStation("1_1", "Entered");  // elevation 12.5
    {
        SAMPLESPACE::TStationData d;
        d.StationID = "1_2";
        d.Name = "Nothing entered";
        ASSERT_TRUE(test::save(Station(db, header.ProjectID, d)));
    }
    {
        SAMPLESPACE::TStationData d;
        d.StationID = "1_3";
        d.Name = "Zero entered";
        d.Elevation = 0;
        ASSERT_TRUE(test::save(Station(db, header.ProjectID, d)));
    }
    // Samples 1_1 to 1_3 get no depth in each of the three media, 1_4 gets depth 0, and 1_5 gets a
    // rock depth with zero and negative coordinates.
    addSample("1_1", "0", "Soil", std::nullopt);
    addSample("1_2", "0", "Rock", std::nullopt);
    addSample("1_3", "0", "Groundwater", std::nullopt);
    addSample("1_4", "0", "Soil", 0);
    {
        SampleList list(db, header);
        SAMPLESPACE::TSampleData d;
        d.USID = "1_5";
        d.MediaType = "Rock";
        d.Rock.Depth = 2.5;
        d.Elevation = 0;
        d.XCoord = 0;
        d.YCoord = -3.25;
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
    StationList stations(db, header.ProjectID);
    SampleList samples(db, header);
    ASSERT_TRUE(stations.Load());
    ASSERT_TRUE(samples.Load());
    std::map<QString, std::vector<QVariant>> rows;
    // Rows are filed by their key. The map is copied and then cleared between the lists because
    // stations and samples share keys such as "1_1" and would otherwise overwrite each other.
    const auto keep = [&](const std::vector<std::vector<QVariant>>& list) {
        for (const auto& r : list) rows[r.back().toString()] = r;
    };
    keep(stationListRows(stations, readStationListDetails(db), 1, 0));
    const auto stationRows = rows;
    rows.clear();
    keep(sampleListRows(samples, stations, readSampleListDetails(db), 1, 0));
    const auto sampleRows = rows;

    struct Case {
        int kind;
        const char* header;
        const char* key;  // the record
        QVariant shown;   // null: an empty cell
    };
    const Case cases[] = {
        {kListStations, "Elevation", "1_2", QVariant()},
        {kListStations, "Elevation", "1_3", 0.0},
        {kListStations, "Elevation", "1_1", 12.5},
        {kListSamples, "Depth", "1_1", QVariant()},  // soil
        {kListSamples, "Depth", "1_2", QVariant()},  // rock
        {kListSamples, "Depth", "1_3", QVariant()},  // groundwater
        {kListSamples, "Depth", "1_4", 0.0},
        {kListSamples, "Depth", "1_5", 2.5},
        {kListSamples, "Elevation", "1_1", QVariant()},
        {kListSamples, "Elevation", "1_5", 0.0},
        {kListSamples, "X-Coordinate", "1_1", QVariant()},
        {kListSamples, "X-Coordinate", "1_5", 0.0},
        {kListSamples, "Y-Coordinate", "1_1", QVariant()},
        {kListSamples, "Y-Coordinate", "1_5", -3.25},
    };
    // A station is always placed at a point: its coordinates are entered
    // with it and have no empty form.
    const std::set<std::pair<int, QString>> alwaysEntered = {{kListStations, "X Coordinate"},
                                                             {kListStations, "Y Coordinate"}};
    std::set<std::pair<int, QString>> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " of " + c.key);
        const auto cols = listColumns(c.kind);
        const auto col = std::find_if(cols.begin(), cols.end(), [&](const grid::Column& k) { return k.Header == c.header; });
        ASSERT_NE(col, cols.end());
        // Each column named by a case must be a Float column, since the test is about number
        // cells.
        EXPECT_EQ(col->Kind, grid::CellKind::Float);
        const auto& table = c.kind == kListStations ? stationRows : sampleRows;
        ASSERT_TRUE(table.count(c.key));
        const QVariant v = table.at(c.key).at(size_t(col - cols.begin()));
        EXPECT_EQ(v.isNull(), c.shown.isNull()) << v.toString().toStdString();
        if (!c.shown.isNull()) EXPECT_EQ(v.toDouble(), c.shown.toDouble());
        covered.insert({c.kind, QString::fromLatin1(c.header)});
    }
    // Every Float column of every list needs at least one case, station coordinates aside. A new
    // number column without a case therefore fails the test.
    for (int kind : {kListProjects, kListStations, kListSamples})
        for (const grid::Column& col : listColumns(kind))
            if (col.Kind == grid::CellKind::Float && !alwaysEntered.count({kind, col.Header}))
                EXPECT_TRUE(covered.count({kind, col.Header})) << "no case for " << kind << " " << col.Header.toStdString();
}

}  // namespace
