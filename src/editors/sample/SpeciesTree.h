#pragma once
// The taxonomy of a biological sample: class, order, family and species, each
// chosen among the entries under the one picked a level up, in the plant tree
// or the animal tree of the lookup lists.

#include "lists/LookupRecords.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tavo {

class TAVOLists;

namespace media {

// The names picked at the four levels: class, order, family, species.
using SpeciesPath = std::array<QString, 4>;

// The tree of a biological type text: the plants for exactly "Plant", the
// animals for anything else (an empty cell too).
const TAnimalSpecies& speciesTreeOf(const TAVOLists& lists, const QString& typeText);

// The choices at a level (0 class .. 3 species) under the names picked
// above it, in tree order; none when a name above is empty or not in the tree.
QStringList speciesChoices(const TAnimalSpecies& tree, const SpeciesPath& path, int level);

// Picks a name at a level; when that changes the name, the levels below are
// emptied so that each offers the choices under the new one. True when
// anything changed.
bool pickSpecies(SpeciesPath& path, int level, const QString& name);

}  // namespace media
}  // namespace tavo
