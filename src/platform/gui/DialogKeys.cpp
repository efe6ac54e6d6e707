#include "platform/gui/DialogKeys.h"

#include "platform/ui/Prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QDialog>
#include <QKeySequence>

namespace tavo {

namespace {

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
                            std::move(ok));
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
