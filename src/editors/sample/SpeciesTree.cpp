/*
 * Walks the taxonomy tree one level at a time. speciesChoices descends from class to family by
 * matching the picked names and lists the entries at the asked level. pickSpecies keeps the
 * four-slot path consistent by clearing every level below a changed pick. The two share only the
 * path: a caller picks a name, then asks for the next level's choices.
 */
#include "editors/sample/SpeciesTree.h"

#include "lists/TAVOLists.h"

namespace tavo::media {

const TAnimalSpecies& speciesTreeOf(const TAVOLists& lists, const QString& typeText)
{
    return typeText == "Plant" ? lists.PlantSpecies : lists.AnimalSpecies;
}

namespace {

// Linear search on one named member: the first match in tree order wins, so a duplicate name
// resolves to the earliest entry. An empty name matches nothing, which is how an unpicked level
// yields no choices below it.
template <class T, class Name>
const T* findByName(const std::vector<T>& items, const QString& name, Name T::*member)
{
    if (name.isEmpty()) return nullptr;
    for (const T& item : items)
        if (item.*member == name) return &item;
    return nullptr;
}

}  // namespace

QStringList speciesChoices(const TAnimalSpecies& tree, const SpeciesPath& path, int level)
{
    QStringList out;
    if (level == 0) {
        for (const auto& c : tree) out << c.Class;
        return out;
    }
    const SSpeciesClass* c = findByName(tree, path[0], &SSpeciesClass::Class);
    if (!c) return out;
    if (level == 1) {
        for (const auto& o : c->Orders) out << o.Order;
        return out;
    }
    const SSpeciesOrder* o = findByName(c->Orders, path[1], &SSpeciesOrder::Order);
    if (!o) return out;
    if (level == 2) {
        for (const auto& f : o->Families) out << f.Family;
        return out;
    }
    const SSpeciesFamily* f = findByName(o->Families, path[2], &SSpeciesFamily::Family);
    // Any level outside 0..3 ends here with no choices, as does a family name that is not found.
    if (!f || level != 3) return out;
    for (const auto& s : f->SpeciesList) out << s.Species;
    return out;
}

bool pickSpecies(SpeciesPath& path, int level, const QString& name)
{
    // Example: path {A, B, C, D}, picking E at level 1 gives {A, E, "", ""} and true; picking B
    // again would return false and keep C and D.
    if (level < 0 || level >= int(path.size()) || path[size_t(level)] == name) return false;
    path[size_t(level)] = name;
    for (size_t i = size_t(level) + 1; i < path.size(); ++i) path[i].clear();
    return true;
}

}  // namespace tavo::media
