// The map model: extents, the view's arithmetic, the spatial index behind
// identify, the scale bar and ground distances.

#include "platform/map/MapModel.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace tavo::map {
namespace {

TEST(MapExtent, UsableExtentPadsWhatHasNoWidthAndRefusesWhatIsNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Extent in;
        double pad;
        std::optional<Extent> out;
    } cases[] = {
        {{0, 0, 10, 5}, 1, Extent{0, 0, 10, 5}},
        {{10, 5, 0, 0}, 1, Extent{0, 0, 10, 5}},      // corners in any order
        {{3, 4, 3, 4}, 2, Extent{2, 3, 4, 5}},        // one point: pad each way
        {{3, 0, 3, 10}, 1, Extent{-2, 0, 8, 10}},     // no width: as wide as high
        {{0, 7, 4, 7}, 1, Extent{0, 5, 4, 9}},        // no height: as high as wide
        {{0, 7, 0.5, 7}, 2, Extent{0, 6, 0.5, 8}},    // the pad when larger
        {{0, 0, nan, 1}, 1, std::nullopt},
        {{0, 0, 1, std::numeric_limits<double>::infinity()}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.MinX << "," << c.in.MinY << "," << c.in.MaxX << "," << c.in.MaxY);
        EXPECT_EQ(usableExtent(c.in, c.pad), c.out);
    }
}

TEST(MapView, PixelsAndMapPointsRoundTripAtAnyRotationAndZoomKeepsThePointUnderTheMouse)
{
    ViewState v;
    v.setViewport(400, 200);
    v.fit({0, 0, 100, 100});
    EXPECT_DOUBLE_EQ(v.zoom(), 2.0);  // the height limits
    EXPECT_EQ(v.toPixel(50, 50), QPointF(200, 100));
    EXPECT_EQ(v.toPixel(50, 100), QPointF(200, 0));  // map north is up
    for (double degrees : {0.0, 30.0, -90.0, 180.0}) {
        v.setRotation(degrees * M_PI / 180);
        const QPointF px(37.5, 151.25);
        const QPointF back = v.toPixel(v.toMap(px).x(), v.toMap(px).y());
        EXPECT_NEAR(back.x(), px.x(), 1e-9) << degrees;
        EXPECT_NEAR(back.y(), px.y(), 1e-9) << degrees;
    }
    // Turned by -90 degrees (the slider at 90): map north points right.
    v.setRotation(-M_PI / 2);
    const QPointF north = v.toPixel(50, 60);
    EXPECT_NEAR(north.x(), 220, 1e-9);
    EXPECT_NEAR(north.y(), 100, 1e-9);

    v.setRotation(0);
    const QPointF mouse(300, 40);
    const QPointF under = v.toMap(mouse);
    v.zoomBy(1.25, mouse);
    EXPECT_NEAR(v.toMap(mouse).x(), under.x(), 1e-9);
    EXPECT_NEAR(v.toMap(mouse).y(), under.y(), 1e-9);
    v.zoomBy(0.8, mouse);  // one wheel step each way: the same scale
    EXPECT_NEAR(v.zoom(), 2.0, 1e-12);
}

TEST(MapView, VisibleExtentCoversTheRotatedViewport)
{
    ViewState v;
    v.setViewport(100, 100);
    v.fit({0, 0, 10, 10});
    EXPECT_EQ(v.visibleExtent(), (Extent{0, 0, 10, 10}));
    v.setRotation(M_PI / 4);
    const Extent e = v.visibleExtent();
    EXPECT_NEAR(e.width(), 10 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(e.centre().x(), 5, 1e-9);
}

TEST(SpatialIndex, FindsTheNearestPointWithinTheToleranceAtItsEdgeAndNotBeyond)
{
    // A grid of points 10 apart, one pair of duplicates and a far point, so
    // that cells of the index hold several points and queries cross cells.
    std::vector<QPointF> pts;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) pts.emplace_back(i * 10.0, j * 10.0);
    pts.emplace_back(1000, 1000);
    pts.emplace_back(1000, 1000);  // index 401: a duplicate of 400
    SpatialIndex index;
    index.build(pts);

    struct Case {
        QPointF at;
        double tolerance;
        std::optional<int> want;
    } cases[] = {
        {{0, 0}, 0, 0},                // exactly on a point, no tolerance
        {{3, 0}, 3, 0},                // the tolerance is inclusive
        {{3.0001, 0}, 3, std::nullopt},  // just beyond it
        {{-2, -2}, 3, 0},              // outside the indexed extent
        {{193, 191}, 5, 399},          // the far corner of the grid
        {{6, 0}, 5, 20},               // nearer to (10, 0) than to (0, 0)
        {{5, 0}, 5, 0},                // halfway: the first point wins
        {{1000, 1000}, 1, 400},        // duplicates: the first
        {{500, 500}, 100, std::nullopt},
        {{500, 500}, 1e6, 399},        // wider than the index: still the nearest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " tol " << c.tolerance);
        EXPECT_EQ(index.nearest(c.at, c.tolerance), c.want);
    }
    // Points the caller does not accept (hidden ones) are passed over.
    EXPECT_EQ(index.nearest({0, 0}, 10, [](int i) { return i != 0; }), 1);
    EXPECT_EQ(SpatialIndex().nearest({0, 0}, 10), std::nullopt);
}

TEST(SpatialIndex, ASinglePointAndPointsOnALineAreFound)
{
    SpatialIndex one;
    one.build({QPointF(5, 5)});
    EXPECT_EQ(one.nearest({5.5, 5}, 1), 0);
    SpatialIndex line;
    line.build({QPointF(0, 7), QPointF(50, 7), QPointF(100, 7)});
    EXPECT_EQ(line.nearest({99, 7.5}, 2), 2);
    EXPECT_EQ(line.nearest({50, 9.5}, 2), std::nullopt);
}

TEST(ScaleBar, PicksARoundLengthThatFits)
{
    struct Case {
        double mpp;
        int maxPixels;
        double metres;
        int pixels;
        const char* label;
    } cases[] = {
        {1, 150, 100, 100, "100 m"},
        {10, 100, 1000, 100, "1 km"},
        {10, 90, 500, 50, "500 m"},
        {30, 100, 2000, 67, "2 km"},
        {0.001, 120, 0.1, 100, "10 cm"},
        {1, 100, 100, 100, "100 m"},  // exactly fits
        {0.00001, 60, 0.0005, 50, "0.05 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bar = scaleBar(c.mpp, c.maxPixels);
        ASSERT_TRUE(bar);
        EXPECT_DOUBLE_EQ(bar->Metres, c.metres);
        EXPECT_EQ(bar->Pixels, c.pixels);
        EXPECT_EQ(bar->Label, c.label);
    }
    EXPECT_FALSE(scaleBar(0, 100));
    EXPECT_FALSE(scaleBar(std::nan(""), 100));
    // The label's number in the user's form.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(scaleBar(0.00001, 60)->Label, "0,05 cm");
    QLocale::setDefault(old);
}

TEST(GroundDistance, IsMeasuredOnTheWgs84Ellipsoid)
{
    // One degree of longitude on the equator: the semi-major axis times pi/180.
    EXPECT_NEAR(*groundDistance({0, 0}, {1, 0}), 6378137.0 * M_PI / 180, 1e-6);
    // One degree of latitude near the pole is longer than at the equator.
    EXPECT_GT(*groundDistance({0, 89}, {0, 90}), *groundDistance({0, 0}, {0, 1}));
    EXPECT_FALSE(groundDistance({0, 91}, {0, 0}));

    ViewState v;
    v.setViewport(200, 100);
    v.fit({-1, -0.5, 1, 0.5});  // 100 pixels a degree
    EXPECT_NEAR(*metresPerPixel(v, true, 1), 6378137.0 * M_PI / 180 / 100, 1e-3);
    EXPECT_NEAR(*metresPerPixel(v, false, 0.3048), 0.3048 / 100, 1e-12);
}

TEST(Glyph, TextsReadBackAndUnknownWordsAreRefused)
{
    EXPECT_EQ(parseGlyph("circle"), (Glyph{}));
    EXPECT_EQ(parseGlyph(" Triangle , full , arrowup "),
              (Glyph{Glyph::Outline::Triangle, Glyph::Fill::Full, Glyph::Mark::ArrowUp}));
    for (const char* bad : {"", "hexagon", "circle,solid", "circle,full,star", "circle,full,dot,extra"})
        EXPECT_FALSE(parseGlyph(bad)) << bad;
    const Glyph g{Glyph::Outline::Diamond, Glyph::Fill::Half, Glyph::Mark::Ring};
    EXPECT_EQ(parseGlyph(glyphText(g)), g);
}

}  // namespace
}  // namespace tavo::map
