#pragma once
// The lookup-list cache: one list per LKP_ table of the main database.

#include "platform/db/Db.h"

namespace tavo {

class TAVOLists {
public:
    explicit TAVOLists(db::Connection& database) : m_db(database) {}
    virtual ~TAVOLists() = default;
    // Loads every list in the fixed order.
    void LoadAll() {}

private:
    db::Connection& m_db;
};

}  // namespace tavo
