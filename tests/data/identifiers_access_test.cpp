#include "data/AccessRule.h"
#include "data/Identifiers.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo;
using SAMPLESPACE::SAccessRights;

TEST(Identifiers, RecordIDTakesTheLargestNumberOfAnyUser)
{
    struct Case {
        int user;
        std::vector<QString> existing;
        QString expected;
    };
    const Case cases[] = {
        {4, {}, "4_1"},
        {4, {"4_12"}, "4_13"},
        {4, {"7_12"}, "4_13"},                      // another user's number counts too
        {4, {"4_1", "7_12", "4_3"}, "4_13"},        // the largest, not the last
        {4, {"7_12", "4_1"}, "4_13"},               // order plays no part
        {4, {"ABC"}, "4_1"},                        // no underscore
        {4, {"7_3_2", "4_2"}, "4_3"},               // not a whole number after the first "_": skipped
        {4, {"4_x", "4_", "4_-5", "4_ 7"}, "4_1"},  // nor these
        {3, {"4_1", "4_5", "9_2"}, "3_6"},          // gaps are never filled
        {4, {"4_007"}, "4_8"},
        {4, {"4_1", "12"}, "4_2"},                  // a last identifier without "_" does not restart at 4_1
        {4, {"1_99999999999999999999"}, "4_1"},     // too long to be a number here
    };
    for (const auto& c : cases) EXPECT_EQ(nextRecordID(c.user, c.existing), c.expected) << c.expected.toStdString();
}

TEST(Identifiers, LabSampleIDCountsOnlyTheUsersOwnPrefix)
{
    struct Case {
        int user;
        std::vector<QString> inUse;
        QString expected;
    };
    const Case cases[] = {
        {4, {}, "-4_1"},
        {4, {"-4_2", "-4_9", "-7_40"}, "-4_10"},
        {4, {"-44_50", "-4_3"}, "-4_4"},     // "-44_" is another prefix
        {4, {"-4_a", "0", "", "-4_"}, "-4_1"},
        {12, {"-12_5", "-1_9"}, "-12_6"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextLabSampleID(c.user, c.inUse), c.expected) << c.expected.toStdString();
}

// A new identifier is counted from every table of the project database, not
// from the records in memory only: rows left by a sample that was never
// saved, or by a deleted record, keep their identifier taken.
TEST(Identifiers, NewIdentifiersAreCountedFromEveryTableOfTheProject)
{
    enum Kind { kUSID, kStationID, kLabSampleID };
    struct Case {
        Kind kind;
        QString table;
        QString held;  // the one identifier the table holds
        QString expected;
    };
    const Case cases[] = {
        {kUSID, "TA_Lab", "1_4", "1_5"},  // an analysis stored for a sample never saved
        {kUSID, "TA_SampleDescriptors", "7_9", "1_10"},
        {kUSID, "TA_SampleAccessPersonnel", "1_12", "1_13"},
        {kUSID, "TA_StationUSIDs", "2_11", "1_12"},
        {kUSID, "TA_Sample", "1_3", "1_4"},
        {kUSID, "TA_Lab", "1_x", "1_1"},  // not a whole number: skipped
        {kStationID, "TA_StationParameters", "1_7", "1_8"},
        {kStationID, "TA_StationAccessPersonnel", "5_3", "1_4"},
        {kStationID, "TA_Sample", "3_20", "1_21"},  // a sample's station
        {kStationID, "TA_Station", "1_2", "1_3"},
        {kLabSampleID, "TA_Lab", "-1_2", "-1_3"},
        {kLabSampleID, "TA_LabTracking", "-1_3", "-1_4"},
        {kLabSampleID, "TA_LabAccessPersonnel", "-1_8", "-1_9"},
        {kLabSampleID, "TA_SampleLabResultID", "-1_6", "-1_7"},
        {kLabSampleID, "TA_LabTracking", "-2_30", "-1_1"},  // another user's prefix
    };
    const QString columns[] = {"USID", "StationID", "LabSampleID"};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.table + " " + c.held).toStdString());
        QTemporaryDir dir;
        db::Connection conn;
        conn.open(test::makeDatabase(dir, db::SchemaKind::Project));
        conn.execute("INSERT INTO " + db::quoteIdent(c.table) + " (" + db::quoteIdent(columns[c.kind]) +
                         ") VALUES (?1)",
                     {c.held});
        // The lists as the project loads them: the rows above belong to no
        // record in memory.
        TAVO_Project header;
        header.ProjectID = "P-1";
        SampleList samples(conn, header);
        StationList stations(conn, header.ProjectID);
        LabResultList analyses(conn);
        switch (c.kind) {
        case kUSID: EXPECT_EQ(newSampleUSID(1, samples), c.expected); break;
        case kStationID: EXPECT_EQ(newStationID(1, stations), c.expected); break;
        case kLabSampleID: EXPECT_EQ(newLabSampleID(1, analyses, conn), c.expected); break;
        }
    }
}

namespace {
SAccessRights levelRestricted(const QString& level) { return {true, "Level", level, {}}; }
}  // namespace

TEST(AccessRule, LevelsPersonnelAndUnknownTexts)
{
    SAccessRights listed{true, "Personnel", "", {{5, "Ann", "Lee"}, {9, "Bo", "Ng"}}};
    struct Case {
        SAccessRights rights;
        int person;
        int level;
        bool allowed;
    };
    const Case cases[] = {
        {{}, 7, 3, true},                                  // not restricted: open to all
        {levelRestricted("Power User"), 7, 0, true},
        {levelRestricted("Power User"), 7, 1, true},
        {levelRestricted("Power User"), 7, 2, false},
        {levelRestricted("Guest User"), 7, 3, true},
        {levelRestricted("Administrator"), 7, 1, false},
        {levelRestricted("Normal User"), 7, 1, false},    // unknown text: administrators only
        {levelRestricted("Normal User"), 7, 0, true},
        {levelRestricted(""), 7, 2, false},
        {listed, 9, 3, true},
        {listed, 7, 0, false},                            // listed people only, administrators included
        {levelRestricted("Guest User"), -1, -1, false},   // nobody logged in
    };
    int i = 0;
    for (const auto& c : cases) EXPECT_EQ(accessAllowed(c.rights, c.person, c.level), c.allowed) << "case " << i++;
}

TEST(AccessRule, WhatCannotBeStored)
{
    EXPECT_TRUE(accessRightsProblem({}).isEmpty());
    EXPECT_TRUE(accessRightsProblem(levelRestricted("Limited User")).isEmpty());
    EXPECT_FALSE(accessRightsProblem(levelRestricted("Restricted User")).isEmpty());
    EXPECT_FALSE(accessRightsProblem({true, "Personnel", "", {}}).isEmpty());
    EXPECT_TRUE(accessRightsProblem({true, "Personnel", "", {{3, "A", "B"}}}).isEmpty());
}
