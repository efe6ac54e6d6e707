/*
 * Holds point layers as owned entries, each with layer data, a spatial index and a scene item, and
 * draws them through a view state that maps map points to viewport pixels. Each item paints by
 * calling back into paintLayer, and its z value follows the entry's position, so later entries
 * draw on top. Every layer or view change ends in changed(), which repaints all items and emits
 * viewChanged; overlay settings only repaint the viewport. Mouse events are routed by tool, and
 * their pan, rectangle and measure state is kept here and drawn in drawForeground.
 */
#include "platform/gui/map/MapCanvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavo::map {

// One scene item per layer. It holds a raw pointer to its Entry, which does not move when m_layers
// grows or is rotated, because each Entry lives behind its own unique_ptr.
class MapCanvas::LayerItem : public QGraphicsItem {
public:
    LayerItem(MapCanvas* canvas, const Entry* entry) : m_canvas(canvas), m_entry(entry) {}
    // Covers the whole viewport. resizeEvent sets the scene rect to the same rectangle, so the
    // item spans everything visible.
    QRectF boundingRect() const override { return QRectF(m_canvas->viewport()->rect()); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override { m_canvas->paintLayer(p, *m_entry); }
    // Public access to the protected prepareGeometryChange, so that resizeEvent can report each
    // layer's new bounds.
    void geometryChanged() { prepareGeometryChange(); }

private:
    MapCanvas* m_canvas;
    const Entry* m_entry;
};

MapCanvas::MapCanvas(QWidget* parent) : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    // Points move with every view change: no scene index to keep up to date;
    // identify goes through each layer's own index.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene);
    // With no scroll bars, top-left alignment and the scene rect kept equal to the viewport rect,
    // scene coordinates are viewport pixels; pan and zoom live in m_view, not in scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    // Every layer item spans the viewport anyway, so each change repaints all of it.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setRenderHint(QPainter::Antialiasing, false);
    setMouseTracking(true);
    setBackgroundBrush(Qt::white);
    setFocusPolicy(Qt::StrongFocus);
    // The view starts with the viewport's current size; resizeEvent keeps the two in step
    // afterwards.
    m_view.setViewport(viewport()->width(), viewport()->height());
}

MapCanvas::~MapCanvas() = default;

// Linear search that returns the first entry with the name. setLayer replaces rather than adds, so
// names stay unique.
MapCanvas::Entry* MapCanvas::find(const QString& name)
{
    for (auto& e : m_layers)
        if (e->Layer.Name == name) return e.get();
    return nullptr;
}

const MapCanvas::Entry* MapCanvas::find(const QString& name) const
{
    for (const auto& e : m_layers)
        if (e->Layer.Name == name) return e.get();
    return nullptr;
}

void MapCanvas::setLayer(PointLayer layer)
{
    // An existing layer keeps its place in the order; a new one is appended and so goes on top.
    Entry* e = find(layer.Name);
    if (!e) {
        m_layers.push_back(std::make_unique<Entry>());
        e = m_layers.back().get();
        e->Item = new LayerItem(this, e);
        m_scene->addItem(e->Item);
    }
    e->Layer = std::move(layer);
    // The index is built from feature positions in feature order, so an index number it returns is
    // a feature index, which identify relies on.
    std::vector<QPointF> points;
    points.reserve(e->Layer.Features.size());
    for (const Feature& f : e->Layer.Features) points.emplace_back(f.X, f.Y);
    e->Index.build(points);
    // Z follows vector position. With layers A, B, C, C gets 2 and paints over A at 0.
    for (size_t i = 0; i < m_layers.size(); ++i) m_layers[i]->Item->setZValue(double(i));
    changed();
}

// An unknown name does nothing and emits nothing. Z values are not renumbered, but the relative
// order of the remaining layers still holds.
void MapCanvas::removeLayer(const QString& name)
{
    for (auto it = m_layers.begin(); it != m_layers.end(); ++it)
        if ((*it)->Layer.Name == name) {
            // The item leaves the scene before it is deleted. The loop returns right after erase,
            // because the iterator is then invalid.
            m_scene->removeItem((*it)->Item);
            delete (*it)->Item;
            m_layers.erase(it);
            changed();
            return;
        }
}

void MapCanvas::raiseLayer(const QString& name)
{
    // rotate moves the found entry to the end and keeps the others in order: raising A in [A, B,
    // C] gives [B, C, A]. A layer that is missing or already on top causes no repaint.
    const auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& e) { return e->Layer.Name == name; });
    if (it == m_layers.end() || std::next(it) == m_layers.end()) return;
    std::rotate(it, std::next(it), m_layers.end());
    for (size_t i = 0; i < m_layers.size(); ++i) m_layers[i]->Item->setZValue(double(i));
    changed();
}

// Removes from the front one at a time, so viewChanged is emitted once per layer.
void MapCanvas::clearLayers()
{
    while (!m_layers.empty()) removeLayer(m_layers.front()->Layer.Name);
}

// Points into the entry, so it reflects a later setLayer of the same name and dangles after
// removeLayer or clearLayers.
const PointLayer* MapCanvas::layer(const QString& name) const
{
    const Entry* e = find(name);
    return e ? &e->Layer : nullptr;
}

std::vector<QString> MapCanvas::layerNames() const
{
    // Bottom layer first, top layer last.
    std::vector<QString> names;
    for (const auto& e : m_layers) names.push_back(e->Layer.Name);
    return names;
}

bool MapCanvas::isEmpty() const { return m_layers.empty(); }

void MapCanvas::setLayerVisible(const QString& name, bool visible)
{
    if (Entry* e = find(name)) {
        e->Layer.Visible = visible;
        changed();
    }
}

void MapCanvas::setSymbolVisible(const QString& name, int symbol, bool visible)
{
    Entry* e = find(name);
    // A missing layer or an out-of-range symbol index is ignored without a repaint.
    if (!e || symbol < 0 || symbol >= int(e->Layer.Symbols.size())) return;
    e->Layer.Symbols[size_t(symbol)].Visible = visible;
    changed();
}

void MapCanvas::setFullExtent(const Extent& e)
{
    // When usableExtent gives nothing, the previous full extent stays.
    if (const auto u = usableExtent(e, 1)) m_full = *u;
}

void MapCanvas::zoomFull()
{
    // The timer's next tick sees zero and stops itself. The rest of the animated factor is
    // dropped, not applied.
    m_zoomStepsLeft = 0;  // a wheel zoom still running ends here
    m_view.fit(m_full);
    changed();
}

void MapCanvas::zoomBy(double factor, QPointF pixel)
{
    m_view.zoomBy(factor, pixel);
    changed();
}

// The centre pixel of an 800×600 viewport is (400, 300).
void MapCanvas::zoomBy(double factor)
{
    zoomBy(factor, QPointF(m_view.viewportWidth() / 2.0, m_view.viewportHeight() / 2.0));
}

void MapCanvas::animateZoomBy(double factor, QPointF pixel)
{
    constexpr int kSteps = 3;
    // Applies whatever remains of the previous animation, so wheel notches add up to their full
    // product.
    finishZoomAnimation();
    // A non-finite, zero or negative factor does nothing beyond finishing the previous zoom.
    if (!std::isfinite(factor) || !(factor > 0)) return;
    // The timer is created and connected only once, then reused by later animations.
    if (!m_zoomTimer) {
        m_zoomTimer = new QTimer(this);
        m_zoomTimer->setInterval(25);
        connect(m_zoomTimer, &QTimer::timeout, this, [this] {
            // Covers a count that zoomFull, zoomTo or finishZoomAnimation reset to zero while the
            // timer was still running.
            if (m_zoomStepsLeft <= 0) {
                m_zoomTimer->stop();
                return;
            }
            --m_zoomStepsLeft;
            zoomBy(m_zoomStep, m_zoomAt);
            if (m_zoomStepsLeft == 0) m_zoomTimer->stop();
        });
    }
    // Factor 1.25 gives a step of about 1.077, and three such steps multiply back to 1.25.
    m_zoomStep = std::pow(factor, 1.0 / kSteps);
    m_zoomAt = pixel;
    // The first step is applied below at once, so two remain for the 25 ms timer ticks.
    m_zoomStepsLeft = kSteps - 1;
    zoomBy(m_zoomStep, m_zoomAt);
    m_zoomTimer->start();
}

void MapCanvas::finishZoomAnimation()
{
    if (m_zoomTimer) m_zoomTimer->stop();
    if (m_zoomStepsLeft <= 0) return;
    // With a step of s and two steps left, this zooms by s² in one go, so the view ends where the
    // animation would have.
    const double rest = std::pow(m_zoomStep, m_zoomStepsLeft);
    // Reset before zoomBy, so zoomAnimating already reports false when viewChanged fires.
    m_zoomStepsLeft = 0;
    zoomBy(rest, m_zoomAt);
}

void MapCanvas::zoomTo(const Extent& e)
{
    m_zoomStepsLeft = 0;
    // The rotation is read before fit and set back after it, so the view keeps its rotation.
    // zoomFull calls fit without this step.
    const double rotation = m_view.rotation();
    m_view.fit(e);
    m_view.setRotation(rotation);
    changed();
}

void MapCanvas::setRotationDegrees(double degrees)
{
    // About the centre of the visible area, which is the view's centre.
    m_view.setRotation(degrees * M_PI / 180.0);
    changed();
}

double MapCanvas::rotationDegrees() const { return m_view.rotation() * 180.0 / M_PI; }

void MapCanvas::setTool(Tool t)
{
    m_tool = t;
    // Drops a pending press, so a rectangle or pan begun under the old tool cannot finish under
    // the new one.
    m_pressAt.reset();
    if (t != Tool::Measure) clearMeasure();
    // Open hand for Drag, arrow for Select, cross for Zoom and Measure.
    viewport()->setCursor(t == Tool::Drag ? Qt::OpenHandCursor : t == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void MapCanvas::setUnits(const Units& u)
{
    m_units = u;
    // Only the foreground overlays use these settings, so the viewport is repainted without
    // emitting viewChanged.
    viewport()->update();
}

void MapCanvas::setScaleBarVisible(bool on)
{
    m_scaleBar = on;
    viewport()->update();
}

void MapCanvas::setNorthArrowVisible(bool on)
{
    m_northArrow = on;
    viewport()->update();
}

double MapCanvas::measuredLength() const
{
    // Sums the segment lengths. In map units, the points (0,0), (3,4), (3,10) give 5 + 6 = 11.
    double total = 0;
    for (size_t i = 1; i < m_measure.size(); ++i) {
        if (m_units.Degrees) {
            // A segment for which groundDistance gives no value adds nothing.
            if (const auto d = groundDistance(m_measure[i - 1], m_measure[i])) total += *d;
        } else {
            total += std::hypot(m_measure[i].x() - m_measure[i - 1].x(), m_measure[i].y() - m_measure[i - 1].y());
        }
    }
    return total;
}

void MapCanvas::clearMeasure()
{
    // measureChanged(0) fires only when points were actually removed. The repaint always happens,
    // which also clears the hover line.
    const bool had = !m_measure.empty();
    m_measure.clear();
    m_measureHover.reset();
    if (had) emit measureChanged(0);
    viewport()->update();
}

std::optional<MapCanvas::Hit> MapCanvas::identify(QPointF mapPoint, double tolerancePixels) const
{
    // zoom is pixels per map unit, so 10 pixels at zoom 2 is a tolerance of 5 map units.
    const double tolerance = tolerancePixels / m_view.zoom();
    std::optional<Hit> best;
    double bestD = 0;
    // Walks from the top layer down and skips hidden layers. Each layer's index considers only the
    // features it currently draws.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        const Entry& e = **it;
        if (!e.Layer.Visible) continue;
        const auto i = e.Index.nearest(mapPoint, tolerance,
                                       [&](int k) { return e.Layer.drawn(e.Layer.Features[size_t(k)]); });
        if (!i) continue;
        const Feature& f = e.Layer.Features[size_t(*i)];
        const double d = std::hypot(f.X - mapPoint.x(), f.Y - mapPoint.y());
        // Only a strictly smaller distance replaces the best, so on a tie the higher layer wins.
        if (!best || d < bestD) {
            best = Hit{e.Layer.Name, *i};
            bestD = d;
        }
    }
    return best;
}

// ------------------------------------------------------------------ drawing

QPixmap MapCanvas::symbolPixmap(const Symbol& s)
{
    // A cache shared by every canvas; entries are only ever added, never evicted.
    static QHash<QString, QPixmap> cache;
    // Sizes are clamped to 3..64, so a size of 100 draws and caches as 64.
    const int size = std::clamp(s.Size, 3, 64);
    const QString key = glyphText(s.Look) + QString::number(s.Color) + "/" + QString::number(size);
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    const qreal dpr = 1;
    QPixmap pm(size + 2, size + 2);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The top byte is forced to 0xFF, so the symbol is opaque whatever the high bits of Color
    // hold.
    const QColor colour = QColor::fromRgb(QRgb(0xFF000000u | s.Color));
    // The box is inset in a square of size + 2 pixels. Size 10 gives a 12×12 pixmap with the box
    // at 1.5..10.5, leaving room for the 1.5 px outline.
    const QRectF box(1.5, 1.5, size - 1, size - 1);
    QPainterPath outline;
    switch (s.Look.Shape) {
    case Glyph::Outline::Circle: outline.addEllipse(box); break;
    case Glyph::Outline::Square: outline.addRect(box.adjusted(1, 1, -1, -1)); break;
    case Glyph::Outline::Triangle:
        outline.moveTo(box.center().x(), box.top());
        outline.lineTo(box.right(), box.bottom());
        outline.lineTo(box.left(), box.bottom());
        outline.closeSubpath();
        break;
    case Glyph::Outline::Diamond:
        outline.moveTo(box.center().x(), box.top());
        outline.lineTo(box.right(), box.center().y());
        outline.lineTo(box.center().x(), box.bottom());
        outline.lineTo(box.left(), box.center().y());
        outline.closeSubpath();
        break;
    }
    // A white base first, so empty and half-filled symbols show white rather than the map beneath
    // them.
    p.fillPath(outline, Qt::white);
    if (s.Look.Filling == Glyph::Fill::Full) p.fillPath(outline, colour);
    if (s.Look.Filling == Glyph::Fill::Half) {
        p.save();
        // Clips to the left half of the pixmap: for size 10, x from 0 to 6.
        p.setClipRect(QRectF(0, 0, (size + 2) / 2.0, size + 2));
        p.fillPath(outline, colour);
        p.restore();
    }
    p.setPen(QPen(colour, 1.5));
    p.drawPath(outline);
    const bool filled = s.Look.Filling == Glyph::Fill::Full;
    // Marks are white on a full fill so they stay visible; otherwise they use the symbol colour.
    const QColor markColour = filled ? QColor(Qt::white) : colour;
    p.setPen(QPen(markColour, 1.5));
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (s.Look.Inner) {
    case Glyph::Mark::None: break;
    case Glyph::Mark::Cross:
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case Glyph::Mark::Diagonal: {
        const double k = r * 0.7;
        p.drawLine(QPointF(c.x() - k, c.y() - k), QPointF(c.x() + k, c.y() + k));
        p.drawLine(QPointF(c.x() - k, c.y() + k), QPointF(c.x() + k, c.y() - k));
        break;
    }
    case Glyph::Mark::Bar:
        // The bar uses the symbol colour at width 2 even on a full fill, and reaches one pixel
        // past the box on each side.
        p.setPen(QPen(colour, 2));
        p.drawLine(QPointF(box.left() - 1, box.top()), QPointF(box.right() + 1, box.top()));
        break;
    case Glyph::Mark::Dot:
        p.setBrush(markColour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, r * 0.3, r * 0.3);
        break;
    case Glyph::Mark::Ring: p.drawEllipse(c, r * 0.5, r * 0.5); break;
    case Glyph::Mark::ArrowUp:
    case Glyph::Mark::ArrowDown: {
        // Screen y grows downward, so -1 makes the arrow head point up.
        const double dir = s.Look.Inner == Glyph::Mark::ArrowUp ? -1 : 1;
        p.drawLine(QPointF(c.x(), c.y() - dir * r * 0.7), QPointF(c.x(), c.y() + dir * r * 0.7));
        p.drawLine(QPointF(c.x(), c.y() + dir * r * 0.7), QPointF(c.x() - r * 0.4, c.y() + dir * r * 0.3));
        p.drawLine(QPointF(c.x(), c.y() + dir * r * 0.7), QPointF(c.x() + r * 0.4, c.y() + dir * r * 0.3));
        break;
    }
    }
    p.end();
    cache.insert(key, pm);
    return pm;
}

void MapCanvas::paintLayer(QPainter* p, const Entry& e) const
{
    if (!e.Layer.Visible) return;
    std::vector<QPixmap> pixmaps;
    pixmaps.reserve(e.Layer.Symbols.size());
    // pixmaps runs parallel to Symbols, so a feature's SymbolIndex picks its own symbol's image.
    // Repeat paints take the images from the cache.
    for (const Symbol& s : e.Layer.Symbols) pixmaps.push_back(symbolPixmap(s));
    const double w = m_view.viewportWidth(), h = m_view.viewportHeight();
    for (const Feature& f : e.Layer.Features) {
        if (!e.Layer.drawn(f)) continue;
        const QPixmap& pm = pixmaps[size_t(f.SymbolIndex)];
        const QPointF at = m_view.toPixel(f.X, f.Y);
        const double half = pm.width() / 2.0;
        // Skips a point whose pixmap would lie wholly outside the viewport, using half the pixmap
        // width as the margin.
        if (at.x() < -half || at.y() < -half || at.x() > w + half || at.y() > h + half) continue;
        // The top-left corner is rounded, so the pixmap lands on whole pixels.
        p->drawPixmap(QPointF(std::round(at.x() - half), std::round(at.y() - half)), pm);
    }
}

void MapCanvas::drawForeground(QPainter* p, const QRectF&)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The zoom rectangle.
    if (m_tool == Tool::Zoom && m_pressAt) {
        p->setPen(QPen(Qt::black, 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        // normalized makes a rectangle dragged up or to the left draw the same way as one dragged
        // down and right.
        p->drawRect(QRect(*m_pressAt, m_lastMouse).normalized());
    }
    // The measured path.
    if (!m_measure.empty()) {
        p->setPen(QPen(QColor(200, 0, 0), 2));
        QPolygonF line;
        // The path is stored in map points and converted on every paint, so it follows zoom, pan
        // and rotation. The hover point adds a rubber-band segment to the mouse.
        for (const QPointF& q : m_measure) line << toPixel(q);
        if (m_measureHover) line << toPixel(*m_measureHover);
        p->drawPolyline(line);
        p->setBrush(QColor(200, 0, 0));
        for (const QPointF& q : m_measure) p->drawEllipse(toPixel(q), 3, 3);
    }
    // The north arrow points where map north lies on screen.
    if (m_northArrow) {
        p->save();
        const QPointF c = toPixel(m_view.centre());
        const QPointF n = toPixel(m_view.centre() + QPointF(0, 1));
        // Takes the screen direction from the centre to a point one unit north, plus 90°.
        // Unrotated, that vector is straight up, atan2 gives -90°, and the angle comes out as 0.
        const double angle = std::atan2(n.y() - c.y(), n.x() - c.x()) * 180 / M_PI + 90;
        p->translate(m_northArrowAt);
        p->rotate(angle);
        QPainterPath arrow;
        arrow.moveTo(0, -22);
        arrow.lineTo(10, 14);
        arrow.lineTo(0, 6);
        arrow.lineTo(-10, 14);
        arrow.closeSubpath();
        p->setPen(QPen(QColor(0, 0, 128), 1.5));
        p->setBrush(QColor(0, 0, 128));
        p->drawPath(arrow);
        // Undoes the rotation, so the "N" stays upright while it sits 34 px from the arrow's
        // origin along the arrow: above it at 0°, to its right at 90°.
        p->rotate(-angle);
        p->setPen(QColor(0, 0, 128));
        QFont f = p->font();
        f.setBold(true);
        p->setFont(f);
        const QPointF label = QPointF(-std::sin(-angle * M_PI / 180) * 34, -std::cos(-angle * M_PI / 180) * 34);
        p->drawText(QRectF(label.x() - 10, label.y() - 10, 20, 20), Qt::AlignCenter, "N");
        p->restore();
    }
    // The scale bar, bottom left.
    if (m_scaleBar && !isEmpty()) {
        const auto mpp = metresPerPixel(m_view, m_units.Degrees, m_units.UnitMetres);
        // The bar aims at a quarter of the viewport width but at least 40 px: an 800 px wide view
        // asks for 200 px. Without metres per pixel or a bar, nothing is drawn.
        if (const auto bar = mpp ? scaleBar(*mpp, std::max(40, m_view.viewportWidth() / 4)) : std::nullopt) {
            const double x0 = 12, y0 = m_view.viewportHeight() - 16;
            p->setPen(QPen(Qt::black, 1));
            for (int i = 0; i < 4; ++i) {
                // Four equal segments, alternating black and white and starting with black; the
                // label sits to the right.
                p->setBrush(i % 2 ? Qt::white : Qt::black);
                p->drawRect(QRectF(x0 + bar->Pixels * i / 4.0, y0, bar->Pixels / 4.0, 5));
            }
            p->drawText(QPointF(x0 + bar->Pixels + 6, y0 + 6), bar->Label);
        }
    }
    p->restore();
}

QImage MapCanvas::renderImage()
{
    QImage img(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // White under the render matches the canvas background brush.
    img.fill(Qt::white);
    QPainter p(&img);
    render(&p, QRectF(img.rect()), viewport()->rect());
    p.end();
    return img;
}

void MapCanvas::changed()
{
    // Each item update schedules that layer's repaint; viewChanged then tells listeners the layers
    // or the view moved.
    for (auto& e : m_layers) e->Item->update();
    viewport()->update();
    emit viewChanged();
}

// ------------------------------------------------------------------ events

void MapCanvas::resizeEvent(QResizeEvent* e)
{
    QGraphicsView::resizeEvent(e);
    // The map centre is read before the new size is applied and set back after it, so resizing
    // grows or shrinks the view around the same map point.
    const QPointF centre = m_view.centre();
    m_view.setViewport(viewport()->width(), viewport()->height());
    m_view.setCentre(centre);
    // Keeps scene coordinates equal to viewport pixels for the items and the overlays.
    m_scene->setSceneRect(QRectF(viewport()->rect()));
    for (auto& l : m_layers) l->Item->geometryChanged();
    changed();
}

void MapCanvas::mousePressEvent(QMouseEvent* e)
{
    // Takes focus so that Escape reaches keyPressEvent.
    setFocus();
    const QPointF at = e->position();
    // A later pan measures its first move from this press point.
    m_lastMouse = at.toPoint();
    const QPointF mapPoint = toMap(at);
    if (e->button() == Qt::LeftButton) {
        switch (m_tool) {
        case Tool::Select: break;
        case Tool::Zoom:
        case Tool::Drag:
            m_pressAt = at.toPoint();
            if (m_tool == Tool::Drag) viewport()->setCursor(Qt::ClosedHandCursor);
            break;
        case Tool::Measure:
            m_measure.push_back(mapPoint);
            emit measureChanged(measuredLength());
            viewport()->update();
            break;
        }
    } else if (e->button() == Qt::RightButton && m_tool == Tool::Measure) {
        // In the Measure tool, the right button drops the whole path.
        clearMeasure();
    }
    // Emitted for every button and tool, after the tool has handled the press.
    emit mousePressed(mapPoint, e->button());
}

void MapCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (m_tool == Tool::Drag && m_pressAt) {
        // Pans by the change since the last event. m_lastMouse is updated afterwards, so each move
        // applies only its increment.
        m_view.pan(m_lastMouse, at);
        changed();
    }
    m_lastMouse = at;
    if (m_tool == Tool::Zoom && m_pressAt) viewport()->update();
    if (m_tool == Tool::Measure && !m_measure.empty()) {
        m_measureHover = toMap(at);
        viewport()->update();
    }
    // Mouse tracking is on, so this fires with no button held as well.
    emit mouseMoved(toMap(at));
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a left release that ends a pending Zoom or Drag press is handled.
    if (e->button() != Qt::LeftButton || !m_pressAt) return;
    const QPoint from = *m_pressAt;
    m_pressAt.reset();
    const QPoint to = e->position().toPoint();
    if (m_tool == Tool::Zoom) {
        // A drag under 5 px (Manhattan distance) counts as a click and zooms by 2 about that
        // pixel.
        if ((to - from).manhattanLength() < 5) {
            zoomBy(2, to);
        } else {
            // The rectangle as drawn fills the view, whatever the rotation.
            const double fx = std::abs(to.x() - from.x()), fy = std::abs(to.y() - from.y());
            // The smaller ratio keeps the whole rectangle in view: an 800×600 viewport and a
            // 200×100 rectangle give min(4, 6) = 4. A rectangle flat on one axis gives an infinite
            // ratio there, and min takes the other one.
            const double factor = std::min(m_view.viewportWidth() / fx, m_view.viewportHeight() / fy);
            // The centre is taken from the rectangle's midpoint before the zoom changes.
            m_view.setCentre(toMap(QPointF(from + to) / 2.0));
            m_view.setZoom(m_view.zoom() * factor);
            changed();
        }
    } else if (m_tool == Tool::Drag) {
        viewport()->setCursor(Qt::OpenHandCursor);
    }
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit doubleClicked(toMap(e->position()));
}

void MapCanvas::wheelEvent(QWheelEvent* e)
{
    // An empty map or a purely horizontal scroll is left for the parent widget.
    if (isEmpty() || e->angleDelta().y() == 0) {
        e->ignore();
        return;
    }
    // A negative delta passes 1.25 and a positive one 0.8. Each notch starts a new animation after
    // finishing the previous one.
    animateZoomBy(e->angleDelta().y() < 0 ? 1.25 : 0.8, e->position());
    e->accept();
}

void MapCanvas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape cancels a pending rectangle or pan and clears the measured path; other keys go to
        // the base view.
        m_pressAt.reset();
        clearMeasure();
        emit escapePressed();
        e->accept();
        return;
    }
    QGraphicsView::keyPressEvent(e);
}

}  // namespace tavo::map
