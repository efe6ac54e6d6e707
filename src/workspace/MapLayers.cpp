/*
 * Keeps the stations, samples and boreholes of projects as point features in GeoPackage storage
 * files, so the map can draw them and show their fields. Each kind has a small ini layer file that
 * names a storage file in the same folder and a table, and local-coordinate projects use a second
 * set of layer files. Every operation goes through openLayer: it reads the layer file, opens the
 * storage and checks the table, then reads or writes only rows whose ProjectID is the project's.
 * Writes run in a transaction and report a db::DbError as a MapResult instead of throwing.
 * ShapeRecords list their fields in layerColumns order without the two dates, which the writes
 * stamp for stations and samples but not for boreholes. repairShapes, ShapeBatch and LayerStores
 * build on the same helpers for bulk comparison, batched inserts and removal from every store.
 */
#include "workspace/MapLayers.h"

#include "data/Borehole.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Station.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/ini/IniFile.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointF>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace tavo {

using map::gpkg::Column;
using map::gpkg::ColumnType;

namespace {

// The ini section of a layer file that holds its Storage and Table keys.
const char* const kLayerSection = "Layer";
// The two failure captions: a file that is not there, against one that exists but cannot serve as
// a layer.
const char* const kFileMissingCaption = "Error: File Does Not Exist";
const char* const kDamagedCaption = "Error: Damaged Layer";

// The attribute columns of each kind's feature table. The shape builders list their fields in this
// same order, and shapeFieldNames, rowAgrees and repairShapes rely on that. The two date columns
// hold day numbers as doubles.
const std::vector<Column>& layerColumns(MapLayerKind kind)
{
    static const std::vector<Column> stations{
        {QStringLiteral("ProjectID"), ColumnType::Text},  {QStringLiteral("StationID"), ColumnType::Text},     {QStringLiteral("MediaType"), ColumnType::Text},
        {QStringLiteral("StationName"), ColumnType::Text}, {QStringLiteral("UWID"), ColumnType::Text},         {QStringLiteral("X"), ColumnType::Double},
        {QStringLiteral("Y"), ColumnType::Double},         {"DateCreated", ColumnType::Double}, {"DateModified", ColumnType::Double}};
    static const std::vector<Column> samples{
        {QStringLiteral("ProjectID"), ColumnType::Text},   {QStringLiteral("USID"), ColumnType::Text},         {QStringLiteral("MediaType"), ColumnType::Text},
        {QStringLiteral("SampleNumber"), ColumnType::Text}, {QStringLiteral("UWID"), ColumnType::Text},        {QStringLiteral("ScheduleID"), ColumnType::Integer},
        {QStringLiteral("X"), ColumnType::Double},          {QStringLiteral("Y"), ColumnType::Double},          {"DateCreated", ColumnType::Double},
        {"DateModified", ColumnType::Double}};
    static const std::vector<Column> boreholes{
        {QStringLiteral("ProjectID"), ColumnType::Text},       {QStringLiteral("UWID"), ColumnType::Text},        {QStringLiteral("Name"), ColumnType::Text},
        {QStringLiteral("X"), ColumnType::Double},             {QStringLiteral("Y"), ColumnType::Double},         {QStringLiteral("Symbol"), ColumnType::Integer},
        {QStringLiteral("Depth"), ColumnType::Double},         {QStringLiteral("DepthUnits"), ColumnType::Integer}, {QStringLiteral("Elevation"), ColumnType::Double},
        {QStringLiteral("ElevationUnits"), ColumnType::Integer}, {QStringLiteral("Status"), ColumnType::Text}};
    switch (kind) {
    case MapLayerKind::Stations: return stations;
    case MapLayerKind::Samples: return samples;
    case MapLayerKind::Boreholes: return boreholes;
    }
    // An enum value outside the three cases falls back to the stations' columns.
    return stations;
}

// The stem shared by a kind's layer file name and its table name: "stations" gives the file
// "stations.ttkls" or "unreferencedstations.ttkls", and prepareMapLayers makes the tables
// "stations" and "unreferencedstations".
QString baseName(MapLayerKind kind)
{
    switch (kind) {
    case MapLayerKind::Stations: return "stations";
    case MapLayerKind::Samples: return "samples";
    case MapLayerKind::Boreholes: return "boreholes";
    }
    return {};
}

// The storage of one layer, open and checked.
struct OpenLayer {
    // What the layer file named: its own path, the storage path, the table, and the kind and
    // locality read from the file name.
    LayerSource Source;
    // The description the table was checked against: the requested kind's columns and indexes, and
    // the SRS of its locality.
    map::gpkg::FeatureTable Table;
    // The layer's own connection to the storage file. Any db::Transaction opened on it has to end
    // before the OpenLayer goes.
    std::unique_ptr<db::Connection> Db;
};

// The existence test comes first, so a missing file gets the "does not exist" caption rather than
// a database error. A file that opens but is not a GeoPackage is reported as damaged. An empty
// MapResult is success, as every caller's !r.Ok test takes it.
MapResult openStorage(const QString& storagePath, db::Connection& c)
{
    if (!QFileInfo::exists(storagePath))
        return MapResult::failure(storagePath + " file does not exist.", kFileMissingCaption);
    try {
        c.open(storagePath, db::Connection::Mode::ReadWrite);
        if (!map::gpkg::isGeoPackage(c))
            return MapResult::failure(storagePath + " is not a layer storage file.", kDamagedCaption);
    } catch (const db::DbError& e) {
        return MapResult::failure(storagePath + " cannot be opened: " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    return {};
}

MapResult openLayer(const QString& databaseFolder, MapLayerKind kind, bool local, OpenLayer& out)
{
    MapResult why;
    // readLayerFile fills why only when it fails.
    const auto src = readLayerFile(mapLayerFilePath(databaseFolder, kind, local), &why);
    if (!src) return why;
    out.Source = *src;
    // The expected table uses the kind and locality asked for, with the table name from the file,
    // so a layer file whose name says a different kind is checked against this kind's columns.
    out.Table = mapLayerTable(kind, local, src->Table);
    out.Db = std::make_unique<db::Connection>();
    if (MapResult r = openStorage(src->StoragePath, *out.Db); !r.Ok) return r;
    try {
        // checkFeatureTable gives empty text when the table matches, and otherwise a description
        // that becomes the failure text.
        const QString fault = map::gpkg::checkFeatureTable(*out.Db, out.Table);
        if (!fault.isEmpty()) return MapResult::failure(src->LayerFile + ": " + fault, kDamagedCaption);
    } catch (const db::DbError& e) {
        return MapResult::failure(src->LayerFile + ": " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    return {};
}

// The failure every write returns: it names the layer, the storage path and the table.
// WriteRefused is set, unlike the failures openLayer gives when a layer cannot be opened.
MapResult writeFailure(const OpenLayer& l, const db::DbError& e)
{
    MapResult r = MapResult::failure("The map layer " + mapLayerName(l.Source.Kind) + " could not be written (" +
                                         l.Source.StoragePath + ", table " + l.Source.Table +
                                         "): " + QString::fromUtf8(e.what()),
                                     "Map Not Updated");
    r.WriteRefused = true;
    return r;
}

// The fields a shape of the layer carries, in the layer's order: its
// columns less the two dates that the writes stamp.
std::vector<QString> shapeFieldNames(MapLayerKind kind)
{
    // The two dates are left out because the write paths bind them themselves, or leave them out
    // for boreholes.
    std::vector<QString> names;
    for (const Column& c : layerColumns(kind))
        if (c.Name != "DateCreated" && c.Name != "DateModified") names.push_back(c.Name);
    return names;
}

// The shape's value of a field (NULL when it has none).
db::Value shapeValue(const ShapeRecord& s, const QString& name)
{
    for (const auto& [field, value] : s.Fields)
        if (field == name) return value;
    return {};
}

// Whether UTF-8 bytes read in place spell the text (without decoding them
// where they are ASCII, as keys, numbers and most names are).
bool sameText(std::string_view bytes, QStringView text)
{
    // UTF-8 never takes fewer bytes than UTF-16 takes units. ASCII takes one byte per unit, other
    // BMP characters 2 or 3 bytes per unit, and others 4 bytes per 2 units. So fewer bytes than
    // units can never spell the text.
    if (qsizetype(bytes.size()) < text.size()) return false;
    for (size_t k = 0; k < bytes.size(); ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        // At the first non-ASCII byte the whole string is decoded and compared instead. For
        // example, "abc" against u"abc" is settled byte by byte, while "café" reaches 0xC3 at
        // index 3 and is compared in full.
        if (byte >= 0x80)
            return QAnyStringView::compare(QUtf8StringView(bytes.data(), qsizetype(bytes.size())), text) == 0;
        // Every byte before this one was ASCII, so byte k and text unit k line up. Any mismatch,
        // or text that has already ended, means the two differ.
        if (qsizetype(k) >= text.size() || text[qsizetype(k)].unicode() != byte) return false;
    }
    // An all-ASCII text matches only when it has exactly as many units as there are bytes.
    return qsizetype(bytes.size()) == text.size();
}

// Whether the stored value in column i of the row is the one the shape
// writes: NULL and an empty text alike, numbers by their value. Read in
// place, without a copy.
bool sameValue(const db::Statement& st, int i, const db::Value& wanted)
{
    using S = db::Statement::Stored;
    const S stored = st.stored(i);
    if (const auto* w = std::get_if<QString>(&wanted)) {
        // A stored NULL matches an empty wanted text, so an empty field that came back as NULL is
        // not rewritten on every repair.
        if (stored == S::Null) return w->isEmpty();
        if (stored != S::Text) return false;
        return sameText(st.textBytes(i), *w);
    }
    // Numbers compare by value across the two storage classes. A wanted integer 3 matches a stored
    // integer 3 exactly, or a stored float 3.0 after conversion.
    const bool number = stored == S::Integer || stored == S::Float;
    if (const auto* w = std::get_if<std::int64_t>(&wanted))
        return number && (stored == S::Integer ? st.int64(i) == *w : st.real(i) == double(*w));
    // A wanted double is compared with the column read as a real, so a stored integer 5 matches
    // 5.0.
    if (const auto* w = std::get_if<double>(&wanted)) return number && st.real(i) == *w;
    if (std::holds_alternative<std::monostate>(wanted)) return stored == S::Null;
    // Any other alternative, such as a blob, is compared through a full read of the value.
    return st.value(i) == wanted;
}

// The SELECT list "fid, geom, <fields>" of a layer's rows as rowAgrees reads
// them.
QString shapeRowColumns(const std::vector<QString>& names)
{
    // The fid is always column 0 and the geometry column 1, so field j is read at column j + 2.
    // Both rowAgrees and repairShapes' keyAt count on this layout.
    QString cols = db::quoteIdent(map::gpkg::kFidColumn) + ", " + db::quoteIdent(map::gpkg::kGeometryColumn);
    for (const QString& n : names) cols += ", " + db::quoteIdent(n);
    return cols;
}

// Whether a row read with shapeRowColumns holds the shape: the same point and
// the same fields.
bool rowAgrees(const db::Statement& st, const std::vector<QString>& names, const ShapeRecord& s)
{
    // The blob is read in place, and fromRawData wraps the bytes without copying them. The point
    // has to be decoded before the statement moves to another row.
    const std::string_view geometry = st.blobBytes(1);
    const auto p = map::gpkg::pointOfBlob(QByteArray::fromRawData(geometry.data(), qsizetype(geometry.size())));
    // The coordinates compare exactly, so a point moved by any amount, or a geometry that does not
    // decode, counts as different.
    if (!p || p->x() != s.X || p->y() != s.Y) return false;
    for (size_t j = 0; j < names.size(); ++j) {
        // The shape builders list the fields in the layer's order.
        const int column = int(j) + 2;
        // When the shape's j-th field is the j-th named column, its value is compared directly.
        // Otherwise the field is looked up by name, and a field the shape lacks is compared as
        // NULL.
        if (j < s.Fields.size() && s.Fields[j].first == names[j]) {
            if (!sameValue(st, column, s.Fields[j].second)) return false;
        } else if (!sameValue(st, column, shapeValue(s, names[j]))) {
            return false;
        }
    }
    return true;
}

// A record's key as the shape holds it (a view of the shape's own text).
QStringView shapeKey(const ShapeRecord& s, const QString& keyColumn)
{
    // The view points into the shape's own QString, so it is valid only while the shape lives. A
    // missing key, or one that is not text, gives an empty view.
    for (const auto& [name, value] : s.Fields)
        if (name == keyColumn)
            if (const auto* text = std::get_if<QString>(&value)) return *text;
    return {};
}

// Hashes views, so repairShapes can key its map on QStringView without copying any key.
struct KeyHash {
    std::size_t operator()(QStringView v) const noexcept { return qHash(v); }
};


// A shape with no place writes nothing and gives no error. Markers are numbered as values are
// pushed: geometry ?1, then the fields, then the dates. A station's 7 fields take ?2 to ?8,
// DateCreated ?9 and DateModified ?10. With no now, as for boreholes, neither date column is
// written.
void insertShape(db::Connection& c, const QString& table, int srsId, const ShapeRecord& s,
                 const std::optional<double>& now, const QString& schema = {})
{
    if (!s.Placed) return;  // nothing to draw it at
    QString names = db::quoteIdent(map::gpkg::kGeometryColumn), marks = "?1";
    std::vector<db::Value> values{map::gpkg::pointBlob(s.X, s.Y, srsId)};
    const auto add = [&](const QString& name, const db::Value& value) {
        names += ", " + db::quoteIdent(name);
        values.push_back(value);
        marks += ", ?" + QString::number(values.size());
    };
    for (const auto& [name, value] : s.Fields) add(name, value);
    if (now) {
        // DateCreated keeps the shape's Created when it has one (projectShapes sets it for
        // stations) and otherwise takes now.
        add("DateCreated", s.Created.value_or(*now));
        add("DateModified", *now);
    }
    // A schema addresses the table in an attached database, as a joined ShapeBatch writes into
    // kJoinedStore.
    const QString qualified = (schema.isEmpty() ? QString() : db::quoteIdent(schema) + ".") + db::quoteIdent(table);
    c.execute("INSERT INTO " + qualified + " (" + names + ") VALUES (" + marks + ")", values);
    // The written point goes to touchContents for the table in the same schema as the insert.
    map::gpkg::touchContents(c, table, QPointF(s.X, s.Y), schema);
}

void insertShape(OpenLayer& l, const ShapeRecord& s, const std::optional<double>& now)
{
    insertShape(*l.Db, l.Source.Table, l.Table.SrsId, s, now);
}

// The display text of a stored value. NULL gives empty text and an integer its digits. A double in
// a column whose name starts with "Date", in any case, shows as a date-time, and as empty when it
// is 0 or below. Any other double uses the number format. A blob shows as "(blob)".
QString valueText(const QString& column, const db::Value& v)
{
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        if (column.startsWith("Date", Qt::CaseInsensitive)) return *d > 0 ? shownDateTimeText(*d) : QString();
        return shownNumberText(*d);
    }
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    return "(blob)";
}

}  // namespace

QString mapLayerName(MapLayerKind kind)
{
    switch (kind) {
    case MapLayerKind::Stations: return "Stations";
    case MapLayerKind::Samples: return "Samples";
    case MapLayerKind::Boreholes: return "Borings/Wells";
    }
    return {};
}

QString mapLayerFileName(MapLayerKind kind, bool local)
{
    // For example, Samples with local gives "unreferencedsamples.ttkls", and Stations without it
    // gives "stations.ttkls".
    return (local ? "unreferenced" : "") + baseName(kind) + ".ttkls";
}

QString mapLayerFilePath(const QString& databaseFolder, MapLayerKind kind, bool local)
{
    return joinPath(databaseFolder, mapLayerFileName(kind, local));
}

// The column that names a record within a project. Every per-record read, update and delete
// matches on ProjectID together with this column.
QString mapLayerKeyColumn(MapLayerKind kind)
{
    switch (kind) {
    case MapLayerKind::Stations: return QStringLiteral("StationID");
    case MapLayerKind::Samples: return QStringLiteral("USID");
    case MapLayerKind::Boreholes: return QStringLiteral("UWID");
    }
    return {};
}

// A local project's points carry the undefined cartesian SRS, and all others carry WGS84. The
// identifier reads like "Stations (local coordinates) - unreferencedstations". The two indexes
// serve the ProjectID and ProjectID-plus-key filters of the queries below.
map::gpkg::FeatureTable mapLayerTable(MapLayerKind kind, bool local, const QString& table)
{
    map::gpkg::FeatureTable t;
    t.Table = table;
    t.Identifier = mapLayerName(kind) + (local ? " (local coordinates)" : "") + " - " + table;
    t.SrsId = local ? map::gpkg::kUndefinedCartesian : map::gpkg::kWgs84;
    t.Columns = layerColumns(kind);
    t.Indexes = {{"ProjectID"}, {QStringLiteral("ProjectID"), mapLayerKeyColumn(kind)}};
    return t;
}

std::optional<LayerSource> readLayerFile(const QString& path, MapResult* why)
{
    // fail fills why only when the caller asked for a reason, and always gives nullopt.
    const auto fail = [&](const QString& text, const char* caption) -> std::optional<LayerSource> {
        if (why) *why = MapResult::failure(text, caption);
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.isFile()) return fail(path + " file does not exist.", kFileMissingCaption);
    // A layer file names a file and a table in a few lines: a large one is
    // no layer file, and is not read (as settings it would be held whole).
    if (info.size() > kMaxLayerFileBytes)
        return fail(path + " is too large for a layer file (more than " + QString::number(kMaxLayerFileBytes / 1024) +
                        " KB): it is not read.",
                    kDamagedCaption);
    IniFile ini(path);
    // Both keys are trimmed, and a missing key reads as empty, which the next test refuses.
    const QString storage = ini.readString(kLayerSection, "Storage", "").trimmed();
    const QString table = ini.readString(kLayerSection, "Table", "").trimmed();
    if (storage.isEmpty() || table.isEmpty())
        return fail(path + " is damaged: it names no storage file or no table.", kDamagedCaption);
    // The storage has to be a bare file name that resolves inside the layer file's folder. A name
    // with any separator is refused even when pathInside accepts it, and StoragePath becomes the
    // resolved path.
    const auto inside = pathInside(QFileInfo(path).absolutePath(), storage);
    if (!inside || storage.contains('/') || storage.contains('\\'))
        return fail(path + " is damaged: its storage file must lie in the same folder.", kDamagedCaption);
    // The table name may hold only letters, digits and underscores. Empty names were already
    // refused above.
    for (const QChar ch : table)
        if (!(ch.isLetterOrNumber() || ch == '_')) return fail(path + " is damaged: bad table name.", kDamagedCaption);
    LayerSource s;
    s.LayerFile = path;
    s.StoragePath = *inside;
    s.Table = table;
    const QString name = QFileInfo(path).fileName();
    // Locality and kind come from the layer file's name, not its contents. "station" is tested
    // before "sample", and a name containing neither is taken as boreholes.
    s.Local = name.startsWith("unreferenced");
    s.Kind = name.contains("station") ? MapLayerKind::Stations
             : name.contains("sample") ? MapLayerKind::Samples
                                       : MapLayerKind::Boreholes;
    return s;
}

// The key field's text, found by the kind's key column. It is empty when the shape has no such
// field or its value is not text, and updateShape and deleteShape then match on that empty key.
QString ShapeRecord::key(MapLayerKind kind) const
{
    const QString column = mapLayerKeyColumn(kind);
    for (const auto& [name, value] : Fields)
        if (name == column)
            if (const auto* s = std::get_if<QString>(&value)) return *s;
    return {};
}

// X and Y are repeated as attributes. A missing coordinate stores 0 there and in the point, and
// Placed is set only when both are present. Without withUWID the UWID field is an empty text.
// Created is left unset; projectShapes fills it.
ShapeRecord stationShape(const Station& s, const QString& projectID, bool withUWID)
{
    // A station without a place has no point, as a sample without one.
    const std::optional<double> x = s.GetXCoord(), y = s.GetYCoord();
    return {x.value_or(0),
            y.value_or(0),
            {{QStringLiteral("ProjectID"), projectID},
             {QStringLiteral("StationID"), s.GetStationID()},
             {QStringLiteral("MediaType"), s.GetMediaType()},
             {QStringLiteral("StationName"), s.GetName()},
             {QStringLiteral("UWID"), withUWID ? s.GetUWID() : QString()},
             {QStringLiteral("X"), x.value_or(0)},
             {QStringLiteral("Y"), y.value_or(0)}},
            x && y};
}

// ScheduleID is stored as an int64 so that it matches the layer's Integer column and compares by
// value in sameValue.
ShapeRecord sampleShape(const Sample& s, const QString& projectID)
{
    const std::optional<double> x = s.GetXCoord(), y = s.GetYCoord();
    return {x.value_or(0),
            y.value_or(0),
            {{QStringLiteral("ProjectID"), projectID},
             {QStringLiteral("USID"), s.GetUSID()},
             {QStringLiteral("MediaType"), s.GetMediaType()},
             {QStringLiteral("SampleNumber"), s.GetSampleNumber()},
             {QStringLiteral("UWID"), s.GetUWID()},
             {QStringLiteral("ScheduleID"), std::int64_t(s.GetScheduleID())},
             {QStringLiteral("X"), x.value_or(0)},
             {QStringLiteral("Y"), y.value_or(0)}},
            x && y};
}

// A borehole's point is its map coordinates as they stand. No Placed value is given, so it keeps
// the ShapeRecord's default.
ShapeRecord boreholeShape(const TAVOBorehole& b, const QString& projectID)
{
    return {b.MapXCoord,
            b.MapYCoord,
            {{QStringLiteral("ProjectID"), projectID},
             {QStringLiteral("UWID"), b.BoreholeID},
             {QStringLiteral("Name"), b.BoreholeName},
             {QStringLiteral("X"), b.MapXCoord},
             {QStringLiteral("Y"), b.MapYCoord},
             {QStringLiteral("Symbol"), std::int64_t(b.WellSymbol)},
             {QStringLiteral("Depth"), b.Depth},
             {QStringLiteral("DepthUnits"), std::int64_t(b.DepthUnits)},
             {QStringLiteral("Elevation"), b.Elevation},
             {QStringLiteral("ElevationUnits"), std::int64_t(b.ElevUnits)},
             {QStringLiteral("Status"), b.WellStatus}}};
}

// Reads every column of the project's rows in fid order. Rows whose geometry does not decode are
// skipped. Every column but the geometry, fid and ProjectID included, becomes display text. Symbol
// is read only when the table has that column. On a database error out is cleared, so a partial
// list is never returned.
MapResult readProjectShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                            std::vector<StoredShape>& out)
{
    out.clear();
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    try {
        db::Statement st = l.Db->prepare("SELECT * FROM " + db::quoteIdent(l.Source.Table) +
                                         " WHERE \"ProjectID\" = ?1 ORDER BY " + db::quoteIdent(map::gpkg::kFidColumn));
        st.bind(1, header.ProjectID);
        const int n = st.columnCount();
        const int geom = st.columnIndex(map::gpkg::kGeometryColumn);
        const int key = st.columnIndex(mapLayerKeyColumn(kind));
        const int symbol = st.columnIndex("Symbol");
        std::vector<QString> names;
        for (int i = 0; i < n; ++i) names.push_back(st.columnName(i));
        while (st.step()) {
            StoredShape s;
            const auto p = map::gpkg::pointOfBlob(st.blob(geom));
            if (!p) continue;  // a shape without a point cannot be drawn
            s.X = p->x();
            s.Y = p->y();
            s.Key = st.text(key);
            if (symbol >= 0) s.Symbol = st.integer(symbol);
            for (int i = 0; i < n; ++i)
                if (i != geom) s.Attributes.emplace_back(names[size_t(i)], valueText(names[size_t(i)], st.value(i)));
            out.push_back(std::move(s));
        }
    } catch (const db::DbError& e) {
        out.clear();
        return MapResult::failure(l.Source.LayerFile + ": " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    return {};
}

// A lighter read of the same rows. Only fid, geometry, key and, for boreholes, Symbol are
// selected, so their positions are fixed at 0 to 3.
MapResult readProjectPoints(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                            std::vector<ShapePoint>& out)
{
    out.clear();
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    try {
        const bool symbols = kind == MapLayerKind::Boreholes;
        db::Statement st = l.Db->prepare("SELECT " + db::quoteIdent(map::gpkg::kFidColumn) + ", " +
                                         db::quoteIdent(map::gpkg::kGeometryColumn) + ", " +
                                         db::quoteIdent(mapLayerKeyColumn(kind)) + (symbols ? ", \"Symbol\"" : "") +
                                         " FROM " + db::quoteIdent(l.Source.Table) +
                                         " WHERE \"ProjectID\" = ?1 ORDER BY " + db::quoteIdent(map::gpkg::kFidColumn));
        st.bind(1, header.ProjectID);
        while (st.step()) {
            const auto p = map::gpkg::pointOfBlob(st.blob(1));
            if (!p) continue;  // a shape without a point cannot be drawn
            ShapePoint s;
            s.Fid = st.int64(0);
            s.X = p->x();
            s.Y = p->y();
            s.Key = st.text(2);
            if (symbols) s.Symbol = st.integer(3);
            out.push_back(std::move(s));
        }
    } catch (const db::DbError& e) {
        out.clear();
        return MapResult::failure(l.Source.LayerFile + ": " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    return {};
}

// One feature by fid, also limited to the project, so another project's fid finds nothing. A fid
// that is not found leaves out empty and still returns success.
MapResult readShapeAttributes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                              std::int64_t fid, std::vector<std::pair<QString, QString>>& out)
{
    out.clear();
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    try {
        db::Statement st = l.Db->prepare("SELECT * FROM " + db::quoteIdent(l.Source.Table) + " WHERE \"ProjectID\" = ?1 AND " +
                                         db::quoteIdent(map::gpkg::kFidColumn) + " = ?2");
        st.bind(1, header.ProjectID).bind(2, db::Value(fid));
        const int geom = st.columnIndex(map::gpkg::kGeometryColumn);
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                if (i != geom) out.emplace_back(st.columnName(i), valueText(st.columnName(i), st.value(i)));
    } catch (const db::DbError& e) {
        out.clear();
        return MapResult::failure(l.Source.LayerFile + ": " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    return {};
}

// One insert in its own transaction. A shape with no place writes nothing and succeeds, and
// boreholes get no date stamps.
MapResult addShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                   const ShapeRecord& shape, double now)
{
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    try {
        db::Transaction t(*l.Db);
        insertShape(l, shape, kind == MapLayerKind::Boreholes ? std::nullopt : std::optional<double>(now));
        t.commit();
    } catch (const db::DbError& e) {
        return writeFailure(l, e);
    }
    return {};
}

// First reads every row of the record's key in fid order. The first row is compared with the
// shape, and any later rows are kept as duplicates to delete. For example, rows with fid 4 and 9
// for one key compare row 4 and queue row 9. Only when a write is needed is the transaction
// opened.
MapResult updateShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                      const ShapeRecord& shape, double now)
{
    const QString key = shape.key(kind);
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    const QString keyColumn = db::quoteIdent(mapLayerKeyColumn(kind));
    std::vector<std::int64_t> seconds;  // a second point of the record goes
    try {
        const std::vector<QString> names = shapeFieldNames(kind);
        db::Statement st = l.Db->prepare("SELECT " + shapeRowColumns(names) + " FROM " + db::quoteIdent(l.Source.Table) +
                                         " WHERE \"ProjectID\" = ?1 AND " + keyColumn + " = ?2 ORDER BY " +
                                         db::quoteIdent(map::gpkg::kFidColumn));
        st.bind(1, header.ProjectID).bind(2, key);
        bool stored = false, agrees = false;
        for (bool first = true; st.step(); first = false) {
            stored = true;
            // A shape with no place never agrees, so a stored point for it leads to deletion
            // below.
            if (first) agrees = shape.Placed && rowAgrees(st, names, shape);
            else seconds.push_back(st.int64(0));
        }
        // A record without a point and none stored for it: nothing to write.
        if (!shape.Placed && !stored) return {};
        // The first row already holds the shape and there are no duplicates, so nothing is
        // written.
        if (agrees && seconds.empty()) return {};  // the layer holds it already
    } catch (const db::DbError& e) {
        return writeFailure(l, e);
    }
    // A record whose point was emptied keeps no shape.
    if (!shape.Placed) return deleteShape(databaseFolder, header, kind, key);
    try {
        db::Transaction t(*l.Db);
        for (std::int64_t fid : seconds)
            l.Db->execute("DELETE FROM " + db::quoteIdent(l.Source.Table) + " WHERE " +
                              db::quoteIdent(map::gpkg::kFidColumn) + " = ?1",
                          {db::Value(fid)});
        QString sets = db::quoteIdent(map::gpkg::kGeometryColumn) + " = ?1";
        std::vector<db::Value> values{map::gpkg::pointBlob(shape.X, shape.Y, l.Table.SrsId)};
        for (const auto& [name, value] : shape.Fields) {
            values.push_back(value);
            sets += ", " + db::quoteIdent(name) + " = ?" + QString::number(values.size());
        }
        // Only DateModified is set on update; DateCreated stays as stored.
        if (kind != MapLayerKind::Boreholes) {
            values.push_back(now);
            sets += ", \"DateModified\" = ?" + QString::number(values.size());
        }
        // The project and key are bound last. A station has geometry ?1, fields ?2 to ?8 and
        // DateModified ?9, so ProjectID is ?10 and the key ?11.
        values.push_back(header.ProjectID);
        values.push_back(key);
        const int changed = l.Db->execute("UPDATE " + db::quoteIdent(l.Source.Table) + " SET " + sets +
                                              " WHERE \"ProjectID\" = ?" + QString::number(values.size() - 1) + " AND " +
                                              db::quoteIdent(mapLayerKeyColumn(kind)) + " = ?" +
                                              QString::number(values.size()),
                                          values);
        // No stored row means the record is inserted, with DateCreated and DateModified for
        // stations and samples. Otherwise the new point goes to touchContents.
        if (changed == 0) insertShape(l, shape, kind == MapLayerKind::Boreholes ? std::nullopt : std::optional(now));
        else map::gpkg::touchContents(*l.Db, l.Source.Table, QPointF(shape.X, shape.Y));
        t.commit();
    } catch (const db::DbError& e) {
        return writeFailure(l, e);
    }
    return {};
}

// Removes every row of the key in the project. It succeeds when there were none, and touchContents
// gets no point.
MapResult deleteShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                      const QString& key)
{
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    try {
        db::Transaction t(*l.Db);
        l.Db->execute("DELETE FROM " + db::quoteIdent(l.Source.Table) + " WHERE \"ProjectID\" = ?1 AND " +
                          db::quoteIdent(mapLayerKeyColumn(kind)) + " = ?2",
                      {header.ProjectID, key});
        map::gpkg::touchContents(*l.Db, l.Source.Table, std::nullopt);
        t.commit();
    } catch (const db::DbError& e) {
        return writeFailure(l, e);
    }
    return {};
}

// Adapts a vector to a ShapeSource. The lambdas capture by reference, so the source is valid only
// during this call. Key views into the records' own texts, and Shape copies a record on each call.
MapResult repairShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                       const std::vector<ShapeRecord>& records, double now, LayerRepair* done)
{
    ShapeSource source;
    source.Count = records.size();
    const QString keyColumn = mapLayerKeyColumn(kind);
    source.Key = [&](size_t i) { return shapeKey(records[i], keyColumn); };
    source.Shape = [&](size_t i) { return records[i]; };
    return repairShapes(databaseFolder, header, kind, source, now, done);
}

MapResult repairShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                       const ShapeSource& records, double now, LayerRepair* done)
{
    // done is zeroed first, so a failure leaves counts of zero.
    if (done) *done = {};
    OpenLayer l;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), l); !r.Ok) return r;
    const std::vector<QString> names = shapeFieldNames(kind);
    const QString table = db::quoteIdent(l.Source.Table);
    // The key's position in the SELECT list: stations list StationID second among their fields,
    // which gives column 1 + 2 = 3.
    const int keyAt = int(std::find(names.begin(), names.end(), mapLayerKeyColumn(kind)) - names.begin()) + 2;
    // The records by key (views of their own keys, which outlive the map),
    // made only when a point is not where the order of the records expects
    // it: a layer written by the program follows that order.
    std::unordered_map<QStringView, size_t, KeyHash> byKey;
    const auto recordOf = [&](QStringView key) -> std::optional<size_t> {
        // The map is built in full on the first call. With duplicate keys, try_emplace keeps the
        // first record, so later records with that key can never be found by key.
        if (byKey.empty() && records.Count > 0) {
            byKey.reserve(records.Count);
            for (size_t i = 0; i < records.Count; ++i) byKey.try_emplace(records.Key(i), i);
        }
        const auto it = byKey.find(key);
        return it == byKey.end() ? std::nullopt : std::optional<size_t>(it->second);
    };

    // One read of the layer: each point against its record.
    std::vector<char> seen(records.Count, 0);
    std::vector<std::int64_t> drop;
    std::vector<std::pair<std::int64_t, size_t>> rewrite;
    try {
        db::Statement st = l.Db->prepare("SELECT " + shapeRowColumns(names) + " FROM " + table +
                                         " WHERE \"ProjectID\" = ?1 ORDER BY " + db::quoteIdent(map::gpkg::kFidColumn));
        st.bind(1, header.ProjectID);
        size_t next = 0;  // the record that the next point belongs to in order
        while (st.step()) {
            const std::int64_t fid = st.int64(0);
            const std::string_view key = st.textBytes(keyAt);
            std::optional<size_t> at;
            // The fast path compares the next record in order in place. Only a mismatch decodes
            // the stored key and falls back to the map.
            if (next < records.Count && sameText(key, records.Key(next))) at = next;
            else at = recordOf(QString::fromUtf8(key.data(), qsizetype(key.size())));
            // A point with no record, or a second point for a record already seen, is deleted.
            if (!at || seen[*at]) {
                drop.push_back(fid);
                continue;
            }
            seen[*at] = 1;
            // next moves past the matched record, so a layer written in record order stays on the
            // fast path. For example, with records A, B, C and rows A, C: A matches at 0; C fails
            // against B, is found at 2, and next becomes 3.
            next = *at + 1;
            // Made for the comparison and dropped at once: a large project's
            // shapes are never all held together.
            const ShapeRecord shape = records.Shape(*at);
            // A record with no place loses its stored point. A placed record whose row differs is
            // rewritten by fid.
            if (!shape.Placed) drop.push_back(fid);
            else if (!rowAgrees(st, names, shape)) rewrite.emplace_back(fid, *at);
        }
    } catch (const db::DbError& e) {
        return MapResult::failure(l.Source.LayerFile + ": " + QString::fromUtf8(e.what()), kDamagedCaption);
    }
    std::vector<size_t> add;
    for (size_t i = 0; i < records.Count; ++i)
        if (!seen[i] && recordOf(records.Key(i)) == i && records.Shape(i).Placed) add.push_back(i);
    // When nothing differs, the layer is not written at all and done stays zeroed.
    if (drop.empty() && rewrite.empty() && add.empty()) return {};

    const bool stamped = kind != MapLayerKind::Boreholes;
    try {
        db::Transaction t(*l.Db);
        // One prepared delete is reused, reset before each bind.
        db::Statement del = l.Db->prepare("DELETE FROM " + table + " WHERE " + db::quoteIdent(map::gpkg::kFidColumn) + " = ?1");
        for (std::int64_t fid : drop) {
            del.reset();
            del.bind(1, db::Value(fid));
            del.run();
        }
        // The point and the fields, bound as ?1 (geometry), ?2... (fields),
        // then the date, then (for a rewrite) the feature id.
        QString sets = db::quoteIdent(map::gpkg::kGeometryColumn) + " = ?1", columns = db::quoteIdent(map::gpkg::kGeometryColumn),
                marks = "?1";
        for (size_t j = 0; j < names.size(); ++j) {
            const QString at = "?" + QString::number(j + 2);
            sets += ", " + db::quoteIdent(names[j]) + " = " + at;
            columns += ", " + db::quoteIdent(names[j]);
            marks += ", " + at;
        }
        // The date marker comes after the fields and is bound once: an insert uses it for both
        // DateCreated and DateModified, so inserted rows here take now as created. For stations
        // that is ?9, and an update's fid is ?10.
        const QString dateAt = "?" + QString::number(names.size() + 2);
        if (stamped) {
            sets += ", \"DateModified\" = " + dateAt;
            columns += ", \"DateCreated\", \"DateModified\"";
            marks += ", " + dateAt + ", " + dateAt;
        }
        const auto bindShape = [&](db::Statement& st, const ShapeRecord& r) {
            st.reset();
            st.bind(1, db::Value(map::gpkg::pointBlob(r.X, r.Y, l.Table.SrsId)));
            // Fields are bound by name through shapeValue, so a field the shape lacks is written
            // as shapeValue's default value.
            for (size_t j = 0; j < names.size(); ++j) st.bind(int(j) + 2, shapeValue(r, names[j]));
            if (stamped) st.bind(int(names.size()) + 2, now);
        };
        // The points written, as the corners of their extent.
        std::optional<std::pair<QPointF, QPointF>> extent;
        // The smallest box around every point written: the first point starts it and each later
        // one widens it by min and max per axis.
        const auto widen = [&](const ShapeRecord& r) {
            if (!extent) extent.emplace(QPointF(r.X, r.Y), QPointF(r.X, r.Y));
            extent->first = QPointF(std::min(extent->first.x(), r.X), std::min(extent->first.y(), r.Y));
            extent->second = QPointF(std::max(extent->second.x(), r.X), std::max(extent->second.y(), r.Y));
        };
        db::Statement update = l.Db->prepare("UPDATE " + table + " SET " + sets + " WHERE " +
                                             db::quoteIdent(map::gpkg::kFidColumn) + " = ?" +
                                             QString::number(names.size() + 3));
        for (const auto& [fid, i] : rewrite) {
            const ShapeRecord shape = records.Shape(i);
            bindShape(update, shape);
            update.bind(int(names.size()) + 3, db::Value(fid));
            update.run();
            widen(shape);
        }
        db::Statement insert = l.Db->prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")");
        for (size_t i : add) {
            const ShapeRecord shape = records.Shape(i);
            bindShape(insert, shape);
            insert.run();
            widen(shape);
        }
        // Both corners of the box go to touchContents. A pass that only deleted passes no point.
        if (extent) {
            map::gpkg::touchContents(*l.Db, l.Source.Table, extent->first);
            map::gpkg::touchContents(*l.Db, l.Source.Table, extent->second);
        } else {
            map::gpkg::touchContents(*l.Db, l.Source.Table, std::nullopt);
        }
        t.commit();
    } catch (const db::DbError& e) {
        return writeFailure(l, e);
    }
    // The counts are ordered added, rewritten, dropped, and are set only after the commit
    // succeeds.
    if (done) *done = {int(add.size()), int(rewrite.size()), int(drop.size())};
    return {};
}

// Stations carry their DateCreated into Created so that an insert through insertShape keeps it.
// Samples and boreholes get no Created.
ProjectShapes projectShapes(const Project& project, const QString& projectID)
{
    ProjectShapes s;
    for (int i = 0; i < project.Boreholes.GetCount(); ++i)
        s.Boreholes.push_back(boreholeShape(*project.Boreholes.GetBorehole(i), projectID));
    for (int i = 0; i < project.Stations.GetCount(); ++i) {
        const Station& station = *project.Stations.GetStation(i);
        s.Stations.push_back(stationShape(station, projectID));
        s.Stations.back().Created = station.GetData().DateCreated;
    }
    for (int i = 0; i < project.Samples.GetCount(); ++i)
        s.Samples.push_back(sampleShape(*project.Samples.GetSample(i), projectID));
    return s;
}

// The name a joined batch attaches its store under.
const QString kJoinedStore = QStringLiteral("tavo_layer_store");

// The state of one open batch. Tx, while set, is the layer's own uncommitted transaction. Joined
// points to a caller's connection that the batch does not own.
struct ShapeBatch::State {
    OpenLayer Layer;
    MapLayerKind Kind = MapLayerKind::Samples;
    std::unique_ptr<db::Transaction> Tx;
    db::Connection* Joined = nullptr;
    ~State()
    {
        // Ending the transaction first rolls back uncommitted adds before anything else in the
        // state goes.
        Tx.reset();  // rolls back unless committed
        // The store is detached only when no transaction is open on the joined connection.
        // Otherwise it stays attached, and the next joined open detaches it first. Errors are
        // swallowed because this runs in a destructor.
        if (Joined && Joined->isOpen() && Joined->transactionDepth() == 0) {
            try {
                Joined->execute("DETACH DATABASE " + db::quoteIdent(kJoinedStore));
            } catch (const db::DbError&) {
            }
        }
    }
};

ShapeBatch::ShapeBatch() = default;

ShapeBatch::~ShapeBatch() = default;

// The new state is built apart and moves into m only on success, so a failed open leaves any
// earlier state in place.
MapResult ShapeBatch::open(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind)
{
    auto state = std::make_unique<State>();
    state->Kind = kind;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), state->Layer); !r.Ok) return r;
    try {
        state->Tx = std::make_unique<db::Transaction>(*state->Layer.Db);
    } catch (const db::DbError& e) {
        return writeFailure(state->Layer, e);
    }
    m = std::move(state);
    return {};
}

MapResult ShapeBatch::open(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                           db::Connection& joined)
{
    auto state = std::make_unique<State>();
    state->Kind = kind;
    if (MapResult r = openLayer(databaseFolder, kind, isLocalProject(header), state->Layer); !r.Ok) return r;
    // The layer's own connection served only to check the storage and table. It is closed so that
    // the writes go through joined alone.
    state->Layer.Db->close();  // checked; the writes go through joined
    // An attach is refused while joined has a transaction open, so the batch has to join before
    // the caller's work begins. The rows then commit or roll back with that work.
    if (joined.transactionDepth() > 0)
        return MapResult::failure("The map layer cannot join work that has already begun.", "Map Not Updated");
    try {
        // What an earlier batch could not detach goes first.
        if (joined.scalar("SELECT count(*) FROM pragma_database_list WHERE name = ?1", {kJoinedStore}) !=
            std::optional<db::Value>(std::int64_t(0)))
            joined.execute("DETACH DATABASE " + db::quoteIdent(kJoinedStore));
        joined.attach(state->Layer.Source.StoragePath, kJoinedStore);
    } catch (const db::DbError& e) {
        return writeFailure(state->Layer, e);
    }
    state->Joined = &joined;
    m = std::move(state);
    return {};
}

bool ShapeBatch::joined() const { return m && m->Joined; }

// Fails when the batch was never opened or, when not joined, after commit has ended it. Joined
// batches write into the attached schema, and others through the layer's own transaction.
MapResult ShapeBatch::add(const ShapeRecord& shape, double now)
{
    if (!m || (!m->Tx && !m->Joined)) return MapResult::failure("The map layer is not open.", "Map Not Updated");
    // Boreholes carry no time stamp.
    std::optional<double> stamp;
    if (m->Kind != MapLayerKind::Boreholes) stamp.emplace(now);
    try {
        if (m->Joined)
            insertShape(*m->Joined, m->Layer.Source.Table, m->Layer.Table.SrsId, shape, stamp, kJoinedStore);
        else
            insertShape(m->Layer, shape, stamp);
    } catch (const db::DbError& e) {
        return writeFailure(m->Layer, e);
    }
    return {};
}

MapResult ShapeBatch::commit()
{
    // A joined batch has nothing of its own to commit; its rows commit with the joined
    // connection's work.
    if (m && m->Joined) return {};
    if (!m || !m->Tx) return MapResult::failure("The map layer is not open.", "Map Not Updated");
    try {
        m->Tx->commit();
    } catch (const db::DbError& e) {
        return writeFailure(m->Layer, e);
    }
    // Dropping the committed transaction makes later adds fail with "not open" and leaves the
    // destructor nothing to roll back.
    m->Tx.reset();
    return {};
}

MapResult addProjectShapes(const QString& databaseFolder, const TAVO_Project& header, const Project& project)
{
    return addProjectShapes(databaseFolder, header, projectShapes(project, header.ProjectID));
}

MapResult addProjectShapes(const QString& databaseFolder, const TAVO_Project& header, const ProjectShapes& shapes)
{
    // Replaces the project's shapes in all three layers: the old rows are deleted, then every
    // shape is inserted. All three are opened and checked before anything is written.
    const bool local = isLocalProject(header);
    // The three layers normally share one storage file; one transaction per
    // file, opened before anything is written so that a missing layer
    // leaves all three as they were.
    std::vector<OpenLayer> layers(3);
    const MapLayerKind order[] = {MapLayerKind::Boreholes, MapLayerKind::Stations, MapLayerKind::Samples};
    for (size_t i = 0; i < 3; ++i)
        if (MapResult r = openLayer(databaseFolder, order[i], local, layers[i]); !r.Ok) return r;
    // The moment the records' points are written here.
    const double now = nowDayNumber();
    std::map<QString, std::unique_ptr<db::Transaction>> transactions;
    std::map<QString, db::Connection*> byFile;
    for (OpenLayer& l : layers) {
        // The first layer found for a storage file lends its connection to every layer in that
        // file, so each file has one connection and one transaction.
        if (!byFile.count(l.Source.StoragePath)) byFile[l.Source.StoragePath] = l.Db.get();
    }
    try {
        for (auto& [path, c] : byFile) transactions[path] = std::make_unique<db::Transaction>(*c);
        for (OpenLayer& l : layers) {
            db::Connection* c = byFile[l.Source.StoragePath];
            c->execute("DELETE FROM " + db::quoteIdent(l.Source.Table) + " WHERE \"ProjectID\" = ?1",
                       {header.ProjectID});
            const std::vector<ShapeRecord>& records = l.Source.Kind == MapLayerKind::Boreholes  ? shapes.Boreholes
                                                      : l.Source.Kind == MapLayerKind::Stations ? shapes.Stations
                                                                                                : shapes.Samples;
            const std::optional<double> stamp =
                l.Source.Kind == MapLayerKind::Boreholes ? std::nullopt : std::optional<double>(now);
            // Shapes with no place are skipped by insertShape, and stations keep their Created as
            // DateCreated.
            for (const ShapeRecord& r : records) insertShape(*c, l.Source.Table, l.Table.SrsId, r, stamp);
        }
        for (auto& [path, t] : transactions) t->commit();
    } catch (const db::DbError& e) {
        // Destroying the uncommitted transactions rolls each of them back.
        transactions.clear();  // rolls every file back
        MapResult r = MapResult::failure("The map shapes of the project " + header.ProjectID +
                                             " could not be written: " + QString::fromUtf8(e.what()),
                                         "Map Not Updated");
        r.WriteRefused = true;
        return r;
    }
    return {};
}

MapResult addProjectShapesFromFile(const QString& databaseFolder, const TAVO_Project& header, const QString& path)
{
    db::Connection c;
    try {
        // The project file is opened with Connection's default mode. A file that cannot be opened
        // is reported as a refused write with no caption.
        c.open(path);
    } catch (const db::DbError& e) {
        MapResult r = MapResult::failure(path + " cannot be opened: " + QString::fromUtf8(e.what()));
        r.WriteRefused = true;
        return r;
    }
    return addImportedProjectShapes(databaseFolder, header, c);
}

MapResult addImportedProjectShapes(const QString& databaseFolder, const TAVO_Project& header,
                                   db::Connection& projectDatabase)
{
    // The records are loaded from the given database; any std::exception from a Load is reported
    // as a failure.
    Project project(projectDatabase, databaseFolder, header);
    try {
        project.Boreholes.Load();
        project.Stations.Load();
        project.Samples.Load();
    } catch (const std::exception& e) {
        MapResult r = MapResult::failure("The imported project " + header.ProjectID +
                                             " could not be read for the map: " + QString::fromUtf8(e.what()),
                                         "Map Not Updated");
        r.WriteRefused = true;
        return r;
    }
    return addProjectShapes(databaseFolder, header, project);
}

// One storage file, its connection, and the layer sources that name it.
struct LayerStores::Store {
    QString Path;
    db::Connection Db;
    std::vector<LayerSource> Sources;
};

LayerStores::LayerStores() = default;

LayerStores::~LayerStores() = default;

// Reads all six layer files and groups them by storage path, so each storage opens once.
// Unreadable layer files and storages are noted in m_skipped rather than thrown. Clearing first
// closes the stores of an earlier open.
void LayerStores::open(const QString& databaseFolder)
{
    m_stores.clear();
    m_skipped.clear();
    std::map<QString, std::vector<LayerSource>> byFile;
    for (bool local : {false, true})
        for (MapLayerKind kind : kAllMapLayers) {
            MapResult why;
            if (const auto src = readLayerFile(mapLayerFilePath(databaseFolder, kind, local), &why))
                byFile[src->StoragePath].push_back(*src);
            else
                m_skipped << why.Text;
        }
    for (auto& [path, sources] : byFile) {
        auto store = std::make_unique<Store>();
        if (MapResult r = openStorage(path, store->Db); !r.Ok) {
            m_skipped << r.Text;
            continue;
        }
        store->Path = path;
        store->Sources = std::move(sources);
        m_stores.push_back(std::move(store));
    }
}

// The pointers belong to the stores and are valid only until the next open or the LayerStores'
// end.
std::vector<db::Connection*> LayerStores::connections() const
{
    std::vector<db::Connection*> out;
    for (const auto& s : m_stores) out.push_back(&s->Db);
    return out;
}

// Runs no transaction of its own. removeProjectShapes wraps each store in one, while removeProject
// runs without any. A table missing from the store is noted and skipped.
void LayerStores::removeFrom(Store& store, const QString& projectID)
{
    db::Connection& c = store.Db;
    for (const LayerSource& s : store.Sources)
        if (c.hasTable(s.Table)) {
            c.execute("DELETE FROM " + c.qualified(s.Table) + " WHERE \"ProjectID\" = ?1", {projectID});
            map::gpkg::touchContents(c, s.Table, std::nullopt, c.schema());
        } else {
            m_skipped << s.LayerFile + ": the layer table " + s.Table + " does not exist.";
        }
}

void LayerStores::removeProject(const QString& projectID)
{
    for (const auto& s : m_stores) removeFrom(*s, projectID);
}

MapResult removeProjectShapes(const QString& databaseFolder, const QString& projectID)
{
    LayerStores stores;
    stores.open(databaseFolder);
    bool refused = false;
    // Each store gets its own transaction, so a failing store is rolled back and noted while the
    // others are still cleared.
    for (const auto& store : stores.m_stores) {
        try {
            db::Transaction t(store->Db);
            stores.removeFrom(*store, projectID);
            t.commit();
        } catch (const db::DbError& e) {
            stores.m_skipped << store->Path + ": " + QString::fromUtf8(e.what());
            refused = true;
        }
    }
    // Any note fails the result, unreadable layer files included. WriteRefused is set only when a
    // delete failed.
    if (stores.skipped().isEmpty()) return {};
    MapResult r = MapResult::failure("The map shapes of the project " + projectID +
                                         " could not be removed from every layer:\n" + stores.skipped().join('\n'),
                                     "Map Layers");
    r.WriteRefused = refused;
    return r;
}

// Copies every starter layer file the folder does not yet have, then creates the storage file if
// it is missing. It returns a line for each file made and throws when one cannot be made.
QStringList prepareMapLayers(const QString& databaseFolder)
{
    QStringList made;
    // Starter layer files and their companions, shipped with the program.
    const QDir starters(":/share/data/map");
    for (const QString& name : starters.entryList(QDir::Files)) {
        const QString target = joinPath(databaseFolder, name);
        // An existing file, including one the user changed, is kept as it is.
        if (QFileInfo::exists(target)) continue;
        // A new private file; a dangling link in its place is not followed
        // and stays.
        const KeptFolder folder = KeptFolder::at(databaseFolder, false);
        QString why;
        // A starter is read only up to 64 << 20 bytes, that is 64 MiB.
        const auto starter = readFile(starters.filePath(name), 64 << 20, &why);
        const auto file = starter ? folder.createNamed(name, nullptr, &why) : std::nullopt;
        if (!file || !folder.fill(*file, *starter, &why)) {
            // A file created but not filled is removed before the throw, so the next call makes it
            // afresh.
            if (file) folder.remove(*file);
            throw std::runtime_error(("Cannot write " + target + (why.isEmpty() ? "" : ": " + why)).toStdString());
        }
        made << "map layer file " + target;
    }
    const QString store = joinPath(databaseFolder, kLayerStoreFile);
    if (!QFileInfo::exists(store)) {
        db::Connection c;
        c.open(store, db::Connection::Mode::ReadWriteCreate);
        // The new file's identity is taken at once, so that a failure below removes exactly the
        // file made here.
        const auto storeMade = plainFileIdentity(store);
        try {
            db::Transaction t(c);
            map::gpkg::initialise(c);
            // The marker table records version 1 of the store.
            c.execScript("CREATE TABLE IF NOT EXISTS tavo_layer_store (version INTEGER NOT NULL);");
            c.execute("INSERT INTO tavo_layer_store (version) VALUES (1)");
            // Six feature tables: each kind, with and without the "unreferenced" prefix, with the
            // columns and SRS of its locality.
            for (bool local : {false, true})
                for (MapLayerKind kind : kAllMapLayers)
                    map::gpkg::createFeatureTable(
                        c, mapLayerTable(kind, local, (local ? "unreferenced" : "") + baseName(kind)));
            t.commit();
        } catch (...) {
            c.close();
            // The half-made store is closed and removed before rethrowing, so the next call starts
            // from scratch.
            if (storeMade) KeptFolder::at(databaseFolder, false).remove({kLayerStoreFile, *storeMade, 0});
            throw;
        }
        made << "map layer storage " + store;
    }
    return made;
}

}  // namespace tavo
