/*
 * Builds and reads the GeoPackage parts of a SQLite database. initialise() sets the application id
 * and version and creates the three core tables with their three reference-system rows.
 * createFeatureTable() creates a point layer table and registers it, and checkFeatureTable()
 * checks an existing one against the same description. pointBlob() and pointOfBlob() convert a
 * point to and from its geometry blob. touchContents() widens a table's recorded extent and
 * updates its change time.
 */
#include "platform/map/GeoPackage.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tavo::map::gpkg {

namespace {

const char* const kWgs84Definition =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],"
    "AUTHORITY[\"EPSG\",\"4326\"]]";

QString typeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Text: return "TEXT";
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Double: return "DOUBLE";
    }
    // Reached only for a value outside the enumerators.
    return "TEXT";
}

}  // namespace

void initialise(db::Connection& c)
{
    c.execScript(QString("PRAGMA application_id = %1; PRAGMA user_version = %2;").arg(kApplicationId).arg(kUserVersion));
    // IF NOT EXISTS lets initialise() run on an existing database without touching its tables.
    c.execScript(R"(
CREATE TABLE IF NOT EXISTS gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL PRIMARY KEY,
  organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL,
  definition TEXT NOT NULL,
  description TEXT);
CREATE TABLE IF NOT EXISTS gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY,
  data_type TEXT NOT NULL,
  identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE,
  srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE IF NOT EXISTS gpkg_geometry_columns (
  table_name TEXT NOT NULL,
  column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL,
  z TINYINT NOT NULL,
  m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
)");
    // INSERT OR IGNORE keeps any row that already has that srs_id.
    const QString insert = "INSERT OR IGNORE INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
                           "organization_coordsys_id, definition, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
    c.execute(insert, {QString("Undefined cartesian SRS"), std::int64_t(kUndefinedCartesian), QString("NONE"),
                       std::int64_t(-1), QString("undefined"), QString("undefined cartesian coordinate reference system")});
    c.execute(insert, {QString("Undefined geographic SRS"), std::int64_t(0), QString("NONE"), std::int64_t(0),
                       QString("undefined"), QString("undefined geographic coordinate reference system")});
    c.execute(insert, {QString("WGS 84 geodetic"), std::int64_t(kWgs84), QString("EPSG"), std::int64_t(4326),
                       QString(kWgs84Definition), QString("longitude/latitude coordinates in decimal degrees")});
}

bool isGeoPackage(db::Connection& c)
{
    const auto id = c.scalar("PRAGMA application_id");
    // The id must be an integer equal to kApplicationId. A missing value or a text value fails.
    if (!id || !std::holds_alternative<std::int64_t>(*id) || std::get<std::int64_t>(*id) != kApplicationId) return false;
    return c.hasTable("gpkg_spatial_ref_sys") && c.hasTable("gpkg_contents") && c.hasTable("gpkg_geometry_columns");
}

void createFeatureTable(db::Connection& c, const FeatureTable& t)
{
    // An existing table is neither changed nor registered again; checkFeatureTable() is what
    // checks it.
    if (c.hasTable(t.Table)) return;
    QString sql = "CREATE TABLE " + db::quoteIdent(t.Table) + " (" + db::quoteIdent(kFidColumn) +
                  " INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " + db::quoteIdent(kGeometryColumn) + " POINT";
    for (const Column& col : t.Columns) sql += ", " + db::quoteIdent(col.Name) + " " + typeName(col.Type);
    sql += ")";
    c.execute(sql);
    c.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier, description, srs_id) "
              "VALUES (?1, 'features', ?2, '', ?3)",
              {t.Table, t.Identifier, std::int64_t(t.SrsId)});
    c.execute("INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, srs_id, z, m) "
              "VALUES (?1, ?2, 'POINT', ?3, 0, 0)",
              {t.Table, QString(kGeometryColumn), std::int64_t(t.SrsId)});
    // Indexes are named after the table with a running number, table_idx1, table_idx2, and so on,
    // in the order they are given.
    int n = 0;
    for (const std::vector<QString>& cols : t.Indexes) {
        QString list;
        for (const QString& col : cols) list += (list.isEmpty() ? "" : ", ") + db::quoteIdent(col);
        c.execute("CREATE INDEX " + db::quoteIdent(t.Table + "_idx" + QString::number(++n)) + " ON " +
                  db::quoteIdent(t.Table) + " (" + list + ")");
    }
}

QString checkFeatureTable(db::Connection& c, const FeatureTable& t)
{
    const std::vector<db::ColumnInfo> have = c.tableColumns(t.Table);
    // No columns means no table of that name.
    if (have.empty()) return "The layer table " + t.Table + " does not exist.";
    const auto find = [&](const QString& name) -> const db::ColumnInfo* {
        for (const db::ColumnInfo& ci : have)
            if (ci.name.compare(name, Qt::CaseInsensitive) == 0) return &ci;
        return nullptr;
    };
    if (!find(kFidColumn) || !find(kGeometryColumn))
        return "The layer table " + t.Table + " has no feature id or geometry column.";
    for (const Column& col : t.Columns) {
        const db::ColumnInfo* ci = find(col.Name);
        if (!ci) return "The layer table " + t.Table + " has no column " + col.Name + ".";
        const QString type = ci->declType.toUpper();
        // Text needs a declared type starting with TEXT. Integer accepts any type containing INT,
        // such as INTEGER or BIGINT. Double accepts only DOUBLE, REAL or FLOAT, so NUMERIC or
        // VARCHAR fail.
        const bool fits = col.Type == ColumnType::Text      ? type.startsWith("TEXT")
                          : col.Type == ColumnType::Integer ? (type.contains("INT"))
                                                            : (type == "DOUBLE" || type == "REAL" || type == "FLOAT");
        if (!fits) return "The column " + col.Name + " of the layer table " + t.Table + " has the type " + ci->declType + ".";
    }
    // The table must be registered with exactly one row for its geometry column.
    const auto g = c.scalar("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = ?1 AND column_name = ?2",
                            {t.Table, QString(kGeometryColumn)});
    if (!g || std::get<std::int64_t>(*g) != 1)
        return "The layer table " + t.Table + " is not registered as a feature table.";
    return {};
}

QByteArray pointBlob(double x, double y, int srsId)
{
    // An 8-byte header, then 21 bytes of point: 1 for the byte order, 4 for the type and 8 for
    // each coordinate.
    QByteArray b(8 + 21, '\0');
    char* p = b.data();
    p[0] = 'G';
    p[1] = 'P';
    p[2] = 0;     // version 1
    p[3] = 0x01;  // little endian, no envelope, not empty, standard
    // Bytes 4 to 7 hold the reference-system id.
    qToLittleEndian<qint32>(srsId, p + 4);
    p += 8;
    p[0] = 1;  // WKB little endian
    qToLittleEndian<quint32>(1, p + 1);  // Point
    quint64 bits;
    // Copies the double's bits into an integer so they can be stored in little-endian order.
    std::memcpy(&bits, &x, 8);
    qToLittleEndian<quint64>(bits, p + 5);
    std::memcpy(&bits, &y, 8);
    qToLittleEndian<quint64>(bits, p + 13);
    return b;
}

std::optional<QPointF> pointOfBlob(const QByteArray& blob)
{
    if (blob.size() < 8 || blob[0] != 'G' || blob[1] != 'P') return std::nullopt;
    const unsigned flags = static_cast<unsigned char>(blob[3]);
    if (flags & 0x10) return std::nullopt;  // empty geometry
    static const int envelopeSizes[] = {0, 32, 48, 48, 64};
    // Bits 1 to 3 of the flags choose the envelope size that follows the header. Flags 0x03, for
    // example, give code 1, a 32-byte envelope and an offset of 40. Codes above 4 are rejected.
    const unsigned env = (flags >> 1) & 0x7;
    if (env > 4) return std::nullopt;
    const int offset = 8 + envelopeSizes[env];
    // The blob must still hold a whole 21-byte point after the envelope.
    if (blob.size() < offset + 21) return std::nullopt;
    const char* p = blob.constData() + offset;
    // The point's own first byte sets its byte order, independent of the header. Any value other
    // than 1 is read as big-endian.
    const bool little = p[0] == 1;
    const quint32 type = little ? qFromLittleEndian<quint32>(p + 1) : qFromBigEndian<quint32>(p + 1);
    // Only a Point is accepted; any other type gives no result.
    if (type != 1) return std::nullopt;
    const auto read = [&](const char* q) {
        const quint64 bits = little ? qFromLittleEndian<quint64>(q) : qFromBigEndian<quint64>(q);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    return QPointF(read(p + 5), read(p + 13));
}

void touchContents(db::Connection& c, const QString& table, std::optional<QPointF> point, const QString& schema)
{
    // With a schema, the update goes to the gpkg_contents of that attached database.
    const QString contents = (schema.isEmpty() ? QString() : db::quoteIdent(schema) + ".") + "gpkg_contents";
    // Only a finite point widens the extent. coalesce lets an empty bound start at the point: with
    // min_x NULL and x 5, min_x becomes 5.
    if (point && std::isfinite(point->x()) && std::isfinite(point->y())) {
        c.execute("UPDATE " + contents + " SET min_x = min(coalesce(min_x, ?2), ?2), max_x = max(coalesce(max_x, ?2), ?2), "
                  "min_y = min(coalesce(min_y, ?3), ?3), max_y = max(coalesce(max_y, ?3), ?3), "
                  "last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = ?1",
                  {table, point->x(), point->y()});
    } else {
        // Without a usable point, only the change time is updated.
        c.execute("UPDATE " + contents + " SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = ?1",
                  {table});
    }
}

}  // namespace tavo::map::gpkg
