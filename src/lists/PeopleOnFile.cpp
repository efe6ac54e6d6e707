/*
 * Holds one process-wide set of PersonnelIDs, absent until first told, and a generation counter
 * that rises only when the answer of personOnFile can change.
 */
#include "lists/PeopleOnFile.h"

#include <optional>

namespace tavo {

namespace {

struct PeopleOnFile {
    std::optional<QSet<int>> IDs;  // none: not told, everybody counts
    std::uint64_t Generation = 0;
};

PeopleOnFile& peopleOnFile()
{
    static PeopleOnFile people;
    return people;
}

}  // namespace

void setPeopleOnFile(const QSet<int>& personnelIDs)
{
    PeopleOnFile& p = peopleOnFile();
    // Telling the same set again keeps the generation, so answers kept from it stay valid.
    if (p.IDs && *p.IDs == personnelIDs) return;
    p.IDs = personnelIDs;
    ++p.Generation;
}

void forgetPeopleOnFile()
{
    PeopleOnFile& p = peopleOnFile();
    if (!p.IDs) return;
    p.IDs.reset();
    ++p.Generation;
}

bool personOnFile(int personnelID)
{
    const PeopleOnFile& p = peopleOnFile();
    return !p.IDs || p.IDs->contains(personnelID);
}

std::uint64_t peopleOnFileGeneration() { return peopleOnFile().Generation; }

}  // namespace tavo
