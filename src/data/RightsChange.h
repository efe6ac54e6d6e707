#pragma once
// Whether the rights an editor saves are a change its user made: the one rule
// of every editor's save (sample, station, lab analysis), which writes the
// rights only then, so that rights changed in the database since are never
// written back from what the editor read.

#include "data/LabData.h"
#include "data/SampleSpaceCommon.h"

namespace tavo {

struct RecordStamp;

// Compared with the rights of what the editor read (its stamp: the editor
// opened on the record as stored, so its stamp is of what it showed), or,
// for a write handed no stamp, with the record's object as loaded. Rights
// that open the record to the same users (sameRestriction) are no change.
bool rightsChangedByUser(const SAMPLESPACE::SAccessRights& edited, const RecordStamp* asRead,
                         const SAMPLESPACE::SAccessRights& loaded);
// An analysis's: inheriting from its sample is a restriction of its own, and
// two analyses that both inherit have the same rights whatever their own
// rows hold.
bool rightsChangedByUser(const SLabAccessRights& edited, const RecordStamp* asRead, const SLabAccessRights& loaded);

}  // namespace tavo
