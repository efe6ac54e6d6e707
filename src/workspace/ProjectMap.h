#pragma once
// What the project map window computes: the borehole symbol table and the
// layer configurations beside the layer files, the fit of the viewer into
// its panel, the object tree of the open project and the coordinate
// read-out.

#include "app/MainCommands.h"
#include "data/TAVO_Project.h"
#include "platform/map/MapModel.h"
#include "workspace/MapLayers.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavo {

class Project;

// Section names of a layer configuration: the main one, and one per
// sub-layer counted from 1.
inline constexpr const char* kLayerConfigSection = "TatukGIS Layer";
QString layerConfigSection(int subLayer);

// One borehole symbol.
struct SBorehole_Symbols {
    int Code = 0;
    QString Legend;
    std::uint32_t MarkerColor = 0;  // colour value, red in the low byte
    bool Visible = true;
    map::Glyph Look;
    bool operator==(const SBorehole_Symbols&) const = default;
};

// The table of 95 symbols (codes 31 to 125) used when there is no
// configuration file.
std::vector<SBorehole_Symbols> defaultBoreholeSymbols();
// The look of a symbol that its configuration does not draw: chosen from the
// words of its legend.
map::Glyph boreholeGlyphFor(const QString& legend);
// A layer configuration (the ".ini" beside a layer file) larger than this is
// not read: the symbols and legends are then the defaults, and the query
// writes fail saying that it is too large.
inline constexpr qint64 kMaxLayerConfigBytes = 1024 * 1024;

// Reads the symbols of a borehole layer configuration: sections 1, 2, ...
// until the first without a Legend; code = section + 30. A missing file gives
// the default table.
std::vector<SBorehole_Symbols> loadBoreholeSymbols(const QString& configPath);

// The filter texts kept in the configurations (never executed: the layers
// are read by ProjectID with bound values).
QString projectQuery(const QString& projectID);
// Writes the main Query of a station or sample configuration; false when
// the file cannot be written (why says so). A missing file is left missing.
bool writeLayerQuery(const QString& configPath, const QString& projectID, QString* why);
// The borehole configuration: the main Query for the first symbol, then 95
// sub-layer Queries, those past the end of the table by the code their
// section stands for. Nothing is written for the ProjectID "0".
bool writeBoreholeQueries(const QString& configPath, const QString& projectID,
                          const std::vector<SBorehole_Symbols>& symbols, QString* why);
// The single symbol of the Stations or Samples layer from the main section
// of its configuration (Legend, Marker.Color, Visible, Marker.Glyph), with
// the given look when there is none.
map::Symbol layerSymbol(const QString& configPath, const QString& defaultLegend, std::uint32_t defaultColour,
                        map::Glyph defaultLook);
// 0xBBGGRR colour value as 0xRRGGBB.
std::uint32_t rgbOfColourValue(std::uint32_t colourValue);

// Where the viewer goes inside its panel so that the extent fits with its
// proportions: the panel less 10 pixels each way, the smaller scale, centred,
// whole pixels truncated toward zero. An extent without width or height is
// padded (pad map units); nullopt when the panel leaves no room or the
// extent is not finite.
struct ViewerPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const ViewerPlacement&) const = default;
};
std::optional<ViewerPlacement> fitViewerToPanel(int panelWidth, int panelHeight, const map::Extent& extent,
                                                double pad);
// The project's extent (MinX, MinY, MaxX, MaxY) and the pad its kind uses.
map::Extent projectExtent(const TAVO_Project& header);
double extentPad(const TAVO_Project& header);

// The object tree: two roots ("Samples" above "Stations"), one node per
// record with its key kept apart from its text, detail lines under it, every
// level in the order of its texts. A record of closed (one the user may not
// open) is named only, marked as restricted, without detail lines.
struct ClosedRecords;
struct MapTreeNode {
    enum Kind { Root, Station, Sample, Detail };
    Kind Type = Root;
    QString Text;
    QString Key;
    std::vector<MapTreeNode> Children;
};
std::vector<MapTreeNode> objectTree(const Project& project, const ClosedRecords* closed = nullptr);
// The same in two steps, for a tree that makes its detail lines when a
// record is opened: the roots and their records without detail lines, and
// the detail lines of one record (none for a key the project lacks).
std::vector<MapTreeNode> objectTreeRecords(const Project& project, const ClosedRecords* closed = nullptr);
// The two roots alone, in their order; one record's entry without its
// detail lines (nullopt for a key the project lacks); whether an entry of
// text a goes before one of text b (letter case ignored).
std::vector<MapTreeNode> objectTreeRoots();
std::optional<MapTreeNode> objectTreeRecord(const Project& project, MapTreeNode::Kind kind, const QString& key,
                                            const ClosedRecords* closed = nullptr);
bool treeTextBefore(const QString& a, const QString& b);
std::vector<MapTreeNode> objectTreeDetails(const Project& project, MapTreeNode::Kind kind, const QString& key,
                                           const ClosedRecords* closed = nullptr);

// What the information window shows of a point of a layer: its attributes,
// or, for a station or sample that the user may not open, only its name or
// number, marked as restricted.
std::vector<std::pair<QString, QString>> identifiedFields(MapLayerKind kind,
                                                          std::vector<std::pair<QString, QString>> fields,
                                                          const ClosedRecords* closed);

// The main window's commands that wait while an editor waits for a map
// pick: they would replace or delete what the editor works on. Closing the
// project (as ending the program) closes the waiting editor first.
inline constexpr const char* kCommandsHeldDuringPick[] = {
    "OpenProject",    "NewProjectAction", "NewGeoreferencedAction",     "DeleteProjectAction",
    "OpenTaskAction", "DeleteTaskAction", "DeleteCompletedTasksAction", "Import_Project"};

// The "Locate on Map" commands: shown while the map is the view in front,
// usable while a project is open by somebody who may save.
CommandAvailability locateOnMapAvailability(const CommandState& s);

// Status-bar read-out of a map point: " X: 12.5  Y:3" for a local project
// (at most two decimals), else degrees, minutes and seconds, latitude first.
QString coordinateReadout(double x, double y, bool local);
// " Map Units: Degrees", " Map Units: Meters" or " Map Units: Feet".
QString mapUnitsText(const TAVO_Project& header);

}  // namespace tavo
