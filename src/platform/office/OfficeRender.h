#pragma once
// Rendering and printing of office documents: LibreOffice without a window
// turns a document into PDF, and the CUPS client prints a PDF N times.

#include <QString>

namespace tavo::office {

// The LibreOffice program, or empty when it is not installed.
QString officeProgram();

// Converts the document to "<base>.pdf" in outFolder. Each conversion runs
// with a profile of its own in a private temporary folder, so that several
// can run at once. Returns the PDF's path, or empty with *error set
// ("LibreOffice is not installed ..." when it is missing).
QString convertToPdf(const QString& document, const QString& outFolder, QString* error);

// Prints the document on the default printer, copies times: converts it to
// PDF first and hands that to lp. False with *error set when LibreOffice or
// the print client is missing or fails.
bool printDocument(const QString& document, int copies, QString* error);

}  // namespace tavo::office
