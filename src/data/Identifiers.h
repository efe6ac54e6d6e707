#pragma once
// New identifiers of samples, stations and lab analyses.

#include <QString>

#include <vector>

namespace tavo {

namespace db {
class Connection;
}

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

// Every identifier that a column of this name ("USID", "StationID" or
// "LabSampleID") holds in any table of the project database: a sample's
// detail rows, its analyses and a station's list of samples keep one as
// surely as TA_Sample, and a record never saved or long deleted may have left
// rows there. Each identifier once. Throws db::DbError when a table cannot be
// read.
std::vector<QString> identifiersInDatabase(db::Connection& projectDatabase, const QString& column);

}  // namespace tavo
