#include "editors/station_task/forms/TasksForm.h"

#include "app/Settings.h"
#include "platform/gui/grid/WindowLayout.h"
#include "platform/ui/Prompt.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo {

TTasksForm::TTasksForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Tasks");
    TaskGrid = new QTableWidget(0, 6, this);
    TaskGrid->setHorizontalHeaderLabels({"Task", "Status", "Due", "Station", "Priority", "Assigned"});
    TaskGrid->horizontalHeader()->setStretchLastSection(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(TaskGrid);
    Timer = new QTimer(this);
    Timer->setInterval(120000);
    connect(Timer, &QTimer::timeout, this, [this] { guarded([this] { RefreshTasks(); }); });
}

void TTasksForm::RefreshTasks()
{
    restoreWindowLayout(m_ctx.Prefs.TaskViewState, parentWidget(), TaskGrid, kApplicationTitle);
}

void TTasksForm::SaveLayout()
{
    QList<int> widths;
    for (int i = 0; i < TaskGrid->columnCount(); ++i) widths << TaskGrid->columnWidth(i);
    QWidget* frame = parentWidget() ? parentWidget() : this;
    m_ctx.Prefs.TaskViewState = buildLayoutText(widths, frame->width(), frame->height(), frame->y(), frame->x());
    m_ctx.SaveSettings();
}

}  // namespace tavo
