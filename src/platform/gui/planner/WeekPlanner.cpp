/*
 * Draws a planner of day columns and half-hour rows, places the items in them and turns clicks,
 * wheel turns and tool-tip requests into signals and scrolling. Every setter stores its input and
 * calls invalidate(), which marks the layout stale and asks for a repaint. layoutItems() then does
 * the work once: caption height, all-day rows, slot height, scroll bar state and one rectangle per
 * item, all kept in mutable members. Painting, hit-testing, scrolling and the height queries each
 * call layoutItems() first, so they always read places that match the current size, font, scroll
 * value and items.
 */
#include "platform/gui/planner/WeekPlanner.h"

#include "platform/gui/PlainText.h"
#include "platform/text/DateText.h"
#include "platform/text/ShownText.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>
#include <QToolTip>

#include <algorithm>
#include <map>
#include <tuple>

namespace tavo::planner {

namespace {
// Width of the hour bar at the left, which also holds the previous and next buttons.
constexpr int kSideBar = 50;
constexpr int kMinCaptionHeight = 28;
constexpr int kAllDayHeight = 20;
constexpr int kButton = 22;
// Timed rows never get shorter than this; when the widget is too low for all slots at this height,
// the slots scroll instead.
constexpr int kMinSlotHeight = 14;  // a row of text
}  // namespace

WeekPlanner::WeekPlanner(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(200);
    setMouseTracking(true);
    PreviousButton = new QToolButton(this);
    PreviousButton->setArrowType(Qt::LeftArrow);
    PreviousButton->setToolTip("Previous day");
    PreviousButton->setAutoRaise(true);
    NextButton = new QToolButton(this);
    NextButton->setArrowType(Qt::RightArrow);
    NextButton->setToolTip("Next day");
    NextButton->setAutoRaise(true);
    for (QToolButton* b : {PreviousButton, NextButton}) b->setFixedSize(kButton, kButton);
    PreviousButton->move(2, 3);
    // Puts the next button at the right edge of the hour bar: 50 - 22 - 2 = 26.
    NextButton->move(kSideBar - kButton - 2, 3);
    connect(PreviousButton, &QToolButton::clicked, this, &WeekPlanner::previousRequested);
    connect(NextButton, &QToolButton::clicked, this, &WeekPlanner::nextRequested);
    SlotScrollBar = new QScrollBar(Qt::Vertical, this);
    SlotScrollBar->hide();
    // Item rectangles include the scroll offset, so every change of the scroll value needs a fresh
    // layout.
    connect(SlotScrollBar, &QScrollBar::valueChanged, this, [this] { invalidate(); });
}

void WeekPlanner::invalidate()
{
    m_laidOut = false;
    update();
}

void WeekPlanner::setDays(const QStringList& captions)
{
    m_days = captions;
    invalidate();
}

void WeekPlanner::setSlots(int firstSlot, int lastSlot, int activeFirst, int activeLast)
{
    m_first = firstSlot;
    // Keeps at least one slot: setSlots(12, 10, ...) gives m_last 13.
    m_last = std::max(lastSlot, firstSlot + 1);
    m_activeFirst = activeFirst;
    m_activeLast = activeLast;
    invalidate();
}

void WeekPlanner::setItems(std::vector<Item> items)
{
    // An item is drawn and hinted with a screenful of its texts at most.
    for (Item& it : items) {
        it.Caption = shownText(it.Caption);
        it.Hint = shownText(it.Hint);
    }
    m_items = std::move(items);
    invalidate();
}

void WeekPlanner::setCurrentTime(int day, QTime time)
{
    m_nowDay = day;
    m_now = time;
    // Only a repaint: the current-time line is drawn from m_now and m_nowDay and changes no item's
    // place.
    update();
}

void WeekPlanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The next layoutItems() call recomputes everything for the new size.
    m_laidOut = false;
}

int WeekPlanner::captionHeight() const
{
    layoutItems();
    return m_caption;
}

int WeekPlanner::measureCaptions() const
{
    const QFontMetrics fm(font());
    // Captions wrap to the width of a day column, and that width shrinks when the scroll bar is
    // shown, so this must run after the bar's visibility is set. The 10000 is only a tall enough
    // box to measure wrapped text in; 6 pixels of padding are added.
    const int w = std::max(1, dayRect(0).width() - 4);
    int h = kMinCaptionHeight;
    for (const QString& c : m_days)
        h = std::max(h, fm.boundingRect(QRect(0, 0, w, 10000), Qt::AlignCenter | Qt::TextWordWrap, c).height() + 6);
    return h;
}

int WeekPlanner::headerHeight() const
{
    layoutItems();
    return m_caption + m_allDayRows * kAllDayHeight;
}

int WeekPlanner::slotHeight() const
{
    layoutItems();
    return m_slotHeight;
}

int WeekPlanner::slotsTop() const
{
    layoutItems();
    // The first slot moves up by the scroll value when the bar is shown, so it can lie above the
    // header.
    return headerHeight() - (SlotScrollBar->isHidden() ? 0 : SlotScrollBar->value());
}

int WeekPlanner::timeY(QTime time) const
{
    if (!time.isValid()) return -1;
    // Converts the time to half hours after midnight, relative to the first shown slot. For
    // example, 9:15 is 18.5 half hours; with m_first 12 that is 6.5, and with 20-pixel slots it
    // lies 130 pixels below slotsTop().
    const double slot = time.msecsSinceStartOfDay() / (30.0 * 60 * 1000) - m_first;
    if (slot < 0 || slot >= slotCount()) return -1;
    return slotsTop() + int(slot * slotHeight());
}

int WeekPlanner::daysWidth() const
{
    return width() - kSideBar - (SlotScrollBar->isHidden() ? 0 : SlotScrollBar->sizeHint().width());
}

QRect WeekPlanner::dayRect(int day) const
{
    // Columns share the width by integer division; any leftover pixels stay unused at the right. A
    // column is at least 1 pixel wide.
    const int w = std::max(1, daysWidth() / dayCount());
    return QRect(kSideBar + day * w, 0, w, height());
}

void WeekPlanner::ensureItemVisible(int index)
{
    const QRect r = itemRect(index);
    // Nothing to scroll for an item without a place (a bad index or a day that is not shown), when
    // the slots do not scroll, or for an all-day item, which sits in the fixed header.
    if (r.isEmpty() || SlotScrollBar->isHidden() || m_items[size_t(index)].AllDay) return;
    const int top = headerHeight();
    // An item hidden under the header scrolls down into view by the hidden amount: header 48 and
    // top 30 lower the value by 18. An item cut at the bottom scrolls up until its last row is the
    // widget's last row.
    if (r.top() < top) SlotScrollBar->setValue(SlotScrollBar->value() - (top - r.top()));
    else if (r.bottom() >= height()) SlotScrollBar->setValue(SlotScrollBar->value() + r.bottom() + 1 - height());
}

void WeekPlanner::layoutItems() const
{
    if (m_laidOut) return;
    // Set before the work, so any call that reaches layoutItems() during the steps below returns
    // at once.
    m_laidOut = true;
    // Items sharing a place (a day's header strip, or a day's slot) divide it
    // in their order: side by side in a slot, one under another in the strip.
    using Place = std::tuple<int, bool, int>;
    std::map<Place, int> together;
    // Counts items per place; timed items are keyed by their slot, all-day items share slot 0.
    // Items of days that are not shown are counted too. The header keeps at least one all-day row
    // even when there are none.
    for (const Item& it : m_items) ++together[{it.Day, it.AllDay, it.AllDay ? 0 : it.Slot}];
    m_allDayRows = 1;
    for (const auto& [place, n] : together)
        if (std::get<1>(place)) m_allDayRows = std::max(m_allDayRows, n);

    // The slots share the height below the header, each at least a row of
    // text high; those that do not fit scroll (the day columns then leave
    // room for the scroll bar, which may make their captions taller).
    int area = 0;
    // First tries without the scroll bar. If the slots do not fit at the minimum height, it tries
    // again with the bar shown, which narrows the columns and may make the captions taller. For
    // example, height 300, captions 28 and one all-day row leave 252 pixels, and 28 slots need
    // 392, so the second pass runs. If the slots still do not fit, the bar stays shown.
    for (const bool scrolled : {false, true}) {
        SlotScrollBar->setHidden(!scrolled);
        m_caption = measureCaptions();
        area = std::max(0, height() - m_caption - m_allDayRows * kAllDayHeight);
        if (area >= slotCount() * kMinSlotHeight) break;
    }
    // Slots share the free height: a height of 600 leaves 552 pixels, which gives 19 pixels each
    // for 28 slots. They never go below the minimum, which is where scrolling begins.
    m_slotHeight = std::max(kMinSlotHeight, area / slotCount());
    if (!SlotScrollBar->isHidden()) {
        // setRange may clamp the value. Blocking signals keeps that change from reaching
        // invalidate() while the layout is still being built.
        const QSignalBlocker quiet(SlotScrollBar);
        // The scroll range is the hidden height of the slots: 28 slots × 14 px − 252 = 140.
        SlotScrollBar->setRange(0, slotCount() * m_slotHeight - area);
        SlotScrollBar->setPageStep(area);
        SlotScrollBar->setSingleStep(m_slotHeight);
        const int w = SlotScrollBar->sizeHint().width();
        // The bar sits at the right edge, from the bottom of the header down to the bottom of the
        // widget.
        SlotScrollBar->setGeometry(width() - w, height() - area, w, area);
    }
    const int caption = m_caption;
    const int top = caption + m_allDayRows * kAllDayHeight - (SlotScrollBar->isHidden() ? 0 : SlotScrollBar->value());
    const int sh = m_slotHeight;
    std::map<Place, int> before;
    m_rects.assign(m_items.size(), QRect());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& it = m_items[i];
        // Items of days that are not shown keep an empty rectangle, so painting skips them and no
        // point ever hits them.
        if (it.Day < 0 || it.Day >= int(m_days.size())) continue;  // not shown
        const Place place{it.Day, it.AllDay, it.AllDay ? 0 : it.Slot};
        // n is the item's position among the earlier items of the same place, in vector order.
        const int n = before[place]++;
        const QRect day = dayRect(it.Day);
        if (it.AllDay) {
            m_rects[i] = QRect(day.left() + 1, caption + n * kAllDayHeight, day.width() - 2, kAllDayHeight - 1);
            continue;
        }
        // Timed items of one slot split the column's width evenly: a width of 100 with 3 items
        // gives 32 pixels each.
        const int w = std::max(1, (day.width() - 2) / std::max(1, together[place]));
        // A slot outside the shown range is drawn in the first or the last row.
        const int slot = std::clamp(it.Slot, 0, slotCount() - 1);
        m_rects[i] = QRect(day.left() + 1 + n * w, top + slot * sh, w - 1, sh - 1);
    }
}

QRect WeekPlanner::itemRect(int index) const
{
    // Checked before the layout, so a bad index never reads m_rects.
    if (index < 0 || index >= int(m_items.size())) return {};
    layoutItems();
    return m_rects[size_t(index)];
}

int WeekPlanner::itemAt(const QPoint& p) const
{
    layoutItems();
    // A timed item scrolled under the header is not there to be hit.
    const bool inSlots = p.y() >= headerHeight();
    // Searches from the last item, which is painted last and so lies on top.
    for (int i = int(m_rects.size()) - 1; i >= 0; --i)
        if (m_rects[size_t(i)].contains(p) && (inSlots || m_items[size_t(i)].AllDay)) return i;
    return -1;
}

void WeekPlanner::paintEvent(QPaintEvent*)
{
    layoutItems();
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int header = headerHeight(), top = slotsTop(), sh = slotHeight(), caption = captionHeight();
    // The slots and their items are drawn below the header only.
    p.setClipRect(QRect(0, header, width(), height() - header));
    for (int s = 0; s < slotCount(); ++s) {
        const int abs = m_first + s;
        // Absolute slot numbers are compared, so working hours follow setSlots() whatever the
        // first shown slot is.
        const bool active = abs >= m_activeFirst && abs < m_activeLast;
        const QRect row(kSideBar, top + s * sh, daysWidth(), sh);
        p.fillRect(row, active ? pal.color(QPalette::Base) : pal.color(QPalette::AlternateBase).darker(105));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(row.topLeft(), row.topRight());
        // Even slots start an hour: slot 18 is labelled as hour 9.
        if (abs % 2 == 0) {
            const QString text = shownHourText(abs / 2);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(QRect(0, row.top(), kSideBar - 4, sh), Qt::AlignRight | Qt::AlignTop, text);
        }
    }
    p.setClipping(false);
    for (int d = 0; d < int(m_days.size()); ++d) {
        const QRect day = dayRect(d);
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(day.topLeft(), day.bottomLeft());
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(QRect(day.left() + 2, 0, day.width() - 4, caption), Qt::AlignCenter | Qt::TextWordWrap, m_days[d]);
    }
    const QRect slotsArea(0, header, width(), height() - header);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& it = m_items[i];
        const QRect r = m_rects[i];
        if (r.isEmpty()) continue;
        // All-day items lie in the header and are drawn unclipped. Timed items are clipped to the
        // slot area so that scrolled ones stay out of the header.
        if (it.AllDay) p.setClipping(false);
        else p.setClipRect(slotsArea);
        p.fillRect(r, QColor(0xDD, 0xE8, 0xF8));
        p.setPen(QColor(0x50, 0x70, 0xA0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        int textLeft = r.left() + 3;
        // The 5-pixel bar covers the item's left edge, so the text moves right by the same amount.
        if (it.Bar) {
            p.fillRect(QRect(r.left(), r.top(), 5, r.height()), QColor(0xD0, 0x30, 0x30));
            textLeft += 5;
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   it.Caption);
    }
    // The current time: across the hour bar, and across its day when shown.
    p.setClipRect(slotsArea);
    // timeY() gives -1 outside the shown slots, and then no line is drawn.
    const int y = timeY(m_now);
    if (y >= 0) {
        p.setPen(QPen(QColor(0xE0, 0x20, 0x20), 2));
        p.drawLine(0, y, kSideBar, y);
        if (m_nowDay >= 0 && m_nowDay < int(m_days.size())) {
            const QRect day = dayRect(m_nowDay);
            p.drawLine(day.left(), y, day.right(), y);
        }
    }
}

void WeekPlanner::wheelEvent(QWheelEvent* event)
{
    // Lays out first, so the scroll bar's visibility is current. The wheel scrolls the slots only
    // when the bar is shown.
    layoutItems();
    if (SlotScrollBar->isHidden()) QWidget::wheelEvent(event);
    else QCoreApplication::sendEvent(SlotScrollBar, event);
}

void WeekPlanner::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int i = itemAt(event->position().toPoint());
    if (i >= 0) emit itemActivated(m_items[size_t(i)].Key);
}

bool WeekPlanner::event(QEvent* event)
{
    // Text metrics change with the font, so the caption height and the slot layout must be
    // measured again.
    if (event->type() == QEvent::FontChange) m_laidOut = false;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = itemAt(help->pos());
        // A tip is shown only for an item with a hint. Otherwise any open tip is hidden. The event
        // counts as handled in both cases.
        if (i >= 0 && !m_items[size_t(i)].Hint.isEmpty())
            QToolTip::showText(help->globalPos(), plainToolTip(m_items[size_t(i)].Hint), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tavo::planner
