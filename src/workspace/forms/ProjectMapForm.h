#pragma once
// The project map window.

#include "app/AppContext.h"

#include <QWidget>

class QLabel;

namespace tavo {

class TProjectMapForm : public QWidget {
    Q_OBJECT
public:
    explicit TProjectMapForm(AppContext& ctx, QWidget* parent = nullptr);
    TAVO_Project Header;
    // Shows the project of Header on the map.
    void ShowProject();

private:
    AppContext& m_ctx;
    QLabel* m_title = nullptr;
};

}  // namespace tavo
