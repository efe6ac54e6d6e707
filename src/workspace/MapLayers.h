#pragma once
// The project map's three point layers ("Stations", "Samples",
// "Borings/Wells") and their storage: one GeoPackage in the Database folder
// holding a feature table per layer file, the small layer files that name
// file and table, and the shape writes that keep the layers in step with
// the project's records. Every read and write selects by ProjectID (and
// key); no filter text is ever executed.

#include "data/TAVO_Project.h"
#include "platform/db/Db.h"
#include "platform/map/GeoPackage.h"
#include "workspace/NewProject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavo {

class Project;
class Station;
class Sample;
struct TAVOBorehole;

enum class MapLayerKind { Stations = 0, Samples = 1, Boreholes = 2 };
inline constexpr MapLayerKind kAllMapLayers[] = {MapLayerKind::Stations, MapLayerKind::Samples,
                                                 MapLayerKind::Boreholes};

// A local project (isLocalProject) has the unreferenced layers, in feet or
// metres.

// "Stations", "Samples", "Borings/Wells".
QString mapLayerName(MapLayerKind kind);
// "stations.ttkls" or "unreferencedstations.ttkls" (and so on).
QString mapLayerFileName(MapLayerKind kind, bool local);
// Database folder + the layer file's name; its ".ini" companion.
QString mapLayerFilePath(const QString& databaseFolder, MapLayerKind kind, bool local);
inline QString layerConfigPath(const QString& layerFile) { return layerFile + ".ini"; }

// The storage file that the starter layer files name.
inline constexpr const char* kLayerStoreFile = "layers.gpkg";
// The key column of each layer ("StationID", "USID", "UWID").
QString mapLayerKeyColumn(MapLayerKind kind);
// The feature table of a layer as the starter files define it.
map::gpkg::FeatureTable mapLayerTable(MapLayerKind kind, bool local, const QString& table);

// What a layer file says: its storage file (an absolute path) and table.
struct LayerSource {
    MapLayerKind Kind = MapLayerKind::Stations;
    bool Local = false;
    QString LayerFile;
    QString StoragePath;
    QString Table;
};

// The outcome of a layer read or shape write: Ok, or the text and caption
// to show.
struct MapResult {
    bool Ok = true;
    QString Text;
    QString Caption;
    // A storage file that exists refused a write (as against a layer that
    // is missing or damaged and so holds nothing to change).
    bool WriteRefused = false;
    static MapResult failure(QString text, QString caption = "Map Layers")
    {
        return {false, std::move(text), std::move(caption)};
    }
};

// A layer file larger than this is refused unread.
inline constexpr qint64 kMaxLayerFileBytes = 64 * 1024;

// Reads a layer file. A missing file gives path + " file does not exist."
// under "Error: File Does Not Exist"; a file that names no table or a
// storage outside the folder is damaged, and one larger than
// kMaxLayerFileBytes is refused as too large.
std::optional<LayerSource> readLayerFile(const QString& path, MapResult* why);

// One shape as stored: its point and its fields in the layer's order (the
// ProjectID and key among them).
struct ShapeRecord {
    double X = 0, Y = 0;
    std::vector<std::pair<QString, db::Value>> Fields;
    // False for a record without a point (a sample without both
    // coordinates): no shape is written for it, and an update removes the
    // one it had.
    bool Placed = true;
    // The record's own date of creation, where it keeps one (a station's
    // DateCreated): the points of a project written whole (addProjectShapes)
    // carry it as their DateCreated.
    std::optional<double> Created;
    QString key(MapLayerKind kind) const;
};
// A station's shape: ProjectID, StationID, MediaType, StationName, UWID
// (empty without withUWID), X, Y.
ShapeRecord stationShape(const Station& s, const QString& projectID, bool withUWID = true);
// A sample's: ProjectID, USID, MediaType, SampleNumber, UWID, ScheduleID, X, Y;
// not placed until both its coordinates are entered.
ShapeRecord sampleShape(const Sample& s, const QString& projectID);
// A borehole's: ProjectID, UWID, Name, X, Y, Symbol, Depth, DepthUnits,
// Elevation, ElevationUnits, Status; the point (MapXCoord, MapYCoord).
ShapeRecord boreholeShape(const TAVOBorehole& b, const QString& projectID);

// A shape read back for drawing: key, point, symbol code and every column
// as text (the feature id first).
struct StoredShape {
    QString Key;
    double X = 0, Y = 0;
    int Symbol = 0;
    std::vector<std::pair<QString, QString>> Attributes;
};

// The project's shapes of a layer (the header's referenced or local file),
// in the order they were written.
MapResult readProjectShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                            std::vector<StoredShape>& out);

// What drawing a shape needs and no more: its feature id, key, point and
// symbol code.
struct ShapePoint {
    std::int64_t Fid = 0;
    QString Key;
    double X = 0, Y = 0;
    int Symbol = 0;
};
// The project's shapes of a layer as readProjectShapes reads them, without
// their attributes.
MapResult readProjectPoints(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                            std::vector<ShapePoint>& out);
// The attributes of one shape of the project (its feature id), as
// readProjectShapes gives them; empty when the shape is gone.
MapResult readShapeAttributes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                              std::int64_t fid, std::vector<std::pair<QString, QString>>& out);

// A new record's shape, DateCreated and DateModified both now (a day
// number). Stations and samples only.
MapResult addShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                   const ShapeRecord& shape, double now);
// After a record was saved: its shape's point and fields follow the record
// and DateModified becomes now; a record without a shape gets one (created
// now). A shape that already agrees with the record is left as it is, so a
// second write of the same save changes nothing; nor does a record without a
// point (not Placed) for which none is stored.
MapResult updateShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                      const ShapeRecord& shape, double now);
// Removes the shapes of the project's record with that key.
MapResult deleteShape(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                      const QString& key);

// What bringing a layer in step with the records changed: points written
// for records that had none, points rewritten because they had moved or their
// fields no longer agreed, and points removed (of records that are gone, of
// samples whose coordinates were emptied, or a record's second point).
struct LayerRepair {
    int Added = 0, Rewritten = 0, Removed = 0;
    bool changed() const { return Added + Rewritten + Removed > 0; }
};
// Brings the project's Stations or Samples layer in step with the shapes of
// its records (a shape not Placed has no point), in one transaction: one
// read of the layer, and nothing written when every point agrees. A missing
// or damaged layer gives its failure (not WriteRefused: there is nothing to
// mend); a store that refuses the writes gives WriteRefused.
MapResult repairShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                       const std::vector<ShapeRecord>& records, double now, LayerRepair* done = nullptr);
// The same over records whose shapes are made one at a time as they are
// compared (a large project's shapes are never all held at once): Key(i)
// must stay valid while the repair runs.
struct ShapeSource {
    size_t Count = 0;
    std::function<QStringView(size_t)> Key;
    std::function<ShapeRecord(size_t)> Shape;
};
MapResult repairShapes(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                       const ShapeSource& records, double now, LayerRepair* done = nullptr);

// New records' shapes written in one transaction of a layer's store that the
// caller ends: commit keeps them, destruction without commit drops them. A
// batch that must agree with the project database holds this open until the
// project's own writes have succeeded.
class ShapeBatch {
public:
    ShapeBatch();
    ~ShapeBatch();
    ShapeBatch(const ShapeBatch&) = delete;
    ShapeBatch& operator=(const ShapeBatch&) = delete;
    // Opens the layer of the header's kind and begins the transaction.
    MapResult open(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind);
    // Opens the layer of the header's kind and attaches its store to
    // joined, outside any transaction of joined: the shapes are then written
    // in joined's own transaction and kept or dropped with it, so that a run
    // killed at any moment keeps both files or neither. commit() has nothing
    // to do then. The store is detached when the batch ends.
    MapResult open(const QString& databaseFolder, const TAVO_Project& header, MapLayerKind kind,
                   db::Connection& joined);
    // Stations and samples: DateCreated and DateModified become now.
    MapResult add(const ShapeRecord& shape, double now);
    MapResult commit();
    // Whether the shapes go with another connection's transaction.
    bool joined() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// The shapes of a project's boreholes, stations and samples, a station's
// with its DateCreated.
struct ProjectShapes {
    std::vector<ShapeRecord> Boreholes, Stations, Samples;
};
ProjectShapes projectShapes(const Project& project, const QString& projectID);

// After an import: the project's shapes of the three layers of its kind are
// replaced by the given ones, all in one transaction. A station or sample
// point carries its record's dates as the record does: DateCreated the
// record's own (ShapeRecord::Created; for a record that keeps none, the
// moment of this write, when its point was made here), DateModified the
// moment of this write, when the record was last written here.
MapResult addProjectShapes(const QString& databaseFolder, const TAVO_Project& header, const ProjectShapes& shapes);
MapResult addProjectShapes(const QString& databaseFolder, const TAVO_Project& header, const Project& project);

// The same for a project just imported into its database (not yet open):
// its boreholes, stations and samples are read from that connection.
// WriteRefused tells a store that refused the write or a database that
// could not be read; a missing or damaged layer file is not.
MapResult addImportedProjectShapes(const QString& databaseFolder, const TAVO_Project& header,
                                   db::Connection& projectDatabase);
// The same, read from the project database file at path (a file that
// cannot be opened counts as refused).
MapResult addProjectShapesFromFile(const QString& databaseFolder, const TAVO_Project& header, const QString& path);

// Removes the project's shapes from every layer, the referenced and the
// local ones, one transaction per storage file. Layers that cannot be
// reached are named in the result; the others are cleaned. WriteRefused
// tells a store that refused the delete.
MapResult removeProjectShapes(const QString& databaseFolder, const QString& projectID);

// The storage files of every layer, the referenced and the local ones, each
// opened once, to be written in the transaction of another database that
// they join (db::JointTransaction with connections()): what is written there
// is kept or dropped with that database's own writes, also when the process
// is killed part-way. Project deletion removes the project's shapes so, in
// the transaction that removes its rows, so that a refused deletion leaves
// every layer as it was.
class LayerStores {
public:
    LayerStores();
    ~LayerStores();
    LayerStores(const LayerStores&) = delete;
    LayerStores& operator=(const LayerStores&) = delete;
    // Opens the storage file of each layer file in databaseFolder. A layer
    // file that is missing or damaged, or a store that cannot be opened,
    // holds nothing to change: it is passed over and named in skipped().
    void open(const QString& databaseFolder);
    // The stores' connections, to join to the write's transaction.
    std::vector<db::Connection*> connections() const;
    // Inside the joint transaction: removes the project's shapes from every
    // layer of every store. Throws db::DbError as the store refuses.
    void removeProject(const QString& projectID);
    const QStringList& skipped() const { return m_skipped; }

private:
    friend MapResult removeProjectShapes(const QString& databaseFolder, const QString& projectID);
    struct Store;
    void removeFrom(Store& store, const QString& projectID);
    std::vector<std::unique_ptr<Store>> m_stores;
    QStringList m_skipped;
};

// For a new installation: the starter layer files and their companions
// that are missing, and the storage file with its six tables when missing.
// Returns the lines of what was made; throws on a failure.
QStringList prepareMapLayers(const QString& databaseFolder);

}  // namespace tavo
