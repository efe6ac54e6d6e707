#pragma once
// What the earlier release of the program (the one whose main database is
// of schema 7) can leave behind when it was stopped in the middle of its
// work, and how this release settles it: once, at its first start on a
// Database folder, by that release's own rules, saying what it did. The
// rules are written down in EarlierRelease.cpp, and only there.

#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

namespace tavo {

// The file in the Database folder whose presence tells that the earlier
// release's leftovers were settled there.
inline constexpr const char* kEarlierReleaseSettledFile = ".earlier-release-settled";

struct EarlierReleaseSettlement {
    // One sentence per thing done or left (naming the project and the file),
    // to tell the user once; empty when the earlier release left nothing.
    QStringList Told;
    // Whether the settlement is done with for this Database folder: nothing
    // is left for a later start to try again.
    bool Done = false;
    // Whether this is the first start of this release on the Database folder
    // (nothing noted it as settled before): what is found left over now was
    // left by the earlier release.
    bool FirstStart = false;
};

// Settles the earlier release's leftovers in the Projects folder of
// databaseFolder, unless that was done already for this Database folder.
// Must run while this program holds the Database folder, before any project
// is opened, and not inside a transaction of mainDatabase. Nothing is done
// when the Projects table cannot be read; the settlement is noted as done
// only when nothing is left for a later start. Nothing outside the Projects
// folder is touched: what that release left in the system's temporary
// folder carries no mark, and is left alone. Shows nothing.
EarlierReleaseSettlement SettleEarlierReleaseLeftovers(db::Connection& mainDatabase, const QString& databaseFolder);

}  // namespace tavo
