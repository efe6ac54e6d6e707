#pragma once
// The Tasks window: the task grid, week planner and month calendar.

#include "app/AppContext.h"

#include <QWidget>

class QTimer;
class QTableWidget;

namespace tavo {

class TTasksForm : public QWidget {
    Q_OBJECT
public:
    explicit TTasksForm(AppContext& ctx, QWidget* parent = nullptr);
    // Refills the task grid and restores the saved layout.
    void RefreshTasks();
    // Stores the grid and window layout in TaskViewState and writes the settings.
    void SaveLayout();
    QTimer* Timer = nullptr;
    QTableWidget* TaskGrid = nullptr;

private:
    AppContext& m_ctx;
};

}  // namespace tavo
