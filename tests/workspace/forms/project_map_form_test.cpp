// The map window with a real layer store: showing a project, identify into
// the information window, the placing and pick modes (the waiting editor a
// stand-in), new shapes shown at once, the tree and the compass.

#include "workspace/forms/ProjectMapForm.h"

#include "platform/gui/map/MapCanvas.h"
#include "platform/gui/map/MapLegend.h"
#include "workspace/ProjectMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapFixture.h"
#include "workspace/RecordPoints.h"
#include "workspace/forms/InfoForm.h"
#include "platform/db/Schema.h"
#include "platform/ini/IniFile.h"
#include "support/GatedWrites.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QDial>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QAbstractItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>

namespace tavo::test {
namespace {

class MapFormTest : public MapFolderTest {
protected:
    void SetUp() override
    {
        ensureApplication();
        MapFolderTest::SetUp();
        ctx.Prefs.Database = folder;
        ctx.Prefs.DisplayPrompts = false;
    }

    // Opens a project with two stations, a sample and a borehole, its shapes
    // written as an import writes them, and shows it.
    void open(const QString& status = "Active")
    {
        TAVO_Project h;
        h.ProjectID = "P1";
        h.Status = status;
        h.MinX = 0;
        h.MaxX = 100;
        h.MinY = 0;
        h.MaxY = 50;
        ctx.CurrentHeader = h;
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, folder, h);
        Project& p = *ctx.ActiveProject;
        const auto station = [&](const QString& id, double x, double y) {
            SAMPLESPACE::TStationData d;
            d.StationID = id;
            d.Name = "Station " + id;
            d.XCoord = x;
            d.YCoord = y;
            p.Stations.AddStation(d);
        };
        station("4_1", 20, 20);
        station("4_2", 80, 40);
        SAMPLESPACE::TSampleData s;
        s.USID = "4_1";
        s.XCoord = 50;
        s.YCoord = 10;
        p.Samples.AddSample(s);
        TAVOBorehole b;
        b.BoreholeID = "BH-1";
        b.MapXCoord = 60;
        b.MapYCoord = 30;
        b.WellSymbol = 37;
        ProjectShapes shapes = projectShapes(p, h.ProjectID);
        shapes.Boreholes.push_back(boreholeShape(b, h.ProjectID));
        ASSERT_TRUE(addProjectShapes(folder, h, shapes).Ok);
        ctx.ProjectOpen = true;
        form.resize(900, 600);
        form.show();
        form.ProjectHeader = h;
        form.ShowProject();
        QApplication::processEvents();
    }

    QPointF pixelOf(double x, double y) const { return form.MapControl->toPixel({x, y}); }
    QAbstractItemModel* tree() const { return form.ObjectTree->model(); }
    // The tree's entry at a path of rows, each level above it opened as a
    // user opens it.
    QModelIndex entry(std::initializer_list<int> rows) const
    {
        QModelIndex at;
        for (int r : rows) {
            if (at.isValid()) form.ObjectTree->expand(at);
            at = tree()->index(r, 0, at);
        }
        return at;
    }
    // The entries reading text anywhere in the tree, its roots opened.
    int entriesReading(const QString& text) const
    {
        for (int r = 0; r < tree()->rowCount(); ++r) form.ObjectTree->expand(tree()->index(r, 0));
        return int(tree()->match(tree()->index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly | Qt::MatchRecursive)
                       .size());
    }
    // The texts of the entries under parent, in their order.
    std::vector<QString> textsUnder(const QModelIndex& parent) const
    {
        std::vector<QString> texts;
        for (int r = 0; r < tree()->rowCount(parent); ++r) texts.push_back(tree()->index(r, 0, parent).data().toString());
        return texts;
    }
    QString panel(int i) const { return form.StatusPanels[i]->text(); }

    struct AppFirst {
        AppFirst() { ensureApplication(); }
    } appFirst;  // widgets need the application object
    AppContext ctx;
    RecordingPrompt prompt;
    TfrmInfo info;
    TProjectMapForm form{ctx};
};

// The legend lists the layers and, under the borehole layer, every section
// of its configuration in order, each with its box, used by a point or not.
// The stand-in for codes the configuration lacks is listed only when used.
TEST_F(MapFormTest, TheLegendListsEverySectionOfTheBoreholeLayer)
{
    open();
    const auto sections = [this] {
        std::vector<QString> layers, under;
        for (int i = 0; i < form.TOCControl->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* top = form.TOCControl->topLevelItem(i);
            layers.push_back(top->text(0));
            if (top->text(0) != "Borings/Wells") continue;
            for (int k = 0; k < top->childCount(); ++k) {
                under.push_back(top->child(k)->text(0));
                EXPECT_EQ(top->child(k)->checkState(0), Qt::Checked);
            }
        }
        EXPECT_EQ(layers.size(), 3u);
        return under;
    };
    const std::vector<SBorehole_Symbols> table = loadBoreholeSymbols(folder + "/boreholes.ttkls.ini");
    ASSERT_GT(table.size(), 12u);
    std::vector<QString> want;
    for (const SBorehole_Symbols& s : table) want.push_back(s.Legend);
    EXPECT_EQ(sections(), want);
    EXPECT_EQ(sections()[6], "Water well");

    // A point of a code the configuration does not hold adds its stand-in.
    TAVOBorehole b;
    b.BoreholeID = "BH-2";
    b.MapXCoord = 10;
    b.MapYCoord = 10;
    b.WellSymbol = 250;
    ProjectShapes more;
    more.Boreholes.push_back(boreholeShape(b, "P1"));
    ASSERT_TRUE(addProjectShapes(folder, ctx.CurrentHeader, more).Ok);
    form.ShowProject();
    want.push_back("Other symbol code");
    EXPECT_EQ(sections(), want);
}

TEST_F(MapFormTest, AGeoreferencedAndALocalProjectShowTheirLayersScaleAndUnits)
{
    open();
    EXPECT_EQ(form.windowTitle(), "Project: P1");
    EXPECT_EQ(panel(0), " Map Units: Degrees");
    ASSERT_TRUE(form.MapControl->layer("Stations"));
    EXPECT_EQ(form.MapControl->layer("Stations")->Features.size(), 2u);
    EXPECT_EQ(form.MapControl->layer("Samples")->Features.size(), 1u);
    const map::PointLayer* bh = form.MapControl->layer("Borings/Wells");
    ASSERT_TRUE(bh);
    ASSERT_EQ(bh->Features.size(), 1u);
    EXPECT_EQ(bh->Symbols[size_t(bh->Features[0].SymbolIndex)].Legend, "Water well");  // code 37
    // The viewer keeps the extent's proportions (2:1) inside the panel.
    ASSERT_TRUE(form.ViewerPlace);
    EXPECT_NEAR(double(form.ViewerPlace->Width) / form.ViewerPlace->Height, 2.0, 0.02);
    EXPECT_TRUE(prompt.records.empty());
    // The frame shows a sample's red symbol at its point, and white apart.
    const QImage frame = form.MapControl->renderImage();
    const QPoint sample = pixelOf(50, 10).toPoint();
    EXPECT_EQ(frame.pixelColor(sample).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(sample + QPoint(30, 0)).rgb(), qRgb(255, 255, 255));
    form.MapControl->setLayerVisible("Samples", false);
    EXPECT_EQ(form.MapControl->renderImage().pixelColor(sample).rgb(), qRgb(255, 255, 255));
    form.MapControl->setLayerVisible("Samples", true);
    // The filter text is kept beside the layer.
    EXPECT_EQ(IniFile(file("stations.ttkls.ini")).readString("TatukGIS Layer", "Query", ""), "ProjectID = 'P1'");

    // The same ProjectID as a local project: the unreferenced layers, empty.
    form.ProjectHeader.Status = "Active - Unknown Reference";
    form.ProjectHeader.LocalUnits = 1;
    form.ShowProject();
    EXPECT_EQ(panel(0), " Map Units: Meters");
    EXPECT_TRUE(form.MapControl->layer("Stations")->Features.empty());
}

TEST_F(MapFormTest, AMissingLayerFileIsToldOnceAndTheRestIsShown)
{
    open();
    QFile::remove(file("samples.ttkls"));
    form.ShowProject();
    form.ShowProject();  // shown again: not told again
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, file("samples.ttkls") + " file does not exist.");
    EXPECT_EQ(prompt.records[0].caption, "Error: File Does Not Exist");
    EXPECT_FALSE(form.MapControl->layer("Samples"));
    EXPECT_TRUE(form.MapControl->layer("Stations"));
    EXPECT_EQ(tree()->rowCount(), 2);
}

TEST_F(MapFormTest, IdentifyShowsTheNearestPointWithinTenPixelsInTheInformationWindow)
{
    open();
    form.frmInfo = &info;
    form.SelectBtnClick();
    ASSERT_TRUE(info.isVisible());
    const QPointF station = pixelOf(20, 20);
    struct Case {
        QPointF offset;
        QString layer;
    } cases[] = {
        {{0, 0}, "Stations"},
        {{9.9, 0}, "Stations"},    // the edge of the tolerance
        {{0, -9.9}, "Stations"},
        {{10.1, 0}, ""},           // just outside it
        {{7.1, 7.1}, ""},          // diagonally beyond 10 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y());
        form.MapControlMouseDown(form.MapControl->toMap(station + c.offset), Qt::LeftButton);
        EXPECT_EQ(info.ShownLayer, c.layer);
    }
    form.MapControlMouseDown(form.MapControl->toMap(pixelOf(50, 10)), Qt::LeftButton);
    EXPECT_EQ(info.ShownLayer, "Samples");
    const auto has = [&](const QString& name, const QString& value) {
        for (const auto& [n, v] : info.ShownFields)
            if (n == name) return v == value;
        return false;
    };
    EXPECT_TRUE(has("USID", "4_1"));
    EXPECT_TRUE(has("ProjectID", "P1"));

    // A hidden layer is not identified; neither is anything with the zoom tool.
    form.MapControl->setLayerVisible("Samples", false);
    form.MapControlMouseDown(form.MapControl->toMap(pixelOf(50, 10)), Qt::LeftButton);
    EXPECT_EQ(info.ShownLayer, "");
    form.ZoomBtnClick();
    form.MapControlMouseDown(form.MapControl->toMap(station), Qt::LeftButton);
    EXPECT_EQ(info.ShownLayer, "");
}

TEST_F(MapFormTest, AMeasuredDistanceShowsInTheUsersNumberForm)
{
    const test::DefaultLocale german("de_DE");
    open();
    form.MeasureBtnClick();
    for (const QPointF& at : {pixelOf(20, 20), pixelOf(50, 10)})
        QTest::mouseClick(form.MapControl->viewport(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(QRegularExpression("^ Distance: \\d+,\\d\\d km$").match(panel(2)).hasMatch())
        << panel(2).toStdString();
}

// A sample that the user may not open stays drawn, but the tree and the
// information window name it only.
TEST_F(MapFormTest, ARecordTheUserMayNotOpenIsNamedOnlyInTheTreeAndTheInformationWindow)
{
    QTemporaryDir stored;
    ctx.ProjectDatabase.open(makeDatabase(stored, db::SchemaKind::Project));
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, RestrictionType, "
                                "RestrictionLevel) VALUES ('P1', '4_1', 1, 'Level', 'Administrator')");
    ctx.PersonnelID = 4;
    ctx.AccessLevel = 2;
    open();
    EXPECT_EQ(entriesReading("4_1 (restricted)"), 1);
    EXPECT_EQ(entriesReading("USID: 4_1"), 0);
    const QModelIndex sample = entry({0, 0});
    form.ObjectTree->expand(sample);
    EXPECT_EQ(tree()->rowCount(sample), 0);  // no detail lines
    EXPECT_EQ(entriesReading("Station 4_1"), 1);  // open records as before

    form.frmInfo = &info;
    form.SelectBtnClick();
    form.MapControlMouseDown(form.MapControl->toMap(pixelOf(50, 10)), Qt::LeftButton);
    EXPECT_EQ(info.ShownLayer, "Samples");  // the point is there
    EXPECT_EQ(info.ShownFields, (std::vector<std::pair<QString, QString>>{{"SampleNumber", "4_1 (restricted)"}}));

    // An Administrator sees all of it.
    ctx.AccessLevel = 0;
    form.MapControlMouseDown(form.MapControl->toMap(pixelOf(50, 10)), Qt::LeftButton);
    EXPECT_GT(info.ShownFields.size(), 1u);
    form.FillObjectTree();
    EXPECT_EQ(entriesReading("4_1 (restricted)"), 0);
    EXPECT_EQ(entriesReading("4_1"), 1);
}

// Showing the project draws its points without asking about access: rights
// that cannot be read are told only when the tree first lists its records,
// which are then all named only. Rights stored later are followed.
TEST_F(MapFormTest, TheFirstFrameWaitsOnNoAccessRightsAndTheTreeDecidesWhenItLists)
{
    QTemporaryDir stored;
    ctx.ProjectDatabase.open(makeDatabase(stored, db::SchemaKind::Project));
    ctx.ProjectDatabase.execute("ALTER TABLE TA_SampleAccessPersonnel RENAME TO Kept");
    ctx.PersonnelID = 4;
    ctx.AccessLevel = 2;
    open();
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(form.MapControl->layer("Samples")->Features.size(), 1u);
    EXPECT_EQ(entriesReading("4_1 (restricted)"), 1);
    EXPECT_EQ(prompt.records.size(), 1u);

    ctx.ProjectDatabase.execute("ALTER TABLE Kept RENAME TO TA_SampleAccessPersonnel");
    form.FillObjectTree();
    EXPECT_EQ(entriesReading("4_1 (restricted)"), 0);
    EXPECT_EQ(entriesReading("4_1"), 1);
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, RestrictionType, "
                                "RestrictionLevel) VALUES ('P1', '4_1', 1, 'Level', 'Administrator')");
    form.RefreshObjectTreeEntry(MapTreeNode::Sample, "4_1");
    EXPECT_EQ(entriesReading("4_1 (restricted)"), 1);
    EXPECT_EQ(prompt.records.size(), 1u);
}

TEST_F(MapFormTest, APickHandsTheClickedPointToTheWaitingEditorAndEscCancelsIt)
{
    open();
    // The waiting editor's stand-in.
    std::vector<QPointF> resumed;
    int cancelled = 0, newStations = 0;
    form.ResumeTaskStationLocation = [&](double x, double y) { resumed.emplace_back(x, y); };
    form.ResumeTaskSampleLocation = [&](double x, double y) { resumed.emplace_back(-x, -y); };
    form.PickCancelled = [&] { ++cancelled; };
    form.NewStation = [&](double, double) { ++newStations; };
    int stateChanges = 0;
    form.PickStateChanged = [&] { ++stateChanges; };

    ctx.Prefs.DisplayPrompts = true;
    form.BeginPickStationLocation();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Click on the location of the station on the map.");
    EXPECT_EQ(prompt.records[0].caption, "Select Station Location");
    EXPECT_EQ(panel(2), " Click on the location of the station on the map.");
    EXPECT_TRUE(form.PickPending());

    form.MapControlMouseDown({30, 30}, Qt::RightButton);  // nothing
    QApplication::processEvents();
    EXPECT_TRUE(form.PickStationMode);
    EXPECT_TRUE(resumed.empty());

    // With a placing mode on as well, the click places and the pick stays.
    form.TogglePlaceStationMode();
    EXPECT_EQ(prompt.records.back().text, "Click on the location of the sampling station on the map.");
    EXPECT_EQ(prompt.records.back().caption, "New Sampling Station");
    EXPECT_EQ(panel(2), " Click on the location of the sampling station on the map.");
    form.MapControlMouseDown({30, 30}, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(newStations, 1);
    EXPECT_TRUE(form.PickStationMode);
    form.TogglePlaceStationMode();  // off again
    EXPECT_FALSE(form.PlaceStationMode);
    EXPECT_EQ(panel(2), "");

    form.MapControlMouseDown({31.5, 32.5}, Qt::LeftButton);
    EXPECT_TRUE(resumed.empty());  // the editor comes back after the click handler
    QApplication::processEvents();
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed[0], QPointF(31.5, 32.5));
    EXPECT_FALSE(form.PickPending());
    EXPECT_EQ(panel(2), "");

    // Esc: no point, the editor shows again, nothing is created.
    ctx.Prefs.DisplayPrompts = false;
    form.BeginPickSampleLocation();
    EXPECT_EQ(panel(2), " Click on the location of the sample on the map.");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.ObjectTree, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(resumed.size(), 1u);
    EXPECT_FALSE(form.PickPending());
    EXPECT_EQ(stateChanges, 6);  // each begin and end, and after each resume
}

TEST_F(MapFormTest, TheWaitingTaskEditorGetsEachPointAndAsksForTheNext)
{
    open();
    struct Editor : PickingEditor {
        std::vector<QString>* log;
        std::vector<PickRequest> next{PickRequest::Sample, PickRequest::None};
        PickRequest resume(PickRequest picked, double x, double y) override
        {
            log->push_back(QString("%1 %2,%3").arg(int(picked)).arg(x).arg(y));
            return take();
        }
        PickRequest resumeWithoutPoint() override
        {
            log->push_back("cancelled");
            return take();
        }
        PickRequest take()
        {
            const PickRequest r = next.front();
            next.erase(next.begin());
            return r;
        }
    };
    std::vector<QString> log;
    auto editor = std::make_unique<Editor>();
    editor->log = &log;
    form.TaskPick.start(std::move(editor), PickRequest::Station);
    EXPECT_TRUE(form.PickStationMode);
    form.MapControlMouseDown({12, 34}, Qt::LeftButton);
    EXPECT_TRUE(form.PickPending());  // until the editor has its point
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<QString>{"1 12,34"}));
    EXPECT_TRUE(form.PickSampleMode);  // it asked for a sample next
    form.CancelPick();
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<QString>{"1 12,34", "cancelled"}));
    EXPECT_FALSE(form.PickPending());
    EXPECT_FALSE(form.TaskPick.editor());
}

TEST_F(MapFormTest, NewAndEditedShapesShowAtOnceAndDeletedOnesGo)
{
    open();
    form.PlaceStationMode = true;
    SAMPLESPACE::TStationData d;
    d.StationID = "4_3";
    d.Name = "New one";
    d.XCoord = 10;
    d.YCoord = 45;
    ctx.ActiveProject->Stations.AddStation(d);
    ASSERT_TRUE(form.AddStationShape("4_3"));
    EXPECT_FALSE(form.PlaceStationMode);
    EXPECT_EQ(form.MapControl->layer("Stations")->Features.size(), 3u);
    EXPECT_TRUE(form.MapControl->identify({10, 45}));
    EXPECT_EQ(entriesReading("New one"), 1);

    d.XCoord = 90;
    ctx.ActiveProject->Stations.FindStation("4_3")->SetData(d);
    ASSERT_TRUE(form.UpdateStationShape("4_3"));
    const auto hit = form.MapControl->identify({90, 45});
    ASSERT_TRUE(hit);
    EXPECT_EQ(form.MapControl->layer("Stations")->Features[size_t(hit->Feature)].Key, "4_3");

    ASSERT_EQ(form.DeleteSampleShape("4_1"), QString());
    EXPECT_TRUE(form.MapControl->layer("Samples")->Features.empty());
    EXPECT_EQ(rows("stations", "P1"), 3);

    // No record of that id: no shape, the placing mode still ends.
    form.PlaceSampleMode = true;
    EXPECT_FALSE(form.AddSampleShape("nope"));
    EXPECT_FALSE(form.PlaceSampleMode);
    EXPECT_TRUE(prompt.records.empty());
}

// An editor's save writes its record's point and the map shows it at once,
// without waiting for the editor to close.
TEST_F(MapFormTest, APointWrittenByASaveShowsAtOnceWithItsEntry)
{
    open();
    SAMPLESPACE::TSampleData s;
    s.USID = "4_2";
    s.SampleNumber = "A-1";
    s.XCoord = 30;
    s.YCoord = 30;
    ctx.ActiveProject->Samples.AddSample(s);
    EXPECT_EQ(storeSamplePoint(ctx, *ctx.ActiveProject->Samples.FindSample("4_2")), "");
    const auto hit = form.MapControl->identify({30, 30});
    ASSERT_TRUE(hit);
    EXPECT_EQ(form.MapControl->layer("Samples")->Features[size_t(hit->Feature)].Key, "4_2");
    form.ObjectTree->expand(entry({0}));
    EXPECT_EQ(textsUnder(entry({0})), (std::vector<QString>{"4_1", "A-1"}));
    // The editor's close then finds it in step: still one point.
    ASSERT_TRUE(form.AddSampleShape("4_2"));
    EXPECT_EQ(rows("samples", "P1"), 2);
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(MapFormTest, DoubleClicksOpenStationsAndSamplesOnlyFromTheirRecords)
{
    open();
    std::vector<QString> opened;
    form.OpenStation = [&](const QString& id) { opened.push_back("station " + id); };
    form.OpenSample = [&](const QString& id) { opened.push_back("sample " + id); };

    for (const QPointF& at : {QPointF(80, 40), QPointF(50, 10), QPointF(60, 30)}) {  // station, sample, borehole
        form.LastMapPoint = at;
        form.MapControlDblClick();
    }
    QApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<QString>{"station 4_2", "sample 4_1"}));

    opened.clear();
    const auto click = [&](const QModelIndex& item) {
        ASSERT_TRUE(item.isValid());
        form.ObjectTree->setCurrentIndex(item);
        form.ObjectTreeDblClick();
        QApplication::processEvents();
    };
    ASSERT_EQ(entry({0}).data().toString(), "Samples");
    ASSERT_EQ(entry({1}).data().toString(), "Stations");
    const QModelIndex first = entry({1, 0});
    EXPECT_EQ(tree()->rowCount(first), 0);  // its detail lines are made on opening
    form.ObjectTree->expand(first);
    ASSERT_EQ(tree()->rowCount(first), 2);
    EXPECT_EQ(entry({1, 0, 0}).data().toString(), "Station ID: 4_1");
    click(entry({1}));        // a root
    click(entry({1, 0, 0}));  // a detail line
    click(entry({1, 1}));     // "Station 4_2"
    click(entry({0, 0}));
    ctx.ProjectOpen = false;  // closed: the tree's entries open nothing
    click(entry({1, 0}));
    EXPECT_EQ(opened, (std::vector<QString>{"station 4_2", "sample 4_1"}));
}

TEST_F(MapFormTest, ASavedRecordMovesItsOwnEntryAndTheOpenedEntriesStayOpen)
{
    // A project database, so that a record can be deleted.
    db::createDatabase(file("P1.db"), db::SchemaKind::Project);
    ctx.ProjectDatabase.open(file("P1.db"));
    open();
    const QModelIndex stations = entry({1});
    form.ObjectTree->expand(stations);
    const QPersistentModelIndex second = entry({1, 1});
    form.ObjectTree->expand(second);
    ASSERT_EQ(textsUnder(stations), (std::vector<QString>{"Station 4_1", "Station 4_2"}));

    SAMPLESPACE::TStationData d;
    d.StationID = "4_3";
    d.Name = "station 3";  // letter case does not count in the order
    d.XCoord = 10;
    d.YCoord = 45;
    ctx.ActiveProject->Stations.AddStation(d);
    ASSERT_TRUE(form.AddStationShape("4_3"));
    EXPECT_EQ(textsUnder(stations), (std::vector<QString>{"station 3", "Station 4_1", "Station 4_2"}));

    // Renamed: the entry follows its new text, and opens with its new lines.
    d = ctx.ActiveProject->Stations.FindStation("4_1")->GetData();
    d.Name = "";
    d.MediaType = "Soil";
    ctx.ActiveProject->Stations.FindStation("4_1")->SetData(d);
    ASSERT_TRUE(form.UpdateStationShape("4_1"));
    EXPECT_EQ(textsUnder(stations), (std::vector<QString>{"4_1", "station 3", "Station 4_2"}));
    form.ObjectTree->expand(entry({1, 0}));
    EXPECT_EQ(textsUnder(entry({1, 0})), (std::vector<QString>{"Station ID: 4_1", "Type: Soil"}));

    // Deleted with its record: the entry goes.
    ASSERT_TRUE(test::deleteFrom(ctx.ActiveProject->Stations, "4_3"));
    ASSERT_EQ(form.DeleteStationShape("4_3"), QString());
    EXPECT_EQ(textsUnder(stations), (std::vector<QString>{"4_1", "Station 4_2"}));

    // The entry opened before the changes is still open, under its text.
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(second.data().toString(), "Station 4_2");
    EXPECT_TRUE(form.ObjectTree->isExpanded(second));
    EXPECT_EQ(tree()->rowCount(second), 2);

    // A root opened only after a change shows the records as they are.
    SAMPLESPACE::TSampleData s;
    s.USID = "4_2";
    s.SampleNumber = "A-1";
    s.XCoord = 30;
    s.YCoord = 30;
    ctx.ActiveProject->Samples.AddSample(s);
    ASSERT_TRUE(form.AddSampleShape("4_2"));
    EXPECT_EQ(tree()->rowCount(entry({0})), 0);
    form.ObjectTree->expand(entry({0}));
    EXPECT_EQ(textsUnder(entry({0})), (std::vector<QString>{"4_1", "A-1"}));
}

TEST_F(MapFormTest, TheCompassTurnsTheMapAndItsDoubleClickTurnsItBack)
{
    open();
    form.CompassSlider->setValue(90);
    EXPECT_EQ(form.Compass->value(), 90);
    EXPECT_DOUBLE_EQ(form.MapControl->rotationDegrees(), -90);
    // Map north now points to the right of the screen.
    const QPointF c = form.MapControl->toPixel(form.MapControl->view().centre());
    const QPointF n = form.MapControl->toPixel(form.MapControl->view().centre() + QPointF(0, 1));
    EXPECT_GT(n.x(), c.x());
    form.CompassSliderDblClick();
    EXPECT_EQ(form.Compass->value(), 0);
    EXPECT_DOUBLE_EQ(form.MapControl->rotationDegrees(), 0);

    // Wheel steps: 1.25 one way, 0.8 the other, back to the same scale.
    const double zoom = form.MapControl->zoom();
    form.MapControl->zoomBy(1.25, QPointF(30, 40));
    form.MapControl->zoomBy(0.8, QPointF(30, 40));
    EXPECT_NEAR(form.MapControl->zoom(), zoom, 1e-9);
    form.ZoomInBtnClick();
    EXPECT_NEAR(form.MapControl->zoom(), 2 * zoom, 1e-9);
    form.FullExtentBtnClick();
    EXPECT_NEAR(form.MapControl->zoom(), zoom, 1e-9);
}

TEST_F(MapFormTest, AWheelStepZoomsInThreeStepsAboutThePointUnderTheMouse)
{
    open();
    map::MapCanvas* map = form.MapControl;
    const QPointF at(130, 90);
    struct Case {
        int delta;
        double factor;
    } cases[] = {{-120, 1.25}, {120, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        const double before = map->zoom();
        const QPointF under = map->toMap(at);
        std::vector<double> seen;
        QObject::connect(map, &map::MapCanvas::viewChanged, map, [&] { seen.push_back(map->zoom()); });
        QWheelEvent wheel(at, map->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(map->viewport(), &wheel);
        EXPECT_TRUE(map->zoomAnimating());
        QTRY_VERIFY_WITH_TIMEOUT(!map->zoomAnimating(), 2000);
        QObject::disconnect(map, &map::MapCanvas::viewChanged, map, nullptr);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_GT(std::abs(seen[0] - before), 0);
        EXPECT_NEAR(seen[2], before * c.factor, before * 1e-9);
        const QPointF still = map->toMap(at);
        EXPECT_NEAR(still.x(), under.x(), 1e-9);
        EXPECT_NEAR(still.y(), under.y(), 1e-9);
    }
    // A second step while the first still runs finishes the first.
    const double before = map->zoom();
    map->animateZoomBy(1.25, at);
    map->animateZoomBy(1.25, at);
    map->finishZoomAnimation();
    EXPECT_NEAR(map->zoom(), before * 1.25 * 1.25, before * 1e-9);
}

TEST_F(MapFormTest, StationsLieAboveSamplesAndTheTreeShowsTheMapsSymbols)
{
    open();
    const auto names = form.MapControl->layerNames();
    const auto at = [&](const QString& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    ASSERT_EQ(names.size(), 3u);
    EXPECT_GT(at("Stations"), at("Samples"));  // drawn later, so on top

    // A station and a sample at one point: the click finds the station.
    SAMPLESPACE::TSampleData s;
    s.USID = "4_2";
    s.XCoord = 20;
    s.YCoord = 20;
    ctx.ActiveProject->Samples.AddSample(s);
    ASSERT_TRUE(form.AddSampleShape("4_2"));
    const auto hit = form.MapControl->identify({20, 20});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Layer, "Stations");

    // A layer that comes back (after a failed read) still goes under the stations.
    form.MapControl->removeLayer("Samples");
    form.OpenSamplesLayer();
    const auto again = form.MapControl->layerNames();
    EXPECT_LT(std::find(again.begin(), again.end(), "Samples") - again.begin(),
              std::find(again.begin(), again.end(), "Stations") - again.begin());

    // One colour per layer in the map and in its tree: the sample's is red
    // (the layer's colour value 255, red in the low byte).
    ASSERT_EQ(entry({0}).data().toString(), "Samples");
    const auto centre = [](const QModelIndex& i) {
        const QImage img = i.data(Qt::DecorationRole).value<QIcon>().pixmap(11, 11).toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(centre(entry({0, 0})), form.MapControl->layer("Samples")->Symbols[0].Color);
    EXPECT_EQ(centre(entry({1, 0})), form.MapControl->layer("Stations")->Symbols[0].Color);
    EXPECT_EQ(form.MapControl->layer("Samples")->Symbols[0].Color, 0xFF0000u);
}

}  // namespace
}  // namespace tavo::test
