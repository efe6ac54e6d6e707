// The species choices follow the level above; a new pick clears the levels below.

#include "editors/sample/SpeciesTree.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::media;

namespace {

TAnimalSpecies tree()
{
    // Rosales holds two families, so its family choices list two names, while Liliopsida has no
    // orders at all.
    SSpeciesFamily rosaceae{{{"Rosa canina"}, {"Rosa rugosa"}}, "Rosaceae"};
    SSpeciesFamily moraceae{{{"Ficus carica"}}, "Moraceae"};
    SSpeciesOrder rosales{"Rosales", {rosaceae, moraceae}};
    SSpeciesOrder fagales{"Fagales", {{{{"Quercus robur"}}, "Fagaceae"}}};
    return {{"Magnoliopsida", {rosales, fagales}}, {"Liliopsida", {}}};
}

}  // namespace

TEST(SpeciesTree, EachLevelOffersTheEntriesUnderTheNamesAbove)
{
    const TAnimalSpecies t = tree();
    const struct {
        SpeciesPath path;
        // Choices at this level come from the names at path[0] through path[level-1]; a missing or
        // unmatched name yields an empty list.
        int level;
        QStringList choices;
    } cases[] = {
        {{}, 0, {"Magnoliopsida", "Liliopsida"}},
        {{}, 1, {}},  // no class picked yet
        {{"Magnoliopsida"}, 1, {"Rosales", "Fagales"}},
        {{"Magnoliopsida", "Rosales"}, 2, {"Rosaceae", "Moraceae"}},
        {{"Magnoliopsida", "Rosales", "Rosaceae"}, 3, {"Rosa canina", "Rosa rugosa"}},
        {{"Magnoliopsida", "Fagales", "Rosaceae"}, 3, {}},  // a family of another order
        {{"Liliopsida", "Rosales"}, 2, {}},
        {{"Unknown"}, 1, {}},
        {{"Magnoliopsida", "Rosales", "Rosaceae"}, 4, {}},
    };
    // Streaming the level names the failing case, since several rows share a path.
    for (const auto& c : cases) EXPECT_EQ(speciesChoices(t, c.path, c.level), c.choices) << c.level;
}

TEST(SpeciesTree, PickingAnotherNameClearsTheLevelsBelow)
{
    SpeciesPath path = {"Magnoliopsida", "Rosales", "Rosaceae", "Rosa canina"};
    EXPECT_FALSE(pickSpecies(path, 1, "Rosales")) << "the same name changes nothing";
    EXPECT_EQ(path[3], "Rosa canina");
    EXPECT_TRUE(pickSpecies(path, 1, "Fagales"));
    // The path keeps its four entries: levels below the pick are blanked, not removed.
    EXPECT_EQ(path, (SpeciesPath{"Magnoliopsida", "Fagales", "", ""}));
    EXPECT_EQ(speciesChoices(tree(), path, 2), QStringList({"Fagaceae"}));
    EXPECT_TRUE(pickSpecies(path, 3, "Quercus robur"));
    // Picking at level 3 leaves the blank level 2 as it is.
    EXPECT_EQ(path[2], "");
    // Levels outside the path's four entries, above or below, are refused and return false.
    EXPECT_FALSE(pickSpecies(path, 4, "x"));
    EXPECT_FALSE(pickSpecies(path, -1, "x"));
}
