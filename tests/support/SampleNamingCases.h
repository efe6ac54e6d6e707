#pragma once
// The names of new samples, one table for every road that makes them: the
// chain-of-custody and label runs and Populate take the same names from the
// same options. Each case: the rule, the stations' names in order, the names
// the project holds already (closed: held by a sample its user may not
// open), and the names the run makes.

#include "documents/SampleNames.h"

#include <QStringList>

#include <vector>

namespace tavo::test {

struct SampleNamingCase {
    const char* what;
    documents::SampleNameRule rule;
    QStringList stations, taken, expected;
    bool moved;
    QStringList closed = {};  // of taken, the names of samples closed to the user
};

inline const std::vector<SampleNamingCase>& sampleNamingCases()
{
    static const std::vector<SampleNamingCase> cases = {
        {"free names stay", {"GW-", false, false, 1, 2}, {"A"}, {}, {"GW-1", "GW-2"}, false},
        {"start 1 meets GW-1", {"GW-", false, false, 1, 2}, {"A"}, {"GW-1"}, {"GW-2", "GW-3"}, true},
        {"to the next free name, not past the largest", {"GW-", false, false, 1, 1}, {"A"},
         {"GW-3", "GW-1", "other-9"}, {"GW-2"}, true},
        {"free names stay though larger ones are taken", {"S-", false, false, 1, 1}, {"ST-A"}, {"S-9", "S-10"},
         {"S-1"}, false},
        {"a station's numbers stay in a row past what collides", {"S-", false, false, 1, 3}, {"ST-A"},
         {"S-2", "S-9"}, {"S-3", "S-4", "S-5"}, true},
        {"a start past them stays", {"GW-", false, false, 10, 1}, {"A"}, {"GW-3"}, {"GW-10"}, false},
        {"names of another form do not count", {"GW-", false, false, 1, 1}, {"A"}, {"GW-01", "GW-1a", "GW--2"},
         {"GW-1"}, false},
        {"a closed sample's name", {"GW-", false, false, 1, 2}, {"A"}, {"GW-2"}, {"GW-3", "GW-4"}, true, {"GW-2"}},
        {"only the station whose name is taken moves", {"[Stn]-", true, false, 1, 1}, {"N", "S"}, {"S-1"},
         {"N-1", "S-2"}, true},
        // Only the station whose names collide moves, past the names the
        // rule gives the stations that keep theirs.
        {"across stations", {"MW", false, true, 1, 2}, {"N", "S"}, {"MW2"}, {"MW5", "MW6", "MW3", "MW4"}, true},
        {"across six stations, two names taken", {"K-", false, true, 1, 1}, {"A1", "A2", "A3", "A4", "A5", "A6"},
         {"K-2", "K-3"}, {"K-1", "K-7", "K-8", "K-4", "K-5", "K-6"}, true},
        // The station's list is empty; the project holds a task's sample S-3
        // and one linked to nothing, S-4.
        {"the project's other samples", {"S-", false, false, 1, 4}, {"ST-A"}, {"S-3", "S-4"},
         {"S-5", "S-6", "S-7", "S-8"}, true},
        {"two stations, one prefix", {"GW-", false, false, 4, 1}, {"ST-A", "ST-B"}, {}, {"GW-4", "GW-5"}, true},
        {"two stations, one prefix, a taken name", {"GW-", false, false, 4, 2}, {"ST-A", "ST-B"}, {"GW-5"},
         {"GW-6", "GW-7", "GW-8", "GW-9"}, true},
        {"two stations, one prefix, a second run", {"GW-", false, false, 1500, 1}, {"ST-A", "ST-B"},
         {"GW-1500", "GW-1501"}, {"GW-1502", "GW-1503"}, true},
        {"two stations of one name", {"[Stn]-", true, false, 1, 1}, {"N", "N"}, {}, {"N-1", "N-2"}, true},
        {"increment keeps them apart", {"GW-", false, true, 4, 1}, {"ST-A", "ST-B"}, {}, {"GW-4", "GW-5"}, false},
        {"box ticked, prefix without the marker", {"MW-", true, false, 1, 2}, {"A", "B"}, {},
         {"MW-1", "MW-2", "MW-3", "MW-4"}, true},
        {"box unticked, the marker is plain text", {"MW-[Stn]-", false, true, 1, 2}, {"A", "B"}, {},
         {"MW-[Stn]-1", "MW-[Stn]-2", "MW-[Stn]-3", "MW-[Stn]-4"}, false},
        {"station names, each station from the start", {"MW-[Stn]-", true, false, 1, 2}, {"A", "B"}, {},
         {"MW-A-1", "MW-A-2", "MW-B-1", "MW-B-2"}, false},
        {"empty prefix", {"", false, false, 0, 2}, {"A", "B"}, {}, {"0", "1", "2", "3"}, true},
        // "A1" + "1" is "A" + "11": station A keeps clear of A1's names, no
        // further than it must.
        {"prefixes that meet", {"[Stn]", true, false, 1, 11}, {"A1", "A"}, {},
         {"A11", "A12", "A13", "A14", "A15", "A16", "A17", "A18", "A19", "A110", "A111", "A20", "A21", "A22", "A23",
          "A24", "A25", "A26", "A27", "A28", "A29", "A30"},
         true},
    };
    return cases;
}

}  // namespace tavo::test
