#include "app/forms/Startup.h"

#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/forms/MainForm.h"
#include "app/forms/StartupTrace.h"
#include "platform/fs/Paths.h"
#include "platform/fs/ToolkitState.h"
#include "platform/gui/TavoApplication.h"
#include "platform/mem/Heap.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

namespace tavo {

namespace {

// The program's own icon (the artwork of packaging/tavo-rurir.svg): a white
// sampling-point marker on a green tile.
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        const QColor green(0x2e, 0x7d, 0x4f);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        QPainterPath marker;
        marker.moveTo(32, 12);
        marker.cubicTo(22, 12, 16, 20, 16, 28);
        marker.cubicTo(16, 40, 32, 54, 32, 54);
        marker.cubicTo(32, 54, 48, 40, 48, 28);
        marker.cubicTo(48, 20, 42, 12, 32, 12);
        p.setBrush(Qt::white);
        p.drawPath(marker);
        p.setBrush(green);
        p.drawEllipse(QPointF(32, 28), 7, 7);
        p.drawRect(QRectF(29, 35, 6, 12));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

int runApplication(int argc, char** argv)
{
    // Before anything large is allocated: project loads then take their
    // memory in large pages.
    startup::mark("main");
    mem::TuneHeap();
    TavoApplication app(argc, argv);
    startup::mark("application-made");
    // The name alone: a display name would be added to every window title,
    // which already starts with it.
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setDesktopFileName("tavo-rurir");
    QApplication::setWindowIcon(programIcon());
    MessageBoxPrompt prompt;
    Prompt::install(&prompt);
    QString busy;
    const auto instance = InstanceLock::claim(settingsFolder(), &busy);
    if (!instance) {
        Prompt::current().message(busy, kApplicationTitle, Prompt::Icon::Warning);
        Prompt::install(nullptr);
        return 1;
    }
    // Qt's dialogs remember their state in a folder of the program's own.
    keepToolkitStateInOwnFolder();
    // Another settings folder may name the same Database folder or the same
    // Datastore: that program and this one would overwrite each other's
    // records, or take each other's incoming files. Both are claimed before
    // anything (the start's look at what a killed run left) touches them; a
    // missing Datastore is made and claimed, as the polls, sends and the
    // start work in it.
    const SPrefs stored = LoadSettingsFile(settingsFilePath());
    if (!holdDataFolder(DataFolder::Database, stored.Database, &busy) ||
        !claimDataFolder(DataFolder::Datastore, stored.Datastore, &busy)) {
        Prompt::current().message(busy, kApplicationTitle, Prompt::Icon::Warning);
        Prompt::install(nullptr);
        return 1;
    }
    int rc = 0;
    {
        TMainForm mainForm(nullptr, TMainForm::Build::FrameFirst);
        startup::mark("main-window-made");
        // Without a window manager "maximized" means nothing: start at full size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainForm.setGeometry(screen->availableGeometry());
        mainForm.showMaximized();
        rc = mainForm.isClosed() ? 0 : app.exec();
        if (rc == 0) rc = mainForm.ExitCode();
    }
    Prompt::install(nullptr);
    return rc == 0 ? 0 : rc;
}

}  // namespace tavo
