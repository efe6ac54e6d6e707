/*
 * Shows the canvas layers as a checkable tree, top layer first, with symbols as child rows when a
 * layer has more than one. Every row carries its layer name and a symbol index in item data, with
 * -1 marking a layer row, and checking a row calls the canvas setter for layer or symbol
 * visibility. refresh rebuilds the whole tree from the canvas, with m_filling set so the checks it
 * places are not echoed back to the canvas.
 */
#include "platform/gui/map/MapLegend.h"

#include "platform/gui/map/MapCanvas.h"
#include "platform/ui/Prompt.h"

#include <QHeaderView>

namespace tavo::map {

namespace {
constexpr int kLayerRole = Qt::UserRole;
constexpr int kSymbolRole = Qt::UserRole + 1;
}  // namespace

MapLegend::MapLegend(MapCanvas* canvas, QWidget* parent) : QTreeWidget(parent), m_canvas(canvas)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(14, 14));
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // setCheckState during refresh raises itemChanged; the flag keeps the rebuild from writing
        // visibility back.
        if (m_filling) return;
        guarded([&] {
            const QString layer = item->data(0, kLayerRole).toString();
            const bool on = item->checkState(0) == Qt::Checked;
            const int symbol = item->data(0, kSymbolRole).toInt();
            if (symbol < 0) m_canvas->setLayerVisible(layer, on);
            else m_canvas->setSymbolVisible(layer, symbol, on);
        });
    });
}

void MapLegend::refresh()
{
    m_filling = true;
    clear();
    const std::vector<QString> names = m_canvas->layerNames();
    // Reversed, because the canvas lists layers bottom first and the legend shows the top one
    // first.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const PointLayer* l = m_canvas->layer(*it);
        // Falls back to the layer's name when it has no caption.
        auto* top = new QTreeWidgetItem(this, QStringList(l->Caption.isEmpty() ? l->Name : l->Caption));
        top->setData(0, kLayerRole, l->Name);
        top->setData(0, kSymbolRole, -1);
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
        top->setCheckState(0, l->Visible ? Qt::Checked : Qt::Unchecked);
        // A layer with one symbol shows it beside its name; several, under it.
        if (l->Symbols.size() == 1) top->setIcon(0, QIcon(MapCanvas::symbolPixmap(l->Symbols[0])));
        else {
            // Every section of the layer, each with its own box; a symbol
            // that is not a section only while a point uses it.
            std::vector<bool> used(l->Symbols.size());
            for (size_t i = 0; i < l->Symbols.size(); ++i) used[i] = l->Symbols[i].Listed;
            for (const Feature& f : l->Features)
                if (f.SymbolIndex >= 0 && f.SymbolIndex < int(used.size())) used[size_t(f.SymbolIndex)] = true;
            for (size_t i = 0; i < l->Symbols.size(); ++i) {
                if (!used[i]) continue;
                const Symbol& s = l->Symbols[i];
                auto* item = new QTreeWidgetItem(top, QStringList(s.Legend));
                item->setIcon(0, QIcon(MapCanvas::symbolPixmap(s)));
                item->setData(0, kLayerRole, l->Name);
                // The stored index is the position in Symbols, not the row number. With symbol 1
                // unused, the rows carry 0, 2, 3 and each toggles its own symbol. A layer with no
                // symbols takes this branch and gets no child rows.
                item->setData(0, kSymbolRole, int(i));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, s.Visible ? Qt::Checked : Qt::Unchecked);
            }
        }
        // Expanded so that symbol rows are visible without a click.
        top->setExpanded(true);
    }
    m_filling = false;
}

}  // namespace tavo::map
