#include "OfficeFixtures.h"

#include "platform/office/OfficePackage.h"
#include "platform/office/OfficeRender.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tavo::test {

namespace {

std::string esc(const QString& s) { return s.toHtmlEscaped().toStdString(); }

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
    for (int i = 0; i < cells.size(); ++i) {
        qsizetype k = shared.indexOf(cells[i]);
        if (k < 0) {
            k = shared.size();
            shared << cells[i];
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

QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

QString run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString toPdf(const QString& document, const QString& outFolder)
{
    QString error;
    return office::convertToPdf(document, outFolder, &error);
}

QString pdfText(const QString& pdf) { return run(tool("pdftotext"), {"-layout", pdf, "-"}); }

QStringList pdfQrCodes(const QString& pdf, const QString& workFolder)
{
    const QString prefix = QDir(workFolder).filePath("qrpage");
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
        p.waitForFinished(120000);
        return p.readAllStandardOutput();
    }();
    QStringList codes;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) codes << QString::fromUtf8(line);
    return codes;
}

QList<QByteArray> documentQrCodes(const QString& docx, const QString& workFolder)
{
    office::Package package;
    package.load(docx);
    QList<QByteArray> codes;
    for (int n = 1; package.has("word/media/tavo_picture" + std::to_string(n) + ".png"); ++n) {
        const QString png = QDir(workFolder).filePath(QString("qr%1.png").arg(n));
        QFile f(png);
        if (!f.open(QIODevice::WriteOnly)) return codes;
        const std::string& bytes = package.part("word/media/tavo_picture" + std::to_string(n) + ".png");
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        QProcess p;
        p.start(tool("zbarimg"), {"--quiet", "--raw", "-Sbinary", png});
        p.waitForFinished(120000);
        QByteArray code = p.readAllStandardOutput();
        if (code.endsWith('\n')) code.chop(1);
        codes << code;
    }
    return codes;
}

}  // namespace tavo::test
