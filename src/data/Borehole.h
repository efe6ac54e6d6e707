#pragma once
// Borings and wells of the open project (Log_Borehole), read once per project.

#include "platform/db/Db.h"

#include <QString>

#include <vector>

namespace tavo {

// One Log_Borehole row.
struct TAVOBorehole {
    QString BoreholeID;  // stations and samples refer to it by their UWID
    QString BoreholeName;
    double StartDepth = 0;
    double Depth = 0;
    int DepthUnits = 0;
    double Elevation = 0;
    int ElevUnits = 0;
    double MapXCoord = 0;
    double MapYCoord = 0;
    double XCoord = 0;
    double YCoord = 0;
    int WellSymbol = 0;
    QString WellStatus;
    bool operator==(const TAVOBorehole&) const = default;
};

class BoreholeList {
public:
    explicit BoreholeList(db::Connection& projectDatabase) : m_db(projectDatabase) {}
    virtual ~BoreholeList() = default;

    // Reads the whole table once; a database error passes to the caller and
    // leaves the list empty and not loaded.
    bool Load();
    int GetCount() const { return int(Boreholes.size()); }
    // The borehole at index, or null for an index not below the count.
    const TAVOBorehole* GetBorehole(int index) const;
    void Clear();

    std::vector<TAVOBorehole> Boreholes;  // in table order
    bool Loaded = false;

private:
    db::Connection& m_db;
};

}  // namespace tavo
