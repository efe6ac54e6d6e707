#pragma once
// The map canvas: point layers drawn with their symbols over a view that
// zooms, pans and turns, tools for the mouse (select, zoom rectangle, pan,
// measure), a scale bar, a north arrow and a spatial index per layer for the
// click that identifies a point. It knows layers, symbols and extents, not
// what their points stand for: the caller hands the layers in and listens.

#include "platform/map/MapModel.h"

#include <QGraphicsView>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsScene;
class QTimer;

namespace tavo::map {

class MapCanvas : public QGraphicsView {
    Q_OBJECT
public:
    enum class Tool { Select, Zoom, Drag, Measure };
    // How ground lengths are measured: degrees on the WGS 84 ellipsoid, or
    // plane map units of a length in metres (none: no scale bar).
    struct Units {
        bool Degrees = true;
        double UnitMetres = 1;  // one map unit in metres when not in degrees
        QString Name = "m";     // a measured length's unit when not in degrees
    };

    explicit MapCanvas(QWidget* parent = nullptr);
    ~MapCanvas() override;

    // Layers, drawn in order (the last on top). A layer of the same name is
    // replaced; its spatial index is rebuilt.
    void setLayer(PointLayer layer);
    void removeLayer(const QString& name);
    // Puts the layer on top of the others as it is (no copy, no new index).
    void raiseLayer(const QString& name);
    void clearLayers();
    const PointLayer* layer(const QString& name) const;
    std::vector<QString> layerNames() const;
    bool isEmpty() const;
    // Shows or hides a layer, or one of its symbols.
    void setLayerVisible(const QString& name, bool visible);
    void setSymbolVisible(const QString& name, int symbol, bool visible);

    // The overall extent (what "full" shows) and the view.
    void setFullExtent(const Extent& e);
    Extent fullExtent() const { return m_full; }
    void zoomFull();
    void zoomBy(double factor, QPointF pixel);
    void zoomBy(double factor);  // about the centre
    // The wheel's zoom: factor about the pixel in three animated steps (the
    // first at once). A zoom still running finishes first.
    void animateZoomBy(double factor, QPointF pixel);
    void finishZoomAnimation();
    bool zoomAnimating() const { return m_zoomStepsLeft > 0; }
    void zoomTo(const Extent& e);
    // Rotation in degrees, counter-clockwise positive, about the centre of
    // the visible area.
    void setRotationDegrees(double degrees);
    double rotationDegrees() const;
    const ViewState& view() const { return m_view; }
    // Pixels per map unit.
    double zoom() const { return m_view.zoom(); }

    Tool tool() const { return m_tool; }
    void setTool(Tool t);
    void setUnits(const Units& u);
    void setScaleBarVisible(bool on);
    void setNorthArrowVisible(bool on);
    bool northArrowVisible() const { return m_northArrow; }
    void setNorthArrowPosition(QPoint p) { m_northArrowAt = p; viewport()->update(); }
    // The measured path (map points) and its length, in metres when in
    // degrees, else in map units.
    const std::vector<QPointF>& measurePath() const { return m_measure; }
    double measuredLength() const;
    void clearMeasure();

    QPointF toMap(QPointF pixel) const { return m_view.toMap(pixel); }
    QPointF toPixel(QPointF mapPoint) const { return m_view.toPixel(mapPoint.x(), mapPoint.y()); }

    // The drawn point nearest to the map point within tolerance pixels (10
    // unless given): layer name and feature index.
    struct Hit {
        QString Layer;
        int Feature = -1;
    };
    std::optional<Hit> identify(QPointF mapPoint, double tolerancePixels = 10) const;

    // A symbol as drawn (cached per symbol look, colour and size).
    static QPixmap symbolPixmap(const Symbol& s);

    // Draws the whole map (layers and overlays) into an image of the
    // viewport's size.
    QImage renderImage();

signals:
    // Mouse button pressed on the map (every tool), at a map point.
    void mousePressed(QPointF mapPoint, Qt::MouseButton button);
    void mouseMoved(QPointF mapPoint);
    void doubleClicked(QPointF mapPoint);
    void viewChanged();
    void measureChanged(double length);
    void escapePressed();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void drawForeground(QPainter* p, const QRectF& rect) override;

private:
    class LayerItem;
    friend class LayerItem;
    struct Entry {
        PointLayer Layer;
        SpatialIndex Index;
        LayerItem* Item = nullptr;
    };
    Entry* find(const QString& name);
    const Entry* find(const QString& name) const;
    void changed();
    void paintLayer(QPainter* p, const Entry& e) const;

    QGraphicsScene* m_scene = nullptr;
    std::vector<std::unique_ptr<Entry>> m_layers;
    ViewState m_view;
    Extent m_full{0, 0, 1, 1};
    Tool m_tool = Tool::Select;
    Units m_units;
    bool m_scaleBar = true;
    bool m_northArrow = false;
    QPoint m_northArrowAt{40, 40};
    std::optional<QPoint> m_pressAt;  // zoom rectangle or pan start
    QPoint m_lastMouse;
    std::vector<QPointF> m_measure;
    std::optional<QPointF> m_measureHover;
    QTimer* m_zoomTimer = nullptr;
    int m_zoomStepsLeft = 0;
    double m_zoomStep = 1;
    QPointF m_zoomAt;
};

}  // namespace tavo::map
