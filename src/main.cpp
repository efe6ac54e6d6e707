#include "app/Installation.h"
#include "app/forms/Startup.h"
#include "platform/fs/Paths.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--prepare") == 0) {
        QCoreApplication app(argc, argv);
        const tavo::PrepareReport r = tavo::prepareInstallation(tavo::settingsFilePath());
        for (const QString& line : r.created) std::printf("Created %s\n", qPrintable(line));
        for (const QString& line : r.messages) std::printf("%s\n", qPrintable(line));
        return r.ok ? 0 : 1;
    }
    return tavo::runApplication(argc, argv);
}
