// The chain-of-custody and label dialogs driven as a station editor drives
// them: public members filled, options ticked, Save clicked.
// With TAVO_KEEP_DOCUMENTS naming a folder, the documents made and pictures
// of the dialogs are left there to look at.

#include "support/OfficeFixtures.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "documents/DocumentFiles.h"
#include "documents/LabelDocument.h"
#include "documents/PageSet.h"
#include "documents/ShippedTemplates.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "lists/TAVOLists.h"
#include "platform/office/InstalledFaces.h"
#include "platform/office/OfficePackage.h"
#include "platform/office/WordDocument.h"
#include "platform/office/Workbook.h"
#include "platform/ui/Prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <tuple>

using namespace tavo;

namespace {

struct Fixture {
    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
    Fixture()
    {
        test::ensureApplication();
        QString err;
        EXPECT_TRUE(documents::installShippedTemplates(dir.path(), nullptr, &err));
        QDir().mkpath(documents::cocFolder(dir.path()) + "/Zeta Lab");
        ctx.Prefs.Datastore = dir.path();
        ctx.Prefs.CompanyName = "Acme Field";
        ctx.Prefs.ContactName = "Kim Lee";
        ctx.Prefs.DefaultLabID = 7;
        ctx.Prefs.DefaultLabName = "Generic";
        ctx.Prefs.DefaultCOC = "Generic COC";
        ctx.Prefs.DefaultLabelForm = "10 Labels";
        ctx.Prefs.DefaultLabelSize = "Letter";
        ctx.PersonnelID = 7;
        ctx.AccessLevel = int(AccessLevel::PowerUser);
        ctx.CurrentHeader.ProjectID = "PRJ-42";
        ctx.CurrentHeader.ProjectName = "Creek";
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        SCompanies lab;
        lab.CompanyID = 7;
        lab.CompanyName = "Best Lab";
        lab.City = "Salem";
        ctx.Lists->Laboratories.push_back(lab);
    }
    QString out(const QString& name) const
    {
        const QString keep = qEnvironmentVariable("TAVO_KEEP_DOCUMENTS");
        return keep.isEmpty() ? dir.filePath(name) : QDir(keep).filePath(name);
    }
    void picture(QWidget* w, const QString& name) const
    {
        if (!qEnvironmentVariable("TAVO_KEEP_DOCUMENTS").isEmpty()) w->grab().save(out(name));
    }
};

std::vector<SAMPLESPACE::STaskParameter> parameters()
{
    std::vector<SAMPLESPACE::STaskParameter> p(3);
    p[0].Parameter = "Metals";
    p[0].Sequence = "1";
    p[0].Preservative = "HNO3";
    p[1].Parameter = "VOC";
    p[1].Sequence = "2";
    p[1].Preservative = "HCl";
    p[2].Parameter = "pH";
    p[2].Sequence = "3";
    p[2].Preservative = "None";
    return p;
}

template <class Form>
void fillFromStation(Form& f, AppContext& ctx)
{
    f.MainForm = &ctx;
    f.Stations = {"North", "South"};
    f.ExistingSamples = {"GW-OLD-1"};
    f.SetParameters(parameters());
    f.MediaType = "Groundwater";
    f.SampleDate = "2026-12-14";
    f.Personnel = {"Kim Lee", "Ana Ruiz"};
    // Remembered options: check boxes first, then the prefix.
    f.StationCheckbox->setChecked(true);
    f.IncrementCheckbox->setChecked(true);
    f.IncludeSamplesCheckbox->setChecked(true);
    f.SamplesPerStnEdit->setValue(2);
    f.SamplePrefixEdit->setText("MW-[Stn]-");
    f.StartEdit->setText("1");
}

// Saves the labels to target, the questions answered yes (or no); the
// question asked first, a Yes/No one, or none.
template <class Form>
std::optional<test::PromptRecord> saveAnswering(Form& f, Fixture& fx, bool yes, const QString& target)
{
    fx.prompt.clear();
    fx.prompt.answers = {yes, yes};
    fx.prompt.fileNames = {target};
    f.SaveCheckbox->setChecked(true);
    f.SaveBtn->click();
    if (fx.prompt.records.empty() || fx.prompt.records[0].kind != test::PromptRecord::YesNo) return std::nullopt;
    return fx.prompt.records[0];
}

}  // namespace

TEST(COCForm, StationDataSavedAsWorkbook)
{
    Fixture fx;
    const test::DefaultLocale locale("en_US");  // the time as "6:00 PM"
    TTAVOCOCForm f;
    fillFromStation(f, fx.ctx);
    f.ShowTime = true;
    f.SampleTime = 0.75;
    f.show();
    EXPECT_EQ(f.LabCombo->currentText(), "Generic");
    EXPECT_EQ(f.LabCombo->count(), 2);
    EXPECT_EQ(f.FormCombo->currentText(), "Generic COC");
    EXPECT_TRUE(f.IncrementCheckbox->isVisible());
    EXPECT_TRUE(f.TimeCheckbox->isChecked());
    f.SaveCheckbox->setChecked(true);
    EXPECT_TRUE(f.SaveBtn->isVisible());
    EXPECT_FALSE(f.PrintBtn->isVisible());
    fx.picture(&f, "coc-dialog.png");
    const QString target = fx.out("station-coc.xlsx");
    QFile::remove(target);
    fx.prompt.fileNames.push_back(fx.out("station-coc"));  // extension added
    f.SaveBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted) << fx.prompt.texts().size();
    office::Workbook book;
    book.load(target);
    const QStringList cells = book.cellTexts();
    for (const char* v : {"MW-North-1", "MW-North-2", "MW-South-3", "MW-South-4", "GW-OLD-1", "Groundwater",
                          "6:00 PM", "2026-12-14", "Laboratory: Generic", "Project: PRJ-42 - Creek", "From: Acme Field"})
        EXPECT_TRUE(cells.contains(v)) << v;
    EXPECT_EQ(f.SamplePrefixEdit->text(), "MW-[Stn]-");  // read back by the caller
}

// The date field shows the date the rows carry, and a date picked there is
// the one written; the time is written as its field shows it.
TEST(COCForm, RowsCarryTheDateOfTheDateField)
{
    // The date and time fields, and the time in the rows, follow the locale.
    const struct {
        const char* locale;
        QDate picked;  // null: left as handed over
        QString rows;
        QString shownDate, time;
    } cases[] = {{"en_US", QDate(), "2026-12-15", "12/15/2026", "9:00 AM"},
                 {"en_US", QDate(2026, 12, 20), "2026-12-20", "12/15/2026", "9:00 AM"},
                 {"de_DE", QDate(), "2026-12-15", "15.12.2026", "09:00"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Fixture fx;
        const test::DefaultLocale locale(c.locale);  // the field shows the date as the user's dates show
        TTAVOCOCForm f;
        fillFromStation(f, fx.ctx);
        f.SampleDate = "2026-12-15";  // as the task editor hands it over
        f.ShowTime = true;
        f.SampleTime = 9.0 / 24;
        f.show();
        EXPECT_EQ(f.DateEdit->date(), QDate(2026, 12, 15));
        EXPECT_EQ(f.DateEdit->text(), c.shownDate);
        EXPECT_EQ(f.TimeEdit->text(), c.time);
        if (c.picked.isValid()) f.DateEdit->setDate(c.picked);
        f.SaveCheckbox->setChecked(true);
        const QString target = fx.out(QString("dated-coc%1.xlsx").arg(n++));
        QFile::remove(target);
        fx.prompt.fileNames.push_back(target);
        f.SaveBtn->click();
        ASSERT_EQ(f.result(), QDialog::Accepted);
        office::Workbook book;
        book.load(target);
        const QStringList cells = book.cellTexts();
        EXPECT_EQ(cells.count(c.rows), 5) << c.rows.toStdString();  // every row of the five samples
        EXPECT_EQ(cells.count(c.time), 5);
    }
}

// An existing soil sample is written as soil in a groundwater run, a fluid
// one by its fluid type's abbreviation. The settings name a form the
// laboratory does not have: none is chosen for the user, and Print asks for
// one.
TEST(COCForm, ExistingSamplesKeepTheirOwnMediaAndNoFormIsChosenForTheUser)
{
    Fixture fx;
    fx.ctx.Prefs.DefaultCOC = "Old form";
    fx.ctx.Lists->SampleFluidTypes.push_back({"Leachate", "LCH"});
    int n = 0;
    for (const bool abbr : {false, true}) {
        SCOPED_TRACE(abbr);
        TTAVOCOCForm f;
        fillFromStation(f, fx.ctx);
        f.Stations = {"North"};
        f.ExistingSamples = {"SO-OLD-1", "FL-OLD-2"};
        f.ExistingMedia = {"Soil", "Fluid"};
        f.ExistingSubMedia = {"", "Leachate"};
        f.show();
        EXPECT_EQ(f.LabCombo->currentText(), "Generic");
        EXPECT_EQ(f.FormCombo->count(), 1);
        EXPECT_EQ(f.FormCombo->currentIndex(), -1);
        fx.prompt.clear();
        f.PrintBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0], "A form has not been selected.");
        f.FormCombo->setCurrentIndex(0);
        f.SamplesPerStnEdit->setValue(1);
        f.MediaAbbrCheckbox->setChecked(abbr);
        f.SaveCheckbox->setChecked(true);
        const QString target = fx.out(QString("existing-coc%1.xlsx").arg(n++));
        QFile::remove(target);
        fx.prompt.fileNames.push_back(target);
        f.SaveBtn->click();
        ASSERT_EQ(f.result(), QDialog::Accepted) << fx.prompt.texts().size();
        office::Workbook book;
        book.load(target);
        const QStringList cells = book.cellTexts();
        EXPECT_TRUE(cells.contains(abbr ? "SO" : "Soil"));
        EXPECT_TRUE(cells.contains(abbr ? "LCH" : "Fluid"));
        EXPECT_EQ(cells.count(abbr ? "GW" : "Groundwater"), 1);  // the new sample's row only
    }
}

TEST(COCForm, RefusedStartsKeepTheDialogOpen)
{
    Fixture fx;
    TTAVOCOCForm f;
    fillFromStation(f, fx.ctx);
    f.LabName = "No such lab";
    f.LabID = 3;
    f.show();
    // A laboratory without a folder: the Generic forms are shown and chosen.
    EXPECT_EQ(f.LabCombo->currentText(), "Generic");
    EXPECT_EQ(f.FormCombo->currentText(), "Generic COC");
    f.LabCombo->setCurrentIndex(f.LabCombo->findText("Zeta Lab"));
    f.LabComboChange();
    EXPECT_EQ(f.FormCombo->count(), 0);
    f.PrintBtn->click();
    // A laboratory without forms: the refusal names its folder and what to
    // put there.
    ASSERT_EQ(fx.prompt.texts().size(), 1u);
    const QString zeta = QDir::toNativeSeparators(documents::cocFolder(fx.dir.path()) + "/Zeta Lab");
    EXPECT_TRUE(fx.prompt.texts()[0].contains("the folder " + zeta + " holds no Excel workbook (.xlsx)"))
        << fx.prompt.texts()[0].toStdString();
    EXPECT_EQ(fx.prompt.last()->caption, "No Form Selected");
    EXPECT_NE(f.result(), QDialog::Accepted);

    f.LabCombo->setCurrentIndex(f.LabCombo->findText("Generic"));
    f.LabComboChange();
    ASSERT_EQ(f.FormCombo->count(), 1);
    f.FormCombo->setCurrentIndex(0);
    f.StartEdit->setText("x1");
    f.PrintBtn->click();
    EXPECT_TRUE(fx.prompt.texts().back().contains("x1"));
    f.StartEdit->setText("1");
    f.SaveCheckbox->setChecked(true);
    f.SaveBtn->click();  // the save dialog is cancelled
    EXPECT_NE(f.result(), QDialog::Accepted);

    // Unticking "Add station name" removes the marker.
    f.StationCheckbox->setChecked(false);
    EXPECT_EQ(f.SamplePrefixEdit->text(), "MW--");
}

TEST(LabelForm, StationDataSavedAsLabelsWithCodes)
{
    Fixture fx;
    TTAVOLabelForm f;
    EXPECT_EQ(TAVOLabelForm, &f);
    fillFromStation(f, fx.ctx);
    f.show();
    EXPECT_EQ(f.FormCombo->currentText(), "10 Labels");
    f.SizeGroup->button(1)->click();
    // "10 Labels" is a Letter form, and the default: on A4 no form is
    // chosen for the user.
    EXPECT_EQ(f.FormCombo->currentIndex(), -1);
    EXPECT_EQ(f.FormCombo->count(), 1);
    f.SizeGroup->button(0)->click();
    f.BarcodeCheckbox->setChecked(true);
    f.SaveCheckbox->setChecked(true);
    fx.picture(&f, "labels-dialog.png");
    for (const char* n : {"station-labels.docx", "station-labels1.docx"}) QFile::remove(fx.out(n));
    fx.prompt.fileNames.push_back(fx.out("station-labels.docx"));
    f.SaveBtn->click();
    ASSERT_EQ(f.result(), QDialog::Accepted) << (fx.prompt.texts().empty() ? "" : fx.prompt.texts()[0].toStdString());
    // 2 stations x 2 samples + 1 existing, 3 analyses each: 15 labels, 2 pages.
    office::WordDocument p2;
    p2.load(fx.out("station-labels1.docx"));
    EXPECT_TRUE(p2.text().contains("GW-OLD-1"));
    office::Package pkg;
    pkg.load(fx.out("station-labels1.docx"));
    // 5 codes; the 5 places no label takes are blank, without a picture.
    EXPECT_TRUE(pkg.has("word/media/tavo_picture5.png"));
    EXPECT_FALSE(pkg.has("word/media/tavo_picture6.png"));
    EXPECT_EQ(p2.text().count("Acme Field"), 5);
}

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog's Save clicked with file chosen in the save dialog.
template <class Form>
void saveAs(Form& f, Fixture& fx, const QString& file)
{
    fx.prompt.clear();
    fx.prompt.fileNames.push_back(file);
    f.SaveCheckbox->setChecked(true);
    f.SaveBtn->click();
}

}  // namespace

// A station has no time for its new samples: the time field shows none
// and their rows get none; a time the user sets, midnight included, is
// written as the field shows it, as the locale shows it.
TEST(COCForm, RowsCarryTheTimeTheFieldShows)
{
    const struct {
        const char* locale;
        const char* midnight;
    } cases[] = {{"en_US", "12:00 AM"}, {"de_DE", "00:00"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Fixture fx;
        const test::DefaultLocale locale(c.locale);
        for (const bool set : {false, true}) {
            TTAVOCOCForm f;
            fillFromStation(f, fx.ctx);
            f.ShowTime = true;
            f.HasSampleTime = false;  // as the station editor hands it over
            f.show();
            EXPECT_TRUE(f.TimeCheckbox->isChecked());
            EXPECT_TRUE(f.TimeEdit->isVisible());
            EXPECT_EQ(f.TimeEdit->text(), kNoTimeText);
            if (set) {
                f.TimeEdit->setTime(QTime(9, 0));
                f.TimeEdit->setTime(QTime(0, 0));
                EXPECT_EQ(f.TimeEdit->text(), c.midnight);
            }
            const QString target = fx.out(QString("timed-coc%1.xlsx").arg(n++));
            QFile::remove(target);
            saveAs(f, fx, target);
            ASSERT_EQ(f.result(), QDialog::Accepted);
            office::Workbook book;
            book.load(target);
            const QStringList cells = book.cellTexts();
            EXPECT_EQ(cells.count(c.midnight), set ? 5 : 0);  // the five rows
            EXPECT_FALSE(cells.contains(kNoTimeText));
        }
    }
}

// New samples are named apart from every sample of the project and from one
// another; the dialog tells the names when it moved the numbering, No keeps
// it open with nothing made.
TEST(DocumentForms, NewSamplesTakeNoNameOfTheProjectNorOfTheRun)
{
    Fixture fx;
    TTAVOCOCForm f;
    fillFromStation(f, fx.ctx);
    f.Stations = {"ST-A"};
    f.ExistingSamples = {};
    f.ProjectSamples = {"S-3", "S-4", "GW-OLD-1"};  // a task's sample, one linked to nothing
    f.StationCheckbox->setChecked(false);
    f.SamplePrefixEdit->setText("S-");
    f.SamplesPerStnEdit->setValue(4);
    f.show();
    const QString target = fx.out("moved-coc.xlsx");
    QFile::remove(target);
    fx.prompt.answers.push_back(false);
    f.SaveCheckbox->setChecked(true);
    f.SaveBtn->click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    ASSERT_EQ(fx.prompt.texts().size(), 1u);
    EXPECT_TRUE(fx.prompt.texts()[0].contains("S-3 and S-4 are names of samples of the project"))
        << fx.prompt.texts()[0].toStdString();
    EXPECT_TRUE(fx.prompt.texts()[0].contains("named:\nST-A: S-5 to S-8")) << fx.prompt.texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    fx.prompt.answers.push_back(true);
    saveAs(f, fx, target);
    ASSERT_EQ(f.result(), QDialog::Accepted);
    office::Workbook book;
    book.load(target);
    const QStringList cells = book.cellTexts();
    for (const char* name : {"S-5", "S-6", "S-7", "S-8"}) EXPECT_TRUE(cells.contains(name)) << name;
    for (const char* name : {"S-1", "S-2", "S-3", "S-4"}) EXPECT_FALSE(cells.contains(name)) << name;

    // A task's two stations, neither named in the samples nor numbered
    // across: one name each.
    TTAVOLabelForm l;
    fillFromStation(l, fx.ctx);
    l.Stations = {"ST-A", "ST-B"};
    l.ExistingSamples = {};
    l.IncludeSamplesCheckbox->setChecked(false);
    l.StationCheckbox->setChecked(false);
    l.IncrementCheckbox->setChecked(false);
    l.SamplePrefixEdit->setText("GW-");
    l.SamplesPerStnEdit->setValue(1);
    l.StartEdit->setText("4");
    l.SetParameters({parameters()[0]});
    l.show();
    const QString labels = fx.out("moved-labels.docx");
    QFile::remove(labels);
    fx.prompt.answers.push_back(true);
    saveAs(l, fx, labels);
    ASSERT_EQ(l.result(), QDialog::Accepted);
    ASSERT_FALSE(fx.prompt.texts().empty());
    EXPECT_TRUE(fx.prompt.texts()[0].contains("GW-4 would be given to two stations of this run"))
        << fx.prompt.texts()[0].toStdString();
    EXPECT_TRUE(fx.prompt.texts()[0].contains("named:\nST-A: GW-4\nST-B: GW-5")) << fx.prompt.texts()[0].toStdString();
    office::WordDocument d;
    d.load(labels);
    EXPECT_EQ(d.text().count("GW-4\n"), 1);
    EXPECT_EQ(d.text().count("GW-5\n"), 1);
}

// A run whose names are all free keeps them and asks nothing, though the
// project holds larger numbers of the same prefix; a count typed as a
// fraction is refused by name and makes nothing.
TEST(DocumentForms, FreeNamesStayAndCountsAreWholeNumbers)
{
    Fixture fx;
    const test::DefaultLocale german("de_DE");
    TTAVOCOCForm f;
    fillFromStation(f, fx.ctx);
    f.Stations = {"ST-A"};
    f.ExistingSamples = {};
    f.ProjectSamples = {"S-9", "S-10"};
    f.StationCheckbox->setChecked(false);
    f.IncludeSamplesCheckbox->setChecked(false);
    f.SamplePrefixEdit->setText("S-");
    f.SamplesPerStnEdit->setValue(1);
    f.show();
    const QString target = fx.out("free-coc.xlsx");
    QFile::remove(target);
    for (const auto& [field, text, refusal] :
         {std::tuple{f.SamplesPerStnEdit, "1,5", "\"1,5\" is not a whole number. Enter a whole number from 1 to 1.000 "
                                               "in \"Number of Samples/Station\"."},
          std::tuple{f.StartEdit, "0,5", "\"0,5\" is not a whole number. Enter a whole number from 0 to 999.999.999 "
                                         "in \"Starting Sample Number\"."}}) {
        fx.prompt.clear();
        const QString was = field->text();
        field->setText(text);
        f.SaveCheckbox->setChecked(true);
        f.SaveBtn->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0], refusal);
        EXPECT_FALSE(QFileInfo::exists(target));
        field->setText(was);
    }
    // Printing: the copies are read the same way.
    fx.prompt.clear();
    f.SaveCheckbox->setChecked(false);
    f.CopiesEdit->setText("2,5");
    f.PrintBtn->click();
    ASSERT_EQ(fx.prompt.texts().size(), 1u);
    EXPECT_EQ(fx.prompt.texts()[0],
              "\"2,5\" is not a whole number. Enter a whole number from 1 to 100 in \"Number of Copies\".");
    f.CopiesEdit->setText("1");

    fx.prompt.clear();
    saveAs(f, fx, target);
    ASSERT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(fx.prompt.texts().empty()) << (fx.prompt.texts().empty() ? "" : fx.prompt.texts()[0].toStdString());
    office::Workbook book;
    book.load(target);
    EXPECT_TRUE(book.cellTexts().contains("S-1"));
}

// Until the user chooses a paper, the labels dialog starts on the paper of
// the user's locale; a paper chosen in Preferences is kept whatever the
// locale.
TEST(LabelForm, ThePaperFollowsTheLocaleUntilTheUserChooses)
{
    Fixture fx;
    const struct {
        const char* locale;
        const char* stored;
        const char* paper;
    } cases[] = {{"de_DE", "", "A4"}, {"en_US", "", "Letter"}, {"de_CH", "", "A4"}, {"es_MX", "", "Letter"},
                 {"de_DE", "Letter", "Letter"}, {"en_US", "Continuous", "Continuous"}, {"en_US", "a4", "Letter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.stored);
        const test::DefaultLocale locale(c.locale);
        fx.ctx.Prefs.DefaultLabelSize = c.stored;
        TTAVOLabelForm f;
        fillFromStation(f, fx.ctx);
        f.show();
        EXPECT_EQ(f.Paper(), c.paper);
    }
}

// Saved workbooks and labels start in the Documents folder of the data
// store; a file chosen among the templates of either kind (a template
// itself, a new name beside them, a folder below them or a link to them) is
// refused with a message that names that folder, the dialog stays open, and
// the templates and form lists stay as they were.
TEST(DocumentForms, SavesStartApartFromTheTemplatesAndNeverLandAmongThem)
{
    Fixture fx;
    const QString labels = documents::labelsFolder(fx.dir.path());
    const QString cocs = documents::cocFolder(fx.dir.path());
    const QString documentsFolder = documents::savedDocumentsFolder(fx.dir.path());
    ASSERT_TRUE(QFile::link(labels, fx.dir.filePath("labels-link")));
    const QString labelTemplate = labels + "/A4 8 Labels.docx";
    const QString cocTemplate = cocs + "/Generic/Generic COC.xlsx";
    const QByteArray labelBytes = contents(labelTemplate), cocBytes = contents(cocTemplate);
    ASSERT_FALSE(labelBytes.isEmpty());
    ASSERT_FALSE(cocBytes.isEmpty());
    const documents::LabelForms formsBefore = documents::labelForms(labels);
    const QStringList cocFormsBefore = documents::cocForms(cocs + "/Generic");

    const struct {
        bool labels;
        QString chosen;
        bool amongLabels = true;  // the folder named: the label templates' (else the workbooks')
    } refused[] = {
        {true, labelTemplate},
        {true, labels + "/A4 Mine"},
        {true, labels + "/Barcodes/A4 8 Labels Barcodes.docx"},
        {true, fx.dir.filePath("labels-link/Letter 10 Labels.docx")},
        {false, cocTemplate, false},
        {false, cocs + "/Generic/Mine.xlsx", false},
        {false, cocs + "/Run", false},
        // Each dialog refuses the other kind's folder too.
        {false, labels + "/cocx.xlsx"},
        {false, labels + "/Barcodes/cocx.xlsx"},
        {true, cocs + "/Generic/lab.docx", false},
        {true, cocs + "/lab.docx", false},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.chosen.toStdString());
        TTAVOLabelForm l;
        TTAVOCOCForm c;
        QDialog& d = k.labels ? static_cast<QDialog&>(l) : static_cast<QDialog&>(c);
        if (k.labels) {
            fillFromStation(l, fx.ctx);
            l.show();
            l.SizeGroup->button(1)->click();  // A4: the one form is "8 Labels"
            l.FormCombo->setCurrentIndex(0);
            saveAs(l, fx, k.chosen);
        } else {
            fillFromStation(c, fx.ctx);
            c.show();
            saveAs(c, fx, k.chosen);
        }
        ASSERT_GE(fx.prompt.records.size(), 1u);
        EXPECT_EQ(fx.prompt.records[0].kind, test::PromptRecord::SaveFile);
        EXPECT_EQ(fx.prompt.records[0].text, documentsFolder);
        EXPECT_TRUE(QFileInfo(documentsFolder).isDir());
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_TRUE(fx.prompt.texts()[0].startsWith(
            (k.labels ? "The labels cannot be saved in " : "The chain of custody cannot be saved in ") +
            (k.amongLabels ? labels + ", the folder of the label templates"
                           : cocs + ", the folder of the chain-of-custody templates")))
            << fx.prompt.texts()[0].toStdString();
        EXPECT_EQ(fx.prompt.last()->icon, Prompt::Icon::Warning);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.isVisible());
        d.close();
    }
    EXPECT_EQ(contents(labelTemplate), labelBytes);
    EXPECT_EQ(contents(cocTemplate), cocBytes);
    for (const QString& made : {labels + "/A4 Mine.docx", labels + "/cocx.xlsx", labels + "/Barcodes/cocx.xlsx",
                                cocs + "/Generic/lab.docx", cocs + "/lab.docx"})
        EXPECT_FALSE(QFileInfo::exists(made)) << made.toStdString();
    EXPECT_EQ(documents::labelForms(labels).a4, formsBefore.a4);
    EXPECT_EQ(documents::labelForms(labels).letter, formsBefore.letter);
    EXPECT_EQ(documents::cocForms(cocs + "/Generic"), cocFormsBefore);

    // Beside the templates' data store folder, or in Documents, it saves.
    for (const QString& chosen : {documentsFolder + "/run.xlsx", fx.dir.filePath("run2.xlsx")}) {
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        c.show();
        saveAs(c, fx, chosen);
        EXPECT_EQ(c.result(), QDialog::Accepted) << chosen.toStdString();
        EXPECT_TRUE(QFileInfo::exists(chosen));
    }
}

// A print that fails keeps either dialog open with the choices made, to try
// again.
TEST(DocumentForms, AFailedPrintKeepsTheDialogAndItsChoices)
{
    Fixture fx;
    // No program on the path: no print client, so every print fails.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    for (const bool labels : {true, false}) {
        SCOPED_TRACE(labels ? "labels" : "chain of custody");
        TTAVOLabelForm l;
        TTAVOCOCForm c;
        QDialog& d = labels ? static_cast<QDialog&>(l) : static_cast<QDialog&>(c);
        SampleNumberControls& numbers = labels ? static_cast<SampleNumberControls&>(l) : c;
        DocumentPrintControls& print = labels ? static_cast<DocumentPrintControls&>(l) : c;
        if (labels) fillFromStation(l, fx.ctx);
        else fillFromStation(c, fx.ctx);
        d.show();
        if (labels) l.PreservativeCheckbox->setChecked(false);
        else c.MediaAbbrCheckbox->setChecked(true);
        numbers.SamplePrefixEdit->setText("SW-[Stn]-");
        print.CopiesEdit->setValue(3);
        fx.prompt.clear();
        print.PrintBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_TRUE(fx.prompt.texts()[0].contains("cannot be printed")) << fx.prompt.texts()[0].toStdString();
        EXPECT_EQ(fx.prompt.last()->icon, Prompt::Icon::Error);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(numbers.SamplePrefixEdit->text(), "SW-[Stn]-");
        EXPECT_EQ(print.CopiesEdit->value(), 3);
        EXPECT_EQ(labels ? !l.PreservativeCheckbox->isChecked() : c.MediaAbbrCheckbox->isChecked(), true);
        d.close();
    }
    qputenv("PATH", path);
}

// A paper size that has a form of the name chosen keeps it; one that has
// not takes the default form, or none. Neither a paper change, Barcodes nor
// "Save to file" (which hides the copies) moves the option groups.
TEST(LabelForm, APaperChangeKeepsTheFormOfTheSameNameAndTheLayoutStill)
{
    Fixture fx;
    const QString labels = documents::labelsFolder(fx.dir.path());
    for (const char* extra : {"A4 Mine.docx", "Letter Mine.docx", "Continuous Mine.docx", "Letter 8 Labels.docx"})
        ASSERT_TRUE(QFile::copy(labels + "/A4 8 Labels.docx", labels + "/" + extra));
    TTAVOLabelForm f;
    fillFromStation(f, fx.ctx);
    f.show();
    f.resize(f.width(), f.height() + 60);  // as a window manager may give it
    QApplication::processEvents();
    f.layout()->activate();
    auto* fill = f.BarcodeCheckbox->parentWidget();
    const QRect fillAt = fill->geometry(), numbersAt = f.Group->geometry();
    const int formAt = f.FormCombo->geometry().top();
    EXPECT_EQ(f.FormCombo->currentText(), "10 Labels");
    const struct {
        int paper;
        const char* chosen;  // picked before the change; nullptr: left
        const char* after;
    } cases[] = {
        {1, "Mine", "Mine"},        // A4 has "Mine"
        {2, nullptr, "Mine"},       // so has Continuous
        {0, nullptr, "Mine"},       // and Letter
        {1, "8 Labels", "8 Labels"},
        {0, nullptr, "8 Labels"},
        {2, nullptr, ""},           // Continuous has no "8 Labels", nor the default: none
        {0, nullptr, "10 Labels"},  // none chosen: the default
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.paper) + " " + k.after);
        if (k.chosen) f.FormCombo->setCurrentText(k.chosen);
        f.SizeGroup->button(k.paper)->click();
        QApplication::processEvents();
        f.layout()->activate();
        EXPECT_EQ(f.FormCombo->currentText(), k.after);
        EXPECT_EQ(fill->geometry(), fillAt);
        EXPECT_EQ(f.Group->geometry(), numbersAt);
    }
    f.FormCombo->setCurrentText("Mine");
    for (QAbstractButton* tick : {static_cast<QAbstractButton*>(f.BarcodeCheckbox),
                                  static_cast<QAbstractButton*>(f.SaveCheckbox)}) {
        SCOPED_TRACE(tick->text().toStdString());
        tick->click();
        QApplication::processEvents();
        f.layout()->activate();
        EXPECT_EQ(f.FormCombo->currentText(), "Mine");
        EXPECT_EQ(fill->geometry(), fillAt);
        EXPECT_EQ(f.Group->geometry(), numbersAt);
        EXPECT_EQ(f.FormCombo->geometry().top(), formAt);
    }
    EXPECT_TRUE(f.SaveBtn->isVisible());
    EXPECT_FALSE(f.CopiesEdit->isVisible());
}

// Saving over the first page of an earlier set asks whether the whole set is
// replaced: No saves nothing and keeps the dialog; Yes leaves the new set
// alone, the earlier pages it does not need removed. A cancelled run says
// that nothing was saved and what was kept.
TEST(DocumentForms, ASetSavedOverAnEarlierOneIsReplacedWholeOrNotAtAll)
{
    Fixture fx;
    QTemporaryDir out;
    const QStringList before{"set.docx", "set1.docx", "set2.docx", "set3.docx"};
    for (const QString& n : before) {
        QFile f(out.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old!");
    }
    const auto files = [&] { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const QString question = documents::replaceSetQuestion(
        out.filePath("set.docx"), {out.filePath("set1.docx"), out.filePath("set2.docx"), out.filePath("set3.docx")});
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        TTAVOLabelForm f;
        fillFromStation(f, fx.ctx);  // 15 labels: two pages
        f.show();
        fx.prompt.clear();
        fx.prompt.answers.push_back(yes);
        saveAs(f, fx, out.filePath("set.docx"));
        ASSERT_FALSE(fx.prompt.texts().empty());
        EXPECT_EQ(fx.prompt.texts()[0], question);
        if (!yes) {
            EXPECT_NE(f.result(), QDialog::Accepted);
            EXPECT_EQ(files(), before);
            EXPECT_EQ(contents(out.filePath("set.docx")), "old!");
            f.close();
            continue;
        }
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(files(), (QStringList{"set.docx", "set1.docx"}));
        office::WordDocument p2;
        p2.load(out.filePath("set1.docx"));
        EXPECT_TRUE(p2.text().contains("GW-OLD-1"));
    }

    // Cancelled at its progress window: nothing saved, and the user is told.
    TTAVOCOCForm c;
    fillFromStation(c, fx.ctx);
    c.SamplesPerStnEdit->setValue(10);  // 21 rows: three pages
    c.show();
    fx.prompt.clear();
    fx.prompt.answers.push_back(true);  // replace the set
    // The first look at the events while the pages are made finds Cancel.
    QTimer::singleShot(0, [&c] {
        if (auto* p = c.findChild<QProgressDialog*>()) p->cancel();
    });
    saveAs(c, fx, out.filePath("set.xlsx"));
    EXPECT_NE(c.result(), QDialog::Accepted);
    EXPECT_EQ(files(), (QStringList{"set.docx", "set1.docx"}));
    ASSERT_FALSE(fx.prompt.texts().empty());
    EXPECT_TRUE(fx.prompt.texts().back().startsWith("Cancelled. Nothing was saved: ")) << fx.prompt.texts().back().toStdString();
    EXPECT_EQ(fx.prompt.last()->icon, Prompt::Icon::Information);
}

// A run that would make no label (the station asks for no analysis, its
// existing samples are left out or request none) says so and does nothing
// else: no question of names that moved, no file chosen, no question of
// replacing the earlier set beside the chosen name, nothing printed or
// written; the dialog stays open with its choices. Included existing
// samples that request an analysis make labels again.
TEST(LabelForm, ARunOfNoLabelSaysSoAndWritesAndAsksNothing)
{
    Fixture fx;
    QTemporaryDir out;
    QStringList before{"set.docx"};
    for (int p = 1; p <= 20; ++p) before << QString("set%1.docx").arg(p);
    for (const QString& n : before) {
        QFile f(out.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old!");
    }
    before.sort();
    const auto files = [&] { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const QString none = documents::noLabelsText();
    const struct {
        const char* what;
        bool save, includeExisting;
        std::vector<std::vector<SAMPLESPACE::SLabResultID>> requests;
    } cases[] = {
        {"saved, existing samples left out", true, false, {}},
        {"printed, existing samples left out", false, false, {}},
        {"saved, the existing sample requests nothing", true, true, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTAVOLabelForm f;
        fillFromStation(f, fx.ctx);
        f.SetParameters({});
        f.ExistingRequests = c.requests;
        f.IncludeSamplesCheckbox->setChecked(c.includeExisting);
        // New names that would move past the project's: not asked about.
        f.ProjectSamples = {"MW-North-1"};
        f.show();
        fx.prompt.clear();
        fx.prompt.answers = {true, true, true};
        fx.prompt.fileNames = {out.filePath("set.docx")};
        f.SaveCheckbox->setChecked(c.save);
        (c.save ? f.SaveBtn : f.PrintBtn)->click();
        ASSERT_EQ(fx.prompt.records.size(), 1u);
        EXPECT_EQ(fx.prompt.records[0].kind, test::PromptRecord::Message);
        EXPECT_EQ(fx.prompt.records[0].text, none);
        EXPECT_EQ(fx.prompt.fileNames.size(), 1u) << "no file was chosen";
        EXPECT_EQ(fx.prompt.answers.size(), 3u) << "no question was asked";
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(files(), before);
        EXPECT_EQ(contents(out.filePath("set.docx")), "old!");
    }
    EXPECT_TRUE(none.contains("no sample of this run has an analysis")) << none.toStdString();
    EXPECT_TRUE(none.endsWith("Nothing was printed or saved.")) << none.toStdString();

    // The existing sample requests an analysis: its label is made.
    TTAVOLabelForm f;
    fillFromStation(f, fx.ctx);
    f.SetParameters({});
    SAMPLESPACE::SLabResultID metals;
    metals.Parameters = "Metals";
    metals.Sequence = "1";
    f.ExistingRequests = {{metals}};
    f.show();
    fx.prompt.clear();
    fx.prompt.answers = {true};  // replace the whole set
    saveAs(f, fx, out.filePath("set.docx"));
    ASSERT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(files(), QStringList{"set.docx"});
    office::WordDocument d;
    d.load(out.filePath("set.docx"));
    EXPECT_EQ(d.text().count("GW-OLD-1\n"), 1);
}

// What a label cannot hold even in its smallest readable size is told
// before anything is written, naming the labels and the people left off;
// No keeps the dialog and writes nothing, Yes makes the labels, each
// counting on its last line the people it leaves off.
TEST(LabelForm, PeopleALabelCannotHoldAreToldFirst)
{
    Fixture fx;
    QTemporaryDir out;
    TTAVOLabelForm f;
    fillFromStation(f, fx.ctx);
    f.Stations = {"North"};
    f.IncrementCheckbox->setChecked(false);
    f.SamplesPerStnEdit->setValue(1);
    f.IncludeSamplesCheckbox->setChecked(false);
    f.SetParameters({parameters()[0]});
    QStringList crew;
    for (int i = 1; i <= 150; ++i) crew << QString("Field Worker %1").arg(i, 3, 10, QChar('0'));
    crew << "A B, Jr.";
    f.Personnel = crew;
    f.show();
    f.SizeGroup->button(2)->click();  // Continuous
    f.FormCombo->setCurrentIndex(f.FormCombo->findText("1 Label"));
    ASSERT_GE(f.FormCombo->currentIndex(), 0);
    const QString target = out.filePath("crew.docx");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const std::optional<test::PromptRecord> question = saveAnswering(f, fx, yes, target);
        ASSERT_TRUE(question);
        const test::PromptRecord& asked = *question;
        EXPECT_TRUE(asked.text.startsWith("1 label(s) cannot hold all they carry:")) << asked.text.toStdString();
        // The people left off, the first of them named.
        const QRegularExpressionMatch told =
            QRegularExpression("The label MW-North-1 \\(Seq 1\\) cannot hold these (\\d+) people: Field Worker (\\d+); ")
                .match(asked.text);
        ASSERT_TRUE(told.hasMatch()) << asked.text.toStdString();
        const int leftOff = told.captured(1).toInt(), first = told.captured(2).toInt();
        EXPECT_EQ(leftOff, 151 - first + 1);
        EXPECT_TRUE(asked.text.endsWith("Make the labels as told above?")) << asked.text.toStdString();
        if (!yes) {
            EXPECT_EQ(fx.prompt.fileNames.size(), 1u) << "no file was chosen";
            EXPECT_NE(f.result(), QDialog::Accepted);
            EXPECT_FALSE(QFileInfo::exists(target));
            continue;
        }
        ASSERT_EQ(f.result(), QDialog::Accepted);
        office::WordDocument d;
        d.load(target);
        // The label holds everyone up to the first left off, and counts the rest.
        const QString text = d.text();
        EXPECT_TRUE(text.contains(QString("Field Worker %1;").arg(first - 1, 3, 10, QChar('0')))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString("Field Worker %1").arg(first, 3, 10, QChar('0')))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("and %1 more\n").arg(leftOff))) << text.toStdString();
    }
}

// An earlier release's Generic workbook is offered the new one once: No
// keeps it and is remembered in the settings, so the next dialog asks
// nothing, and --prepare says so; the dialog's "Shipped Templates" button
// still takes it. Yes takes the new one, the old kept as a backup. A Guest
// is offered nothing and changes nothing: neither the shared file nor the
// settings.
TEST(DocumentForms, AnEarlierShippedTemplateIsOfferedItsNewVersionOnce)
{
    Fixture fx;
    fx.ctx.SettingsPath = fx.dir.filePath("Settings.ini");
    const QString generic = documents::cocFolder(fx.dir.path()) + "/Generic/Generic COC.xlsx";
    const QString shipped = documents::fileHash(generic);
    QProcess git;
    git.start("git", {"-C", TAVO_SOURCE_DIR, "show", "268126b:share/data/COCs/Generic/Generic COC.xlsx"});
    const QByteArray old = git.waitForFinished(60000) && git.exitCode() == 0 ? git.readAllStandardOutput() : QByteArray();
    if (old.isEmpty()) GTEST_SKIP() << "the repository's history is not at hand";
    const auto install = [&] {
        QFile f(generic);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    };
    install();
    const auto openDialog = [&](std::optional<bool> answer) {
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        fx.prompt.clear();
        if (answer) fx.prompt.answers.push_back(*answer);
        c.show();
        c.close();
        return fx.prompt.texts();
    };
    const auto prepareSays = [&] {
        QStringList leftAlone;
        QString err;
        EXPECT_TRUE(documents::installShippedTemplates(fx.dir.path(), nullptr, &err, &leftAlone,
                                                       fx.ctx.Prefs.KeptTemplates.split(',', Qt::SkipEmptyParts)));
        return leftAlone.join("\n");
    };
    EXPECT_TRUE(prepareSays().contains(generic + ": an earlier shipped version; the program offers the new one"));
    auto texts = openDialog(false);
    ASSERT_EQ(texts.size(), 1u);
    // One template: told in the singular.
    EXPECT_TRUE(texts[0].startsWith("This template is an earlier version of the one that ships")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("the \"Shipped Templates\" button of this dialog takes the new one later"));
    EXPECT_EQ(contents(generic), old);
    ASSERT_FALSE(fx.ctx.Prefs.KeptTemplates.isEmpty());
    EXPECT_TRUE(contents(fx.ctx.SettingsPath).contains("KeptTemplates=" + fx.ctx.Prefs.KeptTemplates.toUtf8()));
    EXPECT_TRUE(openDialog(std::nullopt).empty()) << "kept when asked: not asked again";
    const QString said = prepareSays();
    EXPECT_FALSE(said.contains("the program offers the new one")) << said.toStdString();
    EXPECT_TRUE(said.contains(generic + ": an earlier shipped version, kept when the new one was offered; the "
                                        "\"Shipped Templates\" button of its dialog takes the new one"))
        << said.toStdString();
    {
        // The road after No: the button, shown while the kept one is there.
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        c.show();
        ASSERT_TRUE(c.TemplatesBtn->isVisible());
        fx.prompt.clear();
        fx.prompt.answers.push_back(false);
        c.TemplatesBtn->click();
        EXPECT_EQ(contents(generic), old) << "No keeps it";
        EXPECT_TRUE(c.TemplatesBtn->isVisible());
        fx.prompt.answers.push_back(true);
        c.TemplatesBtn->click();
        EXPECT_EQ(documents::fileHash(generic), shipped);
        EXPECT_EQ(contents(generic + ".old"), old);
        EXPECT_TRUE(fx.ctx.Prefs.KeptTemplates.isEmpty());
        EXPECT_FALSE(contents(fx.ctx.SettingsPath).contains("KeptTemplates=" + documents::fileHash(generic + ".old").toUtf8()));
        EXPECT_FALSE(c.TemplatesBtn->isVisible());
        ASSERT_EQ(fx.prompt.texts().size(), 2u);
        EXPECT_TRUE(fx.prompt.texts()[1].endsWith("No keeps the old one.")) << fx.prompt.texts()[1].toStdString();
        c.close();
    }
    QFile::remove(generic + ".old");

    install();  // a user who never answered
    texts = openDialog(true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(documents::fileHash(generic), shipped);
    EXPECT_EQ(contents(generic + ".old"), old);
    QFile::remove(generic + ".old");

    // A Guest: no offer, no button, the file and the settings as they were.
    install();
    fx.ctx.AccessLevel = int(AccessLevel::GuestUser);
    const QByteArray settings = contents(fx.ctx.SettingsPath);
    for (const bool answer : {true, false}) {
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        fx.prompt.clear();
        fx.prompt.answers.push_back(answer);
        c.show();
        EXPECT_TRUE(fx.prompt.texts().empty());
        EXPECT_FALSE(c.TemplatesBtn->isVisible());
        c.close();
        TTAVOLabelForm l;
        fillFromStation(l, fx.ctx);
        l.show();
        EXPECT_TRUE(fx.prompt.texts().empty());
        l.close();
    }
    EXPECT_EQ(contents(generic), old);
    EXPECT_FALSE(QFileInfo::exists(generic + ".old"));
    EXPECT_EQ(contents(fx.ctx.SettingsPath), settings);
    EXPECT_TRUE(fx.ctx.Prefs.KeptTemplates.isEmpty());
}

// The labels dialog opens at the size of its layout after the question that
// offers new template versions, answered Yes or No, as a question's own
// event loop runs while the dialog is being shown; so does the chain of
// custody.
TEST(DocumentForms, TheDialogsOpenAtTheirLayoutsSizeAfterTheTemplatesQuestion)
{
    QProcess git;
    git.start("git", {"-C", TAVO_SOURCE_DIR, "show", "268126b:share/data/Sample Labels/Letter 10 Labels.docx"});
    const QByteArray old = git.waitForFinished(60000) && git.exitCode() == 0 ? git.readAllStandardOutput() : QByteArray();
    if (old.isEmpty()) GTEST_SKIP() << "the repository's history is not at hand";
    // A question that, as a message box does, runs events until answered.
    struct ModalPrompt : test::RecordingPrompt {
        bool yesNo(const QString& text, const QString& caption, Icon icon) override
        {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            return RecordingPrompt::yesNo(text, caption, icon);
        }
    };
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        Fixture fx;
        ModalPrompt prompt;
        const QString letter = documents::labelsFolder(fx.dir.path()) + "/Letter 10 Labels.docx";
        QFile f(letter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();
        prompt.answers = {yes};
        TTAVOLabelForm l;
        fillFromStation(l, fx.ctx);
        l.show();
        QApplication::processEvents();
        ASSERT_EQ(prompt.texts().size(), 1u);
        EXPECT_TRUE(prompt.texts()[0].startsWith("This template is an earlier version")) << prompt.texts()[0].toStdString();
        // As large as its layout needs, and as a dialog opened without the
        // question (the platform keeps a window within its screen).
        const QSize opened = l.size();
        EXPECT_GE(opened.width(), l.minimumSizeHint().width());
        EXPECT_GE(opened.height(), l.minimumSizeHint().height());
        EXPECT_GE(l.FormCombo->height(), l.FormCombo->minimumSizeHint().height());
        l.close();
        TTAVOLabelForm again;
        fillFromStation(again, fx.ctx);
        again.show();
        QApplication::processEvents();
        EXPECT_EQ(opened, again.size());
    }
}

// An installation whose template folders hold one label form (of a paper
// other than the preferred one) and one chain-of-custody form (of a
// laboratory other than the default, whose folder holds only a file that is
// no workbook): each dialog opens on the paper or laboratory that has a
// form, lists it, and chooses none for the user (the defaults name others);
// a file that is not a real document is not listed. Print asks for a form;
// chosen, it saves. Without the template folders, Print names the folder it
// looked in and what to put there.
TEST(DocumentForms, TheFormListsShowTheFormsTheFoldersHold)
{
    Fixture fx;
    const QString labels = documents::labelsFolder(fx.dir.path());
    const QString cocs = documents::cocFolder(fx.dir.path());
    ASSERT_TRUE(QFile::copy(labels + "/Continuous 1 Label.docx", fx.dir.filePath("crew.docx")));
    ASSERT_TRUE(QFile::copy(cocs + "/Generic/Generic COC.xlsx", fx.dir.filePath("acme.xlsx")));
    ASSERT_TRUE(QDir(labels).removeRecursively());
    ASSERT_TRUE(QDir(cocs).removeRecursively());
    const auto text = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes, not a document\n");
    };
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders);
        TTAVOLabelForm l;
        fillFromStation(l, fx.ctx);
        l.show();
        fx.prompt.clear();
        l.PrintBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0].startsWith("There is no label form"), !folders) << fx.prompt.texts()[0].toStdString();
        if (!folders) {
            EXPECT_TRUE(fx.prompt.texts()[0].contains("the folder " + QDir::toNativeSeparators(labels) + " does not exist"))
                << fx.prompt.texts()[0].toStdString();
            EXPECT_TRUE(fx.prompt.texts()[0].contains(".docx")) << fx.prompt.texts()[0].toStdString();
        }
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        c.show();
        fx.prompt.clear();
        c.PrintBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0].startsWith("There is no chain-of-custody form"), !folders)
            << fx.prompt.texts()[0].toStdString();
        if (!folders) {
            EXPECT_TRUE(fx.prompt.texts()[0].contains("the folder " + QDir::toNativeSeparators(cocs) + " does not exist"))
                << fx.prompt.texts()[0].toStdString();
            EXPECT_TRUE(fx.prompt.texts()[0].contains(".xlsx")) << fx.prompt.texts()[0].toStdString();
        }
        if (folders) break;
        ASSERT_TRUE(QDir().mkpath(labels));
        ASSERT_TRUE(QDir().mkpath(cocs + "/Acme Lab"));
        ASSERT_TRUE(QDir().mkpath(cocs + "/Generic"));
        ASSERT_TRUE(QFile::copy(fx.dir.filePath("crew.docx"), labels + "/Continuous Crew Label.docx"));
        text(labels + "/Letter 10 Labels.docx");  // the default form, but no document
        text(labels + "/A4 Notes.docx");
        ASSERT_TRUE(QFile::copy(fx.dir.filePath("acme.xlsx"), cocs + "/Acme Lab/Acme COC.xlsx"));
        text(cocs + "/Generic/Generic COC.xlsx");
    }
    QTemporaryDir out;
    {
        TTAVOLabelForm l;
        fillFromStation(l, fx.ctx);
        l.show();
        EXPECT_EQ(l.Paper(), "Continuous");
        EXPECT_EQ(l.LetterForms, QStringList());
        EXPECT_EQ(l.A4Forms, QStringList());
        EXPECT_EQ(l.ContinuousForms, QStringList{"Crew Label"});
        EXPECT_EQ(l.FormCombo->currentIndex(), -1);
        l.SaveCheckbox->setChecked(true);
        fx.prompt.clear();
        l.SaveBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0], "A label form has not been selected.");
        l.FormCombo->setCurrentIndex(0);
        fx.prompt.fileNames.push_back(out.filePath("l.docx"));
        l.SaveBtn->click();
        EXPECT_EQ(l.result(), QDialog::Accepted) << (fx.prompt.texts().empty() ? "" : fx.prompt.texts().back().toStdString());
    }
    {
        TTAVOCOCForm c;
        fillFromStation(c, fx.ctx);
        c.show();
        EXPECT_EQ(c.LabCombo->currentText(), "Acme Lab");
        EXPECT_EQ(c.FormCombo->count(), 1);
        EXPECT_EQ(c.FormCombo->currentIndex(), -1);
        c.SaveCheckbox->setChecked(true);
        fx.prompt.clear();
        c.SaveBtn->click();
        ASSERT_EQ(fx.prompt.texts().size(), 1u);
        EXPECT_EQ(fx.prompt.texts()[0], "A form has not been selected.");
        c.FormCombo->setCurrentIndex(0);
        EXPECT_EQ(c.FormCombo->currentText(), "Acme COC");
        fx.prompt.fileNames.push_back(out.filePath("c.xlsx"));
        c.SaveBtn->click();
        EXPECT_EQ(c.result(), QDialog::Accepted) << (fx.prompt.texts().empty() ? "" : fx.prompt.texts().back().toStdString());
    }
}

// Barcodes ticked on a form whose version with QR codes is missing: before
// anything is written, the user is told which file is missing and that the
// labels would be printed from the plain form without codes. No writes
// nothing and asks for no file; Yes makes the labels, which LibreOffice
// prints with their text and no code. A form whose version has codes asks
// nothing.
TEST(LabelForm, BarcodesWithoutAFormThatHoldsCodesAreToldFirst)
{
    Fixture fx;
    fx.ctx.Prefs.DefaultLabelSize = "A4";
    fx.ctx.Prefs.DefaultLabelForm = "8 Labels";
    const QString labels = documents::labelsFolder(fx.dir.path());
    const QString variant = labels + "/Barcodes/A4 8 Labels Barcodes.docx";
    ASSERT_TRUE(QFile::remove(variant));
    QTemporaryDir out;
    const QString target = out.filePath("l.docx");
    TTAVOLabelForm f;
    fillFromStation(f, fx.ctx);
    f.show();
    ASSERT_EQ(f.FormCombo->currentText(), "8 Labels");
    f.BarcodeCheckbox->setChecked(true);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const std::optional<test::PromptRecord> question = saveAnswering(f, fx, yes, target);
        ASSERT_TRUE(question);
        EXPECT_TRUE(question->text.contains("there is no file " + QDir::toNativeSeparators(variant)))
            << question->text.toStdString();
        EXPECT_TRUE(question->text.contains("printed from " + QDir::toNativeSeparators(labels + "/A4 8 Labels.docx") +
                                            " without any QR code"))
            << question->text.toStdString();
        if (!yes) {
            EXPECT_EQ(fx.prompt.fileNames.size(), 1u) << "no file was chosen";
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_NE(f.result(), QDialog::Accepted);
        }
    }
    ASSERT_EQ(f.result(), QDialog::Accepted);
    office::Package made;
    made.load(target);
    EXPECT_FALSE(made.has("word/media/tavo_picture1.png")) << "no code";
    if (!test::tool("soffice").isEmpty() && !test::tool("pdftotext").isEmpty() && !test::tool("zbarimg").isEmpty() &&
        !test::tool("pdftoppm").isEmpty()) {
        const QString pdf = test::toPdf(target, out.path());
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(test::pdfText(pdf).contains("MW-North-1"));
        EXPECT_EQ(test::pdfQrCodes(pdf, out.path()), QStringList());
    }
    // With its version with codes, nothing is asked first.
    TTAVOLabelForm again;
    fillFromStation(again, fx.ctx);
    again.show();
    again.SizeGroup->button(0)->click();
    again.FormCombo->setCurrentText("10 Labels");
    again.BarcodeCheckbox->setChecked(true);
    EXPECT_FALSE(saveAnswering(again, fx, true, out.filePath("coded.docx")));
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// Names whose letters no installed font holds (Tibetan, Devanagari, an emoji
// no face has) are told by both dialogs, in the one question, before
// anything is written: each person by their place in the crew, the script's
// name and the letters the question's own window can show, an emoji as an
// emoji, and the chain of custody's sample names made of such a prefix. No
// writes nothing and asks for no file; Yes makes the document. Shown in a
// real message box, the question draws no letter it cannot show, and so
// draws without a warning of the text engine.
TEST(DocumentForms, NamesNoInstalledFontShowsAreToldFirstByBothDialogs)
{
    const QString tibetan = QString::fromUtf8("བསྟན་འཛིན"), hindi = QString::fromUtf8("राम शर्मा"),
                  wave = QString::fromUtf8("Ana 🌊 Rivers");
    for (const QString& name : {tibetan, hindi, wave})
        if (!office::firstUnshown(name)) GTEST_SKIP() << "a font installed here holds " << name.toStdString();
    Fixture fx;
    QTemporaryDir out;
    std::vector<QString> questions;
    const auto check = [&](auto& f, const QString& target, const QString& document) {
        f.IncludeSamplesCheckbox->setChecked(false);
        f.Personnel = {"Kim Lee", tibetan, "Lee " + hindi, wave};
        f.show();
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes);
            const std::optional<test::PromptRecord> question = saveAnswering(f, fx, yes, target);
            ASSERT_TRUE(question);
            const QString& asked = question->text;
            questions.push_back(asked);
            EXPECT_TRUE(asked.startsWith("No font installed on this computer holds the letters of these names and "
                                         "texts: the " + document + " would show them"))
                << asked.toStdString();
            for (const QString& line :
                 {QString("Person 2 of the crew (none of its letters can be shown here): Tibetan letters"),
                  QString::fromUtf8("Person 3 of the crew (\"Lee …\"): Devanagari letters"),
                  QString::fromUtf8("Person 4 of the crew (\"Ana … Rivers\"): an emoji or symbol (U+1F30A)")})
                EXPECT_TRUE(asked.contains(line + "\n")) << line.toStdString() << "\n" << asked.toStdString();
            EXPECT_FALSE(asked.contains("Person 1")) << asked.toStdString();
            EXPECT_EQ(office::firstUnshown(asked), 0u) << asked.toStdString();
            if (!yes) {
                EXPECT_EQ(fx.prompt.fileNames.size(), 1u) << "no file was chosen";
                EXPECT_FALSE(QFileInfo::exists(target));
                EXPECT_NE(f.result(), QDialog::Accepted);
                continue;
            }
            EXPECT_EQ(f.result(), QDialog::Accepted);
            EXPECT_TRUE(QFileInfo::exists(target));
        }
    };
    {
        TTAVOLabelForm f;
        fillFromStation(f, fx.ctx);
        check(f, out.filePath("l.docx"), "labels");
    }
    {
        TTAVOCOCForm f;
        fillFromStation(f, fx.ctx);
        f.StationCheckbox->setChecked(false);
        f.SamplePrefixEdit->setText(tibetan + "-");
        check(f, out.filePath("c.xlsx"), "chain of custody");
        EXPECT_TRUE(questions.back().contains(QString::fromUtf8("The sample name of row 1 (\"…-1\"): Tibetan letters\n")))
            << questions.back().toStdString();
    }
    // Made on Yes, as LibreOffice prints them: the people whose letters are
    // shown stand whole, and nothing stands over another word.
    if (!test::tool("soffice").isEmpty() && !test::tool("pdftotext").isEmpty()) {
        const QStringList pdfs = test::toPdfs({out.filePath("l.docx"), out.filePath("c.xlsx")}, out.path());
        ASSERT_EQ(pdfs.size(), 2);
        for (const QString& pdf : pdfs) {
            SCOPED_TRACE(pdf.toStdString());
            const QList<test::PdfWord> words = test::pdfWords(pdf);
            const QString text = test::textInBox(words, 0, QRectF(0, 0, 2000, 2000));
            EXPECT_TRUE(test::standsWhole(text, "Kim Lee")) << text.toStdString();
            EXPECT_TRUE(test::standsWhole(text, wave)) << text.toStdString();
            EXPECT_EQ(test::overlappingWords(words), QStringList());
        }
    }
    // The question in the message box the program shows.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings << m;
    });
    for (const QString& q : questions) {
        QMessageBox box(QMessageBox::Warning, "Chain of Custody", q + "\n\nMake it anyway?",
                        QMessageBox::Yes | QMessageBox::No);
        box.setTextFormat(Qt::PlainText);
        box.show();
        QApplication::processEvents();
        box.grab();
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(warnings.filter("OpenType support missing"), QStringList()) << warnings.join("\n").toStdString();
}
