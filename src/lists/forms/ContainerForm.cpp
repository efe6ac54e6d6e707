/*
 * Builds the container dialog's Add/Remove row and grid, fills the grid from the container list on
 * first show and, in edit mode, turns the grid rows back into a list to save. FormActivate keeps
 * the list it filled the grid from in m_asRead, and StoreContainers passes that same list to
 * SaveContainers beside the rebuilt one. An empty list is shown as one blank, disabled row. Add,
 * Remove and StoreContainers all test that disabled state to tell "no rows" from a real row. In
 * select mode Add and Remove return at once, and OK closes without storing.
 */
#include "lists/forms/ContainerForm.h"

#include "lists/ListEditing.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TTAVOContainerForm::TTAVOContainerForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Containers");
    BtnPanel = new QWidget(this);
    // The row's layout belongs to BtnPanel; the stretch after the two buttons keeps them at the
    // left.
    makeAddRemoveRow(BtnPanel, AddBtn, RemoveBtn)->addStretch();

    using grid::CellKind;
    const Qt::Alignment centre = Qt::AlignCenter;
    ContainerGrid = new grid::GridView(this);
    // The column order must match the Columns enum, whose values the code uses as column indexes;
    // UnitsCol, for example, is 3, the Combo column.
    ContainerGrid->setColumns({
        {"Parameter", 225, Qt::AlignLeft | Qt::AlignVCenter, CellKind::Text, {}, false, false},
        {"Container", 220, centre, CellKind::Text, {}, false, false},
        {"Size", 100, centre, CellKind::Float, {}, false, false},
        {"Units", 100, centre, CellKind::Combo, containerUnits(), false, false},
        {"Preservative", 270, centre, CellKind::Text, {}, false, false},
        {"Holding Time", 220, centre, CellKind::Text, {}, false, false},
    });
    // A double-click on a row closes the dialog in select mode only; see ContainerGridDblClick.
    connect(ContainerGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { ContainerGridDblClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BtnPanel);
    layout->addWidget(ContainerGrid, 1);
    layout->addLayout(makeButtonRow(true));
    resize(1000, 420);

    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
}

QString TTAVOContainerForm::CurrentCell(int column) const
{
    return ContainerGrid->model()->text(ContainerGrid->currentRow(), column);
}

void TTAVOContainerForm::setBlankRow(int row)
{
    grid::GridModel* m = ContainerGrid->model();
    // After the row is emptied, its units default to mL, so both new rows and the placeholder row
    // offer that unit.
    m->blankRow(row);
    m->setValue(row, UnitsCol, "mL");
}

void TTAVOContainerForm::FormActivate()
{
    // Guests change no list: edit mode opens as a picker.
    if (!IsSelectMode && !maySaveLists(Context.AccessLevel)) IsSelectMode = true;
    grid::GridModel* m = ContainerGrid->model();
    // The editor starts from the list as stored now (the cache is read again
    // with it); a picker shows the cache.
    if (!IsSelectMode) lists().LoadContainers();
    // This is the list the grid is filled from and the one StoreContainers later hands to the
    // saver as the list as read.
    m_asRead = lists().Containers;
    const TContainers& list = m_asRead;
    if (!list.empty()) {
        m->setRowCount(int(list.size()));
        for (int r = 0; r < int(list.size()); ++r) m->setRowTexts(r, containerRowTexts(list[size_t(r)]));
        ContainerGrid->setCurrentRow(0);
        ContainerGrid->setEnabled(true);
    } else {
        // An empty list still shows one row, blanked with units mL, but the grid is disabled;
        // disabled is how the other methods know it holds no real rows.
        m->setRowCount(1);
        setBlankRow(0);
        ContainerGrid->setCurrentRow(0);
        ContainerGrid->setEnabled(false);
    }
    if (IsSelectMode) {
        BtnPanel->hide();
        ContainerGrid->setReadOnly(true);
        ContainerGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
        std::vector<QString> parameters;
        for (int r = 0; r < m->rowCount(); ++r) parameters.push_back(m->text(r, ParameterCol));
        // Receives the Parameter text of every row and answers a row index; when ParameterName is
        // on no row the answer is negative and row 0 stays current.
        const int row = containerRowForParameter(parameters, ParameterName);
        if (row >= 0) ContainerGrid->setCurrentRow(row);
    }
}

void TTAVOContainerForm::AddBtnClick()
{
    if (IsSelectMode) return;
    grid::GridModel* m = ContainerGrid->model();
    // While the grid is disabled its one placeholder row is reused rather than appended after, so
    // Add on an empty list gives one row, not two; with 3 rows it appends a fourth and last is 3.
    if (ContainerGrid->isEnabled()) m->appendRow();
    const int last = m->rowCount() - 1;
    setBlankRow(last);
    ContainerGrid->setEnabled(true);
    ContainerGrid->setCurrentRow(last);
}

void TTAVOContainerForm::RemoveBtnClick()
{
    if (IsSelectMode) return;
    grid::GridModel* m = ContainerGrid->model();
    const int row = ContainerGrid->currentRow();
    // A disabled grid holds only the placeholder row, so there is nothing to remove.
    if (row < 0 || !ContainerGrid->isEnabled()) return;
    if (m->rowCount() > 1) {
        m->removeRowAt(row);
        // The current index is kept, or moved up when the last row went: removing row 4 of 5
        // leaves 4 rows, and min(4, 3) makes row 3 current.
        ContainerGrid->setCurrentRow(std::min(row, m->rowCount() - 1));
    } else {
        // The only row is blanked and the grid disabled instead of removing it, which is the same
        // state FormActivate gives an empty list.
        setBlankRow(0);
        ContainerGrid->setCurrentRow(0);
        ContainerGrid->setEnabled(false);
    }
}

bool TTAVOContainerForm::StoreContainers()
{
    TContainers rebuilt;
    // With the grid disabled, rebuilt stays empty, so the saver is handed an empty list beside
    // m_asRead.
    if (ContainerGrid->isEnabled()) {
        // Edits still in progress are committed before the rows are read.
        ContainerGrid->commitEdits();
        std::vector<QStringList> rows;
        for (int r = 0; r < ContainerGrid->model()->rowCount(); ++r) rows.push_back(ContainerGrid->model()->rowTexts(r));
        // A size that is not a number stops here, before anything is written.
        rebuilt = containersFromRows(rows, m_asRead);
    }
    // OkActionExecute keeps the dialog open when this returns false.
    return lists().SaveContainers(m_asRead, rebuilt);
}

void TTAVOContainerForm::OkActionExecute()
{
    if (!IsSelectMode) {
        if (!StoreContainers()) return;  // told by the saver; the dialog stays open
    }
    done(Accepted);
}

void TTAVOContainerForm::ContainerGridDblClick()
{
    // In select mode a double-click accepts without touching the lists, like OK; in edit mode it
    // does nothing here.
    if (IsSelectMode) done(Accepted);
}

void TTAVOContainerForm::HelpBtnClick() { showHelpTopic(HelpContext); }

}  // namespace tavo
