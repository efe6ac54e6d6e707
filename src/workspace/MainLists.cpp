/*
 * Builds the columns and rows of the projects, stations and samples lists from one column table
 * per list, so the headers, cells and key column share one order. It reads the access rights and
 * sample depths those rows need and drops records the user may not open. It hands out
 * ListRowSource objects whose Make and Key closures hold their own shared state, so rows are made
 * on demand. The filter menu entries, the questions and conditions they lead to, and the placing
 * of a window inside its frame are also kept here.
 */
#include "workspace/MainLists.h"

#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/StoredRights.h"
#include "platform/text/DayNumber.h"

#include <algorithm>

namespace tavo {

using grid::CellKind;
using grid::Column;

namespace {

// gridColumns gives every column this alignment.
constexpr Qt::Alignment kCentred = Qt::AlignCenter;

// Text for a stored flag; the optional overload below leaves an unanswered flag as an empty cell.
QString yesNo(bool flag) { return flag ? QStringLiteral("Yes") : QStringLiteral("No"); }
// An answer not given shows empty.
QString yesNo(std::optional<bool> flag) { return flag ? yesNo(*flag) : QString(); }
// A date cell: empty where no date is kept (day 0, a time of day alone).
QVariant dateValue(double day) { return dayNumberIsDate(day) ? QVariant(day) : QVariant(); }
// A missing day is an empty cell, as is a day that dayNumberIsDate rejects.
QVariant dateValue(const std::optional<double>& day) { return day ? dateValue(*day) : QVariant(); }
// A value the user may leave empty: an empty cell until entered.
QVariant optionalValue(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

// What a column is to the double-click: nothing, the shown column whose text
// names the record, or the hidden key column that does.
enum class ColumnRole { Plain, Names, HiddenKey };

// One column of a list, described once: its header, width and kind, the
// value a record shows in it, and its role. A list's columns, its rows and
// its key column all come from the one table, so they cannot disagree.
template <class Record>
struct ListColumn {
    // Latin-1 text; gridColumns converts it with fromLatin1.
    const char* Header;
    // Zero for the hidden key columns.
    int Width;
    CellKind Kind;
    // A plain function pointer, so the table entries are captureless lambdas.
    QVariant (*Value)(const Record&);
    // Only the first non-Plain column counts (namingColumn).
    ColumnRole Role = ColumnRole::Plain;
};

// A sample as its list row sees it.
struct SampleListRecord {
    // References only: sampleListRow builds this record as a temporary, so it must not outlive
    // that call.
    const SAMPLESPACE::TSampleRow& Row;
    const QString& StationName;
    // Looked up per media type by ListDetails::depthOf, not part of the sample row.
    std::optional<double> Depth;
};

using ProjectColumn = ListColumn<TAVO_Project>;
using StationColumn = ListColumn<SAMPLESPACE::TStationData>;
using SampleColumn = ListColumn<SampleListRecord>;
constexpr CellKind kText = CellKind::Text;
constexpr CellKind kNumber = CellKind::Float;
constexpr CellKind kDate = CellKind::Date;

// Built once, on first call, as a function-local static. Project ID is the naming column, so
// listKeyColumn gives 1 for projects.
const std::vector<ProjectColumn>& projectColumns()
{
    using P = TAVO_Project;
    static const std::vector<ProjectColumn> columns = {
        {"Project Name", 120, kText, [](const P& h) -> QVariant { return h.ProjectName; }},
        {"Project ID", 180, kText, [](const P& h) -> QVariant { return h.ProjectID; }, ColumnRole::Names},
        {"Status", 120, kText, [](const P& h) -> QVariant { return h.Status; }},
        {"Client", 180, kText, [](const P& h) -> QVariant { return h.Client; }},
        {"Street", 180, kText, [](const P& h) -> QVariant { return h.Address; }},
        {"City", 140, kText, [](const P& h) -> QVariant { return h.City; }},
        {"State/Province", 140, kText, [](const P& h) -> QVariant { return h.State_Province; }},
        {"Country", 120, kText, [](const P& h) -> QVariant { return h.Country; }},
        {"Postal Code", 100, kText, [](const P& h) -> QVariant { return h.Postal_Code; }},
    };
    return columns;
}

// StationID is last, with width 0 and the HiddenKey role, at index 11. It is what listKeyColumn
// returns for stations.
const std::vector<StationColumn>& stationColumns()
{
    using S = SAMPLESPACE::TStationData;
    static const std::vector<StationColumn> columns = {
        {"Name", 120, kText, [](const S& s) -> QVariant { return s.Name; }},
        {"Type", 120, kText, [](const S& s) -> QVariant { return s.Type; }},
        {"Boring/Well", 120, kText, [](const S& s) -> QVariant { return s.BoreholeName; }},
        {"Description", 160, kText, [](const S& s) -> QVariant { return s.Description; }},
        {"Required for Permit", 120, kText, [](const S& s) -> QVariant { return yesNo(s.PermitRequired); }},
        {"Purpose", 160, kText, [](const S& s) -> QVariant { return s.Purpose; }},
        {"Elevation", 100, kNumber,
         [](const S& s) -> QVariant { return s.Elevation ? QVariant(*s.Elevation) : QVariant(); }},
        {"X Coordinate", 100, kNumber, [](const S& s) { return optionalValue(s.XCoord); }},
        {"Y Coordinate", 100, kNumber, [](const S& s) { return optionalValue(s.YCoord); }},
        {"Date Created", 100, kDate, [](const S& s) -> QVariant { return dateValue(s.DateCreated); }},
        {"Within Site Boundary", 100, kText, [](const S& s) -> QVariant { return yesNo(s.WithinBoundary); }},
        {"StationID", 0, kText, [](const S& s) -> QVariant { return s.StationID; }, ColumnRole::HiddenKey},
    };
    return columns;
}

// USID is last, with width 0 and the HiddenKey role, at index 17. The Station cell comes from the
// name passed in, not from the sample row.
const std::vector<SampleColumn>& sampleColumns()
{
    using S = SampleListRecord;
    static const std::vector<SampleColumn> columns = {
        {"Sample Number", 120, kText, [](const S& s) -> QVariant { return s.Row.SampleNumber; }},
        {"Boring/Well", 120, kText, [](const S& s) -> QVariant { return s.Row.BoreholeName; }},
        {"Station", 120, kText, [](const S& s) -> QVariant { return s.StationName; }},
        {"Sample Type", 100, kText, [](const S& s) -> QVariant { return s.Row.SampleType; }},
        {"QC Sample Type", 100, kText, [](const S& s) -> QVariant { return s.Row.QCSampleCode; }},
        {"Media Type", 100, kText, [](const S& s) -> QVariant { return s.Row.MediaType; }},
        {"Required for Permit", 120, kText, [](const S& s) -> QVariant { return yesNo(s.Row.PermitRequired); }},
        {"Collected", 80, kText, [](const S& s) -> QVariant { return yesNo(s.Row.Collected); }},
        {"Sample Date", 80, kDate, [](const S& s) -> QVariant { return dateValue(s.Row.SampleDate); }},
        {"Sample Result", 100, kText, [](const S& s) -> QVariant { return s.Row.SamplingResult; }},
        {"Purpose", 140, kText, [](const S& s) -> QVariant { return s.Row.Purpose; }},
        {"Location", 140, kText, [](const S& s) -> QVariant { return s.Row.Location; }},
        {"Depth", 80, kNumber, [](const S& s) -> QVariant { return s.Depth ? QVariant(*s.Depth) : QVariant(); }},
        {"Elevation", 80, kNumber, [](const S& s) { return optionalValue(s.Row.Elevation); }},
        {"X-Coordinate", 80, kNumber, [](const S& s) { return optionalValue(s.Row.XCoord); }},
        {"Y-Coordinate", 80, kNumber, [](const S& s) { return optionalValue(s.Row.YCoord); }},
        {"Continuous", 80, kText, [](const S& s) -> QVariant { return yesNo(s.Row.Continuous); }},
        {"USID", 0, kText, [](const S& s) -> QVariant { return s.Row.USID; }, ColumnRole::HiddenKey},
    };
    return columns;
}

template <class Record>
std::vector<Column> gridColumns(const std::vector<ListColumn<Record>>& columns)
{
    std::vector<Column> out;
    out.reserve(columns.size());
    for (const ListColumn<Record>& l : columns) {
        Column c;
        c.Header = QString::fromLatin1(l.Header);
        c.Width = l.Width;
        c.Align = kCentred;
        c.Kind = l.Kind;
        // Only a HiddenKey column is marked Key; a Names column such as Project ID stays an
        // ordinary column.
        c.Key = l.Role == ColumnRole::HiddenKey;
        out.push_back(std::move(c));
    }
    return out;
}

template <class Record>
std::vector<QVariant> rowValues(const std::vector<ListColumn<Record>>& columns, const Record& record)
{
    std::vector<QVariant> out;
    out.reserve(columns.size());
    // Values are pushed in table order, so cell i always sits under header i from gridColumns.
    for (const ListColumn<Record>& l : columns) out.push_back(l.Value(record));
    return out;
}

template <class Record>
int namingColumn(const std::vector<ListColumn<Record>>& columns)
{
    // The first Names or HiddenKey column wins; -1 when every column is Plain.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Role != ColumnRole::Plain) return int(i);
    return -1;
}

// Reads key -> rights (admitted people included) of the records of a kind
// whose stored rights restrict them; the last rights row of a key wins, as
// the records' own loads do. With only, that key's rows alone. Without,
// every row of both tables in database order: one pass each, whatever share
// of the keys restrict.
QHash<QString, SAMPLESPACE::SAccessRights> readAccess(db::Connection& c, GatedKind kind,
                                                      const std::optional<QString>& only = std::nullopt)
{
    QHash<QString, SAMPLESPACE::SAccessRights> out;
    // A single key: it is kept only when a rights row exists and restricts, so an open or absent
    // key leaves the hash empty.
    if (only) {
        StoredRights stored = readStoredRights(c, kind, *only);
        if (stored.Row && stored.Rights.Restricted) out.insert(*only, std::move(stored.Rights));
        return out;
    }
    StoredRightsScan scan(c, kind);
    db::Statement r = scan.rights();
    while (r.step()) {
        // Rights that do not restrict open the key as no rights do: only
        // restricting ones are kept (an open last row drops the key).
        if (!r.boolean(StoredRightsScan::Restricted)) {
            // Removing from an empty hash would change nothing, so that lookup is skipped.
            if (!out.isEmpty()) out.remove(r.text(StoredRightsScan::RightsKey));
            continue;
        }
        // operator[] creates the entry on the first restricting row; a later restricting row of
        // the same key overwrites type and level, so the last row wins.
        SAMPLESPACE::SAccessRights& a = out[r.text(StoredRightsScan::RightsKey)];
        a.Restricted = true;
        a.RestrictionType = r.text(StoredRightsScan::RestrictionType);
        a.RestrictionLevel = r.text(StoredRightsScan::RestrictionLevel);
    }
    // People are read only after every rights row, so they attach only to keys still restricted at
    // the end; people of dropped or open keys are skipped.
    db::Statement p = scan.people();
    while (p.step())
        if (const auto it = out.find(p.text(StoredRightsScan::PersonKey)); it != out.end())
            it->Personnel.push_back({p.integer(StoredRightsScan::PersonID), p.text(StoredRightsScan::FirstName),
                                     p.text(StoredRightsScan::LastName)});
    return out;
}

// USID -> the first row's depth column of a media table; a depth never
// entered (NULL) stays none.
QHash<QString, std::optional<double>> readDepths(db::Connection& c, const QString& table, const QString& column,
                                                 const std::optional<QString>& only = std::nullopt)
{
    QHash<QString, std::optional<double>> out;
    // Table and column go through quoteIdent, and the USID is bound as parameter 1, not spliced
    // into the text. Ordering by rowid makes "first row" well defined.
    db::Statement st = c.prepare("SELECT \"USID\", " + db::quoteIdent(column) + " FROM " + db::quoteIdent(table) +
                                 (only ? " WHERE \"USID\" = ?1" : "") + " ORDER BY rowid");
    if (only) st.bind(1, *only);
    while (st.step()) {
        const QString usid = st.text(0);
        // Only the first row of a USID is kept. For example, rows with depths 3 then 5 for one
        // USID give 3. A NULL depth is stored as an empty optional.
        if (!out.contains(usid)) out.insert(usid, st.isNull(1) ? std::nullopt : std::optional<double>(st.real(1)));
    }
    return out;
}

}  // namespace

std::vector<Column> listColumns(int kind)
{
    switch (kind) {
    case kListProjects: return gridColumns(projectColumns());
    case kListStations: return gridColumns(stationColumns());
    case kListSamples: return gridColumns(sampleColumns());
    // An unknown kind gives no columns, and listCaption gives an empty caption.
    default: return {};
    }
}

QString listCaption(int kind)
{
    switch (kind) {
    case kListProjects: return "Projects";
    case kListStations: return "Stations";
    case kListSamples: return "Samples";
    default: return {};
    }
}

int listKeyColumn(int kind)
{
    switch (kind) {
    // Gives 1 for projects, 11 for stations and 17 for samples, from the tables above.
    case kListProjects: return namingColumn(projectColumns());
    case kListStations: return namingColumn(stationColumns());
    case kListSamples: return namingColumn(sampleColumns());
    default: return -1;
    }
}

bool listColumnHideable(int kind, int column)
{
    // The column list is rebuilt on each call.
    const auto cols = listColumns(kind);
    // Column 0 and the hidden key columns can never be hidden. Project ID (Names, not Key) can be
    // hidden, but stations column 11 cannot.
    return column > 0 && column < int(cols.size()) && !cols[size_t(column)].Key;
}

QString* listLayoutSetting(SPrefs& prefs, int kind)
{
    switch (kind) {
    case kListProjects: return &prefs.ProjectViewState;
    case kListStations: return &prefs.StationViewState;
    case kListSamples: return &prefs.SampleViewState;
    // Callers must check for nullptr before writing a layout through the pointer.
    default: return nullptr;
    }
}

std::vector<QVariant> projectListRow(const TAVO_Project& h) { return rowValues(projectColumns(), h); }

std::vector<QVariant> stationListRow(const SAMPLESPACE::TStationData& s) { return rowValues(stationColumns(), s); }

std::vector<QVariant> sampleListRow(const SAMPLESPACE::TSampleRow& s, const QString& stationName,
                                    std::optional<double> depth)
{
    // The record only points at s and stationName, which outlive this full expression.
    return rowValues(sampleColumns(), SampleListRecord{s, stationName, depth});
}

ListDetails readStationListDetails(db::Connection& c)
{
    ListDetails d;
    // Only Access is filled, so opens() decides from the rights, not from a Closed set.
    d.Access = readAccess(c, GatedKind::Station);
    return d;
}

namespace {
// The depth columns of every sample into d.
void readDepths(db::Connection& c, ListDetails& d)
{
    // Each media type has its own table; groundwater keeps its depth in DepthCollected.
    d.SoilDepth = readDepths(c, "TA_SampleSoil", "Depth");
    d.RockDepth = readDepths(c, "TA_SampleRock", "Depth");
    d.GroundWaterDepth = readDepths(c, "TA_SampleGroundWater", "DepthCollected");
}
}  // namespace

ListDetails readSampleListDetails(db::Connection& c)
{
    ListDetails d;
    d.Access = readSampleAccess(c);
    readDepths(c, d);
    return d;
}

QHash<QString, SAMPLESPACE::SAccessRights> readSampleAccess(db::Connection& c)
{
    return readAccess(c, GatedKind::Sample);
}

namespace {
// The rights as read, or every record closed when they cannot be (told).
template <class Read>
ClosedRecords closedOrTell(Read read)
{
    try {
        return read();
    } catch (const db::DbError& e) {
        // A read failure is shown, and the caller then gets All set, treating every record as
        // closed.
        ShowClassErrorMessage("Load()", e);
        ClosedRecords all;
        all.All = true;
        return all;
    }
}
}  // namespace

ClosedRecords readClosedRecordsOrTell(db::Connection& c, int personnelID, int accessLevel)
{
    return closedOrTell([&] { return readClosedRecords(c, personnelID, accessLevel); });
}

ClosedRecords readClosedRecordsOrTell(AppContext& ctx)
{
    Project* project = ctx.ActiveProject.get();
    // No active project gives a default-constructed ClosedRecords without touching the database.
    if (!project) return {};
    return closedOrTell([&] { return project->closedRecords(ctx.PersonnelID, ctx.AccessLevel); });
}

ListDetails readSampleListDetails(db::Connection& c, const QString& usid)
{
    ListDetails d;
    // The same reads as the full load, narrowed to one USID, for refreshing a single row.
    d.Access = readAccess(c, GatedKind::Sample, usid);
    d.SoilDepth = readDepths(c, "TA_SampleSoil", "Depth", usid);
    d.RockDepth = readDepths(c, "TA_SampleRock", "Depth", usid);
    d.GroundWaterDepth = readDepths(c, "TA_SampleGroundWater", "DepthCollected", usid);
    return d;
}

std::optional<double> ListDetails::depthOf(const QString& mediaType, const QString& usid) const
{
    // Only the exact media type texts "Soil", "Rock" and "Groundwater" have depths; any other type
    // gives no depth.
    const QHash<QString, std::optional<double>>* table = mediaType == "Soil"          ? &SoilDepth
                                                         : mediaType == "Rock"        ? &RockDepth
                                                         : mediaType == "Groundwater" ? &GroundWaterDepth
                                                                                      : nullptr;
    if (!table) return std::nullopt;
    const auto it = table->constFind(usid);
    // A stored value of exactly -1 is given back as no depth, the same as a USID without a row or
    // a NULL depth.
    if (it == table->cend() || *it == -1) return std::nullopt;
    return *it;
}

std::vector<std::vector<QVariant>> projectListRows(const std::vector<TAVO_Project>& headers)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(headers.size());
    for (const TAVO_Project& h : headers) rows.push_back(projectListRow(h));
    return rows;
}

namespace {
bool opens(const ListDetails& details, const QString& key, int personnelID, int accessLevel)
{
    // When a Closed set is present, it alone decides and Access is not consulted.
    if (details.Closed) return !details.Closed->contains(key);
    const auto it = details.Access.constFind(key);
    // A key without restricting rights always opens; otherwise accessAllowed decides for this
    // person and level.
    return it == details.Access.cend() || accessAllowed(*it, personnelID, accessLevel);
}

std::vector<QVariant> sampleRow(const Sample& s, const QString& stationName, const ListDetails& details)
{
    SAMPLESPACE::TSampleRow d = s.GetRow();
    // The kept copy is what the list shows for the number.
    d.SampleNumber = s.GetSampleNumber();
    return sampleListRow(d, stationName, details.depthOf(d.MediaType, s.GetUSID()));
}
}  // namespace

namespace {
// Every row of a source, made at once.
std::vector<std::vector<QVariant>> allRows(const ListRowSource& source)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(source.Count));
    for (int i = 0; i < source.Count; ++i) rows.push_back(source.Make(i));
    return rows;
}

// Station names by StationID, the first station of an ID winning; a station
// closed to the user named as the stations list names it.
QHash<QString, QString> stationNames(const StationList& stations, const QSet<QString>& closed)
{
    QHash<QString, QString> names;
    names.reserve(stations.GetCount());
    // Walks from last to first because insert replaces an existing value. The first station of a
    // StationID is therefore inserted last and its name is kept.
    for (int i = stations.GetCount() - 1; i >= 0; --i) {
        const std::shared_ptr<Station> s = stations.GetStation(i);
        names.insert(s->GetStationID(),
                     closed.contains(s->GetStationID()) ? restrictedRecordText(s->GetName()) : s->GetName());
    }
    return names;
}
}  // namespace

ListRowSource stationListSource(const StationList& stations, const ListDetails& details, int personnelID,
                                int accessLevel)
{
    // The open stations are chosen once, here; the closures below share this vector, so the source
    // stays valid after this function returns.
    auto open = std::make_shared<std::vector<std::shared_ptr<const Station>>>();
    open->reserve(size_t(stations.GetCount()));
    for (int i = 0; i < stations.GetCount(); ++i) {
        std::shared_ptr<const Station> s = stations.GetStation(i);
        if (opens(details, s->GetStationID(), personnelID, accessLevel)) open->push_back(std::move(s));
    }
    // Fewer stations may open than were reserved for.
    open->shrink_to_fit();
    ListRowSource source;
    source.Count = int(open->size());
    // A row is made only when Make is called, from the station's data at that moment.
    source.Make = [open](int i) { return stationListRow((*open)[size_t(i)]->GetData()); };
    source.Key = [open](int i) { return (*open)[size_t(i)]->GetStationID(); };
    return source;
}

ListRowSource sampleListSource(const SampleList& samples, const StationList& stations, ListDetails details,
                               int personnelID, int accessLevel)
{
    // What the rows read once the source is made: the open samples, the
    // station names and the depths (the access rights are done with).
    struct Shared {
        std::vector<std::shared_ptr<const Sample>> Open;
        QHash<QString, QString> Names;
        ListDetails Details;
    };
    auto shared = std::make_shared<Shared>();
    shared->Open.reserve(size_t(samples.GetCount()));
    for (int i = 0; i < samples.GetCount(); ++i) {
        std::shared_ptr<const Sample> s = samples.GetSample(i);
        if (opens(details, s->GetUSID(), personnelID, accessLevel)) shared->Open.push_back(std::move(s));
    }
    shared->Open.shrink_to_fit();
    // Station names are taken before ClosedStations is cleared below, because stationNames needs
    // it to mark closed stations.
    shared->Names = stationNames(stations, details.ClosedStations);
    // Filtering is finished, so only the depth tables travel into the closures, keeping the shared
    // state small.
    details.Access.clear();
    details.Closed.reset();
    details.ClosedStations.clear();
    shared->Details = std::move(details);
    ListRowSource source;
    source.Count = int(shared->Open.size());
    source.Make = [shared](int i) {
        const Sample& s = *shared->Open[size_t(i)];
        // A sample whose StationID has no station gets an empty Station cell, since QHash::value
        // returns an empty string.
        return sampleRow(s, shared->Names.value(s.GetStationID()), shared->Details);
    };
    source.Key = [shared](int i) { return shared->Open[size_t(i)]->GetUSID(); };
    return source;
}

std::vector<std::vector<QVariant>> stationListRows(const StationList& stations, const ListDetails& details,
                                                   int personnelID, int accessLevel)
{
    return allRows(stationListSource(stations, details, personnelID, accessLevel));
}

std::vector<std::vector<QVariant>> sampleListRows(const SampleList& samples, const StationList& stations,
                                                  const ListDetails& details, int personnelID, int accessLevel)
{
    return allRows(sampleListSource(samples, stations, details, personnelID, accessLevel));
}

std::optional<std::vector<QVariant>> sampleListRowOf(const SampleList& samples, const StationList& stations,
                                                     const ListDetails& details, const QString& usid,
                                                     int personnelID, int accessLevel)
{
    const std::shared_ptr<Sample> s = samples.FindSample(usid);
    // A missing sample and a sample closed to the user both give no row.
    if (!s || !opens(details, usid, personnelID, accessLevel)) return std::nullopt;
    QString stationName;
    // A linear search that stops at the first match, so the first station of an ID names the
    // sample, as in stationNames.
    for (int i = 0; i < stations.GetCount(); ++i) {
        const std::shared_ptr<Station> st = stations.GetStation(i);
        if (st->GetStationID() == s->GetStationID()) {
            stationName = details.ClosedStations.contains(st->GetStationID()) ? restrictedRecordText(st->GetName())
                                                                               : st->GetName();
            break;
        }
    }
    return sampleRow(*s, stationName, details);
}

ListRowSource listSourceOrTell(int kind, AppContext& ctx)
{
    if (kind == kListProjects) {
        // Project rows are all made at once from the headers already in memory, and shared by both
        // closures.
        auto rows = std::make_shared<const std::vector<std::vector<QVariant>>>(projectListRows(ctx.ProjectHeaders));
        ListRowSource source;
        source.Count = int(rows->size());
        source.Make = [rows](int i) { return (*rows)[size_t(i)]; };
        const int key = listKeyColumn(kListProjects);
        // The key is the text of the Project ID cell, index 1 of each row.
        source.Key = [rows, key](int i) { return (*rows)[size_t(i)][size_t(key)].toString(); };
        return source;
    }
    const Project* project = ctx.ProjectOpen ? ctx.ActiveProject.get() : nullptr;
    // Stations and samples need an open project; otherwise the source is default, with no Make,
    // and listRowsOrTell returns no rows.
    if (!project) return {};
    try {
        // Which records the user may not open is decided once for the
        // project open and shared with the other windows.
        const ClosedRecords& closed = ctx.ActiveProject->closedRecords(ctx.PersonnelID, ctx.AccessLevel);
        ListDetails details;
        if (kind == kListStations) {
            details.Closed = closed.Stations;
            return stationListSource(project->Stations, details, ctx.PersonnelID, ctx.AccessLevel);
        }
        if (kind == kListSamples) {
            details.Closed = closed.Samples;
            details.ClosedStations = closed.Stations;
            // Depth tables come only for samples, read from the project database.
            readDepths(ctx.ProjectDatabase, details);
            return sampleListSource(project->Samples, project->Stations, std::move(details), ctx.PersonnelID,
                                    ctx.AccessLevel);
        }
    } catch (const db::DbError& e) {
        // After a database error has been shown, an empty source is returned, as for an unknown
        // kind.
        ShowClassErrorMessage("Load()", e);
    }
    return {};
}

std::vector<std::vector<QVariant>> listRowsOrTell(int kind, AppContext& ctx)
{
    const ListRowSource source = listSourceOrTell(kind, ctx);
    // A source without Make, from a missing project, an error or an unknown kind, gives no rows.
    return source.Make ? allRows(source) : std::vector<std::vector<QVariant>>();
}

// ------------------------------------------------------------ filters

FilterEntry splitFilterEntry(const QString& text)
{
    // Splits at the first '='. For example, "Equals==" gives "Equals" and "=", and "Between=> & <"
    // gives "Between" and "> & <". Text without '=' is kept whole, with an empty condition.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return {text, QString()};
    return {text.left(eq), text.mid(eq + 1)};
}

std::vector<FilterEntry> listFilterEntries(int kind)
{
    // Projects start with "All"; stations and samples start with "None" and list Equals before
    // Starting with. Any other kind gets no entries.
    static const char* const projects[] = {"All = *",          "Greater than=>", "Less than=<",
                                           "Starting with=*",  "Equals==",       "Between=> & <",
                                           "Is Null= ",        "Not Null=> "};
    static const char* const records[] = {"None = *",  "Greater than=>",  "Less than=<", "Equals==",
                                          "Starting with=*", "Between=> & <", "Is Null= ", "Not Null=> "};
    std::vector<FilterEntry> out;
    if (kind == kListProjects)
        for (const char* t : projects) out.push_back(splitFilterEntry(QString::fromLatin1(t)));
    else if (kind == kListStations || kind == kListSamples)
        for (const char* t : records) out.push_back(splitFilterEntry(QString::fromLatin1(t)));
    return out;
}

FilterQuestion filterQuestion(const QString& name, grid::FilterType type)
{
    const bool isDate = type == grid::FilterType::Date;
    const QString kind = isDate ? " date:" : " text:";
    FilterQuestion q;
    q.Type = type;
    q.Ask = true;
    // Only the five names below ask for a value; every other entry (Is Null, Not Null and the
    // first one) sets Ask to false.
    if (name == "Greater than") q.FirstLabel = "Greater than" + kind;
    else if (name == "Less than") q.FirstLabel = "Less than" + kind;
    else if (name == "Starting with") q.FirstLabel = "Starting with" + kind;
    else if (name == "Equals") q.FirstLabel = isDate ? "Equals date:" : "Equals:";
    else if (name == "Between") {
        q.FirstLabel = "Greater than" + kind;
        q.SecondLabel = "Less than" + kind;
    } else
        q.Ask = false;
    return q;
}

FilterChoice filterChoice(const FilterEntry& entry) { return {entry.Condition, entry.Name}; }

FilterChoice filterChoice(const FilterEntry& entry, grid::FilterType type, const QString& v, const QString& w)
{
    const QString& n = entry.Name;
    // The typed value becomes the condition and is added to the shown name. For example, Greater
    // than 5 gives ">5" and "Greater than 5".
    if (n == "Greater than") return {">" + v, n + " " + v};
    if (n == "Less than") return {"<" + v, n + " " + v};
    if (n == "Starting with") return {v + "*", n + " " + v};
    if (n == "Equals") return {"=" + v, n + " " + v};
    if (n == "Between") {
        // Text and number columns include both bounds, date columns neither.
        const QString c = type == grid::FilterType::Date ? ">" + v + " & <" + w : ">=" + v + " & <=" + w;
        return {c, n + " " + v + " and " + w};
    }
    // Names that take no value keep the entry's own condition.
    return filterChoice(entry);
}

// ------------------------------------------------------------ layout

QRect placeInsideFrame(const QRect& wanted, const QSize& frame, const QSize& minimum)
{
    // The size is first capped at the frame, then raised to the minimum, so the minimum wins when
    // the frame is smaller.
    const int w = std::max(minimum.width(), std::min(wanted.width(), frame.width()));
    const int h = std::max(minimum.height(), std::min(wanted.height(), frame.height()));
    // Shifted left or up until it fits, but never past 0. With wanted (900, 50, 400×300) in a
    // 1000×800 frame, left becomes 600 and top stays 50.
    const int left = std::max(0, std::min(wanted.left(), frame.width() - w));
    const int top = std::max(0, std::min(wanted.top(), frame.height() - h));
    return {left, top, w, h};
}

}  // namespace tavo
