#pragma once

#include "platform/ui/Prompt.h"

#include <QApplication>

class QWidget;

namespace tavo {

// The application object: an exception that escapes an event handler is
// shown and the event loop goes on; every dialog is kept inside the screen
// (fitDialogsToScreen).
class TavoApplication : public QApplication {
public:
    TavoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The Prompt of the running program: message boxes and file dialogs.
class MessageBoxPrompt final : public Prompt {
public:
    void message(const QString& text, const QString& caption, Icon icon) override;
    bool yesNo(const QString& text, const QString& caption, Icon icon) override;
    Answer yesNoCancel(const QString& text, const QString& caption, Icon icon) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
};

}  // namespace tavo
