#include "platform/gui/DialogKeys.h"

#include "platform/ui/Prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QDialog>
#include <QKeySequence>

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

}  // namespace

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
    return addDialogKeys(dialog, press(ok), press(help));
}

}  // namespace tavo
