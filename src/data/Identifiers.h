#pragma once
// New identifiers of samples, stations and lab analyses.

#include <QString>

#include <vector>

namespace tavo {

// A new USID or StationID: the creating user's PersonnelID, "_", and one more
// than the largest whole number found after the first "_" among every
// identifier of that kind in the project, whoever made it. An identifier whose
// text after the first "_" is not a whole number (or that has no "_") plays no
// part. The result is never one of existing.
QString nextRecordID(int personnelID, const std::vector<QString>& existing);

// A new LabSampleID: "-" + PersonnelID + "_" + one more than the largest whole
// number after that same prefix among the LabSampleIDs in use (the project's
// analyses and the samples' requests alike). Never one of inUse.
QString nextLabSampleID(int personnelID, const std::vector<QString>& inUse);

}  // namespace tavo
