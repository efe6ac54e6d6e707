/*
 * Tests the pure list-editing rules and the types-list save against a database fixture. Covered
 * are ID numbering, ordinal sorting, swap-last removal, parsing grid rows into containers and
 * equipment, replacing a parameter group's members, storing personnel fields and passwords,
 * access-level checks, and mapping a kind number to a types list and its caption. The
 * fixture-based test also checks that a refused insert leaves both the cached list and the table
 * as they were, and records an error prompt.
 */
#include "app/Login.h"
#include "lists/ListEditing.h"
#include "ListsFixture.h"

#include <gtest/gtest.h>

using namespace tavo;
using tavo::test::ListsTest;

namespace {

// Builds a company record with only its ID and name set, which is all the numbering, sorting and
// caption rules below read.
SCompanies company(int id, const QString& name)
{
    SCompanies c;
    c.CompanyID = id;
    c.CompanyName = name;
    return c;
}

TEST(EditorRules, NewNumbersFollowTheLargestWhateverIsFree)
{
    // Each list kind has its own start on an empty list: companies and personnel begin at 2,
    // parameters at 1. Otherwise the result is the largest ID plus one, so 7 and 3 give 8, in any
    // order.
    EXPECT_EQ(nextCompanyID({}), 2);
    EXPECT_EQ(nextCompanyID({company(7, "a"), company(3, "b")}), 8);
    TPersonnel people(2);
    people[0].PersonnelID = 5;
    people[1].PersonnelID = 1;
    EXPECT_EQ(nextPersonnelID({}), 2);
    EXPECT_EQ(nextPersonnelID(people), 6);
    TParameters params(2);
    params[0].ParameterID = 4;
    params[1].ParameterID = 9;
    EXPECT_EQ(nextParameterID({}), 1);
    EXPECT_EQ(nextParameterID(params), 10);
    // Rows shown but not stored yet count too.
    EXPECT_EQ(nextParameterID(params, {10, 11}), 12);
}

TEST(EditorRules, CompaniesSortByCodeUnitAndRemovalMovesTheLastIntoThePlace)
{
    // The sort compares UTF-16 code units, not case-folded text, so every capitalised name ('A'
    // and 'Z') comes before every lower-case one.
    TLaboratories list = {company(1, "beta"), company(2, "Zeta"), company(3, "alpha"), company(4, "Alpha")};
    sortCompaniesByName(list);
    QStringList names;
    for (const auto& c : list) names << c.CompanyName;
    EXPECT_EQ(names, (QStringList{"Alpha", "Zeta", "alpha", "beta"}));

    std::vector<int> v = {1, 2, 3};
    // Removing index 0 of {1, 2, 3} moves the last element, 3, into slot 0 and drops the tail,
    // giving {3, 2}. The order of the remaining elements is not kept.
    removeBySwappingLast(v, 0);
    EXPECT_EQ(v, (std::vector<int>{3, 2}));
    removeBySwappingLast(v, 5);  // out of range: nothing
    EXPECT_EQ(v.size(), 2u);
    // Returns the index of the last match: 4 occurs at 0 and 2, so 2 is returned.
    EXPECT_EQ(lastIndexWhere(std::vector<int>{4, 5, 4}, [](int x) { return x == 4; }), 2);
    // Mode 0 has a caption; mode 3 yields an empty string rather than a fallback.
    EXPECT_EQ(companyListCaption(0), "Laboriatories");
    EXPECT_EQ(companyListCaption(3), "");
    // A company without a city shows its name alone, never "name, ".
    EXPECT_EQ(companyComboCells(company(9, "Lab")).last(), "Lab");
    EXPECT_EQ(companyNameAndCity("Generic", ""), "Generic");
    EXPECT_EQ(companyNameAndCity("Lab One", "Springfield"), "Lab One, Springfield");
}

TEST(EditorRules, ContainersFromRowsRefuseASizeThatIsNotANumber)
{
    // The volume accepts a comma as the decimal separator, so "2,5" reads as 2.5. The row texts
    // write it back with a point, as "2.5".
    const TContainers c = containersFromRows({{"Lead", "Bottle", "2,5", "L", "HNO3", "6 months"}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0].Volume, 2.5);
    EXPECT_EQ(c[0].HoldingTime, "6 months");
    EXPECT_EQ(containerRowTexts(c[0])[2], "2.5");
    // An empty string and "abc" both throw ConversionError. Its message quotes the rejected text,
    // and the whole call fails even though the first row is valid.
    for (const QString& bad : {QString(), QString("abc")}) {
        try {
            containersFromRows({{"Lead", "Bottle", "1", "L"}, {"Zinc", "Jar", bad, "mL"}});
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const ConversionError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString("'%1' is not a valid floating point value").arg(bad));
        }
    }
    // The current row for a parameter: the last equal one, ignoring case.
    EXPECT_EQ(containerRowForParameter({"lead", "Zinc", "LEAD"}, "Lead"), 2);
    // A name matching no row yields -1.
    EXPECT_EQ(containerRowForParameter({"lead"}, "Tin"), -1);
}

TEST(EditorRules, EquipmentRowsWithoutANameAreDropped)
{
    // A row whose name cell is empty is dropped, and so is an entirely empty row. Only the
    // "Peristaltic" row survives.
    const TEquipment e = equipmentFromRows({{"Pumps", "", "no name", "Acme"}, {"Pumps", "Peristaltic", "d", "s"}, {}});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].EquipmentName, "Peristaltic");
    EXPECT_EQ(e[0].Category, "Pumps");
    EXPECT_EQ(equipmentRowTexts(e[0]), (QStringList{"Pumps", "Peristaltic", "d", "s"}));
}

TEST(EditorRules, GroupParametersMoveToTheEndAndOthersKeepTheirOrder)
{
    TParameters list;
    auto add = [&list](int id, const QString& name, const QString& group) {
        SParameters p;
        p.ParameterID = id;
        p.Parameter = name;
        p.Group = group;
        // Every parameter starts at Position 3, so the test can tell which ones the group store
        // reset.
        p.Position = 3;
        list.push_back(p);
    };
    add(1, "Lead", "Metals");
    add(2, "Benzene", "VOC");
    add(3, "Zinc", "Metals");
    add(4, "Toluene", "VOC");
    // Members are returned in list order, which puts Zinc second; the group name must match
    // exactly.
    const auto metals = parametersOfGroup(list, "Metals");
    ASSERT_EQ(metals.size(), 2u);
    EXPECT_EQ(metals[1].Parameter, "Zinc");
    EXPECT_TRUE(parametersOfGroup(list, "metals").empty());  // exact comparison

    // The group's old members are replaced by the given (ID, name, CAS) entries. Lead is dropped,
    // Zinc keeps ID 3, and Tin is added with ID 5. The new members go to the end with Position 0,
    // while Benzene and Toluene keep their relative order and Position 3.
    storeGroupParameters(list, "Metals", {{3, "Zinc", "7440-66-6"}, {5, "Tin", ""}});
    QStringList order;
    for (const auto& p : list) order << p.Parameter;
    EXPECT_EQ(order, (QStringList{"Benzene", "Toluene", "Zinc", "Tin"}));
    EXPECT_EQ(list[2].CASRegistryNumber, "7440-66-6");
    EXPECT_EQ(list[2].Position, 0);
    EXPECT_EQ(list[0].Position, 3);

    // Storing an empty member list removes every VOC parameter, leaving Zinc and Tin.
    storeGroupParameters(list, "VOC", {});  // a group left without parameters
    EXPECT_EQ(list.size(), 2u);
    // Tin (ID 5) is found and regrouped. ID 0 matches nothing, so false is returned.
    EXPECT_TRUE(moveParameterToGroup(list, 5, "Other"));
    EXPECT_EQ(list[1].Group, "Other");
    EXPECT_FALSE(moveParameterToGroup(list, 0, "Other"));
}

TEST(EditorRules, PersonnelPasswordIsStoredAsHashAndEmptyKeepsIt)
{
    SPersonnel p;
    p.PersonnelID = 3;
    PersonnelFields f;
    f.Username = "kim";
    f.Type = 1;
    f.FirstName = "Kim";
    f.NotesText = "line one\nline two";
    // A non-empty password is stored as a hash that verifyPassword accepts. Notes get CRLF line
    // ends plus a trailing CRLF.
    storePersonnelFields(p, f, "s3cret");
    EXPECT_NE(p.Password, "s3cret");
    EXPECT_FALSE(p.Password.contains("s3cret"));
    EXPECT_TRUE(verifyPassword(p.Password, "s3cret"));
    EXPECT_TRUE(isLoginAccount(p));
    EXPECT_EQ(p.Notes, "line one\r\nline two\r\n");

    const QString hash = p.Password;
    f.Title = "Geologist";
    // An empty password leaves the stored hash untouched while the other fields are still updated.
    storePersonnelFields(p, f, QString());
    EXPECT_EQ(p.Password, hash);
    EXPECT_EQ(p.Title, "Geologist");

    // The fields shown never carry the password; notes come back as typed.
    const PersonnelFields shown = personnelFields(p);
    // Converting back turns CRLF into LF and drops the trailing line end, restoring the typed
    // text.
    EXPECT_EQ(shown.NotesText, "line one\nline two");
    EXPECT_EQ(notesOfMemoText(QString()), "");
    // The item text is the first name alone.
    EXPECT_EQ(personnelItemText(p), "Kim");

    // Of the levels tried, only 0 may edit personnel. Saving lists is allowed at level 2 but
    // refused at 3 and at -1.
    EXPECT_TRUE(mayEditPersonnel(0));
    for (int level : {-1, 1, 2, 3}) EXPECT_FALSE(mayEditPersonnel(level)) << level;
    EXPECT_TRUE(maySaveLists(2));
    EXPECT_FALSE(maySaveLists(3));
    EXPECT_FALSE(maySaveLists(-1));
    // Digits, the dash and the space are accepted; '+', letters, parentheses and backspace are
    // refused.
    for (QChar c : QString("0123456789- ")) EXPECT_TRUE(isPhoneCharacter(c));
    for (QChar c : QString("+a()\b")) EXPECT_FALSE(isPhoneCharacter(c));
}

TEST(EditorRules, TypesListKindsNameTheirListsAndCaptions)
{
    EXPECT_EQ(typesListCaption(8), "Rock Mineralogies");
    EXPECT_EQ(typesListCaption(35), "Sampling Results");
    EXPECT_EQ(typesListCaption(17), "Parameter Groups");
    // Numbers without a kind return nullptr and fall back to the caption "Types"; negative numbers
    // included.
    for (int none : {0, 1, 3, 6, 10, 11, 23, 40, -5}) {
        EXPECT_EQ(typesListKind(none), nullptr) << none;
        EXPECT_EQ(typesListCaption(none), "Types");
    }
    int kinds = 0;
    // Exactly 33 of the numbers 0 to 49 have a kind.
    for (int k = 0; k < 50; ++k) kinds += typesListKind(k) ? 1 : 0;
    EXPECT_EQ(kinds, 33);
}

using EditorSaves = ListsTest;

TEST_F(EditorSaves, TypesListSaveWritesTheItemsChangedOrNothing)
{
    TAVOLists lists(c);
    // Items are written in order with IDs from 1, and an empty item is kept as a row, so the
    // second row is {"2", ""}.
    ASSERT_TRUE(saveTypesList(lists, 8, {}, {"Quartz", "", "Feldspar"}));
    EXPECT_EQ(lists.RockMineralogy, (TStrings{"Quartz", "", "Feldspar"}));
    const auto saved = rows("LKP_RockMineralogy");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1], (QStringList{"2", ""}));

    // Kind 17: group names only; the groups are read again from the table.
    ASSERT_TRUE(loadTypesList(lists, 17));
    // Saving kind 17 writes only names. The groups are then read back from the table, so they come
    // back with no members.
    ASSERT_TRUE(saveTypesList(lists, 17, typesListItems(lists, 17), {"Metals", "VOC"}));
    ASSERT_EQ(lists.ParameterGroups.size(), 2u);
    EXPECT_TRUE(lists.ParameterGroups[0].Members.empty());
    EXPECT_EQ(rowCount("LKP_ParameterGroups"), 2);

    // This trigger aborts every insert into the table, so the next save must fail part-way
    // through.
    c.execute("CREATE TRIGGER refuse BEFORE INSERT ON \"LKP_RockMineralogy\" "
              "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    // On failure the cached items stay as they were and the table keeps its earlier rows. The
    // error is recorded as a prompt naming the table's load method.
    EXPECT_FALSE(saveTypesList(lists, 8, {"Quartz", "", "Feldspar"}, {"Mica"}));
    EXPECT_EQ(lists.RockMineralogy, (TStrings{"Quartz", "", "Feldspar"}));
    EXPECT_EQ(rows("LKP_RockMineralogy"), saved);
    ASSERT_FALSE(prompt.records.empty());
    EXPECT_TRUE(prompt.records.back().text.startsWith("Error in method LKP_RockMineralogy::LoadMain()"));
    // Kind 3 has no list, so both save and load report failure.
    EXPECT_FALSE(saveTypesList(lists, 3, {}, {"x"}));
    EXPECT_FALSE(loadTypesList(lists, 3));
}

// A grid row nobody touched is its record as read, to the last digit and
// with or without a name; a row changed or added is read from its cells.
TEST(EditorRules, GridRowsShownAsReadAreTheRecordsAsRead)
{
    TContainers shown(2);
    shown[0].Parameter = "Lead";
    // 0.1 + 0.2 is not exactly 0.3, yet it displays as "0.3". That makes it a test of whether an
    // untouched row returns the stored double rather than a re-parsed one.
    shown[0].Volume = 0.1 + 0.2;  // shown as 0.3
    shown[1].Parameter = "Zinc";
    shown[1].Volume = 1;
    // The rows are in reverse order: each untouched row is matched to its record by content, not
    // by position.
    std::vector<QStringList> rows = {containerRowTexts(shown[1]), containerRowTexts(shown[0])};
    EXPECT_EQ(containersFromRows(rows, shown), (TContainers{shown[1], shown[0]}));
    // Once a cell differs, the row is parsed from its texts, so its volume becomes exactly 0.3.
    rows[1][1] = "Jar";  // changed: read from the cells
    const TContainers changed = containersFromRows(rows, shown);
    EXPECT_EQ(changed[1].Container, "Jar");
    EXPECT_EQ(changed[1].Volume, 0.3);

    TEquipment kit(1);
    kit[0].Category = "Pumps";  // stored without a name
    // The stored nameless record survives because its row is unchanged. The new nameless row is
    // still dropped, so the result equals the input.
    EXPECT_EQ(equipmentFromRows({equipmentRowTexts(kit[0]), {"Pumps", "", "new, no name"}}, kit), kit);
}

}  // namespace
