#pragma once
// How steadily something keeps happening while a test waits: the longest
// time between two of its moments. A wait that holds up the event loop, or a
// transfer that stops asking its progress function, shows as one long gap,
// however loaded the machine is; a count of moments in a fixed time does
// not tell a held loop from a busy machine.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace tavo::test {

class GapClock {
public:
    GapClock() { restart(); }

    // Forgets every moment; the first gap runs from now.
    void restart()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_count = 0;
        m_stoppedAt = -1;
    }
    // One moment, now (none once stopped).
    void mark()
    {
        if (m_stoppedAt >= 0) return;
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_count;
    }
    // Ends the watch: what follows is not measured.
    void stop()
    {
        if (m_stoppedAt < 0) m_stoppedAt = m_clock.elapsed();
    }

    int count() const { return m_count; }
    // The longest time between two moments, from restart() to stop() (or to
    // now): the time since the last moment counts too, so a watch that saw
    // no moment at all reports the whole time.
    qint64 longestGapMs() const
    {
        const qint64 end = m_stoppedAt >= 0 ? m_stoppedAt : m_clock.elapsed();
        return std::max(m_longest, end - m_last);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_stoppedAt = -1;
    int m_count = 0;
};

// A timer on the running event loop whose ticks are the moments of a
// GapClock: its longest gap is the longest time that the loop (the window's
// painting and answering) was held.
class LoopTicks : public GapClock {
public:
    explicit LoopTicks(int everyMs = 20)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            mark();
            if (onTick) onTick();
        });
        m_timer.start(everyMs);
    }
    LoopTicks(const LoopTicks&) = delete;
    LoopTicks& operator=(const LoopTicks&) = delete;

    void stop()
    {
        GapClock::stop();
        m_timer.stop();
    }

    // Run after each tick is counted (a test's look at the screen).
    std::function<void()> onTick;

private:
    QTimer m_timer;
};

}  // namespace tavo::test
