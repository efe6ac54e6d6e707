// The map layers in their GeoPackage: what --prepare installs, the shapes
// written, updated and removed per project, the import's replacement, and
// what GDAL reads of it all.

#include "workspace/MapFixture.h"

#include "platform/ini/IniFile.h"
#include "platform/map/GeoPackage.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace tavo::test {
namespace {

using K = MapLayerKind;

// For each layer kind, in both the referenced (local false) and unreferenced (local true) forms,
// the layer file must parse, report its own kind and form, name the shared layers.gpkg as its
// store, and have a config file beside it.
TEST_F(MapFolderTest, PrepareInstallsTheLayerFilesAndStoreOnceAndKeepsWhatExists)
{
    for (bool local : {false, true})
        for (K kind : kAllMapLayers) {
            const QString path = mapLayerFilePath(folder, kind, local);
            MapResult why;
            // readLayerFile gives an empty result and fills why when it fails, so the assertion
            // streams why's text to show the reason.
            const auto src = readLayerFile(path, &why);
            ASSERT_TRUE(src) << why.Text.toStdString();
            EXPECT_EQ(src->Kind, kind);
            EXPECT_EQ(src->Local, local);
            // Every layer file names the same store file, so all of the layers live in one
            // GeoPackage.
            EXPECT_EQ(src->StoragePath, file("layers.gpkg"));
            EXPECT_TRUE(QFileInfo::exists(layerConfigPath(path))) << path.toStdString();
        }
    // A second run makes nothing and leaves an edited file alone.
    IniFile ini(file("stations.ttkls.ini"));
    // The edit is saved before the second prepare, so if prepareMapLayers rewrote existing config
    // files, the Legend read back below would no longer match.
    ini.writeString("TatukGIS Layer", "Legend", "Our stations");
    ini.save();
    EXPECT_TRUE(prepareMapLayers(folder).isEmpty());
    EXPECT_EQ(IniFile(file("stations.ttkls.ini")).readString("TatukGIS Layer", "Legend", ""), "Our stations");

    // GDAL sees the six layers, the referenced ones in WGS 84.
    const QString out = ogrinfo({file("layers.gpkg")});
    // The "1: " prefix pins stations as the first entry in ogrinfo's numbered listing; the other
    // names are matched without numbers, so their order is left open.
    for (const char* name : {"1: stations (Point)", "boreholes (Point)", "samples (Point)", "unreferencedstations (Point)",
                             "unreferencedsamples (Point)", "unreferencedboreholes (Point)"})
        EXPECT_TRUE(out.contains(name)) << name << "\n" << out.toStdString();
    // -so asks ogrinfo for a summary of the stations layer alone, which is where its spatial
    // reference is printed.
    const QString srs = ogrinfo({"-so", file("layers.gpkg"), "stations"});
    EXPECT_TRUE(srs.contains("WGS 84")) << srs.toStdString();
}

// Covers the failure paths: a removed layer file, five damaged layer files, the size bound, and a
// store that is not a database. Each must fail with a message and create nothing.
TEST_F(MapFolderTest, MissingAndDamagedLayerFilesAreToldAndNothingIsCreatedOverThem)
{
    MapProject p(folder, "P1");
    // Removing the layer file before the read lets the test check the exact "does not exist" text
    // and caption.
    QFile::remove(file("samples.ttkls"));
    std::vector<StoredShape> shapes;
    MapResult r = readProjectShapes(folder, p.header(), K::Samples, shapes);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Text, file("samples.ttkls") + " file does not exist.");
    EXPECT_EQ(r.Caption, "Error: File Does Not Exist");
    p.addSample("4_1", -75.5, 45.5);
    // The write fails as well, and the next check shows that addShape did not recreate the removed
    // layer file.
    EXPECT_FALSE(addShape(folder, p.header(), K::Samples, sampleShape(*p.project.Samples.GetSample(0), "P1"), 1).Ok);
    EXPECT_FALSE(QFileInfo::exists(file("samples.ttkls")));

    // Each case pairs the content of a damaged layer file with a phrase that the error text must
    // contain.
    struct Case {
        const char* content;
        const char* says;
    } damaged[] = {
        {"[Layer]\nStorage=layers.gpkg\n", "names no storage file or no table"},
        {"[Layer]\nStorage=../elsewhere.gpkg\nTable=stations\n", "must lie in the same folder"},
        {"[Layer]\nStorage=layers.gpkg\nTable=stations; DROP TABLE x\n", "bad table name"},
        {"[Layer]\nStorage=layers.gpkg\nTable=nosuchtable\n", "The layer table nosuchtable does not exist."},
        {"[Layer]\nStorage=notthere.gpkg\nTable=stations\n", "notthere.gpkg file does not exist."},
    };
    // Each pass overwrites stations.ttkls with Truncate, so only the current case's content is
    // read.
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.content);
        QFile f(file("stations.ttkls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        r = readProjectShapes(folder, p.header(), K::Stations, shapes);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Text.contains(c.says)) << r.Text.toStdString();
    }
    // The case that names notthere.gpkg must fail without creating that store file.
    EXPECT_FALSE(QFileInfo::exists(file("notthere.gpkg")));

    // A layer file is a few lines: one past the bound is refused unread, as
    // too large, however sound its lines; one at the bound is read.
    for (const qint64 size : {kMaxLayerFileBytes + 1, kMaxLayerFileBytes}) {
        // Starts from a sound three-line layer file that names the stations table. The two sizes
        // are tried over the bound first, then exactly at it, so length is the only difference
        // between them.
        QByteArray text = "[Layer]\nStorage=layers.gpkg\nTable=stations\n";
        while (text.size() < size) text += ";" + QByteArray(std::min<qint64>(79, size - text.size() - 1), 'x') + "\n";
        // The last filler line can overshoot by one byte. With 30 bytes left, min(79, 29) makes a
        // line of ";" plus 29 x's plus a newline, which is 31 bytes. Truncating drops that final
        // newline, so the file is exactly size bytes.
        text.truncate(size);
        QFile f(file("stations.ttkls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        MapResult why;
        const auto src = readLayerFile(file("stations.ttkls"), &why);
        // One byte over the bound gives the too-large message without reading the file. At the
        // bound, the file reads and still names stations despite the filler lines.
        if (size > kMaxLayerFileBytes) {
            EXPECT_FALSE(src);
            EXPECT_EQ(why.Text, file("stations.ttkls") + " is too large for a layer file (more than 64 KB): it is not read.");
            EXPECT_EQ(why.Caption, "Error: Damaged Layer");
        } else {
            ASSERT_TRUE(src) << why.Text.toStdString();
            EXPECT_EQ(src->Table, "stations");
        }
    }

    // A store that is not a GeoPackage.
    QFile::remove(file("layers.gpkg"));
    // The store is replaced by plain text. Opening it fails as a damaged layer, not as a missing
    // file.
    QFile junk(file("layers.gpkg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, not even close");
    junk.close();
    // Boreholes is read here because its layer file was never touched, so the failure can only
    // come from the store itself.
    r = readProjectShapes(folder, p.header(), K::Boreholes, shapes);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Caption, "Error: Damaged Layer");
}

// Two projects hold the same key 4_1 in the shared layers. The test checks that shapes are
// written, shown in the user's locale, updated for one project only, deleted by project and key,
// and that a local project is sent to the unreferenced tables.
TEST_F(MapFolderTest, ShapesAreWrittenUpdatedAndDeletedPerProjectAndKey)
{
    // Dates show as the user reads them, with the time of day when there is one.
    const test::DefaultLocale us("en_US");
    // sixAM is formatted by the same locale as the stored date, so the expected text follows
    // whatever short time format en_US uses.
    const QString sixAM = QLocale().toString(QTime(6, 0), QLocale::ShortFormat);
    // The same USID and StationID in two projects of the shared layer.
    MapProject a(folder, "A"), b(folder, "B");
    for (MapProject* p : {&a, &b}) {
        p->addStation("4_1", -75.5, 45.5, "Creek", "W-1");
        p->addSample("4_1", -75.4, 45.6, "S-01");
    }
    for (MapProject* p : {&a, &b}) {
        const QString id = p->header().ProjectID;
        // Both projects add a shape with key 4_1, yet A's read below returns one row. This shows
        // that rows are separated by ProjectID as well as by key.
        ASSERT_TRUE(addShape(folder, p->header(), K::Stations, stationShape(*p->project.Stations.GetStation(0), id), 46000.25).Ok);
        ASSERT_TRUE(addShape(folder, p->header(), K::Samples, sampleShape(*p->project.Samples.GetSample(0), id), 46000.25).Ok);
    }
    std::vector<StoredShape> shapes;
    ASSERT_TRUE(readProjectShapes(folder, a.header(), K::Stations, shapes).Ok);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Key, "4_1");
    EXPECT_EQ(shapes[0].X, -75.5);
    // field returns an attribute's text by name, or "(absent)", so a missing field fails the
    // comparison instead of matching an empty value.
    const auto field = [&](const StoredShape& s, const QString& name) {
        for (const auto& [n, v] : s.Attributes)
            if (n == name) return v;
        return QString("(absent)");
    };
    EXPECT_EQ(field(shapes[0], "StationName"), "Creek");
    EXPECT_EQ(field(shapes[0], "UWID"), "W-1");
    // A newly added shape gets the same day number, 46000.25, for both its created and modified
    // dates.
    EXPECT_EQ(field(shapes[0], "DateCreated"), field(shapes[0], "DateModified"));
    // The .25 fraction of day number 46000.25 is a quarter day, which is six hours. That is why a
    // time of day follows the date.
    EXPECT_EQ(field(shapes[0], "DateCreated"), "12/9/2025 " + sixAM);  // the time of day kept
    EXPECT_EQ(field(shapes[0], "X"), "-75.5");
    {
        // Numbers read out in the user's form.
        const test::DefaultLocale german("de_DE");
        std::vector<StoredShape> shown;
        ASSERT_TRUE(readProjectShapes(folder, a.header(), K::Stations, shown).Ok);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(field(shown[0], "X"), "-75,5");
        EXPECT_EQ(field(shown[0], "Y"), "45,5");
    }

    // New Station's shape leaves the UWID empty.
    a.addStation("4_2", -75.1, 45.1, "", "W-2");
    // withUWID false builds the shape without the station's W-2, and the read below finds the
    // field empty.
    ASSERT_TRUE(addShape(folder, a.header(), K::Stations,
                         stationShape(*a.project.Stations.GetStation(1), "A", /*withUWID=*/false), 46001).Ok);
    ASSERT_TRUE(readProjectShapes(folder, a.header(), K::Stations, shapes).Ok);
    ASSERT_EQ(shapes.size(), 2u);
    // The new station is expected as the second shape in the read.
    EXPECT_EQ(field(shapes[1], "UWID"), "");

    // An edited sample: point, fields and DateModified follow; B's stays.
    SAMPLESPACE::TSampleData d = a.project.Samples.GetSample(0)->GetData();
    d.XCoord = -75.9;
    d.SampleNumber = "S-99";
    a.project.Samples.GetSample(0)->SetData(d);
    // updateShape finds A's sample by project and key 4_1 and rewrites its point and fields.
    // DateModified takes the new day number 46002, while DateCreated keeps 46000.25.
    ASSERT_TRUE(updateShape(folder, a.header(), K::Samples, sampleShape(*a.project.Samples.GetSample(0), "A"), 46002).Ok);
    ASSERT_TRUE(readProjectShapes(folder, a.header(), K::Samples, shapes).Ok);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].X, -75.9);
    EXPECT_EQ(field(shapes[0], "SampleNumber"), "S-99");
    EXPECT_EQ(field(shapes[0], "DateCreated"), "12/9/2025 " + sixAM);
    // 46002 has no fraction of a day, so DateModified shows the date alone, with no time of day.
    EXPECT_EQ(field(shapes[0], "DateModified"), "12/11/2025");
    // B's sample, which has the same key, must still hold its first point and number.
    ASSERT_TRUE(readProjectShapes(folder, b.header(), K::Samples, shapes).Ok);
    EXPECT_EQ(shapes[0].X, -75.4);
    EXPECT_EQ(field(shapes[0], "SampleNumber"), "S-01");

    // Deleting A's sample 4_1 leaves B's.
    ASSERT_TRUE(deleteShape(folder, a.header(), K::Samples, "4_1").Ok);
    EXPECT_EQ(rows("samples", "A"), 0);
    EXPECT_EQ(rows("samples", "B"), 1);

    // A local project writes into the unreferenced layers only.
    MapProject local(folder, "L", "Active - Unknown Reference");
    local.addStation("1_1", 1500, 2500);
    ASSERT_TRUE(addShape(folder, local.header(), K::Stations, stationShape(*local.project.Stations.GetStation(0), "L"), 1).Ok);
    EXPECT_EQ(rows("unreferencedstations", "L"), 1);
    EXPECT_EQ(rows("stations", "L"), 0);
}

// A sample gets a point only when it has both coordinates. Of the three cases (X only, neither,
// both), only 4_3 is stored at first.
TEST_F(MapFolderTest, ASampleWithoutBothCoordinatesHasNoPointUntilItHasBoth)
{
    MapProject a(folder, "A");
    struct Case {
        const char* usid;
        std::optional<double> x, y;
    } cases[] = {{"4_1", -75.4, std::nullopt}, {"4_2", std::nullopt, std::nullopt}, {"4_3", -75.2, 45.2}};
    for (const Case& c : cases) {
        SAMPLESPACE::TSampleData d;
        d.USID = c.usid;
        d.MediaType = "Soil";
        d.XCoord = c.x;
        d.YCoord = c.y;
        a.project.Samples.AddSample(d);
    }
    // sample(i) builds A's shape for sample i each time it is called, so it reflects any SetData
    // made before the call.
    const auto sample = [&](int i) { return sampleShape(*a.project.Samples.GetSample(i), "A"); };
    // keys reads A's samples layer and returns the stored keys in the order they are read.
    const auto keys = [&] {
        std::vector<StoredShape> shapes;
        EXPECT_TRUE(readProjectShapes(folder, a.header(), K::Samples, shapes).Ok);
        QStringList out;
        for (const StoredShape& s : shapes) out << s.Key;
        return out;
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addShape(folder, a.header(), K::Samples, sample(i), 46000).Ok);
    EXPECT_EQ(keys(), QStringList{"4_3"});
    // Adding the whole project also skips the two incomplete samples and leaves 4_3 stored once.
    ASSERT_TRUE(addProjectShapes(folder, a.header(), a.shapes()).Ok);
    EXPECT_EQ(keys(), QStringList{"4_3"});

    // Its second coordinate entered: the sample gets its point.
    SAMPLESPACE::TSampleData d = a.project.Samples.GetSample(0)->GetData();
    d.YCoord = 45.4;
    a.project.Samples.GetSample(0)->SetData(d);
    // updateShape on a key that has no stored row adds the point, and 4_1 then reads after 4_3.
    ASSERT_TRUE(updateShape(folder, a.header(), K::Samples, sample(0), 46001).Ok);
    EXPECT_EQ(keys(), (QStringList{"4_3", "4_1"}));
    // A coordinate emptied: the point goes.
    d = a.project.Samples.GetSample(2)->GetData();
    d.XCoord.reset();
    a.project.Samples.GetSample(2)->SetData(d);
    // Emptying X on 4_3 makes updateShape remove its existing point instead of keeping the old
    // one.
    ASSERT_TRUE(updateShape(folder, a.header(), K::Samples, sample(2), 46002).Ok);
    EXPECT_EQ(keys(), QStringList{"4_1"});
}

// Covers imports that replace a project's shapes, the dates stored with them, what GDAL reads,
// rollback when a write fails, and removal of a project from every layer, both alone and joined to
// another database's write.
TEST_F(MapFolderTest, AnImportReplacesTheProjectsShapesAndDeletionRemovesThemEverywhere)
{
    MapProject p(folder, "P1");
    p.addBorehole("BH-1", -75.2, 45.3, 56);
    p.addBorehole("BH-2", -75.3, 45.4, 37);
    p.addStation("4_1", -75.5, 45.5, "Creek");
    p.addSample("4_1", -75.4, 45.6);
    p.addSample("4_2", -75.45, 45.65);
    MapProject other(folder, "P2");
    other.addStation("4_1", -70, 40);
    // P2's station, with the same key 4_1, is stored first, so later checks show that P1's import
    // and removal leave it alone.
    ASSERT_TRUE(addProjectShapes(folder, other.header(), other.shapes()).Ok);

    // The station was made on 14 Mar 2023 at noon.
    SAMPLESPACE::TStationData made = p.project.Stations.GetStation(0)->GetData();
    // The .5 fraction of 45000.5 is half a day, which is noon.
    made.DateCreated = 45000.5;
    p.project.Stations.GetStation(0)->SetData(made);
    // In the second round the import replaces P1's shapes instead of adding to them, so the counts
    // stay 2, 1 and 2.
    for (int round = 0; round < 2; ++round) {  // a re-import does not duplicate
        ASSERT_TRUE(addProjectShapes(folder, p.header(), p.shapes()).Ok);
        EXPECT_EQ(rows("boreholes", "P1"), 2);
        EXPECT_EQ(rows("stations", "P1"), 1);
        EXPECT_EQ(rows("samples", "P1"), 2);
    }
    EXPECT_EQ(rows("stations", "P2"), 1);
    {
        // The points carry their records' dates: the station its own
        // DateCreated; a sample, which keeps none, the moment its point was
        // made here; both the moment the records were last written here.
        db::Connection c;
        // A read-only connection to the store shows the dates as stored day numbers rather than
        // formatted text.
        c.open(file(kLayerStoreFile), db::Connection::Mode::ReadOnly);
        // now is taken after the imports. A tolerance of 0.01 of a day is about fourteen minutes.
        const double now = nowDayNumber();
        const auto dates = [&](const char* table) {
            std::vector<std::pair<db::Value, db::Value>> out;
            db::Statement st = c.prepare(QString("SELECT DateCreated, DateModified FROM %1 WHERE ProjectID = 'P1' "
                                                 "ORDER BY fid").arg(table));
            while (st.step()) out.emplace_back(st.value(0), st.value(1));
            return out;
        };
        const auto station = dates("stations");
        ASSERT_EQ(station.size(), 1u);
        // The station's DateCreated is stored exactly as its record's 45000.5, and its
        // DateModified is a double near now.
        EXPECT_EQ(station[0].first, db::Value(45000.5));
        ASSERT_TRUE(std::holds_alternative<double>(station[0].second));
        EXPECT_NEAR(std::get<double>(station[0].second), now, 0.01);
        for (const auto& [created, modified] : dates("samples")) {
            ASSERT_TRUE(std::holds_alternative<double>(created));
            EXPECT_NEAR(std::get<double>(created), now, 0.01);
            EXPECT_EQ(modified, created);
        }
        const auto boreholes = c.scalar("SELECT count(*) FROM pragma_table_info('boreholes') WHERE name = 'DateCreated'");
        EXPECT_EQ(boreholes, std::optional<db::Value>(std::int64_t(0)));
    }

    // GDAL reads the fields and a point as written.
    const QString out = ogrinfo({"-al", "-where", "ProjectID = 'P1'", file("layers.gpkg"), "boreholes"});
    EXPECT_TRUE(out.contains("Feature Count: 2")) << out.toStdString();
    // Each entry uses ogrinfo's "name (type) = value" form, so it checks a field's type as well as
    // its value.
    for (const char* want : {"UWID (String) = BH-1", "Symbol (Integer64) = 56", "Depth (Real) = 12.5",
                             "Name (String) = Well BH-2", "POINT (-75.2 45.3)"})
        EXPECT_TRUE(out.contains(want)) << want << "\n" << out.toStdString();

    // A failing write rolls the whole import back: the old shapes stay.
    {
        db::Connection c;
        c.open(file("layers.gpkg"));
        // The trigger aborts every insert into samples, so the next import fails partway through.
        c.execScript("CREATE TRIGGER refuse BEFORE INSERT ON samples BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // The new station 4_9 would raise P1's station count to 2 if any part of the failed import
    // were kept.
    p.addStation("4_9", -75, 45);
    const MapResult failed = addProjectShapes(folder, p.header(), p.shapes());
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Text.contains("refused")) << failed.Text.toStdString();
    EXPECT_EQ(rows("stations", "P1"), 1);
    EXPECT_EQ(rows("samples", "P1"), 2);

    // Deletion: every layer, both kinds; the other project stays.
    MapProject local(folder, "P1", "Unknown Reference");
    local.addStation("1_1", 10, 20);
    ASSERT_TRUE(addProjectShapes(folder, local.header(), local.shapes()).Ok);
    EXPECT_EQ(rows("unreferencedstations", "P1"), 1);
    const MapResult removed = removeProjectShapes(folder, "P1");
    EXPECT_TRUE(removed.Ok) << removed.Text.toStdString();
    for (const char* t : {"stations", "samples", "boreholes", "unreferencedstations"}) EXPECT_EQ(rows(t, "P1"), 0) << t;
    EXPECT_EQ(rows("stations", "P2"), 1);

    // A layer that cannot be reached is named; the rest are cleaned.
    ASSERT_TRUE(addProjectShapes(folder, other.header(), other.shapes()).Ok);
    // With this layer file gone, removal still clears the layers it can reach. It returns not Ok
    // and names the missing file. WriteRefused stays false because no store refused a write.
    QFile::remove(file("unreferencedsamples.ttkls"));
    const MapResult partial = removeProjectShapes(folder, "P2");
    EXPECT_FALSE(partial.Ok);
    EXPECT_TRUE(partial.Text.contains("unreferencedsamples.ttkls file does not exist.")) << partial.Text.toStdString();
    EXPECT_FALSE(partial.WriteRefused);
    EXPECT_EQ(rows("stations", "P2"), 0);

    // Joined to another database's write, the stores that can be reached are
    // written with it and a missing layer is passed over, named.
    const QString mainPath = file("main.db");
    db::createDatabase(mainPath, db::SchemaKind::Main);
    db::Connection mainDb;
    mainDb.open(mainPath);
    // P2's shapes are added again so that the joined removal has rows to drop.
    ASSERT_TRUE(addProjectShapes(folder, other.header(), other.shapes()).Ok);
    {
        LayerStores stores;
        // open passes over the layer whose file is missing and records it in skipped(). The one
        // connection is layers.gpkg, which every reachable layer shares.
        stores.open(folder);
        EXPECT_TRUE(stores.skipped().join('\n').contains("unreferencedsamples.ttkls")) << stores.skipped().join('\n').toStdString();
        ASSERT_EQ(stores.connections().size(), 1u);
        // JointTransaction ties mainDb and the store connections into one write. Leaving the block
        // without a commit drops the removal, so P2's station remains.
        db::JointTransaction tx(mainDb, stores.connections());
        stores.removeProject("P2");
        // Dropped with the write it joined.
    }
    EXPECT_EQ(rows("stations", "P2"), 1);

    // A store that refuses the delete refuses the write it joined: nothing is
    // removed.
    {
        db::Connection c;
        c.open(file("layers.gpkg"));
        // This trigger aborts any delete from stations.
        c.execScript("CREATE TRIGGER keep BEFORE DELETE ON stations BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    }
    {
        LayerStores stores;
        stores.open(folder);
        db::JointTransaction tx(mainDb, stores.connections());
        // Inside the joined write, removeProject throws DbError. Outside it, removeProjectShapes
        // reports the same refusal through WriteRefused, and P2's station stays.
        EXPECT_THROW(stores.removeProject("P2"), db::DbError);
    }
    EXPECT_TRUE(removeProjectShapes(folder, "P2").WriteRefused);
    EXPECT_EQ(rows("stations", "P2"), 1);
}

// Shapes of a local project are stored with their coordinates unchanged, under the undefined
// Cartesian system and not WGS 84.
TEST_F(MapFolderTest, LocalLayersCarryTheUndefinedCartesianSystem)
{
    MapProject local(folder, "L", "Active - Unknown Reference");
    local.addStation("1_1", 1500.5, 2500.25);
    ASSERT_TRUE(addProjectShapes(folder, local.header(), local.shapes()).Ok);
    const QString out = ogrinfo({"-al", file("layers.gpkg"), "unreferencedstations"});
    EXPECT_TRUE(out.contains("POINT (1500.5 2500.25)")) << out.toStdString();
    EXPECT_FALSE(out.contains("WGS 84")) << out.toStdString();
    db::Connection c;
    c.open(file("layers.gpkg"), db::Connection::Mode::ReadOnly);
    // gpkg_geometry_columns records the srs_id of each layer table. unreferencedstations must
    // carry the undefined Cartesian id.
    EXPECT_EQ(std::get<std::int64_t>(*c.scalar(
                  "SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = 'unreferencedstations'")),
              map::gpkg::kUndefinedCartesian);
}

}  // namespace
}  // namespace tavo::test

namespace tavo::test {
namespace {

// Builds the shapes of an imported project from rows in its own project database. A missing layer
// file and a refusing store are reported differently.
TEST_F(MapFolderTest, AnImportedProjectsPointsComeFromItsDatabase)
{
    db::Connection project;
    project.open(makeDatabase(dir, db::SchemaKind::Project, "imported.db"));
    // Station, sample and borehole rows are inserted straight into the imported database. The
    // borehole row has no ProjectID, yet it is counted under IMP, which comes from h.
    project.execute("INSERT INTO TA_Station (ProjectID, StationID, Name, XCoord, YCoord) VALUES ('IMP', '2_1', 'Weir', -75.1, 45.2)");
    project.execute("INSERT INTO TA_Sample (ProjectID, USID, SampleNumber, XCoord, YCoord) VALUES ('IMP', '2_1', 'A', -75.2, 45.3)");
    project.execute("INSERT INTO TA_Sample (ProjectID, USID, SampleNumber, XCoord, YCoord) VALUES ('IMP', '2_2', 'B', -75.3, 45.4)");
    project.execute("INSERT INTO Log_Borehole (BoreholeID, MapXCoord, MapYCoord, WellSymbol) VALUES ('BH', -75.4, 45.5, 40)");
    TAVO_Project h;
    h.ProjectID = "IMP";
    h.Status = "Active";
    // h carries only an ID and the status "Active", and its shapes go to the referenced layers.
    MapResult r = addImportedProjectShapes(folder, h, project);
    ASSERT_TRUE(r.Ok) << r.Text.toStdString();
    EXPECT_EQ(rows("stations", "IMP"), 1);
    EXPECT_EQ(rows("samples", "IMP"), 2);
    EXPECT_EQ(rows("boreholes", "IMP"), 1);

    // A missing layer file is not a refusal; a refusing store is.
    QFile::remove(file("samples.ttkls"));
    // With samples.ttkls missing, the import fails but WriteRefused stays false, because no store
    // refused a write.
    r = addImportedProjectShapes(folder, h, project);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.WriteRefused);
    EXPECT_EQ(rows("stations", "IMP"), 1);  // nothing written: all three or none
    // prepareMapLayers installs the missing samples.ttkls again, so the next failure comes only
    // from the trigger.
    prepareMapLayers(folder);
    {
        db::Connection c;
        c.open(file("layers.gpkg"));
        c.execScript("CREATE TRIGGER refuse BEFORE INSERT ON boreholes BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // The insert trigger on boreholes makes the store refuse, so WriteRefused is set. IMP's two
    // samples from the first import survive the rollback.
    r = addImportedProjectShapes(folder, h, project);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.WriteRefused);
    EXPECT_EQ(rows("samples", "IMP"), 2);
}

}  // namespace
}  // namespace tavo::test

namespace tavo::test {
namespace {

// Reading points alone and then each shape's attributes by fid must give the same result as
// reading whole shapes. Another project's header must get nothing for P1's fids.
TEST_F(MapFolderTest, PointsAloneAndOneShapesAttributesReadAsTheWholeShapes)
{
    MapProject p(folder, "P1");
    p.addBorehole("BH-1", -75.2, 45.3, 56);
    p.addBorehole("BH-2", -75.3, 45.4, 37);
    p.addStation("4_1", -75.5, 45.5, "Creek");
    p.addSample("4_1", -75.4, 45.6);
    p.addSample("4_2", -75.45, 45.65);
    MapProject other(folder, "P2");
    other.addSample("4_1", -70, 40);
    // P2 is stored first, with the same sample key, so a row of another project exists for the
    // checks that keep it out.
    ASSERT_TRUE(addProjectShapes(folder, other.header(), other.shapes()).Ok);
    ASSERT_TRUE(addProjectShapes(folder, p.header(), p.shapes()).Ok);

    for (K kind : kAllMapLayers) {
        std::vector<StoredShape> whole;
        std::vector<ShapePoint> points;
        ASSERT_TRUE(readProjectShapes(folder, p.header(), kind, whole).Ok);
        ASSERT_TRUE(readProjectPoints(folder, p.header(), kind, points).Ok);
        // Points and whole shapes are compared index by index, so both reads must return the same
        // order.
        ASSERT_EQ(points.size(), whole.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].Key, whole[i].Key);
            EXPECT_EQ(points[i].X, whole[i].X);
            EXPECT_EQ(points[i].Y, whole[i].Y);
            EXPECT_EQ(points[i].Symbol, whole[i].Symbol);
            std::vector<std::pair<QString, QString>> attributes;
            // A point's Fid is the handle for fetching one shape's attributes. The list must match
            // the whole read's names, values and order.
            ASSERT_TRUE(readShapeAttributes(folder, p.header(), kind, points[i].Fid, attributes).Ok);
            EXPECT_EQ(attributes, whole[i].Attributes);
            // Another project's shape is not this project's.
            ASSERT_TRUE(readShapeAttributes(folder, other.header(), kind, points[i].Fid, attributes).Ok);
            EXPECT_TRUE(attributes.empty());
        }
    }

    QFile::remove(file("samples.ttkls"));
    // Both outputs start non-empty, so the checks show that a failed read clears them instead of
    // leaving stale content.
    std::vector<ShapePoint> points{ShapePoint{}};
    std::vector<std::pair<QString, QString>> attributes{{"a", "b"}};
    EXPECT_FALSE(readProjectPoints(folder, p.header(), K::Samples, points).Ok);
    EXPECT_TRUE(points.empty());
    EXPECT_FALSE(readShapeAttributes(folder, p.header(), K::Samples, 1, attributes).Ok);
    EXPECT_TRUE(attributes.empty());
}

}  // namespace
}  // namespace tavo::test
