/*
 * Edits or picks analysis parameters one group at a time; the grid shows only CurrentGroup's rows
 * from the dialog's copy, m_params. Before the grid switches to another group,
 * StoreGroupParameters writes the rows back into m_params, so edits in every group visited last
 * until OK saves m_params beside m_asRead. The IDCol column carries each row's ParameterID, and
 * that number links grid rows to entries of m_params for storing, moving and numbering new rows.
 * An empty group shows one blank, disabled row, and the disabled state means "no rows".
 */
#include "lists/forms/ParametersForm.h"

#include "lists/ListEditing.h"
#include "lists/forms/GroupForm.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TTAVOParametersForm::TTAVOParametersForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Parameters");
    auto* topPanel = new QWidget(this);
    GroupComboBox = new QComboBox(topPanel);
    GroupComboBox->setEditable(false);
    GroupComboBox->setMinimumWidth(220);
    AddBtn = new QPushButton("Add", topPanel);
    RemoveBtn = new QPushButton("Remove", topPanel);
    ChangeBtn = new QPushButton("Change Group", topPanel);
    for (QPushButton* b : {AddBtn, RemoveBtn, ChangeBtn}) b->setAutoDefault(false);
    auto* top = new QHBoxLayout(topPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel("Group:", topPanel));
    top->addWidget(GroupComboBox);
    top->addWidget(AddBtn);
    top->addWidget(RemoveBtn);
    top->addWidget(ChangeBtn);
    top->addStretch();

    using grid::CellKind;
    ParameterGrid = new grid::GridView(this);
    // The third column has width 0 and holds the parameter's ID rather than a group name; it is
    // IDCol in the Columns enum.
    ParameterGrid->setColumns({
        {"Parameter", 334, Qt::AlignLeft | Qt::AlignVCenter, CellKind::Text, {}, false, false},
        {"CAS Registry Number", 160, Qt::AlignCenter, CellKind::Text, {}, false, false},
        {"Group", 0, Qt::AlignLeft | Qt::AlignVCenter, CellKind::Integer, {}, true, true},
    });
    connect(ParameterGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { ParameterGridDblClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(topPanel);
    layout->addWidget(ParameterGrid, 1);
    layout->addLayout(makeButtonRow(true));
    resize(560, 480);

    // activated fires on a user's pick only, not on the setCurrentIndex calls in FormActivate and
    // ChangeBtnClick, so those calls neither store nor refill through GroupComboBoxChange.
    connect(GroupComboBox, &QComboBox::activated, this, [this] { guarded([this] { GroupComboBoxChange(); }); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { guarded([this] { ChangeBtnClick(); }); });
}

QString TTAVOParametersForm::CurrentCell(int column) const
{
    return ParameterGrid->model()->text(ParameterGrid->currentRow(), column);
}

void TTAVOParametersForm::FillGrid()
{
    grid::GridModel* m = ParameterGrid->model();
    const auto rows = parametersOfGroup(m_params, CurrentGroup);
    // Keeps at least one row; with no parameters in the group, that row is blanked and the grid
    // disabled, and gridRows then reads it as no rows.
    m->setRowCount(std::max<int>(1, int(rows.size())));
    if (rows.empty()) {
        m->blankRow(0);
        ParameterGrid->setEnabled(false);
    } else {
        for (int r = 0; r < int(rows.size()); ++r) {
            m->setValue(r, ParameterCol, rows[size_t(r)].Parameter);
            m->setValue(r, CASCol, rows[size_t(r)].CASRegistryNumber);
            // The ID is written into the zero-width column for gridRows to read back.
            m->setValue(r, IDCol, rows[size_t(r)].ParameterID);
        }
        ParameterGrid->setEnabled(true);
    }
    ParameterGrid->setCurrentRow(0);
}

void TTAVOParametersForm::FormActivate()
{
    if (!IsSelectMode && !maySaveLists(Context.AccessLevel)) IsSelectMode = true;
    if (IsSelectMode) {
        ChangeBtn->hide();
        AddBtn->hide();
        RemoveBtn->hide();
        ParameterGrid->setReadOnly(true);
        ParameterGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    // The editor starts from the parameters and groups as stored now (the
    // cache is read again with them); a picker shows the cache.
    if (!IsSelectMode) lists().LoadParametersAndGroups();
    // m_params is the working copy that every later step edits; m_asRead stays as read and goes to
    // SaveParameters beside it.
    m_params = lists().Parameters;
    m_asRead = m_params;
    GroupComboBox->clear();
    for (const SParameterGroup& g : lists().ParameterGroups) GroupComboBox->addItem(g.Group);
    // The grid opens on the first group, the one index 0 selects in the combo box; with no groups,
    // CurrentGroup is empty and nothing is selected.
    CurrentGroup = lists().ParameterGroups.empty() ? QString() : lists().ParameterGroups.front().Group;
    GroupComboBox->setCurrentIndex(GroupComboBox->count() > 0 ? 0 : -1);
    FillGrid();
}

void TTAVOParametersForm::GroupComboBoxChange()
{
    // The rows are stored before CurrentGroup changes, so they go back to the group they were
    // shown for.
    StoreGroupParameters();
    CurrentGroup = GroupComboBox->currentText();
    FillGrid();
}

std::vector<ParameterRow> TTAVOParametersForm::gridRows()
{
    std::vector<ParameterRow> rows;
    // A disabled grid contributes no rows, because its one row is the blank placeholder.
    if (ParameterGrid->isEnabled()) {
        ParameterGrid->commitEdits();
        grid::GridModel* m = ParameterGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows.push_back({m->value(r, IDCol).toInt(), m->text(r, ParameterCol), m->text(r, CASCol)});
    }
    return rows;
}

void TTAVOParametersForm::StoreGroupParameters() { storeGroupParameters(m_params, CurrentGroup, gridRows()); }

void TTAVOParametersForm::AddBtnClick()
{
    if (IsSelectMode) return;
    grid::GridModel* m = ParameterGrid->model();
    // Rows added and not stored yet count too, so two new rows never share a number.
    std::vector<int> shown;
    if (ParameterGrid->isEnabled())
        for (int r = 0; r < m->rowCount(); ++r) shown.push_back(m->value(r, IDCol).toInt());
    // m_params alone does not hold the IDs of rows added and not yet stored, so those are passed
    // in as shown.
    const int id = nextParameterID(m_params, shown);
    // The disabled grid's placeholder row is reused rather than appended after, so the first Add
    // in an empty group gives one row.
    if (ParameterGrid->isEnabled()) m->appendRow();
    const int last = m->rowCount() - 1;
    m->blankRow(last);
    // The ID goes in after blankRow has emptied the row.
    m->setValue(last, IDCol, id);
    ParameterGrid->setEnabled(true);
    ParameterGrid->setCurrentRow(last);
}

void TTAVOParametersForm::RemoveBtnClick()
{
    if (IsSelectMode) return;
    grid::GridModel* m = ParameterGrid->model();
    const int row = ParameterGrid->currentRow();
    // A disabled grid holds only the placeholder, so there is nothing to remove.
    if (row < 0 || !ParameterGrid->isEnabled()) return;
    if (m->rowCount() > 1) {
        m->removeRowAt(row);
        ParameterGrid->setCurrentRow(std::min(row, m->rowCount() - 1));
    } else {
        m->blankRow(0);
        // The placeholder's ID is set to 0, so it keeps no ID of the parameter just removed.
        m->setValue(0, IDCol, 0);
        ParameterGrid->setCurrentRow(0);
        ParameterGrid->setEnabled(false);
    }
}

void TTAVOParametersForm::ChangeBtnClick()
{
    if (IsSelectMode) return;
    const int row = ParameterGrid->currentRow();
    if (row < 0 || !ParameterGrid->isEnabled()) return;
    // Edits are committed before the modal picker opens; the ID is read from the model once they
    // are in.
    ParameterGrid->commitEdits();
    const int id = ParameterGrid->model()->value(row, IDCol).toInt();
    TTAVOGroupForm picker(Context, this);
    if (picker.exec() != Accepted) return;
    // A row added and not stored yet is not moved; the grid stays as it is.
    if (!hasParameter(m_params, id)) return;
    // The edits of the group being left are kept, each parameter at its
    // place in the list, so the moved one stands at its own place too.
    keepGroupEdits(m_params, CurrentGroup, gridRows());
    // The grid's edits were written into m_params just before, so the moved parameter carries any
    // text typed for it.
    moveParameterToGroup(m_params, id, picker.SelectedGroup);
    // The grid follows the parameter to its new group.
    CurrentGroup = picker.SelectedGroup;
    // The search runs from the end, so when two items share a name the last one is selected.
    for (int i = GroupComboBox->count() - 1; i >= 0; --i) {
        if (GroupComboBox->itemText(i) == CurrentGroup) {
            GroupComboBox->setCurrentIndex(i);
            break;
        }
    }
    FillGrid();
}

void TTAVOParametersForm::OkBtnClick()
{
    if (!IsSelectMode) {
        // The group on screen is stored here, because earlier groups were stored as the combo
        // moved away from them.
        StoreGroupParameters();
        if (!lists().SaveParameters(m_asRead, m_params)) return;  // told by the saver; the dialog stays open
    }
    done(Accepted);
}

void TTAVOParametersForm::CancelBtnClick()
{
    // Nothing was written: the changes were the dialog's own copy.
    done(Rejected);
}

void TTAVOParametersForm::ParameterGridDblClick()
{
    // In select mode a double-click counts as OK; in edit mode it does nothing here.
    if (IsSelectMode) OkBtnClick();
}

}  // namespace tavo
