#pragma once
// What the program's command line asks for. Read before any application
// object is made, so that --help and --version need no screen.

#include <QString>

namespace tavo {

enum class CommandLineRequest {
    Run,      // the window, or --prepare (Qt's own options, such as -platform, go on)
    Help,     // --help or -h
    Version,  // --version
};

// --help or --version anywhere among the arguments; the first of them wins.
CommandLineRequest commandLineRequest(int argc, const char* const* argv);

// "TAVO Rurir <version>", the version as the About box shows it.
QString versionLine();
// The usage text of --help, ending with a newline.
QString commandLineHelp();

}  // namespace tavo
