// Which records a user may not open, decided for the whole project in one
// pass, against the access rule applied to each record's own stored rights.

#include "DataFixture.h"

#include "data/AccessRule.h"
#include "data/ClosedRecords.h"
#include "data/Station.h"
#include "support/AccessCases.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace tavo;

namespace {

// One rights row as stored: Restricted, RestrictionType, RestrictionLevel.
struct RightsRow {
    bool Restricted;
    const char* Type;
    const char* Level;
};

struct Case {
    const char* What;
    std::vector<RightsRow> Rows;  // in database order
    std::vector<int> People;      // the people rows of the key
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"no rights row", {}, {}},
        {"an open row", {{false, "Level", ""}}, {}},
        {"power users", {{true, "Level", "Power User"}}, {}},
        {"administrators", {{true, "Level", "Administrator"}}, {}},
        {"guests", {{true, "Level", "Guest User"}}, {}},
        {"an unknown level text", {{true, "Level", "Normal User"}}, {}},
        {"no level text", {{true, "Level", ""}}, {}},
        {"people 4 and 9", {{true, "Personnel", ""}}, {4, 9}},
        {"person 9", {{true, "Personnel", ""}}, {9}},
        {"people, none named", {{true, "Personnel", ""}}, {}},
        {"people of another spelling", {{true, "personnel", ""}}, {4}},
        {"people beside a level", {{true, "Level", "Guest User"}}, {9}},
        {"closed, then opened", {{true, "Level", "Administrator"}, {false, "", ""}}, {}},
        {"opened, then person 4", {{false, "", ""}, {true, "Personnel", ""}}, {4}},
        {"person 9, then guests", {{true, "Personnel", ""}, {true, "Level", "Guest User"}}, {9}},
        {"guests, then person 9", {{true, "Level", "Guest User"}, {true, "Personnel", ""}}, {9}},
        {"opened twice, then administrators",
         {{false, "", ""}, {false, "", ""}, {true, "Level", "Administrator"}},
         {}},
    };
    return all;
}

class ClosedRecordsTest : public test::ProjectDbTest {
protected:
    // Every case as a station 1_<n> and a sample 2_<n>, their rights rows
    // stored as the case says, each case's rows interleaved with the others'.
    void storeCases()
    {
        for (std::size_t i = 0; i < cases().size(); ++i) {
            SAMPLESPACE::TStationData d;
            d.StationID = stationID(i);
            d.Name = cases()[i].What;
            Station s(db, header.ProjectID, d);
            ASSERT_TRUE(test::save(s));
        }
        db.execute("DELETE FROM TA_StationAccessRights");
        db.execute("DELETE FROM TA_StationAccessPersonnel");
        for (const char* table : {"TA_StationAccessRights", "TA_SampleAccessRights"}) {
            db::Statement rights = db.prepare("INSERT INTO " + QString(table) + " VALUES (?1, ?2, ?3, ?4, ?5)");
            const bool stations = QString(table).contains("Station");
            for (std::size_t row = 0; row < 3; ++row)
                for (std::size_t i = 0; i < cases().size(); ++i) {
                    if (row >= cases()[i].Rows.size()) continue;
                    const RightsRow& r = cases()[i].Rows[row];
                    rights.bindAll({header.ProjectID, stations ? stationID(i) : sampleID(i), r.Restricted,
                                    QString(r.Type), QString(r.Level)});
                    rights.run();
                    rights.reset();
                }
        }
        for (const char* table : {"TA_StationAccessPersonnel", "TA_SampleAccessPersonnel"}) {
            db::Statement people = db.prepare("INSERT INTO " + QString(table) + " VALUES (?1, ?2, ?3, 'F', 'L')");
            const bool stations = QString(table).contains("Station");
            for (std::size_t i = 0; i < cases().size(); ++i)
                for (int id : cases()[i].People) {
                    people.bindAll({header.ProjectID, stations ? stationID(i) : sampleID(i), std::int64_t(id)});
                    people.run();
                    people.reset();
                }
        }
    }
    static QString stationID(std::size_t i) { return QString("1_%1").arg(i + 1); }
    static QString sampleID(std::size_t i) { return QString("2_%1").arg(i + 1); }

    // The users asked about: PersonnelID and level.
    static std::vector<std::pair<int, int>> users()
    {
        return {{4, 0}, {4, 1}, {4, 3}, {9, 2}, {9, 3}, {7, 0}, {7, 1}, {-1, -1}, {4, 9}};
    }
};

}  // namespace

// The one pass closes exactly the records that the access rule closes when
// it is asked about each record's rights as the record's own load reads
// them (the last rights row deciding, the people of every row), for stations
// and samples alike.
TEST_F(ClosedRecordsTest, ThePassAnswersAsTheRuleDoesOnEachRecordsRights)
{
    storeCases();
    std::vector<SAMPLESPACE::SAccessRights> loaded;
    for (std::size_t i = 0; i < cases().size(); ++i) {
        SAMPLESPACE::TStationData d;
        d.StationID = stationID(i);
        Station s(db, header.ProjectID, d);
        ASSERT_TRUE(s.LoadDetails());
        loaded.push_back(s.GetData().AccessRights);
    }
    int closedSomewhere = 0, openSomewhere = 0;
    for (const auto& [id, level] : users()) {
        const ClosedRecords closed = readClosedRecords(db, id, level);
        EXPECT_FALSE(closed.All);
        for (std::size_t i = 0; i < cases().size(); ++i) {
            const bool open = accessAllowed(loaded[i], id, level);
            EXPECT_EQ(closed.station(stationID(i)), !open) << cases()[i].What << ", user " << id << "/" << level;
            EXPECT_EQ(closed.sample(sampleID(i)), !open) << cases()[i].What << ", user " << id << "/" << level;
            (open ? openSomewhere : closedSomewhere) += cases()[i].Rows.empty() ? 0 : 1;
        }
        EXPECT_EQ(closed.Stations.size(), closed.Samples.size());
    }
    // The table reaches both answers.
    EXPECT_GT(closedSomewhere, 0);
    EXPECT_GT(openSomewhere, 0);
}

// Over the program's one table of access cases: each case's record is closed
// to the case's user exactly when the case says it may not be opened.
TEST_F(ClosedRecordsTest, ThePassFollowsTheTableOfAccessCases)
{
    const auto& table = test::accessCases();
    db::Statement rights = db.prepare("INSERT INTO TA_SampleAccessRights VALUES (?1, ?2, ?3, ?4, ?5)");
    db::Statement people = db.prepare("INSERT INTO TA_SampleAccessPersonnel VALUES (?1, ?2, ?3, 'F', 'L')");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const test::AccessCase& c = table[i];
        rights.bindAll({header.ProjectID, sampleID(i), c.Restricted, c.Type, c.RecordLevel});
        rights.run();
        rights.reset();
        for (int id : c.People) {
            people.bindAll({header.ProjectID, sampleID(i), std::int64_t(id)});
            people.run();
            people.reset();
        }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        const test::AccessCase& c = table[i];
        EXPECT_EQ(readClosedRecords(db, c.PersonnelID, c.Level).sample(sampleID(i)), !c.Open) << c.Note;
    }
}

// The kept answer is handed out again while nothing is written, and read
// again after a change of rights through the same connection, after one
// committed through another connection, and for another user.
TEST_F(ClosedRecordsTest, TheKeptAnswerFollowsTheDatabaseAndTheUser)
{
    storeCases();
    ClosedRecordsCache cache;
    const QString guestsOnly = stationID(4);     // "guests"
    const QString personNine = stationID(8);     // "person 9"
    ASSERT_FALSE(cache.get(db, 4, 1).station(guestsOnly));
    EXPECT_TRUE(cache.get(db, 4, 1).station(personNine));

    // Nothing written: the same answer, not read again (a people table that
    // is gone is not noticed until something is written).
    db.execute("ALTER TABLE TA_SampleAccessPersonnel RENAME TO Kept");
    EXPECT_TRUE(cache.get(db, 4, 1).station(personNine));
    db.execute("ALTER TABLE Kept RENAME TO TA_SampleAccessPersonnel");

    // A save of the station's rights through the same connection.
    {
        SAMPLESPACE::TStationData key;
        key.StationID = personNine;
        Station s(db, header.ProjectID, key);
        ASSERT_TRUE(s.LoadDetails());
        SAMPLESPACE::TStationData d = s.GetData();
        d.AccessRights.Personnel.push_back({4, "F", "L"});
        s.SetData(d);
        ASSERT_TRUE(test::save(s));
    }
    EXPECT_FALSE(cache.get(db, 4, 1).station(personNine));

    // Another connection commits a restriction.
    {
        db::Connection other;
        other.open(db.path());
        other.execute("UPDATE TA_StationAccessRights SET RestrictionLevel = 'Administrator' WHERE StationID = ?1",
                      {guestsOnly});
    }
    EXPECT_TRUE(cache.get(db, 4, 1).station(guestsOnly));

    // Another user.
    EXPECT_FALSE(cache.get(db, 4, 0).station(guestsOnly));
    EXPECT_TRUE(cache.get(db, 7, 3).station(personNine));
    EXPECT_FALSE(cache.get(db, 9, 3).station(personNine));
}

// Rights that cannot be read are an error, and the cache keeps nothing.
TEST_F(ClosedRecordsTest, UnreadableRightsAreAnError)
{
    storeCases();
    ClosedRecordsCache cache;
    db.execute("DROP TABLE TA_SampleAccessPersonnel");
    EXPECT_THROW(readClosedRecords(db, 4, 1), db::DbError);
    EXPECT_THROW(cache.get(db, 4, 1), db::DbError);
    db.execute("CREATE TABLE TA_SampleAccessPersonnel (ProjectID TEXT, USID TEXT, ID INTEGER, FirstName TEXT, "
               "LastName TEXT)");
    EXPECT_NO_THROW(cache.get(db, 4, 1));
}
