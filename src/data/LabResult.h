#pragma once
// Lab analyses of the open project: one LabResult per TA_Lab row, with its
// tracking and access rights, saved and deleted over the four TA_Lab tables.

#include "data/LabData.h"
#include "data/OwnedList.h"
#include "data/SaveChain.h"
#include "platform/db/Db.h"

#include <QString>

#include <memory>
#include <vector>

namespace tavo {

class LabResultList;
class WriteAdmission;

// The parts of an analysis that a save writes: its row (TA_Lab), its tracking
// and its access rights.
struct LabWrite {
    bool Row = true;
    bool Tracking = true;
    bool Rights = true;
    // The analysis as its editor read it (as stored when it opened), or
    // null. When given, the save writes what the analysis's data changes from
    // it and nothing else (SavedChanges.h); a change another writer overtook
    // since refuses the whole save with db::ChangedMeanwhileError, untold,
    // for the caller to tell once its transaction ended. Null: the analysis
    // is written whole (one not stored yet).
    const TLabData* AsRead = nullptr;
};

// An analysis as its TA_Lab row names it, for a question about stored rows.
// SampleNumber is the number of the stored sample of the USID, or, without
// one, the number the analysis was saved with.
struct StoredAnalysis {
    QString LabSampleID;
    QString USID;
    QString Parameters;
    QString LabReferenceID;
    QString SampleNumber;
    bool operator==(const StoredAnalysis&) const = default;
};

// The analyses as a message names them to the user, by what the user sees of
// them and never by an identifier: "Metals (lab reference R-5)", "VOC", with
// the sample's number too when withSample ("Metals (lab reference R-5) of
// sample S-12"), separated by commas; past ten of them, "and N more". Each
// text is quoted as outside text (control characters escaped, cut after 80
// characters).
QString namedAnalyses(const std::vector<StoredAnalysis>& analyses, bool withSample = false);

class LabResult {
public:
    // A complete analysis (a new one, or one an editor filled).
    LabResult(LabResultList* owner, TLabData data);
    virtual ~LabResult() = default;
    LabResult(const LabResult&) = delete;
    LabResult& operator=(const LabResult&) = delete;

    LabResultList* Owner;

    // Replaces the data; the kept key follows its LabSampleID.
    void SetData(TLabData data);
    TLabData GetData() const { return data(); }
    const QString& GetLabSampleID() const { return m_LabSampleID; }

    // False for an analysis read by the list load until LoadDetails has read
    // its tracking and access rights. Such an analysis saves its TA_Lab row
    // only: the rows it never read are left as they are.
    bool DetailsLoaded() const { return m_DetailsLoaded; }

    // A database error (a table that lacks a column) is shown in the error
    // box naming the method and gives false, the analysis unchanged.
    bool LoadDetails();
    // Reads the whole analysis again as the database holds it now (its row,
    // tracking and rights), for an editor that opens on it: false when it is
    // no longer stored or cannot be read (told), the object left as it was.
    bool Reload();
    bool LoadLabTracking();
    bool LoadLabAccessRights();

    // Writes TA_Lab, TA_LabTracking, TA_LabAccessRights and
    // TA_LabAccessPersonnel in one transaction. A failing step rolls
    // everything back, shows the error box naming the step and returns false.
    // Every write takes the write gate's admission of this analysis
    // (WriteGate.h).
    bool Save(const WriteAdmission& admission, LabWrite parts = {});
    bool SaveLab(const WriteAdmission& admission);
    bool SaveLabTracking(const WriteAdmission& admission);
    bool SaveLabAccessRights(const WriteAdmission& admission);

    // Deletes the analysis' rows from the four tables in one transaction; a
    // failure rolls back, names the table in an error message and returns false.
    bool DeleteFromDatabase(const WriteAdmission& admission);
    // Deletes its rows from one of the four tables; false for any other name.
    bool DeleteTableRows(const WriteAdmission& admission, const QString& table);

private:
    friend class LabResultList;
    struct ListRow {};
    LabResult(LabResultList* owner, ListRow);

    // The save of what changed from parts.AsRead (see LabWrite).
    bool saveChanges(const WriteAdmission& admission, const LabWrite& parts);
    store::SaveStep labStep(const WriteAdmission& admission);
    store::SaveStep trackingStep(const WriteAdmission& admission);
    void appendAccessRightsSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps);
    // The write gate's admission covers this analysis (throws db::DbError).
    void admitted(const WriteAdmission& admission) const;
    bool deleteRows(const WriteAdmission& admission, const std::vector<QString>& tables);
    STracking readTracking() const;
    SLabAccessRights readAccessRights() const;
    db::Connection& database() const;

    // A list-loaded analysis keeps its TA_Lab row packed as read until it is
    // first needed whole.
    TLabData& data() const;
    mutable std::unique_ptr<TLabData> m_Data;
    mutable QByteArray m_Packed;
    QString m_LabSampleID;
    bool m_DetailsLoaded = true;
};

class LabResultList {
public:
    explicit LabResultList(db::Connection& database) : m_db(database) {}
    virtual ~LabResultList();
    LabResultList(const LabResultList&) = delete;
    LabResultList& operator=(const LabResultList&) = delete;

    // Reads every TA_Lab row once per list; tracking and access rights stay
    // unread until LabResult::LoadDetails. Database errors pass to the caller
    // and leave the list as it was.
    bool Load();
    bool IsLoaded() const { return m_LabResults.loaded(); }
    int GetCount() const { return m_LabResults.count(); }
    // The analysis at index, or null for an index outside 0 .. GetCount() - 1.
    LabResult* GetLabResult(int index) const { return m_LabResults.at(index); }
    int IndexOf(const QString& labSampleID) const;
    LabResult* FindLabResult(const QString& labSampleID) const;
    // The same, or, when the list lacks it, the analysis as the database
    // stores it now (one saved since the list was read, by another window or
    // program): read and added to the list, its tracking and rights left to
    // LoadDetails. Null when no TA_Lab row has the key, or when it cannot be
    // read (told in the error box, and told set, so that the caller does not
    // give another reason).
    LabResult* FindOrReadLabResult(const QString& labSampleID, bool* told = nullptr);
    // Appends a new analysis (memory only); null when memory runs out.
    LabResult* AddLabResult(TLabData data);
    // Deletes the first analysis of the key from the database, then from the
    // list; false when there is none or the database delete failed.
    bool DeleteLabResult(const WriteAdmission& admission, const QString& labSampleID);
    // Deletes the analyses' rows from the four tables, all of them in one
    // transaction, then the analyses from the list (an id the list lacks is
    // deleted from the tables all the same). A failure rolls everything back,
    // is shown as the delete error naming its table and analysis, keeps the
    // list and gives false.
    bool DeleteLabResults(const WriteAdmission& admission, const std::vector<QString>& labSampleIDs);
    // The same rows deleted inside the caller's transaction, the list left
    // as it is until the caller has committed and calls Forget. A failure is
    // shown as the delete error and gives false. Each analysis must be one
    // the write gate's admission covers.
    bool DeleteLabRows(const WriteAdmission& admission, const std::vector<QString>& labSampleIDs);
    // Takes those analyses out of the list (their rows are gone already).
    void Forget(const std::vector<QString>& labSampleIDs);

    // An analysis is listed while a stored sample names it in its list of
    // analyses (TA_SampleLabResultID); the Lab Analyses tab shows only
    // those. One that is not listed was saved while a sample's editor was
    // open and that sample was never saved with it (or it was deleted).
    //
    // The unlisted analyses of the USID, in table order: for a sample never
    // stored, all of its analyses. Throws db::DbError when a table cannot be
    // read.
    std::vector<StoredAnalysis> StoredUnlisted(const QString& usid) const;
    // Every unlisted analysis of the project (whatever its USID, an empty
    // one too), in table order. Throws db::DbError.
    std::vector<StoredAnalysis> StoredUnlisted() const;
    // The analyses stored for that sample (TA_Lab rows of the USID), in
    // table order. Throws db::DbError.
    std::vector<StoredAnalysis> StoredForSample(const QString& usid) const;
    void Clear();
    // Empties the list and marks it unloaded: the next Load reads the table.
    void Reset() { m_LabResults.reset(); }

    db::Connection& Database() const { return m_db; }

private:
    db::Connection& m_db;
    store::OwnedList<LabResult> m_LabResults;
};

}  // namespace tavo
