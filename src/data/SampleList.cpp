#include "data/SampleList.h"

#include "data/OwnedList.h"
#include "data/SampleTables.h"

#include <new>

namespace tavo {

SampleList::SampleList(db::Connection& database, const TAVO_Project& header) : m_db(database), m_header(header) {}

SampleList::~SampleList() { Clear(); }

bool SampleList::Load()
{
    if (Loaded) return Loaded;
    db::Statement st = m_db.cached("SELECT * FROM \"TA_Sample\" ORDER BY rowid");
    const auto& fields = store::sampleFields();
    const std::vector<int>* pos = nullptr;
    // Read whole before the list takes the rows: a failed read adds nothing.
    // Equal texts (media, units, methods) are held once for all samples.
    db::TextPool texts;
    std::string scratch;
    std::vector<std::unique_ptr<Sample>> read;
    while (st.step()) {
        if (!pos) pos = &db::keptColumnPositions(st, fields);
        std::unique_ptr<Sample> s(new Sample(m_db, m_header, Sample::ListRow{}));
        s->takeListRow(st, *pos, texts, scratch);
        read.push_back(std::move(s));
    }
    m_Samples.reserve(m_Samples.size() + read.size());
    for (auto& s : read) m_Samples.push_back(std::move(s));
    Loaded = true;
    return Loaded;
}

Sample* SampleList::GetSample(unsigned index) const
{
    return store::itemAt(m_Samples, index, "SampleList::GetSample");
}

int SampleList::IndexOf(const QString& usid) const { return store::indexOfKey(m_Samples, usid, &Sample::GetUSID); }

Sample* SampleList::FindSample(const QString& usid) const
{
    return store::findByKey(m_Samples, usid, &Sample::GetUSID);
}

Sample* SampleList::AddSample(SAMPLESPACE::TSampleData data)
{
    try {
        m_Samples.push_back(std::make_unique<Sample>(m_db, m_header, std::move(data)));
        return m_Samples.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool SampleList::DeleteSample(const QString& usid)
{
    const int i = IndexOf(usid);
    if (i < 0) return false;
    if (!m_Samples[size_t(i)]->DeleteFromDatabase()) return false;
    m_Samples.erase(m_Samples.begin() + i);
    return true;
}

void SampleList::Clear() { m_Samples.clear(); }

}  // namespace tavo
