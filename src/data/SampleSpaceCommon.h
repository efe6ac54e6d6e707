#pragma once
// Records shared by samples, stations and tasks.

#include <QString>

#include <vector>

namespace SAMPLESPACE {

// A reference to one person of the personnel list.
struct SPersonnel {
    int ID = 0;
    QString FirstName;
    QString LastName;
    bool operator==(const SPersonnel&) const = default;
};

// The access rule of one sample, station or task.
struct SAccessRights {
    bool Restricted = false;
    QString RestrictionType;   // "Level" or "Personnel"
    QString RestrictionLevel;  // level name for a "Level" restriction
    std::vector<SPersonnel> Personnel;
    bool operator==(const SAccessRights&) const = default;
};

}  // namespace SAMPLESPACE
