#pragma once
// Point feature tables in an OGC GeoPackage (1.2), written through SQLite:
// the three core tables, feature tables with a point geometry column and
// plain attribute columns, and the geometry blobs. Any GIS that reads
// GeoPackage opens what is written here. No R-tree extension (its triggers
// need SQL functions that plain SQLite lacks): plain indexes only.

#include "platform/db/Db.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace tavo::map::gpkg {

// Spatial reference systems every file holds: WGS 84 in degrees, and the
// undefined Cartesian system of local coordinates.
inline constexpr int kWgs84 = 4326;
inline constexpr int kUndefinedCartesian = -1;
inline constexpr int kApplicationId = 0x47504B47;  // "GPKG"
inline constexpr int kUserVersion = 10200;         // 1.2.0

enum class ColumnType { Text, Integer, Double };

struct Column {
    QString Name;
    ColumnType Type = ColumnType::Text;
};

struct FeatureTable {
    QString Table;       // also the identifier's base
    QString Identifier;  // human-readable name, unique in the file
    int SrsId = kWgs84;
    std::vector<Column> Columns;  // attribute columns, in order
    std::vector<std::vector<QString>> Indexes;  // column lists of plain indexes
};

inline constexpr const char* kFidColumn = "fid";
inline constexpr const char* kGeometryColumn = "geom";

// Makes a new file a GeoPackage: application id, version and the core
// tables with their reference-system rows. Runs inside the caller's
// transaction when there is one.
void initialise(db::Connection& c);
// Whether the open file is a GeoPackage (application id and core tables).
bool isGeoPackage(db::Connection& c);

// Creates the feature table with its contents and geometry-column rows and
// its indexes. A table that already exists is left as it is.
void createFeatureTable(db::Connection& c, const FeatureTable& t);
// What is wrong with an existing table, compared with the definition: empty
// when it is usable (every column there with a fitting type, the geometry
// column registered); else a sentence naming the first fault.
QString checkFeatureTable(db::Connection& c, const FeatureTable& t);

// Geometry blob of a point: GeoPackage header (no envelope, little endian)
// followed by the WKB point.
QByteArray pointBlob(double x, double y, int srsId);
// The point of a blob, nullopt for anything that is not a 2D point blob.
std::optional<QPointF> pointOfBlob(const QByteArray& blob);

// Widens the table's extent in gpkg_contents to take in the point and
// stamps last_change. schema: the name the file is attached under, or empty
// for the connection's own file.
void touchContents(db::Connection& c, const QString& table, std::optional<QPointF> point, const QString& schema = {});

}  // namespace tavo::map::gpkg
