// The floor of the start-up benchmark: a bare Qt main window, sized and
// shown as the program shows its own, whose first painted frame is marked in
// the trace file the same way (TAVO_STARTUP_TRACE). Ends once it has been
// marked.

#include "app/forms/StartupTrace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv)
{
    tavo::startup::mark("main");
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare window");
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    tavo::startup::whenFirstPainted(&window, [] { QCoreApplication::quit(); });
    return app.exec();
}
