// The office document layer: token replacement in workbooks and text
// documents, pictures, and QR symbols read back by a real scanner.

#include "support/OfficeFixtures.h"
#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include "platform/office/OfficePackage.h"
#include "platform/office/OfficeRender.h"
#include "platform/office/FontWidths.h"
#include "platform/office/InstalledFaces.h"
#include "platform/office/TextMeasure.h"
#include "platform/office/WordDocument.h"
#include "platform/office/Workbook.h"
#include "platform/qr/QrCode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace tavo;
using namespace tavo::office;

namespace {

QStringList afterSave(Workbook& book, const QString& path)
{
    book.save(path);
    Workbook again;
    again.load(path);
    return again.cellTexts();
}

// A zip archive of the entries, deflated (the texts must live until it is written).
void writeZip(const QString& path, const std::vector<std::pair<std::string, const std::string*>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(z, data->data(), data->size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace

// Entries whose names lead outside the package are left out, so a saved
// form never carries them.
TEST(OfficePackage, NamesOutsideThePackageAreDropped)
{
    QTemporaryDir dir;
    const std::string xml = "<x/>", evil = "evil";
    writeZip(dir.filePath("in.xlsx"), {{"[Content_Types].xml", &xml},
                                       {"../../x", &evil},
                                       {"/etc/x", &evil},
                                       {"xl/../../y", &evil},
                                       {"xl\\..\\..\\z", &evil},
                                       {"C:/w", &evil},
                                       {"xl/ok.xml", &xml}});
    Package p;
    p.load(dir.filePath("in.xlsx"));
    const std::vector<std::string> kept{"[Content_Types].xml", "xl/ok.xml"};
    EXPECT_EQ(p.partNames(), kept);
    p.save(dir.filePath("out.xlsx"));
    Package again;
    again.load(dir.filePath("out.xlsx"));
    EXPECT_EQ(again.partNames(), kept);
    std::ifstream raw(QFile::encodeName(dir.filePath("out.xlsx")).toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("etc/x"), std::string::npos);
    EXPECT_EQ(bytes.find("../"), std::string::npos);
}

// A small file that unpacks to more than a form can hold is refused as the
// document's own error, and nothing of it is kept.
TEST(OfficePackage, PartsTogetherTooLargeAreRefused)
{
    QTemporaryDir dir;
    const std::string xml = "<x/>", zeros(30u * 1024u * 1024u, '\0');
    std::vector<std::pair<std::string, const std::string*>> entries{{"[Content_Types].xml", &xml}};
    for (int i = 0; i < 5; ++i) entries.push_back({"xl/media/big" + std::to_string(i) + ".bin", &zeros});
    writeZip(dir.filePath("big.xlsx"), entries);
    ASSERT_LT(QFileInfo(dir.filePath("big.xlsx")).size(), 1024 * 1024);
    Package p;
    EXPECT_THROW(p.load(dir.filePath("big.xlsx")), OfficeError);
    EXPECT_TRUE(p.partNames().empty());
    EXPECT_FALSE(p.has("[Content_Types].xml"));
}

// Running out of memory while reading is the document's error too: in a
// child process whose address space ends shortly above what it uses, a
// package within the size bound cannot be read and says so as OfficeError.
TEST(OfficePackage, OutOfMemoryIsTheDocumentsError)
{
    if (tavo::test::kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator ends the process when memory runs out instead of throwing";
    QTemporaryDir dir;
    const std::string xml = "<x/>", zeros(60u * 1024u * 1024u, '\0');
    writeZip(dir.filePath("mid.xlsx"), {{"[Content_Types].xml", &xml}, {"a.bin", &zeros}, {"b.bin", &zeros}});
    const std::string path = QFile::encodeName(dir.filePath("mid.xlsx")).toStdString();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 48u * 1024u * 1024u;
        const rlimit r{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
        try {
            Package p;
            p.load(QString::fromStdString(path));
            _exit(2);
        } catch (const OfficeError&) {
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another exception, 2: it was read, 3: no limit could be set";
}

TEST(OfficePackage, ResolvesRelationshipTargets)
{
    const struct {
        const char* from;
        const char* target;
        const char* expected;
    } cases[] = {{"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
                 {"xl/workbook.xml", "/xl/worksheets/s.xml", "xl/worksheets/s.xml"},
                 {"xl/worksheets/sheet1.xml", "../media/a.png", "xl/media/a.png"},
                 {"word/document.xml", "./media/x.png", "word/media/x.png"}};
    for (const auto& c : cases) EXPECT_EQ(resolvePartPath(c.from, c.target), c.expected) << c.from << " " << c.target;
}

TEST(OfficePackage, MissingOrDamagedFileIsAnError)
{
    QTemporaryDir dir;
    Package p;
    EXPECT_THROW(p.load(dir.filePath("none.xlsx")), OfficeError);
    QFile f(dir.filePath("text.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    EXPECT_THROW(p.load(f.fileName()), OfficeError);
    Workbook b;
    EXPECT_THROW(b.load(f.fileName()), OfficeError);
}

TEST(Workbook, ReplacesEveryOccurrenceInAnyCaseWithoutRescanningValues)
{
    const struct {
        QStringList cells;
        Replacements reps;
        QStringList expected;
    } cases[] = {
        // substring, any letter case, every occurrence
        {{"From: companyname", "COMPANYNAME and CompanyName"}, {{"CompanyName", "Acme"}}, {"From: Acme", "Acme and Acme"}},
        // a value holding a later token is not replaced again
        {{"Sample01", "Sample10"}, {{"Sample01", "Sample10"}, {"Sample10", "Sample19"}}, {"Sample10", "Sample19"}},
        // order of the table decides overlapping tokens
        {{"Page1 of Page2"}, {{"Page1", "1"}, {"Page2", "3"}}, {"1 of 3"}},
        // a token split across formatting runs is found
        {{"Proj|ectID1 here"}, {{"ProjectID1", "P-7"}}, {"P-7 here"}},
        // no token: cell untouched
        {{"Remarks:"}, {{"Sample01", "x"}}, {"Remarks:"}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString path = test::makeXlsx(dir.filePath(QString("t%1.xlsx").arg(n)), c.cells);
        Workbook b;
        b.load(path);
        b.replace(c.reps);
        EXPECT_EQ(afterSave(b, dir.filePath(QString("o%1.xlsx").arg(n++))), c.expected) << c.cells.join(",").toStdString();
    }
}

TEST(Workbook, EqualsSignStaysTextAndSharedTextsOfOtherCellsStay)
{
    QTemporaryDir dir;
    // A2 and A4 share one text without a token; A1 and A3 get values.
    const QString path = test::makeXlsx(dir.filePath("t.xlsx"), {"Sample01", "Date/Time:", "Location1", "Date/Time:"});
    Workbook b;
    b.load(path);
    const std::vector<int> counts = b.replaceCounted({{"Sample01", "=1+1"}, {"Location1", "Site"}, {"Nope", "x"}});
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0}));
    const QString out = dir.filePath("o.xlsx");
    EXPECT_EQ(afterSave(b, out), (QStringList{"=1+1", "Date/Time:", "Site", "Date/Time:"}));
    Package p;
    p.load(out);
    const std::string& sheet = p.part("xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.find("<f>"), std::string::npos) << "a value is never a formula";
    EXPECT_NE(sheet.find("inlineStr"), std::string::npos);
    // The shared texts are as they were: the template's tokens are still there.
    EXPECT_NE(p.part("xl/sharedStrings.xml").find("Sample01"), std::string::npos);
}

TEST(Workbook, EmptyAddressPartsLeaveNoSeparators)
{
    const Replacements address{{"City1", "Salem"}, {"State1", ""}, {"PostalCode1", "97301"}, {"Country1", ""},
                               {"LabCity", ""},    {"LabState", ""}, {"LabPostalCode", ""},  {"ProjectName1", ""},
                               {"ProjectID1", "P-7"}};
    const struct {
        QString cell;
        QString withDrop;
    } cases[] = {
        {"City1, State1 PostalCode1, Country1", "Salem, 97301"},
        {"LabCity, LabState LabPostalCode", ""},
        {"Project: ProjectID1 - ProjectName1", "Project: P-7"},
        {"Phone: LabCity   Fax: LabState", "Phone:    Fax: "},  // captions are not separators
        {"City1, PostalCode1", "Salem, 97301"},                  // all filled: as written
        {"A, B", "A, B"},                                        // no token: untouched
    };
    QTemporaryDir dir;
    QStringList cells;
    for (const auto& c : cases) cells << c.cell;
    for (const bool drop : {false, true}) {
        Workbook b;
        b.load(test::makeXlsx(dir.filePath("t.xlsx"), cells));
        b.replaceCounted(address, drop);
        const QStringList out = b.cellTexts();
        for (size_t k = 0; k < std::size(cases); ++k) {
            if (drop) EXPECT_EQ(out[k], cases[k].withDrop) << cases[k].cell.toStdString();
        }
        if (!drop) EXPECT_EQ(out[0], "Salem,  97301, ") << "kept as written without the option";
    }
}

// The text a fill writes is bounded, all changed cells together: a shared
// text holding a token many times, used by many cells, would otherwise grow
// to gigabytes. The limit is counted before a cell's text is made.
TEST(Workbook, FilledTextIsBoundedAcrossCells)
{
    QTemporaryDir dir;
    QString repeated;
    for (int i = 0; i < 40; ++i) repeated += "CompanyName ";  // 480 characters, shared by every cell
    const QString path = test::makeXlsx(dir.filePath("t.xlsx"), QStringList(10, repeated));
    const Replacements reps{{"CompanyName", "Acme Field Services"}};  // 40 x 20 = 800 characters a cell
    for (const qsizetype limit : {qsizetype(8000), qsizetype(7999)}) {
        Workbook b;
        b.load(path);
        b.setTextLimit(limit);
        if (limit == 8000) {
            EXPECT_EQ(b.replace(reps), 400);
            continue;
        }
        try {
            b.replace(reps);
            ADD_FAILURE() << "no refusal at " << limit;
        } catch (const OfficeError& e) {
            EXPECT_STREQ(e.what(), "the values filled in would make its text larger than a form may be (7999 characters)");
        }
    }
    EXPECT_EQ(kMaxFilledText, qsizetype(128) * 1024 * 1024);
}

// A text document holds a bounded number of texts: one of more is refused
// when read, before it is indexed; the values written are bounded as in a
// workbook, and a refused value takes no place.
TEST(WordDocument, TextsAndFilledTextAreBounded)
{
    QTemporaryDir dir;
    const QString path = test::makeDocx(dir.filePath("t.docx"), {"Sample1| x| y", "Sample1 Sample1"});  // 4 texts
    WordDocument tight;
    tight.setLimits(3, kMaxFilledText);
    try {
        tight.load(path);
        ADD_FAILURE() << "four texts read under a limit of three";
    } catch (const OfficeError& e) {
        EXPECT_STREQ(e.what(), "The document is too large: its text is made of more than 3 pieces");
    }
    EXPECT_FALSE(tight.has("Sample1"));

    WordDocument d;
    d.setLimits(4, 10);
    d.load(path);
    EXPECT_TRUE(d.replaceFirst("Sample1", "ABCDEFGH"));
    EXPECT_THROW(d.replaceFirst("Sample1", "XYZ"), OfficeError);
    EXPECT_TRUE(d.replaceFirst("Sample1", "XY"));  // the refused value took no place: 10 characters now
    EXPECT_THROW(d.replaceFirst("Sample1", "Z"), OfficeError);
    EXPECT_EQ(WordDocument::kMaxTexts, 100000u);
}

TEST(WordDocument, BlankPlaceEmptiesItsCellOrItsParagraphs)
{
    QTemporaryDir dir;
    const QString path =
        test::makeDocx(dir.filePath("t.docx"), {"Sample1 Acme", "Seq: Sequence1", "Sample2 Acme", "Seq: Sequence2"});
    WordDocument d;
    d.load(path);
    EXPECT_EQ(d.replaceAll("Acme", "Acme Field"), 2);
    EXPECT_TRUE(d.replaceFirst("Sample1", "MW-1"));
    EXPECT_TRUE(d.blankPlace("Sample2", "Sample3"));  // no Sample3: to the end
    EXPECT_FALSE(d.has("Sample2"));
    d.save(dir.filePath("o.docx"));
    WordDocument again;
    again.load(dir.filePath("o.docx"));
    EXPECT_EQ(again.text(), "MW-1 Acme Field\nSeq: Sequence1\n\n\n");
}

TEST(WordDocument, WholeWordExactCaseFirstPlaceAcrossRuns)
{
    QTemporaryDir dir;
    const QString path = test::makeDocx(dir.filePath("t.docx"),
                                        {"Sample10 Sample1", "sample1 Sam|ple2 x", "Sample1", "Page Project1 Project1"});
    WordDocument d;
    d.load(path);
    EXPECT_TRUE(d.replaceFirst("Sample1", "Sample5"));  // the whole word, not inside Sample10
    EXPECT_TRUE(d.replaceFirst("Sample2", "B"));        // split across two runs
    EXPECT_FALSE(d.replaceFirst("Sample5", "never"));   // the value written is never a place
    EXPECT_EQ(d.replaceAll("Project1", "PRJ"), 2);
    EXPECT_TRUE(d.has("Sample1"));  // the paragraph "Sample1" is still unused
    EXPECT_FALSE(d.replaceFirst("Missing", "x"));
    d.save(dir.filePath("o.docx"));
    WordDocument again;
    again.load(dir.filePath("o.docx"));
    EXPECT_EQ(again.text(), "Sample10 Sample5\nsample1 B x\nSample1\nPage PRJ PRJ\n");
}

// Text is measured as LibreOffice sets it in the forms' face: a line of
// 9 pt text as wide as the renderer makes it (89.36 pt), bold wider, a
// hyphen that holds its line as wide as a hyphen, a character the face does
// not hold wider than any letter; wrapped at blanks only (after a hyphen
// only inside a word too wide for a line, or in a spreadsheet's cell), a
// date with such hyphens never broken; a line as high as the tallest face
// sets it, to the twentieth of a point above.
TEST(TextMeasure, WidthsLinesAndLineHeightsAsTheRendererSetsThem)
{
    EXPECT_GE(textWidth(u"Line 1 person name", 9), 89.36);
    EXPECT_LE(textWidth(u"Line 1 person name", 9), 89.36 + 0.3);
    EXPECT_GT(textWidth(u"Line 1 person name", 9, true), textWidth(u"Line 1 person name", 9) * 1.05);
    EXPECT_DOUBLE_EQ(textWidth(u"2026\u201112", 9), textWidth(u"2026-12", 9));
    EXPECT_GE(textWidth(u"\u4e2d", 10), 10.0);
    EXPECT_GE(textWidth(u"\U0001F600", 10), 10.0);
    EXPECT_GE(textWidth(u"\u4e2d", 10), textWidth(u"W", 10));
    EXPECT_DOUBLE_EQ(textWidth(u"", 9), 0);
    const double date = textWidth(u"2026-12-14", 9);
    const QString unbroken = QString::fromUtf8("2026\u201112\u201114");
    const struct {
        const char* what;
        QString text;
        double width;
        WrapRules rules;
        int lines;
    } cases[] = {
        {"empty", "", 100, {}, 1},
        {"one line", "Kim Lee", 100, {}, 1},
        {"each line feed", "Kim Lee\nAna Ruiz\n", 100, {}, 3},
        {"at blanks", "aaaa bbbb cccc", textWidth(u"aaaa bbbb", 9) + 0.01, {}, 2},
        {"blanks at a line's end take no room", "aaaa bbbb    cccc", textWidth(u"aaaa bbbb", 9) + 0.01, {}, 2},
        {"a date that holds its hyphens", "Soil " + unbroken, date + 1, {}, 2},
        {"and not inside a word", "Soil 2026-12-14", date + 1, {}, 2},
        {"in a spreadsheet's cell after a hyphen", "2026-12-14", textWidth(u"2026-12-", 9) + 0.01, {.breakAfterHyphen = true}, 2},
        {"a word too wide breaks after its hyphens", "Hohenzollern-Sigmaringen", textWidth(u"Hohenzollern-", 9) + 0.01, {}, 2},
        {"a word too wide fills lines of its own", "x " + QString(35, u'm') + " y", textWidth(QString(10, u'm'), 9), {}, 5},
        {"bold takes more", "Line 1 person name", textWidth(u"Line 1 person name", 9) + 0.01, {.bold = true}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(wrappedLines(c.text, c.width, 9, c.rules), c.lines) << c.what;
    // As high as the tallest of the faces a form may be printed in sets it.
    EXPECT_DOUBLE_EQ(lineHeight(9), 11);
    EXPECT_DOUBLE_EQ(lineHeight(11), 13.45);
    EXPECT_DOUBLE_EQ(lineHeight(6), 7.35);
}

namespace {

// A label sheet of two labels side by side in one row of a fixed height,
// with styles: the document's text 9 pt, a bold "Name" style of 11 pt that
// one label's first paragraph takes, the other's set by its run.
QString makeLabelSheet(const QString& path)
{
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string label1 =
        "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/><w:tcMar><w:left w:w=\"100\" w:type=\"dxa\"/>"
        "<w:top w:w=\"60\" w:type=\"dxa\"/></w:tcMar></w:tcPr>"
        "<w:p><w:pPr><w:pStyle w:val=\"Name\"/></w:pPr><w:r><w:t>Sample1</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:spacing w:after=\"40\"/><w:ind w:left=\"60\"/></w:pPr><w:r><w:t xml:space=\"preserve\">By: "
        "</w:t></w:r><w:r><w:rPr><w:lang w:val=\"de-DE\"/></w:rPr><w:t>Personnel1</w:t></w:r>"
        "<w:r><w:noBreakHyphen/><w:br/><w:tab/><w:t>x</w:t></w:r></w:p>"
        "<w:p/></w:tc>";
    // No width of its own: the grid's second column. The table's margins.
    const std::string label2 =
        "<w:tc><w:p><w:r><w:rPr><w:b/><w:sz w:val=\"22\"/></w:rPr><w:t>Sample2</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr><w:r><w:t>Personnel1</w:t></w:r></w:p></w:tc>";
    const std::string body =
        "<w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"40\" w:type=\"dxa\"/>"
        "</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr><w:trPr><w:trHeight w:val=\"2880\" w:hRule=\"exact\"/></w:trPr>" +
        label1 + label2 + "</w:tr></w:tbl><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Sample3</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>Outside1</w:t></w:r></w:p>";
    Package p;
    p.setPart("[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    p.setPart("_rels/.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    p.setPart("word/document.xml", "<w:document " + w + "><w:body>" + body + "</w:body></w:document>");
    p.setPart("word/styles.xml",
              "<w:styles " + w +
                  "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:rPrDefault></w:docDefaults>"
                  "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Heading\"><w:rPr><w:b/><w:sz w:val=\"22\"/></w:rPr></w:style>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Name\"><w:basedOn w:val=\"Heading\"/></w:style></w:styles>");
    p.save(path);
    return path;
}

QString documentXml(const QString& path)
{
    Package p;
    p.load(path);
    return QString::fromStdString(p.part("word/document.xml"));
}

}  // namespace

// The table cell of a label place, as laying its text out needs it: its
// width and height inside its margins (its own, else its table's), the
// sizes its styles and runs give each paragraph, their spacing; a place
// outside a table, or past the token's places, has none. A box set smaller
// holds every text at its size scaled, to the half point below, written
// where the format puts a run's size; the other boxes keep theirs.
TEST(WordDocument, BoxesOfALabelSheetAndTheirTextSetSmaller)
{
    QTemporaryDir dir;
    const QString sheet = makeLabelSheet(dir.filePath("sheet.docx"));
    WordDocument d;
    d.load(sheet);
    const auto one = d.boxOf("Sample1");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, 0);
    EXPECT_DOUBLE_EQ(one->width, (4000 - 100 - 40) / 20.0);
    EXPECT_DOUBLE_EQ(one->height, (2880 - 60) / 20.0);
    ASSERT_EQ(one->paragraphs.size(), 3u);
    EXPECT_EQ(one->paragraphs[0].text, "Sample1");
    EXPECT_DOUBLE_EQ(one->paragraphs[0].size, 11);
    EXPECT_TRUE(one->paragraphs[0].bold);
    EXPECT_EQ(one->paragraphs[1].text, QString::fromUtf8("By: Personnel1\u2011\n\tx"));
    EXPECT_DOUBLE_EQ(one->paragraphs[1].size, 9);
    EXPECT_FALSE(one->paragraphs[1].bold);
    EXPECT_DOUBLE_EQ(one->paragraphs[1].after, 2);
    EXPECT_DOUBLE_EQ(one->paragraphs[1].indent, 3);
    EXPECT_EQ(one->paragraphs[2].text, "");
    const auto two = d.boxOf("Personnel1", 1);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->id, 1);
    EXPECT_DOUBLE_EQ(two->width, (3000 - 40) / 20.0);
    EXPECT_DOUBLE_EQ(two->height, 144);
    EXPECT_DOUBLE_EQ(two->paragraphs[0].size, 11);
    EXPECT_DOUBLE_EQ(two->paragraphs[1].exactLine, 15);
    // A cell whose row grows with its text has no height; none outside a table.
    const auto three = d.boxOf("Sample3");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->height, 0);
    EXPECT_FALSE(d.boxOf("Outside1"));
    EXPECT_FALSE(d.boxOf("Personnel1", 2));
    EXPECT_FALSE(d.boxOf("Missing"));

    const struct {
        double size, factor, scaled;
    } sizes[] = {{9, 1, 9}, {9, 6.0 / 9, 6}, {11, 6.0 / 9, 7}, {11, 8.5 / 9, 10}, {9, 0.01, 1}};
    for (const auto& c : sizes) EXPECT_DOUBLE_EQ(WordDocument::scaledSize(c.size, c.factor), c.scaled) << c.size;

    d.scaleBox(one->id, 6.0 / 9);
    EXPECT_TRUE(d.replaceFirst("Personnel1", "Kim Lee\nAna Ruiz"));
    d.save(dir.filePath("small.docx"));
    WordDocument small;
    small.load(dir.filePath("small.docx"));
    const auto shrunk = small.boxOf("Sample1");
    ASSERT_TRUE(shrunk);
    EXPECT_DOUBLE_EQ(shrunk->paragraphs[0].size, 7);
    EXPECT_DOUBLE_EQ(shrunk->paragraphs[1].size, 6);
    EXPECT_EQ(shrunk->paragraphs[1].text, QString::fromUtf8("By: Kim Lee\nAna Ruiz\u2011\n\tx"));
    EXPECT_DOUBLE_EQ(small.boxOf("Sample2")->paragraphs[0].size, 11);
    // A run's sizes stand before its language, as the format orders them:
    // complex scripts at the size of the text.
    EXPECT_TRUE(documentXml(dir.filePath("small.docx"))
                    .contains("<w:rPr><w:sz w:val=\"12\"/><w:szCs w:val=\"12\"/><w:lang w:val=\"de-DE\"/></w:rPr>"));
    // A line height the paragraph sets goes with its text.
    EXPECT_DOUBLE_EQ(WordDocument::scaledLine(15, 9, 6.0 / 9), 10);
    EXPECT_DOUBLE_EQ(WordDocument::scaledLine(10.35, 9, 7.0 / 9), 8.05);
    small.scaleBox(two->id, 6.0 / 9);
    small.save(dir.filePath("smaller.docx"));
    WordDocument smaller;
    smaller.load(dir.filePath("smaller.docx"));
    const auto second = smaller.boxOf("Sample2");
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->paragraphs[0].size, 7);
    EXPECT_DOUBLE_EQ(second->paragraphs[1].size, 6);
    EXPECT_DOUBLE_EQ(second->paragraphs[1].exactLine, 10);
    EXPECT_DOUBLE_EQ(smaller.boxOf("Sample1")->paragraphs[0].size, 7) << "scaled once";
}

// Every script of a value stands at its run's size and in its direction:
// the complex scripts' size (w:szCs) beside the text's, set smaller with
// it, and each right-to-left piece in a run of its own marked so, with the
// blanks between its words, the run's other properties kept; left-to-right
// text keeps its run. The template's own text is left as it is.
TEST(WordDocument, EveryScriptAtItsRunsSizeAndDirection)
{
    QTemporaryDir dir;
    const QString sheet = makeLabelSheet(dir.filePath("sheet.docx"));
    WordDocument d;
    d.load(sheet);
    const QString arabic = QString::fromUtf8("يوسف حداد");
    const QString hebrew = QString::fromUtf8("דוד לוי");
    ASSERT_TRUE(d.replaceFirst("Personnel1", "Kim Lee,\n" + arabic + ", " + hebrew + " 2"));
    ASSERT_TRUE(d.replaceFirst("Sample2", "Wang " + hebrew));
    d.save(dir.filePath("out.docx"));
    const QString xml = documentXml(dir.filePath("out.docx"));
    const QString lang = "<w:lang w:val=\"de-DE\"/>";
    // Where the forms' face holds no Hebrew and Arabic, the run names the
    // face that does (faceStretches), the separator between them with them.
    const std::vector<FaceStretch> rtl = faceStretches(arabic + ", " + hebrew);
    ASSERT_EQ(rtl.size(), 1u);
    const QString face = rtl[0].face;
    const QString fonts = face.isEmpty() ? QString()
                                         : "<w:rFonts w:ascii=\"" + face + "\" w:hAnsi=\"" + face + "\" w:eastAsia=\"" +
                                               face + "\" w:cs=\"" + face + "\"/>";
    EXPECT_TRUE(xml.contains("<w:rPr><w:szCs w:val=\"18\"/>" + lang + "</w:rPr><w:t xml:space=\"preserve\">Kim "
                             "Lee,</w:t><w:br/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<w:rPr>" + fonts + "<w:szCs w:val=\"18\"/><w:rtl/>" + lang +
                             "</w:rPr><w:t xml:space=\"preserve\">" + arabic + ", " + hebrew + "</w:t></w:r>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<w:rPr><w:szCs w:val=\"18\"/>" + lang + "</w:rPr><w:t xml:space=\"preserve\"> 2</w:t>"))
        << xml.toStdString();
    // Bold goes with complex scripts too.
    EXPECT_TRUE(xml.contains("<w:rPr><w:b/><w:bCs/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t "
                             "xml:space=\"preserve\">Wang </w:t></w:r><w:r><w:rPr>" + fonts + "<w:b/>"
                             "<w:bCs/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:rtl/></w:rPr><w:t xml:space=\""
                             "preserve\">" + hebrew + "</w:t>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<w:r><w:t>Sample3</w:t></w:r>")) << "a paragraph not written into stays";
    WordDocument again;
    again.load(dir.filePath("out.docx"));
    EXPECT_TRUE(again.text().contains("Kim Lee,\n" + arabic + ", " + hebrew + " 2"));
    // Set smaller, both sizes go together.
    const auto box = again.boxOf("Sample1");
    ASSERT_TRUE(box);
    again.scaleBox(box->id, 6.0 / 9);
    again.save(dir.filePath("small.docx"));
    const QString small = documentXml(dir.filePath("small.docx"));
    EXPECT_TRUE(small.contains("<w:sz w:val=\"12\"/><w:szCs w:val=\"12\"/><w:rtl/>")) << small.toStdString();
    EXPECT_FALSE(small.contains("<w:szCs w:val=\"18\"/><w:rtl/>")) << small.toStdString();
}

// The face that sets a character for the forms' face, as fontconfig
// finds it: a letter of the face is held and has its width; a letter of
// a script no installed face holds is named by its script, and counts
// wider than any letter in the measure.
TEST(InstalledFaces, TheFaceThatSetsACharacterAndWhatNoFaceHolds)
{
    EXPECT_TRUE(installedFaceHolds(U'A'));
    EXPECT_GT(installedAdvance(U'W', false), 500);
    EXPECT_GE(installedAdvance(U'W', true), installedAdvance(U'W', false));
    // Every character at least as wide as the table and the installed face.
    for (const char32_t c : {U'W', U'i', char32_t(0x05D0), char32_t(0x0628), char32_t(0x4E2D)})
        EXPECT_GE(textWidth(QString::fromUcs4(&c, 1), 10) * 100, std::max(fontAdvance(c, false), installedAdvance(c, false)))
            << int(c);
    const struct {
        char32_t c;
        const char* script;
    } scripts[] = {{0x0E01, "Thai"}, {0x1200, "Ethiopic"}, {0x13A0, "Cherokee"}, {0x0905, "Devanagari"},
                   {0x4E2D, "Han (Chinese, Japanese kanji)"}, {0x05D0, "Hebrew"}, {0x1C5A, "Ol Chiki"},
                   {0xE000, "U+E000"}};
    for (const auto& k : scripts) EXPECT_EQ(scriptName(k.c), k.script);
    const QString fcList = test::tool("fc-list");
    if (fcList.isEmpty()) GTEST_SKIP() << "fc-list (fontconfig) is missing";
    int unheld = 0;
    for (const auto& k : scripts) {
        const bool listed = !test::run(fcList, {QString(":charset=%1").arg(uint(k.c), 0, 16), "family"}).trimmed().isEmpty();
        EXPECT_EQ(installedFaceHolds(k.c), listed) << k.script;
        if (listed) continue;
        ++unheld;
        EXPECT_EQ(installedAdvance(k.c, false), -1);
        EXPECT_EQ(firstUnshown("Kim " + QString::fromUcs4(&k.c, 1) + "x"), k.c);
        EXPECT_GE(textWidth(QString::fromUcs4(&k.c, 1), 10), textWidth(u"W", 10));
    }
    EXPECT_EQ(firstUnshown("Kim Lee 2026"), 0u);
    if (unheld == 0) GTEST_SKIP() << "every script of the cases has an installed face here";
}

// A text as the forms set it: what the forms' face holds stays in its runs;
// a character it does not hold stands in a run of the face that holds it
// (the face it is measured in), or of the forms' face when no face does, a
// character the reader sees as one (a keycap, a flag) whole in it, the
// blanks between two such characters in their run; variation selectors are
// not written, nor measured. The text document and the workbook write those
// runs; a workbook's text that reads right to left stands off the next
// column.
TEST(InstalledFaces, EachCharacterStandsInARunOfTheFaceThatSetsIt)
{
    using S = std::vector<FaceStretch>;
    EXPECT_EQ(faceStretches("Kim Lee"), (S{{"Kim Lee", ""}}));
    // The heart where a face holds it: its stretch of its own names that
    // face, or none where the forms' face holds it; its selector left out.
    const S heart = faceStretches(QString::fromUtf8("Sam \u2764\uFE0F Rivers"));
    QString written;
    for (const FaceStretch& k : heart) written += k.text;
    EXPECT_EQ(written, QString::fromUtf8("Sam \u2764 Rivers"));
    if (heart.size() > 1) EXPECT_EQ(heart, (S{{"Sam ", ""}, {QString::fromUtf8("\u2764"), heart[1].face}, {" Rivers", ""}}));
    for (const FaceStretch& k : heart) EXPECT_NE(k.face, kFormsFace) << "a face holds it";
    EXPECT_EQ(textWidth(QString::fromUtf8("\u2764\uFE0F"), 10), textWidth(QString::fromUtf8("\u2764"), 10));
    const QString wave = QString::fromUtf8("🌊"), keycap = QString::fromUtf8("1\uFE0F\u20E3"), flag = QString::fromUtf8("🇩🇪");
    if (installedFaceHolds(0x1F30A) || installedFaceHolds(0x20E3) || installedFaceHolds(0x1F1E9))
        GTEST_SKIP() << "a face here holds the wave, the keycap or the flag";
    EXPECT_EQ(faceStretches("Ana " + wave + " " + flag + " Rivers, Al " + keycap),
              (S{{"Ana ", ""}, {wave + " " + flag, kFormsFace}, {" Rivers, Al ", ""}, {QString::fromUtf8("1\u20E3"), kFormsFace}}));
    // A letter another face holds (Han, where the forms' face has none).
    const S han = faceStretches(QString::fromUtf8("Li 王小明 李华"));
    if (han.size() == 2) {
        EXPECT_EQ(han[0], (FaceStretch{"Li ", ""}));
        EXPECT_EQ(han[1].text, QString::fromUtf8("王小明 李华"));
        EXPECT_FALSE(han[1].face.isEmpty());
        EXPECT_NE(han[1].face, kFormsFace);
    }

    QTemporaryDir dir;
    WordDocument d;
    d.load(makeLabelSheet(dir.filePath("sheet.docx")));
    ASSERT_TRUE(d.replaceFirst("Sample2", "Ana " + wave + " Rivers"));
    d.save(dir.filePath("out.docx"));
    const QString xml = documentXml(dir.filePath("out.docx"));
    EXPECT_TRUE(xml.contains("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/><w:b/>"
                             "<w:bCs/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">" +
                             wave + "</w:t></w:r><w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
                             "</w:rPr><w:t xml:space=\"preserve\"> Rivers</w:t>"))
        << xml.toStdString();

    // A workbook whose cells wrap their text, as the forms' sample cells do.
    {
        Package p;
        p.load(test::makeXlsx(dir.filePath("book.xlsx"), {"Personnel1", "Sample01", "Media01"}));
        std::string sheet = p.part("xl/worksheets/sheet1.xml");
        for (const char* cell : {"A1", "A2", "A3"})
            sheet.replace(sheet.find(std::string("<c r=\"") + cell + "\""), 9, std::string("<c r=\"") + cell + "\" s=\"1\"");
        p.setPart("xl/worksheets/sheet1.xml", sheet);
        p.setPart("xl/styles.xml",
                  "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\">"
                  "<font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts><cellXfs count=\"2\"><xf fontId=\"0\"/>"
                  "<xf fontId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\" vertical=\"center\"/></xf></cellXfs>"
                  "</styleSheet>");
        p.save(dir.filePath("book.xlsx"));
    }
    Workbook book;
    book.load(dir.filePath("book.xlsx"));
    book.replace({{"Personnel1", "Kim " + wave + "\uFE0F Lee"}, {"Sample01", QString::fromUtf8("يوسف-1")}, {"Media01", "GW"}});
    book.save(dir.filePath("filled.xlsx"));
    Package p;
    p.load(dir.filePath("filled.xlsx"));
    const QString sheet = QString::fromStdString(p.part("xl/worksheets/sheet1.xml"));
    // The cell's font in the face that holds the wave.
    EXPECT_TRUE(sheet.contains("<is><r><t xml:space=\"preserve\">Kim </t></r><r><rPr><sz val=\"10\"/><rFont val=\"Arial\"/>"
                               "</rPr><t xml:space=\"preserve\">" + wave + "</t></r><r><t xml:space=\"preserve\"> Lee</t></r></is>"))
        << sheet.toStdString();
    // The right-to-left name takes a format of its own, the same set right
    // and indented; the others keep theirs.
    EXPECT_TRUE(sheet.contains("<c r=\"A2\" s=\"2\"")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\"") && sheet.contains("<c r=\"A3\" s=\"1\"")) << sheet.toStdString();
    const QString styles = QString::fromStdString(p.part("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("<cellXfs count=\"3\">")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("<xf fontId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\" vertical=\"center\" "
                                "horizontal=\"right\" indent=\"1\"/></xf></cellXfs>"))
        << styles.toStdString();
    EXPECT_EQ(book.cellTexts()[0], "Kim " + wave + " Lee");
}

TEST(WordDocument, PictureTakesTheTokenPlaceInline)
{
    QTemporaryDir dir;
    const QString path = test::makeDocx(dir.filePath("t.docx"), {"before Barcode1 after", "Barcode2"});
    WordDocument d;
    d.load(path);
    const auto symbol = qr::encode("hello");
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(d.replaceWithPicture("Barcode1", qr::toPng(*symbol, 3), 2000, 2000));
    EXPECT_TRUE(d.replaceWithPicture("Barcode2", qr::blankPng(30), 2000, 2000));
    d.save(dir.filePath("o.docx"));
    Package p;
    p.load(dir.filePath("o.docx"));
    const std::string& xml = p.part("word/document.xml");
    EXPECT_EQ(xml.find("Barcode"), std::string::npos);
    EXPECT_NE(xml.find("wp:inline"), std::string::npos);
    EXPECT_NE(p.part("word/_rels/document.xml.rels").find("media/tavo_picture2.png"), std::string::npos);
    EXPECT_NE(p.part("[Content_Types].xml").find("image/png"), std::string::npos);
    EXPECT_EQ(p.part("word/media/tavo_picture1.png").substr(1, 3), "PNG");
    WordDocument again;
    again.load(dir.filePath("o.docx"));
    EXPECT_EQ(again.text(), "before  after\n\n");
}

TEST(QrCode, CharacterSetAndCapacity)
{
    EXPECT_EQ(qr::textBytes(QString::fromUtf8("Müller")), QByteArray("M\xc3\xbcller"));
    EXPECT_EQ(qr::textBytes(QString::fromUtf8("Łódź €")), QString::fromUtf8("Łódź €").toUtf8());

    // Version 12 at level M holds 287 bytes; text beyond ASCII gives some of
    // them to the mark of its character set (284 left).
    const auto fits = qr::encode(QString(287, 'a'), 12);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->version, 12);
    EXPECT_EQ(fits->width, 17 + 4 * fits->version);
    EXPECT_FALSE(qr::encode(QString(288, 'a'), 12));
    EXPECT_EQ(qr::encode(QString(288, 'a'))->version, 13);
    EXPECT_TRUE(qr::encode(QString(282, 'a') + QString::fromUtf8("ü"), 12));
    EXPECT_FALSE(qr::encode(QString(283, 'a') + QString::fromUtf8("ü"), 12));
    // The version a square carries with every module 3 dots wide at 300
    // dpi, its quiet zone inside: 22 mm is 259 dots, 86 modules, version 15.
    EXPECT_EQ(qr::largestLegibleVersion(22), 15);
    EXPECT_EQ(qr::largestLegibleVersion(22, 600), 37);
    EXPECT_EQ(qr::largestLegibleVersion(50), 40);
    EXPECT_EQ(qr::largestLegibleVersion(2), 0);
}

// A scanner reads every text as written: German, Polish and the euro sign,
// whether the text would fit Latin-1 or not. zbarimg tells the text it read
// (by the code's character set) and, asked for them, the bytes.
TEST(QrCode, ScannerReadsTheTextBack)
{
    const QString zbar = test::tool("zbarimg");
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    const QString texts[] = {"Company: AcmePrj: P1Sample: MW-1", QString::fromUtf8("Hydro & Söhne GmbH"),
                             QString::fromUtf8("Personnel: Jörg Müller, Größe"), QString::fromUtf8("Analyses: Żelazo"),
                             QString::fromUtf8("Pres: 4 °C, 12 €"), QString::fromUtf8("Łódź ĄĘ ż € ß ü")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto symbol = qr::encode(text);
        ASSERT_TRUE(symbol);
        const QString png = dir.filePath("qr.png");
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qr::toPng(*symbol, 4));
        f.close();
        const auto read = [&](const QStringList& mode) {
            QProcess p;
            p.start(zbar, QStringList{"--quiet", "--raw"} + mode + QStringList{png});
            EXPECT_TRUE(p.waitForFinished(60000));
            QByteArray got = p.readAllStandardOutput();
            if (got.endsWith('\n')) got.chop(1);
            return got;
        };
        EXPECT_EQ(QString::fromUtf8(read({})), text);
        EXPECT_EQ(read({"-Sbinary"}), text.toUtf8());
    }
}

// The program keeps one LibreOffice listener: a second conversion starts no
// office process of its own, progress is told, and a cancelled conversion
// leaves no PDF. The office program's temporaries are made in its working
// folder and go with it, and its pipe goes when it is stopped.
TEST(OfficeRender, OneListenerServesEveryConversion)
{
    if (officeProgram().isEmpty() || test::tool("unoconv").isEmpty())
        GTEST_SKIP() << "LibreOffice or unoconv is missing";
    QTemporaryDir dir;
    QStringList docs;
    for (int i = 1; i <= 3; ++i)
        docs << test::makeDocx(dir.filePath(QString("p%1.docx").arg(i)), {QString("Page number %1").arg(i)});
    for (const char* f : {"a", "b", "c"}) QDir(dir.path()).mkdir(f);
    // A folder named as a profile of a program that is gone is no leftover
    // of the program's unless its mark names it: it stays (the program's
    // own, marked, are removed; see the leftovers test of a start).
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString look = QDir::temp().filePath("tavo-office-999999999-AbCdEf");
    QDir().mkpath(look + "/user");
    const RenderResult first = convertToPdfs(docs, dir.filePath("a"));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(look + "/user"));
    const long long pid = officeListenerProcess();
    EXPECT_GT(pid, 0);
    // Its profile and its pipe are named as no earlier release named its own.
    const QStringList profiles = QDir(dir.path()).entryList({"tavo-rurir-office-*"}, QDir::Dirs);
    ASSERT_EQ(profiles.size(), 1);
    const QString pipe = QString("/tmp/OSL_PIPE_%1_").arg(::getuid()) + officeListenerPipe();
    EXPECT_TRUE(officeListenerPipe().startsWith("tavorurir_")) << officeListenerPipe().toStdString();
    // Its temporaries are made inside its working folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({"lu*.tmp"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    QStringList told;
    const RenderResult second = convertToPdfs(docs, dir.filePath("b"), [&](int done, int total) {
        told << QString("%1/%2").arg(done).arg(total);
        return true;
    });
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(officeListenerProcess(), pid);
    ASSERT_EQ(second.pdfs.size(), 3);
    EXPECT_EQ(told.back(), "3/3");
    if (!test::tool("pdftotext").isEmpty()) EXPECT_TRUE(test::pdfText(second.pdfs[1]).contains("Page number 2"));

    const RenderResult cancelled = convertToPdfs(docs, dir.filePath("c"), [](int, int) { return false; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(QDir(dir.filePath("c")).entryList(QDir::Files).isEmpty());

    stopOfficeListener();
    EXPECT_EQ(officeListenerProcess(), 0);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the listener is gone";
    // Its profile went with it, and its temporaries with that; the
    // look-alike stays.
    EXPECT_EQ(QDir(dir.path()).entryList({"tavo-*office-*"}, QDir::Dirs), QStringList{"tavo-office-999999999-AbCdEf"});
    EXPECT_TRUE(QDir(dir.path()).entryList({"lu*.tmp"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pipe)) << pipe.toStdString();
    if (oldTemp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
}

namespace {

// The office program's single-instance pipes that process pid holds, as
// the kernel lists them: a bound socket whose inode is one of its open
// descriptors.
QStringList instancePipesHeldBy(long long pid)
{
    const QString proc = "/proc/" + QString::number(pid);
    QFile table(proc + "/net/unix");
    if (!table.open(QIODevice::ReadOnly)) return {};
    std::map<unsigned long long, QString> bound;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && f[7].contains("_SingleOfficeIPC_")) bound[f[6].toULongLong()] = QString::fromUtf8(f[7]);
    }
    QStringList held;
    for (const QString& fd : QDir(proc + "/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::stat(QFile::encodeName(proc + "/fd/" + fd).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            bound.count(st.st_ino))
            held << bound[st.st_ino];
    }
    return held;
}

bool gone(long long pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

}  // namespace

// The office process that this process started, if any.
long long officeChild()
{
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children("/proc/self/task/" + task + "/children");
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            QFile comm("/proc/" + QString::fromLatin1(pid) + "/comm");
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("soffice"))
                return pid.toLongLong();
        }
    }
    return 0;
}

// The office program makes its single-instance pipe in /tmp whatever it is
// told, and leaves it when it is stopped or killed. On both roads (the
// listener kept for unoconv, and one office process per call without it),
// the pipe left when the program was killed goes at the next start of the
// office program, and the one made by a run that ended goes with it.
// Someone else's look-alike stays.
TEST(OfficeRender, ItsInstancePipeGoesAfterAKillAndAfterAnEnd)
{
    if (officeProgram().isEmpty() || test::tool("unoconv").isEmpty())
        GTEST_SKIP() << "LibreOffice or unoconv is missing";
    stopOfficeListener();
    test::TempHome home;  // the program's marks, its own
    QTemporaryDir dir;
    const QByteArray oldTemp = qgetenv("TMPDIR"), oldPath = qgetenv("PATH");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // Someone else's socket, named as the office program names its pipe.
    const QString other = QString("/tmp/OSL_PIPE_%1_SingleOfficeIPC_7a7e%2").arg(::getuid()).arg(::getpid());
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, QFile::encodeName(other).constData(), sizeof a.sun_path - 1);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        ::close(s);
    }
    const QString doc = test::makeDocx(dir.filePath("p.docx"), {"Pipes"});
    QDir(dir.path()).mkdir("out");
    const QString out = dir.filePath("out");
    // Without unoconv on the PATH, each call runs an office process of its own.
    QDir(dir.path()).mkdir("bin");
    QFile::link(officeProgram(), dir.filePath("bin/soffice"));

    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "listener" : "one process per call");
        if (!listening) qputenv("PATH", QFile::encodeName(dir.filePath("bin")));
        // The pipes the office process holds, seen while it runs.
        QStringList seen;
        int sightings = 0;
        const QString told = dir.filePath("told");
        // Notes the pipes the office process holds; with killing, the
        // program and its office process are killed (a while after a
        // sighting, when the program has marked it), telling the test first
        // what the office process held.
        const auto look = [&](bool killing) {
            return [&, killing](int, int) {
                const long long pid = listening ? officeListenerProcess() : officeChild();
                const QStringList held = pid > 0 ? instancePipesHeldBy(pid) : QStringList();
                for (const QString& p : held)
                    if (!seen.contains(p)) seen << p;
                if (killing && !held.isEmpty() && ++sightings > 2) {
                    std::ofstream(told.toStdString()) << pid << ' ' << seen.join(' ').toStdString();
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                    ::kill(::getpid(), SIGKILL);
                }
                return true;
            };
        };
        // A kill of the program and of its office program (as when the
        // session ends): the office program leaves its pipe.
        ASSERT_TRUE(test::killedInside([&] {
            const auto progress = look(true);
            convertToPdfs({doc}, out, progress);
            for (;;) progress(0, 1);  // the listener, still running
        }));
        long long killedOffice = 0;
        std::string killedPipe;
        std::ifstream(told.toStdString()) >> killedOffice >> killedPipe;
        QFile::remove(told);
        ASSERT_FALSE(killedPipe.empty());
        QElapsedTimer since;
        since.start();
        while (!gone(killedOffice) && since.elapsed() < 120000) QThread::msleep(50);
        ASSERT_TRUE(gone(killedOffice));
        const QString left = QString::fromStdString(killedPipe);
        EXPECT_TRUE(QFileInfo::exists(left)) << "the killed office program leaves its pipe";

        // The next start of the office program removes it; its own goes
        // when it ends.
        seen.clear();
        ASSERT_TRUE(convertToPdfs({doc}, out, look(false)).ok);
        EXPECT_FALSE(QFileInfo::exists(left)) << killedPipe;
        stopOfficeListener();
        ASSERT_FALSE(seen.isEmpty());
        for (const QString& p : seen) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    }
    qputenv("PATH", oldPath);
    EXPECT_TRUE(QFileInfo(other).exists()) << "someone else's look-alike stays";
    QFile::remove(other);
    if (oldTemp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
}

TEST(OfficeRender, WithoutLibreOfficeItSaysSo)
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QTemporaryDir out;
    const RenderResult r = convertToPdfs({out.filePath("x.docx")}, out.path());
    QString error;
    const QString one = convertToPdf(out.filePath("x.docx"), out.path(), &error);
    qputenv("PATH", path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("LibreOffice is not installed")) << r.error.toStdString();
    EXPECT_TRUE(one.isEmpty());
    EXPECT_TRUE(error.startsWith("LibreOffice is not installed"));
}
