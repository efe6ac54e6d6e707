// What the map window computes: the fit of the viewer, the borehole symbol
// table and the filter texts kept beside the layers, the object tree and the
// coordinate read-out.

#include "platform/text/DateText.h"
#include "workspace/MainLists.h"
#include "workspace/MapFixture.h"
#include "workspace/ProjectMap.h"

#include "platform/ini/IniFile.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace tavo::test {
namespace {

TEST(ProjectMapFit, TheViewerTakesTheExtentsProportionsCentredInThePanel)
{
    // The NaN corner makes the last case an extent that is not a number, which must give no
    // placement at all.
    const double nan = std::nan("");
    struct Case {
        int w, h;
        map::Extent e;
        // nullopt means the viewer cannot be placed. Each other case gives left, top, width and
        // height in pixels, e.g. 410x410 less 5 px on each side leaves 400x400; a 2:1 extent is
        // then 400x200, centred at top 5 + (400 - 200) / 2 = 105.
        std::optional<ViewerPlacement> want;
    } cases[] = {
        {410, 410, {0, 0, 2, 1}, ViewerPlacement{5, 105, 400, 200}},      // twice as wide as high, square panel
        {410, 410, {0, 0, 1, 2}, ViewerPlacement{105, 5, 200, 400}},
        {1010, 510, {-76, 45, -75, 46}, ViewerPlacement{255, 5, 500, 500}},
        {811, 411, {0, 0, 3, 1}, ViewerPlacement{5, 72, 801, 267}},        // truncated toward zero
        {410, 410, {5, 5, 5, 5}, ViewerPlacement{5, 5, 400, 400}},         // one point: padded, not divided by 0
        {410, 410, {0, 3, 2, 3}, ViewerPlacement{5, 5, 400, 400}},         // no height: as high as wide
        {10, 400, {0, 0, 1, 1}, std::nullopt},                             // no room
        {400, 400, {0, 0, nan, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.e.MinX << "," << c.e.MinY << "," << c.e.MaxX
                                        << "," << c.e.MaxY);
        // The panel size and extent come from each case; the 0.01 argument is the same for every
        // case, so only the panel and the extent vary.
        EXPECT_EQ(fitViewerToPanel(c.w, c.h, c.e, 0.01), c.want);
    }
}

TEST(BoreholeSymbols, AConfigurationGivesItsSectionsInOrderAndNoConfigurationTheDefaultTable)
{
    // The fixture has three numbered sections and no fourth, so reading stops after three entries.
    const auto symbols = loadBoreholeSymbols(QString(TAVO_TEST_DIR) + "/workspace/data/boreholes_three.ttkls.ini");
    ASSERT_EQ(symbols.size(), 3u);  // section 4 is missing: the table ends there
    // The first entry is compared whole. Its look is what boreholeGlyphFor gives for its legend,
    // because the section does not set a readable one.
    EXPECT_EQ(symbols[0], (SBorehole_Symbols{31, "Capped borehole", 255, false, boreholeGlyphFor("Capped borehole")}));
    EXPECT_EQ(symbols[1].Code, 32);
    EXPECT_EQ(symbols[1].Legend, "Proposed");  // key names are not case-sensitive
    EXPECT_TRUE(symbols[1].Visible);
    EXPECT_EQ(symbols[1].Look, (map::Glyph{map::Glyph::Outline::Diamond, map::Glyph::Fill::Half, map::Glyph::Mark::Ring}));
    EXPECT_EQ(symbols[2].Code, 33);
    // The marker colour is read from the file as an unsigned number and kept unchanged.
    EXPECT_EQ(symbols[2].MarkerColor, 16711680u);
    EXPECT_EQ(symbols[2].Look, boreholeGlyphFor("Water well"));  // an unreadable look: from the legend

    // With no file at the path, the built-in table is used: 95 entries, codes 31 through 125 at
    // the ends.
    const auto defaults = loadBoreholeSymbols("/nonexistent/boreholes.ttkls.ini");
    ASSERT_EQ(defaults.size(), 95u);
    EXPECT_EQ(defaults.front().Code, 31);
    EXPECT_EQ(defaults.back().Code, 125);
    struct Entry {
        int k;
        const char* legend;
        std::uint32_t colour;
    } spot[] = {{0, "Capped borehole", 0},  {3, "Unspecified", 0},         {6, "Water well", 16711680},
                {55, "Injection well", 255}, {64, "Capped drill hole", 0}, {94, "Free product in well", 255}};
    // The index k is a position in the default table, not a symbol code.
    for (const Entry& e : spot) {
        EXPECT_EQ(defaults[size_t(e.k)].Legend, e.legend) << e.k;
        EXPECT_EQ(defaults[size_t(e.k)].MarkerColor, e.colour) << e.k;
    }
    // The shipped configuration holds the same table.
    const auto shipped = loadBoreholeSymbols(QString(TAVO_SOURCE_DIR) + "/share/data/map/boreholes.ttkls.ini");
    // The shipped configuration must stay equal to the built-in table, so an edit to one without
    // the other fails here.
    EXPECT_EQ(shipped, defaults);
}

TEST(BoreholeSymbols, TheFilterTextsCoverAllSubLayersWithoutReadingPastAShortTable)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("boreholes.ttkls.ini");
    // Work on a copy in a temporary folder so that the fixture is never rewritten.
    ASSERT_TRUE(QFile::copy(QString(TAVO_TEST_DIR) + "/workspace/data/boreholes_three.ttkls.ini", ini));
    // Owner write permission is set so the write below is not refused when the copy keeps the
    // fixture's permissions.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    const auto symbols = loadBoreholeSymbols(ini);
    QString why;
    // The table has three entries, but the filters reach every sub-layer section up to 95. Layer N
    // gets Symbol=30+N: Layer 4, past the short table, gets Symbol=34.
    ASSERT_TRUE(writeBoreholeQueries(ini, "P'7", symbols, &why)) << why.toStdString();
    const IniFile f(ini);
    // The unnumbered section is the first sub-layer, code 31.
    EXPECT_EQ(f.readString("TatukGIS Layer", "Query", ""), "ProjectID = 'P'7' AND Symbol=31");
    EXPECT_EQ(f.readString("TatukGIS Layer 3", "Query", ""), "ProjectID = 'P'7' AND Symbol=33");
    EXPECT_EQ(f.readString("TatukGIS Layer 4", "Query", ""), "ProjectID = 'P'7' AND Symbol=34");
    EXPECT_EQ(f.readString("TatukGIS Layer 95", "Query", ""), "ProjectID = 'P'7' AND Symbol=125");
    EXPECT_EQ(f.readString("TatukGIS Layer 2", "Legend", ""), "Proposed");  // the rest is kept

    // Nothing for the project "0", an empty table filters by project only.
    ASSERT_TRUE(writeBoreholeQueries(ini, "0", symbols, &why));
    // Project "0" writes nothing, so the query from the previous call is still there.
    EXPECT_EQ(IniFile(ini).readString("TatukGIS Layer", "Query", ""), "ProjectID = 'P'7' AND Symbol=31");
    // With an empty symbol table, the first section is filtered by project alone.
    ASSERT_TRUE(writeBoreholeQueries(ini, "Q", {}, &why));
    EXPECT_EQ(IniFile(ini).readString("TatukGIS Layer", "Query", ""), "ProjectID = 'Q'");
    // A missing configuration stays missing.
    EXPECT_TRUE(writeLayerQuery(dir.filePath("none.ini"), "Q", &why));
    // A false return would only come with a reason. Here the call succeeds without creating the
    // file.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
}

// A layer configuration larger than any real one (a megabyte; the shipped
// borehole one is 10 KB) is not read: the defaults stand, and the query
// writes say that it is too large and leave it as it is.
TEST(BoreholeSymbols, AConfigurationTooLargeIsNotReadAndTheWritesSaySo)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("boreholes.ttkls.ini");
    QByteArray text = "[TatukGIS Layer]\nLegend=Ours\n[TatukGIS Layer 1]\nLegend=Only one\n";
    // Newlines pad the text to exactly one byte over kMaxLayerConfigBytes, so the size check and
    // not the content decides.
    text += QByteArray(kMaxLayerConfigBytes + 1 - text.size(), '\n');
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    EXPECT_EQ(loadBoreholeSymbols(ini), defaultBoreholeSymbols());
    // With the file unread, layerSymbol falls back to the layer name as its legend.
    EXPECT_EQ(layerSymbol(ini, "Stations", 0, {}).Legend, "Stations");
    QString why;
    EXPECT_FALSE(writeLayerQuery(ini, "Q", &why));
    // The reason names the limit in KB, so it must change with kMaxLayerConfigBytes.
    EXPECT_EQ(why, "the layer configuration is too large (more than 1024 KB): it is not read.");
    why.clear();
    EXPECT_FALSE(writeBoreholeQueries(ini, "Q", {}, &why));
    EXPECT_FALSE(why.isEmpty());
    // The refused write leaves the file at its padded size.
    EXPECT_EQ(QFileInfo(ini).size(), text.size());

    // One byte less is read.
    QFile(ini).resize(kMaxLayerConfigBytes);
    // "Ours" comes from the unnumbered first section.
    EXPECT_EQ(layerSymbol(ini, "Stations", 0, {}).Legend, "Ours");
    EXPECT_TRUE(writeLayerQuery(ini, "Q", &why)) << why.toStdString();
}

TEST(BoreholeSymbols, AConfigurationThatAlreadyHoldsTheProjectsFilterIsNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString boreholes = dir.filePath("boreholes.ttkls.ini"), samples = dir.filePath("samples.ttkls.ini");
    ASSERT_TRUE(QFile::copy(QString(TAVO_TEST_DIR) + "/workspace/data/boreholes_three.ttkls.ini", boreholes));
    QFile::setPermissions(boreholes, QFile::ReadOwner | QFile::WriteOwner);
    {
        QFile f(samples);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TatukGIS Layer]\nLegend=Samples\n");
    }
    const auto symbols = loadBoreholeSymbols(boreholes);
    // Both files are set back to this fixed time before each call; a changed modification time
    // then shows that a call wrote.
    const QDateTime long_ago(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const auto age = [&](const QString& path) {
        QFile f(path);
        // If the file cannot be opened this gives a null time, which differs from long_ago and so
        // counts as written.
        return f.open(QIODevice::ReadWrite) ? f.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    };
    const auto makeOld = [&](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
    };
    QString why;
    struct Case {
        const char* project;
        bool written;
    } cases[] = {{"P1", true}, {"P1", false}, {"P2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        // The times are reset every round, or a write from an earlier round would look like one
        // from this round.
        makeOld(boreholes);
        makeOld(samples);
        ASSERT_TRUE(writeBoreholeQueries(boreholes, c.project, symbols, &why)) << why.toStdString();
        ASSERT_TRUE(writeLayerQuery(samples, c.project, &why)) << why.toStdString();
        EXPECT_EQ(age(boreholes) != long_ago, c.written);
        EXPECT_EQ(age(samples) != long_ago, c.written);
        EXPECT_EQ(IniFile(samples).readString("TatukGIS Layer", "Query", ""), projectQuery(c.project));
        // The borehole file keeps its full filter even when it is not rewritten.
        EXPECT_EQ(IniFile(boreholes).readString("TatukGIS Layer 95", "Query", ""),
                  projectQuery(c.project) + " AND Symbol=125");
    }
}

TEST(ProjectMapTree, ListsSamplesAboveStationsInTextOrderWithKeysApartFromTexts)
{
    QTemporaryDir dir;
    MapProject p(dir.path(), "P1");
    // The name is shown as given, markup included.
    p.addStation("4_2", 0, 0, "Zeta <b>creek</b>");
    // An empty name shows the StationID instead.
    p.addStation("4_1", 0, 0, "");  // no name: its StationID
    // Day number 0 stands for no sample date here; the tree then omits that detail line.
    p.addSample("4_7", 0, 0, "", 0);
    p.addSample("4_3", 0, 0, "A-1", toDayNumber(QDate(2026, 3, 4)));
    // The groups sort by text, so "Samples" comes before "Stations".
    const auto tree = objectTree(p.project);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].Text, "Samples");
    EXPECT_EQ(tree[1].Text, "Stations");
    const MapTreeNode& stations = tree[1];
    ASSERT_EQ(stations.Children.size(), 2u);
    // Children sort by the shown text, not by key: "4_1" comes before "Zeta …", though key 4_2 is
    // on the second node.
    EXPECT_EQ(stations.Children[0].Text, "4_1");
    EXPECT_EQ(stations.Children[1].Text, "Zeta <b>creek</b>");
    EXPECT_EQ(stations.Children[1].Key, "4_2");
    EXPECT_EQ(stations.Children[1].Type, MapTreeNode::Station);
    EXPECT_EQ(stations.Children[1].Children[0].Text, "Station ID: 4_2");
    EXPECT_EQ(stations.Children[1].Children[1].Text, "Type: Soil");

    const MapTreeNode& samples = tree[0];
    EXPECT_EQ(samples.Children[0].Text, "4_7");
    ASSERT_EQ(samples.Children[0].Children.size(), 2u);  // no sample date, no line for it
    EXPECT_EQ(samples.Children[1].Text, "A-1");
    EXPECT_EQ(samples.Children[1].Key, "4_3");
    ASSERT_EQ(samples.Children[1].Children.size(), 3u);
    // Detail lines sort by text too, so USID comes last, after Media and Sample Date.
    EXPECT_EQ(samples.Children[1].Children[2].Text,
              "USID: 4_3");  // detail lines in text order too: Media, Sample Date, USID
    EXPECT_EQ(samples.Children[1].Children[1].Text,
              "Sample Date: " + shortDateText(QDate(2026, 3, 4)));
}

TEST(ProjectMapTree, RecordsTheUserMayNotOpenAreNamedOnlyThereAndInTheInformationWindow)
{
    QTemporaryDir dir;
    MapProject p(dir.path(), "P1");
    p.addStation("4_2", 0, 0, "Zeta");
    p.addStation("4_1", 0, 0, "Alpha");
    p.addSample("4_7", 0, 0, "", 0);
    p.addSample("4_3", 0, 0, "A-1", toDayNumber(QDate(2026, 3, 4)));
    ClosedRecords closed;
    // A record is closed when its key is listed; 4_1 is not, so it stays open.
    closed.Stations = {"4_2"};
    closed.Samples = {"4_7", "4_3"};
    const auto tree = objectTree(p.project, &closed);
    const MapTreeNode& stations = tree[1];
    ASSERT_EQ(stations.Children.size(), 2u);
    EXPECT_EQ(stations.Children[0].Text, "Alpha");
    EXPECT_EQ(stations.Children[0].Children.size(), 2u);
    // A closed record keeps its usual text and key, with " (restricted)" added.
    EXPECT_EQ(stations.Children[1].Text, "Zeta (restricted)");
    EXPECT_EQ(stations.Children[1].Key, "4_2");
    // A closed node has no detail children, so nothing but its name is shown.
    EXPECT_TRUE(stations.Children[1].Children.empty());  // no StationID, no media
    const MapTreeNode& samples = tree[0];
    ASSERT_EQ(samples.Children.size(), 2u);
    EXPECT_EQ(samples.Children[0].Text, "4_7 (restricted)");  // no number: its key
    EXPECT_EQ(samples.Children[1].Text, "A-1 (restricted)");
    for (const MapTreeNode& n : samples.Children) EXPECT_TRUE(n.Children.empty()) << n.Text.toStdString();
    // objectTreeRecord builds the node for one record and marks it the same way the full tree
    // does.
    EXPECT_EQ(objectTreeRecord(p.project, MapTreeNode::Sample, "4_3", &closed)->Text, "A-1 (restricted)");
    // Rights that could not be read close everything.
    ClosedRecords unread;
    // All closes every station and sample, whatever the lists hold.
    unread.All = true;
    EXPECT_EQ(objectTreeRecord(p.project, MapTreeNode::Station, "4_1", &unread)->Text, "Alpha (restricted)");

    // The information window: every field of an open record, the number only
    // of a closed one; boreholes are nobody's record.
    const std::vector<std::pair<QString, QString>> sample = {
        {"ProjectID", "P1"}, {"USID", "4_3"}, {"MediaType", "Groundwater"}, {"SampleNumber", "A-1"}, {"X", "1"}};
    // For a closed sample only the number field is returned, marked restricted; the other fields,
    // coordinates included, are dropped.
    EXPECT_EQ(identifiedFields(MapLayerKind::Samples, sample, &closed),
              (std::vector<std::pair<QString, QString>>{{"SampleNumber", "A-1 (restricted)"}}));
    ClosedRecords none;
    EXPECT_EQ(identifiedFields(MapLayerKind::Samples, sample, &none), sample);
    const std::vector<std::pair<QString, QString>> station = {
        {"ProjectID", "P1"}, {"StationID", "4_2"}, {"MediaType", "Soil"}, {"StationName", "Zeta"}};
    EXPECT_EQ(identifiedFields(MapLayerKind::Stations, station, &closed),
              (std::vector<std::pair<QString, QString>>{{"StationName", "Zeta (restricted)"}}));
    const std::vector<std::pair<QString, QString>> boring = {{"UWID", "4_2"}, {"Name", "Well"}};
    // Boreholes come back unchanged even with everything closed.
    EXPECT_EQ(identifiedFields(MapLayerKind::Boreholes, boring, &unread), boring);
}

TEST(ProjectMapReadout, LocalPointsInMapUnitsAndGeographicPointsInDegreesMinutesSeconds)
{
    const QString deg(QChar(0xB0));
    struct Case {
        double x, y;
        bool local;
        QString want;
    } cases[] = {
        {12.5, 3, true, " X: 12.5  Y:3"},
        {-0.004, 1234.567, true, " X: 0  Y:1234.57"},
        {-75.25, 45.5, false, " 45" + deg + "30'0.00\" N  75" + deg + "15'0.00\" W"},
        {10, 0, false, " 0" + deg + "0'0.00\" S  10" + deg + "0'0.00\" E"},        // the equator is south
        {0, 1, false, " 1" + deg + "0'0.00\" N  0" + deg + "0'0.00\" W"},         // the prime meridian is west
        {0, 1 + 59.996 / 3600, false, " 1" + deg + "0'60.00\" N  0" + deg + "0'0.00\" W"},  // no carry
    };
    for (const Case& c : cases) EXPECT_EQ(coordinateReadout(c.x, c.y, c.local), c.want) << c.want.toStdString();
    {
        // The read-out's numbers in the user's form.
        const test::DefaultLocale german("de_DE");
        EXPECT_EQ(coordinateReadout(12.5, 1234.567, true), " X: 12,5  Y:1234,57");
        EXPECT_EQ(coordinateReadout(-75.25, 45.5 + 1.5 / 3600, false),
                  " 45" + deg + "30'1,50\" N  75" + deg + "15'0,00\" W");
    }

    TAVO_Project h;
    // A default project reads as degrees. The status text switches it to feet, and LocalUnits 1
    // switches that to metres.
    EXPECT_EQ(mapUnitsText(h), " Map Units: Degrees");
    h.Status = "Active - Unknown Reference";
    EXPECT_EQ(mapUnitsText(h), " Map Units: Feet");
    h.LocalUnits = 1;
    EXPECT_EQ(mapUnitsText(h), " Map Units: Meters");
}

}  // namespace
}  // namespace tavo::test

namespace tavo::test {
namespace {

// The first result field says whether the command is shown, which happens only in the map view.
// The second says whether it can be used: levels 0 and 2 with a project open can, while level 3,
// level -1 or a closed project cannot.
TEST(LocateOnMap, ShownWithTheMapInFrontAndUsableByThoseWhoMaySave)
{
    struct Case {
        CommandState state;
        CommandAvailability want;
    } cases[] = {
        {{0, true, kViewMap}, {true, true}},
        {{2, true, kViewMap}, {true, true}},
        {{3, true, kViewMap}, {true, false}},   // a guest saves nothing
        {{-1, true, kViewMap}, {true, false}},  // nobody logged in
        {{0, false, kViewMap}, {true, false}},
        {{0, true, kViewStations}, {false, false}},
        {{0, true, kViewTasks}, {false, false}},
    };
    // The trace prints the three state fields, since the cases differ only in those.
    for (const Case& c : cases)
        EXPECT_EQ(locateOnMapAvailability(c.state), c.want)
            << c.state.AccessLevel << " " << c.state.ProjectOpen << " " << c.state.CurrentView;
}

}  // namespace
}  // namespace tavo::test
