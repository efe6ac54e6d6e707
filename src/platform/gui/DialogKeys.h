#pragma once
// The keys every dialog shares: Ctrl+Return (and Ctrl+Enter on the keypad)
// confirms as the OK button does, F1 opens the dialog's help. Esc stays with
// QDialog, which cancels.

#include <functional>

class QAbstractButton;
class QAction;
class QDialog;

namespace tavo {

struct DialogKeyActions {
    QAction* ok = nullptr;    // null when the dialog has no OK
    QAction* help = nullptr;  // null when it has no help
};

// Adds the keys to dialog. Either handler may be empty: a dialog without an
// OK button gets no Ctrl+Return, one without help no F1. Handlers run guarded.
DialogKeyActions addDialogKeys(QDialog* dialog, std::function<void()> ok, std::function<void()> help);

// The same keys as presses of the dialog's own buttons (either may be null):
// Ctrl+Return presses ok, F1 presses help, each only while it is shown and
// enabled, so the keys do exactly what the buttons do.
DialogKeyActions addDialogKeys(QDialog* dialog, QAbstractButton* ok, QAbstractButton* help);

}  // namespace tavo
