#pragma once
// The list window: projects, stations or samples in a grid.

#include "app/AppContext.h"

#include <QWidget>

class QTableWidget;

namespace tavo {

class TMainForm;

class TMainListForm : public QWidget {
    Q_OBJECT
public:
    enum Kind { kNone = 0, kProjects = 1, kStations = 2, kSamples = 3 };
    explicit TMainListForm(AppContext& ctx, QWidget* parent = nullptr);

    // Saves the layout of the shown list, then shows and fills the list of kind.
    void Load(int kind);
    // Stores the shown list's layout in its settings key and writes the settings.
    void SaveViewState();
    int ShownKind() const { return m_kind; }

    TMainForm* MainForm = nullptr;
    QTableWidget* Grid = nullptr;

private:
    void restoreLayout(const QString& text);
    QString* layoutFor(int kind);
    AppContext& m_ctx;
    int m_kind = kNone;
};

}  // namespace tavo
