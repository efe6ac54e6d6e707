/*
 * The program's entry point. Help and version requests are answered on stdout before any
 * application object exists. "--prepare" sets up the installation under a console-only
 * QCoreApplication and prints what it created, left alone and reported, exiting with 1 on failure.
 * Any other command line goes to runApplication.
 */
#include "app/CommandLine.h"
#include "app/Installation.h"
#include "app/forms/Startup.h"
#include "platform/fs/Paths.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before any application object is made: they need no screen.
    const tavo::CommandLineRequest request = tavo::commandLineRequest(argc, argv);
    if (request != tavo::CommandLineRequest::Run) {
        const bool help = request == tavo::CommandLineRequest::Help;
        std::fputs(qPrintable(help ? tavo::commandLineHelp() : tavo::versionLine() + "\n"), stdout);
        return 0;
    }
    // "--prepare" is recognised only as the first argument.
    if (argc > 1 && std::strcmp(argv[1], "--prepare") == 0) {
        QCoreApplication app(argc, argv);
        const tavo::PrepareReport r = tavo::prepareInstallation(tavo::settingsFilePath());
        for (const QString& line : r.created) std::printf("Created %s\n", qPrintable(line));
        for (const QString& line : r.leftAlone) std::printf("Left alone %s\n", qPrintable(line));
        for (const QString& line : r.messages) std::printf("%s\n", qPrintable(line));
        // Last, apart from the rest: it is shown only this once.
        for (const QString& line : tavo::firstAdministratorLines(r)) std::printf("%s\n", qPrintable(line));
        return r.ok ? 0 : 1;
    }
    return tavo::runApplication(argc, argv);
}
