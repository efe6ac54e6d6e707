#include "platform/gui/TavoApplication.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tavo {

TavoApplication::TavoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
}  // namespace

void MessageBoxPrompt::message(const QString& text, const QString& caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool MessageBoxPrompt::yesNo(const QString& text, const QString& caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

Prompt::Answer MessageBoxPrompt::yesNoCancel(const QString& text, const QString& caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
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
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

}  // namespace tavo
