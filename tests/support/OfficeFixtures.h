#pragma once
// Small office documents made in the test, and the outside tools that read
// what the program writes (LibreOffice to PDF, pdftotext, zbarimg).

#include <QByteArray>
#include <QList>
#include <QRectF>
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

// The document as PDF in outFolder (empty when two tries failed).
QString toPdf(const QString& document, const QString& outFolder);
// The documents (of different base names) as PDFs in outFolder, in their
// order, converted by one call (or, when that fails, one by one); empty when
// that failed too.
QStringList toPdfs(const QStringList& documents, const QString& outFolder);
// The text of a PDF (pdftotext -layout).
QString pdfText(const QString& pdf);
// Every QR code of every page of a PDF, decoded (pdftoppm at 300 dpi, then zbarimg).
QStringList pdfQrCodes(const QString& pdf, const QString& workFolder);
// A word of a PDF as pdftotext -bbox places it: its page (from 0) and its
// box in points from the page's top left corner.
struct PdfWord {
    int page = 0;
    QRectF box;
    QString text;
};
QList<PdfWord> pdfWords(const QString& pdf);

// The label places of a label sheet as the page sets them: for each "SampleN"
// of the template (N from 1), the box of the table cell that holds it, in
// points from the page's top left corner (the page's margins, the table's
// grid and its rows' heights).
QList<QRectF> labelCells(const QString& docx);

// The text that stands inside a box of a page, as it is printed: the words
// whose line lies inside it (a line cut off at the box's foot is not
// printed), line by line, the words of a line joined by a blank, and (with
// joinHyphens) a line ending in a hyphen joined to the next without one.
QString textInBox(const QList<PdfWord>& words, int page, const QRectF& box, bool joinHyphens = true);

// The words printed over one another: of one page and one line (their
// boxes' middles within a third of the lower one's height) and overlapping
// across more than half a point; each pair as "first | second".
QStringList overlappingWords(const QList<PdfWord>& words);

// Whether a name stands whole in text: its words in order, as whole words
// (a line's separator may follow it).
bool standsWhole(const QString& text, const QString& name);

// The bytes of each QR picture of a text document as zbarimg reads them, in
// the order the pictures were added (word/media/tavo_picture1.png, 2, ...);
// an empty entry for a picture that holds no code.
QList<QByteArray> documentQrCodes(const QString& docx, const QString& workFolder);

}  // namespace tavo::test
