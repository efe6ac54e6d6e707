/*
 * Shows the country-code list and hands the code of the chosen row back through SelectedCode. The
 * grid is filled from the cached list on first show. OK, Ctrl+Return and a double-click all go
 * through OkBtnClick, which reads the Code column of the current row.
 */
#include "lists/forms/CountryCodeForm.h"

#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QVBoxLayout>

namespace tavo {

TTAVOCountryCodeForm::TTAVOCountryCodeForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Select Country Code");
    // CustomizeWindowHint with WindowTitleHint asks for a title bar without the close, minimise
    // and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CountryGrid = new grid::GridView(this);
    CountryGrid->setColumns({
        {"Country", 260, Qt::AlignLeft | Qt::AlignVCenter, grid::CellKind::Text, {}, true, false},
        {"Code", 100, Qt::AlignCenter, grid::CellKind::Integer, {}, true, false},
    });
    // Whole rows are selected, so the highlighted row is the one OkBtnClick reads.
    CountryGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(CountryGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { CountryGridDblClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CountryGrid);
    layout->addLayout(makeButtonRow(true));
    resize(420, 420);
}

void TTAVOCountryCodeForm::FormActivate()
{
    grid::GridModel* m = CountryGrid->model();
    const TCountryCodes& codes = lists().CountryCodes;
    m->setRowCount(int(codes.size()));
    for (int r = 0; r < int(codes.size()); ++r) {
        m->setValue(r, 0, codes[size_t(r)].Country);
        m->setValue(r, 1, codes[size_t(r)].Code);
    }
    CountryGrid->setCurrentRow(0);
}

void TTAVOCountryCodeForm::OkBtnClick()
{
    const int row = CountryGrid->currentRow();
    if (row < 0) return;
    // Column 1 holds the Code written in FormActivate; toInt gives 0 for text that is not a
    // number.
    SelectedCode = CountryGrid->model()->value(row, 1).toInt();
    done(Accepted);
}

void TTAVOCountryCodeForm::HelpBtnClick() { showHelpTopic(HelpContext); }

}  // namespace tavo
