#pragma once
// The map's model, free of widgets: extents, point layers with their symbols,
// the view state (centre, zoom, rotation) and the arithmetic between map
// coordinates and pixels. The canvas draws what this describes; it knows
// nothing of what the points stand for.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavo::map {

struct Extent {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    double width() const { return MaxX - MinX; }
    double height() const { return MaxY - MinY; }
    QPointF centre() const { return {(MinX + MaxX) / 2, (MinY + MaxY) / 2}; }
    bool contains(double x, double y) const { return x >= MinX && x <= MaxX && y >= MinY && y <= MaxY; }
    bool operator==(const Extent&) const = default;
};

// The extent with its corners in order and a side without width (a single
// point, a line of points) widened around its centre to pad (or to the other
// side's size when that is larger), so that it can be divided by. Not finite
// values give nullopt.
std::optional<Extent> usableExtent(const Extent& e, double pad);

// The smallest extent holding every point; nullopt for none.
std::optional<Extent> extentOf(const std::vector<QPointF>& points);

// How a symbol is drawn: an outline with a fill and a mark inside.
struct Glyph {
    enum class Outline { Circle, Square, Triangle, Diamond };
    enum class Fill { None, Full, Half };
    enum class Mark { None, Cross, Diagonal, Bar, Dot, Ring, ArrowUp, ArrowDown };
    Outline Shape = Outline::Circle;
    Fill Filling = Fill::None;
    Mark Inner = Mark::None;
    bool operator==(const Glyph&) const = default;
};

// Reads "circle,full,cross" (outline, fill, mark; later parts may be left
// out); unknown words give nullopt.
std::optional<Glyph> parseGlyph(const QString& text);
QString glyphText(const Glyph& g);

// One symbol (a sub-layer of a point layer).
struct Symbol {
    QString Legend;
    std::uint32_t Color = 0;  // 0xRRGGBB
    bool Visible = true;
    Glyph Look;
    int Size = 11;  // pixels across
    // Listed in the legend whether or not a point uses it; one that stands
    // in for what the layer's table lacks is listed only while it is used.
    bool Listed = true;
};

// One point with its key and the attributes an information window shows.
struct Feature {
    QString Key;
    double X = 0, Y = 0;
    int SymbolIndex = 0;  // into the layer's symbols; one outside draws nothing
    std::vector<std::pair<QString, QString>> Attributes;
};

struct PointLayer {
    QString Name;
    QString Caption;
    bool Visible = true;
    std::vector<Symbol> Symbols;
    std::vector<Feature> Features;

    // Whether a feature is drawn: the layer and the feature's symbol visible.
    bool drawn(const Feature& f) const;
};

// Centre, zoom (pixels per map unit) and rotation of the view over a
// viewport of a size in pixels. The rotation turns the map about the view's
// centre, counter-clockwise for a positive angle; map y grows upwards, pixel
// y downwards.
class ViewState {
public:
    void setViewport(int width, int height);
    int viewportWidth() const { return m_width; }
    int viewportHeight() const { return m_height; }

    QPointF centre() const { return m_centre; }
    void setCentre(QPointF c) { m_centre = c; }
    double zoom() const { return m_zoom; }
    void setZoom(double pixelsPerUnit);
    double rotation() const { return m_rotation; }  // radians
    void setRotation(double radians);

    QPointF toPixel(double x, double y) const;
    QPointF toMap(QPointF pixel) const;

    // Zoom times factor, the map point under the pixel staying under it.
    void zoomBy(double factor, QPointF pixel);
    // Centre and zoom so that the whole extent shows, unrotated size.
    void fit(const Extent& e);
    // The map extent that the (possibly rotated) viewport covers.
    Extent visibleExtent() const;
    // Moves the view so that the map point under from comes under to.
    void pan(QPointF fromPixel, QPointF toPixel);

private:
    int m_width = 1, m_height = 1;
    QPointF m_centre;
    double m_zoom = 1;
    double m_rotation = 0, m_cos = 1, m_sin = 0;
};

// Index of points in a regular grid of cells, built once per layer content:
// finds the nearest drawn point within a distance without a scan of all.
class SpatialIndex {
public:
    void build(const std::vector<QPointF>& points);
    // The nearest point within tolerance (map units, inclusive), nullopt when
    // none; accept filters candidates (by index).
    template <class Accept>
    std::optional<int> nearest(QPointF at, double tolerance, Accept&& accept) const;
    std::optional<int> nearest(QPointF at, double tolerance) const
    {
        return nearest(at, tolerance, [](int) { return true; });
    }
    int size() const { return int(m_points.size()); }

private:
    int cellOf(double v, double origin, int count) const;
    std::vector<QPointF> m_points;
    std::vector<int> m_cellStart;  // per cell, its first entry in m_order; one more at the end
    std::vector<int> m_order;
    double m_minX = 0, m_minY = 0, m_cell = 1;
    int m_cols = 0, m_rows = 0;
};

template <class Accept>
std::optional<int> SpatialIndex::nearest(QPointF at, double tolerance, Accept&& accept) const
{
    if (m_points.empty() || !(tolerance >= 0)) return std::nullopt;
    const int c0 = cellOf(at.x() - tolerance, m_minX, m_cols), c1 = cellOf(at.x() + tolerance, m_minX, m_cols);
    const int r0 = cellOf(at.y() - tolerance, m_minY, m_rows), r1 = cellOf(at.y() + tolerance, m_minY, m_rows);
    std::optional<int> best;
    double bestD = tolerance * tolerance;
    const auto consider = [&](int i) {
        const double dx = m_points[size_t(i)].x() - at.x(), dy = m_points[size_t(i)].y() - at.y();
        const double d = dx * dx + dy * dy;
        if (d <= bestD && (!best || d < bestD || i < *best) && accept(i)) {
            bestD = d;
            best = i;
        }
    };
    // A query wider than the index looks at every point once.
    if (double(c1 - c0 + 1) * double(r1 - r0 + 1) > double(m_points.size())) {
        for (int i = 0; i < int(m_points.size()); ++i) consider(i);
        return best;
    }
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int cell = r * m_cols + c;
            for (int k = m_cellStart[size_t(cell)]; k < m_cellStart[size_t(cell) + 1]; ++k) consider(m_order[size_t(k)]);
        }
    return best;
}

// Scale bar: a round length (1, 2 or 5 times a power of ten) in metres that
// takes at most maxPixels, with its length in pixels and its label ("500 m",
// "2 km"). metresPerPixel must be positive.
struct ScaleBar {
    double Metres = 0;
    int Pixels = 0;
    QString Label;
};
std::optional<ScaleBar> scaleBar(double metresPerPixel, int maxPixels);

// Ground distance in metres between two points in degrees (longitude x,
// latitude y) on the WGS 84 ellipsoid; nullopt for a point off the globe.
std::optional<double> groundDistance(QPointF from, QPointF to);

// Metres per pixel across the view's centre row: the ground length of one
// pixel (geographic when the map is in degrees, else mapUnitMetres times the
// map units per pixel).
std::optional<double> metresPerPixel(const ViewState& view, bool degrees, double mapUnitMetres);

}  // namespace tavo::map
