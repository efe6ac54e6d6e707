#pragma once
// The grid of a media sheet: caption, value and units columns set up from a
// sheet description, rows shown and hidden as the description says (a hidden
// row keeps its text), the grid as tall as its shown rows. User edits are
// reported through edited(); what the program writes while filling is not.

#include "editors/sample/MediaSheetRows.h"
#include "platform/grid/SheetRows.h"
#include "platform/gui/grid/GridView.h"

#include <QString>

#include <functional>

namespace tavo {

class MediaGrid : public grid::GridView {
    Q_OBJECT
public:
    explicit MediaGrid(QWidget* parent = nullptr);

    template <class R>
    void setRows(const grid::SheetRows<R>& rows)
    {
        Filling f(*this);
        setColumns(grid::sheetColumns());
        grid::setupSheetRows(*model(), rows);
        m_shown = [&rows, m = model()](int i) { return grid::sheetRowShown(*m, rows, i); };
        fitColumns();
        refreshRows();
    }

    // While one lives, changes to the cells are the program's, not the user's.
    class Filling {
    public:
        explicit Filling(MediaGrid& g) : m_grid(g) { ++m_grid.m_filling; }
        ~Filling()
        {
            --m_grid.m_filling;
            m_grid.refreshRows();
        }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        MediaGrid& m_grid;
    };

    QString value(int row) const { return model()->text(row, grid::kSheetValueColumn); }
    QString units(int row) const { return model()->text(row, grid::kSheetUnitsColumn); }
    // Program writes (no edited()).
    void setValueText(int row, const QString& text);
    void setUnitsText(int row, const QString& text);

    // Shows the rows the description shows and fits the height to them.
    void refreshRows();
    // Makes the value cell of a row current and gives the grid the focus,
    // showing the page, the grid and the cell.
    void selectValue(int row);

signals:
    // A user edit of a cell: row and column.
    void edited(int row, int column);

private:
    void fitColumns();

    std::function<bool(int)> m_shown;
    int m_filling = 0;
};

// Brings a page to the front of the tab widgets it sits in.
void revealPage(QWidget* page);

// A grid's rows from a record, as the program's write.
template <class R>
void fillGrid(MediaGrid& g, const grid::SheetRows<R>& rows, const R& record)
{
    MediaGrid::Filling f(g);
    grid::fillSheet(*g.model(), rows, record);
}

// A grid's rows into a record: all or nothing. On a value that cannot be
// stored the record is unchanged, its cell is selected and the message given.
template <class R>
QString gatherGrid(MediaGrid& g, const grid::SheetRows<R>& rows, R& record)
{
    if (QString refused; !g.commitEdits(&refused)) return refused;
    if (auto e = grid::gatherSheet(*g.model(), rows, record)) {
        g.selectValue(e->Row);
        return e->Message;
    }
    return {};
}

// The drop-downs of the rows that offer a lookup list.
template <class R>
void setGridChoices(MediaGrid& g, const grid::SheetRows<R>& rows, const TAVOLists& lists)
{
    MediaGrid::Filling f(g);
    grid::setSheetChoices(*g.model(), rows, [&lists](const QString& name) { return media::lookupItems(lists, name); });
}

}  // namespace tavo
