#include "data/AccessRule.h"
#include "workspace/RecordDeletion.h"

#include "data/DataFixture.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/SampleTables.h"
#include "data/Station.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tavo;

namespace {

TEST(RecordDeletion, AUsidLeavesItsStationsListByTheLastTakingItsPlace)
{
    struct Case {
        std::vector<QString> before;
        const char* usid;
        bool found;
        std::vector<QString> after;
    };
    const Case cases[] = {
        {{"A", "B", "C", "D"}, "B", true, {"A", "D", "C"}},
        {{"A"}, "A", true, {}},
        {{"A", "B", "A"}, "A", true, {"A", "B"}},  // only the first of two
        {{"A", "B"}, "C", false, {"A", "B"}},
        {{}, "A", false, {}},
        {{"a"}, "A", false, {"a"}},  // exact comparison
    };
    for (const Case& c : cases) {
        std::vector<QString> v = c.before;
        EXPECT_EQ(removeStationUSID(v, c.usid), c.found) << c.usid;
        EXPECT_EQ(v, c.after) << c.usid;
    }
}

TEST(RecordDeletion, OnlyUsersWhoMayChangeRecordsDeleteThemWhileAProjectIsOpen)
{
    struct Case {
        int level;
        bool open;
        CommandAvailability want;
    };
    for (const Case& c : {Case{0, true, {true, true}}, Case{2, true, {true, true}}, Case{3, true, {true, false}},
                          Case{-1, true, {true, false}}, Case{0, false, {false, false}}})
        EXPECT_EQ(deleteRecordAvailability({c.level, c.open, 1}), c.want) << c.level << c.open;
}

class DeletionTest : public test::ProjectDbTest {
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        station("S1", {"A", "B", "C", "D"});
        station("S2", {"E"});
        for (const char* u : {"A", "B", "C", "D"}) sample(u, "S1");
        sample("E", "S2");
        sample("F", "0");
        analysis("-1_1", "B");
        analysis("-1_2", "A");
        analysis("-1_3", "B");
        // The lists as a freshly opened project holds them: no details read.
        ASSERT_TRUE(samples.Load());
        ASSERT_TRUE(stations.Load());
        ASSERT_TRUE(labs.Load());
    }
    void analysis(const QString& labSampleID, const QString& usid)
    {
        LabResultList list(db);
        TLabData l;
        l.LabSampleID = labSampleID;
        l.USID = usid;
        l.Parameters = "Metals";
        ASSERT_TRUE(list.AddLabResult(l)->Save());
    }
    void station(const QString& id, std::vector<QString> usids, bool restricted = false)
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = "Station " + id;
        d.USIDs = std::move(usids);
        d.Personnel = {{4, "Ann", "Field"}};
        d.AccessRights.Restricted = restricted;
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = "Administrator";
        Station s(db, header.ProjectID, d);
        ASSERT_TRUE(s.Save());
    }
    void sample(const QString& usid, const QString& stationID)
    {
        SampleList list(db, header);
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.StationID = stationID;
        d.MediaType = "Soil";
        d.Soil.Depth = 1;
        d.AccessRights.Restricted = usid == "F";
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = "Power User";
        ASSERT_TRUE(list.AddSample(d)->Save());
    }
    QStringList stored(const QString& table, const QString& column, const QString& key, const QString& value)
    {
        QStringList out;
        db::Statement st = db.prepare("SELECT " + db::quoteIdent(column) + " FROM " + db::quoteIdent(table) +
                                      " WHERE " + db::quoteIdent(key) + " = ?1 ORDER BY rowid");
        st.bind(1, value);
        while (st.step()) out << st.text(0);
        return out;
    }
    std::vector<QString> allTables()
    {
        std::vector<QString> t = store::sampleTables();
        for (const char* s : {"TA_Station", "TA_StationPersonnel", "TA_StationUSIDs", "TA_StationAccessRights", "TA_Lab"})
            t.push_back(s);
        return t;
    }

    SampleList samples{db, header};
    StationList stations{db, header.ProjectID};
    LabResultList labs{db};
};

TEST_F(DeletionTest, ASampleGoesWithItsUsidInItsStationAndNothingElse)
{
    const QStringList otherSamples = dump({"TA_SampleSoil"}).filter(QRegularExpression("\\|(A|C|D|E|F)\\|"));
    ASSERT_TRUE(deleteSampleRecord(db, samples, stations, labs, "B"));
    EXPECT_EQ(stored("TA_StationUSIDs", "USID", "StationID", "S1"), QStringList({"A", "D", "C"}));
    EXPECT_EQ(stations.FindStation("S1")->GetData().USIDs, (std::vector<QString>{"A", "D", "C"}));
    // The station was read in full before it was written: its other lists stay.
    EXPECT_EQ(stored("TA_StationPersonnel", "FirstName", "StationID", "S1"), QStringList({"Ann"}));
    for (const QString& t : store::sampleTables()) EXPECT_EQ(count(t, "USID", "B"), 0) << t.toStdString();
    EXPECT_EQ(samples.FindSample("B"), nullptr);
    EXPECT_EQ(samples.GetCount(), 5);
    EXPECT_EQ(dump({"TA_SampleSoil"}).filter(QRegularExpression("\\|(A|C|D|E|F)\\|")), otherSamples);
    EXPECT_EQ(stored("TA_StationUSIDs", "USID", "StationID", "S2"), QStringList({"E"}));
    // The analyses ordered for the sample go with it, stored and listed; the
    // others stay.
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "B"), QStringList());
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "A"), QStringList({"-1_2"}));
    EXPECT_EQ(labs.FindLabResult("-1_1"), nullptr);
    EXPECT_EQ(labs.FindLabResult("-1_3"), nullptr);
    EXPECT_NE(labs.FindLabResult("-1_2"), nullptr);

    // The only sample of a station leaves it with an empty list.
    ASSERT_TRUE(deleteSampleRecord(db, samples, stations, labs, "E"));
    EXPECT_TRUE(stored("TA_StationUSIDs", "USID", "StationID", "S2").isEmpty());
    // A sample of no station goes alone.
    const QStringList stationRows = dump({"TA_Station", "TA_StationUSIDs"});
    ASSERT_TRUE(deleteSampleRecord(db, samples, stations, labs, "F"));
    EXPECT_EQ(dump({"TA_Station", "TA_StationUSIDs"}), stationRows);
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(DeletionTest, ADeleteThatFailsPartWayChangesNothing)
{
    struct Case {
        const char* table;  // the table that refuses
        const char* what;
    };
    for (const Case& c : {Case{"TA_SampleSoil", "DELETE"}, Case{"TA_StationUSIDs", "INSERT"}, Case{"TA_Lab", "DELETE"}}) {
        SCOPED_TRACE(c.table);
        refuse(c.table, c.what);
        const QStringList before = dump(allTables());
        const std::vector<QString> held = stations.FindStation("S1")->GetData().USIDs;
        EXPECT_FALSE(deleteSampleRecord(db, samples, stations, labs, "B"));
        EXPECT_EQ(dump(allTables()), before);
        EXPECT_NE(samples.FindSample("B"), nullptr);
        EXPECT_EQ(stations.FindStation("S1")->GetData().USIDs, held);
        EXPECT_EQ(labs.GetCount(), 3);
        EXPECT_FALSE(prompt.records.empty());  // the failure was told
        prompt.clear();
        db.execScript(QString("DROP TRIGGER \"refuse_%1\";").arg(c.table));
    }
    EXPECT_TRUE(deleteSampleRecord(db, samples, stations, labs, "B"));
}

TEST_F(DeletionTest, AStationGoesAloneAndItsSamplesKeepNamingIt)
{
    ASSERT_TRUE(deleteStationRecord(stations, "S1"));
    for (const char* t : {"TA_Station", "TA_StationUSIDs", "TA_StationPersonnel"})
        EXPECT_EQ(count(t, "StationID", "S1"), 0) << t;
    EXPECT_EQ(stations.FindStation("S1"), nullptr);
    EXPECT_EQ(count("TA_Station", "StationID", "S2"), 1);
    EXPECT_EQ(stored("TA_Sample", "StationID", "USID", "A"), QStringList({"S1"}));

    refuse("TA_StationPersonnel", "DELETE");
    const QStringList before = dump(allTables());
    EXPECT_FALSE(deleteStationRecord(stations, "S2"));
    EXPECT_EQ(dump(allTables()), before);
    EXPECT_NE(stations.FindStation("S2"), nullptr);
}

TEST_F(DeletionTest, TheAccessRuleSeesTheStoredRightsOfRecordsNeverOpened)
{
    // F is restricted to Power Users in the database, but the list load
    // alone reads it as open.
    const auto f = samples.FindSample("F");
    ASSERT_FALSE(f->GetData().AccessRights.Restricted);
    EXPECT_EQ(sampleAccess(*f, 5, 2), RecordAccess::Closed);
    EXPECT_EQ(sampleAccess(*f, 5, 1), RecordAccess::Open);
    EXPECT_EQ(sampleAccess(*samples.FindSample("A"), 5, 3), RecordAccess::Open);

    station("S3", {}, true);
    StationList fresh(db, header.ProjectID);
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(stationAccess(*fresh.FindStation("S3"), 5, 1), RecordAccess::Closed);
    EXPECT_EQ(stationAccess(*fresh.FindStation("S3"), 5, 0), RecordAccess::Open);

    // The commands that open or change a record tell a closed one, and only that.
    test::RecordingPrompt prompt;
    EXPECT_FALSE(mayOpenSample(*samples.FindSample("F"), 5, 2));
    EXPECT_FALSE(mayOpenStation(*fresh.FindStation("S3"), 5, 1));
    EXPECT_TRUE(mayOpenSample(*samples.FindSample("F"), 5, 1));
    EXPECT_EQ(prompt.texts(), (std::vector<QString>{"You do not have access rights to this sample.",
                                                   "You do not have access rights to this station."}));
    EXPECT_EQ(prompt.last()->caption, "No Access Rights");
}

}  // namespace
