#include "data/SaveChain.h"

#include "app/VeskMessage.h"
#include "platform/db/RowMap.h"
#include "platform/ui/Prompt.h"

namespace tavo::store {

bool runSaveChain(db::Connection& c, const std::vector<SaveStep>& steps)
{
    if (steps.empty()) return true;
    QString method = steps.front().method;
    try {
        db::Transaction tx(c);
        for (const SaveStep& step : steps) {
            method = step.method;
            step.write();
        }
        tx.commit();
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(method, e);
    } catch (const std::exception& e) {
        ShowClassErrorMessage(method, e);
    }
    return false;
}

std::optional<QString> deleteKeyRows(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                                     const db::Value& key)
{
    if (tables.empty()) return std::nullopt;
    QString table = tables.front();
    try {
        db::Transaction tx(c);
        for (const QString& t : tables) {
            table = t;
            db::deleteWhere(c, t, keyColumn, key);
        }
        tx.commit();
        return std::nullopt;
    } catch (const std::exception&) {
        return table;
    }
}

bool deleteKeyRowsOrTell(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                         const db::Value& key, const QString& keyText)
{
    const auto failed = deleteKeyRows(c, tables, keyColumn, key);
    if (failed) showDeleteError("Error deleting " + *failed + " WHERE " + keyColumn + "  = " + keyText + ";");
    return !failed;
}

void showDeleteError(const QString& text)
{
    Prompt::current().message(text, QStringLiteral("Error"), Prompt::Icon::Error);
}

}  // namespace tavo::store
