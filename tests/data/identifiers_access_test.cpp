#include "data/AccessRule.h"
#include "data/Identifiers.h"

#include <gtest/gtest.h>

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
