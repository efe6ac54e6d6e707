#pragma once
// The samples of the open project, one Sample per TA_Sample row.

#include "data/Sample.h"

#include <memory>
#include <vector>

namespace tavo {

class SampleList {
public:
    // The header gives the ProjectID of written rows; it must outlive the list.
    SampleList(db::Connection& database, const TAVO_Project& header);
    virtual ~SampleList();
    SampleList(const SampleList&) = delete;
    SampleList& operator=(const SampleList&) = delete;

    // Reads every TA_Sample row once per list; the details stay unread until
    // Sample::LoadDetails. Database errors pass to the caller and leave the
    // list as it was.
    bool Load();
    unsigned GetCount() const { return unsigned(m_Samples.size()); }
    // The sample at index; std::out_of_range for an index not below GetCount.
    Sample* GetSample(unsigned index) const;
    // First sample whose USID equals usid exactly, or -1 / null.
    int IndexOf(const QString& usid) const;
    Sample* FindSample(const QString& usid) const;
    // Appends a new sample (memory only); null when memory runs out.
    Sample* AddSample(SAMPLESPACE::TSampleData data);
    // Deletes the first sample of the USID from the database, then from the
    // list; false when there is none or the database delete failed.
    bool DeleteSample(const QString& usid);
    void Clear();

    bool Loaded = false;

private:
    db::Connection& m_db;
    const TAVO_Project& m_header;
    std::vector<std::unique_ptr<Sample>> m_Samples;
};

}  // namespace tavo
