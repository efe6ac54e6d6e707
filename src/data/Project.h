#pragma once
// The open project: its header and the in-memory lists of its database.

#include "data/Borehole.h"
#include "data/ClosedRecords.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/TAVO_Project.h"
#include "platform/db/Db.h"

#include <QString>

#include <optional>

namespace tavo {

// Why a ProjectID and name cannot name a project database file: the text to
// show, or empty when they can. Refused: an empty ProjectID; in either, a
// folder separator ("/" or "\"), "..", a control character or "_PN_" (which
// splits the file name into ID and name); a file name too long for the disk.
QString ProjectNameProblem(const QString& projectID, const QString& projectName);
// Why a new project's ID and name cannot name its files wherever they travel
// (the office's systems hold the exchange files, previews and database copies
// under the same names): what ProjectNameProblem refuses, and besides, in
// either, one of < > : " | ? *, a trailing blank or dot, or a device name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter case, also
// before a dot). Empty when they can. Projects that exist already keep their
// names: this is for names the user gives.
QString NewProjectNameProblem(const QString& projectID, const QString& projectName);

// <databaseFolder>/Projects/<ProjectID>_PN_<ProjectName>.db, or nullopt when
// ProjectNameProblem refuses the ID or the name. Every project file name of
// the program is made here.
std::optional<QString> ProjectDatabasePath(const QString& databaseFolder, const QString& projectID,
                                           const QString& projectName);
// <databaseFolder>/Projects
QString ProjectsFolder(const QString& databaseFolder);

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
    // Lab analyses that no saved sample lists (LabResultList::StoredUnlisted):
    // left when the program ended while a sample's editor held analyses added
    // in it, a new sample's or an existing one's, or by a deleted sample. Of
    // those, the ones the user may change (the write gate finds the analysis
    // and its sample open to personnelID at accessLevel as stored) are asked
    // about once, in one question naming them: Yes deletes them all in one
    // transaction through the gate, No keeps them as they are (no new sample
    // is ever given their USID). The others are neither named nor changed:
    // they stay for one who may. None: nothing is asked. A table that cannot
    // be read is told. Run as the project opens, after Load. A user who may
    // not change records (a guest) is asked nothing.
    void CheckAnalysesWithoutSample(int personnelID, int accessLevel);
    // Inserts or updates the project's PRJ_Attributes row from the header.
    // A failure is shown in the error box and gives false.
    bool SaveProjectAttributes();
    // The same write on any project database connection; throws DbError.
    static void WriteProjectAttributes(db::Connection& projectDatabase, const TAVO_Project& header);

    // The stations and samples of this project that the user may not open,
    // read once and handed to every window that asks while nothing changed
    // (ClosedRecordsCache). Throws db::DbError when the rights cannot be read.
    const ClosedRecords& closedRecords(int personnelID, int accessLevel)
    {
        return m_closed.get(m_db, personnelID, accessLevel);
    }
    // The next closedRecords reads the rights again.
    void forgetClosedRecords() { m_closed.clear(); }

    TAVO_Project Header;
    SampleList Samples;
    StationList Stations;
    LabResultList LabResults;
    BoreholeList Boreholes;

private:
    void Unload();

    db::Connection& m_db;
    QString m_databaseFolder;
    ClosedRecordsCache m_closed;
};

}  // namespace tavo
