#pragma once
// Small office documents made in the test, and the outside tools that read
// what the program writes (LibreOffice to PDF, pdftotext, zbarimg).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavo::test {

// A workbook whose first sheet holds cells "A1".."An" with the texts: each
// one a shared text (repeated texts share one entry); a text holding "|"
// becomes a shared text of formatting runs split at each "|".
QString makeXlsx(const QString& path, const QStringList& cells);

// A text document with one paragraph per entry; "|" inside an entry splits
// it into formatting runs at that place.
QString makeDocx(const QString& path, const QStringList& paragraphs);

// The path of an outside program, or empty.
QString tool(const QString& name);
// Runs a program, returns its standard output (empty on failure).
QString run(const QString& program, const QStringList& args, int timeoutMs = 180000);

// The document as PDF in outFolder (empty on failure).
QString toPdf(const QString& document, const QString& outFolder);
// The text of a PDF (pdftotext -layout).
QString pdfText(const QString& pdf);
// Every QR code of every page of a PDF, decoded (pdftoppm at 300 dpi, then zbarimg).
QStringList pdfQrCodes(const QString& pdf, const QString& workFolder);
// The bytes of each QR picture of a text document as zbarimg reads them, in
// the order the pictures were added (word/media/tavo_picture1.png, 2, ...);
// an empty entry for a picture that holds no code.
QList<QByteArray> documentQrCodes(const QString& docx, const QString& workFolder);

}  // namespace tavo::test
