#pragma once
// A grid's column menu whose boxes stay open while they are ticked and
// unticked. Each box remembers a width for its column; applying the menu (as
// its owner does when it closes) gives ticked columns that width back and
// hides the unticked ones.

#include <QMenu>

#include <map>
#include <vector>

namespace tavo::grid {

class GridView;

class ColumnMenu : public QMenu {
    Q_OBJECT
public:
    struct Entry {
        int Column = 0;
        int Width = 0;
    };
    explicit ColumnMenu(GridView* grid, QWidget* parent = nullptr);

    // Replaces the boxes: one ticked box per entry, captioned with its
    // column's header.
    void build(const std::vector<Entry>& entries);
    // Ticks the boxes of the columns shown and unticks the others.
    void syncTicks();
    void apply();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GridView* m_grid;
    std::map<int, int> m_widths;
};

}  // namespace tavo::grid
