#include "platform/gui/TavoApplication.h"

#include "app/forms/MainForm.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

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

QString MessageBoxPrompt::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString MessageBoxPrompt::saveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

int runApplication(int argc, char** argv)
{
    TavoApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    MessageBoxPrompt prompt;
    Prompt::install(&prompt);
    int rc = 0;
    {
        TMainForm mainForm;
        // Without a window manager "maximized" means nothing: start at full size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainForm.setGeometry(screen->availableGeometry());
        mainForm.showMaximized();
        rc = mainForm.isClosed() ? 0 : app.exec();
    }
    Prompt::install(nullptr);
    return rc == 0 ? 0 : rc;
}

}  // namespace tavo
