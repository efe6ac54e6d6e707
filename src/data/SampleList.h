#pragma once
// The samples of the open project, one Sample per TA_Sample row.

#include "data/OwnedList.h"
#include "data/Sample.h"

#include <memory>
#include <vector>

namespace tavo {

class WriteAdmission;

class SampleList {
public:
    // The header gives the ProjectID of written rows (kept as a copy).
    SampleList(db::Connection& database, const TAVO_Project& header);
    virtual ~SampleList();
    SampleList(const SampleList&) = delete;
    SampleList& operator=(const SampleList&) = delete;

    // Reads every TA_Sample row once per list; the details stay unread until
    // Sample::LoadDetails. Database errors pass to the caller and leave the
    // list as it was.
    bool Load();
    bool IsLoaded() const { return m_Samples.loaded(); }
    int GetCount() const { return m_Samples.count(); }
    // The sample at index, or null for an index outside 0 .. GetCount() - 1.
    // Samples are shared: an editor that keeps the pointer keeps a valid
    // sample across a reload or a delete of the list.
    std::shared_ptr<Sample> GetSample(int index) const { return m_Samples.at(index); }
    // First sample whose USID equals usid exactly, or -1 / null.
    int IndexOf(const QString& usid) const;
    std::shared_ptr<Sample> FindSample(const QString& usid) const;
    // Every USID in use: the samples of the list and every USID any table of
    // the project database holds (identifiersInDatabase). Throws db::DbError
    // when a table cannot be read.
    std::vector<QString> USIDsInUse() const;
    // The USID of a new sample made by personnelID: nextRecordID over
    // USIDsInUse, so never one that any table still holds. Throws as
    // USIDsInUse.
    QString NewUSID(int personnelID) const;
    // Appends a new sample (memory only); null when memory runs out.
    std::shared_ptr<Sample> AddSample(SAMPLESPACE::TSampleData data);
    // Deletes the first sample of the USID from the database (through the
    // write gate's admission of it), then from the list; false when there is
    // none or the database delete failed.
    bool DeleteSample(const WriteAdmission& admission, const QString& usid);
    // Takes the sample out of the list without touching the database (its
    // rows are gone already, deleted in the caller's transaction).
    void ForgetSample(const QString& usid) { m_Samples.removeAt(IndexOf(usid)); }
    void Clear();
    // The project database the samples are stored in.
    db::Connection& Database() const { return m_db; }
    // Empties the list and marks it unloaded: the next Load reads the table.
    void Reset() { m_Samples.reset(); }

private:
    db::Connection& m_db;
    TAVO_Project m_header;
    store::SharedList<Sample> m_Samples;
};

}  // namespace tavo
