/*
 * Maps the context numbers that dialogs pass to the name of an HTML help page, and finds the
 * folder that holds the pages. helpPageFor falls back to the contents page for any number not in
 * the table. findHelpFolder tries the candidate folders in order, and programHelpPages bundles the
 * result for the help window.
 */
#include "app/HelpTopics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tavo {

const std::vector<HelpTopic>& helpTopics()
{
    // Built once, on the first call; every later call returns the same vector.
    static const std::vector<HelpTopic> topics = {
        {80, "preferences.html"},    {83, "personnel.html"}, {87, "login.html"},
        {124, "companies.html"},     {125, "equipment.html"}, {7559, "containers.html"},
        {7560, "country-codes.html"},
        {93, "new-project-georeferenced.html"},
        {132, "select-borehole.html"},
        {3010, "new-project-local.html"},
        {3015, "select-project.html"},
        {7402, "chain-of-custody.html"},
        {7403, "sample-labels.html"},
        {7418, "open-sample.html"},
        {7527, "sample-editor.html"},
        {100, "project-id-conflict.html"},
        {123, "add-lab-analysis.html"},
        {126, "filter-entry.html"},
        {7412, "open-task.html"},
        {7415, "open-station.html"},
        {7519, "task-editor.html"},
        {7526, "station-editor.html"},
        {7528, "lab-analysis.html"},
        {7530, "populate-samples.html"},
    };
    return topics;
}

QString helpPageFor(int contextNumber)
{
    // A linear search: the first entry with the number wins, and an unknown number falls through
    // to the contents page.
    for (const HelpTopic& t : helpTopics())
        if (t.ContextNumber == contextNumber) return QString::fromLatin1(t.Page);
    return QString::fromLatin1(kHelpContentsPage);
}

QStringList helpFolderCandidates()
{
    QStringList out;
    // applicationDirPath needs a running application object, so this candidate is left out when
    // none exists yet.
    if (QCoreApplication::instance())
        out << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/tavo-rurir/help");
    out << QDir::cleanPath(QString(TAVO_INSTALL_DATADIR) + "/help");
    out << QDir::cleanPath(QString(TAVO_SOURCE_DIR) + "/help");
    // When two candidates clean to the same path, only the first is kept, so the search order is
    // unchanged.
    out.removeDuplicates();
    return out;
}

QString findHelpFolder()
{
    for (const QString& folder : helpFolderCandidates())
        if (QFileInfo(folder + "/" + kHelpContentsPage).isFile()) return folder;
    return {};
}

HelpPages programHelpPages(const QString& folder)
{
    HelpPages p;
    // An empty folder argument means searching the candidates; searched always lists all of them,
    // found or not.
    p.folder = folder.isEmpty() ? findHelpFolder() : folder;
    p.searched = helpFolderCandidates();
    p.pageFor = helpPageFor;
    p.contentsPage = QString::fromLatin1(kHelpContentsPage);
    return p;
}

}  // namespace tavo
