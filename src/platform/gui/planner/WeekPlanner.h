#pragma once
// A week planner: day columns, half-hour rows with an hour bar and a line at
// the current time, a header strip for all-day items, timed items of one
// slot, buttons that ask for the previous and the next day, and a signal
// when an item is double-clicked. Rows keep a readable height: when the
// shown slots do not fit, they scroll under the day captions. It knows
// nothing of what its items stand for.

#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <vector>

class QScrollBar;
class QToolButton;

namespace tavo::planner {

struct Item {
    qint64 Key = 0;
    int Day = 0;
    bool AllDay = false;
    int Slot = 0;  // from the first shown slot
    QString Caption;
    QString Hint;
    bool Bar = false;  // a full completion bar down the left edge
};

class WeekPlanner : public QWidget {
    Q_OBJECT
public:
    explicit WeekPlanner(QWidget* parent = nullptr);

    // One caption per day column; a caption may hold several lines.
    void setDays(const QStringList& captions);
    // Shown half-hour slots from firstSlot (half hours after midnight) to
    // lastSlot; those from activeFirst to before activeLast are working hours.
    void setSlots(int firstSlot, int lastSlot, int activeFirst, int activeLast);
    // Items keep a screenful of their caption and hint (shownText).
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const { return m_items; }
    // The current time, drawn as a line across the hour bar and across the
    // day column it falls in (-1 when that day is not shown).
    void setCurrentTime(int day, QTime time);
    // The item at a point of the widget, -1 when none.
    int itemAt(const QPoint& p) const;
    QRect itemRect(int index) const;
    // The height of the day captions (they are never cut).
    int captionHeight() const;
    // The vertical position of a time of day, or -1 outside the shown slots.
    int timeY(QTime time) const;
    // Scrolls the slots so that the item's place can be seen (no change
    // when it can already).
    void ensureItemVisible(int index);

    QToolButton* PreviousButton = nullptr;
    QToolButton* NextButton = nullptr;
    // Shown when the slots do not fit the height; scrolls the slots only.
    QScrollBar* SlotScrollBar = nullptr;

signals:
    void itemActivated(qint64 key);
    void previousRequested();
    void nextRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect dayRect(int day) const;
    int dayCount() const { return std::max<int>(1, int(m_days.size())); }
    int slotCount() const { return std::max(1, m_last - m_first); }
    int headerHeight() const;
    int slotHeight() const;
    // The width that the day columns share (without the hour bar and the
    // scroll bar) and the top of the first slot (scrolled).
    int daysWidth() const;
    int slotsTop() const;
    // Places every item once after a change; painting and hit-testing read
    // the places.
    void layoutItems() const;
    void invalidate();
    int measureCaptions() const;

    QStringList m_days;
    std::vector<Item> m_items;
    int m_first = 12, m_last = 40, m_activeFirst = 16, m_activeLast = 36;
    int m_nowDay = -1;
    QTime m_now;
    mutable std::vector<QRect> m_rects;
    mutable int m_allDayRows = 1;
    mutable int m_caption = 28;
    mutable bool m_laidOut = false;
    mutable int m_slotHeight = 14;
};

}  // namespace tavo::planner
