#include "data/Schedule.h"

#include "app/VeskMessage.h"

namespace tavo {

Schedule::Schedule(db::Connection& mainDatabase) : Tasks(mainDatabase, this), m_db(mainDatabase) {}

Schedule::~Schedule() = default;

bool Schedule::LoadTasks()
{
    Loaded = true;
    if (!m_db.isOpen()) return false;
    try {
        return Tasks.Load();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadTasks()", e);
        return false;
    }
}

}  // namespace tavo
