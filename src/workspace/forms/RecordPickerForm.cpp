/*
 * Shows one list kind's columns and rows in a read-only grid that selects whole rows, inside a
 * modal dialog. OK or a double-click runs take, which copies the current row's key column into
 * SelectedKey and accepts. Cancel rejects and leaves SelectedKey empty.
 */
#include "workspace/forms/RecordPickerForm.h"

#include "platform/gui/DialogKeys.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TRecordPickerForm::TRecordPickerForm(AppContext& ctx, int kind, const QString& caption, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    setWindowTitle(caption);
    resize(900, 480);
    Grid = new grid::GridView(this);
    Grid->setReadOnly(true, false);
    Grid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setColumns(listColumns(kind));
    Grid->model()->setRows(listRowsOrTell(kind, ctx));
    // Making the first row current lets OK take it without a click.
    Grid->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { guarded([this] { take(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    addDialogKeys(this, buttons->button(QDialogButtonBox::Ok), nullptr);
    connect(Grid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { take(); }); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(Grid);
    l->addWidget(buttons);
}

void TRecordPickerForm::take()
{
    const int row = Grid->currentRow();
    // With no current row, as in an empty list, the dialog stays open and SelectedKey stays empty.
    if (row < 0) return;
    SelectedKey = Grid->model()->text(row, listKeyColumn(m_kind));
    accept();
}

}  // namespace tavo
