#pragma once
// One table of access cases (the user's level, the record's restriction, who
// the user is) with what the user may do: open the record, and change what is
// stored. Every caller of the two rules is checked against it.

#include "data/SampleSpaceCommon.h"

#include <QString>

#include <vector>

namespace tavo::test {

struct AccessCase {
    const char* Note;
    int Level;        // the user's access level; -1 nobody logged in, 4 a level the program does not know
    int PersonnelID;  // who the user is
    bool Restricted;
    QString Type;     // "Level" or "Personnel"
    QString RecordLevel;
    std::vector<int> People;  // the personnel a "Personnel" restriction names
    bool Open;                // may open the record
    bool Change;              // may change stored records at all
};

inline SAMPLESPACE::SAccessRights rightsOf(const AccessCase& c)
{
    SAMPLESPACE::SAccessRights r;
    r.Restricted = c.Restricted;
    r.RestrictionType = c.Type;
    r.RestrictionLevel = c.RecordLevel;
    for (int id : c.People) {
        SAMPLESPACE::SPersonnel p;
        p.ID = id;
        r.Personnel.push_back(p);
    }
    return r;
}

inline const std::vector<AccessCase>& accessCases()
{
    static const std::vector<AccessCase> cases = {
        {"administrator, open record", 0, 5, false, "", "", {}, true, true},
        {"power user, open record", 1, 5, false, "", "", {}, true, true},
        {"limited user, open record", 2, 5, false, "", "", {}, true, true},
        {"guest, open record: looks only", 3, 5, false, "", "", {}, true, false},
        {"nobody logged in", -1, -1, false, "", "", {}, true, false},
        {"a level the program does not know", 4, 5, false, "", "", {}, true, false},
        {"administrator, administrators' record", 0, 5, true, "Level", "Administrator", {}, true, true},
        {"power user, administrators' record", 1, 5, true, "Level", "Administrator", {}, false, true},
        {"power user, power users' record", 1, 5, true, "Level", "Power User", {}, true, true},
        {"limited user, power users' record", 2, 5, true, "Level", "Power User", {}, false, true},
        {"limited user, limited users' record", 2, 5, true, "Level", "Limited User", {}, true, true},
        {"guest, limited users' record", 3, 5, true, "Level", "Limited User", {}, false, false},
        {"guest, guests' record", 3, 5, true, "Level", "Guest User", {}, true, false},
        {"unknown level text: administrators only", 1, 5, true, "Level", "Normal User", {}, false, true},
        {"unknown level text, administrator", 0, 5, true, "Level", "Normal User", {}, true, true},
        {"empty level text: administrators only", 2, 5, true, "Level", "", {}, false, true},
        {"listed person", 2, 5, true, "Personnel", "", {7, 5}, true, true},
        {"administrator not listed", 0, 6, true, "Personnel", "", {7, 5}, false, true},
        {"listed guest", 3, 5, true, "Personnel", "", {5}, true, false},
        {"nobody logged in, restricted", -1, -1, true, "Level", "Guest User", {}, false, false},
        {"unknown user level, restricted", 4, 5, true, "Level", "Guest User", {}, false, false},
    };
    return cases;
}

// The user levels of the table, each once.
inline std::vector<int> accessCaseLevels() { return {-1, 0, 1, 2, 3, 4}; }
inline bool mayChangeAt(int level)
{
    for (const AccessCase& c : accessCases())
        if (c.Level == level) return c.Change;
    return false;
}

}  // namespace tavo::test
