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

// A task's medium and sub-medium as stored, read in the transaction of the
// run; empty for no task or one that names none.
std::pair<QString, QString> storedTaskMedium(db::Connection* mainDatabase, std::int64_t scheduleID)
{
    if (scheduleID == 0 || !mainDatabase || !mainDatabase->isOpen()) return {};
    db::Statement st = mainDatabase->prepare(
        "SELECT \"MediaType\", \"SubMediaType\" FROM \"TA_Schedule\" WHERE \"ScheduleID\" = ?1 ORDER BY rowid LIMIT 1");
    st.bind(1, std::int64_t(scheduleID));
    if (!st.step()) return {};
    return {st.text(0), st.text(1)};
}

// A new sample of a station that names no medium takes its task's, the one
// the run's documents print for it.
TSampleData plannedSample(TStationData station, const std::pair<QString, QString>& taskMedium, const QString& usid,
                          const QString& sampleNumber, std::int64_t scheduleID, double sampleDate)
{
    if (station.MediaType.trimmed().isEmpty()) {
        station.MediaType = taskMedium.first;
        station.SubMediaType = taskMedium.second;
    }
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
    s.PermitRequired = station.PermitRequired;
    // The station's laboratory, or none; a sampling company and a flow
    // method are the sampler's to enter.
    s.LabID = station.LabID;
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

    std::vector<TSampleData> made;
    std::vector<StationUpdate> stations;
    // The shapes are written in the project database's own transaction (the
    // layer store joins it), so a run ends, or is killed, with all of its
    // samples and shapes or none. Inside a transaction already under way the
    // store cannot join: its batch is kept only after the project's write
    // committed, never before a refusal.
    ShapeBatch shapes;
    const MapResult layer = c.transactionDepth() == 0
                                ? shapes.open(databaseFolder, project.Header, MapLayerKind::Samples, c)
                                : shapes.open(databaseFolder, project.Header, MapLayerKind::Samples);
    if (!layer.Ok) r.MapProblem = layer.Text;
    try {
        db::Transaction tx(c);
        // The task is read where it is stored, in the same moment.
        std::optional<db::ReadTransaction> taskRead;
        if (rq.MainDatabase && rq.MainDatabase->isOpen()) taskRead.emplace(*rq.MainDatabase);
        const std::pair<QString, QString> taskMedium = storedTaskMedium(rq.MainDatabase, rq.ScheduleID);
        // The stations served and the samples each gains, planned first.
        IdentifierRun ids(rq.PersonnelID, project.Samples.USIDsInUse());
        std::vector<std::pair<std::shared_ptr<Station>, std::vector<QString>>> plan;
        for (const QString& stationID : rq.StationIDs) {
            const std::shared_ptr<Station> station = project.Stations.FindStation(stationID);
            if (!station) {
                r.SkippedStations.push_back(stationID);
                continue;
            }
            std::vector<QString> usids;
            for (int j = 0; j < perStation; ++j) usids.push_back(ids.nextUSID());
            plan.emplace_back(station, std::move(usids));
        }
        // The task the samples name, the stations whose lists gain them and
        // the new samples, as stored now: the task or a station may have been
        // closed while the dialog was open.
        std::vector<GatedRecord> changes;
        if (rq.ScheduleID != 0) changes.push_back(gatedTask(rq.ScheduleID));
        for (const auto& [station, usids] : plan) changes.push_back(gatedStation(station->GetStationID()));
        for (const auto& [station, usids] : plan)
            for (const QString& usid : usids) changes.push_back(gatedSample(usid));
        WriteRefusal refused;
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, {rq.PersonnelID, rq.AccessLevel}, &c, rq.MainDatabase, changes, &refused);
        if (!admitted) {
            // Named as the user may see it: a closed record "(restricted)".
            db::Connection* where = refused.Record.Kind == GatedKind::Task ? rq.MainDatabase : &c;
            QString name = refused.Record.Key;
            if (where && where->isOpen())
                name = shownRecordName(*where, refused.Record.Kind, refused.Record.Key,
                                       {rq.PersonnelID, rq.AccessLevel});
            throw Refused{"You do not have access rights to the " + gatedRecordWord(refused.Record.Kind) + " " + name +
                          ":"};
        }

        // The names, from what the project holds now: the one rule of every
        // new sample's name, as the user agreed to it.
        QStringList servedNames;
        for (const auto& [station, usids] : plan) servedNames << station->GetName();
        const documents::SampleNameRule rule = sampleNameRule(rq.Naming);
        const documents::NewSampleNames names = documents::newSampleNames(rule, servedNames, storedSampleNames(c));
        if (names.names != rq.AcceptedNames.value_or(documents::runSampleNames(rule, servedNames, {})))
            throw NamesMoved{names, servedNames};

        int served = 0;
        for (const auto& [station, usids] : plan) {
            const QString stationID = station->GetStationID();
            // The station's lists as stored now.
            if (!station->LoadDetails()) throw RunFailure{"the station " + stationID + " could not be read"};
            TStationData data = station->GetData();
            const TStationData read = data;
            for (int j = 0; j < perStation; ++j) {
                TSampleData s = plannedSample(data, taskMedium, usids[size_t(j)],
                                              names.names[served * perStation + j], rq.ScheduleID, rq.TaskDate);
                // Stored as the sample editor stores the requested lines of
                // a new sample: each waits for its analysis, asked of the
                // station's laboratory.
                s.LabResultIDs = storedRequests(data.Parameters, data.LabID.value_or(0));
                Sample sample(c, project.Header, s);
                if (!sample.Save(*admitted)) throw RunFailure{"the sample " + s.SampleNumber + " could not be saved"};
                if (layer.Ok)
                    if (const MapResult m = shapes.add(sampleShape(sample, project.Header.ProjectID), now); !m.Ok)
                        throw RunFailure{m.Text};
                addUSID(data.USIDs, s.USID);
                r.USIDs.push_back(s.USID);
                made.push_back(std::move(s));
            }
            // Only the station's list of samples is written.
            Station stored(c, project.Header.ProjectID, data);
            if (!stored.Save(*admitted, StationWrite::only(true, false), &read))
                throw RunFailure{"the station " + stationID + " could not be saved"};
            stations.push_back({station, std::move(data)});
            ++served;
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
        r.Problem = refused.why + " no samples were made.";
        r.ProblemCaption = kNoAccessRights;
        return r;
    } catch (const RunFailure& f) {
        r.Problem = f.why;
    } catch (const std::exception& e) {
        r.Problem = QString::fromUtf8(e.what());
    }
    if (!r.Problem.isEmpty()) {
        // The project's writes are undone, and the shapes with them.
        r.Problem = "The samples could not be made: " + r.Problem + ". Nothing of this run was stored.";
        r.USIDs.clear();
        return r;
    }
    // A batch of its own is kept now; should it fail, the samples stay made
    // and the map is mended when the project is opened next.
    if (layer.Ok && !shapes.joined())
        if (const MapResult m = shapes.commit(); !m.Ok) r.MapProblem = m.Text;
    for (TSampleData& s : made) project.Samples.AddSample(std::move(s));
    for (StationUpdate& u : stations) u.station->SetData(std::move(u.data));
    r.Ok = true;
    return r;
}

}  // namespace tavo
