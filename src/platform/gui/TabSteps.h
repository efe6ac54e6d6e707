#pragma once
// Stepping through the pages of a tab widget: the next or previous page
// that is shown, wrapping around, by keys (Ctrl+PgDown, Ctrl+PgUp) and by a
// horizontal swipe over the window.

#include <QObject>

class QAction;
class QTabWidget;
class QWidget;

namespace tavo {

// Makes the next (step 1) or previous (step -1) visible page current.
void stepVisibleTab(QTabWidget* tabs, int step);

// Swipes over window step through tabs: a swipe to the left shows the next
// page, to the right the previous one.
class TabSwipe : public QObject {
    Q_OBJECT
public:
    TabSwipe(QWidget* window, QTabWidget* tabs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* m_tabs;
};

}  // namespace tavo
