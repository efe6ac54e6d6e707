/*
 * Opens an editor's record as the database holds it now. The general openAsStored runs the
 * caller's reread and reads the record's stamp inside one read transaction. The three overloads
 * bind Sample, Station and LabResult to their kind, key and reload call.
 */
#include "data/OpenAsStored.h"

#include "app/VeskMessage.h"
#include "data/LabResult.h"
#include "data/Sample.h"
#include "data/Station.h"

namespace tavo {

std::optional<RecordStamp> openAsStored(db::Connection& c, GatedKind kind, const QString& key,
                                        const std::function<void()>& reread)
{
    // A closed connection gives nothing and shows no message.
    if (!c.isOpen()) return std::nullopt;
    try {
        db::ReadTransaction read(c);
        // An empty reread is skipped, so only the stamp is read.
        if (reread) reread();
        return readRecordStamp(c, kind, key);
    } catch (const db::DbError& e) {
        // Database errors are reported in the error box and give nothing.
        ShowClassErrorMessage("Load()", e);
        return std::nullopt;
    }
}

std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, Sample& sample)
{
    return openAsStored(projectDatabase, GatedKind::Sample, sample.GetUSID(), [&] { sample.Reload(); });
}

std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, Station& station)
{
    return openAsStored(projectDatabase, GatedKind::Station, station.GetStationID(),
                        [&] { station.LoadDetails(); });
}

std::optional<RecordStamp> openAsStored(db::Connection& projectDatabase, LabResult& analysis)
{
    return openAsStored(projectDatabase, GatedKind::Analysis, analysis.GetLabSampleID(),
                        [&] { analysis.Reload(); });
}

}  // namespace tavo
