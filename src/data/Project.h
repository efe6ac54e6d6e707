#pragma once
// The open project: its header and the in-memory lists of its database.

#include "data/Borehole.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/TAVO_Project.h"
#include "platform/db/Db.h"

#include <QString>

#include <optional>

namespace tavo {

// <databaseFolder>/Projects/<ProjectID>_PN_<ProjectName>.db, or nullopt when
// the ProjectID or the name would make the file leave the Projects folder
// (a separator, "..", a control character).
std::optional<QString> ProjectDatabasePath(const QString& databaseFolder, const QString& projectID,
                                           const QString& projectName);

class Project {
public:
    // projectDatabase is the context's ProjectDatabase connection, which Load
    // points at this project's file; databaseFolder is the Database folder of
    // the settings.
    Project(db::Connection& projectDatabase, const QString& databaseFolder, const TAVO_Project& header = {});
    virtual ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    SampleList& GetSampleList() { return Samples; }
    LabResultList& GetLabResultList() { return LabResults; }
    StationList& GetStationList() { return Stations; }
    BoreholeList& GetBoreholeList() { return Boreholes; }

    // Connects the project database (bringing its schema up to date) and
    // loads the lists, each once per project: lab results, samples, stations,
    // boreholes. Any failure is shown and gives false; the connection is then
    // closed and every list is empty and unloaded, so nothing is left half
    // open.
    bool Load();
    // Inserts or updates the project's PRJ_Attributes row from the header.
    // A failure is shown in the error box and gives false.
    bool SaveProjectAttributes();

    TAVO_Project Header;
    SampleList Samples;
    StationList Stations;
    LabResultList LabResults;
    BoreholeList Boreholes;

private:
    void Unload();

    db::Connection& m_db;
    QString m_databaseFolder;
};

}  // namespace tavo
