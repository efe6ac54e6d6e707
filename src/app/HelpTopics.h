#pragma once
// The help pages: one HTML page per context number that the dialogs open,
// and the contents page, in the help folder.

#include "platform/help/HelpPages.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavo {

struct HelpTopic {
    int ContextNumber;
    const char* Page;  // file name in the help folder
};

// Every context number with its page.
const std::vector<HelpTopic>& helpTopics();

// The contents page.
inline constexpr const char* kHelpContentsPage = "index.html";

// The page of a context number; the contents page for a number without one.
QString helpPageFor(int contextNumber);

// Where the help folder may be, in order: the installation beside the
// executable (<bin>/../share/tavo-rurir/help), the configured installation
// folder, and the source tree the program was built from.
QStringList helpFolderCandidates();
// The first candidate that holds the contents page; empty when none does.
QString findHelpFolder();

// Everything the help window needs: the folder (found when folder is empty),
// where it was looked for, and the page of each context number.
HelpPages programHelpPages(const QString& folder = {});

}  // namespace tavo
