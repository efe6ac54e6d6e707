#include "platform/gui/TavoApplication.h"

#include "platform/gui/ScreenFit.h"

#include <QFileDialog>
#include <QMessageBox>

#include <memory>

namespace tavo {

TavoApplication::TavoApplication(int& argc, char** argv) : QApplication(argc, argv) { fitDialogsToScreen(this); }

bool TavoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showUncaughtException(std::current_exception());
        return false;
    }
}

namespace {
QMessageBox::Icon toIcon(Prompt::Icon i)
{
    switch (i) {
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// A box shows its text as it stands: a typed name that looks like markup
// ("<b>Bold</b>", "&amp;") is shown with its tags and entities, never read as
// formatting. The caption is a window title, always plain.
std::unique_ptr<QMessageBox> messageBox(const QString& text, const QString& caption, Prompt::Icon icon,
                                        QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(toIcon(icon), caption, text, buttons, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace

void MessageBoxPrompt::message(const QString& text, const QString& caption, Icon icon)
{
    messageBox(text, caption, icon, QMessageBox::Ok)->exec();
}

bool MessageBoxPrompt::yesNo(const QString& text, const QString& caption, Icon icon)
{
    return messageBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No)->exec() == QMessageBox::Yes;
}

Prompt::Answer MessageBoxPrompt::yesNoCancel(const QString& text, const QString& caption, Icon icon)
{
    const auto box = messageBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    switch (box->exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString MessageBoxPrompt::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString MessageBoxPrompt::saveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    // The program asks about a file that exists itself, once the name is
    // final (see askFileToSave).
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

}  // namespace tavo
