#pragma once
// What a commit over several database files leaves when the process dies
// early in it. SQLite writes a super-journal beside the first file
// ("<file>-mj" and nine characters), listing the rollback journals of all
// the files, and only then names it in each of them. A journal that names it
// is hot: the next opening of its file rolls it back, and SQLite removes the
// super-journal once no journal names it. One written before any journal
// named it (a kill at its write or its sync) is named by none, and SQLite
// never removes it.

#include <QString>
#include <QStringList>

namespace tavo::db {

// Removes from folder each super-journal that no journal it lists names any
// more, provided no other program holds a lock on the database it is named
// after or on one it lists (a commit of theirs may be under way; a lock that
// cannot be asked for counts as held). A super-journal is known by what it
// holds, a list of rollback journals' full paths each ended by a zero byte,
// not by its name alone: a file that holds anything else stays, and so does
// an empty one (a kill before SQLite wrote its first name), which names
// nothing and is never read. One that a journal still names, or that cannot
// be read whole, stays. Returns the paths removed.
QStringList removeStaleSuperJournals(const QString& folder);

}  // namespace tavo::db
