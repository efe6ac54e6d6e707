/*
 * Keeps the project's samples in a shared list. Load builds one Sample per TA_Sample row that
 * holds only its packed row, AddSample appends new samples, and lookups match the USID exactly. A
 * delete reaches the database first and the list only after that succeeds.
 */
#include "data/SampleList.h"

#include "data/Identifiers.h"
#include "data/OwnedList.h"
#include "data/SampleTables.h"

#include <new>

namespace tavo {

SampleList::SampleList(db::Connection& database, const TAVO_Project& header) : m_db(database), m_header(header) {}

SampleList::~SampleList() { Clear(); }

bool SampleList::Load()
{
    // A second Load does nothing; only Reset makes the next Load read the table again.
    if (IsLoaded()) return true;
    db::Statement st = m_db.cached("SELECT * FROM \"TA_Sample\" ORDER BY rowid");
    const auto& fields = store::sampleFields();
    const std::vector<int>* pos = nullptr;
    // Read whole before the list takes the rows: a failed read adds nothing.
    // Equal texts (media, units, methods) are held once for all samples.
    db::TextPool texts;
    std::string scratch;
    std::vector<std::shared_ptr<Sample>> read;
    while (st.step()) {
        // Column positions are looked up once, on the first row, and reused for every later row.
        // An empty table never looks them up.
        if (!pos) pos = &db::keptColumnPositions(st, fields);
        // This uses new rather than make_shared because the ListRow constructor is private.
        // SampleList is Sample's friend, but make_shared's own code is not.
        std::shared_ptr<Sample> s(new Sample(m_db, m_header, Sample::ListRow{}));
        s->takeListRow(st, *pos, texts, scratch);
        read.push_back(std::move(s));
    }
    m_Samples.appendLoaded(std::move(read));
    return true;
}

namespace {
const QString& usidOf(const Sample& s) { return s.GetUSID(); }
}  // namespace

int SampleList::IndexOf(const QString& usid) const { return m_Samples.indexOf(usid, usidOf); }

std::shared_ptr<Sample> SampleList::FindSample(const QString& usid) const { return m_Samples.find(usid, usidOf); }

std::vector<QString> SampleList::USIDsInUse() const
{
    // The database USIDs come first, then the list's, and duplicates are not removed.
    std::vector<QString> ids = identifiersInDatabase(m_db, QStringLiteral("USID"));
    ids.reserve(ids.size() + size_t(GetCount()));
    for (int i = 0; i < GetCount(); ++i) ids.push_back(GetSample(i)->GetUSID());
    return ids;
}

QString SampleList::NewUSID(int personnelID) const { return nextRecordID(personnelID, USIDsInUse()); }

std::shared_ptr<Sample> SampleList::AddSample(SAMPLESPACE::TSampleData data)
{
    try {
        return m_Samples.append(std::make_shared<Sample>(m_db, m_header, std::move(data)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool SampleList::DeleteSample(const WriteAdmission& admission, const QString& usid)
{
    const int i = IndexOf(usid);
    if (i < 0) return false;
    // When the database delete fails, the sample stays in the list, so the list never drops a
    // sample whose rows are still stored.
    if (!m_Samples.at(i)->DeleteFromDatabase(admission)) return false;
    m_Samples.removeAt(i);
    return true;
}

void SampleList::Clear() { m_Samples.clear(); }

}  // namespace tavo
