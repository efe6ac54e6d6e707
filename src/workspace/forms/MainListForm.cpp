#include "workspace/forms/MainListForm.h"

#include "app/Settings.h"
#include "platform/gui/grid/WindowLayout.h"
#include "platform/ui/Prompt.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavo {

TMainListForm::TMainListForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Projects");
    Grid = new QTableWidget(this);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Grid);
}

QString* TMainListForm::layoutFor(int kind)
{
    switch (kind) {
    case kProjects: return &m_ctx.Prefs.ProjectViewState;
    case kStations: return &m_ctx.Prefs.StationViewState;
    case kSamples: return &m_ctx.Prefs.SampleViewState;
    default: return nullptr;
    }
}

void TMainListForm::Load(int kind)
{
    SaveViewState();
    m_kind = kind;
    Grid->clear();
    Grid->setRowCount(0);
    if (kind == kProjects) {
        setWindowTitle("Projects");
        const QStringList heads = {"Project ID", "Project Name", "Client", "Status", "City", "Country"};
        Grid->setColumnCount(int(heads.size()));
        Grid->setHorizontalHeaderLabels(heads);
        Grid->setRowCount(int(m_ctx.ProjectHeaders.size()));
        int r = 0;
        for (const TAVO_Project& h : m_ctx.ProjectHeaders) {
            const QStringList cells = {h.ProjectID, h.ProjectName, h.Client, h.Status, h.City, h.Country};
            for (int c = 0; c < cells.size(); ++c) Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
            ++r;
        }
    } else {
        setWindowTitle(kind == kStations ? "Stations" : "Samples");
    }
    if (QString* text = layoutFor(kind)) restoreLayout(*text);
}

void TMainListForm::restoreLayout(const QString& text)
{
    restoreWindowLayout(text, parentWidget(), Grid, kApplicationTitle);
}

void TMainListForm::SaveViewState()
{
    QString* text = layoutFor(m_kind);
    if (!text) return;
    QList<int> widths;
    for (int i = 0; i < Grid->columnCount(); ++i) widths << Grid->columnWidth(i);
    QWidget* frame = parentWidget() ? parentWidget() : this;
    *text = buildLayoutText(widths, frame->width(), frame->height(), frame->y(), frame->x());
    m_ctx.SaveSettings();
}

}  // namespace tavo
