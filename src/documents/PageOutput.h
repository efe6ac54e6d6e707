#pragma once
// What becomes of each filled page of a document run: saved under the
// chosen name (and numbered names for further pages), or printed.

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo::documents {

struct PageOutput {
    bool saveToFile = false;
    QString saveFile;  // chosen name, with its extension
    // The further pages of an earlier set under the chosen name that the user
    // confirmed replacing (earlierSetPages): the new set takes their places,
    // and those it does not need are removed once it is in place.
    QStringList replacing;
    int copies = 1;
    // Prints the filled pages of a run, in page order, as one job. False with
    // *error set when it could not; false with *error empty when the user
    // cancelled it.
    std::function<bool(const QStringList& files, int copies, QString* error)> print;
    // Told while the pages are filled: pages done of the run's pages; false
    // cancels the run before anything is printed or saved further.
    std::function<bool(int done, int total)> progress;
};

struct RunResult {
    bool ok = true;          // false: the run stopped at error, or was cancelled
    bool cancelled = false;  // the user stopped it
    QString error;           // what stopped it; for a cancelled save, what was kept
    QStringList warnings;    // told after the run
    QStringList savedFiles;  // in page order
    int pages = 0;           // pages filled
    int printed = 0;         // pages printed
};

// Whether a run leaves its dialog open with the choices made: it was
// cancelled, or it failed with nothing delivered (no page saved, none
// printed), so that the user can mend the cause and start again.
inline bool runKeepsDialogOpen(const RunResult& r)
{
    return r.cancelled || (!r.ok && r.savedFiles.isEmpty() && r.printed == 0);
}

// Hands the filled pages to out.print and records the outcome in res.
void printPages(const PageOutput& out, const QStringList& pages, const QString& failure, RunResult& res);

// Why a saved run of several pages writes nothing: the files of its further
// pages (further) that exist already and the user did not confirm replacing
// (replacing), named, and what became of the chosen file (kept as it was, or
// not made); empty when there is none.
QString existingPagesMessage(const QString& chosen, const QStringList& further, const QStringList& replacing = {});

// The text a run that the user cancelled before its pages were saved tells.
QString cancelledRunText(const PageOutput& out);

}  // namespace tavo::documents
