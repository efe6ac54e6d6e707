/*
 * Holds the arithmetic behind the map model: extents made safe to divide by, glyph text read and
 * written, transforms between map coordinates and pixels, a grid index over points, and scale-bar
 * and ground-distance measures. ViewState keeps its rotation's cosine and sine beside the angle,
 * and zoomBy, fit, visibleExtent and pan are all built on toPixel and toMap. SpatialIndex::build
 * fills m_cellStart and m_order, which the header's nearest reads. metresPerPixel measures through
 * toMap and, for degrees, through groundDistance.
 */
#include "platform/map/MapModel.h"

#include "platform/text/Numbers.h"

#include <GeographicLib/Geodesic.hpp>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavo::map {

std::optional<Extent> usableExtent(const Extent& e, double pad)
{
    // Any NaN or infinity gives nullopt before min and max run, since those do not order NaN.
    for (double v : {e.MinX, e.MinY, e.MaxX, e.MaxY})
        if (!std::isfinite(v)) return std::nullopt;
    Extent r{std::min(e.MinX, e.MaxX), std::min(e.MinY, e.MaxY), std::max(e.MinX, e.MaxX), std::max(e.MinY, e.MaxY)};
    // A pad that is not above zero, NaN included, becomes 1.
    if (!(pad > 0)) pad = 1;
    const auto widen = [](double& lo, double& hi, double span) {
        const double c = (lo + hi) / 2;
        lo = c - span / 2;
        hi = c + span / 2;
    };
    const bool noWidth = !(r.width() > 0), noHeight = !(r.height() > 0);
    if (noWidth && noHeight) {
        widen(r.MinX, r.MaxX, pad);
        widen(r.MinY, r.MaxY, pad);
    } else if (noWidth) {
        // For example, points (2,5) and (2,9): the width is 0 and the height 4, so x widens to
        // max(pad,4)=4 around 2, giving MinX 0 and MaxX 4.
        widen(r.MinX, r.MaxX, std::max(pad, r.height()));
    } else if (noHeight) {
        widen(r.MinY, r.MaxY, std::max(pad, r.width()));
    }
    return r;
}

std::optional<Extent> extentOf(const std::vector<QPointF>& points)
{
    if (points.empty()) return std::nullopt;
    // Seeding from the first point rather than zeros keeps a far-off cloud from being stretched to
    // the origin.
    Extent e{points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPointF& p : points) {
        e.MinX = std::min(e.MinX, p.x());
        e.MaxX = std::max(e.MaxX, p.x());
        e.MinY = std::min(e.MinY, p.y());
        e.MaxY = std::max(e.MaxY, p.y());
    }
    return e;
}

namespace {
const char* const kOutlines[] = {"circle", "square", "triangle", "diamond"};
const char* const kFills[] = {"none", "full", "half"};
const char* const kMarks[] = {"none", "cross", "diagonal", "bar", "dot", "ring", "arrowup", "arrowdown"};

template <size_t N>
int wordIndex(const char* const (&words)[N], const QString& w)
{
    for (size_t i = 0; i < N; ++i)
        if (w.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}
}  // namespace

std::optional<Glyph> parseGlyph(const QString& text)
{
    // Keeping empty parts makes "circle,,cross" fail on its empty fill word rather than skip it.
    const QStringList parts = text.split(',', Qt::KeepEmptyParts);
    if (parts.size() > 3 || text.trimmed().isEmpty()) return std::nullopt;
    Glyph g;
    // The word arrays' order must match the Glyph enums, because the index is cast straight to the
    // enum.
    const int o = wordIndex(kOutlines, parts.value(0).trimmed());
    if (o < 0) return std::nullopt;
    g.Shape = Glyph::Outline(o);
    if (parts.size() > 1) {
        const int f = wordIndex(kFills, parts[1].trimmed());
        if (f < 0) return std::nullopt;
        g.Filling = Glyph::Fill(f);
    }
    if (parts.size() > 2) {
        const int m = wordIndex(kMarks, parts[2].trimmed());
        if (m < 0) return std::nullopt;
        g.Inner = Glyph::Mark(m);
    }
    return g;
}

QString glyphText(const Glyph& g)
{
    // All three parts are always written, so parseGlyph reads this back to an equal glyph.
    return QString("%1,%2,%3").arg(kOutlines[int(g.Shape)], kFills[int(g.Filling)], kMarks[int(g.Inner)]);
}

bool PointLayer::drawn(const Feature& f) const
{
    // A SymbolIndex outside Symbols means the feature is not drawn; it is never read out of range.
    return Visible && f.SymbolIndex >= 0 && f.SymbolIndex < int(Symbols.size()) &&
           Symbols[size_t(f.SymbolIndex)].Visible;
}

// ------------------------------------------------------------------ view

void ViewState::setViewport(int width, int height)
{
    // A width and height of at least one keep fit's zoom positive, since setZoom ignores zero.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void ViewState::setZoom(double pixelsPerUnit)
{
    // A zero, negative or non-finite zoom is ignored, so toMap's division by m_zoom stays defined.
    if (std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0) m_zoom = pixelsPerUnit;
}

void ViewState::setRotation(double radians)
{
    if (!std::isfinite(radians)) return;
    m_rotation = radians;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
}

QPointF ViewState::toPixel(double x, double y) const
{
    const double dx = x - m_centre.x(), dy = y - m_centre.y();
    // The pixel y is subtracted because it grows downwards. At a rotation of 90° with zoom 10, a
    // point 1 unit east of the centre gives rx 0 and ry 1, which lands 10 px above the centre.
    const double rx = dx * m_cos - dy * m_sin, ry = dx * m_sin + dy * m_cos;
    return {m_width / 2.0 + rx * m_zoom, m_height / 2.0 - ry * m_zoom};
}

QPointF ViewState::toMap(QPointF pixel) const
{
    const double rx = (pixel.x() - m_width / 2.0) / m_zoom, ry = (m_height / 2.0 - pixel.y()) / m_zoom;
    // The inverse rotation.
    return {m_centre.x() + rx * m_cos + ry * m_sin, m_centre.y() - rx * m_sin + ry * m_cos};
}

void ViewState::zoomBy(double factor, QPointF pixel)
{
    if (!std::isfinite(factor) || !(factor > 0)) return;
    // The anchor is taken before the zoom changes. Unrotated, going from zoom 1 to 2 with the
    // pixel 100 px right of the centre gives an anchor at centre+100 and a moved point at
    // centre+50, so the centre shifts by +50.
    const QPointF anchor = toMap(pixel);
    setZoom(m_zoom * factor);
    const QPointF moved = toMap(pixel);
    m_centre += anchor - moved;
}

void ViewState::fit(const Extent& e)
{
    const auto u = usableExtent(e, 1);
    if (!u) return;
    m_centre = u->centre();
    // The smaller ratio makes both sides fit; a single point shows one map unit across.
    setZoom(std::min(m_width / u->width(), m_height / u->height()));
}

Extent ViewState::visibleExtent() const
{
    // All four corners are taken because under rotation any of them can be an extreme.
    std::vector<QPointF> corners{toMap({0, 0}), toMap({double(m_width), 0}), toMap({0, double(m_height)}),
                                 toMap({double(m_width), double(m_height)})};
    return *extentOf(corners);
}

void ViewState::pan(QPointF fromPixel, QPointF toPixelPoint)
{
    m_centre += toMap(fromPixel) - toMap(toPixelPoint);
}

// ------------------------------------------------------------------ index

int SpatialIndex::cellOf(double v, double origin, int count) const
{
    const double c = std::floor((v - origin) / m_cell);
    // Coordinates below the origin, and NaN, go to cell 0; those past the end go to the last cell,
    // so a query outside the grid still reads edge cells.
    if (!(c >= 0)) return 0;  // also NaN
    if (c >= count - 1) return count - 1;
    return int(c);
}

void SpatialIndex::build(const std::vector<QPointF>& points)
{
    m_points = points;
    m_order.clear();
    m_cellStart.clear();
    if (points.empty()) {
        m_cols = m_rows = 0;
        return;
    }
    const Extent e = *usableExtent(*extentOf(points), 1);
    m_minX = e.MinX;
    m_minY = e.MinY;
    // About two points per cell, at most 512 cells a side.
    const double area = e.width() * e.height();
    // For example, 1000 points over 100×100 give an area of 10000 divided by 500, so a cell is
    // about 4.47 units; the 512 bound (0.195) is smaller, so there are ceil(22.4)+1 = 24 columns.
    m_cell = std::sqrt(area / std::max<double>(1, double(points.size()) / 2));
    m_cell = std::max({m_cell, e.width() / 512, e.height() / 512});
    // The +1 leaves room for the maximum coordinate, which can fall exactly on the far boundary.
    m_cols = std::clamp(int(std::ceil(e.width() / m_cell)) + 1, 1, 513);
    m_rows = std::clamp(int(std::ceil(e.height() / m_cell)) + 1, 1, 513);
    std::vector<int> cellOfPoint(points.size());
    // This is a counting sort. The counts are shifted by one so that their prefix sums give each
    // cell's start, and the extra last entry ends up as the total.
    std::vector<int> counts(size_t(m_cols) * size_t(m_rows) + 1, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const int c = cellOf(points[i].x(), m_minX, m_cols) + cellOf(points[i].y(), m_minY, m_rows) * m_cols;
        cellOfPoint[i] = c;
        ++counts[size_t(c) + 1];
    }
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    m_cellStart = counts;
    m_order.assign(points.size(), 0);
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    // Each point is placed at its cell's next free slot, so the points within a cell keep their
    // input order.
    for (size_t i = 0; i < points.size(); ++i) m_order[size_t(fill[size_t(cellOfPoint[i])]++)] = int(i);
}

// ------------------------------------------------------------------ scale

std::optional<ScaleBar> scaleBar(double metresPerPixel, int maxPixels)
{
    if (!std::isfinite(metresPerPixel) || !(metresPerPixel > 0) || maxPixels < 1) return std::nullopt;
    const double most = metresPerPixel * maxPixels;
    // For example, 2.5 m/px and 200 px give most = 500 and step = 100. Then 5×100 fits, giving a
    // 500 m bar of 200 px. The 1e-12 slack accepts a length equal to most that rounding pushed
    // just over.
    double step = std::pow(10.0, std::floor(std::log10(most)));
    double length = step;
    for (double f : {5.0, 2.0, 1.0})
        if (f * step <= most * (1 + 1e-12)) {
            length = f * step;
            break;
        }
    ScaleBar bar;
    bar.Metres = length;
    bar.Pixels = std::max(1, int(std::lround(length / metresPerPixel)));
    if (length >= 1000) bar.Label = shownNumberText(length / 1000) + " km";
    else if (length >= 1) bar.Label = shownNumberText(length) + " m";
    else bar.Label = shownNumberText(length * 100) + " cm";
    return bar;
}

std::optional<double> groundDistance(QPointF from, QPointF to)
{
    for (double lat : {from.y(), to.y()})
        if (!std::isfinite(lat) || std::abs(lat) > 90) return std::nullopt;
    if (!std::isfinite(from.x()) || !std::isfinite(to.x())) return std::nullopt;
    double s12 = 0;
    // GeographicLib takes latitude before longitude; s12 is in metres.
    GeographicLib::Geodesic::WGS84().Inverse(from.y(), from.x(), to.y(), to.x(), s12);
    return s12;
}

std::optional<double> metresPerPixel(const ViewState& view, bool degrees, double mapUnitMetres)
{
    const double h = view.viewportHeight() / 2.0, w = view.viewportWidth() / 2.0;
    // This is a 100-pixel span centred in the viewport, hence the divisions by 100. toMap applies
    // the rotation, so the span follows the screen's horizontal.
    const QPointF a = view.toMap({w - 50, h}), b = view.toMap({w + 50, h});
    if (!degrees) {
        const double d = std::hypot(b.x() - a.x(), b.y() - a.y()) * mapUnitMetres;
        return d > 0 ? std::optional<double>(d / 100) : std::nullopt;
    }
    const auto d = groundDistance(a, b);
    if (!d || !(*d > 0)) return std::nullopt;
    return *d / 100;
}

}  // namespace tavo::map
