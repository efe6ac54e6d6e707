// The map points of stations and samples follow their stored records: the
// write of one saved record, which changes nothing when the layer holds it
// already, and the mending of a project's layers that a run ended between
// its two writes left out of step.

#include "workspace/MapFixture.h"

#include "app/AppContext.h"
#include "platform/map/GeoPackage.h"
#include "workspace/RecordPoints.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace tavo::test {
namespace {

using K = MapLayerKind;

class RecordPointsTest : public MapFolderTest {
protected:
    // The project's points of a layer, "key x,y" in the order they were written.
    std::vector<QString> points(const MapProject& p, K kind)
    {
        std::vector<ShapePoint> read;
        EXPECT_TRUE(readProjectPoints(folder, p.header(), kind, read).Ok);
        std::vector<QString> out;
        for (const ShapePoint& s : read) out.push_back(QString("%1 %2,%3").arg(s.Key).arg(s.X).arg(s.Y));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs SQL on the layer store, as another program or a damaged run would.
    void onStore(const QString& sql, std::initializer_list<db::Value> values = {})
    {
        db::Connection c;
        c.open(file(kLayerStoreFile));
        c.execute(sql, values);
    }
    QString storedField(const QString& table, const QString& column, const QString& key)
    {
        db::Connection c;
        c.open(file(kLayerStoreFile), db::Connection::Mode::ReadOnly);
        const QString keyColumn = table == "stations" ? "StationID" : "USID";
        const auto v = c.scalar("SELECT " + db::quoteIdent(column) + " FROM " + db::quoteIdent(table) +
                                    " WHERE ProjectID = 'A' AND " + keyColumn + " = ?1",
                                {key});
        if (!v) return "(none)";
        if (const auto* d = std::get_if<double>(&*v)) return QString::number(*d, 'f', 2);
        if (const auto* s = std::get_if<QString>(&*v)) return *s;
        return "(other)";
    }
    std::vector<ShapeRecord> sampleShapes(const MapProject& p)
    {
        std::vector<ShapeRecord> out;
        for (int i = 0; i < p.project.Samples.GetCount(); ++i)
            out.push_back(sampleShape(*p.project.Samples.GetSample(i), p.header().ProjectID));
        return out;
    }
};

TEST_F(RecordPointsTest, AnOpeningMendsEachKindOfDisagreementAndWritesNothingWhenAllAgree)
{
    // Two projects share the layer; B's points are never touched.
    MapProject a(folder, "A"), b(folder, "B");
    for (MapProject* p : {&a, &b}) {
        p->addStation("4_1", -75.5, 45.5, "Creek");
        p->addSample("4_1", -75.1, 45.1, "S-001");
        p->addSample("4_2", -75.2, 45.2, "S-002");
        p->addSample("4_3", -75.3, 45.3, "S-003");
        ASSERT_TRUE(addProjectShapes(folder, p->header(), p->shapes()).Ok);
    }
    const std::vector<QString> agreed = points(a, K::Samples);
    const std::vector<QString> others = points(b, K::Samples);
    ASSERT_EQ(agreed.size(), 3u);

    struct Case {
        const char* what;
        std::function<void()> spoil;
        LayerRepair expected;
    } cases[] = {
        {"a saved sample's point never written",
         [&] { onStore("DELETE FROM samples WHERE ProjectID = 'A' AND USID = '4_2'"); }, {1, 0, 0}},
        {"a point left where the sample was before it moved",
         [&] {
             onStore("UPDATE samples SET geom = ?1, X = -75.9 WHERE ProjectID = 'A' AND USID = '4_1'",
                     {map::gpkg::pointBlob(-75.9, 45.1, map::gpkg::kWgs84)});
         },
         {0, 1, 0}},
        {"a point whose fields are those before the save",
         [&] { onStore("UPDATE samples SET SampleNumber = 'old' WHERE ProjectID = 'A' AND USID = '4_3'"); }, {0, 1, 0}},
        {"the point of a sample that was deleted",
         [&] {
             SAMPLESPACE::TSampleData d;
             d.USID = "4_9";
             d.XCoord = -75.4;
             d.YCoord = 45.4;
             MapProject gone(folder, "A");
             gone.project.Samples.AddSample(d);
             ASSERT_TRUE(addShape(folder, a.header(), K::Samples, sampleShape(*gone.project.Samples.GetSample(0), "A"), 1).Ok);
         },
         {0, 0, 1}},
        {"a second point of one sample",
         [&] { ASSERT_TRUE(addShape(folder, a.header(), K::Samples, sampleShape(*a.project.Samples.GetSample(0), "A"), 1).Ok); },
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        LayerRepair done;
        ASSERT_TRUE(repairShapes(folder, a.header(), K::Samples, sampleShapes(a), 46000, &done).Ok);
        EXPECT_EQ(done.Added, c.expected.Added);
        EXPECT_EQ(done.Rewritten, c.expected.Rewritten);
        EXPECT_EQ(done.Removed, c.expected.Removed);
        EXPECT_EQ(points(a, K::Samples), agreed);
        EXPECT_EQ(storedField("samples", "SampleNumber", "4_3"), "S-003");
        EXPECT_EQ(points(b, K::Samples), others);
        EXPECT_EQ(rows("samples", "B"), 3);
    }

    // A layer in step is only read: nothing is written, no date moves.
    const QString modified = storedField("samples", "DateModified", "4_1");
    LayerRepair done;
    ASSERT_TRUE(repairShapes(folder, a.header(), K::Samples, sampleShapes(a), 47000, &done).Ok);
    EXPECT_FALSE(done.changed());
    EXPECT_EQ(storedField("samples", "DateModified", "4_1"), modified);
}

TEST_F(RecordPointsTest, ASampleWithoutBothCoordinatesLosesItsPointAndAStationFollowsItsRecordAsWell)
{
    MapProject a(folder, "A");
    a.addStation("4_1", -75.5, 45.5, "Creek", "W-1");
    a.addSample("4_1", -75.1, 45.1, "S-001");
    ASSERT_TRUE(addProjectShapes(folder, a.header(), a.shapes()).Ok);
    // Saved since: the sample's X emptied, the station moved and renamed.
    SAMPLESPACE::TSampleData s = a.project.Samples.GetSample(0)->GetData();
    s.XCoord.reset();
    a.project.Samples.GetSample(0)->SetData(s);
    SAMPLESPACE::TStationData st = a.project.Stations.GetStation(0)->GetData();
    st.XCoord = -75.6;
    st.Name = "River";
    a.project.Stations.GetStation(0)->SetData(st);

    ProjectPointRepair done;
    EXPECT_EQ(repairProjectPoints(folder, a.project, 46000, &done), "");
    EXPECT_EQ(done.Samples.Removed, 1);
    EXPECT_EQ(done.Stations.Rewritten, 1);
    EXPECT_TRUE(points(a, K::Samples).empty());
    EXPECT_EQ(points(a, K::Stations), (std::vector<QString>{"4_1 -75.6,45.5"}));
    EXPECT_EQ(storedField("stations", "StationName", "4_1"), "River");
    EXPECT_EQ(storedField("stations", "UWID", "4_1"), "W-1");

    // The same in a local project, whose layers are the unreferenced ones.
    MapProject local(folder, "L", "Active - Unknown Reference");
    local.addSample("1_1", 800, 100, "S-001");
    EXPECT_EQ(repairProjectPoints(folder, local.project, 46000, &done), "");
    EXPECT_EQ(done.Samples.Added, 1);
    EXPECT_EQ(rows("unreferencedsamples", "L"), 1);
    EXPECT_EQ(rows("samples", "L"), 0);

    // Without the layer files there is nothing to mend and nothing to tell
    // here: the map tells of them when it shows the project.
    for (const char* name : {"stations.ttkls", "samples.ttkls"}) ASSERT_TRUE(QFile::remove(file(name)));
    EXPECT_EQ(repairProjectPoints(folder, a.project, 46000, &done), "");
    EXPECT_FALSE(done.Samples.changed() || done.Stations.changed());
}

TEST_F(RecordPointsTest, ASavedRecordsPointIsWrittenOnceAndTheMapIsTold)
{
    AppContext ctx;
    ctx.Prefs.Database = folder;
    MapProject a(folder, "A");
    ctx.CurrentHeader = a.header();
    std::vector<QString> told;
    ctx.MapPointStored = [&](const QString& layer, const QString& key) { told.push_back(layer + " " + key); };
    a.addSample("4_1", -75.1, 45.1, "S-001");
    a.addStation("4_1", -75.5, 45.5, "Creek", "W-1");
    const Sample& sample = *a.project.Samples.GetSample(0);

    EXPECT_EQ(storeSamplePoint(ctx, sample), "");
    EXPECT_EQ(storeStationPoint(ctx, *a.project.Stations.GetStation(0)), "");
    EXPECT_EQ(points(a, K::Samples), (std::vector<QString>{"4_1 -75.1,45.1"}));
    EXPECT_EQ(storedField("stations", "UWID", "4_1"), "W-1");
    EXPECT_EQ(storedField("samples", "DateCreated", "4_1"), storedField("samples", "DateModified", "4_1"));
    // The same record written again (the editor closing after its save):
    // one point, its dates as they were.
    const QString created = storedField("samples", "DateCreated", "4_1");
    ASSERT_TRUE(updateShape(folder, a.header(), K::Samples, sampleShape(sample, "A"), 99999).Ok);
    EXPECT_EQ(rows("samples", "A"), 1);
    EXPECT_EQ(storedField("samples", "DateModified", "4_1"), created);
    EXPECT_EQ(told, (std::vector<QString>{"Samples 4_1", "Stations 4_1"}));

    // A layer that cannot be reached: nothing written, nothing told here.
    told.clear();
    ASSERT_TRUE(QFile::remove(file("samples.ttkls")));
    EXPECT_EQ(storeSamplePoint(ctx, sample), "");
    EXPECT_TRUE(told.empty());
}

TEST_F(RecordPointsTest, AStoreThatRefusesTheWriteIsToldAsSuchAndTheSaveStands)
{
    MapProject a(folder, "A");
    AppContext ctx;
    ctx.Prefs.Database = folder;
    ctx.CurrentHeader = a.header();
    a.addSample("4_1", -75.1, 45.1, "S-001");
    // Another program holds the store's write lock.
    db::Connection other;
    other.open(file(kLayerStoreFile));
    other.execute("BEGIN IMMEDIATE");
    const QString told = storeSamplePoint(ctx, *a.project.Samples.GetSample(0));
    EXPECT_TRUE(told.startsWith("The sample is saved, but its point on the map could not be written:"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("mended when the project is opened next")) << told.toStdString();
    const QString mended = repairProjectPoints(folder, a.project, 46000);
    EXPECT_TRUE(mended.contains("could not be mended")) << mended.toStdString();
    other.execute("ROLLBACK");
    EXPECT_EQ(repairProjectPoints(folder, a.project, 46000), "");
    EXPECT_EQ(points(a, K::Samples), (std::vector<QString>{"4_1 -75.1,45.1"}));
}

// A sample saved without both coordinates has no point: when the layer holds
// none for it either, its save leaves the store as it is (no date of change
// moves), and a store that another program holds tells nothing.
TEST_F(RecordPointsTest, ASampleWithoutAPointAndNoneStoredWritesNothing)
{
    MapProject a(folder, "A");
    AppContext ctx;
    ctx.Prefs.Database = folder;
    ctx.CurrentHeader = a.header();
    a.addSample("4_1", -75.1, 45.1, "S-001");
    SAMPLESPACE::TSampleData d = a.project.Samples.GetSample(0)->GetData();
    d.YCoord.reset();
    a.project.Samples.GetSample(0)->SetData(d);
    const Sample& sample = *a.project.Samples.GetSample(0);
    const auto lastChange = [this] {
        db::Connection c;
        c.open(file(kLayerStoreFile), db::Connection::Mode::ReadOnly);
        const auto v = c.scalar("SELECT last_change FROM gpkg_contents WHERE table_name = 'samples'");
        return v ? std::get<QString>(*v) : QString();
    };
    onStore("UPDATE gpkg_contents SET last_change = '2020-01-01T00:00:00.000Z' WHERE table_name = 'samples'");

    EXPECT_EQ(storeSamplePoint(ctx, sample), "");
    EXPECT_EQ(lastChange(), "2020-01-01T00:00:00.000Z");
    db::Connection other;
    other.open(file(kLayerStoreFile));
    other.execute("BEGIN IMMEDIATE");
    EXPECT_EQ(storeSamplePoint(ctx, sample), "");
    other.execute("ROLLBACK");
    EXPECT_EQ(rows("samples", "A"), 0);
}

}  // namespace
}  // namespace tavo::test
