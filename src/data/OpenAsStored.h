#pragma once
// An editor opens on its record as the database holds it at that moment, not
// on the copy the project's lists loaded when the project opened: the record
// is read again, and the stamp its saves are judged on is read in the same
// read, so that the stamp is of exactly what the editor shows.

#include "data/WriteGate.h"

#include <functional>
#include <optional>

namespace tavo {

class Sample;
class Station;
class LabResult;

// Runs reread (which reads the record's object again from c) and reads the
// record's stamp, both inside one read of c. Nothing when the stamp cannot
// be read (told in the error box); a record no longer stored gives its stamp
// (Stored false) and leaves the object as it was, so that a save is refused
// with words that say it was deleted.
std::optional<RecordStamp> openAsStored(db::Connection& c, GatedKind kind, const QString& key,
                                        const std::function<void()>& reread);

std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, Sample& sample);
std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, Station& station);
std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, LabResult& analysis);

}  // namespace tavo
