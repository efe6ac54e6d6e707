#pragma once
// One sample of the open project: its TA_Sample row, copies of the key fields
// that lists and the map read often, the details once loaded or set, and its
// load, save and delete over the TA_Sample tables of the project database.
// A sample read by the list load holds its row only; the details (requested
// analyses, description, access rights) and each media record are allocated
// when they are loaded or set, and a media record only when it holds more
// than its defaults.

#include "data/SampleData.h"
#include "data/SaveChain.h"
#include "data/TAVO_Project.h"
#include "platform/db/Changes.h"
#include "platform/db/Db.h"
#include "platform/db/RowMap.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

class WriteAdmission;

// The parts of a sample that a save writes: a write changes what its user
// changed. The row (TA_Sample), the list of requested analyses, the
// description (descriptors, photos, people), the access rights and the media
// record of its MediaType.
struct SampleWrite {
    bool Row = true;
    bool Analyses = true;
    bool Description = true;
    bool Rights = true;
    bool Media = true;
    // The sample as its editor read it (as stored when it opened), or null.
    // When given, the save writes what the sample's data changes from it and
    // nothing else: the changed columns of each row and the changed rows of
    // each detail table (SavedChanges.h). A change that another writer
    // overtook since that read refuses the whole save with
    // db::ChangedMeanwhileError, untold, for the caller to tell once its
    // transaction ended. Null: the sample is written whole (one not stored
    // yet).
    const SAMPLESPACE::TSampleData* AsRead = nullptr;
    static SampleWrite rowOnly() { return {true, false, false, false, false}; }
};

namespace store {
template <class R>
struct MediaTable;
struct TextKey;
}

class SampleList;

class Sample {
public:
    // A sample that holds all of its data: details and media included (a new
    // sample, or one an editor filled). The header gives the ProjectID that
    // every written row carries (kept as a copy).
    Sample(db::Connection& database, const TAVO_Project& header, SAMPLESPACE::TSampleData data);
    virtual ~Sample();
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // The complete data: parts never loaded nor set read as their defaults.
    SAMPLESPACE::TSampleData GetData() const;
    // Replaces the data and refreshes the kept copies.
    void SetData(SAMPLESPACE::TSampleData data);
    // The TA_Sample row alone, without making the whole data (for lists).
    SAMPLESPACE::TSampleRow GetRow() const { return row(); }

    const QString& GetUSID() const { return m_USID; }
    const QString& GetSampleNumber() const { return m_SampleNumber; }
    const QString& GetMediaType() const { return m_MediaType; }
    const QString& GetUWID() const { return m_UWID; }
    const QString& GetStationID() const { return m_StationID; }
    std::int64_t GetScheduleID() const { return m_ScheduleID; }
    // Empty until entered.
    std::optional<double> GetXCoord() const { return m_XCoord; }
    std::optional<double> GetYCoord() const { return m_YCoord; }
    // The kept copies for lists and the map: no date stored reads 0 (no
    // date), no answer stored reads not collected.
    double GetSampleDate() const { return m_SampleDate; }
    bool GetCollected() const { return m_Collected; }
    // Change the row as GetData returns it and the kept copy alike; nothing
    // is written.
    void SetStationID(const QString& stationID);
    void SetScheduleID(std::int64_t scheduleID);

    // False for a sample read by the list load until LoadDetails has filled
    // its details. Such a sample saves its TA_Sample row only: detail and
    // media rows it never read are left as they are.
    bool DetailsLoaded() const { return m_DetailsLoaded; }

    // Reads the requested analyses, description, access rights and the media
    // record that the kept MediaType names. A database error (a table that
    // lacks a column among them) is shown in the error box and gives false;
    // the data changes only when every read succeeded.
    bool LoadDetails();
    // Reads the whole sample again as the database holds it now (its row,
    // details and media record), for an editor that opens on it: false when
    // it is no longer stored or cannot be read (told in the error box), the
    // object then left as it was.
    bool Reload();
    bool LoadDescription();
    bool LoadAccessRights();
    bool LoadSoilData();
    bool LoadRockData();
    bool LoadSurfaceWaterData();
    bool LoadGroundWaterData();
    bool LoadSolidData();
    bool LoadBiologicalData();
    bool LoadAirData();
    bool LoadOtherData();

    // Writes the TA_Sample row, the detail tables and the media table that the
    // data's MediaType names (those of parts), all in one transaction. A
    // failing step rolls everything back, shows the error box naming the step,
    // and returns false. Every write takes the write gate's admission of this
    // sample (WriteGate.h): a sample it does not cover is refused so.
    bool Save(const WriteAdmission& admission, SampleWrite parts = {});
    bool SaveDescription(const WriteAdmission& admission);
    bool SaveAccessRights(const WriteAdmission& admission);
    bool SaveSampleSoil(const WriteAdmission& admission);
    bool SaveSampleRock(const WriteAdmission& admission);
    bool SaveSampleSurfaceWater(const WriteAdmission& admission);
    bool SaveSampleGroundWater(const WriteAdmission& admission);
    bool SaveSampleSolid(const WriteAdmission& admission);
    bool SaveSampleBiological(const WriteAdmission& admission);
    bool SaveSampleAir(const WriteAdmission& admission);
    bool SaveSampleOther(const WriteAdmission& admission);

    // Writes the sample's ScheduleID column alone (a link to a task made or
    // undone), its other columns left as they are stored; the object is left
    // as it is. False, shown in the error box, when the write failed or the
    // sample is no longer stored.
    bool SaveScheduleID(const WriteAdmission& admission, std::int64_t scheduleID);

    // Deletes the sample's rows from all fifteen tables in one transaction. A
    // failure rolls back, names the table in an error message and returns false.
    bool DeleteFromDatabase(const WriteAdmission& admission);
    // Deletes the sample's rows from one of its tables; false for any other name.
    bool DeleteTableRows(const WriteAdmission& admission, const QString& table);

    // The project database the sample is stored in.
    db::Connection& Database() const { return m_db; }

    // A list of texts as one text, every item followed by CR LF; and back.
    static QString JoinStringList(std::vector<QString> list);
    static std::vector<QString> SplitStringList(QString text);

    // Heap bytes the sample holds beyond its own object for its details and
    // media records (texts not counted); 0 for a list-loaded sample.
    std::size_t DetailBytes() const;

private:
    friend class SampleList;
    struct ListRow {};
    struct Details;
    // A sample about to be filled from its TA_Sample row by the list load.
    Sample(db::Connection& database, const TAVO_Project& header, ListRow);
    // Takes the current row of the list load: packed as read, the kept copies decoded.
    void takeListRow(const db::Statement& st, const std::vector<int>& pos, db::TextPool& texts,
                     std::string& scratch);
    void refreshKeptCopies();
    // The TA_Sample row: as set, or unpacked from what the list load read.
    SAMPLESPACE::TSampleRow row() const;

    bool deleteRows(const WriteAdmission& admission, const std::vector<QString>& tables);
    // The save of what changed from parts.AsRead (see SampleWrite).
    bool saveChanges(const WriteAdmission& admission, const SampleWrite& parts);
    template <class R>
    store::SaveStep mediaChangeStep(const WriteAdmission& admission, const store::MediaTable<R>& table,
                                    const SAMPLESPACE::TSampleData& asRead, std::vector<db::Clash>& clashes);
    void appendDescriptionSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps);
    void appendAccessRightsSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps);
    template <class R>
    store::SaveStep mediaStep(const WriteAdmission& admission, const store::MediaTable<R>& table);
    template <class R>
    bool saveMedia(const WriteAdmission& admission, const store::MediaTable<R>& table);
    // The write gate's admission covers this sample (throws db::DbError).
    void admitted(const WriteAdmission& admission) const;
    template <class R>
    R readMedia(const store::MediaTable<R>& table, const store::TextKey& key) const;
    template <class R>
    bool loadMedia(const store::MediaTable<R>& table, const char* method);
    template <class R>
    const R& media() const;
    template <class R>
    void setMedia(R record);

    SAMPLESPACE::SDescription readDescription(const store::TextKey& key) const;
    SAMPLESPACE::SAccessRights readAccessRights() const;
    // The details, or empty ones when none were loaded or set.
    const Details& details() const;
    Details& ownDetails();
    void setDetails(SAMPLESPACE::TSampleData&& data);

    db::Connection& m_db;
    QString m_projectID;
    // The row is held set (m_Row) or packed as the list load read it.
    std::unique_ptr<SAMPLESPACE::TSampleRow> m_Row;
    QByteArray m_Packed;
    std::unique_ptr<Details> m_Details;
    QString m_USID;
    QString m_SampleNumber;
    QString m_MediaType;
    QString m_UWID;
    std::int64_t m_ScheduleID = 0;
    QString m_StationID;
    std::optional<double> m_XCoord;
    std::optional<double> m_YCoord;
    double m_SampleDate = 0;
    bool m_Collected = false;
    bool m_DetailsLoaded = true;
};

}  // namespace tavo
