#pragma once
// Rendering and printing of office documents: LibreOffice without a window
// turns documents into PDF, and the CUPS client prints them N times.
//
// The first conversion starts a LibreOffice listener with a profile of its
// own (a working folder of the program's, marked, see KeptWorkFolder) and
// keeps it for the program's life (it also ends with the program if
// that is killed); every later call hands it all of its documents in one
// request through unoconv, so a print run starts no LibreOffice process at
// all. Without unoconv, each call converts all of its documents with one
// LibreOffice process, whose profile is kept for the program's life.

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo::office {

// The LibreOffice program, or empty when it is not installed.
QString officeProgram();

// Told while documents are converted: how many are done of the total;
// returning false cancels.
using RenderProgress = std::function<bool(int done, int total)>;

struct RenderResult {
    bool ok = false;
    bool cancelled = false;  // the progress callback said stop
    QString error;           // what failed ("LibreOffice is not installed ..." when it is missing)
    QStringList pdfs;        // in the order of the documents
};

// Converts the documents to "<base>.pdf" in outFolder (base names must
// differ), each put there whole once all are converted (replacing a file of
// that name, as a save does). A cancelled or failed call leaves nothing in
// outFolder and removes nothing there.
RenderResult convertToPdfs(const QStringList& documents, const QString& outFolder,
                           const RenderProgress& progress = {});

// One document; returns the PDF's path, or empty with *error set.
QString convertToPdf(const QString& document, const QString& outFolder, QString* error);

// Prints the documents on the default printer, copies times, as one job:
// converts them to PDF first and hands those to lp.
RenderResult printDocuments(const QStringList& documents, int copies, const RenderProgress& progress = {});

// The process id of the LibreOffice listener kept running, or 0 when none is.
long long officeListenerProcess();
// The name of the listener's pipe (as its --accept names it), or empty.
QString officeListenerPipe();
// Stops the listener (it is started again when needed); done at exit too.
void stopOfficeListener();

}  // namespace tavo::office
