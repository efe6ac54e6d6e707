/*
 * Checks that every command and editor able to change stored records answers the same as the
 * shared access rule for each test access case, and that only an Administrator may delete
 * projects. changeCallers turns each decision point into a function of access level alone: it
 * builds a CommandState with the project open or closed and the view the command needs. The loops
 * over test::accessCases can then compare each answer with the case's expected Open and Change
 * flags.
 */
#include "app/AccessLevels.h"
#include "app/MainCommands.h"
#include "data/AccessRule.h"
#include "editors/sample/SampleCommandRules.h"
#include "editors/sample/SampleEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "exchange/ExchangeCommandRules.h"
#include "lists/ListEditing.h"
#include "support/AccessCases.h"
#include "workspace/ProjectCommandRules.h"
#include "workspace/ProjectMap.h"
#include "workspace/RecordDeletion.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavo;

namespace {

CommandState stateAt(int level, bool projectOpen, int view = kViewProjects)
{
    // Designated initialisers set the three fields used; every other field keeps its default.
    return {.AccessLevel = level, .ProjectOpen = projectOpen, .CurrentView = view};
}

// Every place that decides whether the user may change what is stored.
const std::vector<std::pair<const char*, std::function<bool(int)>>>& changeCallers()
{
    // Built once on first use; each entry maps an access level to whether that place allows a
    // change.
    static const std::vector<std::pair<const char*, std::function<bool(int)>>> callers = {
        {"the rule", [](int l) { return mayChangeRecords(l); }},
        {"list editors", [](int l) { return maySaveLists(l); }},
        {"task deletion", [](int l) { return mayDeleteTasks(l); }},
        {"sample save", [](int l) {
             // A sample number and a selected medium are set, so the test expects any problem to
             // come from the level alone.
             SampleEntries e;
             e.SampleNumber = "S-1";
             e.MediaSelected = true;
             e.UserLevel = l;
             return !sampleEntryProblem(e).has_value();
         }},
        {"New Sample", [](int l) { return newSampleAvailability(stateAt(l, true)).Enabled; }},
        {"Delete Sample/Station", [](int l) { return deleteRecordAvailability(stateAt(l, true)).Enabled; }},
        {"New Project", [](int l) { return projectCommandAvailability(ProjectCommand::NewProject, stateAt(l, false)).Enabled; }},
        {"Delete Project",
         [](int l) { return projectCommandAvailability(ProjectCommand::DeleteProject, stateAt(l, false)).Enabled; }},
        {"Import Task XML", [](int l) { return commandAvailability(MainCommand::ImportTaskXML, stateAt(l, false)).Enabled; }},
        {"Import Project",
         [](int l) { return exchangeCommandAvailability(ExchangeCommand::ImportProject, stateAt(l, false)).Enabled; }},
        {"Locate on map", [](int l) { return locateOnMapAvailability(stateAt(l, true, kViewMap)).Enabled; }},
    };
    return callers;
}

}  // namespace

TEST(AccessRuleCallers, OpeningFollowsLevelRestrictionAndPerson)
{
    for (const test::AccessCase& c : test::accessCases())
        EXPECT_EQ(accessAllowed(test::rightsOf(c), c.PersonnelID, c.Level), c.Open) << c.Note;
}

TEST(AccessRuleCallers, EveryCallerAgreesWhoMayChangeRecords)
{
    for (const test::AccessCase& c : test::accessCases())
        for (const auto& [name, mayChange] : changeCallers())
            EXPECT_EQ(mayChange(c.Level), c.Change) << name << ": " << c.Note;
}

// Deleting a project destroys every record in it, whoever may open them: of
// all who may change records, only an Administrator may run it. The others
// are offered the command and told why it is refused.
TEST(AccessRuleCallers, OnlyAnAdministratorDeletesAProject)
{
    for (int level : test::accessCaseLevels()) {
        EXPECT_EQ(mayDeleteProjects(level), level == int(AccessLevel::Administrator)) << level;
        // Deleting must imply the right to change; Delete Project's Enabled still follows the
        // change rule, so others see the command and are refused.
        EXPECT_TRUE(!mayDeleteProjects(level) || mayChangeRecords(level)) << level;
    }
    // The refusal text names the Administrator level by its display text.
    EXPECT_TRUE(kProjectDeletionRefused.contains(accessLevelText(int(AccessLevel::Administrator))));
}
