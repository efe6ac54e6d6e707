/*
 * Moves a tab widget to the next or previous page it shows, wrapping around, and lets a finished
 * horizontal swipe over a window do the same. TabSwipe is a child of the window and filters its
 * events, so it lives as long as the window does, and passes each swipe to stepVisibleTab.
 */
#include "platform/gui/TabSteps.h"

#include <QGestureEvent>
#include <QSwipeGesture>
#include <QTabWidget>

namespace tavo {

void stepVisibleTab(QTabWidget* tabs, int step)
{
    // A null widget counts as zero pages, so the loop never runs.
    const int n = tabs ? tabs->count() : 0;
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second modulo wraps negative steps, e.g. 4 pages, page 0, step -1:
        // (-1 % 4 + 4) % 4 = 3.
        const int i = ((tabs->currentIndex() + k * step) % n + n) % n;
        if (tabs->isTabVisible(i)) {
            tabs->setCurrentIndex(i);
            return;
        }
    }
}

TabSwipe::TabSwipe(QWidget* window, QTabWidget* tabs) : QObject(window), m_tabs(tabs)
{
    window->grabGesture(Qt::SwipeGesture);
    window->installEventFilter(this);
}

bool TabSwipe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Gesture) return QObject::eventFilter(watched, event);
    auto* swipe = static_cast<QSwipeGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::SwipeGesture));
    // Swipes still in progress pass on unhandled; only the finished one steps.
    if (!swipe || swipe->state() != Qt::GestureFinished) return false;
    if (swipe->horizontalDirection() == QSwipeGesture::Left) stepVisibleTab(m_tabs, 1);
    else if (swipe->horizontalDirection() == QSwipeGesture::Right) stepVisibleTab(m_tabs, -1);
    // A finished swipe is consumed whatever its direction, even a vertical one.
    return true;
}

}  // namespace tavo
