#pragma once
// Planned samples made in bulk for a task: for each of the task's stations a
// number of new samples, named by the one naming rule of new samples (a
// prefix, the station's name and a running number, never a name the project
// has or the run gives twice), with the station's sampling defaults and one analysis
// request per station parameter (stored as the sample editor stores a
// requested line, waiting for its analysis); saved, listed in their station
// and drawn on the map as one batch.

#include "data/SampleData.h"
#include "data/StationTaskRecords.h"
#include "documents/SampleNames.h"
#include "editors/station_task/StationEditing.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo {

namespace db {
class Connection;
}
class Project;

// The naming rule of a run's options: the rule the chain-of-custody and
// label dialogs apply to the same options.
documents::SampleNameRule sampleNameRule(const StationSampleNaming& naming);

// A new planned sample of the station: its key fields, the station's
// sampling defaults (medium with its sub-medium for "Solid" and "Fluid",
// point, methodology, variances, capture method, permit, laboratory,
// personnel, access rights) and no requests yet. A station that names no
// medium gives the task's (medium, sub-medium), which the run's documents
// print for its new samples.
SAMPLESPACE::TSampleData plannedSample(SAMPLESPACE::TStationData station, const std::pair<QString, QString>& taskMedium,
                                       const QString& usid, const QString& sampleNumber, std::int64_t scheduleID,
                                       double sampleDate);

struct PopulateRequest {
    std::vector<QString> StationIDs;  // in the task editor's order
    std::int64_t ScheduleID = 0;
    double TaskDate = 0;              // the SampleDate of every new sample
    StationSampleNaming Naming;       // AddStationName, IncrementAcrossStations, SamplesPerStation,
                                      // StartingSampleNumber, SamplePrefix
    int PersonnelID = -1;             // the user making them
    int AccessLevel = -1;             // the user's; guests make nothing
    // The main database that holds the task: a run for a task asks the
    // task's rights there (none handed: the task counts as closed).
    db::Connection* MainDatabase = nullptr;
    // The names the user agreed to after being told that the numbering
    // moved; none: the names the rule gives as they stand.
    std::optional<QStringList> AcceptedNames;
};

struct PopulateResult {
    bool Ok = false;
    std::vector<QString> USIDs;           // the samples made, in order
    std::vector<QString> SkippedStations; // StationIDs that name no station of the project
    QString Problem;                      // why nothing was made (!Ok)
    QString ProblemCaption = QStringLiteral("Samples Not Made");  // "No Access Rights" for a refusal
    QString MapProblem;                   // the samples were made but the map layer could not be reached
    // Nothing was made because the names are not the ones agreed to (or,
    // with none agreed, not the ones the rule gives as it stands): the names
    // the run would make now, for the user to be asked about, and the names
    // of the stations served, in order.
    std::optional<documents::NewSampleNames> MovedNames;
    QStringList ServedStations;
};

// Makes the samples of the run. Samples, their stations' lists and their map
// shapes are written in one transaction (the layer store joins the project
// database's), so a run killed at any moment leaves all or nothing of it: a failure anywhere leaves the database,
// the layer store and the project's lists as they were, and Problem says so.
// Nobody logged in and guests make nothing. Inside its transaction the run
// passes the write gate: the task the samples name and every station whose
// list gains them, as stored then, must be open to the user, or nothing is
// made (Problem says which, under "No Access Rights"). The names are decided
// inside the transaction too, from every sample name stored in the project
// then (newSampleNames over the stations served): when they are not the
// ones agreed to, nothing is made and MovedNames tells them. A StationID that names no
// station is skipped (and listed); each station is
// saved once. The shapes go to the Samples layer of databaseFolder; when that
// layer cannot be opened at all, the samples are still made and MapProblem
// tells. The project's lists learn the new samples and station data only
// after everything was stored.
PopulateResult populateSamples(Project& project, db::Connection& projectDatabase, const QString& databaseFolder,
                               const PopulateRequest& request, double now);

// The messages the dialog shows after a run.
QString skippedStationsMessage(const std::vector<QString>& stationIDs);

}  // namespace tavo
