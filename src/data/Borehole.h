#pragma once
// Borings and wells of the open project (Log_Borehole), read once per project.

#include "data/OwnedList.h"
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
    BoreholeList(const BoreholeList&) = delete;
    BoreholeList& operator=(const BoreholeList&) = delete;

    // Reads the whole table once; a database error passes to the caller and
    // leaves the list as it was.
    bool Load();
    bool IsLoaded() const { return m_Boreholes.loaded(); }
    int GetCount() const { return m_Boreholes.count(); }
    // The borehole at index, or null for an index outside 0 .. GetCount() - 1.
    const TAVOBorehole* GetBorehole(int index) const { return m_Boreholes.at(index); }
    // First borehole whose BoreholeID equals the key exactly, or -1 / null.
    int IndexOf(const QString& boreholeID) const;
    const TAVOBorehole* FindBorehole(const QString& boreholeID) const;
    void Clear();
    // Empties the list and marks it unloaded: the next Load reads the table.
    void Reset() { m_Boreholes.reset(); }

private:
    db::Connection& m_db;
    store::OwnedList<TAVOBorehole> m_Boreholes;  // in table order
};

}  // namespace tavo
