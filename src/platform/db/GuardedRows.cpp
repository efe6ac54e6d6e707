#include "platform/db/GuardedRows.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace tavo::db {

namespace {

struct InForce {
    std::mutex lock;
    // Which licence is in force on which connection (by address: a licence
    // lives inside the transaction it was made in, which its connection
    // outlives; nothing here is followed but the licence itself, and only by
    // the thread that works on that connection).
    std::vector<std::pair<const Connection*, const WriteLicence*>> entries;
};

InForce& inForce()
{
    static auto* f = new InForce;  // never destroyed: licences may outlive statics
    return *f;
}

std::atomic<TableGuard> g_guard{nullptr};

}  // namespace

WriteLicence::~WriteLicence() { noLongerInForce(); }

void WriteLicence::inForceOn(const Connection* c) const
{
    if (!c) return;
    InForce& f = inForce();
    const std::lock_guard<std::mutex> hold(f.lock);
    f.entries.emplace_back(c, this);
}

void WriteLicence::noLongerInForce() const
{
    InForce& f = inForce();
    const std::lock_guard<std::mutex> hold(f.lock);
    std::erase_if(f.entries, [this](const auto& e) { return e.second == this; });
}

void guardTables(TableGuard guarded) { g_guard = guarded; }

bool tableGuarded(const QString& table)
{
    const TableGuard guarded = g_guard.load();
    return guarded && guarded(table);
}

void requireLicensedRows(Connection& c, const QString& table, const QString& keyColumn, const Value& key)
{
    if (!tableGuarded(table)) return;
    std::vector<const WriteLicence*> licences;
    {
        InForce& f = inForce();
        const std::lock_guard<std::mutex> hold(f.lock);
        for (const auto& [on, licence] : f.entries)
            if (on == &c) licences.push_back(licence);
    }
    if (licences.empty())
        throw DbError(("The table " + table +
                       " is written only by a write whose rights were asked for it; nothing was written.")
                          .toStdString());
    // One licence of those in force must license the rows; the last refusal
    // is told.
    for (std::size_t i = 0; i < licences.size(); ++i) {
        try {
            licences[i]->requireRows(c, table, keyColumn, key);
            return;
        } catch (const DbError&) {
            if (i + 1 == licences.size()) throw;
        }
    }
}

}  // namespace tavo::db
