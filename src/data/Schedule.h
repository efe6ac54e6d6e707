#pragma once
// The task schedule: owns the task list of the main database.

#include "platform/db/Db.h"

namespace tavo {

class Schedule {
public:
    explicit Schedule(db::Connection& database) : m_db(database) {}
    virtual ~Schedule() = default;
    bool LoadTasks() { return true; }

private:
    db::Connection& m_db;
};

}  // namespace tavo
