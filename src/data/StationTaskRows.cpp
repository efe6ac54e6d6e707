/*
 * Reads one record's access rights from its rights table and its people table, both keyed by
 * keyColumn.
 */
#include "data/StationTaskRows.h"


namespace tavo::datarows {

void loadAccessRights(db::Connection& c, const QString& rightsTable, const QString& personnelTable,
                      const QString& keyColumn, const db::Value& key, SAMPLESPACE::SAccessRights& into)
{
    const auto rows = store::readByKey(c, rightsTable, keyColumn, key, accessRightsFields());
    // The last rights row decides; without one the three scalars keep what into held, while
    // Personnel is replaced either way.
    if (!rows.empty()) {
        into.Restricted = rows.back().Restricted;
        into.RestrictionType = rows.back().RestrictionType;
        into.RestrictionLevel = rows.back().RestrictionLevel;
    }
    into.Personnel = store::readByKey(c, personnelTable, keyColumn, key, personnelFields());
}

}  // namespace tavo::datarows
