// GeoPackage files as we write them, read back by us and by GDAL.

#include "platform/map/GeoPackage.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace tavo::map::gpkg {
namespace {

// Each point goes through pointBlob and back. The 29 bytes are the 8-byte header (the "GP" magic,
// version, flags and a 4-byte SRS id) plus a 21-byte WKB point with no envelope.
TEST(GeoPackageBlob, PointsRoundTripAndOtherBlobsAreRefused)
{
    for (const QPointF p : {QPointF(-75.25, 45.5), QPointF(0, 0), QPointF(1e7, -3.5e-9)}) {
        const QByteArray b = pointBlob(p.x(), p.y(), kWgs84);
        EXPECT_EQ(b.size(), 29);
        EXPECT_EQ(b.left(2), QByteArray("GP"));
        EXPECT_EQ(pointOfBlob(b), p);
    }
    // A blob with an envelope (as other programs write) and a big-endian WKB.
    QByteArray withEnvelope = pointBlob(1, 2, kWgs84);
    withEnvelope[3] = char(0x03);  // envelope [minx, maxx, miny, maxy], little endian
    // With the flags set to 0x03, an envelope of four doubles is declared, so 32 bytes go right
    // after the 8-byte header, and pointOfBlob must step over them to reach the WKB.
    withEnvelope.insert(8, QByteArray(32, '\0'));
    EXPECT_EQ(pointOfBlob(withEnvelope), QPointF(1, 2));
    // A header with no envelope, then a big-endian WKB point. Getting (1, 2) back shows that
    // pointOfBlob reads the byte order from the WKB itself.
    const QByteArray bigEndian = QByteArray("GP\0\x01", 4) + QByteArray(4, '\0') +
                                 QByteArray::fromHex("0000000001" "3ff0000000000000" "4000000000000000");
    EXPECT_EQ(pointOfBlob(bigEndian), QPointF(1, 2));

    QByteArray empty = pointBlob(1, 2, kWgs84);
    // The flags now mark the geometry as empty, and the blob must be refused even though its
    // coordinate bytes are still there.
    empty[3] = char(0x11);
    QByteArray line = pointBlob(1, 2, kWgs84);
    line[9] = 2;  // LineString
    // These are refused: nothing, the magic alone, an empty point, a non-point geometry, and a
    // blob cut at 20 of its 29 bytes.
    for (const QByteArray& bad : {QByteArray(), QByteArray("GP"), empty, line, pointBlob(1, 2, 0).left(20)})
        EXPECT_FALSE(pointOfBlob(bad));
}

// Each test gets a fresh GeoPackage file with a wells layer of three columns and one index. dir is
// declared before c, so the connection is destroyed before the temporary folder is removed.
class GeoPackageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("t.gpkg");
        c.open(path, db::Connection::Mode::ReadWriteCreate);
        initialise(c);
        table.Table = "wells";
        table.Identifier = "Wells";
        table.Columns = {{"ProjectID", ColumnType::Text}, {"Depth", ColumnType::Double}, {"Code", ColumnType::Integer}};
        table.Indexes = {{"ProjectID"}};
        createFeatureTable(c, table);
    }
    QTemporaryDir dir;
    QString path;
    db::Connection c;
    FeatureTable table;
};

TEST_F(GeoPackageFile, IsRecognisedAndItsTableChecked)
{
    EXPECT_TRUE(isGeoPackage(c));
    EXPECT_EQ(checkFeatureTable(c, table), "");
    createFeatureTable(c, table);  // a second time leaves it as it is
    EXPECT_EQ(checkFeatureTable(c, table), "");

    FeatureTable more = table;
    more.Columns.push_back({"Missing", ColumnType::Text});
    EXPECT_EQ(checkFeatureTable(c, more), "The layer table wells has no column Missing.");
    FeatureTable retyped = table;
    retyped.Columns[1].Type = ColumnType::Text;
    // The message names the type the table really has, DOUBLE, not the Text that was asked for.
    EXPECT_EQ(checkFeatureTable(c, retyped), "The column Depth of the layer table wells has the type DOUBLE.");
    FeatureTable other = table;
    other.Table = "nothing";
    EXPECT_EQ(checkFeatureTable(c, other), "The layer table nothing does not exist.");

    db::Connection plain;
    plain.open(dir.filePath("plain.db"), db::Connection::Mode::ReadWriteCreate);
    EXPECT_FALSE(isGeoPackage(plain));
}

TEST_F(GeoPackageFile, GdalReadsTheLayerItsFieldsAndPoints)
{
    c.execute("INSERT INTO wells (geom, ProjectID, Depth, Code) VALUES (?1, 'P1', 12.5, 7)",
              {pointBlob(-75.25, 45.5, kWgs84)});
    touchContents(c, "wells", QPointF(-75.25, 45.5));
    // The connection is closed first, so that ogrinfo, a separate process, opens a file that none
    // of our connections still holds.
    c.close();

    QProcess gdal;
    gdal.start("ogrinfo", {"-ro", "-al", "-q", path});
    ASSERT_TRUE(gdal.waitForFinished(60000));
    const QString out = QString::fromUtf8(gdal.readAllStandardOutput());
    const QString err = QString::fromUtf8(gdal.readAllStandardError());
    EXPECT_EQ(gdal.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("ERROR")) << err.toStdString();
    EXPECT_TRUE(out.contains("Layer name: wells")) << out.toStdString();
    EXPECT_TRUE(out.contains("ProjectID (String) = P1")) << out.toStdString();
    EXPECT_TRUE(out.contains("Depth (Real) = 12.5")) << out.toStdString();
    // Only the start of the type name is checked, so any type beginning with Integer passes, and
    // the value is checked on its own.
    EXPECT_TRUE(out.contains("Code (Integer") && out.contains("= 7")) << out.toStdString();
    EXPECT_TRUE(out.contains("POINT (-75.25 45.5)")) << out.toStdString();
}

}  // namespace
}  // namespace tavo::map::gpkg
