#include "lists/StarterLists.h"

#include <QFile>

namespace tavo {

void loadStarterLists(db::Connection& c)
{
    QFile f(QString::fromLatin1(kStarterListsResource));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(std::string("The starter lists (") + kStarterListsResource + ") are missing.");
    const QString sql = QString::fromUtf8(f.readAll());
    db::Transaction tx(c);
    c.execScript(sql);
    tx.commit();
}

}  // namespace tavo
