#include "data/SaveChain.h"

#include "app/VeskMessage.h"
#include "platform/db/Changes.h"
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
    } catch (const db::ChangedMeanwhileError&) {
        // Not a failure of the step: the caller refuses the save in its
        // own words, once its transaction ended.
        throw;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(method, e);
    } catch (const std::exception& e) {
        ShowClassErrorMessage(method, e);
    }
    return false;
}

namespace {
// The failed table and, where the user can mend its cause (the file or its
// folder cannot be written, the disk is full), the plain words for it.
struct DeleteFailure {
    QString table;
    QString plain;
};

std::optional<DeleteFailure> deleteKeyRowsIn(db::Connection& c, const std::vector<QString>& tables,
                                             const QString& keyColumn, const db::Value& key)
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
    } catch (const db::DbError& e) {
        return DeleteFailure{table, writeFailureText(QStringLiteral("Delete"), e)};
    } catch (const std::exception&) {
        return DeleteFailure{table, {}};
    }
}
}  // namespace

std::optional<QString> deleteKeyRows(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                                     const db::Value& key)
{
    const auto failed = deleteKeyRowsIn(c, tables, keyColumn, key);
    return failed ? std::optional<QString>(failed->table) : std::nullopt;
}

bool deleteKeyRowsOrTell(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                         const db::Value& key, const std::function<QString(const QString& table)>& errorText)
{
    const auto failed = deleteKeyRowsIn(c, tables, keyColumn, key);
    if (!failed) return true;
    // A cause the user can mend is told in its own words, not as the table
    // and the key.
    if (!failed->plain.isEmpty())
        Prompt::current().message(failed->plain, QString::fromLatin1(kApplicationTitle), Prompt::Icon::Warning);
    else
        showDeleteError(errorText(failed->table));
    return false;
}

bool deleteKeyRowsOrTell(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                         const db::Value& key, const QString& keyText)
{
    return deleteKeyRowsOrTell(c, tables, keyColumn, key, [&](const QString& table) {
        return "Error deleting " + table + " WHERE " + keyColumn + "  = " + keyText + ";";
    });
}

void showDeleteError(const QString& text)
{
    Prompt::current().message(text, QStringLiteral("Error"), Prompt::Icon::Error);
}

}  // namespace tavo::store
