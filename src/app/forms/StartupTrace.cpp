/*
 * Writes start-up timing marks to a file named by an environment variable, and runs a callback
 * once a top-level window's first frame is painted. whenFirstPainted gives the widget a native
 * window if needed, then takes one of three paths: no window finishes on the next event-loop turn,
 * an exposed window is repainted at once, and an unexposed one has its Expose events filtered
 * through a FirstFrameWatch with a one-second fallback timer. The watch is a child of the widget
 * and deletes itself after running its callback, and finish lets the callback run at most once,
 * whichever path reaches it first.
 */
#include "app/forms/StartupTrace.h"

#include "platform/fs/KeptFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace tavo::startup {

namespace {

// How long a window may stay unexposed before the start goes on without it.
constexpr int kExposeGraceMs = 1000;

// Delivers the window's first expose itself, so that the paint it causes
// is done when done runs.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* owner, std::function<void()> done) : QObject(owner), m_done(std::move(done)) {}

    void finish()
    {
        if (!m_done) return;
        // The callback is moved out and the member emptied before it runs, so a later finish from
        // the timer or an expose returns at once; deleteLater keeps the object alive while done
        // runs.
        auto done = std::move(m_done);
        m_done = nullptr;
        deleteLater();
        done();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Expose || !m_done) return false;
        auto* window = static_cast<QWindow*>(watched);
        // The filter removes itself before resending, so the event does not loop back through it;
        // sendEvent delivers it at once, so the paint is done before this returns.
        window->removeEventFilter(this);
        QCoreApplication::sendEvent(window, e);
        // An expose that leaves the window unexposed (a hide, for example) is not the first frame:
        // the filter is put back to wait for the next one.
        if (!window->isExposed()) {
            window->installEventFilter(this);
            return true;
        }
        mark("first-frame");
        finish();
        return true;
    }

private:
    std::function<void()> m_done;
};

}  // namespace

// The variable is read on each call, so an empty or unset value writes nothing; a line reads, for
// example, "main 123456789".
void mark(const char* name)
{
    const QString path = qEnvironmentVariable("TAVO_STARTUP_TRACE");
    if (path.isEmpty()) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    const QFileInfo file(path);
    KeptFolder::at(file.absolutePath(), false)
        .append(file.fileName(), QByteArray(name) + ' ' + QByteArray::number(qint64(ns.count())) + '\n', nullptr);
}

void whenFirstPainted(QWidget* topLevel, std::function<void()> done)
{
    QWindow* window = topLevel->windowHandle();
    if (!window) {
        // winId creates the native window, so windowHandle can return one for a widget not yet
        // shown.
        topLevel->winId();
        window = topLevel->windowHandle();
    }
    auto* watch = new FirstFrameWatch(topLevel, std::move(done));
    if (!window) {
        QTimer::singleShot(0, watch, [watch] { watch->finish(); });
        return;
    }
    if (window->isExposed()) {
        // On screen already: paint now.
        topLevel->repaint();
        // The zero-delay timer runs done from the event loop after the repaint, not inside the
        // caller.
        QTimer::singleShot(0, watch, [watch] {
            mark("first-frame");
            watch->finish();
        });
        return;
    }
    window->installEventFilter(watch);
    // The window may be destroyed before the grace timer fires; the guarded pointer then skips
    // removing the filter.
    const QPointer<QWindow> w(window);
    QTimer::singleShot(kExposeGraceMs, watch, [watch, w] {
        if (w) w->removeEventFilter(watch);
        watch->finish();
    });
}

}  // namespace tavo::startup
