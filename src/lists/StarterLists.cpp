/*
 * Reads the starter script resource as UTF-8 SQL, throws db::DbError when it is unreadable, and
 * runs it in one transaction committed after the script.
 */
#include "lists/StarterLists.h"

#include "platform/fs/KeptFiles.h"

namespace tavo {

void loadStarterLists(db::Connection& c)
{
    const auto text = readFile(QString::fromLatin1(kStarterListsResource), 64 << 20);
    if (!text) throw db::DbError(std::string("The starter lists (") + kStarterListsResource + ") are missing.");
    const QString sql = QString::fromUtf8(*text);
    db::Transaction tx(c);
    c.execScript(sql);
    tx.commit();
}

}  // namespace tavo
