/*
 * Runs one poll's work on its own thread while every callback the poll is handed runs on the
 * runner's thread, the one that owns the database and the window. start wraps each callback in one
 * of two ways: database questions and imports post the call and block the worker until it answers
 * or a stop arrives; notices are posted and forgotten. Both threads share one Shared block, whose
 * stop flag ends those waits, transfers and the finishing window. ended or stop then joins the
 * thread, and only one run may go at a time.
 */
#include "exchange/PollRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace tavo {

using Clock = std::chrono::steady_clock;

// The thread and the runner share it through shared_ptr, so it outlives whichever side lets go
// first.
struct PollRunner::Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};  // the run's work has returned
    // Once stopped, what the run finishes may go on until then.
    std::atomic<Clock::rep> finishBy{0};
    // Guards each call's result and the done flag, so a waiter on changed never misses the notify
    // that follows.
    std::mutex mutex;
    std::condition_variable changed;
};

namespace {

// Runs f on owner's thread and waits for its result; nothing once the run is
// being stopped (and then f does not run, unless it had already begun).
template <typename R, typename F>
std::optional<R> onOwnerThread(QObject* owner, const std::shared_ptr<PollRunner::Shared>& shared, F f)
{
    struct Call {
        bool done = false;
        std::optional<R> result;
    };
    // Held by shared_ptr because the posted call may run after the waiter has returned on a stop.
    auto call = std::make_shared<Call>();
    if (shared->stop) return std::nullopt;
    QMetaObject::invokeMethod(
        owner,
        [shared, call, f = std::move(f)] {
            // A stop that arrives between posting and running skips the call; the waiter has
            // already returned nothing.
            if (shared->stop) return;
            std::optional<R> r;
            try {
                r = f();
            } catch (...) {
                // Told by the caller's own handler; here the poll only
                // learns that nothing was done.
            }
            {
                std::lock_guard lock(shared->mutex);
                call->result = std::move(r);
                call->done = true;
            }
            shared->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    // Waking on stop as well keeps the worker from waiting forever on a runner's thread that is
    // itself blocked joining it.
    shared->changed.wait(lock, [&] { return call->done || shared->stop; });
    return call->done ? call->result : std::nullopt;
}

}  // namespace

PollRunner::PollRunner(QObject* parent) : QObject(parent) {}

PollRunner::~PollRunner() { stop(); }

bool PollRunner::start(Work work, IncomingImports imports, IncomingRecord record)
{
    // Only one run at a time, and nothing runs without work.
    if (m_running || !work) return false;
    auto shared = std::make_shared<Shared>();
    // A missing import stays empty in the handed set rather than becoming a wrapper that calls
    // nothing.
    const auto through = [this, shared](IncomingImport import) {
        IncomingImport none;
        if (!import) return none;
        return IncomingImport([this, shared, import](const IncomingFile& file) {
            if (auto r = onOwnerThread<ExchangeResult>(this, shared, [import, file] {
                try {
                    return import(file);
                } catch (const std::exception& e) {
                    return ExchangeResult{false, QString::fromLocal8Bit(e.what())};
                }
            })) return *r;
            // No result means the run was stopped, so the poll sees the import as cancelled, not
            // failed.
            ExchangeResult stopped{false, QStringLiteral("The poll was stopped before the import.")};
            stopped.cancelled = true;
            return stopped;
        });
    };
    IncomingImports handed;
    handed.schedule = through(imports.schedule);
    handed.project = through(imports.project);
    handed.lists = through(imports.lists);
    // The record of imports is the main database's, used on this thread.
    const RecordAnswer stoppedAnswer{false, QStringLiteral("The poll was stopped."), {}};
    if (imports.recorded)
        handed.recorded = [this, shared, stoppedAnswer, recorded = imports.recorded](const ReceivedFile& where) {
            return onOwnerThread<RecordAnswer>(this, shared, [recorded, where] { return recorded(where); })
                .value_or(stoppedAnswer);
        };
    if (imports.ofWhole)
        handed.ofWhole = [this, shared, stoppedAnswer, ofWhole = imports.ofWhole](const ReceivedFile& what) {
            return onOwnerThread<RecordAnswer>(this, shared, [ofWhole, what] { return ofWhole(what); })
                .value_or(stoppedAnswer);
        };
    if (imports.note)
        handed.note = [this, shared, stoppedAnswer, note = imports.note](const RecordChange& change) {
            return onOwnerThread<RecordAnswer>(this, shared, [note, change] { return note(change); })
                .value_or(stoppedAnswer);
        };
    // Asked of the database on this thread; no answer (a stop) is no.
    if (imports.holds)
        handed.holds = [this, shared, holds = imports.holds](MailRoute route, const QString& path) {
            return onOwnerThread<bool>(this, shared, [holds, route, path] { return holds(route, path); })
                .value_or(false);
        };
    handed.settleMs = imports.settleMs;
    handed.arrivingMs = imports.arrivingMs;
    // Before a stop this always allows going on; after one, only until finishBy, so a removal
    // under way can finish within stop's window.
    handed.finishing = [shared](qint64, qint64) {
        return !shared->stop || Clock::now().time_since_epoch().count() < shared->finishBy;
    };
    // Posted even after a stop, since nothing here checks the flag: the removal still gets
    // reported.
    if (imports.removing)
        handed.removing = [this, removing = imports.removing](const QString& what) {
            QMetaObject::invokeMethod(this, [removing, what] { removing(what); }, Qt::QueuedConnection);
        };
    // Told on the runner's thread; the poll goes on meanwhile.
    if (imports.refused)
        handed.refused = [this, refused = imports.refused](MailRoute route, const QString& file, const QString& why,
                                                           const QString& next) {
            QMetaObject::invokeMethod(
                this, [refused, route, file, why, next] { refused(route, file, why, next); }, Qt::QueuedConnection);
        };
    if (imports.imported)
        handed.imported = [this, imported = imports.imported](MailRoute route, const QString& text) {
            QMetaObject::invokeMethod(this, [imported, route, text] { imported(route, text); }, Qt::QueuedConnection);
        };
    if (imports.warning)
        handed.warning = [this, warning = imports.warning](const QString& text, const QString& caption) {
            QMetaObject::invokeMethod(this, [warning, text, caption] { warning(text, caption); },
                                      Qt::QueuedConnection);
        };
    if (imports.projectWaits)
        handed.projectWaits = [this, shared, waits = imports.projectWaits] {
            // A stop answers true.
            return onOwnerThread<bool>(this, shared, waits).value_or(true);
        };
    IncomingRecord told;
    if (record)
        told = [this, record](const QString& line) {
            QMetaObject::invokeMethod(this, [record, line] { record(line); }, Qt::QueuedConnection);
        };
    // Any transfer reports progress through this and is told to give up once stop is set.
    const net::TransferProgress going = [shared](qint64, qint64) { return !shared->stop; };

    m_shared = shared;
    m_running = true;
    // The run number lets ended tell its own run from one already stopped and started again.
    const unsigned run = ++m_run;
    m_thread = std::thread([this, run, shared, work = std::move(work), handed, told, going] {
        try {
            work(handed, told, going);
        } catch (const std::exception& e) {
            if (told) told(QStringLiteral("The poll failed: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        {
            // Set under the mutex so that stop's wait, which checks done under the same mutex,
            // cannot miss it.
            std::lock_guard lock(shared->mutex);
            shared->done = true;
        }
        shared->changed.notify_all();
        QMetaObject::invokeMethod(this, [this, run] { ended(run); }, Qt::QueuedConnection);
    });
    return true;
}

void PollRunner::ended(unsigned run)
{
    // During stop's event processing m_stopping is set, so ended leaves the join and the reset to
    // stop.
    if (!m_running || m_stopping || run != m_run) return;  // stopped meanwhile
    // The work has returned by now, so this join waits only for the thread to exit.
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    m_shared.reset();
    emit finished();
}

void PollRunner::stop(std::chrono::milliseconds finishFor)
{
    // A copy keeps Shared alive for this call even while ended, reached through processEvents,
    // could reset m_shared.
    const std::shared_ptr<Shared> shared = m_shared;
    if (shared) {
        const Clock::time_point until = Clock::now() + finishFor;
        {
            std::lock_guard lock(shared->mutex);
            // finishBy is written before stop, so a thread that sees stop true in finishing also
            // sees the new deadline.
            shared->finishBy = until.time_since_epoch().count();
            shared->stop = true;
        }
        shared->changed.notify_all();
        // A removal under way is finished while the window paints; past the
        // time it is dropped too, which takes a second at most.
        if (finishFor.count() > 0 && m_thread.joinable() && QThread::currentThread() == thread()) {
            m_stopping = true;
            // Two seconds past the finishing window before waiting here stops; the join below
            // still waits for the thread.
            const Clock::time_point giveUp = until + std::chrono::seconds(2);
            while (!shared->done && Clock::now() < giveUp) {
                // Serves posted notices and repaints while the thread finishes, but no clicks or
                // keys that could act on the runner mid-stop.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                std::unique_lock lock(shared->mutex);
                shared->changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return bool(shared->done); });
            }
        }
    }
    // Joins whether or not the wait above ran; with no window this blocks until the work returns.
    if (m_thread.joinable()) m_thread.join();
    // The run's last lines are recorded before the stop returns.
    if (shared && finishFor.count() > 0 && QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_stopping = false;
    m_running = false;
    m_shared.reset();
}

}  // namespace tavo
