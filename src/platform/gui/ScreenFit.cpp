#include "platform/gui/ScreenFit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tavo {

void fitToScreen(QWidget* window)
{
    if (!window || !window->isWindow()) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame (title bar and borders) that a window manager adds, if any.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize size = window->size().boundedTo(area.size() - frame);
    if (size != window->size()) window->resize(size);
    const QRect outer(window->frameGeometry().topLeft(), window->size() + frame);
    const int x = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft()) window->move(x, y);
}

namespace {

constexpr const char* kFitQueued = "tavoScreenFitQueued";

class DialogScreenFit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::Show && t != QEvent::Resize) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || dialog->property(kFitQueued).toBool()) return false;
        // Fitted once the event has done its work: a dialog places itself
        // over its parent as it shows, and a layout may grow it further.
        dialog->setProperty(kFitQueued, true);
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->setProperty(kFitQueued, false);
            if (dialog->isVisible()) fitToScreen(dialog);
        });
        return false;
    }
};

}  // namespace

void fitDialogsToScreen(QCoreApplication* app)
{
    constexpr const char* kInstalled = "tavoDialogsFitToScreen";
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new DialogScreenFit(app));
}

}  // namespace tavo
