#include "platform/gui/DialogKeys.h"

#include "platform/ui/Prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tavo {

namespace {

// A press of OK with the mouse first takes the focus from the field being
// typed in, which ends its edit (editingFinished, a grid cell's commit). The
// key does the same before it runs, so what the field's leaving does is done
// whether the user clicks or presses the key; the focus then goes back.
void endTheEditInProgress(QDialog* dialog)
{
    QWidget* field = dialog->focusWidget();
    if (!field) return;
    field->clearFocus();
    if (field->isVisible() && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
}

QAction* keyAction(QDialog* dialog, QList<QKeySequence> keys, std::function<void()> run)
{
    auto* a = new QAction(dialog);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(a, &QAction::triggered, dialog, [run = std::move(run)] { guarded(run); });
    dialog->addAction(a);
    return a;
}

// Keeps the default button of a dialog on each show (QDialog looks for an
// auto-default button right after the show event when it has no default),
// and gives the dialog the keyboard back when a dialog or message over it
// closes: without a window manager nothing else does, and its keys (Return,
// Ctrl+Return, F1, Esc) would reach nobody.
class DefaultButtonRule final : public QObject {
public:
    DefaultButtonRule(QDialog* dialog, std::function<QPushButton*()> pick)
        : QObject(dialog), m_dialog(dialog), m_pick(std::move(pick))
    {
        dialog->installEventFilter(this);
    }

    void setPick(std::function<QPushButton*()> pick) { m_pick = std::move(pick); }

    void apply()
    {
        QPushButton* chosen = m_pick ? m_pick() : nullptr;
        for (QPushButton* b : m_dialog->findChildren<QPushButton*>()) {
            if (b->window() != m_dialog) continue;  // a window of its own keeps its buttons
            b->setAutoDefault(false);
            if (b != chosen && b->isDefault()) b->setDefault(false);
        }
        if (chosen && chosen->window() == m_dialog) chosen->setDefault(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) apply();
        // Once the closing window has gone.
        if (watched == m_dialog && event->type() == QEvent::WindowUnblocked)
            QTimer::singleShot(0, this, [this] { takeTheKeyboardBack(); });
        return false;
    }

private:
    void takeTheKeyboardBack()
    {
        // Only while no other modal window (a further dialog, a message) is up.
        QWidget* modal = QApplication::activeModalWidget();
        if (!m_dialog->isVisible() || (modal && modal != m_dialog)) return;
        m_dialog->activateWindow();
        m_dialog->raise();
        if (QWidget* last = m_dialog->focusWidget(); last && last->isVisible() && last->isEnabled())
            last->setFocus(Qt::ActiveWindowFocusReason);
        else
            m_dialog->setFocus(Qt::ActiveWindowFocusReason);
    }

    QDialog* m_dialog;
    std::function<QPushButton*()> m_pick;
};

}  // namespace

void setDefaultButton(QDialog* dialog, std::function<QPushButton*()> defaultButton)
{
    for (QObject* child : dialog->children())
        if (auto* rule = dynamic_cast<DefaultButtonRule*>(child)) {
            rule->setPick(std::move(defaultButton));
            rule->apply();
            return;
        }
    (new DefaultButtonRule(dialog, std::move(defaultButton)))->apply();
}

void setDefaultButton(QDialog* dialog, QPushButton* defaultButton)
{
    setDefaultButton(dialog, [b = QPointer<QPushButton>(defaultButton)]() -> QPushButton* { return b; });
}

void setNoDefaultButton(QDialog* dialog) { setDefaultButton(dialog, std::function<QPushButton*()>()); }

QPushButton* returnButton(QDialog* dialog)
{
    // What QDialog does with Return that no field took: the shown default.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->window() == dialog && b->isDefault() && b->isVisible()) return b;
    return nullptr;
}

DialogKeyActions addDialogKeys(QDialog* dialog, std::function<void()> ok, std::function<void()> help)
{
    DialogKeyActions keys;
    if (ok)
        keys.ok = keyAction(dialog, {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                            [dialog, ok = std::move(ok)] {
                                endTheEditInProgress(dialog);
                                ok();
                            });
    if (help) keys.help = keyAction(dialog, {QKeySequence(Qt::Key_F1)}, std::move(help));
    return keys;
}

DialogKeyActions addDialogKeys(QDialog* dialog, QAbstractButton* ok, QAbstractButton* help)
{
    const auto press = [](QAbstractButton* button) -> std::function<void()> {
        if (!button) return {};
        return [b = QPointer<QAbstractButton>(button)] {
            if (b && !b->isHidden() && b->isEnabled()) b->click();
        };
    };
    setDefaultButton(dialog, qobject_cast<QPushButton*>(ok));
    return addDialogKeys(dialog, press(ok), press(help));
}

}  // namespace tavo
