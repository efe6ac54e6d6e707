#include "app/forms/Startup.h"

#include "app/forms/MainForm.h"
#include "platform/gui/TavoApplication.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavo {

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
