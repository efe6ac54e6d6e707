/*
 * Reads the command line for --help, -h or --version before any window exists, and builds the text
 * that each of them prints.
 */
#include "app/CommandLine.h"

#include "app/Version.h"
#include "platform/ui/Prompt.h"

#include <cstring>

namespace tavo {

CommandLineRequest commandLineRequest(int argc, const char* const* argv)
{
    // Starts at 1 to skip the program's name; any other argument, --prepare and Qt's own options
    // included, is passed over.
    for (int i = 1; i < argc; ++i) {
        // The first match returns at once, so for "--version --help" Version wins.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return CommandLineRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0) return CommandLineRequest::Version;
    }
    return CommandLineRequest::Run;
}

QString versionLine() { return QString("%1 %2").arg(kApplicationTitle, ReadProgramVersion()); }

QString commandLineHelp()
{
    // versionLine leads the usage text, so --help also shows the version.
    return versionLine() +
           "\n"
           "Usage: tavo-rurir [--prepare | --help | --version] [Qt options]\n"
           "\n"
           "Without an option the program opens its window and asks for a login.\n"
           "\n"
           "  --prepare   Make what is missing of the settings, the data folders, the\n"
           "              databases and templates, and the first Administrator (its\n"
           "              password is printed once); what exists is left alone.\n"
           "  -h, --help  Print this text and exit.\n"
           "  --version   Print the program's version and exit.\n"
           "\n"
           "Qt's own options (-platform, -style, -reverse, ...) are passed on to the\n"
           "window. TAVO_STARTUP_TRACE=<file> appends the start's steps to that file.\n";
}

}  // namespace tavo
