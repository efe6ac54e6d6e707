// Chain-of-custody workbooks and sample labels: names, page plans, token
// values, the runs over real templates, and the output read back through
// LibreOffice, pdftotext and zbarimg.

#include "support/OfficeFixtures.h"
#include "support/SampleNamingCases.h"
#include "support/TestSupport.h"

#include "app/AccessLevels.h"
#include "documents/ChainOfCustody.h"
#include "documents/DocumentFiles.h"
#include "documents/LabelDocument.h"
#include "documents/LabelFit.h"
#include "documents/Legibility.h"
#include "documents/PageSet.h"
#include "documents/People.h"
#include "documents/SampleNames.h"
#include "documents/ShippedTemplates.h"
#include "exchange/RecordExport.h"
#include "platform/office/InstalledFaces.h"
#include "platform/office/TextMeasure.h"
#include "platform/office/WordDocument.h"
#include "platform/office/Workbook.h"
#include "platform/qr/QrCode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavo;
using namespace tavo::documents;

namespace {

// The shipped templates, installed into a fresh data store.
struct Store {
    QTemporaryDir dir;
    Store()
    {
        QString err;
        EXPECT_TRUE(installShippedTemplates(dir.path(), nullptr, &err)) << err.toStdString();
    }
    QString coc() const { return QDir(cocFolder(dir.path())).filePath("Generic/Generic COC.xlsx"); }
    QString labels(bool barcodes) const
    {
        return labelTemplate(labelsFolder(dir.path()), "Letter", "10 Labels", barcodes, nullptr);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
};

CocValues cocValues()
{
    CocValues v;
    v.companyName = "Acme Field";
    v.contactName = "Kim Lee";
    v.street1 = "1 Main St";
    v.street2 = "Unit 2";
    v.city = "Springfield";
    v.state = "OR";
    v.country = "USA";
    v.postalCode = "97477";
    v.phone = "555-0100";
    v.fax = "555-0101";
    v.email = "kim@acme.test";
    v.projectID = "PRJ-42";
    v.projectName = "Creek";
    v.location = "North bank";
    v.personnel = {"Kim Lee", "Ana Ruiz"};
    v.analyses = {"Metals", "VOC", "pH"};
    v.media = "Groundwater";
    v.mediaAbbr = "GW";
    v.sampleDate = "12/14/2026";
    v.timeText = "9:05 AM";
    v.genericLab = true;
    v.labName = "Best Lab";
    SCompanies lab;
    lab.Street1 = "9 Lab Rd";
    lab.City = "Salem";
    lab.State = "OR";
    lab.Country = "USA";
    lab.PostalCode = "97301";
    lab.PhoneNumber1 = "555-0200";
    lab.PhoneNumber2 = "555-0201";
    lab.Email = "in@bestlab.test";
    v.lab = lab;
    return v;
}

QString value(const office::Replacements& r, const QString& token)
{
    for (const auto& [t, v] : r)
        if (t == token) return v;
    return "<absent>";
}

LabelValues labelValues(int analyses)
{
    LabelValues v;
    v.companyName = "Acme Field";
    v.projectID = "PRJ-0123456789ABCDEF";  // 20 characters
    v.media = "Groundwater";
    v.sampleDate = "12/14/2026";
    v.personnel = {"Kim Lee"};
    const QStringList seq{"1", "2", "3", "4"}, an{"Metals", "VOC", "pH", "TOC"}, pres{"HNO3", "HCl", "None", "H2SO4"};
    v.sequences = seq.mid(0, analyses);
    v.analyses = an.mid(0, analyses);
    v.preservatives = pres.mid(0, analyses);
    return v;
}

}  // namespace

TEST(SampleNames, RuleTable)
{
    const struct {
        const char* prefix;
        bool station, increment;
        int i, j;
        const char* expected;
    } cases[] = {
        {"MW-[Stn]-", true, true, 0, 1, "MW-North-2"},  {"MW-[Stn]-", true, true, 1, 0, "MW-South-3"},
        {"MW-[Stn]-", true, false, 1, 1, "MW-South-2"}, {"MW-", false, false, 1, 0, "MW-1"},
        {"MW-", true, false, 1, 0, "MW-1"},              // no marker: no place for the station name
        {"[Stn][Stn]-", true, false, 0, 0, "North[Stn]-1"},  // only the first marker
        {"S", false, true, 1, 1, "S4"},
    };
    const QStringList stations{"North", "South"};
    for (const auto& c : cases) {
        SampleNameRule r{c.prefix, c.station, c.increment, 1, 2};
        EXPECT_EQ(sampleName(r, stations[c.i], c.i, c.j), c.expected) << c.prefix << " " << c.i << " " << c.j;
    }
    SampleNameRule r{"MW-[Stn]-", true, true, 1, 2};
    EXPECT_EQ(runSampleNames(r, stations, {"old-1"}),
              (QStringList{"MW-North-1", "MW-North-2", "MW-South-3", "MW-South-4", "old-1"}));
    EXPECT_EQ(toggleStationMarker("MW-", true), "MW-[Stn]");
    EXPECT_EQ(toggleStationMarker("A[Stn]B[Stn]", false), "AB[Stn]");
    EXPECT_EQ(toggleStationMarker("MW-", false), "MW-");
}

// The starting number and the number per station as typed, read by the one
// number reader; a refusal names the field and its range in the locale's
// form.
TEST(SampleNames, NumbersAreReadAsTypedAndRefusedByName)
{
    const test::DefaultLocale german("de_DE");
    const struct {
        const char* start;
        const char* perStation;
        const char* refusal;  // empty: taken
    } cases[] = {
        {"12", "3", ""},
        {"1.500", "1.000", ""},
        {"1,5", "3", "\"1,5\" is not a whole number. Enter a whole number from 0 to 999.999.999 in \"Starting "
                     "Sample Number\"."},
        {"1000000000", "3", "\"1000000000\" is too large. Enter a whole number from 0 to 999.999.999 in "
                            "\"Starting Sample Number\"."},
        {"", "3", "\"Starting Sample Number\" is empty. Enter a whole number from 0 to 999.999.999 in it."},
        {"1", "0", "\"0\" is too small. Enter a whole number from 1 to 1.000 in \"Number of Samples/Station\"."},
        {"1", "1,5", "\"1,5\" is not a whole number. Enter a whole number from 1 to 1.000 in \"Number of "
                     "Samples/Station\"."},
        {"1", "zwei", "\"zwei\" is not a number. Enter a whole number from 1 to 1.000 in \"Number of "
                      "Samples/Station\"."},
    };
    for (const auto& c : cases) EXPECT_EQ(checkSampleNumbers(c.start, c.perStation), c.refusal) << c.start << " " << c.perStation;
}

// What no installed face holds is named as a question can show it: the
// scripts of its letters, an emoji or symbol as such, other characters by
// code, and the letters of the text that can be shown (words left out one
// after another as one ellipsis). Each text is named once, people first;
// every person is named, other texts up to ten. The chain of custody names
// each text by where it stands, rows counted across pages.
TEST(Legibility, TextsNoFaceHoldsAreNamedInLettersTheQuestionCanShow)
{
    const QString tibetan = QString::fromUtf8("བསྟན་འཛིན"), hindi = QString::fromUtf8("राम शर्मा");
    for (const char32_t c : {char32_t(0x0F56), char32_t(0x0930), char32_t(0x1F30A), char32_t(0x1F99C), char32_t(0xE000)})
        if (office::installedFaceHolds(c)) GTEST_SKIP() << "a face here holds U+" << std::hex << unsigned(c);
    const QString gap = QString::fromUtf8("…");
    const struct {
        QString text;
        QStringList kinds;
        QString shown;
    } rows[] = {
        {"Kim Lee", {}, "Kim Lee"},
        {tibetan, {"Tibetan letters"}, ""},
        {"Lee " + hindi, {"Devanagari letters"}, "Lee " + gap},
        {QString::fromUtf8("Ana 🌊 🦜 Rivers"), {"emoji or symbols (U+1F30A, U+1F99C)"}, "Ana " + gap + " Rivers"},
        {tibetan + " " + hindi + QString::fromUtf8(" 🌊"),
         {"Tibetan letters", "Devanagari letters", "an emoji or symbol (U+1F30A)"}, ""},
        {QString::fromUtf8("\uE000-1"), {"the character U+E000"}, gap + "-1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        const std::vector<UnshownText> u = unshownTexts({{r.text, "The text"}});
        EXPECT_EQ(u.empty() ? QStringList() : u[0].kinds, r.kinds);
        EXPECT_EQ(shownHere(r.text), r.shown);
    }
    // People first, each once; twelve people named, ten other texts.
    std::vector<DocumentText> texts;
    for (int i = 1; i <= 12; ++i) texts.push_back({QString("MW-%1 ").arg(i) + tibetan, QString("Sample %1").arg(i)});
    QStringList crew;
    for (int i = 1; i <= 12; ++i) crew << QString("Tenzin%1 ").arg(i) + tibetan;
    addPeopleTexts(texts, crew + QStringList{crew[0]});
    const std::vector<UnshownText> told = unshownTexts(texts);
    ASSERT_EQ(told.size(), 24u);
    EXPECT_EQ(told[0].what, "Person 1 of the crew");
    EXPECT_TRUE(told[11].person);
    const QString q = unshownTextsQuestion(told, "chain of custody");
    EXPECT_TRUE(q.startsWith("No font installed on this computer holds the letters of these names and texts: the "
                             "chain of custody would show them"));
    EXPECT_TRUE(q.contains("Person 12 of the crew (\"Tenzin12 " + gap + "\"): Tibetan letters\n"));
    EXPECT_TRUE(q.contains("Sample 10 (\"MW-10 " + gap + "\")"));
    EXPECT_FALSE(q.contains("Sample 11"));
    EXPECT_TRUE(q.contains("and 2 more texts"));
    EXPECT_EQ(office::firstUnshown(q), 0u);
    EXPECT_TRUE(unshownTextsQuestion(unshownTexts({{tibetan + " " + hindi + QString::fromUtf8(" 🌊"), "X"}}), "labels")
                    .contains("X (none of its letters can be shown here): Tibetan letters, Devanagari letters and an "
                              "emoji or symbol (U+1F30A)\n"));

    // The chain of custody's texts by place: rows counted across pages, the
    // people of an existing sample's row as its crew.
    CocValues v = cocValues();
    QStringList names;
    for (int i = 1; i <= 12; ++i) names << QString("MW-%1").arg(i);
    names[11] = "MW-" + tibetan;
    v.rowPersonnel.resize(12);
    v.rowPersonnel[11] = QStringList{"Ana Ruiz", hindi};
    const std::vector<UnshownText> coc = unshownTexts(cocTexts(v, CocOptions{}, names));
    ASSERT_EQ(coc.size(), 2u);
    EXPECT_EQ(coc[0].what, "Person 2 of the crew of sample \"MW-" + gap + "\"");
    EXPECT_EQ(coc[1].what, "The sample name of row 12");
    CocOptions noNames;
    noNames.analyses = false;  // no sample names written
    noNames.personnel = false;
    EXPECT_TRUE(unshownTexts(cocTexts(v, noNames, names)).empty());
}

TEST(DocumentFiles, PagesNamesAndExtensions)
{
    const struct {
        int rows, pages;
    } plans[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {25, 3}, {100, 10}};
    for (const auto& p : plans) EXPECT_EQ(cocPageCount(p.rows), p.pages) << p.rows;

    EXPECT_EQ(twoDigits(3), "03");
    EXPECT_EQ(twoDigits(12), "12");
    EXPECT_EQ(withExtension("/t/coc", ".xlsx"), "/t/coc.xlsx");
    EXPECT_EQ(withExtension("/t/COC.XLSX", ".xlsx"), "/t/COC.XLSX");
    EXPECT_EQ(withExtension("/t/old.xls", ".xlsx"), "/t/old.xls.xlsx");  // .xls is not .xlsx
    // The chosen file is the first page of a set, as with labels.
    EXPECT_EQ(cocPageFiles("/t/X.XLSX", 2), (QStringList{"/t/X.XLSX", "/t/X1.xlsx"}));
    EXPECT_EQ(cocPageFiles("/t/X.xlsx", 1), (QStringList{"/t/X.xlsx"}));
    EXPECT_EQ(labelPageFiles("/t/labels.docx", 3),
              (QStringList{"/t/labels.docx", "/t/labels1.docx", "/t/labels2.docx"}));
}

TEST(DocumentFiles, FolderListings)
{
    QTemporaryDir dir;
    const QString cocs = cocFolder(dir.path());
    for (const char* lab : {"Zeta Lab", "alpha", "Generic"}) QDir().mkpath(cocs + "/" + lab);
    // A file named as a form that is not one (a text, an empty file, a
    // document of the other kind) is no form and is not listed.
    const auto text = [](const QString& p, const QByteArray& content = "notes\n") {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    test::makeXlsx(cocs + "/Generic/B form.xlsx", {"Sample01"});
    test::makeXlsx(cocs + "/Generic/A form.XLSX", {"Sample01"});
    test::makeXlsx(cocs + "/Generic/old.xls", {"Sample01"});
    test::makeDocx(cocs + "/Generic/Word form.xlsx", {"Sample1"});
    text(cocs + "/Generic/notes.txt");
    text(cocs + "/Generic/Notes.xlsx");
    text(cocs + "/Generic/Empty.xlsx", {});
    text(cocs + "/alpha/Notes.xlsx");
    EXPECT_EQ(laboratoryFolders(cocs), (QStringList{"alpha", "Generic", "Zeta Lab"}));
    EXPECT_EQ(cocForms(cocs + "/Generic"), (QStringList{"A form", "B form"}));
    EXPECT_EQ(cocForms(cocs + "/alpha"), QStringList());
    // A laboratory with no form gives way: to Generic, then the first with forms.
    const QStringList labs = laboratoryFolders(cocs);
    EXPECT_EQ(laboratoryWithForms(cocs, labs, "Generic"), "Generic");
    EXPECT_EQ(laboratoryWithForms(cocs, labs, "alpha"), "Generic");
    EXPECT_EQ(laboratoryWithForms(cocs, labs, "No such lab"), "Generic");
    EXPECT_EQ(laboratoryWithForms(cocs, {"alpha", "Zeta Lab"}, "Zeta Lab"), "Zeta Lab") << "none has forms";
    EXPECT_EQ(laboratoryWithForms(cocs, {}, "Generic"), "");
    EXPECT_TRUE(noCocFormText(cocs, "alpha").contains("the folder " + QDir::toNativeSeparators(cocs + "/alpha") +
                                                      " holds no Excel workbook (.xlsx)"));
    EXPECT_TRUE(noCocFormText(dir.filePath("none"), {}).contains(QDir::toNativeSeparators(dir.filePath("none")) +
                                                                " does not exist"));

    const QString labels = labelsFolder(dir.path());
    QDir().mkpath(labels + "/Barcodes");
    for (const char* f : {"Letter Sheet 30.docx", "A4 Sheet 30.docx", "A4 Letterhead.docx", "Continuous Roll.docx",
                          "Letterless.docx", "Other Form.docx", "Letter old.doc"})
        test::makeDocx(labels + "/" + f, {"Sample1"});
    text(labels + "/A4 Notes.docx");
    test::makeXlsx(labels + "/Continuous Book.docx", {"Sample1"});
    test::makeDocx(labels + "/Barcodes/Letter Sheet 30 Barcodes.docx", {"Sample1 Barcode1"});
    test::makeDocx(labels + "/Barcodes/A4 Letterhead Barcodes.docx", {"Sample1"});  // no place for a code
    text(labels + "/Barcodes/Continuous Roll Barcodes.docx");
    const LabelForms forms = labelForms(labels);
    EXPECT_EQ(forms.letter, (QStringList{"Sheet 30"}));
    EXPECT_EQ(forms.a4, (QStringList{"Letterhead", "Sheet 30"}));  // sorted by name
    EXPECT_EQ(forms.forPaper("Continuous"), (QStringList{"Roll"}));
    EXPECT_TRUE(noLabelFormText(labels, "Letter", {{}, forms.a4, {}}).contains("(it holds forms for A4 paper)"));
    // Barcodes: the variant when it has a place for a code; else the plain
    // form, and the question says why and what would be printed instead.
    const struct {
        const char *paper, *form;
        bool withCodes;
        const char* why;
    } variants[] = {{"Letter", "Sheet 30", true, nullptr},
                    {"A4", "Sheet 30", false, "there is no file"},
                    {"A4", "Letterhead", false, "has no place for a code"},
                    {"Continuous", "Roll", false, "is not a Word document that can be read"}};
    for (const auto& k : variants) {
        SCOPED_TRACE(std::string(k.paper) + " " + k.form);
        bool withCodes = !k.withCodes;
        const QString plain = labels + "/" + k.paper + " " + k.form + ".docx";
        const QString variant = labels + "/Barcodes/" + k.paper + " " + k.form + " Barcodes.docx";
        EXPECT_EQ(labelTemplate(labels, k.paper, k.form, true, &withCodes), k.withCodes ? variant : plain);
        EXPECT_EQ(withCodes, k.withCodes);
        EXPECT_EQ(labelTemplate(labels, k.paper, k.form, false, &withCodes), plain);
        const QString question = labelCodesQuestion(labels, k.paper, k.form);
        if (!k.why) {
            EXPECT_EQ(question, QString());
            continue;
        }
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(variant))) << question.toStdString();
        EXPECT_TRUE(question.contains(k.why)) << question.toStdString();
        EXPECT_TRUE(question.contains("printed from " + QDir::toNativeSeparators(plain) + " without any QR code"))
            << question.toStdString();
    }
}

TEST(ChainOfCustody, PageReplacements)
{
    CocOptions o;
    CocValues v = cocValues();
    const QStringList rows{"MW-1", "MW-2"};
    auto r = cocPageReplacements(v, o, 1, 3, rows);
    EXPECT_EQ(r.front().first, "CompanyName");
    EXPECT_EQ(value(r, "Street1"), "1 Main St, Unit 2");
    EXPECT_EQ(value(r, "Page1"), "2");
    EXPECT_EQ(value(r, "Page2"), "3");
    EXPECT_EQ(value(r, "Analyses03"), "pH");
    EXPECT_EQ(value(r, "Analyses04"), "");
    EXPECT_EQ(value(r, "Sample02"), "MW-2");
    EXPECT_EQ(value(r, "Sample03"), "");
    EXPECT_EQ(value(r, "c0203"), "X");
    EXPECT_EQ(value(r, "c0204"), "");
    EXPECT_EQ(value(r, "c0301"), "");
    EXPECT_EQ(value(r, "Media01"), "Groundwater");
    EXPECT_EQ(value(r, "Time01"), "");  // time not ticked
    EXPECT_EQ(value(r, "LabStreet"), "9 Lab Rd");
    EXPECT_EQ(value(r, "LabFaxNumber"), "555-0201");

    o.analyses = false;
    o.mediaAbbr = true;
    o.time = true;
    o.personnel = false;
    r = cocPageReplacements(v, o, 0, 1, rows);
    EXPECT_EQ(value(r, "Sample01"), "");
    EXPECT_EQ(value(r, "Analyses01"), "");
    EXPECT_EQ(value(r, "c0101"), "X");
    EXPECT_EQ(value(r, "Media02"), "GW");
    EXPECT_EQ(value(r, "Time02"), "9:05 AM");
    EXPECT_EQ(value(r, "Personnel1"), "");

    v.analyses = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12"};
    v.lab.reset();
    r = cocPageReplacements(v, CocOptions{}, 0, 1, rows);
    EXPECT_EQ(value(r, "Analyses12"), "a12");
    EXPECT_EQ(value(r, "c0112"), "X");
    EXPECT_EQ(value(r, "LabName"), "Best Lab");
    EXPECT_EQ(value(r, "LabCity"), "");
    v.genericLab = false;
    EXPECT_EQ(value(cocPageReplacements(v, CocOptions{}, 0, 1, rows), "LabName"), "<absent>");

    v.street1.clear();
    EXPECT_EQ(value(cocPageReplacements(v, CocOptions{}, 0, 1, rows), "Street1"), "Unit 2");
    EXPECT_EQ(mediaAbbreviation("Groundwater", "", nullptr), "GW");
    EXPECT_EQ(mediaAbbreviation("groundwater", "", nullptr), "");
}

TEST(ChainOfCustody, RowsOfExistingSamplesCarryTheirOwnMedium)
{
    CocValues v = cocValues();  // the run's medium: Groundwater
    // Row 12 of the run (page 2, row 2) is an existing soil sample.
    v.rowMedia.resize(13);
    v.rowMedia[11] = CocMedium{"Soil", "SO"};
    const QStringList rows{"MW-11", "SO-OLD", "MW-13"};
    for (const bool abbr : {false, true}) {
        SCOPED_TRACE(abbr);
        CocOptions o;
        o.mediaAbbr = abbr;
        const auto r = cocPageReplacements(v, o, 1, 2, rows);
        EXPECT_EQ(value(r, "Media01"), abbr ? "GW" : "Groundwater");
        EXPECT_EQ(value(r, "Media02"), abbr ? "SO" : "Soil");
        EXPECT_EQ(value(r, "Media03"), abbr ? "GW" : "Groundwater");
        EXPECT_EQ(value(cocPageReplacements(v, o, 0, 2, rows), "Media02"), abbr ? "GW" : "Groundwater");
    }
    CocOptions none;
    none.media = false;
    EXPECT_EQ(value(cocPageReplacements(v, none, 1, 2, rows), "Media02"), "");
}

// An existing sample's row is marked under the analyses requested for it and
// dated with its collection date, as its labels are: the columns are the
// run's analyses, then those requested and not among them. A sample that
// requests nothing, and every new sample, is marked under the run's.
TEST(ChainOfCustody, RowsOfExistingSamplesMarkTheirOwnAnalysesAndDates)
{
    CocValues v = cocValues();  // Metals, VOC, pH on 12/14/2026
    const QStringList rows{"NEW-1", "SW-2", "SO-1", "RK-9"};
    v.rowAnalyses = {std::nullopt, QStringList{"Anions", "Metals"}, std::nullopt, QStringList{"pH", "TOC"}};
    v.rowDates = {std::nullopt, QString("2026-12-15"), QString("2026-12-13"), std::nullopt};
    EXPECT_EQ(cocColumns(v), (QStringList{"Metals", "VOC", "pH", "Anions", "TOC"}));
    const auto r = cocPageReplacements(v, CocOptions{}, 0, 1, rows);
    EXPECT_EQ(value(r, "Analyses04"), "Anions");
    EXPECT_EQ(value(r, "Analyses05"), "TOC");
    EXPECT_EQ(value(r, "Analyses06"), "");
    const struct {
        const char* row;
        QString date, marks;  // marks of columns 1 to 6
    } expected[] = {{"01", "12/14/2026", "XXX---"},
                    {"02", "2026-12-15", "X--X--"},
                    {"03", "2026-12-13", "XXX---"},
                    {"04", "12/14/2026", "--X-X-"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        QString marks;
        for (int a = 1; a <= 6; ++a)
            marks += value(r, QString("c") + e.row + twoDigits(a)) == "X" ? "X" : "-";
        EXPECT_EQ(marks, e.marks);
        EXPECT_EQ(value(r, QString("Date") + e.row), e.date);
    }
    CocOptions none;
    none.required = false;
    none.date = false;
    const auto bare = cocPageReplacements(v, none, 0, 1, rows);
    EXPECT_EQ(value(bare, "c0201"), "");
    EXPECT_EQ(value(bare, "Date02"), "");
    // Page 2 reads its rows at their places in the run.
    v.rowDates.assign(12, std::nullopt);
    v.rowDates[11] = QString("2026-12-01");
    EXPECT_EQ(value(cocPageReplacements(v, CocOptions{}, 1, 2, {"A", "B"}), "Date02"), "2026-12-01");
}

// An existing sample's row carries the time it was collected and its page
// names the people who sampled it, or nothing where its record holds none:
// never the run's time or people.
TEST(ChainOfCustody, RowsOfExistingSamplesCarryTheirOwnTimeAndPeople)
{
    CocValues v = cocValues();  // run: 9:05 AM, "Kim Lee, Ana Ruiz"
    CocOptions o;
    o.time = true;
    const struct {
        const char* what;
        QStringList rows;
        std::vector<std::optional<QString>> times;
        std::vector<std::optional<QStringList>> people;
        QStringList expectedTimes;
        QString expectedPeople;
    } cases[] = {
        {"new and existing rows",
         {"NEW-1", "SW-2", "SO-1"},
         {std::nullopt, QString("10:30 AM"), QString()},
         {std::nullopt, QStringList{QString::fromUtf8("Zoë Straße-Öztürk")}, QStringList{"Ana Ruiz"}},
         {"9:05 AM", "10:30 AM", ""},
         QString::fromUtf8("Kim Lee, Ana Ruiz, Zoë Straße-Öztürk")},
        {"existing rows only, one without people",
         {"SW-2", "SO-1"},
         {QString("2:05 PM"), QString()},
         {QStringList(), QStringList{"Ana Ruiz"}},
         {"2:05 PM", ""},
         "Ana Ruiz"},
        {"existing rows without time or people",
         {"SW-2"},
         {QString()},
         {QStringList()},
         {""},
         ""},
        // A name that holds a comma stays one person: the page names both,
        // each whole, apart by "; "; a person of two rows is named once.
        {"names with a comma",
         {"NEW-1", "SW-2", "SO-1"},
         {std::nullopt, QString(), QString()},
         {QStringList{"A B, Jr.", "C D, Jr."}, QStringList{"C D, Jr.", "Kim Lee"}, std::nullopt},
         {"9:05 AM", "", ""},
         "A B, Jr.; C D, Jr.; Kim Lee; Ana Ruiz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        v.rowTimes = c.times;
        v.rowPersonnel = c.people;
        const auto r = cocPageReplacements(v, o, 0, 1, c.rows);
        QStringList times;
        for (int row = 1; row <= c.rows.size(); ++row) times << value(r, "Time" + twoDigits(row));
        EXPECT_EQ(times, c.expectedTimes);
        EXPECT_EQ(value(r, "Personnel1"), c.expectedPeople);
    }
    o.personnel = false;
    o.time = false;
    const auto bare = cocPageReplacements(v, o, 0, 1, {"SW-2"});
    EXPECT_EQ(value(bare, "Personnel1"), "");
    EXPECT_EQ(value(bare, "Time01"), "");
}

// No new name of a run equals a name the project has (the station's own
// samples, a task's, one linked to nothing, a closed one) or another name of
// the run; names move only as far as needed, and the run tells when they
// moved.
TEST(SampleNames, NewNamesTakeNoNameOfTheProjectNorOfTheRun)
{
    for (const test::SampleNamingCase& c : test::sampleNamingCases()) {
        SCOPED_TRACE(c.what);
        const NewSampleNames names = newSampleNames(c.rule, c.stations, c.taken);
        EXPECT_EQ(names.names, c.expected);
        EXPECT_EQ(names.moved, c.moved);
        EXPECT_EQ(names.moved, !names.takenNames.isEmpty() || !names.repeatedNames.isEmpty());
        for (const QString& n : names.names) {
            EXPECT_FALSE(c.taken.contains(n)) << n.toStdString();
            EXPECT_EQ(names.names.count(n), 1) << n.toStdString();
        }
    }
}

// The question before a run whose names moved: which of the rule's names
// collided (with the project's or within the run), and each station's first
// and last new name, a long run included.
TEST(SampleNames, TheQuestionNamesTheCollisionsAndEachStationsNewNames)
{
    QStringList twenty;
    for (int i = 1; i <= 20; ++i) twenty << QString("ST%1").arg(i, 2, 10, QChar('0'));
    const struct {
        const char* what;
        SampleNameRule rule;
        QStringList stations, taken;
        QString text;
    } cases[] = {
        {"taken by the project", {"S-", false, false, 1, 4}, {"ST-A"}, {"S-3", "S-4"},
         "Not every name that the starting number gives is free: S-3 and S-4 are names of samples of the project. "
         "The numbers move on only as far as needed, and the new samples are named:\nST-A: S-5 to S-8"},
        // Increment on: the rule gives each name to one station; only the
        // two whose names samples have move, and the reason says so.
        {"taken under increment", {"K-", false, true, 1, 1}, {"A1", "A2", "A3", "A4", "A5", "A6"}, {"K-2", "K-3"},
         "Not every name that the starting number gives is free: K-2 and K-3 are names of samples of the project. "
         "The numbers move on only as far as needed, and the new samples are named:\nA1: K-1\nA2: K-7\nA3: K-8\n"
         "A4: K-4\nA5: K-5\nA6: K-6"},
        {"given twice in the run", {"GW-", false, false, 4, 1}, {"ST-A", "ST-B"}, {},
         "Not every name that the starting number gives is free: GW-4 would be given to two stations of this run. "
         "The numbers move on only as far as needed, and the new samples are named:\nST-A: GW-4\nST-B: GW-5"},
        {"both", {"GW-", false, false, 1, 3}, {"ST-A", "ST-B", ""}, {"GW-1", "GW-2"},
         "Not every name that the starting number gives is free: GW-1 and GW-2 are names of samples of the "
         "project; GW-3 would be given to two stations of this run. The numbers move on only as far as needed, and "
         "the new samples are named:\nST-A: GW-3 to GW-5\nST-B: GW-6 to GW-8\n(no name): GW-9 to GW-11"},
        {"many taken", {"GW-", false, false, 1, 7}, {"ST-A"}, {"GW-7", "GW-6", "GW-5", "GW-4", "GW-3", "GW-2", "GW-1"},
         "Not every name that the starting number gives is free: GW-1, GW-2, GW-3, GW-4, GW-5 and 2 more are names "
         "of samples of the project. The numbers move on only as far as needed, and the new samples are "
         "named:\nST-A: GW-8 to GW-14"},
        {"a long run whose prefixes meet", {"[Stn]", true, false, 3, 101}, {"A1", "A"}, {},
         "Not every name that the starting number gives is free: A13, A14, A15, A16, A17 and 2 more would be given "
         "to two stations of this run. The numbers move on only as far as needed, and the new samples are "
         "named:\nA1: A13 to A1103\nA: A200 to A300"},
        // More stations than the question shows: the ones that moved, as
        // many as it shows, and the others counted.
        {"one of twenty stations moved", {"[Stn]-", true, false, 1, 1}, twenty, {"ST05-1"},
         "Not every name that the starting number gives is free: ST05-1 is the name of a sample of the project. The "
         "numbers move on only as far as needed, and the new samples of the stations whose numbers moved are "
         "named:\nST05: ST05-2\nThe other 19 stations keep the names the starting number gives them."},
        {"nineteen of twenty stations moved", {"S-", false, false, 1, 1}, twenty, {},
         "Not every name that the starting number gives is free: S-1 would be given to two stations of this run. "
         "The numbers move on only as far as needed, and the new samples of the stations whose numbers moved are "
         "named:\nST02: S-2\nST03: S-3\nST04: S-4\nST05: S-5\nST06: S-6\nST07: S-7\nST08: S-8\nST09: S-9\n"
         "ST10: S-10\nST11: S-11\nST12: S-12\nST13: S-13\nST14: S-14\nST15: S-15\nST16: S-16\n"
         "5 more stations, 4 of them moved on as well."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NewSampleNames names = newSampleNames(c.rule, c.stations, c.taken);
        EXPECT_TRUE(names.moved);
        EXPECT_EQ(numberingMovedText(names, c.stations), c.text);
    }
}

namespace {
// A folder's files by name with their first bytes ("zip" for a document
// written here, else the text), hidden files included.
QMap<QString, QString> filesIn(const QString& folder)
{
    QMap<QString, QString> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray head = f.read(4);
        out[name] = head.startsWith("PK") ? QString("zip") : QString::fromUtf8(head);
    }
    return out;
}
}  // namespace

// A set of pages is saved whole or not at all: over a longer set and over a
// shorter one (the user confirmed replacing it), refused over a page file
// nobody confirmed, and cancelled mid-way or refused by its folder with no
// page written; the chain of custody's first page is the chosen file.
TEST(PageSets, SavedWholeOrNotAtAll)
{
    Store s;
    const QStringList threeSamples{"A", "B", "C", "D", "E", "F", "G", "H"};  // 24 labels: 3 pages
    const auto old = [](QTemporaryDir& dir, const QStringList& names) {
        for (const QString& n : names) {
            QFile f(dir.filePath(n));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old!");
        }
    };
    using Files = QMap<QString, QString>;
    const struct {
        const char* what;
        bool coc;  // the chain of custody (10 rows a page), else labels (10 a page)
        int samples;
        QStringList before;
        bool confirm;        // the user confirmed replacing the earlier set
        int cancelAt;        // pages made before Cancel; -1 none
        bool ok;
        Files after;
    } cases[] = {
        {"labels: one page over a set of three", false, 3, {"set.docx", "set1.docx", "set2.docx"}, true, -1, true,
         Files{{"set.docx", "zip"}}},
        {"labels: three pages over a set of one", false, 8, {"set.docx"}, false, -1, true,
         Files{{"set.docx", "zip"}, {"set1.docx", "zip"}, {"set2.docx", "zip"}}},
        {"labels: three pages over a set of two", false, 8, {"set.docx", "set1.docx"}, true, -1, true,
         Files{{"set.docx", "zip"}, {"set1.docx", "zip"}, {"set2.docx", "zip"}}},
        {"labels: a page file nobody confirmed", false, 8, {"set.docx", "set1.docx"}, false, -1, false,
         Files{{"set.docx", "old!"}, {"set1.docx", "old!"}}},
        {"labels: cancelled after two pages of three", false, 8, {"set.docx", "set1.docx", "set2.docx", "set3.docx"},
         true, 2, false,
         Files{{"set.docx", "old!"}, {"set1.docx", "old!"}, {"set2.docx", "old!"}, {"set3.docx", "old!"}}},
        {"workbook: two pages over the chosen file", true, 12, {"set.xlsx"}, false, -1, true,
         Files{{"set.xlsx", "zip"}, {"set1.xlsx", "zip"}}},
        {"workbook: one page over a set of three", true, 3, {"set.xlsx", "set1.xlsx", "set2.xlsx"}, true, -1, true,
         Files{{"set.xlsx", "zip"}}},
        {"workbook: cancelled before its last page", true, 25, {"set.xlsx"}, false, 2, false,
         Files{{"set.xlsx", "old!"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        old(dir, c.before);
        PageOutput out;
        out.saveToFile = true;
        out.saveFile = dir.filePath(c.coc ? "set.xlsx" : "set.docx");
        if (c.confirm) out.replacing = earlierSetPages(out.saveFile, c.coc ? kCocExtension : kLabelExtension);
        if (c.cancelAt >= 0)
            out.progress = [&](int done, int) { return done < c.cancelAt; };
        const QStringList names = threeSamples.mid(0, c.samples) + QStringList(std::max(0, c.samples - 8), "X");
        const RunResult r = c.coc ? createCocPages(s.coc(), cocValues(), CocOptions{}, names, out)
                                  : createLabelPages(s.labels(false), labelValues(3), LabelOptions{},
                                                     names.mid(0, std::min(c.samples, 8)), out);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(filesIn(dir.path()), c.after);
        if (c.ok) EXPECT_EQ(r.savedFiles.size(), c.after.size());
        if (c.cancelAt >= 0) {
            EXPECT_TRUE(r.cancelled);
            EXPECT_TRUE(r.error.startsWith("Cancelled. Nothing was saved: ")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("is kept as it was")) << r.error.toStdString();
        }
    }
}

// A set of pages killed part-way, or told of a failure, leaves nothing of
// its own: the failure removes its temporaries before it tells, and the
// temporaries (and the working folder of a printed set) of a killed run are
// removed by the next start, with no other file of the folder.
TEST(PageSets, AKilledOrFailedSetLeavesNoTemporaryAfterTheNextStart)
{
    test::TempHome home;  // the register of temporaries is the user's
    Store s;
    // A system temporary folder of this test's own, for the working folders.
    QTemporaryDir systemTemp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(systemTemp.path()));
    struct Restore {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
    } restore{oldTemp};
    const auto workFolders = [&] { return QDir(systemTemp.path()).entryList({"tavo-*"}, QDir::Dirs | QDir::Hidden); };
    const struct {
        const char* what;
        bool coc;
        bool print;
    } cases[] = {
        {"labels saved", false, false},
        {"chain of custody saved", true, false},
        {"labels printed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const char* name : {"set.docx", ".set.docx.notes", "set.xlsx", ".hidden"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's");
        }
        const auto before = filesIn(dir.path());
        PageOutput out;
        out.saveToFile = !c.print;
        out.saveFile = dir.filePath(c.coc ? "set.xlsx" : "set.docx");
        out.replacing = {};
        out.print = [](const QStringList&, int, QString*) { return true; };
        const QStringList names = QStringList(c.coc ? 45 : 40, "S");
        const auto run = [&] {
            return c.coc ? createCocPages(s.coc(), cocValues(), CocOptions{}, names, out)
                         : createLabelPages(s.labels(false), labelValues(1), LabelOptions{}, names, out);
        };
        // Killed once three pages are written.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            out.progress = [](int done, int) {
                if (done >= 3) ::kill(::getpid(), SIGKILL);
                return true;
            };
            run();
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (!c.print) EXPECT_GT(filesIn(dir.path()).size(), before.size());  // its temporaries
        EXPECT_GT(removeExportLeftovers(), 0);
        EXPECT_EQ(filesIn(dir.path()), before);
        EXPECT_EQ(workFolders(), QStringList());

        // Cancelled at its third page: nothing of its own is left, before
        // the next start.
        out.progress = [](int done, int) { return done < 3; };
        const RunResult r = run();
        EXPECT_TRUE(r.cancelled) << r.error.toStdString();
        EXPECT_EQ(filesIn(dir.path()), before);
        EXPECT_EQ(workFolders(), QStringList());
        EXPECT_EQ(removeExportLeftovers(), 0);
    }
}

// A folder that is missing or cannot be written is refused before anything
// is made, saying why and that nothing was saved; a long list of paths in a
// message is cut to its first ten and a count.
TEST(PageSets, FoldersRefusedAndLongListsCapped)
{
    Store s;
    QTemporaryDir dir;
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("missing/labels.docx");
    RunResult r = createLabelPages(s.labels(false), labelValues(1), LabelOptions{}, {"A"}, out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Nothing was saved: the folder " + QDir::toNativeSeparators(dir.filePath("missing")) +
                           " does not exist.");
    QDir(dir.path()).mkdir("locked");
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    out.saveFile = dir.filePath("locked/coc.xlsx");
    r = createCocPages(s.coc(), cocValues(), CocOptions{}, {"A"}, out);
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith("Nothing was saved: the folder ")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("cannot be written to")) << r.error.toStdString();
        EXPECT_TRUE(QDir(dir.filePath("locked")).isEmpty());
    }

    QStringList many;
    for (int i = 1; i <= 766; ++i) many << "/t/p" + QString::number(i) + ".docx";
    const QString text = pathListText(many);
    EXPECT_EQ(text.count('\n'), 10);
    EXPECT_TRUE(text.endsWith("\nand 756 more")) << text.toStdString();
    EXPECT_EQ(pathListText(many.mid(0, 3)), "/t/p1.docx\n/t/p2.docx\n/t/p3.docx");
    // Only the pages of a set that run on from 1 are the earlier set's.
    for (const char* n : {"x.docx", "x1.docx", "x2.docx", "x4.docx", "xa.docx"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(earlierSetPages(dir.filePath("x.docx"), kLabelExtension),
              (QStringList{dir.filePath("x1.docx"), dir.filePath("x2.docx")}));
    const QString question = replaceSetQuestion(dir.filePath("x.docx"), many);
    EXPECT_LT(question.count('\n'), 16);
}

// On a label a line breaks between the people, never inside one, and a
// date on no line at all; a name that holds a comma stays one person on the
// label and in the QR code.
TEST(Labels, PeopleStandAPersonALineAndDatesStayWhole)
{
    const struct {
        QStringList people;
        const char* lines;  // peopleLines
        const char* text;   // peopleText, as the QR code and the chain of custody write them
    } cases[] = {
        {{QString::fromUtf8("Zoë Straße-Öztürk"), "Kim Lee"}, "Zoë Straße-Öztürk,\nKim Lee", "Zoë Straße-Öztürk, Kim Lee"},
        {{"A B, Jr.", "C D, Jr."}, "A B, Jr.;\nC D, Jr.", "A B, Jr.; C D, Jr."},
        {{"Kim Lee", "Lee, Kim"}, "Kim Lee;\nLee, Kim", "Kim Lee; Lee, Kim"},
        {{"Kim Lee"}, "Kim Lee", "Kim Lee"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(peopleLines(c.people), QString::fromUtf8(c.lines));
        EXPECT_EQ(peopleText(c.people), QString::fromUtf8(c.text));
        LabelValues v = labelValues(1);
        v.personnel = c.people;
        EXPECT_EQ(labelPageTokens(v, LabelOptions{})[4].second, QString::fromUtf8(c.lines));
        EXPECT_TRUE(labelQrText(v, labelList({"A"}, 1)[0]).endsWith("Personnel: " + QString::fromUtf8(c.text)));
    }
    // Each person once, as typed: "Jr." of a second person is no repeat.
    EXPECT_EQ(distinctPeople({"A B, Jr.", "C D, Jr.", "A B, Jr.", "a b, jr."}),
              (QStringList{"A B, Jr.", "C D, Jr.", "a b, jr."}));

    // A line feed of a value is a line break of its paragraph, a date's
    // hyphens hold it on one line, and the tokens around them are still
    // found.
    EXPECT_EQ(unbrokenDate("2026-12-16"), QString::fromUtf8("2026\u201112\u201116"));
    QTemporaryDir dir;
    const QString docx = test::makeDocx(dir.filePath("p.docx"), {"By: Personnel1 Date1 end", "Sample1"});
    office::WordDocument d;
    d.load(docx);
    EXPECT_TRUE(d.replaceFirst("Personnel1", "Ana Ruiz\nKim Lee"));
    EXPECT_TRUE(d.replaceFirst("Date1", unbrokenDate("2026-12-16")));
    d.save(dir.filePath("q.docx"));
    EXPECT_EQ(d.text(), "By: Ana Ruiz\nKim Lee 2026-12-16 end\nSample1\n");
    office::Package saved;
    saved.load(dir.filePath("q.docx"));
    EXPECT_EQ(QString::fromStdString(saved.part("word/document.xml")).count("<w:noBreakHyphen/>"), 2);
    office::WordDocument again;
    again.load(dir.filePath("q.docx"));
    EXPECT_TRUE(again.replaceFirst("Sample1", "S-1"));
    again.save(dir.filePath("r.docx"));
    EXPECT_EQ(again.text(), "By: Ana Ruiz\nKim Lee 2026-12-16 end\nS-1\n");
}

// The columns a form has no place for are found before the run, from the
// form's own captions.
TEST(ChainOfCustody, ColumnsMissingFromTheFormAreFoundBeforeTheRun)
{
    Store s;
    const QStringList twelve{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12"};
    EXPECT_EQ(cocColumnsMissing(s.coc(), twelve), (QStringList{"a11", "a12"}));
    EXPECT_TRUE(cocColumnsMissing(s.coc(), twelve.mid(0, 10)).isEmpty());
    QTemporaryDir dir;
    const QString two = test::makeXlsx(dir.filePath("two.xlsx"), {"Analyses01", "Analyses02", "c0101"});
    EXPECT_EQ(cocColumnsMissing(two, {"Metals", "Anions", "VOCs"}), (QStringList{"VOCs"}));
    EXPECT_TRUE(cocColumnsMissing(dir.filePath("none.xlsx"), {"Metals"}).isEmpty());
    EXPECT_EQ(cocMissingColumnsWarning({"VOCs", "TOC"}),
              "The form has no column for these analyses, which are not on it: VOCs, TOC.");
}

// Saving over a file whose run needs further page files that exist: nothing
// is written, and the message says what became of the chosen file too.
TEST(DocumentFiles, RefusedMultiPageSaveSaysWhatWasKept)
{
    Store s;
    QTemporaryDir dir;
    const auto write = [&](const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    };
    write("multi.docx");
    write("multi1.docx");
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("multi.docx");
    const RunResult labels = createLabelPages(s.labels(false), labelValues(3), LabelOptions{}, {"A", "B", "C", "D"}, out);
    EXPECT_FALSE(labels.ok);
    EXPECT_EQ(labels.error.toStdString(),
              "Nothing was saved: " + QDir::toNativeSeparators(dir.filePath("multi.docx")).toStdString() +
                  " is kept as it was and no page was written, because these page files already exist and are not "
                  "overwritten:\n" +
                  QDir::toNativeSeparators(dir.filePath("multi1.docx")).toStdString() +
                  "\n\nChoose another file name.");
    for (const char* name : {"multi.docx", "multi1.docx"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "mine") << name;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("multi2.docx")));

    // A workbook of two pages whose second page's file exists, unconfirmed:
    // the chosen name, not there, is not made.
    write("book1.xlsx");
    out.saveFile = dir.filePath("book.xlsx");
    const RunResult coc = createCocPages(s.coc(), cocValues(), CocOptions{}, QStringList(12, "n"), out);
    EXPECT_FALSE(coc.ok);
    EXPECT_TRUE(coc.error.startsWith("Nothing was saved: " + QDir::toNativeSeparators(out.saveFile) + " was not made"))
        << coc.error.toStdString();
    EXPECT_TRUE(coc.error.contains("book1.xlsx"));
    EXPECT_FALSE(QFile::exists(out.saveFile));
    EXPECT_FALSE(QFile::exists(dir.filePath("book2.xlsx")));
}

TEST(ChainOfCustody, SavedRunWritesNumberedPagesAndRefusesExistingOnes)
{
    Store s;
    const QStringList names = runSampleNames({"Sample", false, false, 10, 25}, {"S1"}, {});
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = s.file("run.xlsx");
    RunResult r = createCocPages(s.coc(), cocValues(), CocOptions{}, names, out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.savedFiles, (QStringList{s.file("run.xlsx"), s.file("run1.xlsx"), s.file("run2.xlsx")}));
    office::Workbook last;
    last.load(s.file("run2.xlsx"));
    const QString all = last.cellTexts().join("\n");
    EXPECT_TRUE(all.contains("Page 3 of 3"));
    EXPECT_TRUE(all.contains("Sample30")) << "row 1 of page 3";
    EXPECT_TRUE(all.contains("Sample34"));
    EXPECT_FALSE(all.contains("Sample35"));
    office::Workbook first;
    first.load(s.file("run.xlsx"));
    // Prefix "Sample", start 10: the first row keeps its own name although a
    // later token ("Sample10") matches it.
    EXPECT_EQ(first.cellTexts().filter(QRegularExpression("^Sample1\\d$")).size(), 10);
    EXPECT_TRUE(first.cellTexts().contains("Sample10"));
    EXPECT_TRUE(first.cellTexts().contains("Sample19"));

    r = createCocPages(s.coc(), cocValues(), CocOptions{}, names, out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("run1.xlsx")) << r.error.toStdString();

    out.saveFile = s.file("other.xlsx");
    r = createCocPages(s.file("none.xlsx"), cocValues(), CocOptions{}, names, out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("missing")) << r.error.toStdString();

    // More analyses than the form has columns: told, not silently dropped.
    CocValues many = cocValues();
    many.analyses = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12"};
    out.saveFile = s.file("many.xlsx");
    r = createCocPages(s.coc(), many, CocOptions{}, {"x"}, out);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains("a11, a12"));
}

TEST(ChainOfCustody, EmptyAddressPartsLeaveNoSeparators)
{
    Store s;
    CocValues v = cocValues();
    v.street1.clear();
    v.state.clear();
    v.country.clear();
    v.lab = SCompanies{};  // a laboratory without an address
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = s.file("address.xlsx");
    const RunResult r = createCocPages(s.coc(), v, CocOptions{}, {"MW-1"}, out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    office::Workbook book;
    book.load(out.saveFile);
    const QStringList cells = book.cellTexts();
    EXPECT_TRUE(cells.contains("Springfield, 97477"));
    EXPECT_TRUE(cells.contains("Unit 2"));
    for (const QString& c : cells) {
        const QString t = c.trimmed();
        EXPECT_FALSE(t.startsWith(',') || t.endsWith(',') || t.contains(QRegularExpression(",\\s*,"))) << c.toStdString();
    }
}

TEST(ChainOfCustody, PrintedRunHandsItsPagesToThePrinterAsOneJob)
{
    Store s;
    PageOutput out;
    out.copies = 2;
    QStringList printed;
    int calls = 0;
    out.print = [&](const QStringList& files, int copies, QString*) {
        ++calls;
        for (const QString& f : files)
            printed << QFileInfo(f).fileName() + "x" + QString::number(copies) + (QFileInfo::exists(f) ? "" : "?");
        return true;
    };
    QStringList told;
    out.progress = [&](int done, int total) {
        told << QString("%1/%2").arg(done).arg(total);
        return true;
    };
    const RunResult r = createCocPages(s.coc(), cocValues(), CocOptions{}, QStringList(12, "n"), out);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.printed, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(printed, (QStringList{"COCtemp1.xlsxx2", "COCtemp2.xlsxx2"}));
    EXPECT_EQ(told, (QStringList{"0/2", "1/2", "2/2"}));

    // A failing printer is told; a cancelled one is no failure to tell.
    out.print = [](const QStringList&, int, QString* e) {
        *e = "no printer";
        return false;
    };
    const RunResult failed = createCocPages(s.coc(), cocValues(), CocOptions{}, {"n"}, out);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.cancelled);
    EXPECT_EQ(failed.error, "no printer");
    out.print = [](const QStringList&, int, QString*) { return false; };
    const RunResult stopped = createCocPages(s.coc(), cocValues(), CocOptions{}, {"n"}, out);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.error.isEmpty());

    // Cancelled while the pages are filled: nothing reaches the printer.
    calls = 0;
    out.print = [&](const QStringList&, int, QString*) { return ++calls > 0; };
    out.progress = [](int done, int) { return done < 1; };
    const RunResult early = createCocPages(s.coc(), cocValues(), CocOptions{}, QStringList(25, "n"), out);
    EXPECT_TRUE(early.cancelled);
    EXPECT_EQ(calls, 0);
    const RunResult labels = createLabelPages(s.labels(false), labelValues(3), LabelOptions{}, QStringList(9, "n"), out);
    EXPECT_TRUE(labels.cancelled);
    EXPECT_EQ(labels.pages, 1);
    EXPECT_EQ(calls, 0);
}

TEST(Labels, ListQrTextAndPageTokens)
{
    const LabelValues v = labelValues(3);
    const auto labels = labelList({"A", "B"}, 3);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[4].sample, "B");
    EXPECT_EQ(labels[4].analysis, 1);
    EXPECT_EQ(labelQrText(v, labels[4]),
              "Company: Acme FieldPrj: PRJ-0123456789ABCDEFSample: BDate: 12/14/2026Media: GroundwaterSeq: 2"
              "Analyses: VOCPres: HClPersonnel: Kim Lee");
    LabelOptions o;
    o.date = false;
    const auto tokens = labelPageTokens(v, o);
    EXPECT_EQ(tokens[1].second, "PRJ-0123456789AB");
    EXPECT_EQ(tokens[3].second, "");
    EXPECT_TRUE(labelList({"A"}, 0).empty());
}

namespace {
SAMPLESPACE::SLabResultID request(const char* parameter, const char* sequence)
{
    SAMPLESPACE::SLabResultID r;
    r.Parameters = parameter;
    r.Sequence = sequence;
    return r;
}
}  // namespace

// A sample that exists already is labelled as its record says: its own
// medium and people, one label per analysis requested for it, or the run's
// analyses when it requests none; and it carries the preservative a new
// label of the same analysis carries: the one stored with the request's
// analysis, else the run's for that analysis (of the same sequence number
// first). The new samples' labels stay the run's.
TEST(Labels, ExistingSamplesAreLabelledAsTheirRecordsSay)
{
    LabelValues v = labelValues(3);  // Groundwater: 1 Metals HNO3, 2 VOC HCl, 3 pH None
    // A second Metals line of the run, preserved otherwise.
    v.sequences << "8";
    v.analyses << "Metals";
    v.preservatives << "HNO3, cool";
    const QString people = QString::fromUtf8("Zoë Straße-Öztürk");
    const struct {
        const char* what;
        ExistingLabelSample sample;
        QStringList labels;  // "medium|sequence|analysis|preservative|people"
    } cases[] = {
        {"requests, one the run has and one it has not",
         {"SW-1", QString("Surface water"), {request("Anions", "4"), request("Metals", "7")}},
         {"Surface water|4|Anions||Kim Lee", "Surface water|7|Metals|HNO3|Kim Lee"}},
        {"a request of the run's sequence number takes that line's preservative",
         {"SW-2", QString("Surface water"), {request("Metals", "8"), request("VOC", "9")}},
         {"Surface water|8|Metals|HNO3, cool|Kim Lee", "Surface water|9|VOC|HCl|Kim Lee"}},
        {"the preservative stored with a request's analysis comes first",
         {"SW-3", QString("Surface water"), {request("Metals", "1"), request("Anions", "4")}, {}, {}, {},
          {"HNO3 to pH < 2", "cool to 4 \u00b0C"}},
         {"Surface water|1|Metals|HNO3 to pH < 2|Kim Lee", QString::fromUtf8("Surface water|4|Anions|cool to 4 °C|Kim Lee")}},
        {"no request: the run's analyses under its own medium",
         {"SO-1", QString("Soil"), {}},
         {"Soil|1|Metals|HNO3|Kim Lee", "Soil|2|VOC|HCl|Kim Lee", "Soil|3|pH|None|Kim Lee", "Soil|8|Metals|HNO3, cool|Kim Lee"}},
        {"a line that names no analysis is no request",
         {"SO-2", QString("Soil"), {request("", "9"), request(" ", "")}},
         {"Soil|1|Metals|HNO3|Kim Lee", "Soil|2|VOC|HCl|Kim Lee", "Soil|3|pH|None|Kim Lee", "Soil|8|Metals|HNO3, cool|Kim Lee"}},
        {"a medium not handed over is the run's",
         {"GW-9", std::nullopt, {request("VOC", "2")}},
         {"Groundwater|2|VOC|HCl|Kim Lee"}},
        {"a medium handed over empty (a sample the user may not open) stays empty",
         {"X-1", QString(), {}},
         {"|1|Metals|HNO3|Kim Lee", "|2|VOC|HCl|Kim Lee", "|3|pH|None|Kim Lee", "|8|Metals|HNO3, cool|Kim Lee"}},
        {"its own people, not the run's",
         {"SO-3", QString("Soil"), {request("pH", "3")}, std::nullopt, std::nullopt, QStringList{people, "A B, Jr."}},
         {"Soil|3|pH|None|" + people + "; A B, Jr."}},
        {"people handed over empty (the record names none) stay empty",
         {"SO-4", QString("Soil"), {request("pH", "3")}, std::nullopt, std::nullopt, QStringList()},
         {"Soil|3|pH|None|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Label> labels = runLabels(v, {"NEW-1"}, {c.sample});
        ASSERT_EQ(labels.size(), 4u + c.labels.size());
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(labels[k].sample, "NEW-1");
            EXPECT_EQ(labelMedia(v, labels[k]), "Groundwater");
            EXPECT_EQ(labelAnalysis(v, labels[k]).analysis, v.analyses[qsizetype(k)]);
            EXPECT_EQ(labelAnalysis(v, labels[k]).preservative, v.preservatives[qsizetype(k)]);
        }
        QStringList got;
        for (size_t k = 4; k < labels.size(); ++k) {
            const Label& l = labels[k];
            EXPECT_EQ(l.sample, c.sample.name);
            const LabelAnalysis a = labelAnalysis(v, l);
            got << labelMedia(v, l) + "|" + a.sequence + "|" + a.analysis + "|" + a.preservative + "|" +
                       peopleText(labelPersonnel(v, l));
            EXPECT_EQ(labelQrText(v, l), "Company: Acme FieldPrj: PRJ-0123456789ABCDEFSample: " + c.sample.name +
                                             "Date: 12/14/2026Media: " + labelMedia(v, l) + "Seq: " + a.sequence +
                                             "Analyses: " + a.analysis + "Pres: " + a.preservative +
                                             "Personnel: " + peopleText(labelPersonnel(v, l)));
        }
        EXPECT_EQ(got, c.labels);
    }
    // The dialog's lists by position: a sample past their end is the run's.
    const auto existing = existingLabelSamples({"A", "B"}, {.media = {"Soil"},
                                                            .requests = {{request("pH", "3")}},
                                                            .dates = {""},
                                                            .times = {"10:30 AM"},
                                                            .personnel = {{"Ana Ruiz", "A B, Jr."}},
                                                            .preservatives = {{"HCl"}}});
    ASSERT_EQ(existing.size(), 2u);
    EXPECT_EQ(existing[0].media, QString("Soil"));
    EXPECT_EQ(existing[0].requests.size(), 1u);
    EXPECT_EQ(existing[0].date, QString(""));  // handed over empty: none, not the run's
    EXPECT_EQ(existing[0].time, QString("10:30 AM"));
    EXPECT_EQ(existing[0].personnel, (QStringList{"Ana Ruiz", "A B, Jr."}));
    EXPECT_EQ(existing[0].preservatives, QStringList{"HCl"});
    EXPECT_FALSE(existing[1].media.has_value());
    EXPECT_TRUE(existing[1].requests.empty());
    EXPECT_FALSE(existing[1].date.has_value());
    EXPECT_FALSE(existing[1].personnel.has_value());
    EXPECT_TRUE(existing[1].preservatives.isEmpty());
}

// An existing sample collected on a day of its own carries that date on its
// labels and in their QR codes; one without a date carries none (never the
// run's). A form that states the date once for its page starts a new page
// where it changes.
TEST(Labels, ExistingSamplesCarryTheirOwnCollectionDate)
{
    Store s;
    QTemporaryDir dir;
    const LabelValues v = labelValues(1);  // 12/14/2026
    const auto existing = existingLabelSamples({"SW-1", "SO-1", "RK-1"},
                                               {.media = {"Surface water", "Soil", "Rock"},
                                                .requests = {{request("Anions", "2")}, {}, {}},
                                                .dates = {"2026-12-15", "", "2026-12-15"}});
    EXPECT_EQ(existing[0].date, QString("2026-12-15"));
    EXPECT_EQ(existing[1].date, QString(""));
    const std::vector<Label> labels = runLabels(v, {"GW-1"}, existing);
    ASSERT_EQ(labels.size(), 4u);
    QStringList dates;
    for (const Label& l : labels) {
        dates << labelDate(v, l);
        EXPECT_TRUE(labelQrText(v, l).contains("Date: " + labelDate(v, l) + "Media: ")) << labelQrText(v, l).toStdString();
    }
    EXPECT_EQ(dates, (QStringList{"12/14/2026", "2026-12-15", "", "2026-12-15"}));

    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("own.docx");
    const RunResult own = createLabelPagesOf(s.labels(false), v, LabelOptions{}, labels, out);
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    office::WordDocument d;
    d.load(own.savedFiles[0]);
    const QRegularExpression order("GW-1\n.*12/14/2026.*SW-1\n.*2026-12-15.*SO-1\n.*RK-1\n.*2026-12-15",
                                   QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(order.match(d.text()).hasMatch()) << d.text().toStdString();
    EXPECT_EQ(d.text().count("12/14/2026"), 1) << "the run's date on the new sample's label only";
    EXPECT_FALSE(d.text().contains("Date1"));

    const QString perPage = test::makeDocx(dir.filePath("page.docx"),
                                           {"Taken: Date1", "Sample1 SampleMedia1", "Sample2 SampleMedia1",
                                            "Sample3 SampleMedia1", "Sample4 SampleMedia1"});
    out.saveFile = dir.filePath("page-out.docx");
    const RunResult paged = createLabelPagesOf(perPage, v, LabelOptions{}, labels, out);
    ASSERT_TRUE(paged.ok) << paged.error.toStdString();
    QStringList pages;
    for (const QString& f : paged.savedFiles) {
        office::WordDocument page;
        page.load(f);
        pages << page.text().trimmed().replace('\n', ';');
    }
    EXPECT_EQ(pages, (QStringList{"Taken: 12/14/2026;GW-1 Groundwater", "Taken: 2026-12-15;SW-1 Surface water",
                                  "Taken: ;SO-1 Soil", "Taken: 2026-12-15;RK-1 Rock"}));
}

// Each label of the shipped forms has its own place for the medium and gets
// its own; a form that states the medium once for its page starts a new
// page where the medium changes.
TEST(Labels, EachLabelStandsUnderItsOwnMedium)
{
    Store s;
    QTemporaryDir dir;
    const LabelValues v = labelValues(1);  // Groundwater, Metals
    const std::vector<Label> labels =
        runLabels(v, {"GW-1", "GW-2"}, {{"SO-1", QString("Soil"), {}}, {"SW-1", QString("Surface water"), {}}});
    ASSERT_EQ(labels.size(), 4u);
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("own.docx");
    const RunResult own = createLabelPagesOf(s.labels(false), v, LabelOptions{}, labels, out);
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    ASSERT_EQ(own.savedFiles.size(), 1);
    office::WordDocument d;
    d.load(own.savedFiles[0]);
    // The medium stands on each label after its sample name, in label order.
    const QString text = d.text();
    const QRegularExpression order("GW-1\n.*Groundwater.*GW-2\n.*Groundwater.*SO-1\n.*Soil.*SW-1\n.*Surface water",
                                   QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(order.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(text.count("Groundwater"), 2);
    EXPECT_FALSE(text.contains("SampleMedia1"));

    const QString perPage = test::makeDocx(dir.filePath("page.docx"),
                                           {"Medium: SampleMedia1", "Sample1 Analyses1", "Sample2 Analyses2",
                                            "Sample3 Analyses3"});
    out.saveFile = dir.filePath("page-out.docx");
    const RunResult paged = createLabelPagesOf(perPage, v, LabelOptions{}, labels, out);
    ASSERT_TRUE(paged.ok) << paged.error.toStdString();
    ASSERT_EQ(paged.savedFiles.size(), 3);
    const struct {
        const char* medium;
        QStringList samples;
    } pages[] = {{"Groundwater", {"GW-1", "GW-2"}}, {"Soil", {"SO-1"}}, {"Surface water", {"SW-1"}}};
    for (int p = 0; p < 3; ++p) {
        office::WordDocument page;
        page.load(paged.savedFiles[p]);
        const QString t = page.text();
        EXPECT_TRUE(t.startsWith(QString("Medium: ") + pages[p].medium + "\n")) << t.toStdString();
        for (const QString& name : pages[p].samples) EXPECT_TRUE(t.contains(name + " Metals")) << t.toStdString();
        EXPECT_EQ(t.count("Metals"), pages[p].samples.size()) << t.toStdString();
    }
}

TEST(Labels, SlotsFillPageByPageAndClearTheRest)
{
    Store s;
    QTemporaryDir dir;
    // Prefix "Sample", start 5: slot 5 must not find the value written in slot 2.
    const QStringList names = runSampleNames({"Sample", false, true, 5, 2}, {"N", "S"}, {});
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("labels.docx");
    const RunResult r = createLabelPages(s.labels(false), labelValues(3), LabelOptions{}, names, out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.savedFiles, (QStringList{dir.filePath("labels.docx"), dir.filePath("labels1.docx")}));
    office::WordDocument p1, p2;
    p1.load(r.savedFiles[0]);
    p2.load(r.savedFiles[1]);
    const QString t1 = p1.text(), t2 = p2.text();
    EXPECT_EQ(t1.count("Sample5\n"), 3);
    EXPECT_EQ(t1.count("Sample6\n"), 3);
    EXPECT_EQ(t1.count("Sample7\n"), 3);
    EXPECT_EQ(t1.count("Sample8\n"), 1);
    EXPECT_EQ(t2.count("Sample8\n"), 2);
    EXPECT_FALSE(t2.contains("Sample3")) << "cleared places carry no token";
    EXPECT_FALSE(t2.contains("Analyses3"));
    EXPECT_TRUE(t1.contains("Acme Field\nPRJ-0123456789AB\n"));
    // The eight places no label takes on the last page are blank: the page
    // values and captions stand on its two labels only.
    EXPECT_EQ(t2.count("Acme Field"), 2);
    EXPECT_EQ(t2.count("Seq:"), 2);
    EXPECT_EQ(t2.count("Groundwater"), 2);
    EXPECT_EQ(t2.count("Kim Lee"), 2);
    EXPECT_EQ(t1.count("Acme Field"), 10);

    // A template without Sample1 stops the run with a message.
    const QString bad = test::makeDocx(dir.filePath("bad.docx"), {"Sample2 Sequence2"});
    const RunResult stopped = createLabelPages(bad, labelValues(1), LabelOptions{}, {"A"}, out);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.error.contains("Sample1"));

    // Existing numbered pages are refused before anything is written.
    const RunResult refused = createLabelPages(s.labels(false), labelValues(3), LabelOptions{}, names, out);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("labels1.docx"));
}

// A run of no label (no analysis, and no existing sample that requests
// one) writes nothing: an earlier set under the chosen name, its further
// pages confirmed for replacing, stays as it was, and nothing is printed.
// The count tells the dialog so before it asks anything.
TEST(Labels, ARunOfNoLabelWritesNothingAndReplacesNoSet)
{
    Store s;
    QTemporaryDir dir;
    const QString chosen = dir.filePath("set.docx");
    QStringList before;
    for (int p = 0; p < 21; ++p) {
        before << (p == 0 ? chosen : numberedFileName(chosen, kLabelExtension, p));
        QFile f(before.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier page");
    }
    const LabelValues v = labelValues(0);
    SAMPLESPACE::SLabResultID none;  // a request line that names no analysis
    none.Sequence = "1";
    const std::vector<ExistingLabelSample> existing{{"OLD-1", QString("Soil"), {none}}};
    EXPECT_EQ(runLabelCount(v, 2, existing), 0u);
    EXPECT_EQ(runLabelCount(labelValues(2), 2, existing), 6u);
    EXPECT_EQ(runLabelCount(v, 2, {{"OLD-2", QString("Soil"), {request("pH", "3")}}}), 1u);
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save);
        int printed = 0;
        PageOutput out;
        out.saveToFile = save;
        out.saveFile = chosen;
        out.replacing = earlierSetPages(chosen, kLabelExtension);
        out.print = [&](const QStringList&, int, QString*) { return ++printed > 0; };
        const RunResult r = createLabelPagesOf(s.labels(false), v, LabelOptions{}, runLabels(v, {"MW-1", "MW-2"}, existing), out);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, noLabelsText());
        EXPECT_EQ(r.pages, 0);
        EXPECT_EQ(printed, 0);
        EXPECT_TRUE(r.savedFiles.isEmpty());
        EXPECT_TRUE(runKeepsDialogOpen(r));
        QStringList now;
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) now << dir.filePath(f);
        QStringList sorted = before;
        sorted.sort();
        EXPECT_EQ(now, sorted);
        QFile first(chosen);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "earlier page");
    }
    EXPECT_EQ(noLabelsText(false), "There is no label to make: the run has no sample. Nothing was printed or saved.");
}

// People on a label's lines: whole people each, one a line or as many as
// the width holds, a line ending in the separator when another follows, and
// those not shown counted on the last line.
TEST(LabelFit, PeopleOnLines)
{
    const QStringList crew{"Kim Lee", "Ana Ruiz", "Bo Ray", "Li Wei"};
    const double two = office::textWidth(u"Kim Lee, Ana Ruiz,", 9) + 0.01;
    const struct {
        const char* what;
        QStringList people;
        int shown;
        bool packed;
        double width;
        QStringList lines;
    } cases[] = {
        {"one a line", crew, 4, false, 1000, {"Kim Lee,", "Ana Ruiz,", "Bo Ray,", "Li Wei"}},
        {"packed as the width holds", crew, 4, true, two, {"Kim Lee, Ana Ruiz,", "Bo Ray, Li Wei"}},
        {"two shown, the rest counted", crew, 2, false, 1000, {"Kim Lee,", "Ana Ruiz,", "and 2 more"}},
        {"none shown", crew, 0, true, 1000, {"and 4 more"}},
        {"a name with a comma", {"A B, Jr.", "C D, Jr."}, 2, true, 1000, {"A B, Jr.; C D, Jr."}},
        {"a name wider than the line stays whole on its own", {"Kim Lee", "Maximilian von Hohenzollern"}, 2, true, 60,
         {"Kim Lee,", "Maximilian von Hohenzollern"}},
        {"nobody", {}, 0, false, 1000, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peopleLabelLines(c.people, c.shown, c.packed, c.width, 9, false), c.lines) << c.what;
    // The text before the people takes room of their first line.
    EXPECT_EQ(peopleLabelLines(crew, 4, true, two, 9, false, "By: "),
              (QStringList{"Kim Lee,", "Ana Ruiz, Bo Ray,", "Li Wei"}));
}

// A label's text fitted into its box: as it stands when it fits; smaller,
// down to the readable floor, a person a line; then several on a line; then,
// at the floor, the people the lines hold, the rest left off and counted;
// a box too small for its other text too says so. A box that grows with its
// text, or holds no people, keeps them as they are.
TEST(LabelFit, SmallerThenPackedThenLeftOffAndCounted)
{
    using Box = office::WordDocument::TextBox;
    const QChar mark(kPeopleMark);
    const auto box = [&](double height, bool withPeople = true) {
        Box b;
        b.id = 3;
        b.width = 200;
        b.height = height;
        b.paragraphs.resize(3);
        b.paragraphs[0].text = "MW-1";
        b.paragraphs[0].size = 11;
        b.paragraphs[0].bold = true;
        b.paragraphs[1].text = "Acme Field";
        b.paragraphs[1].size = 9;
        b.paragraphs[2].text = withPeople ? QString("By: ") + mark : QString("-");
        b.paragraphs[2].size = 9;
        return b;
    };
    // The height of the box's text at a body size with lines of people.
    const auto needed = [](double body, int peopleLines) {
        const double name = office::WordDocument::scaledSize(11, body / 9);
        return office::lineHeight(name) + (1 + peopleLines) * office::lineHeight(body);
    };
    QStringList six;
    for (const char* p : {"Kim Lee", "Ana Ruiz", "Bo Ray", "Li Wei", "Eva Berg", "Tom Oduya"}) six << p;
    QStringList many;
    for (int i = 1; i <= 60; ++i) many << QString("P%1 Q").arg(i);

    const LabelFit asIs = fitLabel(box(needed(9, 6)), six);
    EXPECT_EQ(asIs.scale, 1);
    EXPECT_EQ(asIs.people, peopleLines(six));
    EXPECT_TRUE(asIs.leftOff.isEmpty());
    EXPECT_FALSE(asIs.textCut);

    const LabelFit smaller = fitLabel(box(needed(8, 6)), six);
    EXPECT_DOUBLE_EQ(smaller.scale, 8.0 / 9);
    EXPECT_EQ(smaller.people, peopleLines(six));

    // At the floor a person a line needs 60 lines; several on a line fit.
    const LabelFit packed = fitLabel(box(needed(6, 10)), many);
    EXPECT_TRUE(packed.leftOff.isEmpty());
    EXPECT_LT(packed.people.count(u'\n'), 10);
    EXPECT_EQ(packed.people.split(QRegularExpression("[,\\n] ?"), Qt::SkipEmptyParts), many);

    const LabelFit cut = fitLabel(box(needed(6, 2)), many);
    EXPECT_DOUBLE_EQ(cut.scale, 6.0 / 9);
    ASSERT_FALSE(cut.leftOff.isEmpty());
    EXPECT_EQ(cut.leftOff, many.mid(many.size() - cut.leftOff.size()));
    EXPECT_TRUE(cut.people.endsWith(QString("and %1 more").arg(cut.leftOff.size()))) << cut.people.toStdString();
    EXPECT_EQ(cut.people.count(u'\n'), 1);
    EXPECT_FALSE(cut.textCut);

    const LabelFit tiny = fitLabel(box(5), six);
    EXPECT_TRUE(tiny.textCut);
    EXPECT_EQ(tiny.leftOff, six);

    const LabelFit grows = fitLabel(box(0), many);
    EXPECT_EQ(grows.scale, 1);
    EXPECT_EQ(grows.people, peopleLines(many));

    const LabelFit noPeople = fitLabel(box(needed(9, 1), false), six);
    EXPECT_EQ(noPeople.scale, 1);
    EXPECT_TRUE(noPeople.leftOff.isEmpty());
    EXPECT_TRUE(noPeople.people.isEmpty());
}

// What labels leave off is told label by label, labels that leave off the
// same people together: the first five labels named, the first ten people,
// each group counted.
TEST(Labels, ShortfallsAreToldByLabelAndPerson)
{
    QStringList crew;
    for (int i = 1; i <= 14; ++i) crew << QString("W%1").arg(i);
    std::vector<LabelShortfall> same;
    for (int i = 1; i <= 7; ++i) same.push_back({QString("MW-%1 (Seq 1)").arg(i), crew.mid(2), false});
    const QString v = QString::number(kQrMaxVersion);
    const struct {
        const char* what;
        std::vector<LabelShortfall> shortfalls;
        QString told;  // after the heading
    } cases[] = {
        {"one label, one person with a comma", {{"MW-1 (Seq 1)", {"A B, Jr."}, false}},
         "The label MW-1 (Seq 1) cannot hold this person: A B, Jr., even in the smallest readable size (6 pt).\n\n"
         "A label that leaves people off counts them on its last line (MW-1 (Seq 1): \"and 1 more\")."},
        {"labels leaving off the same, together", same,
         "The 7 labels MW-1 (Seq 1), MW-2 (Seq 1), MW-3 (Seq 1), MW-4 (Seq 1), MW-5 (Seq 1) and 2 more cannot hold "
         "these 12 people: W3, W4, W5, W6, W7, W8, W9, W10, W11, W12 and 2 more, even in the smallest readable size "
         "(6 pt).\n\nA label that leaves people off counts them on its last line (MW-1 (Seq 1): \"and 12 more\")."},
        {"text cut, with and without people",
         {{"S-1", {"Kim Lee", "Ana Ruiz"}, true}, {"S-2", {}, true}},
         "The label S-1 cannot hold these 2 people: Kim Lee, Ana Ruiz, nor all of the rest of the text, which is cut "
         "off, even in the smallest readable size (6 pt).\n\nThe label S-2 cannot hold all of the rest of the text, "
         "which is cut off, even in the smallest readable size (6 pt).\n\nA label that leaves people off counts them "
         "on its last line (S-1: \"and 2 more\")."},
        {"QR codes that hold fewer people, or only their count and the text cut",
         {{"A (Seq 1)", {}, false, 9, 22, false}, {"B (Seq 1)", {}, false, 9, 22, false},
          {"C", {"X Y"}, false, 0, 40, true}},
         "The 2 labels A (Seq 1), B (Seq 1) have QR codes too small for all of their text (the largest that a "
         "label's square holds read at 300 dpi, version " + v + "): each holds the first 9 of the 22 people and "
         "counts the rest (\"and 13 more\").\n\nThe label C cannot hold this person: X Y, even in the smallest "
         "readable size (6 pt). Its QR code is too small for all of its text (the largest that a label's square "
         "holds read at 300 dpi, version " + v + "): it holds no name of the 40 people, only their count (\"40 people\"), and its text only "
         "up to where the code is full.\n\nA label that leaves people off counts them on its last line (C: \"and 1 "
         "more\")."},
    };
    // Built without a word from Qt on standard error.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { warnings << m; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labelShortfallText(c.shortfalls).toStdString(),
                  (QString::number(c.shortfalls.size()) + " label(s) cannot hold all they carry:\n\n" + c.told)
                      .toStdString());
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
}

// Forms that would take gigabytes to fill are refused with the form's own
// message, and nothing is written: a label form of more texts than a form
// holds (100,001 runs of "Sample1"), and a workbook whose one shared text
// holds CompanyName 20,000 times, filled with a long company name.
TEST(Documents, FormsTooLargeToFillAreRefusedWithTheFormsMessage)
{
    QTemporaryDir dir;
    QString runs = "Sample1";
    for (std::size_t i = 0; i < office::WordDocument::kMaxTexts; ++i) runs += "| Sample1";
    const QString labels = test::makeDocx(dir.filePath("many.docx"), {runs});
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("labels.docx");
    const RunResult l = createLabelPages(labels, labelValues(1), LabelOptions{}, {"A"}, out);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.error.toStdString(),
              "The label form cannot be read: The document is too large: its text is made of more than 100000 pieces");
    EXPECT_TRUE(l.savedFiles.isEmpty());
    EXPECT_FALSE(QFile::exists(out.saveFile));

    QString repeated;
    for (int i = 0; i < 20000; ++i) repeated += "CompanyName ";
    const QString coc = test::makeXlsx(dir.filePath("many.xlsx"), {repeated, repeated});
    CocValues v = cocValues();
    v.companyName = QString(10000, u'A');  // 200 million characters a cell
    out.saveFile = dir.filePath("coc.xlsx");
    const RunResult c = createCocPages(coc, v, CocOptions{}, {"S1"}, out);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error.toStdString(), "The chain-of-custody form cannot be read: the values filled in would make its "
                                     "text larger than a form may be (128 MB). Nothing was saved: " +
                                         QDir::toNativeSeparators(out.saveFile).toStdString() +
                                         " was not made, and no page of the set was written.");
    EXPECT_TRUE(c.savedFiles.isEmpty());
    EXPECT_FALSE(QFile::exists(out.saveFile));
}

// A label's QR code is as large as its text needs, up to the largest its
// square carries legibly; beyond that it holds the first people and counts
// the rest, or (a text that not even that fits) the text cut, and the run
// tells it before anything is written. Every label has its code.
TEST(Labels, QrCodesGrowWithTheCrewAndWhatTheyCannotHoldIsToldFirst)
{
    Store s;
    QTemporaryDir dir;
    LabelValues v = labelValues(2);
    QStringList crew;
    for (int i = 1; i <= 40; ++i) crew << QString::fromUtf8("Probennehmerin%1 Müller").arg(i);
    LabelOptions o;
    o.barcodes = true;
    const auto codeOf = [&](const QStringList& people) {
        v.personnel = people;
        return labelQrCode(v, labelList({"A"}, 2)[0]);
    };
    // Ten people need more than version 12, which the square still carries.
    const LabelCode ten = codeOf(crew.mid(0, 10));
    ASSERT_TRUE(ten.whole());
    EXPECT_EQ(ten.text, labelQrText(v, labelList({"A"}, 2)[0]));
    EXPECT_GT(qr::encode(ten.text)->version, 12);
    const LabelCode forty = codeOf(crew);
    ASSERT_GT(forty.peopleShown, 0);
    EXPECT_FALSE(forty.cut);
    EXPECT_EQ(forty.people, 40);
    EXPECT_TRUE(forty.text.endsWith(QString::fromUtf8("Probennehmerin%1 Müller and %2 more")
                                        .arg(forty.peopleShown)
                                        .arg(40 - forty.peopleShown)));
    EXPECT_LE(qr::encode(forty.text)->version, kQrMaxVersion);
    // One person more would not fit: the code names as many as it holds.
    const QString more = forty.text;
    EXPECT_FALSE(qr::encode(QString(more).replace(QString(" and %1 more").arg(40 - forty.peopleShown),
                                                  QString::fromUtf8(", Probennehmerin%1 Müller and %2 more")
                                                      .arg(forty.peopleShown + 1)
                                                      .arg(39 - forty.peopleShown)),
                            kQrMaxVersion));

    // Told before the run, in the question of the people left off.
    const std::vector<Label> labels = labelList({"A"}, 2);
    const std::vector<LabelShortfall> told = labelShortfalls(s.labels(true), v, o, labels);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].codePeopleShown, forty.peopleShown);
    EXPECT_EQ(told[0].codePeople, 40);
    EXPECT_TRUE(labelShortfallText(told).contains(
        QString("holds the first %1 of the 40 people and counts the rest").arg(forty.peopleShown)));
    EXPECT_TRUE(labelShortfalls(s.labels(false), v, LabelOptions{}, labels).empty()) << "no code, nothing told";

    // A text no code holds even with the people counted: cut, and told.
    v.analyses[1] = QString(500, 'x');
    const LabelCode cut = labelQrCode(v, labelList({"A"}, 2)[1]);
    EXPECT_TRUE(cut.cut);
    EXPECT_TRUE(qr::encode(cut.text, kQrMaxVersion));
    EXPECT_TRUE(labelQrText(v, labelList({"A"}, 2)[1]).startsWith(cut.text.left(100)));
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("l.docx");
    const RunResult r = createLabelPages(s.labels(true), v, o, {"A"}, out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join("\n").toStdString();
    office::WordDocument d;
    d.load(r.savedFiles[0]);
    EXPECT_FALSE(d.text().contains("Barcode"));
    QTemporaryDir work;
    const QList<QByteArray> codes = test::documentQrCodes(r.savedFiles[0], work.path());
    if (!test::tool("zbarimg").isEmpty()) {
        ASSERT_EQ(codes.size(), 2);
        EXPECT_EQ(QString::fromUtf8(codes[0]), forty.text);
        EXPECT_EQ(QString::fromUtf8(codes[1]), cut.text);
    }
}

// LibreOffice opens what the program writes: the workbook's text shows every
// value and no token, and each QR code of the labels scans to its label's text.
TEST(DocumentsRendered, WorkbookTextAndLabelCodes)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty() || test::tool("zbarimg").isEmpty() ||
        test::tool("pdftoppm").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice), pdftotext/pdftoppm (poppler-utils) or zbarimg (zbar-tools) is missing";
    Store s;
    QTemporaryDir dir;
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("coc.xlsx");
    CocOptions o;
    o.time = true;
    const RunResult coc = createCocPages(s.coc(), cocValues(), o, {"MW-North-1", "MW-North-2"}, out);
    ASSERT_TRUE(coc.ok) << coc.error.toStdString();
    const QString pdf = test::toPdf(coc.savedFiles[0], dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = test::pdfText(pdf);
    for (const char* v : {"Acme Field", "Kim Lee", "1 Main St, Unit 2", "Springfield", "97477", "555-0100",
                          "kim@acme.test", "PRJ-42", "Creek", "North bank", "Kim Lee, Ana Ruiz", "Metals", "VOC",
                          "MW-North-1", "MW-North-2", "Groundwater", "12/14/2026", "9:05 AM", "Page 1 of 1",
                          "Best Lab", "9 Lab Rd", "in@bestlab.test"})
        EXPECT_TRUE(text.contains(v)) << v;
    const QRegularExpression token(
        "CompanyName|ContactName1|Street1|City1|State1|Country1|PostalCode1|PhoneNumber1|FaxNumber1|Email1|"
        "ProjectID1|ProjectName1|Location1|Personnel1|Page[12]\\b|Analyses\\d\\d|Sample\\d\\d|Media\\d\\d|Date\\d\\d|"
        "Time\\d\\d|c\\d{4}|Lab(Name|Street|City|State|Country|PostalCode|PhoneNumber|FaxNumber|Email)",
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(token.match(text).hasMatch()) << "left: " << token.match(text).captured().toStdString();
    EXPECT_EQ(text.count(QRegularExpression("\\bX\\b")), 6);

    LabelValues v = labelValues(3);
    LabelOptions lo;
    lo.barcodes = true;
    out.saveFile = dir.filePath("labels.docx");
    const QStringList names{"MW-1", "MW-2", "MW-3", "MW-4"};
    const RunResult labels = createLabelPages(s.labels(true), v, lo, names, out);
    ASSERT_TRUE(labels.ok) << labels.error.toStdString();
    ASSERT_EQ(labels.savedFiles.size(), 2);
    QStringList codes;
    for (const QString& page : labels.savedFiles) {
        QTemporaryDir work;
        const QString p = test::toPdf(page, work.path());
        ASSERT_FALSE(p.isEmpty());
        codes += test::pdfQrCodes(p, work.path());
    }
    QStringList expected;
    for (const Label& l : labelList(names, 3)) expected << labelQrText(v, l);
    codes.sort();
    expected.sort();
    EXPECT_EQ(codes, expected);
}

namespace {
// The words of value that do not stand whole in text: a cell that cuts its
// value shows a word cut short, or none at all. Split at blanks, and with
// hyphensBreak after hyphens too (where a line may break).
QStringList wordsNotWhole(const QString& text, const QString& value, bool hyphensBreak = false)
{
    QStringList missing;
    QString v = value;
    if (hyphensBreak) v.replace(u'-', QString("- "));
    for (const QString& word : v.split(' ', Qt::SkipEmptyParts)) {
        // A piece up to a hyphen may go on in the word after it.
        const QRegularExpression whole("(?<![\\w(])" + QRegularExpression::escape(word) +
                                           (word.endsWith(u'-') && hyphensBreak ? "" : "(?![\\w)])"),
                                       QRegularExpression::UseUnicodePropertiesOption);
        if (!whole.match(text).hasMatch()) missing << word;
    }
    return missing;
}

bool wordsWhole(const QString& text, const QString& value) { return wordsNotWhole(text, value).isEmpty(); }
}  // namespace

// Each shipped form holds the longest values of the lists whole, as
// LibreOffice prints it: the media (none abbreviated), the analyses of the
// starter lists, a company and the personnel of a field team.
TEST(DocumentsRendered, ShippedFormsHoldTheLongestValuesOfTheLists)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext (poppler-utils) is missing";
    Store s;
    QTemporaryDir dir;
    const QStringList media{"Surface water", "Groundwater", "Biological", "Fluid", "Solid", "Other", "Rock", "Soil",
                            "Air"};
    // The longest analyses of the starter lists, and a long one-word name.
    const QStringList analyses{"Total petroleum hydrocarbons", "Specific conductance", "Tetrachloroethene",
                               "Xylenes (total)", "Benzo(a)pyrene", "Dissolved oxygen"};
    const QString company = QString::fromUtf8("Hydro & Söhne Umweltlabor GmbH");
    // A name wider than a label's line among them: it breaks between its
    // words, on every label form.
    const QStringList people{
        QString::fromUtf8("Anna-Katharina Wöllenstein"), QString::fromUtf8("Krzysztof Brzęczyszczykiewicz"),
        QString::fromUtf8("Maximilian Theodor Wilhelmina von Hohenzollern-Sigmaringen Brandenburg")};
    const QString personnel = people.join(", ");
    const QString sample = QString::fromUtf8("Bachlauf süd SW-2-KW51-1");

    CocValues v = cocValues();
    v.companyName = company;
    v.personnel = people;
    v.labName = "Hand delivery by field team";
    v.analyses = analyses;
    v.sampleDate = "2026-12-16";
    v.timeText = "12:00 PM";
    QStringList rows{sample};
    for (const QString& m : media) v.rowMedia.push_back(CocMedium{m, {}});
    for (int i = 1; i < media.size(); ++i) rows << QString("MW-%1").arg(i);
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("coc.xlsx");
    CocOptions o;
    o.time = true;
    const RunResult coc = createCocPages(s.coc(), v, o, rows, out);
    ASSERT_TRUE(coc.ok) << coc.error.toStdString();
    const QString pdf = test::toPdf(coc.savedFiles[0], dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = test::pdfText(pdf);
    // A row's cells each on one line; the analysis captions may wrap.
    for (const QString& m : media) EXPECT_TRUE(wordsWhole(text, m)) << m.toStdString() << "\n" << text.toStdString();
    for (const QString& whole : {sample, QString("2026-12-16"), QString("12:00 PM"), company, v.labName})
        EXPECT_TRUE(text.contains(whole)) << whole.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(wordsNotWhole(text, personnel, true), QStringList()) << text.toStdString();
    for (const QString& a : analyses) EXPECT_TRUE(wordsWhole(text, a)) << a.toStdString() << "\n" << text.toStdString();

    // Every label form, with and without QR codes.
    LabelValues lv;
    lv.companyName = company;
    lv.projectID = "PRJ-0123456789ABCDEF";
    lv.media = "Surface water";
    lv.sampleDate = "2026-12-16";
    lv.personnel = people;
    lv.sequences = {"12"};
    lv.analyses = {analyses[0]};
    lv.preservatives = {"HCl to pH < 2, cool to 4 °C"};
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    int checked = 0;
    for (const QString& paper : kPaperSizes) {
        for (const QString& form : forms.forPaper(paper)) {
            for (const bool barcodes : {false, true}) {
                SCOPED_TRACE((paper + " " + form + (barcodes ? " with codes" : "")).toStdString());
                LabelOptions lo;
                lo.barcodes = barcodes;
                out.saveFile = dir.filePath(QString("%1-%2-%3.docx").arg(paper).arg(checked).arg(barcodes));
                const RunResult r = createLabelPages(labelTemplate(labelsFolder(s.dir.path()), paper, form, barcodes,
                                                                   nullptr),
                                                     lv, lo, {sample}, out);
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                QTemporaryDir work;
                const QString labelPdf = test::toPdf(r.savedFiles[0], work.path());
                ASSERT_FALSE(labelPdf.isEmpty());
                const QString t = test::pdfText(labelPdf);
                for (const QString& value : {sample, company, lv.media, lv.analyses[0], lv.preservatives[0],
                                             QString("PRJ-0123456789AB"), lv.sampleDate})
                    EXPECT_TRUE(wordsWhole(t, value)) << value.toStdString() << "\n" << t.toStdString();
                EXPECT_EQ(wordsNotWhole(t, personnel, true), QStringList()) << t.toStdString();
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 6);
}

// Every person a page names and every medium of its rows is on paper, as
// LibreOffice prints the shipped workbook: "Sampled by:" with a name of 70
// characters among the people of three rows grows to the lines it needs,
// and a medium of 21 letters stands whole in its column, a longer one
// wrapped between its words.
TEST(DocumentsRendered, EveryPersonAndMediumOfAPageIsOnPaper)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext (poppler-utils) is missing";
    Store s;
    QTemporaryDir dir;
    const QString longName =
        QString::fromUtf8("Maximilian Theodor Wilhelmina von Hohenzollern-Sigmaringen Brandenburg");  // 70
    ASSERT_EQ(longName.size(), 70);
    const QStringList people{"Kim Lee", "Ana Ruiz", QString::fromUtf8("Krzysztof Brzęczyszczykiewicz"),
                             QString::fromUtf8("Anna-Katharina Wöllenstein"), longName, "Tom Oduya"};
    const QStringList media{"Interstitialporewater", "Leachate from landfill cell 4 (composite)"};
    // Two people whose last names end in ", Jr.": each stays one person.
    const QStringList juniors{"A B, Jr.", "C D, Jr."};

    CocValues v = cocValues();
    v.personnel = people.mid(0, 2);
    QStringList rows{"MW-1", "MW-2", "MW-3", "MW-4"};
    v.rowPersonnel = {std::nullopt, people.mid(2, 2), people.mid(4), juniors};
    v.rowMedia = {std::nullopt, CocMedium{media[0], {}}, CocMedium{media[1], {}}};
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("coc.xlsx");
    const RunResult coc = createCocPages(s.coc(), v, CocOptions{}, rows, out);
    ASSERT_TRUE(coc.ok) << coc.error.toStdString();
    const QString pdf = test::toPdf(coc.savedFiles[0], dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = test::pdfText(pdf);
    for (const QString& value : people + media)
        EXPECT_EQ(wordsNotWhole(text, value, true), QStringList()) << value.toStdString() << "\n" << text.toStdString();
    // "Sampled by:" names everyone apart by "; ", the second "Jr." no repeat.
    const QString sampledBy = test::textInBox(test::pdfWords(pdf), 0, QRectF(0, 0, 2000, 2000));
    EXPECT_TRUE(sampledBy.simplified().contains("Tom Oduya; A B, Jr.; C D, Jr.")) << sampledBy.toStdString();
}

// Every person of every label of the six shipped label forms is on paper,
// whole, as LibreOffice prints it, or told before the run as left off: a
// new sample's five people (two names of 70 characters), an existing
// sample's six (two of them "A B, Jr." and "C D, Jr."), another's 22, and
// a crew of 150 that no label holds. A
// person stands on a line of their own where the label holds it so, never
// broken inside a name that fits a line; a label that leaves people off
// counts them on its last line. Each label's date stands whole on one line
// beside a medium long enough to break it at its hyphens, the existing
// samples' labels carry the preservative of their analysis, and each QR code
// carries everyone (a text too long for a code is told).
TEST(DocumentsRendered, EveryPersonOfEveryLabelFormIsOnPaperOrTold)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty() || test::tool("zbarimg").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice), pdftotext (poppler-utils) or zbarimg (zbar-tools) is missing";
    Store s;
    const QString l70a = QString::fromUtf8("Maximilian Theodor Wilhelmina von Hohenzollern-Sigmaringen Brandenburg");
    const QString l70b = QString::fromUtf8("Anna-Katharina Wilhelmine Friederike von Waldburg-Zeil und Trauchbourg");
    ASSERT_EQ(l70a.size(), 70);
    ASSERT_EQ(l70b.size(), 70);
    const QStringList five{"Kim Lee", "Ana Ruiz", l70a, l70b, "Tom Oduya"};
    const QStringList six{"Kim Lee", "A B, Jr.", QString::fromUtf8("Zoë Straße-Öztürk"), "C D, Jr.", "Li Wei",
                          "Bo Ray"};
    QStringList twentyTwo, crew;
    for (int i = 1; i <= 22; ++i) twentyTwo << QString::fromUtf8("Probennehmerin%1 Müller").arg(i);
    for (int i = 1; i <= 150; ++i) crew << QString("Field Worker %1").arg(i);
    LabelValues v;
    v.companyName = QString::fromUtf8("Hydro & Söhne Umweltlabor GmbH");
    v.projectID = "PRJ-2026-07";
    // Beside it the date used to break at its hyphens ("2026-12-" / "14").
    v.media = "Grundwasser Brunnennnn (gefiltert)";
    v.sampleDate = "2026-12-14";
    v.personnel = five;
    v.sequences = {"1"};
    v.analyses = {"Total petroleum hydrocarbons"};
    v.preservatives = {QString::fromUtf8("HCl to pH < 2, cool to 4 °C")};
    SAMPLESPACE::SLabResultID tph;
    tph.Parameters = v.analyses[0];
    tph.Sequence = "1";
    const std::vector<Label> labels =
        runLabels(v, {"NEW-5"},
                  {{"OLD-6", v.media, {tph}, std::nullopt, std::nullopt, six},
                   {"OLD-22", v.media, {tph}, std::nullopt, std::nullopt, twentyTwo},
                   {"OLD-150", v.media, {tph}, std::nullopt, std::nullopt, crew}});
    ASSERT_EQ(labels.size(), 4u);

    // Every form's run first, then all their pages through LibreOffice at
    // once.
    struct Run {
        QString form, templ;
        bool barcodes = false;
        std::vector<LabelShortfall> told;
        RunResult result;
        qsizetype firstPage = 0;
    };
    std::vector<Run> runs;
    QTemporaryDir dir;
    QStringList pages;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const QString& paper : kPaperSizes)
        for (const QString& form : forms.forPaper(paper))
            for (const bool barcodes : {false, true}) {
                Run run{paper + " " + form + (barcodes ? " with codes" : ""),
                        labelTemplate(labelsFolder(s.dir.path()), paper, form, barcodes, nullptr), barcodes};
                LabelOptions o;
                o.barcodes = barcodes;
                run.told = labelShortfalls(run.templ, v, o, labels);
                PageOutput out;
                out.saveToFile = true;
                out.saveFile = dir.filePath(QString("run%1.docx").arg(runs.size()));
                run.result = createLabelPagesOf(run.templ, v, o, labels, out);
                ASSERT_TRUE(run.result.ok) << run.form.toStdString() << ": " << run.result.error.toStdString();
                run.firstPage = pages.size();
                pages += run.result.savedFiles;
                runs.push_back(run);
            }
    ASSERT_EQ(runs.size(), 6u);
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());

    int people = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.form.toStdString());
        const RunResult& r = run.result;
        const QList<QRectF> cells = test::labelCells(run.templ);
        ASSERT_FALSE(cells.isEmpty());
        // Each label as printed, found by its sample's name.
        QMap<QString, QPair<QString, QString>> printed;  // sample: text, its lines as they stand
        QStringList codes;
        for (qsizetype p = 0; p < r.savedFiles.size(); ++p) {
            const QList<test::PdfWord> words = test::pdfWords(pdfs[run.firstPage + p]);
            for (const QRectF& cell : cells) {
                const QString text = test::textInBox(words, 0, cell);
                const QString sample = text.section(u'\n', 0, 0);
                if (!sample.isEmpty()) printed[sample] = {text, test::textInBox(words, 0, cell, false)};
            }
            QTemporaryDir work;
            for (const QByteArray& code : test::documentQrCodes(r.savedFiles[p], work.path()))
                codes << QString::fromUtf8(code);
        }
        QStringList expectedCodes;
        for (const Label& l : labels) {
            SCOPED_TRACE(l.sample.toStdString());
            ASSERT_TRUE(printed.contains(l.sample));
            const auto& [text, lines] = printed[l.sample];
            QStringList leftOff;
            for (const LabelShortfall& t : run.told)
                if (t.label == labelName(v, l)) leftOff = t.leftOff;
            for (const QString& person : labelPersonnel(v, l)) {
                ++people;
                if (leftOff.contains(person)) {
                    EXPECT_FALSE(test::standsWhole(text, person)) << person.toStdString() << "\n" << text.toStdString();
                    continue;
                }
                EXPECT_TRUE(test::standsWhole(text, person)) << person.toStdString() << "\n" << text.toStdString();
                // A name a line holds stands on one.
                if (person.size() < 40) {
                    bool oneLine = false;
                    for (const QString& line : lines.split(u'\n')) oneLine = oneLine || test::standsWhole(line, person);
                    EXPECT_TRUE(oneLine) << person.toStdString() << "\n" << lines.toStdString();
                }
            }
            if (!leftOff.isEmpty())
                EXPECT_TRUE(lines.contains(QString("and %1 more").arg(leftOff.size()))) << lines.toStdString();
            EXPECT_TRUE(lines.contains("2026-12-14")) << lines.toStdString();
            EXPECT_TRUE(test::standsWhole(text, v.preservatives[0])) << text.toStdString();
            // Each code holds what the run told before it (labelQrCode).
            if (run.barcodes) expectedCodes << labelQrCode(v, l).text;
        }
        // Five, six and 22 people are whole on every form; a crew of 150 is
        // not, and is told.
        std::vector<LabelShortfall> leaving;
        for (const LabelShortfall& t : run.told) {
            if (!t.leftOff.isEmpty() || t.textCut) leaving.push_back(t);
            // A code told short is told on a form with codes only.
            EXPECT_TRUE(run.barcodes || !t.codeShort()) << t.label.toStdString();
        }
        ASSERT_EQ(leaving.size(), 1u);
        EXPECT_EQ(leaving[0].label, "OLD-150 (Seq 1)");
        EXPECT_FALSE(leaving[0].leftOff.isEmpty());
        EXPECT_FALSE(leaving[0].textCut);
        codes.sort();
        expectedCodes.sort();
        EXPECT_EQ(codes, expectedCodes);
    }
    EXPECT_EQ(people, 6 * 183);
}

// Right-to-left and CJK names stand at their label's fitted size, as
// LibreOffice prints every label form: crews of 2 and 10 Arabic and Hebrew
// names and of CJK names; no word of one line overprints a word of another
// line, and no word stands taller than the label's Latin words allow.
TEST(DocumentsRendered, EveryScriptAtTheLabelsFittedSize)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext (poppler-utils) is missing";
    Store s;
    const QStringList arabic{QString::fromUtf8("يوسف حداد"), QString::fromUtf8("مريم الخطيب"),
                             QString::fromUtf8("عمر الفاروق"), QString::fromUtf8("ليلى منصور"),
                             QString::fromUtf8("خالد بن سعيد")};
    const QStringList hebrew{QString::fromUtf8("דוד לוי"), QString::fromUtf8("מרים כהן"),
                             QString::fromUtf8("יוסף אברהם"), QString::fromUtf8("שרה גולדברג"),
                             QString::fromUtf8("אליהו מזרחי")};
    const QStringList cjk{QString::fromUtf8("王小明"), QString::fromUtf8("李华"), QString::fromUtf8("山田太郎"),
                          QString::fromUtf8("김민준"), QString::fromUtf8("陈静")};
    LabelValues v = labelValues(1);
    v.media = "Groundwater";
    v.sampleDate = "2026-12-16";
    const std::vector<std::pair<const char*, QStringList>> crews{
        {"2 right-to-left", {arabic[0], hebrew[0]}},
        {"10 right-to-left", arabic + hebrew},
        {"CJK", cjk}};
    QTemporaryDir dir;
    QStringList pages;
    struct Run {
        QString what, templ;
        qsizetype page;
    };
    std::vector<Run> runs;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const auto& [what, crew] : crews)
        for (const QString& paper : kPaperSizes)
            for (const QString& form : forms.forPaper(paper))
                for (const bool barcodes : {false, true}) {
                    v.personnel = crew;
                    LabelOptions o;
                    o.barcodes = barcodes;
                    const QString templ = labelTemplate(labelsFolder(s.dir.path()), paper, form, barcodes, nullptr);
                    PageOutput out;
                    out.saveToFile = true;
                    out.saveFile = dir.filePath(QString("run%1.docx").arg(runs.size()));
                    const RunResult r = createLabelPages(templ, v, o, {"MW-1"}, out);
                    ASSERT_TRUE(r.ok) << r.error.toStdString();
                    runs.push_back({QString(what) + ", " + paper + " " + form + (barcodes ? " with codes" : ""), templ,
                                    pages.size()});
                    pages << r.savedFiles[0];
                }
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what.toStdString());
        const QRectF cell = test::labelCells(run.templ).value(0);
        QList<test::PdfWord> words;
        for (const test::PdfWord& w : test::pdfWords(pdfs[run.page]))
            if (w.page == 0 && cell.contains(w.box.center())) words << w;
        ASSERT_FALSE(words.isEmpty());
        double latin = 0;  // the tallest Latin word: the label's largest size
        for (const test::PdfWord& w : words)
            if (w.text.front().script() == QChar::Script_Latin || w.text.front().isDigit())
                latin = std::max(latin, w.box.height());
        for (const test::PdfWord& w : words) {
            // A face's line is up to a third taller than another's at one size;
            // the 13 pt of the office's own default is twice the fitted size.
            EXPECT_LE(w.box.height(), latin * 1.35) << w.text.toStdString();
            for (const test::PdfWord& o : words) {
                if (&o == &w || o.box.right() <= w.box.left() || o.box.left() >= w.box.right()) continue;
                // Words of one line stand side by side; a word of another
                // line a line's pitch away (a face's box is about as tall
                // as the pitch), never nearer.
                const double apart = std::abs(w.box.center().y() - o.box.center().y());
                const double h = std::min(w.box.height(), o.box.height());
                EXPECT_TRUE(apart < 0.25 * h || apart > 0.8 * h)
                    << w.text.toStdString() << " over " << o.text.toStdString() << " " << apart << " " << h;
            }
        }
    }
}

// A face wider than the table's set for the forms' face by the system's
// settings (a monospaced face forced for Arial): the fit measures in it,
// and every person of every label form is on paper, whole, or told before
// the run as left off. The setting is made for this test's process, the
// office program it starts included; a process that asked its faces
// before skips.
TEST(DocumentsRendered, EveryPersonIsOnPaperOrToldWhateverFaceTheSystemSetsForTheForms)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty() || test::tool("pdffonts").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext/pdffonts (poppler-utils) is missing";
    QTemporaryDir conf;
    {
        QFile f(conf.filePath("fonts.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                "<match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>Arial</string></test>"
                "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>DejaVu Sans Mono</string>"
                "</edit></match>\n</fontconfig>\n");
    }
    qputenv("FONTCONFIG_FILE", conf.filePath("fonts.conf").toLocal8Bit());
    // DejaVu Sans Mono sets every letter 602 wide: an "i" as wide as a "W".
    if (office::installedAdvance(U'i', false) != office::installedAdvance(U'W', false))
        GTEST_SKIP() << "this process asked its faces before, or DejaVu Sans Mono is not installed";
    Store s;
    const QString l70 = QString::fromUtf8("Maximilian Theodor Wilhelmina von Hohenzollern-Sigmaringen Brandenburg");
    QStringList crew{"Kim Lee", "Ana Ruiz", l70, "A B, Jr.", QString::fromUtf8("Zoë Straße-Öztürk"), "Tom Oduya"};
    for (int i = 1; i <= 10; ++i) crew << QString::fromUtf8("Probennehmerin%1 Müller").arg(i);
    LabelValues v;
    v.companyName = QString::fromUtf8("Hydro & Söhne Umweltlabor GmbH");
    v.projectID = "PRJ-2026-07";
    v.media = "Groundwater";
    v.sampleDate = "2026-12-14";
    v.sequences = {"1"};
    v.analyses = {"Total petroleum hydrocarbons"};
    v.preservatives = {"HCl"};
    struct Run {
        QString form, templ;
        QStringList people;
        std::vector<LabelShortfall> told;
        QString page;
    };
    std::vector<Run> runs;
    QTemporaryDir dir;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const int size : {2, 6, 16})
        for (const QString& paper : kPaperSizes)
            for (const QString& form : forms.forPaper(paper)) {
                Run run{paper + " " + form + " " + QString::number(size),
                        labelTemplate(labelsFolder(s.dir.path()), paper, form, false, nullptr), crew.mid(0, size)};
                v.personnel = run.people;
                run.told = labelShortfalls(run.templ, v, LabelOptions{}, labelList({"MW-1"}, 1));
                PageOutput out;
                out.saveToFile = true;
                out.saveFile = dir.filePath(QString("run%1.docx").arg(runs.size()));
                const RunResult r = createLabelPages(run.templ, v, LabelOptions{}, {"MW-1"}, out);
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                run.page = r.savedFiles[0];
                runs.push_back(run);
            }
    QStringList pages;
    for (const Run& r : runs) pages << r.page;
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());
    ASSERT_TRUE(test::run(test::tool("pdffonts"), {pdfs[0]}).contains("DejaVuSansMono"))
        << "the office program did not take the face set for Arial";
    int onPaper = 0, told = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& run = runs[k];
        SCOPED_TRACE(run.form.toStdString());
        const QString text = test::textInBox(test::pdfWords(pdfs[qsizetype(k)]), 0, test::labelCells(run.templ).value(0));
        const QStringList leftOff = run.told.empty() ? QStringList() : run.told[0].leftOff;
        for (const QString& person : run.people) {
            if (leftOff.contains(person)) {
                ++told;
                continue;
            }
            ++onPaper;
            EXPECT_TRUE(test::standsWhole(text, person)) << person.toStdString() << "\n" << text.toStdString();
        }
    }
    EXPECT_EQ(onPaper + told, 3 * (2 + 6 + 16));
}

namespace {
// A name as the documents print it: without its variation selectors, which
// ask for a look the forms' faces do not tell apart (faceStretches).
QString printedName(const QString& name)
{
    QString out;
    for (const char32_t c : name.toUcs4())
        if (!office::isVariationSelector(c)) out += QString::fromUcs4(&c, 1);
    return out;
}
}  // namespace

// Emoji that a face holds (a heart and a plane with their selectors, faces)
// beside ones no face holds (a wave, a parrot, a flag), in crews of 22 and
// 40 on every label form and in the chain of custody's "Sampled by:" and
// sample rows, as LibreOffice prints them: every person stands whole where
// the label or the workbook names them (or is told as left off), and no
// word is printed over another.
TEST(DocumentsRendered, EmojiOfOtherFacesStandWithTheirNamesAndOverNoOther)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext (poppler-utils) is missing";
    Store s;
    const QStringList names{QString::fromUtf8("Sam ❤️ Rivers"), QString::fromUtf8("Kim 😀 Rivers"),
                            QString::fromUtf8("Ana 🌊 Rivers"), QString::fromUtf8("Lee 🦜 Rivers"),
                            QString::fromUtf8("Jo 🇩🇪 Rivers"), QString::fromUtf8("Mo ☺ Rivers"),
                            QString::fromUtf8("Cy ✈️ Rivers"), "Tom Oduya"};
    QStringList crew;
    for (int i = 0; i < 40; ++i) crew << names[i % names.size()];
    LabelValues v = labelValues(1);
    struct Run {
        QString what;
        QRectF box;  // where its people are printed
        QStringList people;
        QStringList leftOff;
    };
    std::vector<Run> runs;
    QStringList pages;
    QTemporaryDir dir;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const int size : {22, 40})
        for (const QString& paper : kPaperSizes)
            for (const QString& form : forms.forPaper(paper)) {
                const QString templ = labelTemplate(labelsFolder(s.dir.path()), paper, form, false, nullptr);
                v.personnel = crew.mid(0, size);
                Run run{paper + " " + form + " " + QString::number(size), test::labelCells(templ).value(0), v.personnel};
                for (const LabelShortfall& t : labelShortfalls(templ, v, LabelOptions{}, labelList({"MW-1"}, 1)))
                    run.leftOff += t.leftOff;
                PageOutput out;
                out.saveToFile = true;
                out.saveFile = dir.filePath(QString("run%1.docx").arg(runs.size()));
                const RunResult r = createLabelPages(templ, v, LabelOptions{}, {"MW-1"}, out);
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                pages << r.savedFiles[0];
                runs.push_back(run);
            }
    CocValues c = cocValues();
    c.personnel = crew.mid(0, 22);
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("coc.xlsx");
    const RunResult coc = createCocPages(s.coc(), c, CocOptions{}, names, out);
    ASSERT_TRUE(coc.ok) << coc.error.toStdString();
    pages << coc.savedFiles[0];
    runs.push_back({"chain of custody", QRectF(0, 0, 2000, 2000), names, {}});
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& run = runs[k];
        SCOPED_TRACE(run.what.toStdString());
        const QList<test::PdfWord> words = test::pdfWords(pdfs[qsizetype(k)]);
        const QString text = test::textInBox(words, 0, run.box);
        for (const QString& person : run.people)
            if (!run.leftOff.contains(person))
                EXPECT_TRUE(test::standsWhole(text, printedName(person))) << person.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(test::overlappingWords(words), QStringList());
    }
}

// Right-to-left names on lines of their own keep the separator at their own
// end, the left, on every label form; right-to-left sample names stand in
// their cells of the chain of custody clear of the Media column.
TEST(DocumentsRendered, RightToLeftLinesKeepTheirSeparatorsAndCellsTheirText)
{
    if (test::tool("soffice").isEmpty() || test::tool("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext (poppler-utils) is missing";
    Store s;
    const QStringList rtl{QString::fromUtf8("يوسف حداد"), QString::fromUtf8("דוד לוי"), QString::fromUtf8("پرویز احمدی")};
    LabelValues v = labelValues(1);
    v.personnel = rtl + QStringList{"Kim Lee"};
    QStringList pages, templates;
    QTemporaryDir dir;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const QString& paper : kPaperSizes)
        for (const QString& form : forms.forPaper(paper)) {
            const QString templ = labelTemplate(labelsFolder(s.dir.path()), paper, form, false, nullptr);
            PageOutput out;
            out.saveToFile = true;
            out.saveFile = dir.filePath(QString("run%1.docx").arg(pages.size()));
            const RunResult r = createLabelPages(templ, v, LabelOptions{}, {"MW-1"}, out);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            pages << r.savedFiles[0];
            templates << templ;
        }
    CocValues c = cocValues();
    const QStringList samples{rtl[0] + "-1", rtl[1] + "-2", rtl[2] + "-3", "MW-4"};
    PageOutput out;
    out.saveToFile = true;
    out.saveFile = dir.filePath("coc.xlsx");
    const RunResult coc = createCocPages(s.coc(), c, CocOptions{}, samples, out);
    ASSERT_TRUE(coc.ok) << coc.error.toStdString();
    pages << coc.savedFiles[0];
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());
    const auto rightToLeft = [](const QString& word) {
        for (const QChar ch : word)
            if (ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL) return true;
        return false;
    };
    // The words of each line of a box, left to right.
    const auto lines = [](const QList<test::PdfWord>& words, const QRectF& box) {
        std::vector<QList<test::PdfWord>> out;
        for (const test::PdfWord& w : words) {
            if (w.page != 0 || !box.contains(w.box.center())) continue;
            auto at = std::find_if(out.begin(), out.end(), [&](const QList<test::PdfWord>& l) {
                return std::abs(l.front().box.center().y() - w.box.center().y()) < w.box.height() / 3;
            });
            if (at == out.end()) out.push_back({w});
            else at->push_back(w);
        }
        for (auto& l : out)
            std::sort(l.begin(), l.end(), [](const test::PdfWord& a, const test::PdfWord& b) {
                return a.box.left() < b.box.left();
            });
        return out;
    };
    for (qsizetype k = 0; k < templates.size(); ++k) {
        SCOPED_TRACE(templates[k].toStdString());
        int ended = 0;
        for (const auto& line : lines(test::pdfWords(pdfs[k]), test::labelCells(templates[k]).value(0))) {
            QString text;
            for (const test::PdfWord& w : line) text += w.text + " ";
            if (!text.contains(u',') || !std::all_of(line.begin(), line.end(), [&](const test::PdfWord& w) {
                    return rightToLeft(w.text) || w.text == ",";
                }))
                continue;
            ++ended;
            EXPECT_TRUE(line.front().text.startsWith(u',')) << text.toStdString();
            EXPECT_FALSE(line.back().text.endsWith(u',')) << text.toStdString();
        }
        EXPECT_EQ(ended, rtl.size()) << "a line a person, each ended by its separator";
    }
    // Each sample's words end clear of the medium's column, whose words
    // start where the column does.
    const QList<test::PdfWord> words = test::pdfWords(pdfs.back());
    double mediaLeft = 1e9;
    for (const test::PdfWord& w : words)
        if (w.text == "Groundwater" || w.text == "Media") mediaLeft = std::min(mediaLeft, w.box.left());
    int rows = 0;
    for (const auto& line : lines(words, QRectF(0, 0, 2000, 2000))) {
        const auto media = std::find_if(line.begin(), line.end(), [](const test::PdfWord& w) { return w.text == "Groundwater"; });
        if (media == line.end() || media == line.begin()) continue;
        ++rows;
        const test::PdfWord& last = *(media - 1);
        EXPECT_GE(media->box.left() - last.box.right(), 4) << last.text.toStdString();
        EXPECT_LE(last.box.right(), mediaLeft - 4) << last.text.toStdString();
    }
    EXPECT_EQ(rows, samples.size());
}

// On each Barcodes form, crews of 1, 5, 10 and 22 people (and a name of 70
// characters with a company of 31): every code printed and read back at
// 300 dpi holds its label's text, or what the run told before anything was
// written that it holds.
TEST(DocumentsRendered, EveryQrCodeReadsAt300DpiAsItsLabelOrAsTold)
{
    if (test::tool("soffice").isEmpty() || test::tool("zbarimg").isEmpty() || test::tool("pdftoppm").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice), pdftoppm (poppler-utils) or zbarimg (zbar-tools) is missing";
    Store s;
    QStringList crew{QString::fromUtf8("Maximilian Theodor Wilhelmina von Hohenzollern-Sigmaringen Brandenburg")};
    for (int i = 1; i < 22; ++i) crew << QString::fromUtf8("Probennehmerin%1 Müller").arg(i);
    LabelValues v = labelValues(1);
    v.companyName = QString::fromUtf8("Hydro & Söhne Umweltlabor GmbH.");
    ASSERT_EQ(v.companyName.size(), 31);
    LabelOptions o;
    o.barcodes = true;
    QTemporaryDir dir;
    struct Run {
        QString what;
        QStringList expected;  // by label
        QString page;
    };
    std::vector<Run> runs;
    const LabelForms forms = labelForms(labelsFolder(s.dir.path()));
    for (const QString& paper : kPaperSizes)
        for (const QString& form : forms.forPaper(paper))
            for (const int size : {1, 5, 10, 22}) {
                bool codes = false;
                const QString templ = labelTemplate(labelsFolder(s.dir.path()), paper, form, true, &codes);
                ASSERT_TRUE(codes);
                v.personnel = crew.mid(0, size);
                const std::vector<Label> labels = labelList({"MW-1"}, 1);
                const std::vector<LabelShortfall> told = labelShortfalls(templ, v, o, labels);
                const LabelCode code = labelQrCode(v, labels[0]);
                // A code that does not hold the whole text was told first.
                EXPECT_EQ(!code.whole(), !told.empty() && told[0].codeShort()) << size;
                if (!code.whole()) EXPECT_GE(code.peopleShown, 1) << "a crew of 22 keeps some names";
                PageOutput out;
                out.saveToFile = true;
                out.saveFile = dir.filePath(QString("run%1.docx").arg(runs.size()));
                const RunResult r = createLabelPagesOf(templ, v, o, labels, out);
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                runs.push_back({paper + " " + form + " " + QString::number(size), {code.text}, r.savedFiles[0]});
            }
    ASSERT_EQ(runs.size(), 12u);
    QStringList pages;
    for (const Run& r : runs) pages << r.page;
    const QStringList pdfs = test::toPdfs(pages, dir.path());
    ASSERT_EQ(pdfs.size(), pages.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(runs[k].what.toStdString());
        QTemporaryDir work;
        EXPECT_EQ(test::pdfQrCodes(pdfs[qsizetype(k)], work.path()), runs[k].expected);
    }
}

TEST(ShippedTemplates, InstalledWhereMissingAndLeftAloneOtherwise)
{
    QTemporaryDir dir;
    const QString mine = dir.filePath("COCs/Generic/Generic COC.xlsx");
    QDir().mkpath(QFileInfo(mine).absolutePath());
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    QStringList created;
    QString err;
    ASSERT_TRUE(installShippedTemplates(dir.path(), &created, &err));
    EXPECT_EQ(created.size(), 6);  // the label documents
    QFile again(mine);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "mine");
    EXPECT_EQ(labelForms(labelsFolder(dir.path())).letter, (QStringList{"10 Labels"}));
    office::Package p;
    p.load(dir.filePath("Sample Labels/Letter 10 Labels.docx"));
    EXPECT_EQ(labelSlots(p), 10);
}

// A template that is an earlier shipped version is offered the new one and
// can take it, the old file kept as a backup; a template its user changed is
// never among them, nor one the user chose to keep. The program's list knows
// the versions earlier releases installed.
TEST(ShippedTemplates, EarlierShippedVersionsAreToldApartFromOwnEdits)
{
    QTemporaryDir dir;
    QStringList created, leftAlone;
    QString err;
    ASSERT_TRUE(installShippedTemplates(dir.path(), &created, &err, &leftAlone));
    EXPECT_TRUE(leftAlone.isEmpty());
    const QString generic = dir.filePath("COCs/Generic/Generic COC.xlsx");
    const QString letter = dir.filePath("Sample Labels/Letter 10 Labels.docx");
    const QString shippedHash = fileHash(generic);
    const auto overwrite = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    overwrite(generic, "an earlier release's workbook");
    overwrite(letter, "labels changed by their user");
    const QString oldHash = fileHash(generic);
    const std::vector<std::pair<QString, QString>> earlier{{"COCs/Generic/Generic COC.xlsx", oldHash}};

    auto outdated = outdatedTemplates(dir.path(), "COCs", {}, earlier);
    ASSERT_EQ(outdated.size(), 1u);
    EXPECT_EQ(outdated[0].installed, generic);
    EXPECT_TRUE(outdatedTemplatesQuestion(outdated).contains(QDir::toNativeSeparators(generic)));
    // One template is told in the singular, more in the plural.
    for (const bool fromButton : {false, true}) {
        const QString one = outdatedTemplatesQuestion(outdated, fromButton);
        const QString two = outdatedTemplatesQuestion({outdated[0], outdated[0]}, fromButton);
        EXPECT_TRUE(one.startsWith("This template is an earlier version of the one")) << one.toStdString();
        EXPECT_TRUE(two.startsWith("These templates are earlier versions of the ones")) << two.toStdString();
        for (const char* plural : {"templates", "versions", "ones"}) EXPECT_FALSE(one.contains(plural)) << plural;
    }
    EXPECT_TRUE(outdatedTemplates(dir.path(), "Sample Labels", {}, earlier).empty()) << "an own edit";
    EXPECT_TRUE(outdatedTemplates(dir.path(), "COCs", {oldHash}, earlier).empty()) << "kept when asked";

    // --prepare names what it leaves alone, and why.
    leftAlone.clear();
    ASSERT_TRUE(installShippedTemplates(dir.path(), &created, &err, &leftAlone));
    ASSERT_EQ(leftAlone.size(), 2) << leftAlone.join("\n").toStdString();
    EXPECT_TRUE(leftAlone.join("\n").contains(letter + ": it differs from the shipped one (changed here)"));

    QString backup;
    // A Guest replaces no shared template, whatever road asks.
    EXPECT_FALSE(takeShippedTemplate(dir.path(), outdated[0], int(AccessLevel::GuestUser), &backup, &err));
    EXPECT_TRUE(err.contains("only a user who may change records")) << err.toStdString();
    EXPECT_EQ(fileHash(generic), oldHash);
    EXPECT_FALSE(QFileInfo::exists(generic + ".old"));
    ASSERT_TRUE(takeShippedTemplate(dir.path(), outdated[0], int(AccessLevel::LimitedUser), &backup, &err))
        << err.toStdString();
    EXPECT_EQ(backup, generic + ".old");
    EXPECT_EQ(fileHash(generic), shippedHash);
    EXPECT_EQ(fileHash(backup), oldHash);
    EXPECT_EQ(cocForms(dir.filePath("COCs/Generic")), (QStringList{"Generic COC"})) << "the backup is no form";
    EXPECT_TRUE(outdatedTemplates(dir.path(), "COCs", {}, earlier).empty());
    // A second backup does not replace the first: the question names the
    // name it takes, and the new version keeps the old file's mode.
    overwrite(generic, "an earlier release's workbook");
    ::chmod(QFile::encodeName(generic).constData(), 0644);
    const auto second = outdatedTemplates(dir.path(), "COCs", {}, earlier);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].backup, generic + ".old2");
    EXPECT_TRUE(outdatedTemplatesQuestion(second).contains("kept as Generic COC.xlsx.old2"))
        << outdatedTemplatesQuestion(second).toStdString();
    ASSERT_TRUE(takeShippedTemplate(dir.path(), second.at(0), int(AccessLevel::Administrator), &backup, &err));
    EXPECT_EQ(backup, generic + ".old2");
    EXPECT_EQ(QFileInfo(generic).permissions() & 0777, QFileInfo(backup).permissions() & 0777);
    EXPECT_TRUE(QFileInfo(generic).permissions() & QFile::ReadOther);
    // A name taken after the question was asked is never taken over.
    overwrite(generic, "an earlier release's workbook");
    const auto third = outdatedTemplates(dir.path(), "COCs", {}, earlier);
    ASSERT_EQ(third.size(), 1u);
    overwrite(third[0].backup, "the user's own file");
    EXPECT_FALSE(takeShippedTemplate(dir.path(), third.at(0), int(AccessLevel::Administrator), &backup, &err));
    EXPECT_TRUE(err.contains("is taken now")) << err.toStdString();
    EXPECT_EQ(fileHash(generic), oldHash);

    // The program's own list holds each earlier release's Generic workbook,
    // read from the repository's history where it is at hand.
    const QString git = test::tool("git");
    if (git.isEmpty()) GTEST_SKIP() << "git is not installed";
    QProcess p;
    p.start(git, {"-C", TAVO_SOURCE_DIR, "show", "268126b:share/data/COCs/Generic/Generic COC.xlsx"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray old = p.readAllStandardOutput();
    if (p.exitCode() != 0 || old.isEmpty()) GTEST_SKIP() << "the repository's history is not at hand";
    overwrite(generic, old);
    const auto own = outdatedTemplates(dir.path(), "COCs");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].relative, "COCs/Generic/Generic COC.xlsx");
}
