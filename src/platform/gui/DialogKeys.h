#pragma once
// The keys every dialog shares: Ctrl+Return (and Ctrl+Enter on the keypad)
// confirms as the OK button does, F1 opens the dialog's help. Esc stays with
// QDialog, which cancels. Return and Enter press the dialog's default button:
// its OK (or the one button that does its work), or none; never a browse,
// test or other button beside the dialog's work.

#include <functional>

class QAbstractButton;
class QAction;
class QDialog;
class QPushButton;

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
// It also makes ok the button Return presses (setDefaultButton).
DialogKeyActions addDialogKeys(QDialog* dialog, QAbstractButton* ok, QAbstractButton* help);

// Return presses the button defaultButton names when the dialog shows (null:
// Return presses no button), and no other: every other push button of the
// dialog loses the default and auto-default roles, so one that holds the
// focus, or comes first in the tab order, never takes Return over. Applied on
// every show, so buttons made after this call follow it too. When a dialog or
// message over dialog closes, dialog takes the keyboard back (its last field
// the focus), with or without a window manager.
void setDefaultButton(QDialog* dialog, std::function<QPushButton*()> defaultButton);
void setDefaultButton(QDialog* dialog, QPushButton* defaultButton);
// Return presses no button of dialog (it belongs to the fields and cells).
void setNoDefaultButton(QDialog* dialog);
// The button Return presses in dialog now (the shown default); null for none.
QPushButton* returnButton(QDialog* dialog);

}  // namespace tavo
