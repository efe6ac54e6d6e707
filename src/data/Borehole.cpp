/*
 * Loads the project's Log_Borehole table into an owned list once, mapping each column by name onto
 * a TAVOBorehole field, and finds boreholes by their ID.
 */
#include "data/Borehole.h"

#include "platform/db/RowMap.h"

namespace tavo {

namespace {
const db::FieldList<TAVOBorehole>& boreholeFields()
{
    using R = TAVOBorehole;
    // The column map is built on the first call and shared by every later load.
    static const db::FieldList<R> f = {
        {"BoreholeID", &R::BoreholeID}, {"BoreholeName", &R::BoreholeName}, {"StartDepth", &R::StartDepth},
        {"Depth", &R::Depth},           {"DepthUnits", &R::DepthUnits},     {"Elevation", &R::Elevation},
        {"ElevUnits", &R::ElevUnits},   {"MapXCoord", &R::MapXCoord},       {"MapYCoord", &R::MapYCoord},
        {"XCoord", &R::XCoord},         {"YCoord", &R::YCoord},             {"WellSymbol", &R::WellSymbol},
        {"WellStatus", &R::WellStatus},
    };
    return f;
}
}  // namespace

bool BoreholeList::Load()
{
    // A list already loaded returns at once, so the table is read only once until Reset.
    if (IsLoaded()) return true;
    db::Statement st = m_db.cached("SELECT * FROM \"Log_Borehole\" ORDER BY rowid");
    // All rows are read before the list is touched, so an error thrown while reading leaves it
    // unchanged.
    auto rows = db::readAll(st, boreholeFields());
    std::vector<std::unique_ptr<TAVOBorehole>> read;
    read.reserve(rows.size());
    for (auto& r : rows) read.push_back(std::make_unique<TAVOBorehole>(std::move(r)));
    m_Boreholes.appendLoaded(std::move(read));
    return true;
}

namespace {
// The key that indexOf and find compare against, matched exactly.
const QString& boreholeIDOf(const TAVOBorehole& b) { return b.BoreholeID; }
}  // namespace

int BoreholeList::IndexOf(const QString& boreholeID) const { return m_Boreholes.indexOf(boreholeID, boreholeIDOf); }

const TAVOBorehole* BoreholeList::FindBorehole(const QString& boreholeID) const
{
    return m_Boreholes.find(boreholeID, boreholeIDOf);
}

void BoreholeList::Clear() { m_Boreholes.clear(); }

}  // namespace tavo
