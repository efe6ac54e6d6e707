#include "workspace/RecordDeletion.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/Station.h"

#include <algorithm>

namespace tavo {

CommandAvailability deleteRecordAvailability(const CommandState& state)
{
    return {.Visible = state.ProjectOpen, .Enabled = state.ProjectOpen && mayChangeRecords(state.AccessLevel)};
}

bool removeStationUSID(std::vector<QString>& usids, const QString& usid)
{
    const auto it = std::find(usids.begin(), usids.end(), usid);
    if (it == usids.end()) return false;
    *it = usids.back();
    usids.pop_back();
    return true;
}

bool deleteSampleRecord(db::Connection& c, SampleList& samples, StationList& stations, LabResultList& labResults,
                        const QString& usid)
{
    const std::shared_ptr<Sample> sample = samples.FindSample(usid);
    if (!sample) return false;
    const std::shared_ptr<Station> station = stations.FindStation(sample->GetStationID());
    const SAMPLESPACE::TStationData before = station ? station->GetData() : SAMPLESPACE::TStationData{};
    bool stationChanged = false;
    const auto restoreStation = [&] {
        if (stationChanged) station->SetData(before);
    };
    try {
        db::Transaction tx(c);
        if (station) {
            // The station's list as stored, not as it was last read.
            if (!station->LoadDetails()) return false;
            SAMPLESPACE::TStationData d = station->GetData();
            if (removeStationUSID(d.USIDs, usid)) {
                station->SetData(std::move(d));
                stationChanged = true;
                if (!station->Save()) {
                    restoreStation();
                    return false;
                }
            }
        }
        std::vector<QString> analyses;
        for (const StoredAnalysis& a : labResults.StoredForSample(usid)) analyses.push_back(a.LabSampleID);
        if (!sample->DeleteFromDatabase() || !labResults.DeleteLabRows(analyses)) {
            restoreStation();
            return false;
        }
        tx.commit();
        labResults.Forget(analyses);
    } catch (const db::DbError& e) {
        restoreStation();
        ShowClassErrorMessage("DeleteSample()", e);
        return false;
    }
    // The rows are gone for good; now the object leaves the list (its second
    // delete finds no rows).
    return samples.DeleteSample(usid);
}

bool deleteStationRecord(StationList& stations, const QString& stationID)
{
    return stations.DeleteStation(stationID);
}

}  // namespace tavo
