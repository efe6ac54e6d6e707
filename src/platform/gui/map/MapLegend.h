#pragma once
// The layer legend of a map canvas: one entry per layer (top layer first)
// with its symbols under it, each with a check box that shows or hides it.

#include <QTreeWidget>

namespace tavo::map {

class MapCanvas;

class MapLegend : public QTreeWidget {
    Q_OBJECT
public:
    explicit MapLegend(MapCanvas* canvas, QWidget* parent = nullptr);
    // Rebuilds the entries from the canvas's layers.
    void refresh();

private:
    MapCanvas* m_canvas;
    bool m_filling = false;
};

}  // namespace tavo::map
