#pragma once
// Tables whose rows are written only under a licence. The program names
// them once (guardTables); the generic row writers of this layer (RowMap.h:
// upsertFirst, deleteWhere) then write the rows of such a table only while a
// licence in force on the connection licenses exactly those rows, and refuse
// otherwise with nothing written. What licenses a write (the program's write
// gate) is the program's own: this layer only asks it.

#include "platform/db/Db.h"

#include <QString>

namespace tavo::db {

class WriteLicence {
public:
    // Throws DbError unless the rows of table whose keyColumn holds key may
    // be written through c now.
    virtual void requireRows(Connection& c, const QString& table, const QString& keyColumn,
                             const Value& key) const = 0;

protected:
    WriteLicence() = default;
    ~WriteLicence();
    WriteLicence(const WriteLicence&) = delete;
    WriteLicence& operator=(const WriteLicence&) = delete;
    // In force on the connection from now until the licence ends (or
    // noLongerInForce); a licence may be in force on several.
    void inForceOn(const Connection* c) const;
    void noLongerInForce() const;
};

// Names the guarded tables: guarded(table) is true for each, whatever the
// case of its name. Set once, before any write.
using TableGuard = bool (*)(const QString& table);
void guardTables(TableGuard guarded);
bool tableGuarded(const QString& table);

// Nothing when table is not guarded; otherwise a licence in force on c must
// license the rows (keyColumn = key), else DbError naming the table, and
// nothing may be written.
void requireLicensedRows(Connection& c, const QString& table, const QString& keyColumn, const Value& key);

}  // namespace tavo::db
