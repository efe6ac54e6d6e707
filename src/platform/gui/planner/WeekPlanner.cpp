#include "platform/gui/planner/WeekPlanner.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace tavo::planner {

namespace {
constexpr int kSideBar = 50;
constexpr int kCaptionHeight = 28;
constexpr int kAllDayHeight = 20;
}  // namespace

WeekPlanner::WeekPlanner(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(200);
    setMouseTracking(true);
}

void WeekPlanner::setDays(const QStringList& captions)
{
    m_days = captions;
    update();
}

void WeekPlanner::setSlots(int firstSlot, int lastSlot, int activeFirst, int activeLast)
{
    m_first = firstSlot;
    m_last = std::max(lastSlot, firstSlot + 1);
    m_activeFirst = activeFirst;
    m_activeLast = activeLast;
    update();
}

void WeekPlanner::setItems(std::vector<Item> items)
{
    m_items = std::move(items);
    update();
}

int WeekPlanner::headerHeight() const
{
    std::map<int, int> perDay;
    int most = 0;
    for (const Item& i : m_items)
        if (i.AllDay) most = std::max(most, ++perDay[i.Day]);
    return kCaptionHeight + std::max(1, most) * kAllDayHeight;
}

int WeekPlanner::slotHeight() const { return std::max(14, (height() - headerHeight()) / slotCount()); }

QRect WeekPlanner::dayRect(int day) const
{
    const int days = std::max<int>(1, int(m_days.size()));
    const int w = std::max(1, (width() - kSideBar) / days);
    return QRect(kSideBar + day * w, 0, w, height());
}

QRect WeekPlanner::itemRect(int index) const
{
    if (index < 0 || index >= int(m_items.size())) return {};
    const Item& it = m_items[size_t(index)];
    const QRect day = dayRect(it.Day);
    // Items sharing a place divide it.
    int before = 0, together = 0;
    for (int j = 0; j < int(m_items.size()); ++j) {
        const Item& o = m_items[size_t(j)];
        if (o.Day != it.Day || o.AllDay != it.AllDay || (!it.AllDay && o.Slot != it.Slot)) continue;
        if (j < index) ++before;
        ++together;
    }
    if (it.AllDay) return QRect(day.left() + 1, kCaptionHeight + before * kAllDayHeight, day.width() - 2, kAllDayHeight - 1);
    const int w = std::max(1, (day.width() - 2) / std::max(1, together));
    const int slot = std::clamp(it.Slot, 0, slotCount() - 1);
    return QRect(day.left() + 1 + before * w, headerHeight() + slot * slotHeight(), w - 1, slotHeight() - 1);
}

int WeekPlanner::itemAt(const QPoint& p) const
{
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (itemRect(i).contains(p)) return i;
    return -1;
}

void WeekPlanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int top = headerHeight(), sh = slotHeight();
    for (int s = 0; s < slotCount(); ++s) {
        const int abs = m_first + s;
        const bool active = abs >= m_activeFirst && abs < m_activeLast;
        const QRect row(kSideBar, top + s * sh, width() - kSideBar, sh);
        p.fillRect(row, active ? pal.color(QPalette::Base) : pal.color(QPalette::AlternateBase).darker(105));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(row.topLeft(), row.topRight());
        if (abs % 2 == 0) {
            const int hour = abs / 2;
            const QString text = QString::number(hour % 12 == 0 ? 12 : hour % 12) + (hour < 12 ? " am" : " pm");
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(QRect(0, row.top(), kSideBar - 4, sh), Qt::AlignRight | Qt::AlignTop, text);
        }
    }
    for (int d = 0; d < int(m_days.size()); ++d) {
        const QRect day = dayRect(d);
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(day.topLeft(), day.bottomLeft());
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(QRect(day.left(), 0, day.width(), kCaptionHeight), Qt::AlignCenter | Qt::TextWordWrap,
                   m_days[d]);
    }
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& it = m_items[size_t(i)];
        const QRect r = itemRect(i);
        p.fillRect(r, QColor(0xDD, 0xE8, 0xF8));
        p.setPen(QColor(0x50, 0x70, 0xA0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        int textLeft = r.left() + 3;
        if (it.Bar) {
            p.fillRect(QRect(r.left(), r.top(), 5, r.height()), QColor(0xD0, 0x30, 0x30));
            textLeft += 5;
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   it.Caption);
    }
}

void WeekPlanner::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int i = itemAt(event->position().toPoint());
    if (i >= 0) emit itemActivated(m_items[size_t(i)].Key);
}

bool WeekPlanner::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = itemAt(help->pos());
        if (i >= 0 && !m_items[size_t(i)].Hint.isEmpty()) QToolTip::showText(help->globalPos(), m_items[size_t(i)].Hint, this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tavo::planner
