/*
 * Builds the equipment dialog and, on first show, fills its grid from the equipment list. In edit
 * mode, OK turns the rows back into a list and saves it together with m_asRead, the list the grid
 * was filled from. Select mode is also forced on users who may not save lists; it hides the
 * Add/Remove panel and makes the grid read-only before the grid is filled. An empty list gives one
 * blank row that stays enabled, so Add always appends and Remove always acts on a real row index.
 */
#include "lists/forms/EquipmentForm.h"

#include "lists/ListEditing.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TTAVOEquipmentForm::TTAVOEquipmentForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Equipment");
    Panel2 = new QWidget(this);
    makeAddRemoveRow(Panel2, AddBtn, RemoveBtn)->addStretch();

    using grid::CellKind;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    EquipmentGrid = new grid::GridView(this);
    EquipmentGrid->setColumns({
        {"Category", 120, Qt::AlignCenter, CellKind::Text, {}, false, false},
        {"Name", 160, Qt::AlignCenter, CellKind::Text, {}, false, false},
        {"Description", 447, left, CellKind::Text, {}, false, false},
        {"Supplier", 200, left, CellKind::Text, {}, false, false},
    });
    connect(EquipmentGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { EquipmentGridDblClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel2);
    layout->addWidget(EquipmentGrid, 1);
    layout->addLayout(makeButtonRow(true));
    resize(960, 420);

    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
}

QString TTAVOEquipmentForm::CurrentCell(int column) const
{
    return EquipmentGrid->model()->text(EquipmentGrid->currentRow(), column);
}

void TTAVOEquipmentForm::FormActivate()
{
    // Users whose access level may not save lists get the picker, even when the opener asked for
    // the editor.
    if (!IsSelectMode && !maySaveLists(Context.AccessLevel)) IsSelectMode = true;
    if (IsSelectMode) {
        Panel2->hide();
        EquipmentGrid->setReadOnly(true);
        EquipmentGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    grid::GridModel* m = EquipmentGrid->model();
    // The editor starts from the list as stored now (the cache is read again
    // with it); a picker shows the cache.
    if (!IsSelectMode) lists().LoadEquipment();
    m_asRead = lists().Equipment;
    const TEquipment& list = m_asRead;
    // An empty list still gets one row, so there is always a row 0 to make current.
    m->setRowCount(std::max<int>(1, int(list.size())));
    for (int r = 0; r < int(list.size()); ++r) m->setRowTexts(r, equipmentRowTexts(list[size_t(r)]));
    EquipmentGrid->setCurrentRow(0);
}

void TTAVOEquipmentForm::AddBtnClick()
{
    if (IsSelectMode) return;
    // appendRow answers the index of the new row, which becomes current for typing.
    const int row = EquipmentGrid->model()->appendRow();
    EquipmentGrid->setCurrentRow(row);
}

void TTAVOEquipmentForm::RemoveBtnClick()
{
    if (IsSelectMode) return;
    grid::GridModel* m = EquipmentGrid->model();
    const int row = EquipmentGrid->currentRow();
    if (row < 0) return;
    // Removing row 2 of 3 leaves rows 0 and 1, and row 1 becomes current; the last remaining row
    // is blanked instead, so the grid never has zero rows.
    if (m->rowCount() >= 2) {
        m->removeRowAt(row);
        EquipmentGrid->setCurrentRow(std::min(row, m->rowCount() - 1));
    } else {
        m->blankRow(0);
        EquipmentGrid->setCurrentRow(0);
    }
}

void TTAVOEquipmentForm::OkBtnClick()
{
    if (!IsSelectMode) {
        EquipmentGrid->commitEdits();
        std::vector<QStringList> rows;
        // All rows are read, blank ones included; equipmentFromRows builds the list from them with
        // m_asRead at hand, and the saver gets both lists.
        for (int r = 0; r < EquipmentGrid->model()->rowCount(); ++r) rows.push_back(EquipmentGrid->model()->rowTexts(r));
        if (!lists().SaveEquipment(m_asRead, equipmentFromRows(rows, m_asRead)))
            return;  // told by the saver; the dialog stays open
    }
    done(Accepted);
}

void TTAVOEquipmentForm::EquipmentGridDblClick()
{
    // In select mode a double-click counts as OK; in edit mode it does nothing here.
    if (IsSelectMode) OkBtnClick();
}

void TTAVOEquipmentForm::HelpBtnClick() { showHelpTopic(HelpContext); }

}  // namespace tavo
