#pragma once
// Save and delete chains of the data classes: every step of a chain runs in
// one transaction, so a failure leaves the database as it was.

#include "app/VeskMessage.h"
#include "platform/db/Db.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavo::store {

struct SaveStep {
    QString method;  // named in the error box when the step fails, "SaveSample()"
    std::function<void()> write;
};

// Runs the steps in order in one transaction. When a step throws, everything
// is rolled back, then the error box names that step; the result is false. A
// db::ChangedMeanwhileError (a change another writer overtook) is rolled
// back and passed on untold, for the caller to refuse the save.
bool runSaveChain(db::Connection& c, const std::vector<SaveStep>& steps);

// Runs read(); a database error (a table that lacks a column among them) is
// shown in the error box under method and gives false.
template <class Read>
bool readOrTell(const QString& method, Read&& read)
{
    try {
        read();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(method, e);
        return false;
    }
    return true;
}

// Reads into a copy of data with read(copy); the copy replaces data only when
// every read succeeded. A database error is shown in the error box under
// method and gives false, data unchanged.
template <class D, class Read>
bool readAllOrTell(const QString& method, D& data, Read&& read)
{
    D copy = data;
    if (!readOrTell(method, [&] { read(copy); })) return false;
    data = std::move(copy);
    return true;
}

// Deletes the rows of the key from each table in order, in one transaction.
// Returns the table whose delete failed (everything rolled back), or nothing
// when all succeeded.
std::optional<QString> deleteKeyRows(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                                     const db::Value& key);

// The same, telling a failure as "Error deleting <table> WHERE <keyColumn>  =
// <keyText>;" (error icon), or, when the database file or its folder cannot
// be written or the disk is full, in the plain words of writeFailureText;
// true when every table lost the key's rows.
bool deleteKeyRowsOrTell(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                         const db::Value& key, const QString& keyText);
// The same with the error text of the failed table given by errorText.
bool deleteKeyRowsOrTell(db::Connection& c, const std::vector<QString>& tables, const QString& keyColumn,
                         const db::Value& key, const std::function<QString(const QString& table)>& errorText);

// Shows a failed delete as an error message with an OK button.
void showDeleteError(const QString& text);

}  // namespace tavo::store
