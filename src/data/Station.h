#pragma once
// Sampling stations of the open project: one Station per TA_Station row, held
// by the project's StationList. The list load reads the main rows; a caller
// that needs a station's lists calls Station::LoadDetails first.

#include "data/OwnedList.h"
#include "data/StationTaskRecords.h"
#include "platform/db/Db.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class WriteAdmission;

// The parts of a station that a save writes: a write changes what its user
// changed. The row (TA_Station), its people, analyses and equipment, its
// list of samples (TA_StationUSIDs), its list of tasks
// (TA_StationScheduleIDs) and its access rights.
struct StationWrite {
    bool Row = true;
    bool Lists = true;
    bool USIDs = true;
    bool ScheduleIDs = true;
    bool Rights = true;
    static StationWrite only(bool usids, bool scheduleIDs) { return {false, false, usids, scheduleIDs, false}; }
};

class Station {
public:
    // projectDatabase must outlive the station (the open project provides it);
    // projectID, written into every row the station saves, is kept as a copy.
    Station(db::Connection& projectDatabase, const QString& projectID, SAMPLESPACE::TStationData data);
    virtual ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    SAMPLESPACE::TStationData GetData() const { return Data; }
    // Replaces the record and the kept key fields; writes nothing.
    void SetData(SAMPLESPACE::TStationData data);

    const QString& GetStationID() const { return m_StationID; }
    const QString& GetMediaType() const { return m_MediaType; }
    const QString& GetName() const { return m_Name; }
    const QString& GetUWID() const { return m_UWID; }
    // Empty for a station stored without a place.
    std::optional<double> GetXCoord() const { return m_XCoord; }
    std::optional<double> GetYCoord() const { return m_YCoord; }
    void SetStationID(const QString& v) { m_StationID = v; }
    void SetMediaType(const QString& v) { m_MediaType = v; }
    void SetName(const QString& v) { m_Name = v; }
    void SetUWID(const QString& v) { m_UWID = v; }
    void SetXCoord(std::optional<double> v) { m_XCoord = v; }
    void SetYCoord(std::optional<double> v) { m_YCoord = v; }

    // False for a station read by the list load until LoadDetails has read
    // its row and detail rows. Such a station saves its TA_Station row only
    // (SubMediaType, which it never read, left as it is) and leaves its
    // detail rows and restriction alone.
    bool DetailsLoaded() const { return m_DetailsLoaded; }

    // Rereads the station's TA_Station row (SubMediaType included) and all its
    // detail rows. A database error is shown and gives false; the record then
    // keeps what it held, and the caller must not go on as if it had read.
    bool LoadDetails();
    // Writes what the station's data changes from asRead (what its editor
    // read of it), or, without one, from what is stored now: the changed
    // columns of its row and the changed rows of its detail tables (those of
    // parts), in one transaction; a column or row nobody changed is never
    // written, so what is stored there (NULL included) stays. A station not
    // stored yet is inserted with what it holds. A change that another
    // writer overtook since asRead was read (the same field changed to
    // something else, a row changed or gone) writes nothing and passes to
    // the caller as db::ChangedMeanwhileError, for it to tell once its
    // transaction ended. Any other failing step rolls everything back,
    // shows the error box naming the step and gives false. Every write
    // takes the write gate's admission of this station (WriteGate.h).
    bool Save(const WriteAdmission& admission, StationWrite parts = {},
              const SAMPLESPACE::TStationData* asRead = nullptr);
    // Deletes the station's rows from the eight station tables in one
    // transaction. A failing table rolls everything back, is shown
    // ("Error deleting <table> WHERE StationID  = <id>;") and gives false.
    // The object itself stays.
    bool DeleteFromDatabase(const WriteAdmission& admission);
    // The project database the station is stored in.
    db::Connection& Database() const { return *m_db; }

private:
    friend class StationList;
    struct ListRow {};
    Station(db::Connection& projectDatabase, const QString& projectID, SAMPLESPACE::TStationData data, ListRow);

    void setKeys();
    // The write gate's admission covers this station (throws db::DbError).
    void admitted(const WriteAdmission& admission) const;
    void LoadStationRow(SAMPLESPACE::TStationData& d);
    void LoadLists(SAMPLESPACE::TStationData& d);
    void LoadUSIDs(SAMPLESPACE::TStationData& d);
    void LoadScheduleIDs(SAMPLESPACE::TStationData& d);
    void LoadAccessRights(SAMPLESPACE::TStationData& d);
    // The station as stored now, what parts write of it; false when its
    // row is not stored.
    bool ReadStored(SAMPLESPACE::TStationData& d, StationWrite parts);

    SAMPLESPACE::TStationData Data;
    QString m_StationID;
    std::optional<double> m_XCoord;
    std::optional<double> m_YCoord;
    QString m_MediaType;
    QString m_Name;
    QString m_UWID;
    db::Connection* m_db;
    QString m_projectID;
    bool m_DetailsLoaded = true;
};

// Whether a save of edited over asRead writes anything, for the parts given:
// a column or a row differs as the tables store them.
bool stationEditChanges(const SAMPLESPACE::TStationData& asRead, const SAMPLESPACE::TStationData& edited,
                        StationWrite parts = {});

class StationList {
public:
    StationList(db::Connection& projectDatabase, const QString& projectID);
    virtual ~StationList();
    StationList(const StationList&) = delete;
    StationList& operator=(const StationList&) = delete;

    // Reads every TA_Station row once per list (SubMediaType stays empty until
    // Station::LoadDetails). A database error passes to the caller and leaves
    // the list as it was.
    bool Load();
    bool IsLoaded() const { return m_Stations.loaded(); }
    int GetCount() const { return m_Stations.count(); }
    // The station at index, or null for an index outside 0 .. GetCount() - 1.
    // Stations are shared: an editor that keeps the pointer keeps a valid
    // station across a reload or a delete of the list.
    std::shared_ptr<Station> GetStation(int index) const { return m_Stations.at(index); }
    // First station whose StationID equals the key exactly, or -1 / null.
    int IndexOf(const QString& stationID) const;
    std::shared_ptr<Station> FindStation(const QString& stationID) const;
    // The StationID of a new station made by personnelID: nextRecordID over
    // the stations of the list and every StationID any table of the project
    // database holds (the samples' included), so never one that a table
    // still holds. Throws db::DbError when a table cannot be read.
    QString NewStationID(int personnelID) const;
    // Appends a new station built from data; null when memory runs out.
    std::shared_ptr<Station> AddStation(SAMPLESPACE::TStationData data);
    // Deletes the station's rows and then the object; false when no station has
    // that StationID or the delete failed (the station then stays).
    bool DeleteStation(const WriteAdmission& admission, const QString& stationID);
    // Takes a station out of the list without touching the database: one
    // whose first save failed has no rows there (the save was undone whole),
    // and the file may still refuse every write.
    void ForgetStation(const QString& stationID) { m_Stations.removeAt(IndexOf(stationID)); }
    void Clear();
    // Empties the list and marks it unloaded: the next Load reads the table.
    void Reset() { m_Stations.reset(); }
    // The project database the stations are stored in.
    db::Connection& Database() const { return m_db; }

private:
    store::SharedList<Station> m_Stations;
    db::Connection& m_db;
    QString m_projectID;
};

}  // namespace tavo
