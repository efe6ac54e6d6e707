#pragma once
// The task schedule: owns the task list of the main database.

#include "data/Task.h"
#include "platform/db/Db.h"

namespace tavo {

class Schedule {
public:
    explicit Schedule(db::Connection& mainDatabase);
    virtual ~Schedule();
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Rebuilds the task list from TA_Schedule. Marks the schedule loaded
    // whatever happens; a database error is shown and gives false, and the
    // list keeps the tasks it had. Without an open main database (its failure
    // has been told already) it gives false silently.
    bool LoadTasks();
    TaskList& GetTaskList() { return Tasks; }
    const TaskList& GetTaskList() const { return Tasks; }

    TaskList Tasks;
    bool Loaded = false;

private:
    db::Connection& m_db;
};

}  // namespace tavo
