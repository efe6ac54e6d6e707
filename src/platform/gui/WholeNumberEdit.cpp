/*
 * Keeps a whole number as typed text in a line edit and reads it only on demand through the shared
 * number reader, checked against a range. Keys, the wheel and the two trailing arrows all end in
 * stepBy, which writes the new text and reports it as a user edit. The maximum is never below the
 * minimum.
 */
#include "platform/gui/WholeNumberEdit.h"

#include "platform/text/Numbers.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavo {

WholeNumberEdit::WholeNumberEdit(const QString& fieldName, int minimum, int maximum, QWidget* parent)
    : QLineEdit(parent), m_fieldName(fieldName), m_minimum(minimum), m_maximum(std::max(minimum, maximum))
{
    QAction* down = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QAction* up = addAction(style()->standardIcon(QStyle::SP_ArrowUp), QLineEdit::TrailingPosition);
    down->setToolTip("One less");
    up->setToolTip("One more");
    // Both arrows and every key route through stepBy, so read-only and disabled fields ignore them
    // all.
    connect(down, &QAction::triggered, this, [this] { stepBy(-1); });
    connect(up, &QAction::triggered, this, [this] { stepBy(1); });
}

void WholeNumberEdit::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
}

void WholeNumberEdit::setValue(int value) { setText(QString::number(value)); }

std::optional<int> WholeNumberEdit::value() const { return readWholeNumberIn(text(), m_minimum, m_maximum); }

QString WholeNumberEdit::refusal() const
{
    return refusedWholeNumberText(m_fieldName, text(), m_minimum, m_maximum);
}

void WholeNumberEdit::stepBy(int steps)
{
    if (isReadOnly() || !isEnabled() || steps == 0) return;
    // From what the text holds as a number, kept within the range; a text
    // that holds none starts at the end of the range it steps from.
    const std::optional<double> typed = readNumber(text());
    // Text that holds no number starts at the end it steps from: Up on an empty field in 1..100
    // shows 1, Down shows 100.
    qint64 to = steps > 0 ? m_minimum : m_maximum;
    // Example in 1..100: "7.9" floors to 7 and steps to 8; "500" clamps to 100, steps to 101, and
    // is clamped back to 100 below. Using qint64 keeps a maximum near INT_MAX plus steps from
    // overflowing.
    if (typed) to = qint64(std::floor(std::clamp(*typed, double(m_minimum), double(m_maximum)))) + steps;
    const QString shown = QString::number(std::clamp<qint64>(to, m_minimum, m_maximum));
    // Returning early keeps a step at the range's end from emitting an edit that changes nothing.
    if (shown == text()) return;
    setText(shown);
    // setText does not emit textEdited, so emitting it here lets listeners treat a step like
    // typing.
    emit textEdited(shown);
}

WholeNumberEdit* WholeNumberEdit::firstRefused(std::initializer_list<WholeNumberEdit*> fields)
{
    // Null fields, and fields that were themselves hidden, are skipped.
    for (WholeNumberEdit* f : fields)
        if (f && !f->isHidden() && !f->value()) return f;
    return nullptr;
}

void WholeNumberEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up: stepBy(1); return;
    case Qt::Key_Down: stepBy(-1); return;
    case Qt::Key_PageUp: stepBy(10); return;
    case Qt::Key_PageDown: stepBy(-10); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void WholeNumberEdit::wheelEvent(QWheelEvent* event)
{
    // Only the field the user is in: a wheel turned over a dialog scrolls
    // no number by chance.
    if (!hasFocus()) {
        QLineEdit::wheelEvent(event);
        return;
    }
    // One step per 120 units of wheel turn; a smaller turn gives zero steps, and the event is
    // still accepted.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) stepBy(steps);
    event->accept();
}

}  // namespace tavo
