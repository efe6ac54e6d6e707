#pragma once
// Telling a save that another writer overtook: once its transaction has
// ended, the refusal names the record as the gate names it to its writer and
// each field as the editor labels it, with what it holds now ("The sample
// S-1 was changed in the database since it was read here (...): Weather (now
// "Rain"). Nothing was changed. ...", under "Changed Meanwhile").

#include "data/WriteGate.h"
#include "platform/db/Changes.h"

#include <QString>

#include <functional>
#include <vector>

namespace tavo {

// captionOf(table, column) names a column of one of the record's tables as
// its editor labels it, and captionOf(table, "") one of its tables (for a
// row of it that changed); it gives the name itself for one it does not
// know. fallbackName names the record when the database cannot be read.
void tellChangedMeanwhile(db::Connection& c, GatedKind kind, const QString& key, const QString& fallbackName,
                          const Writer& writer, std::vector<db::Clash> clashes,
                          const std::function<QString(const QString& table, const QString& column)>& captionOf);

}  // namespace tavo
