#pragma once
// The people on file: the PersonnelIDs of the personnel list as last read or
// stored. The access rule asks it of a restriction to people: one that names
// nobody on file any more is left to administrators.

#include <QSet>

#include <cstdint>

namespace tavo {

// Kept by the personnel list each time it is read or stored. Until it has
// been told (or after forgetPeopleOnFile) everybody counts as on file. Each
// change bumps the generation, so that kept answers of the rule (the closed
// records of a project) are asked again.
void setPeopleOnFile(const QSet<int>& personnelIDs);
void forgetPeopleOnFile();
bool personOnFile(int personnelID);
std::uint64_t peopleOnFileGeneration();

}  // namespace tavo
