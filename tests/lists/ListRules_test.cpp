/*
 * Checks how the lookup-list cache turns flat table rows into grouped records, and how the
 * list-editing helpers judge user names. Each fixture test fills tables through `fill`, builds a
 * `TAVOLists` on the fixture connection `c`, calls one loader and compares the result with
 * hand-built expectations. Some tests then call a saver and read the stored rows back with
 * `rows()`. The two user-name tests need no database: they pass an in-memory personnel list to
 * `usernameClash`, `sharedUsernames`, `enteredUsername` and `usernameRefusal`.
 */
#include "ListsFixture.h"
#include "lists/ListEditing.h"

using namespace tavo;
using namespace tavo::test;

namespace {

using V = db::Value;

// `t` wraps UTF-8 text as a `db::Value`. `V()` stands for a SQL NULL in the row tables below.
V t(const char* s) { return QString::fromUtf8(s); }
// Integers are stored as `std::int64_t`, the integer type the fixture also reads back from
// `db::Value`.
V n(int i) { return std::int64_t(i); }

// The argument order (descriptor, type, values) differs from the record's brace order (type,
// descriptor, values), so the expectations read like the table rows.
SLabResultDescriptors lab(const char* d, int type, TStrings values)
{
    return SLabResultDescriptors{type, QString::fromUtf8(d), std::move(values)};
}

// One table content, loaded on its own, and the records the loader must build from it.
struct DescriptorCase {
    const char* name;
    std::vector<std::vector<V>> rows;  // Descriptor, Type, LookupValue
    std::vector<SLabResultDescriptors> expected;
};

class RulesTest : public ListsTest {};

}  // namespace

// A worked case: rows A, "", B with values a, e, b give A {a} and B {e, b}, because the
// empty-descriptor row waits for the next named row.
TEST_F(RulesTest, DescriptorRowsMergeIntoRunsOfTheSameDescriptor)
{
    const std::vector<DescriptorCase> cases = {
        {"adjacent rows merge, values in row order",
         {{t("A"), n(1), t("a1")}, {t("A"), n(1), t("a2")}, {t("B"), n(0), t("ignored")}},
         {lab("A", 1, {"a1", "a2"}), lab("B", 0, {})}},
        {"rows apart make separate records",
         {{t("A"), n(1), t("x")}, {t("B"), n(1), t("y")}, {t("A"), n(1), t("z")}},
         {lab("A", 1, {"x"}), lab("B", 1, {"y"}), lab("A", 1, {"z"})}},
        {"the run's last row gives the type", {{t("A"), n(1), t("x")}, {t("A"), n(0), t("y")}}, {lab("A", 0, {"x"})}},
        {"an empty descriptor joins the next row's record",
         {{t("A"), n(1), t("a")}, {t(""), n(1), t("e")}, {t("B"), n(1), t("b")}},
         {lab("A", 1, {"a"}), lab("B", 1, {"e", "b"})}},
        {"an empty first row joins the second", {{t(""), n(1), t("e")}, {t("B"), n(1), t("b")}},
         {lab("B", 1, {"e", "b"})}},
        {"an empty last row makes its own record", {{t("A"), n(1), t("a")}, {t(""), n(1), t("e")}},
         {lab("A", 1, {"a"}), lab("", 1, {"e"})}},
        {"a NULL lookup value is an empty text", {{t("A"), n(1), V()}}, {lab("A", 1, {""})}},
        {"descriptors are compared exactly", {{t("A"), n(1), t("1")}, {t("a"), n(1), t("2")}},
         {lab("A", 1, {"1"}), lab("a", 1, {"2"})}},
        {"an empty table gives no record", {}, {}},
    };
    // One cache serves every case. The table is emptied and the list preset to a "stale" record
    // each time, so the empty-table case only passes if the loader replaces the list rather than
    // appending to it.
    TAVOLists lists(c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.execute("DELETE FROM LKP_LabResultDescriptors");
        fill("LKP_LabResultDescriptors", {"Descriptor", "Type", "LookupValue"}, k.rows);
        lists.LabResultDescriptors = {lab("stale", 0, {})};
        EXPECT_TRUE(lists.LoadLabResultDescriptors());
        EXPECT_EQ(lists.LabResultDescriptors, k.expected);
    }
    // None of the loads above may have raised an error box.
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(RulesTest, SampleDescriptorRunTakesMediaAndLevelOfItsLastRow)
{
    // The two Colour rows are adjacent and merge into one run, so one record holds Red and Grey.
    // Its MediaType and Level come from the Rock row, the later of the two.
    fill("LKP_SampleDescriptors", {"MediaType", "Level", "Descriptor", "Type", "LookupValue"},
         {{t("Soil"), n(1), t("Colour"), n(1), t("Red")},
          {t("Rock"), n(2), t("Colour"), n(1), t("Grey")},
          {t("Soil"), n(1), t("Depth"), n(3), V()}});
    TAVOLists lists(c);
    EXPECT_TRUE(lists.LoadSampleDescriptors());
    // Brace order is media, level, type, descriptor, values. Depth is type 3 with a NULL value and
    // is expected with no values, unlike the type-1 NULL case in the lab test.
    const TSampleDescriptors expected = {{"Rock", 2, 1, "Colour", {"Red", "Grey"}}, {"Soil", 1, 3, "Depth", {}}};
    EXPECT_EQ(lists.SampleDescriptors, expected);
}

TEST_F(RulesTest, GroupsTakeTheirParametersInListOrderAndNumberThem)
{
    // Parameter groups are named G, X, G and g. X has no group row, and g differs from G only in
    // case.
    fill("LKP_Parameters", {"ParameterID", "Parameter", "CASRegistryNumber", "Group"},
         {{n(1), t("p1"), t("1-1-1"), t("G")},
          {n(2), t("p2"), V(), t("X")},
          {n(3), t("p3"), t(""), t("G")},
          {n(4), t("p4"), t(""), t("g")}});
    fill("LKP_ParameterGroups", {"GroupID", "Group"}, {{n(1), t("G")}, {n(2), t("Empty")}, {n(3), t("G")}});
    TAVOLists lists(c);
    // Loading parameters alone gives every one Position 0; only the group load assigns places.
    ASSERT_TRUE(lists.LoadParameters());
    for (const auto& p : lists.Parameters) EXPECT_EQ(p.Position, 0);
    ASSERT_TRUE(lists.LoadParameterGroups());

    ASSERT_EQ(lists.ParameterGroups.size(), 3u);
    const auto& g = lists.ParameterGroups[0];
    EXPECT_EQ(g.Group, "G");
    ASSERT_EQ(g.Members.size(), 2u);
    // Brace order is ID, CAS number, name, group, position. p1 and p3 are numbered 1 and 2 in
    // parameter-list order, not by ID gaps.
    EXPECT_EQ(g.Members[0], (SParameters{1, "1-1-1", "p1", "G", 1}));
    EXPECT_EQ(g.Members[1], (SParameters{3, "", "p3", "G", 2}));
    EXPECT_TRUE(lists.ParameterGroups[1].Members.empty());
    // A second row of the same name gets the same members at the same places.
    EXPECT_EQ(lists.ParameterGroups[2], g);
    // Positions are written into the Parameters list; a group nobody names and
    // a name differing in case leave them 0.
    EXPECT_EQ(lists.Parameters[0].Position, 1);
    // p2's group X has no group row.
    EXPECT_EQ(lists.Parameters[1].Position, 0);
    EXPECT_EQ(lists.Parameters[2].Position, 2);
    // p4's group "g" does not match "G", so matching is case-sensitive.
    EXPECT_EQ(lists.Parameters[3].Position, 0);
    // Reloading the parameters starts them at 0 again.
    ASSERT_TRUE(lists.LoadParameters());
    EXPECT_EQ(lists.Parameters[0].Position, 0);
    // Saving writes the names the user changed only: a name removed leaves
    // its row, a name added gets the number after the largest. The groups are
    // read again, their members built from the parameters as stored.
    ASSERT_TRUE(lists.SaveParameterGroups(TParameterGroups(lists.ParameterGroups), {{"New", {}}, {"G", {}}}));
    EXPECT_EQ(rows("LKP_ParameterGroups"), (std::vector<QStringList>{{"1", "G"}, {"4", "New"}}));
    ASSERT_EQ(lists.ParameterGroups.size(), 2u);
    EXPECT_EQ(lists.ParameterGroups[0], g);
    EXPECT_EQ(lists.ParameterGroups[1], (SParameterGroup{"New", {}}));
}

// Rows nest by Class, then Order, then Family, matching names exactly. Classes appear in
// first-seen order, and a repeated species is kept twice.
TEST_F(RulesTest, SpeciesRowsBuildATreeByExactNames)
{
    fill("LKP_AnimalSpecies", {"Species", "Class", "Order", "Family"},
         {{t("s1"), t("C"), t("O"), t("F")},
          {t("s2"), t("c"), t("O"), t("F")},
          {t("s3"), t("C"), t("O"), t("F2")},
          {t("s4"), t("C"), t("O"), t("F")},
          {t("s4"), t("C"), t("O"), t("F")},
          {t("s5"), t("C "), t("O"), t("F")},
          {t("s6"), t("C"), t("O2"), t("F")},
          {t("s7"), V(), V(), V()}});
    fill("LKP_PlantSpecies", {"Species", "Class", "Order", "Family"}, {{t("Salix alba"), t("M"), t("Ma"), t("Sa")}});
    TAVOLists lists(c);
    ASSERT_TRUE(lists.LoadAnimalSpecies());
    ASSERT_TRUE(lists.LoadPlantSpecies());

    // Builds an expected family whose species entries are initialised from their names alone.
    auto fam = [](const char* name, std::vector<const char*> species) {
        SSpeciesFamily f;
        f.Family = name;
        for (const char* s : species) f.SpeciesList.push_back({s});
        return f;
    };
    const TAnimalSpecies animals = {
        {"C", {{"O", {fam("F", {"s1", "s4", "s4"}), fam("F2", {"s3"})}}, {"O2", {fam("F", {"s6"})}}}},
        {"c", {{"O", {fam("F", {"s2"})}}}},
        {"C ", {{"O", {fam("F", {"s5"})}}}},
        {"", {{"", {fam("", {"s7"})}}}},
    };
    EXPECT_EQ(lists.AnimalSpecies, animals);
    // Plants use the same tree type and the same grouping.
    const TAnimalSpecies plants = {{"M", {{"Ma", {fam("Sa", {"Salix alba"})}}}}};
    EXPECT_EQ(lists.PlantSpecies, plants);
}

TEST_F(RulesTest, LaboratoriesUseLabIdAndOneColumnListsKeepDuplicates)
{
    fill("LKP_Laboratories", {"LabID", "CompanyName", "CountryCode"}, {{n(42), t("Lab A"), n(61)}});
    // The IDs hold a duplicate (3 twice), and the texts hold a duplicate and an empty string.
    fill("LKP_Color", {"ColorID", "Color"}, {{n(8), t("Red")}, {n(3), t("Red")}, {n(3), t("")}});
    TAVOLists lists(c);
    ASSERT_TRUE(lists.LoadLaboratories());
    ASSERT_EQ(lists.Laboratories.size(), 1u);
    // The laboratory's LabID column lands in CompanyID.
    EXPECT_EQ(lists.Laboratories[0].CompanyID, 42);
    EXPECT_EQ(lists.Laboratories[0].CountryCode, 61);
    ASSERT_TRUE(lists.LoadColor());
    EXPECT_EQ(lists.Color, (TStrings{"Red", "Red", ""}));
    // Saved unchanged: the rows and their IDs stay as stored.
    ASSERT_TRUE(lists.SaveColor(TStrings(lists.Color), TStrings(lists.Color)));
    EXPECT_EQ(rows("LKP_Color"), (std::vector<QStringList>{{"8", "Red"}, {"3", "Red"}, {"3", ""}}));
    // One of two equal items removed, one added after the largest ID.
    ASSERT_TRUE(lists.SaveColor(TStrings(lists.Color), {"", "Blue", "Red"}));
    EXPECT_EQ(rows("LKP_Color"), (std::vector<QStringList>{{"8", "Red"}, {"3", ""}, {"9", "Blue"}}));
    EXPECT_EQ(lists.Color, (TStrings{"Red", "", "Blue"}));
    TLaboratories labs = lists.Laboratories;
    labs[0].City = "Perth";
    // Only City changes, and the row keeps its LabID 42 instead of being renumbered.
    ASSERT_TRUE(lists.SaveLaboratories(TLaboratories(lists.Laboratories), labs));
    EXPECT_EQ(rows("LKP_Laboratories")[0][0], "42");
    EXPECT_EQ(lists.Laboratories[0].City, "Perth");
}

// A user name clashes with another person's exactly when the login would take
// the two for the same name: letter case and blanks count, an empty name is
// nobody's, and a person keeps the name stored for them.
TEST(PersonnelUsernames, ClashesAreThoseTheLoginWouldConfuse)
{
    // LastName is fixed so the expected messages read "Pat Power" and "Lee Power".
    auto person = [](int id, const char* user, const char* first) {
        SPersonnel p;
        p.PersonnelID = id;
        p.Username = user;
        p.FirstName = first;
        p.LastName = "Power";
        return p;
    };
    // IDs 1 and 3 already share "power1", and ID 2 has no login.
    const TPersonnel list = {person(1, "power1", "Pat"), person(2, "", "Kim"), person(3, "power1", "Lee")};
    const struct {
        int id;
        const char* name;
        bool clash;
    } cases[] = {
        {9, "power1", true},  {9, "Power1", false}, {9, "power1 ", false}, {9, " power1", false},
        {9, "", false},       {2, "power1", true},  {1, "power1", false},  {3, "power1", false},
        {4, "lee", false},
    };
    // ID 9 is a newcomer. A clash exists only where the trimmed-or-not, case-exact name belongs to
    // a different ID with that stored name.
    for (const auto& c : cases)
        EXPECT_EQ(!usernameClash(list, c.id, c.name).isEmpty(), c.clash) << c.id << " " << c.name;
    EXPECT_EQ(usernameClash(list, 9, "power1"),
              "The user name \"power1\" is already Pat Power's. Each person logs in with a user name of their own: "
              "choose another one.");
    // A name held by several people is listed once, quoted, with their full names in list order.
    EXPECT_EQ(sharedUsernames(list), QStringList{"\"power1\" (Pat Power, Lee Power)"});
    // Empty user names are never reported as shared.
    EXPECT_TRUE(sharedUsernames({person(1, "a", "A"), person(2, "", "B"), person(3, "", "C")}).isEmpty());
}

// A user name typed with blanks around it is stored without them (the login
// could never match them); one of blanks only is refused, an empty field is
// a person without a login, and a name stored with blanks stays as stored
// while it is shown unchanged.
TEST(PersonnelUsernames, BlanksAroundATypedNameAreTakenOffAndBlanksAloneRefused)
{
    auto person = [](int id, const char* user) {
        SPersonnel p;
        p.PersonnelID = id;
        p.Username = user;
        p.FirstName = "Pat";
        p.LastName = "Power";
        return p;
    };
    // Person 2's stored name carries blanks on both sides.
    const TPersonnel list = {person(1, "power1"), person(2, " old ")};
    const struct {
        int id;
        const char* typed;
        const char* stored;
        const char* refusal;  // how the refusal begins; empty when none
    } cases[] = {
        {9, " power2 ", "power2", ""},
        {9, "\tpower2", "power2", ""},
        {9, "power2", "power2", ""},
        {9, "", "", ""},
        {9, "   ", "", "A user name cannot be made of blanks only"},
        {1, "\t", "", "A user name cannot be made of blanks only"},
        {9, " power1 ", "power1", "The user name \"power1\" is already Pat Power's."},
        {2, " old ", " old ", ""},
        {2, "old ", "old", ""},
        {1, " power1", "power1", ""},
    };
    // For ID 2, typing " old " unchanged keeps the blanks, while any other typing of it is trimmed
    // to "old".
    for (const auto& c : cases) {
        // Brackets in the trace make leading and trailing blanks visible.
        SCOPED_TRACE(QString("%1 [%2]").arg(c.id).arg(c.typed).toStdString());
        EXPECT_EQ(enteredUsername(list, c.id, c.typed), c.stored);
        const QString refusal = usernameRefusal(list, c.id, c.typed);
        // Refusals are matched by their opening words only, since the clash text continues with
        // advice.
        if (*c.refusal) EXPECT_TRUE(refusal.startsWith(c.refusal)) << refusal.toStdString();
        else EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
}
