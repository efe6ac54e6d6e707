#include "data/Borehole.h"

#include "platform/db/RowMap.h"

namespace tavo {

namespace {
const db::FieldList<TAVOBorehole>& boreholeFields()
{
    using R = TAVOBorehole;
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
    if (Loaded) return Loaded;
    db::Statement st = m_db.cached("SELECT * FROM \"Log_Borehole\" ORDER BY rowid");
    auto rows = db::readAll(st, boreholeFields());
    Boreholes.insert(Boreholes.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    Loaded = true;
    return Loaded;
}

const TAVOBorehole* BoreholeList::GetBorehole(int index) const
{
    return index >= 0 && index < GetCount() ? &Boreholes[size_t(index)] : nullptr;
}

void BoreholeList::Clear() { Boreholes.clear(); }

}  // namespace tavo
