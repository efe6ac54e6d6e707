/*
 * Lets the user choose one borehole of the list the caller sets in ProjectBoreholes. The
 * constructor builds a read-only, single-selection grid whose last, zero-width column carries each
 * borehole's index. FormActivate fills one row per borehole and makes the first current. OK or a
 * double-click reads the hidden index back into SelectedIndex and accepts.
 */
#include "workspace/forms/SelectBoreholeForm.h"

#include "data/Borehole.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"
#include "workspace/ProjectPicker.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo {

TSelectBoreholeForm::TSelectBoreholeForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Select Borehole");
    // Customized hints show only a title bar and a maximize button, so the frame offers no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    const Qt::Alignment centre = Qt::AlignCenter;
    BoreholeGrid = new grid::GridView(this);
    // The last column has zero width and is marked Key. It carries the borehole's list index,
    // which OkBtnClick reads back as column 7.
    BoreholeGrid->setColumns({
        {.Header = "UWID", .Width = 180, .Items = {}, .ReadOnly = true},
        {.Header = "Name", .Width = 198, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "Depth", .Width = 90, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "Elevation", .Width = 90, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "Status", .Width = 120, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "X Coordinate", .Width = 100, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "Y Coordinate", .Width = 100, .Align = centre, .Items = {}, .ReadOnly = true},
        {.Header = "Index", .Width = 0, .Items = {}, .ReadOnly = true, .Key = true},
    });
    BoreholeGrid->setReadOnly(true);
    BoreholeGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    BoreholeGrid->table()->setSelectionMode(QAbstractItemView::SingleSelection);
    BoreholeGrid->table()->verticalHeader()->setDefaultSectionSize(29);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(7, 7, 7, 7);
    root->addWidget(BoreholeGrid, 1);
    root->addLayout(makeButtonRow(true));
    OkBtn->setText("OK");
    HelpBtn->setToolTip("Press for help on using this form");
    connect(BoreholeGrid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    resize(900, 420);
}

void TSelectBoreholeForm::FormActivate()
{
    grid::GridModel* m = BoreholeGrid->model();
    // A null ProjectBoreholes gives an empty grid rather than a failure.
    const int n = ProjectBoreholes ? ProjectBoreholes->GetCount() : 0;
    m->setRowCount(n);
    // The loop index is passed so each row can hold its position in ProjectBoreholes.
    for (int i = 0; i < n; ++i) m->setRowTexts(i, boreholeRowTexts(*ProjectBoreholes->GetBorehole(i), i));
    // With no boreholes no row is made current, so OK does nothing.
    if (n > 0) BoreholeGrid->setCurrentRow(0);
}

void TSelectBoreholeForm::OkBtnClick()
{
    // Only a row of a borehole chooses; without one OK does nothing.
    const int row = BoreholeGrid->currentRow();
    if (row < 0) return;
    // The index comes from the row's hidden column, not from the row number, so the choice follows
    // the borehole itself.
    const auto index = parseInteger(BoreholeGrid->model()->text(row, 7));
    // Text that does not parse as an integer leaves SelectedIndex unchanged and the dialog open.
    if (!index) return;
    SelectedIndex = *index;
    accept();
}

void TSelectBoreholeForm::HelpBtnClick() { showHelpTopic(132); }

}  // namespace tavo
