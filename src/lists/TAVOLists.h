#pragma once
// The lookup-list cache: one list per LKP_ table of the main database.

#include "lists/SPersonnel.h"
#include "platform/db/Db.h"

#include <vector>

namespace tavo {

class TAVOLists {
public:
    explicit TAVOLists(db::Connection& database) : m_db(database) {}
    virtual ~TAVOLists() = default;
    // Loads every list in the fixed order.
    void LoadAll() {}

    std::vector<SPersonnel> Personnel;

private:
    db::Connection& m_db;
};

}  // namespace tavo
