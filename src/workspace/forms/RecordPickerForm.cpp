#include "workspace/forms/RecordPickerForm.h"

#include "app/VeskMessage.h"
#include "data/Project.h"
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
    std::vector<std::vector<QVariant>> rows;
    if (const Project* p = ctx.ProjectOpen ? ctx.ActiveProject.get() : nullptr) {
        try {
            if (kind == kListStations)
                rows = stationListRows(p->Stations, readStationListDetails(ctx.ProjectDatabase), ctx.PersonnelID,
                                       ctx.AccessLevel);
            else if (kind == kListSamples)
                rows = sampleListRows(p->Samples, p->Stations, readSampleListDetails(ctx.ProjectDatabase),
                                      ctx.PersonnelID, ctx.AccessLevel);
        } catch (const db::DbError& e) {
            rows.clear();
            ShowClassErrorMessage("Load()", e);
        }
    }
    Grid->model()->setRows(std::move(rows));
    Grid->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { guarded([this] { take(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Grid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { take(); }); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(Grid);
    l->addWidget(buttons);
}

void TRecordPickerForm::take()
{
    const int row = Grid->currentRow();
    if (row < 0) return;
    SelectedKey = Grid->model()->text(row, listKeyColumn(m_kind));
    accept();
}

}  // namespace tavo
