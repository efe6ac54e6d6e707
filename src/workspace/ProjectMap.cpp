/*
 * Turns project data and layer configuration files into what the map view shows: borehole symbol
 * tables, the project filters written into layer configurations, marker symbols, the viewer's
 * place in its panel, the tree of stations and samples, and the coordinate and unit texts. Layer
 * configurations are INI files with a main section (kLayerConfigSection) and numbered sub-layer
 * sections counted from 1, where sub-layer N stands for symbol code N + 30. loadBoreholeSymbols
 * reads these sections with that numbering and writeBoreholeQueries writes it, so the two stay in
 * step. The tree functions build roots, then records, then detail lines, sorting each level by
 * case-folded text, and show closed records by name only.
 */
#include "workspace/ProjectMap.h"

#include "app/AccessLevels.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "platform/ini/IniFile.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "workspace/MainLists.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <cmath>

namespace tavo {

using map::Glyph;

// Sub-layer 3 gives the main section's name followed by " 3"; loadBoreholeSymbols and
// writeBoreholeQueries both count these sections from 1.
QString layerConfigSection(int subLayer) { return QString(kLayerConfigSection) + " " + QString::number(subLayer); }

// The built-in table used when no readable layer configuration exists: one entry for each code
// from 31 to 125.
std::vector<SBorehole_Symbols> defaultBoreholeSymbols()
{
    struct Named {
        int Entry;
        const char* Legend;
        std::uint32_t Colour;
    };
    // Entry is a position in the 95-entry table, not a code: entry 6 ("Water well") becomes code
    // 37.
    static const Named named[] = {
        {0, "Capped borehole", 0},          {1, "Proposed", 0},
        {2, "Well point", 0},               {6, "Water well", 16711680},
        {7, "Artesian water well", 16711680}, {8, "Capped water well", 16711680},
        {22, "Injection well", 0},          {23, "Test pit", 0},
        {25, "Borehole", 0},                {26, "Cone penetrometer well", 0},
        {33, "Capped borehole", 0},         {34, "Proposed", 0},
        {39, "Water well", 16711680},       {40, "Artesian water well", 16711680},
        {41, "Capped water well", 16711680}, {45, "Abandoned location", 0},
        {55, "Injection well", 255},        {56, "Test pit", 0},
        {57, "Oil Staining", 0},            {58, "Drill hole", 0},
        {59, "Cone penetrometer well", 0},  {61, "Free product in well", 255},
        {64, "Capped drill hole", 0},       {76, "Dual pipe well", 0},
        {78, "Abandoned location", 0},      {81, "Hazardous waste disposal", 255},
        {88, "Gas in well", 255},           {89, "Hazardous waste", 255},
        {90, "Oil Staining", 0},            {91, "Plugged and abandoned", 0},
        {94, "Free product in well", 255},
    };
    // Positions left unnamed below keep the legend "Unspecified" and the MarkerColor that
    // SBorehole_Symbols starts with.
    std::vector<SBorehole_Symbols> t(95);
    for (int k = 0; k < 95; ++k) {
        t[size_t(k)].Code = k + 31;
        t[size_t(k)].Legend = "Unspecified";
    }
    for (const Named& n : named) {
        t[size_t(n.Entry)].Legend = n.Legend;
        t[size_t(n.Entry)].MarkerColor = n.Colour;
    }
    // Every glyph comes from its legend, so each "Unspecified" entry gets the fallback square with
    // a dot.
    for (SBorehole_Symbols& s : t) s.Look = boreholeGlyphFor(s.Legend);
    return t;
}

// Matches lower-cased words in a fixed order and the first match wins, so the order carries
// meaning: "Capped water well" takes the capped rule, "Plugged and abandoned" the plugged rule,
// and "Artesian water well" the artesian rule before "water well" is tried.
Glyph boreholeGlyphFor(const QString& legend)
{
    const QString l = legend.toLower();
    const auto has = [&](const char* w) { return l.contains(QLatin1String(w)); };
    using O = Glyph::Outline;
    using F = Glyph::Fill;
    using M = Glyph::Mark;
    // A capped legend is filled only when it also names water: "Capped water well" is filled,
    // "Capped drill hole" is not.
    if (has("capped")) return {O::Circle, has("water") ? F::Full : F::None, M::Bar};
    if (has("plugged")) return {O::Circle, F::Full, M::Diagonal};
    if (has("abandoned")) return {O::Circle, F::None, M::Diagonal};
    if (has("artesian")) return {O::Circle, F::Full, M::ArrowUp};
    if (has("injection")) return {O::Circle, F::None, M::ArrowDown};
    if (has("water well")) return {O::Circle, F::Full, M::None};
    if (has("well point")) return {O::Circle, F::Full, M::Dot};
    if (has("proposed")) return {O::Circle, F::None, M::None};
    if (has("test pit")) return {O::Square, F::None, M::None};
    if (has("cone")) return {O::Triangle, F::None, M::None};
    if (has("oil")) return {O::Diamond, F::Full, M::None};
    if (has("drill")) return {O::Circle, F::None, M::Dot};
    if (has("free product")) return {O::Circle, F::Half, M::None};
    if (has("dual")) return {O::Circle, F::None, M::Ring};
    if (has("hazardous")) return {O::Triangle, F::Full, M::None};
    if (has("gas")) return {O::Diamond, F::None, M::Dot};
    if (has("borehole")) return {O::Circle, F::None, M::Cross};
    // Any legend that no rule names, "Unspecified" among them.
    return {O::Square, F::None, M::Dot};
}

namespace {
// A configuration too large to be one is not read (as settings it would be
// held whole); the query writes, which run whenever a layer opens, say so.
bool readableConfig(const QString& configPath)
{
    const QFileInfo info(configPath);
    return info.isFile() && info.size() <= kMaxLayerConfigBytes;
}

QString tooLargeConfigText()
{
    return "the layer configuration is too large (more than " + QString::number(kMaxLayerConfigBytes / 1024) +
           " KB): it is not read.";
}
}  // namespace

std::vector<SBorehole_Symbols> loadBoreholeSymbols(const QString& configPath)
{
    // A missing or oversized file gives the defaults, but a readable file without a first
    // sub-layer section gives an empty table.
    if (!readableConfig(configPath)) return defaultBoreholeSymbols();
    IniFile ini(configPath);
    std::vector<SBorehole_Symbols> t;
    // Reads sub-layer sections until one has no Legend, which the "9999" default reveals; a
    // section whose Legend really is "9999" also ends the table.
    for (int i = 1;; ++i) {
        const QString section = layerConfigSection(i);
        const QString legend = ini.readString(section, "Legend", "9999");
        if (legend == "9999") break;
        SBorehole_Symbols s;
        // Section 1 becomes code 31, the same numbering as defaultBoreholeSymbols.
        s.Code = i + 30;
        s.Legend = legend;
        s.MarkerColor = std::uint32_t(ini.readInteger(section, "Marker.Color", 0));
        s.Visible = ini.readBool(section, "Visible", true);
        const auto look = map::parseGlyph(ini.readString(section, "Marker.Glyph", ""));
        // A missing or unparsable Marker.Glyph falls back to the glyph that the legend implies.
        s.Look = look ? *look : boreholeGlyphFor(legend);
        t.push_back(s);
    }
    return t;
}

// For the project "12" the filter is ProjectID = '12'.
QString projectQuery(const QString& projectID) { return "ProjectID = '" + projectID + "'"; }

namespace {
// Turns a failed save into false, with the exception's text in why when why is given.
bool saveIni(const IniFile& ini, QString* why)
{
    try {
        ini.save();
        return true;
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return false;
    }
}
}  // namespace

bool writeLayerQuery(const QString& configPath, const QString& projectID, QString* why)
{
    // With no configuration file there is nothing to filter, which counts as success.
    if (!QFileInfo(configPath).isFile()) return true;
    if (!readableConfig(configPath)) {
        if (why) *why = tooLargeConfigText();
        return false;
    }
    IniFile ini(configPath);
    const QString query = projectQuery(projectID);
    // An unchanged query is not saved again, so opening a layer does not rewrite its file each
    // time.
    if (ini.readString(kLayerConfigSection, "Query", {}) == query) return true;  // nothing to change
    ini.writeString(kLayerConfigSection, "Query", query);
    return saveIni(ini, why);
}

bool writeBoreholeQueries(const QString& configPath, const QString& projectID,
                          const std::vector<SBorehole_Symbols>& symbols, QString* why)
{
    // The project "0" and a missing file leave the configuration untouched and count as success.
    if (projectID == "0" || !QFileInfo(configPath).isFile()) return true;
    if (!readableConfig(configPath)) {
        if (why) *why = tooLargeConfigText();
        return false;
    }
    IniFile ini(configPath);
    const auto query = [&](int code) { return projectQuery(projectID) + " AND Symbol=" + QString::number(code); };
    bool changed = false;
    const auto write = [&](const QString& section, const QString& value) {
        if (ini.readString(section, "Query", {}) == value) return;
        ini.writeString(section, "Query", value);
        changed = true;
    };
    // The main section filters by the first symbol's code, or by the project alone when the table
    // is empty.
    write(kLayerConfigSection, symbols.empty() ? projectQuery(projectID) : query(symbols[0].Code));
    // All 95 sub-layer sections are written whatever the table's length: for project "12" with two
    // symbols, section 3 gets ProjectID = '12' AND Symbol=33, taking the code from position i +
    // 30.
    for (int i = 1; i <= 95; ++i)
        write(layerConfigSection(i), query(i - 1 < int(symbols.size()) ? symbols[size_t(i - 1)].Code : i + 30));
    // The file is saved only when some section's query changed.
    return !changed || saveIni(ini, why);
}

// Swaps the lowest and third bytes, keeps the middle byte and drops the top one: 0x123456 becomes
// 0x563412.
std::uint32_t rgbOfColourValue(std::uint32_t v)
{
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

map::Symbol layerSymbol(const QString& configPath, const QString& defaultLegend, std::uint32_t defaultColour,
                        Glyph defaultLook)
{
    map::Symbol s;
    s.Legend = defaultLegend;
    s.Color = rgbOfColourValue(defaultColour);
    s.Look = defaultLook;
    // Without a readable configuration the caller's defaults are kept, the default colour also
    // passing through the byte swap.
    if (!readableConfig(configPath)) return s;
    IniFile ini(configPath);
    s.Legend = ini.readString(kLayerConfigSection, "Legend", defaultLegend);
    s.Color = rgbOfColourValue(std::uint32_t(ini.readInteger(kLayerConfigSection, "Marker.Color", int(defaultColour))));
    s.Visible = ini.readBool(kLayerConfigSection, "Visible", true);
    if (const auto look = map::parseGlyph(ini.readString(kLayerConfigSection, "Marker.Glyph", ""))) s.Look = *look;
    return s;
}

std::optional<ViewerPlacement> fitViewerToPanel(int panelWidth, int panelHeight, const map::Extent& extent,
                                                double pad)
{
    // The extent, padded by map::usableExtent, is scaled evenly to fit the panel less 10 pixels in
    // each direction, then centred.
    const auto e = map::usableExtent(extent, pad);
    if (!e) return std::nullopt;
    // Example: a 410 by 210 panel and a 100 by 100 extent give aw 400 and ah 200, scale 2, size
    // 200 by 200, placed at (105, 5).
    const double aw = panelWidth - 10.0, ah = panelHeight - 10.0;
    // A panel 10 pixels wide or high, or smaller, leaves no room, and no placement is given.
    if (!(aw > 0) || !(ah > 0)) return std::nullopt;
    const double s = std::min(aw / e->width(), ah / e->height());
    const double w = e->width() * s, h = e->height() * s;
    return ViewerPlacement{int(std::trunc((panelWidth - w) / 2)), int(std::trunc((panelHeight - h) / 2)),
                           int(std::trunc(w)), int(std::trunc(h))};
}

map::Extent projectExtent(const TAVO_Project& h) { return {h.MinX, h.MinY, h.MaxX, h.MaxY}; }

// The pad is in map units: 100 in a local project, 0.01 otherwise, where mapUnitsText shows
// degrees.
double extentPad(const TAVO_Project& h) { return isLocalProject(h) ? 100.0 : 0.01; }

namespace {

// A text with its letter case folded, for ordering the tree's entries.
QString foldedText(QString f)
{
    // Folds the copy in place; a surrogate pair is folded as one code point and written back as a
    // pair.
    char16_t* d = reinterpret_cast<char16_t*>(f.data());
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (QChar::isHighSurrogate(d[i]) && i + 1 < f.size() && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t c = QChar::toCaseFolded(QChar::surrogateToUcs4(d[i], d[i + 1]));
            d[i] = QChar::highSurrogate(c);
            d[i + 1] = QChar::lowSurrogate(c);
            ++i;
        } else {
            d[i] = char16_t(QChar::toCaseFolded(char32_t(d[i])));
        }
    }
    return f;
}

// Nodes in the order of their texts, letter case ignored, equal texts in the
// order they came. Each text is folded once, not at every comparison.
void sortByText(std::vector<MapTreeNode>& nodes)
{
    // Zero or one node is already in order.
    if (nodes.size() < 2) return;
    std::vector<QString> folded;
    folded.reserve(nodes.size());
    for (const MapTreeNode& n : nodes) folded.push_back(foldedText(n.Text));
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort over positions keeps equal texts in their arrival order, and only the nodes
    // themselves are moved.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QStringView(folded[size_t(a)]).compare(QStringView(folded[size_t(b)])) < 0;
    });
    std::vector<MapTreeNode> sorted;
    sorted.reserve(nodes.size());
    for (int i : order) sorted.push_back(std::move(nodes[size_t(i)]));
    nodes = std::move(sorted);
}

}  // namespace

bool treeTextBefore(const QString& a, const QString& b)
{
    // Gives the same order as sortByText for two texts, but folds both on every call.
    return QStringView(foldedText(a)).compare(QStringView(foldedText(b))) < 0;
}

std::vector<MapTreeNode> objectTreeRoots()
{
    // Sorting puts "Samples" before "Stations".
    std::vector<MapTreeNode> roots{{MapTreeNode::Root, "Stations", {}, {}}, {MapTreeNode::Root, "Samples", {}, {}}};
    sortByText(roots);
    return roots;
}

namespace {

// A record's entry names it by its name (a station) or number (a sample), by
// its key when that is empty; marked when the user may not open it.
QString stationTreeText(const Station& s, const ClosedRecords* closed)
{
    // An empty name falls back to the StationID, and a closed station's text is passed through
    // restrictedRecordText.
    const QString name = s.GetName().isEmpty() ? s.GetStationID() : s.GetName();
    return closed && closed->station(s.GetStationID()) ? restrictedRecordText(name) : name;
}

QString sampleTreeText(const Sample& s, const ClosedRecords* closed)
{
    const QString number = s.GetSampleNumber().isEmpty() ? s.GetUSID() : s.GetSampleNumber();
    return closed && closed->sample(s.GetUSID()) ? restrictedRecordText(number) : number;
}

}  // namespace

std::optional<MapTreeNode> objectTreeRecord(const Project& project, MapTreeNode::Kind kind, const QString& key,
                                            const ClosedRecords* closed)
{
    if (kind == MapTreeNode::Station) {
        // An unknown key gives no node, as does any kind other than Station or Sample; the node is
        // not sorted among others.
        const std::shared_ptr<Station> s = project.Stations.FindStation(key);
        if (!s) return std::nullopt;
        return MapTreeNode{MapTreeNode::Station, stationTreeText(*s, closed), s->GetStationID(), {}};
    }
    if (kind == MapTreeNode::Sample) {
        const std::shared_ptr<Sample> s = project.Samples.FindSample(key);
        if (!s) return std::nullopt;
        return MapTreeNode{MapTreeNode::Sample, sampleTreeText(*s, closed), s->GetUSID(), {}};
    }
    return std::nullopt;
}

std::vector<MapTreeNode> objectTreeRecords(const Project& project, const ClosedRecords* closed)
{
    // Any root other than "Stations" holds the samples.
    std::vector<MapTreeNode> roots = objectTreeRoots();
    for (MapTreeNode& root : roots) {
        if (root.Text == "Stations") {
            // std::max keeps a negative count from turning into a huge reservation.
            root.Children.reserve(size_t(std::max(0, project.Stations.GetCount())));
            for (int i = 0; i < project.Stations.GetCount(); ++i) {
                const Station& s = *project.Stations.GetStation(unsigned(i));
                root.Children.push_back({MapTreeNode::Station, stationTreeText(s, closed), s.GetStationID(), {}});
            }
        } else {
            root.Children.reserve(size_t(std::max(0, project.Samples.GetCount())));
            for (int i = 0; i < project.Samples.GetCount(); ++i) {
                const Sample& s = *project.Samples.GetSample(i);
                root.Children.push_back({MapTreeNode::Sample, sampleTreeText(s, closed), s.GetUSID(), {}});
            }
        }
        sortByText(root.Children);
    }
    return roots;
}

std::vector<MapTreeNode> objectTreeDetails(const Project& project, MapTreeNode::Kind kind, const QString& key,
                                           const ClosedRecords* closed)
{
    std::vector<MapTreeNode> lines;
    // A record the user may not open shows nothing but its name.
    if (closed && ((kind == MapTreeNode::Station && closed->station(key)) ||
                   (kind == MapTreeNode::Sample && closed->sample(key))))
        return lines;
    // For a closed record an empty list is returned before any lookup, so only the record's name
    // shows in the tree.
    if (kind == MapTreeNode::Station) {
        const std::shared_ptr<Station> s = project.Stations.FindStation(key);
        if (!s) return lines;
        lines.push_back({MapTreeNode::Detail, "Station ID: " + s->GetStationID(), {}, {}});
        lines.push_back({MapTreeNode::Detail, "Type: " + s->GetMediaType(), {}, {}});
    } else if (kind == MapTreeNode::Sample) {
        const std::shared_ptr<Sample> s = project.Samples.FindSample(key);
        if (!s) return lines;
        lines.push_back({MapTreeNode::Detail, "USID: " + s->GetUSID(), {}, {}});
        lines.push_back({MapTreeNode::Detail, "Media Type: " + s->GetMediaType(), {}, {}});
        // A sample date is shown only when it is positive.
        if (s->GetSampleDate() > 0)
            lines.push_back({MapTreeNode::Detail,
                             "Sample Date: " + shortDateText(s->GetSampleDate()),
                             {},
                             {}});
    }
    // Sorting reorders the lines by text, so a sample shows Media Type, Sample Date, then USID,
    // whatever order they were added in.
    sortByText(lines);
    return lines;
}

std::vector<MapTreeNode> objectTree(const Project& project, const ClosedRecords* closed)
{
    std::vector<MapTreeNode> roots = objectTreeRecords(project, closed);
    for (MapTreeNode& root : roots)
        for (MapTreeNode& n : root.Children) n.Children = objectTreeDetails(project, n.Type, n.Key, closed);
    return roots;
}

std::vector<std::pair<QString, QString>> identifiedFields(MapLayerKind kind,
                                                          std::vector<std::pair<QString, QString>> fields,
                                                          const ClosedRecords* closed)
{
    // Borehole fields, and any fields when closed is null, pass through unchanged.
    if (!closed || kind == MapLayerKind::Boreholes) return fields;
    const QString keyField = kind == MapLayerKind::Stations ? "StationID" : "USID";
    const QString nameField = kind == MapLayerKind::Stations ? "StationName" : "SampleNumber";
    QString key, name;
    // Field names match case-insensitively; when a name occurs twice, the later value wins.
    for (const auto& [field, value] : fields) {
        if (field.compare(keyField, Qt::CaseInsensitive) == 0) key = value;
        if (field.compare(nameField, Qt::CaseInsensitive) == 0) name = value;
    }
    const bool isClosed = kind == MapLayerKind::Stations ? closed->station(key) : closed->sample(key);
    if (!isClosed) return fields;
    // A closed record's fields are replaced by one pair: its name field, showing the name or else
    // the key.
    return {{nameField, restrictedRecordText(name.isEmpty() ? key : name)}};
}

namespace {
// At most two decimals, no trailing zeros.
QString twoDecimals(double v) { return shortFixedText(v, 2); }

// Splits the absolute value into whole degrees, whole minutes and seconds: 1.5 gives 1 degree, 30
// minutes and 0 seconds, the seconds written with fixedText to two decimals.
QString dms(double c)
{
    const double a = std::abs(c);
    const double d = std::trunc(a);
    const double minutes = (a - d) * 60;
    const double m = std::trunc(minutes);
    const double s = (minutes - m) * 60;
    return QString::number(qint64(d)) + QChar(0xB0) + QString::number(qint64(m)) + "'" + fixedText(s, 2) +
           "\"";
}
}  // namespace

QString coordinateReadout(double x, double y, bool local)
{
    // A non-finite coordinate gives an empty readout.
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    if (local) return " X: " + twoDecimals(x) + "  Y:" + twoDecimals(y);
    // Latitude (y) comes before longitude (x); since only a positive value gives N or E, zero
    // reads as S or W.
    return " " + dms(y) + " " + (y > 0 ? "N" : "S") + "  " + dms(x) + " " + (x > 0 ? "E" : "W");
}

CommandAvailability locateOnMapAvailability(const CommandState& s)
{
    const bool visible = s.CurrentView == kViewMap;
    // The first value is true only in the map view; the second also needs an open project and an
    // access level that mayChangeRecords allows.
    return {visible, visible && s.ProjectOpen && mayChangeRecords(s.AccessLevel)};
}

QString mapUnitsText(const TAVO_Project& header)
{
    // A local project shows meters when LocalUnits is non-zero and feet when it is zero.
    if (!isLocalProject(header)) return " Map Units: Degrees";
    return header.LocalUnits != 0 ? " Map Units: Meters" : " Map Units: Feet";
}

}  // namespace tavo
