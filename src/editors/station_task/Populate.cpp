#include "editors/station_task/Populate.h"

#include "app/AccessLevels.h"
#include "data/AccessRule.h"
#include "data/Identifiers.h"
#include "data/Project.h"
#include "data/WriteGate.h"
#include "editors/sample/LabAnalysis.h"
#include "platform/db/Db.h"
#include "platform/text/PersonName.h"
#include "workspace/MapLayers.h"

namespace tavo {

using SAMPLESPACE::TSampleData;
using SAMPLESPACE::TStationData;

documents::SampleNameRule sampleNameRule(const StationSampleNaming& naming)
{
    documents::SampleNameRule rule;
    rule.prefix = naming.SamplePrefix;
    rule.addStation = naming.AddStationName;
    rule.increment = naming.IncrementAcrossStations;
    rule.start = naming.StartingSampleNumber;
    rule.perStation = naming.SamplesPerStation;
    return rule;
}

TSampleData plannedSample(const TStationData& station, const QString& usid, const QString& sampleNumber,
                          int scheduleID, double sampleDate)
{
    const StationSampleDefaults d = sampleDefaultsFromStation(station, {});
    TSampleData s;
    s.USID = usid;
    s.SampleNumber = sampleNumber;
    s.StationID = station.StationID;
    s.ScheduleID = scheduleID;
    s.SampleDate = sampleDate;
    s.MediaType = d.MediaType;
    if (d.MediaType == "Solid") s.Solid.SolidType = d.SubMediaType;
    else if (d.MediaType == "Fluid") s.SurfaceWater.FluidType = d.SubMediaType;
    s.XCoord = d.XCoord;
    s.YCoord = d.YCoord;
    s.Methodology = d.Methodology;
    s.Variances = d.Variances;
    s.CaptureMethod = d.CaptureMethod;
    s.PermitRequired = station.PermitRequired.value_or(false);
    s.LabID = station.LabID;
    s.SamplingCompanyID = 0;
    s.SurfaceWater.FlowRateMethod = 0;
    // A planned sample takes the station's people and access rights as they
    // are (a person without any name is left out).
    for (const SAMPLESPACE::SPersonnel& p : station.Personnel)
        if (namesPerson(p.FirstName, p.LastName)) s.Description.Personnel.push_back(p);
    s.AccessRights = station.AccessRights;
    return s;
}

QString skippedStationsMessage(const std::vector<QString>& stationIDs)
{
    if (stationIDs.empty()) return {};
    QStringList ids(stationIDs.begin(), stationIDs.end());
    return (stationIDs.size() == 1 ? "The station " + ids.front() + " is not in the open project"
                                   : "The stations " + ids.join(", ") + " are not in the open project") +
           ": no samples were made for " + (stationIDs.size() == 1 ? "it." : "them.");
}

namespace {

// The write gate's refusal, told in its own words.
struct Refused {
    QString why;
};
// Why the run stopped; everything is rolled back.
struct RunFailure {
    QString why;
};
// The names are not the ones agreed to: nothing is written.
struct NamesMoved {
    documents::NewSampleNames names;
    QStringList stations;
};

// Every sample name stored in the project, closed samples' included.
QStringList storedSampleNames(db::Connection& c)
{
    QStringList out;
    db::Statement st = c.prepare("SELECT SampleNumber FROM TA_Sample WHERE SampleNumber IS NOT NULL ORDER BY rowid");
    while (st.step()) out << st.text(0);
    return out;
}

// USIDs of one run: the first from everything in use, each next one more
// than the last (which is then the largest).
class IdentifierRun {
public:
    IdentifierRun(int personnelID, std::vector<QString> usids) : m_pid(personnelID), m_usids(std::move(usids)) {}
    QString nextUSID()
    {
        m_lastUSID = nextRecordID(m_pid, m_lastUSID.isEmpty() ? m_usids : std::vector<QString>{m_lastUSID});
        return m_lastUSID;
    }

private:
    int m_pid;
    std::vector<QString> m_usids;
    QString m_lastUSID;
};

struct StationUpdate {
    std::shared_ptr<Station> station;
    TStationData data;
};

}  // namespace

PopulateResult populateSamples(Project& project, db::Connection& c, const QString& databaseFolder,
                               const PopulateRequest& rq, double now)
{
    PopulateResult r;
    if (rq.PersonnelID < 0 || !isValidAccessLevel(rq.AccessLevel)) {
        r.Problem = "Nobody is logged in: no samples were made.";
        return r;
    }
    if (!mayChangeRecords(rq.AccessLevel)) {
        r.Problem = "A guest user cannot make samples: no samples were made.";
        return r;
    }
    const int perStation = rq.Naming.SamplesPerStation;
    if (perStation < 1 || perStation > 1000) {
        r.Problem = "The number of samples per station must be from 1 to 1000.";
        return r;
    }

    // Each station served gains samples in its list: a run that would write
    // a station the user may not open makes nothing.
    for (const QString& stationID : rq.StationIDs) {
        const std::shared_ptr<Station> station = project.Stations.FindStation(stationID);
        if (!station) continue;
        const RecordAccess access = stationAccess(*station, rq.PersonnelID, rq.AccessLevel);
        if (access == RecordAccess::Unreadable) {
            r.Problem = "The station " + stationID + " could not be read: no samples were made.";
            return r;
        }
        if (access == RecordAccess::Closed) {
            const QString name = station->GetName().isEmpty() ? stationID : station->GetName();
            r.Problem = "You do not have access rights to the station " + name + ": no samples were made.";
            r.ProblemCaption = kNoAccessRights;
            return r;
        }
    }

    std::vector<TSampleData> made;
    std::vector<StationUpdate> stations;
    // The shapes are written in the project database's own transaction (the
    // layer store joins it), so a run ends, or is killed, with all of its
    // samples and shapes or none.
    ShapeBatch shapes;
    const MapResult layer = c.transactionDepth() == 0
                                ? shapes.open(databaseFolder, project.Header, MapLayerKind::Samples, c)
                                : shapes.open(databaseFolder, project.Header, MapLayerKind::Samples);
    if (!layer.Ok) r.MapProblem = layer.Text;
    bool shapesCommitted = false;
    try {
        db::Transaction tx(c);
        // The task the samples name and the stations whose lists gain them,
        // as stored now: either may have been closed while the dialog was
        // open.
        std::vector<GatedRecord> changes;
        if (rq.ScheduleID != 0) changes.push_back(gatedTask(rq.ScheduleID));
        for (const QString& stationID : rq.StationIDs)
            if (project.Stations.FindStation(stationID)) changes.push_back(gatedStation(stationID));
        if (const auto refused = writeRefusal({rq.PersonnelID, rq.AccessLevel}, &c, rq.MainDatabase, changes))
            throw Refused{refused->Text};
        IdentifierRun ids(rq.PersonnelID, project.Samples.USIDsInUse());

        // The names, from what the project holds now: the one rule of every
        // new sample's name, as the user agreed to it.
        QStringList servedNames;
        for (const QString& stationID : rq.StationIDs)
            if (const std::shared_ptr<Station> station = project.Stations.FindStation(stationID))
                servedNames << station->GetName();
        const documents::SampleNameRule rule = sampleNameRule(rq.Naming);
        const documents::NewSampleNames names = documents::newSampleNames(rule, servedNames, storedSampleNames(c));
        if (names.names != rq.AcceptedNames.value_or(documents::runSampleNames(rule, servedNames, {})))
            throw NamesMoved{names, servedNames};

        int served = 0;
        for (const QString& stationID : rq.StationIDs) {
            const std::shared_ptr<Station> station = project.Stations.FindStation(stationID);
            if (!station) {
                r.SkippedStations.push_back(stationID);
                continue;
            }
            if (!station->LoadDetails()) throw RunFailure{"the station " + stationID + " could not be read"};
            TStationData data = station->GetData();
            for (int j = 0; j < perStation; ++j) {
                TSampleData s = plannedSample(data, ids.nextUSID(), names.names[served * perStation + j],
                                              rq.ScheduleID, rq.TaskDate);
                // Stored as the sample editor stores the requested lines of
                // a new sample: each waits for its analysis, asked of the
                // station's laboratory.
                s.LabResultIDs = storedRequests(data.Parameters, data.LabID);
                Sample sample(c, project.Header, s);
                if (!sample.Save()) throw RunFailure{"the sample " + s.SampleNumber + " could not be saved"};
                if (layer.Ok)
                    if (const MapResult m = shapes.add(sampleShape(sample, project.Header.ProjectID), now); !m.Ok)
                        throw RunFailure{m.Text};
                addUSID(data.USIDs, s.USID);
                r.USIDs.push_back(s.USID);
                made.push_back(std::move(s));
            }
            Station stored(c, project.Header.ProjectID, data);
            if (!stored.Save()) throw RunFailure{"the station " + stationID + " could not be saved"};
            stations.push_back({station, std::move(data)});
            ++served;
        }
        if (layer.Ok) {
            if (const MapResult m = shapes.commit(); !m.Ok) throw RunFailure{m.Text};
            shapesCommitted = !shapes.joined();
        }
        tx.commit();
    } catch (const NamesMoved& moved) {
        // Decided before anything was written.
        r.MovedNames = moved.names;
        r.ServedStations = moved.stations;
        r.Problem = documents::numberingMovedText(moved.names, moved.stations) + "\n\nNo samples were made.";
        r.ProblemCaption = "Sample Names Moved";
        return r;
    } catch (const Refused& refused) {
        // Asked before anything was written.
        r.Problem = refused.why + " No samples were made.";
        r.ProblemCaption = kNoAccessRights;
        return r;
    } catch (const RunFailure& f) {
        r.Problem = f.why;
    } catch (const std::exception& e) {
        r.Problem = QString::fromUtf8(e.what());
    }
    if (!r.Problem.isEmpty()) {
        // The project's writes are undone; shapes already kept go again.
        if (shapesCommitted)
            for (const QString& usid : r.USIDs) deleteShape(databaseFolder, project.Header, MapLayerKind::Samples, usid);
        r.Problem = "The samples could not be made: " + r.Problem + ". Nothing of this run was stored.";
        r.USIDs.clear();
        return r;
    }
    for (TSampleData& s : made) project.Samples.AddSample(std::move(s));
    for (StationUpdate& u : stations) u.station->SetData(std::move(u.data));
    r.Ok = true;
    return r;
}

}  // namespace tavo
