#include "data/StationTaskRows.h"

#include "app/VeskMessage.h"
#include "platform/ui/Prompt.h"

namespace tavo::datarows {

void loadAccessRights(db::Connection& c, const QString& rightsTable, const QString& personnelTable,
                      const QString& keyColumn, const db::Value& key, SAMPLESPACE::SAccessRights& into)
{
    const auto rows = loadRows(c, rightsTable, keyColumn, key, accessRightsFields());
    if (!rows.empty()) {
        into.Restricted = rows.back().Restricted;
        into.RestrictionType = rows.back().RestrictionType;
        into.RestrictionLevel = rows.back().RestrictionLevel;
    }
    into.Personnel = loadRows(c, personnelTable, keyColumn, key, personnelFields());
}

bool runSaveChain(db::Connection& c, std::initializer_list<SaveStep> steps)
{
    const char* step = steps.size() ? steps.begin()->first : "";
    try {
        db::Transaction tx(c);
        for (const auto& [name, write] : steps) {
            step = name;
            write();
        }
        tx.commit();
    } catch (const db::DbError& e) {
        // Rolled back by now: nothing of this save stays.
        ShowClassErrorMessage(step, e);
        return false;
    }
    return true;
}

bool deleteKeyRows(db::Connection& c, std::span<const char* const> tables, const QString& keyColumn,
                   const db::Value& key, const QString& keyText)
{
    QString table = tables.empty() ? QString() : QString(tables.front());
    try {
        db::Transaction tx(c);
        for (const char* t : tables) {
            table = t;
            db::deleteWhere(c, table, keyColumn, key);
        }
        tx.commit();
    } catch (const db::DbError&) {
        // Rolled back by now: every table keeps the key's rows.
        Prompt::current().message("Error deleting " + table + " WHERE " + keyColumn + "  = " + keyText + ";", "Error",
                                  Prompt::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace tavo::datarows
