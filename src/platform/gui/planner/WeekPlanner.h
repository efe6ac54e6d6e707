#pragma once
// A week planner: day columns, half-hour rows with an hour bar, a header strip
// for all-day items, timed items of one slot, and a signal when an item is
// double-clicked. It knows nothing of what its items stand for.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace tavo::planner {

struct Item {
    int Key = 0;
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

    // One caption per day column.
    void setDays(const QStringList& captions);
    // Shown half-hour slots from firstSlot (half hours after midnight) to
    // lastSlot; those from activeFirst to before activeLast are working hours.
    void setSlots(int firstSlot, int lastSlot, int activeFirst, int activeLast);
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const { return m_items; }
    // The item at a point of the widget, -1 when none.
    int itemAt(const QPoint& p) const;
    QRect itemRect(int index) const;

signals:
    void itemActivated(int key);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect dayRect(int day) const;
    int slotCount() const { return std::max(1, m_last - m_first); }
    int headerHeight() const;
    int slotHeight() const;

    QStringList m_days;
    std::vector<Item> m_items;
    int m_first = 12, m_last = 40, m_activeFirst = 16, m_activeLast = 36;
};

}  // namespace tavo::planner
