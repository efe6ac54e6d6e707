/*
 * Builds small Office documents for tests and reads back what rendering made of them. makeXlsx and
 * makeDocx write the minimal package parts through office::Package, and a '|' in a text splits it
 * into separate runs. On the PDF side, documents are converted with office::convertToPdf or
 * convertToPdfs, one retry allowed. pdftotext, pdftoppm and zbarimg, as found on PATH, then give
 * the text, the word boxes and the QR code contents. labelCells works out the label table's cells
 * in points from the DOCX's own twip measures, so that textInBox can say what was printed inside
 * each cell; overlappingWords and standsWhole check the same words further.
 */
#include "OfficeFixtures.h"

#include "platform/office/OfficePackage.h"
#include "platform/office/OfficeRender.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <pugixml.hpp>

namespace tavo::test {

namespace {

// Escapes <, >, & and " so that the text can sit inside an XML element.
std::string esc(const QString& s) { return s.toHtmlEscaped().toStdString(); }

// Makes one run per '|'-separated piece. With w:r and w:t, "a|b" gives <w:r><w:t
// xml:space="preserve">a</w:t></w:r> followed by the same for b; text without '|' gives a single
// run.
std::string runs(const QString& text, const char* r, const char* t, const char* space)
{
    std::string out;
    for (const QString& piece : text.split('|'))
        out += std::string("<") + r + "><" + t + " " + space + ">" + esc(piece) + "</" + t + "></" + r + ">";
    return out;
}

}  // namespace

QString makeXlsx(const QString& path, const QStringList& cells)
{
    QStringList shared;
    std::string rows, sst;
    // Each cell takes column A of its own row, so cells[0] lands in A1, and is stored as a shared
    // string. Equal texts share one index: {"x","y","x"} gives indices 0, 1, 0 and two <si>
    // entries.
    for (int i = 0; i < cells.size(); ++i) {
        qsizetype k = shared.indexOf(cells[i]);
        if (k < 0) {
            k = shared.size();
            shared << cells[i];
            // A text with '|' becomes a rich string of runs; any other text becomes a single
            // preserved <t>.
            sst += cells[i].contains('|') ? "<si>" + runs(cells[i], "r", "t", "xml:space=\"preserve\"") + "</si>"
                                          : "<si><t xml:space=\"preserve\">" + esc(cells[i]) + "</t></si>";
        }
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" t=\"s\"><v>" +
                std::to_string(k) + "</v></c></row>";
    }
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    office::Package p;
    p.setPart("[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
              "</Types>");
    p.setPart("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                             "</Relationships>");
    // The sheet's r:id rId7 must match the worksheet relationship in workbook.xml.rels. rId8 there
    // links the shared strings.
    p.setPart("xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel +
                                     "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>");
    p.setPart("xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId8\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "</Relationships>");
    p.setPart("xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + rows + "</sheetData></worksheet>");
    p.setPart("xl/sharedStrings.xml", "<sst " + ns + ">" + sst + "</sst>");
    p.save(path);
    return path;
}

QString makeDocx(const QString& path, const QStringList& paragraphs)
{
    std::string body;
    // Each entry becomes one paragraph, and its '|' pieces become runs.
    for (const QString& para : paragraphs) body += "<w:p>" + runs(para, "w:r", "w:t", "xml:space=\"preserve\"") + "</w:p>";
    office::Package p;
    p.setPart("[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "</Types>");
    p.setPart("_rels/.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
              "</Relationships>");
    p.setPart("word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                  body + "</w:body></w:document>");
    p.save(path);
    return path;
}

// Empty when the program is not on PATH.
QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

QString run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // A program that does not finish in timeoutMs is killed and reaped, and the result is empty.
    // Otherwise the result is its stdout read as UTF-8.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString toPdf(const QString& document, const QString& outFolder)
{
    // On a loaded machine the renderer's listener may drop a conversion:
    // one more try before the test is told.
    QString error;
    // Makes two attempts in all, and each failure is printed with the renderer's error. An empty
    // result means both failed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString pdf = office::convertToPdf(document, outFolder, &error);
        if (!pdf.isEmpty()) return pdf;
        fprintf(stderr, "Converting %s to PDF failed: %s\n", qPrintable(document), qPrintable(error));
    }
    return {};
}

QStringList toPdfs(const QStringList& documents, const QString& outFolder)
{
    // Tries one batch conversion first.
    const office::RenderResult r = office::convertToPdfs(documents, outFolder);
    if (r.ok) return r.pdfs;
    fprintf(stderr, "Converting %lld documents to PDF failed: %s\n", static_cast<long long>(documents.size()),
            qPrintable(r.error));
    // Then each on its own, tried twice.
    QStringList pdfs;
    for (const QString& document : documents) {
        const QString pdf = toPdf(document, outFolder);
        // A single document that fails twice empties the result, so callers get either one PDF per
        // document, in input order, or none.
        if (pdf.isEmpty()) return {};
        pdfs << pdf;
    }
    return pdfs;
}

QString pdfText(const QString& pdf) { return run(tool("pdftotext"), {"-layout", pdf, "-"}); }

QStringList pdfQrCodes(const QString& pdf, const QString& workFolder)
{
    const QString prefix = QDir(workFolder).filePath("qrpage");
    // Renders each page as a 300 dpi grey PNG named after the prefix. Any qrpage*.png already in
    // workFolder is also read below.
    run(tool("pdftoppm"), {"-r", "300", "-gray", "-png", pdf, prefix});
    QStringList pages;
    for (const QString& f : QDir(workFolder).entryList({"qrpage*.png"}, QDir::Files, QDir::Name))
        pages << QDir(workFolder).filePath(f);
    if (pages.isEmpty()) return {};
    QStringList args{"--quiet", "--raw"};
    args += pages;
    // Every code on a line of its own.
    const QByteArray out = [&] {
        QProcess p;
        p.start(tool("zbarimg"), args);
        // zbarimg gets up to two minutes for all pages together.
        p.waitForFinished(120000);
        return p.readAllStandardOutput();
    }();
    QStringList codes;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) codes << QString::fromUtf8(line);
    return codes;
}

QList<PdfWord> pdfWords(const QString& pdf)
{
    QList<PdfWord> out;
    // pdftotext -bbox prints XHTML with one <page> element per page and one <word> per word, with
    // its corners as attributes.
    QXmlStreamReader xml(run(tool("pdftotext"), {"-bbox", pdf, "-"}));
    int page = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"page") {
            // Pages count from 0 at the first <page>. A word before any page would get -1.
            ++page;
        } else if (xml.name() == u"word") {
            const auto a = xml.attributes();
            const QPointF from(a.value("xMin").toDouble(), a.value("yMin").toDouble());
            const QPointF to(a.value("xMax").toDouble(), a.value("yMax").toDouble());
            out.push_back({page, QRectF(from, to), xml.readElementText()});
        }
    }
    return out;
}

QList<QRectF> labelCells(const QString& docx)
{
    office::Package package;
    package.load(docx);
    pugi::xml_document doc;
    doc.load_string(package.part("word/document.xml").c_str());
    const pugi::xml_node body = doc.child("w:document").child("w:body");
    // Word measures are twentieths of a point, so w:w="2880" is 144 pt. A missing attribute reads
    // as 0.
    const auto points = [](pugi::xml_node n, const char* a) { return n.attribute(a).as_double(0) / 20.0; };
    const pugi::xml_node margins = body.child("w:sectPr").child("w:pgMar");
    const pugi::xml_node table = body.child("w:tbl");
    QList<double> grid;
    for (pugi::xml_node g : table.child("w:tblGrid").children("w:gridCol")) grid << points(g, "w:w");
    QMap<int, QRectF> cells;
    // Rows stack downward from the top margin, and each row adds its set height.
    double y = points(margins, "w:top");
    for (pugi::xml_node row : table.children("w:tr")) {
        const double height = points(row.child("w:trPr").child("w:trHeight"), "w:val");
        int column = 0;
        for (pugi::xml_node cell : row.children("w:tc")) {
            // Without gridSpan, or with a value below 1, the cell covers one grid column.
            const int span = std::max(1, cell.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
            double x = points(margins, "w:left"), width = 0;
            // Grid columns before the cell add to x, and the ones it spans add to width. With grid
            // {100, 120, 100}, column 1 and span 2: x = left margin + 100 and width = 220.
            for (int k = 0; k < column + span && k < grid.size(); ++k) (k < column ? x : width) += grid[k];
            QString text;
            for (pugi::xpath_node p : cell.select_nodes(".//w:p")) {
                for (pugi::xpath_node t : p.node().select_nodes(".//w:t")) text += QString::fromUtf8(t.node().text().get());
                text += u'\n';
            }
            // A cell is kept only when its text holds the whole word Sample<n>. The map ordered by
            // n returns Sample2 before Sample10, and a later cell with the same n replaces the
            // earlier one.
            const QRegularExpressionMatch m = QRegularExpression("\\bSample(\\d+)\\b").match(text);
            if (m.hasMatch()) cells[m.captured(1).toInt()] = QRectF(x, y, width, height);
            column += span;
        }
        y += height;
    }
    return cells.values();
}

QString textInBox(const QList<PdfWord>& words, int page, const QRectF& box, bool joinHyphens)
{
    // A line is printed while its letters stand above the box's foot: the
    // part of a word's box below its base line may be cut.
    QList<PdfWord> inside;
    for (const PdfWord& w : words) {
        // A word is in the box when the middle of its top edge, 1 pt down, lies inside the box.
        // Its lowest fifth may hang below the box's bottom by at most 0.5 pt.
        if (w.page != page || !box.contains(QPointF(w.box.center().x(), w.box.top() + 1))) continue;
        if (w.box.bottom() - 0.2 * w.box.height() > box.bottom() + 0.5) continue;
        inside << w;
    }
    std::sort(inside.begin(), inside.end(), [](const PdfWord& a, const PdfWord& b) {
        // Tops more than 2 pt apart sort top to bottom, and closer ones left to right.
        if (std::abs(a.box.top() - b.box.top()) > 2) return a.box.top() < b.box.top();
        return a.box.left() < b.box.left();
    });
    QStringList lines;
    double lineTop = -1e9;
    for (const PdfWord& w : inside) {
        // A word starts a new line when its top is more than 2 pt from the top of the line's first
        // word.
        if (lines.isEmpty() || std::abs(w.box.top() - lineTop) > 2) {
            lines << w.text;
            lineTop = w.box.top();
        } else {
            lines.back() += " " + w.text;
        }
    }
    // A line that ends in a hyphen goes on in the next without a blank.
    QString joined;
    for (qsizetype k = 0; k < lines.size(); ++k)
        joined += lines[k] + (k + 1 < lines.size() && !(joinHyphens && lines[k].endsWith(u'-')) ? "\n" : "");
    return joined;
}

QStringList overlappingWords(const QList<PdfWord>& words)
{
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const PdfWord &a = words[i], &b = words[j];
            const double h = std::min(a.box.height(), b.box.height());
            // Two words on one page whose vertical centres lie within a third of the smaller
            // height count as one line.
            if (a.page != b.page || std::abs(a.box.center().y() - b.box.center().y()) > h / 3) continue;
            const double across = std::min(a.box.right(), b.box.right()) - std::max(a.box.left(), b.box.left());
            // A shared horizontal span of more than 0.5 pt is an overlap, reported as "a | b" in
            // list order. n words take n(n-1)/2 comparisons.
            if (across > 0.5) out << a.text + " | " + b.text;
        }
    return out;
}

bool standsWhole(const QString& text, const QString& name)
{
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    // Each word is escaped, so that characters such as '.' or '(' in the name match literally.
    for (QString& w : words) w = QRegularExpression::escape(w);
    // The words in order, whole, a blank or a line break between them.
    const QRegularExpression whole("(?<![\\w])" + words.join("[ \\n]") + "(?![\\w])",
                                   QRegularExpression::UseUnicodePropertiesOption);
    // For the name "Well 12", the text "Well\n12" matches, while "Well 123" and "Well  12" (two
    // blanks) do not.
    return whole.match(text).hasMatch();
}

QList<QByteArray> documentQrCodes(const QString& docx, const QString& workFolder)
{
    office::Package package;
    package.load(docx);
    QList<QByteArray> codes;
    // Reads the pictures tavo_picture1.png, tavo_picture2.png and so on until the first missing
    // number, so a picture after a gap is never read. A PNG that cannot be written ends the list
    // early.
    for (int n = 1; package.has("word/media/tavo_picture" + std::to_string(n) + ".png"); ++n) {
        const QString png = QDir(workFolder).filePath(QString("qr%1.png").arg(n));
        QFile f(png);
        if (!f.open(QIODevice::WriteOnly)) return codes;
        const std::string& bytes = package.part("word/media/tavo_picture" + std::to_string(n) + ".png");
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        QProcess p;
        // -Sbinary returns the code's bytes unchanged. Each picture adds one entry, which is empty
        // when zbarimg found no code.
        p.start(tool("zbarimg"), {"--quiet", "--raw", "-Sbinary", png});
        p.waitForFinished(120000);
        QByteArray code = p.readAllStandardOutput();
        if (code.endsWith('\n')) code.chop(1);
        codes << code;
    }
    return codes;
}

}  // namespace tavo::test
