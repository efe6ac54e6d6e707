// Every field and cell that takes a number, under a locale that writes "," as
// its decimal mark: the stored value shows in the locale's form, a number
// typed with "," or "." is stored as typed, and Enter never rewrites a value.

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/AddLabAnalysisForm.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/LabPickers.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/MediaSamples.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "lists/TAVOLists.h"
#include "lists/forms/ContainerForm.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/Numbers.h"
#include "support/EditorKeys.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/NewProjectForm.h"
#include "app/forms/PreferencesForm.h"
#include "documents/SampleNames.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "platform/grid/FilterCondition.h"
#include "support/TypedNumbers.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/FilterEntryForm.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace tavo;

namespace {

// One editor or dialog on a record that holds a stored number, in a project
// and main database of its own.
class NumberFieldFixture {
public:
    NumberFieldFixture()
    {
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 0;
    }

    // The stored number; nothing for NULL (or no row).
    std::optional<double> stored(db::Connection& c, const QString& sql)
    {
        const std::optional<db::Value> v = c.scalar(sql);
        if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
        if (v && std::holds_alternative<std::int64_t>(*v)) return double(std::get<std::int64_t>(*v));
        if (v && std::holds_alternative<QString>(*v)) return -1;  // never a text
        return std::nullopt;
    }

    // A station stored at X 250 / Y 400, elevation 1612.25, alternate X 250,
    // survey accuracy 0.5, opened in its editor.
    std::unique_ptr<TTAVOStationForm> station()
    {
        SAMPLESPACE::TStationData d;
        d.StationID = "4_1";
        d.Name = "Well 7";
        d.XCoord = 250;
        d.YCoord = 400;
        d.Elevation = 1612.25;
        d.AltXCoord = 250;
        d.HorzAccuracy = 0.5;
        StationList& list = ctx.ActiveProject->GetStationList();
        EXPECT_TRUE(test::save(*list.AddStation(d)));
        list.Reset();
        EXPECT_TRUE(list.Load());
        auto s = list.FindStation("4_1");
        EXPECT_TRUE(s && s->LoadDetails());
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->CurrentStation = s;
        f->NewStationID = "4_1";
        EXPECT_TRUE(test::activate(f.get()));
        return f;
    }

    // A sample stored at X 250 / Y 400, elevation 1612.25 (with its medium's
    // record, when given one), opened in its editor.
    std::unique_ptr<TTAVOSampleForm> sample(SAMPLESPACE::TSampleData d = {})
    {
        d.USID = "4_1";
        d.SampleNumber = "S-1";
        d.XCoord = 250;
        d.YCoord = 400;
        d.Elevation = 1612.25;
        if (d.MediaType.isEmpty()) d.MediaType = "Soil";
        EXPECT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(d)));
        return openSample();
    }
    // The stored sample, read again from the database, in an editor.
    std::unique_ptr<TTAVOSampleForm> openSample()
    {
        reopened = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        EXPECT_TRUE(reopened->GetSampleList().Load());
        const auto s = reopened->GetSampleList().FindSample("4_1");
        EXPECT_TRUE(s && s->LoadDetails());
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->CurrentSample = s;
        EXPECT_TRUE(test::activate(f.get()));
        return f;
    }

    test::TempHome home;
    QTemporaryDir dir;
    AppContext ctx;
    std::unique_ptr<Project> reopened;
    QString before;              // what the field showed when opened
    double newProjectMaxX = -1;  // what the new project dialog hands on to be stored
    std::optional<double> applied;  // what a dialog took (a filter's number, a starting number)
    bool saved = true;              // the editor's save
    bool refused = false;           // the dialog refuses the text (and says so when used)
    test::RecordingPrompt prompt;
};

// Types text over what a line edit shows (or leaves it alone when text is
// null) and presses Enter in it; the text it shows then.
QString typeAndEnter(QLineEdit* edit, const char* text)
{
    EXPECT_EQ(edit->validator(), nullptr);  // nothing drops or rewrites a key
    EXPECT_TRUE(edit->inputMask().isEmpty());
    edit->setFocus();
    if (text) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(edit, QString::fromUtf8(text));
    }
    const QPointer<QLineEdit> alive(edit);
    QTest::keyClick(edit, Qt::Key_Return);
    return alive ? alive->text() : QString();
}

// The same in a grid cell: its editor opened with F2, Enter ends the edit;
// the cell's text then.
QString typeAndEnter(grid::GridView& g, int row, int column, const char* text)
{
    QWidget* editor = test::typeInOpenCell(g, row, column, text ? QString::fromUtf8(text) : QString());
    EXPECT_NE(editor, nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) EXPECT_EQ(line->validator(), nullptr);
    if (!text) {
        // Opened and left as it shows the value.
        auto* line = qobject_cast<QLineEdit*>(editor);
        EXPECT_NE(line, nullptr);
        if (line) line->setText(g.model()->displayText(row, column));
    }
    if (editor) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view ends the edit from its event queue
    QCoreApplication::processEvents();  // and tells a refusal once the editor has closed
    return g.model()->displayText(row, column);
}

struct NumberField {
    std::string field;     // editor or dialog, and field
    const char* shown;     // how the stored start value shows
    double start;          // the stored start value
    // Opens the editor on the stored start value, notes what the field shows
    // (NumberFieldFixture::before), types text into the field (null: leaves
    // it), presses Enter and saves; the field's text after Enter.
    std::function<QString(NumberFieldFixture&, const char* text)> enter;
    // The value stored by the save (nothing: NULL, or none taken).
    std::function<std::optional<double>(NumberFieldFixture&)> stored;
    // An empty text is refused (the record keeps a number) rather than
    // stored as no number.
    bool emptyRefused = false;
    // A whole-number field: the numbers it takes.
    std::optional<std::pair<double, double>> whole;
    // A dialog that takes nothing when it refuses (no start value stays).
    bool takesNothing = false;
    // What an emptied field stores where it is not refused: no number, or
    // the number that its record takes as none.
    std::optional<double> emptyStores;
};

std::function<QString(NumberFieldFixture&, const char*)> stationEdit(QLineEdit* TTAVOStationForm::*edit)
{
    return [edit](NumberFieldFixture& x, const char* text) {
        auto f = x.station();
        x.before = ((*f).*edit)->text();
        const QString after = typeAndEnter((*f).*edit, text);
        f->NameEdit->setText("Well 8");  // and another change
        x.saved = f->SaveData();
        return after;
    };
}

std::function<QString(NumberFieldFixture&, const char*)> stationInfo(int row)
{
    return [row](NumberFieldFixture& x, const char* text) {
        auto f = x.station();
        f->PageControl1->setCurrentWidget(f->InfoSheet);
        x.before = f->InfoSheet->infoText(row);
        const QString after = typeAndEnter(*f->InfoSheet->InfoGrid, row, grid::kSheetValueColumn, text);
        x.saved = f->SaveData();
        return after;
    };
}

std::function<QString(NumberFieldFixture&, const char*)> sampleInfo(int row)
{
    return [row](NumberFieldFixture& x, const char* text) {
        auto f = x.sample();
        x.before = f->InfoTab->InfoGrid->model()->displayText(row, 1);
        const QString after = typeAndEnter(*f->InfoTab->InfoGrid, row, 1, text);
        x.saved = f->SaveSampleData();
        return after;
    };
}

// A lab analysis stored with the row's value 250, opened again in its editor.
std::function<QString(NumberFieldFixture&, const char*)> labInfo(int row)
{
    return [row](NumberFieldFixture& x, const char* text) {
        TTAVOLabForm f(x.ctx);
        f.IsNew = true;
        f.USID = "4_1";
        f.SampleNumber = "S-1";
        EXPECT_TRUE(test::activate(&f));
        f.InfoGrid->model()->setText(row, grid::kSheetValueColumn, "250");
        EXPECT_TRUE(f.SaveLabAnalysis()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
        x.before = f.InfoGrid->value(row);
        const QString after = typeAndEnter(*f.InfoGrid, row, grid::kSheetValueColumn, text);
        f.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "R-2");  // and another change
        x.saved = f.SaveLabAnalysis();
        return after;
    };
}

std::function<std::optional<double>(NumberFieldFixture&)> column(const char* table, const char* name, bool main = false)
{
    return [table, name, main](NumberFieldFixture& x) {
        return x.stored(main ? x.ctx.Database : x.ctx.ProjectDatabase,
                        QString("SELECT \"%1\" FROM \"%2\"").arg(name, table));
    };
}

// Every field and cell of the editors and dialogs that takes a number.
std::vector<NumberField> numberFields()
{
    using F = TTAVOStationForm;
    std::vector<NumberField> fields = {
        {"station editor, X Coordinate", "250,0000", 250, stationEdit(&F::XCoordEdit),
         column("TA_Station", "XCoord"), true},
        {"station editor, Y Coordinate", "400,0000", 400, stationEdit(&F::YCoordEdit),
         column("TA_Station", "YCoord"), true},
        {"station editor, Elevation", "1612,25", 1612.25, stationInfo(kInfoElevation),
         column("TA_Station", "Elevation")},
        {"station editor, Alternate X-Coordinate", "250", 250, stationInfo(kInfoAltX),
         column("TA_Station", "AltXCoord")},
        {"station editor, Survey Accuracy", "0,5", 0.5, stationInfo(kInfoAccuracy),
         column("TA_Station", "HorzAccuracy")},
        {"add analysis dialog, Size (a station's analysis)", "0", 0,
         [](NumberFieldFixture& x, const char* text) {
             auto f = x.station();
             QString after;
             f->AddParameters = [&](const QString& sequence) {
                 TTAVOAddLabAnalysisForm d(x.ctx, f.get());
                 d.SequenceEdit->setText(sequence);
                 EXPECT_TRUE(test::activate(&d));
                 d.ParameterCombo->setEditText("Lead");
                 x.before = d.VolumeEdit->text();
                 after = typeAndEnter(d.VolumeEdit, text);  // Enter is OK
                 if (d.result() != QDialog::Accepted) {
                     // Refused: the dialog stays until cancelled.
                     x.refused = d.isVisible();
                     d.reject();
                     return std::vector<SAMPLESPACE::STaskParameter>{};
                 }
                 return d.ChosenParameters();
             };
             emit f->DefaultsSheet->AddParameterBtn->clicked();
             x.saved = f->SaveData();
             // The analyses grid shows the size in the locale's form.
             const auto size = readNumber(after);
             if (size && !x.refused)
                 EXPECT_EQ(f->DefaultsSheet->ParametersGrid->model()->text(0, 3), shownNumberText(*size));
             return after;
         },
         column("TA_StationParameters", "ContainerVolume"), false, std::nullopt, true, std::nullopt},
        {"sample editor, X Coordinate", "250", 250, sampleInfo(TSampleInfoPage::XCoordRow),
         column("TA_Sample", "XCoord")},
        {"sample editor, Y Coordinate", "400", 400, sampleInfo(TSampleInfoPage::YCoordRow),
         column("TA_Sample", "YCoord")},
        {"sample editor, Elevation", "1612,25", 1612.25, sampleInfo(TSampleInfoPage::ElevationRow),
         column("TA_Sample", "Elevation")},
        {"lab analysis editor, Container Size", "250", 250, labInfo(kLabSizeRow), column("TA_Lab", "ContainerVolume")},
        {"lab analysis editor, Arrival Temperature", "250", 250, labInfo(kLabTemperatureRow),
         column("TA_Lab", "ArrivalTemperature")},
        {"containers editor, Size", "250", 250,
         [](NumberFieldFixture& x, const char* text) {
             x.ctx.Database.execute("INSERT INTO LKP_Containers (ContainerID, Parameter, Volume, VolumeUnits) "
                                    "VALUES (1, 'Lead', 250.0, 'mL')");
             EXPECT_TRUE(x.ctx.Lists->LoadContainers());
             TTAVOContainerForm f(x.ctx);
             EXPECT_TRUE(test::activate(&f));
             x.before = f.ContainerGrid->model()->displayText(0, TTAVOContainerForm::SizeCol);
             const QString after = typeAndEnter(*f.ContainerGrid, 0, TTAVOContainerForm::SizeCol, text);
             f.OkBtn->click();
             x.saved = f.result() == QDialog::Accepted;
             if (!x.saved) f.reject();
             return after;
         },
         column("LKP_Containers", "Volume", true), true},
        {"new project dialog, local X maximum", "1000,000000", 1000,
         [](NumberFieldFixture& x, const char* text) {
             TNewProjectForm d(x.ctx);
             d.LocalProject = true;
             d.Precision = 6;
             for (QLineEdit* e : {d.xMinEdit, d.yMinEdit}) e->setText("0");
             for (QLineEdit* e : {d.xMaxEdit, d.yMaxEdit}) e->setText("1000");
             EXPECT_TRUE(test::activate(&d));
             d.ProjectNumberEdit->setText("P-2");
             d.ProjectNameEdit->setText("Numbers");
             x.before = d.LocalXMaxEdit->text();
             const QString after = typeAndEnter(d.LocalXMaxEdit, text);  // Enter is OK
             if (d.result() == QDialog::Accepted) x.applied = d.LocalMaxX;
             d.reject();
             return after;
         },
         [](NumberFieldFixture& x) { return x.applied; }, true, std::nullopt, true},
    };
    // A number row of each medium's grid in the sample editor.
    struct MediaRow {
        test::Medium medium;
        double start;
        const char* shown;
    };
    const MediaRow mediaRows[] = {{test::kMedia[0], 6.5, "6,5"}, {test::kMedia[1], 3, "3"}, {test::kMedia[2], 2, "2"},
                                  {test::kMedia[3], 1, "1"},     {test::kMedia[4], 1, "1"}, {test::kMedia[5], 3, "3"},
                                  {test::kMedia[6], 6, "6"},     {test::kMedia[7], 2, "2"}, {test::kMedia[8], 0.25, "0,25"}};
    for (const MediaRow& m : mediaRows) {
        // The row of the medium's grid with the caption, in an editor on the stored sample.
        const auto grid = [m](TTAVOSampleForm& f, int& row) {
            auto* g = f.mediaPage(m.medium.sheet)->findChild<MediaGrid*>(m.medium.gridName);
            row = -1;
            for (int r = 0; g && r < g->model()->rowCount(); ++r)
                if (g->model()->text(r, 0) == m.medium.numberRow) row = r;
            EXPECT_GE(row, 0) << m.medium.numberRow;
            return g;
        };
        fields.push_back(
            {std::string("sample editor, ") + m.medium.mediaType + " " + m.medium.numberRow, m.shown, m.start,
             [m, grid](NumberFieldFixture& x, const char* text) {
                 auto f = x.sample(test::sampleOf(m.medium.sheet, m.medium.mediaType));
                 int row = -1;
                 MediaGrid* g = grid(*f, row);
                 if (!g || row < 0) return QString();
                 f->PageControl1->setCurrentWidget(f->mediaPage(m.medium.sheet));
                 x.before = g->value(row);
                 const QString after = typeAndEnter(*g, row, grid::kSheetValueColumn, text);
                 x.saved = f->SaveSampleData();
                 return after;
             },
             [grid](NumberFieldFixture& x) {
                 // Read back through the record as the database holds it.
                 auto f = x.openSample();
                 int row = -1;
                 MediaGrid* g = grid(*f, row);
                 return g && row >= 0 ? parseFloat(g->value(row)) : std::optional<double>(-1);
             }});
    }
    // The list window's filter on a number column: the number its condition
    // compares with (Greater than: the largest value it leaves out; Between's
    // second field: the largest it takes, the first set far below).
    const auto filter = [](const char* entryName, bool second) {
        return [entryName, second](NumberFieldFixture& x, const char* text) {
            FilterEntry entry;
            for (const FilterEntry& e : listFilterEntries(kListSamples))
                if (e.Name == entryName) entry = e;
            TFilterEntryForm d;
            d.Prepare(filterQuestion(entry.Name, grid::FilterType::Number));
            EXPECT_TRUE(test::activate(&d));
            if (second) d.TextEdit1->setText("-1000000000");
            QLineEdit* edit = second ? d.TextEdit2 : d.TextEdit1;
            x.before = edit->text();
            const QString after = typeAndEnter(edit, text);  // Enter is OK
            if (d.result() != QDialog::Accepted) {
                d.reject();
                return after;
            }
            const grid::FilterCondition condition(
                filterChoice(entry, grid::FilterType::Number, d.FirstText(), d.SecondText()).Condition);
            const auto takes = [&](double v) {
                return condition.matches(grid::FilterType::Number, QVariant(v), shownNumberText(v));
            };
            for (const test::TypedNumber& t : test::kTypedNumbers) {
                const double v = t.value, above = std::nextafter(v, 1e300);
                if (second ? takes(v) && !takes(above) : !takes(v) && takes(above)) x.applied = v;
            }
            return after;
        };
    };
    fields.push_back({"list filter, Greater than", "", 0, filter("Greater than", false),
                      [](NumberFieldFixture& x) { return x.applied; }, false, std::nullopt, true});
    fields.push_back({"list filter, Between (Less than)", "", 0, filter("Between", true),
                      [](NumberFieldFixture& x) { return x.applied; }, false, std::nullopt, true});
    // Populate, on one station, with the field typed into (start 5, three a
    // station, as shown); OK makes the samples.
    const auto populate = [](WholeNumberEdit* TTAVOPopulateForm::*edit) {
        return [edit](NumberFieldFixture& x, const char* text) {
            x.ctx.Prefs.Database = x.dir.path();
            prepareMapLayers(x.dir.path());
            SAMPLESPACE::TStationData st;
            st.StationID = "4_1";
            st.Name = "North Well";
            st.MediaType = "Groundwater";
            EXPECT_TRUE(test::save(*x.ctx.ActiveProject->Stations.AddStation(st)));
            TTAVOPopulateForm f(x.ctx);
            f.StationIDs = {"4_1"};
            f.TaskDate = 45000;
            StationSampleNaming n;
            n.SamplePrefix = "GW-";
            n.StartingSampleNumber = 5;
            n.SamplesPerStation = 3;
            f.setOptions(n);
            EXPECT_TRUE(test::activate(&f));
            x.before = (f.*edit)->text();
            const QString after = typeAndEnter(f.*edit, text);
            if (f.result() != QDialog::Accepted) f.OkBtn->click();
            return after;
        };
    };
    // Populate's starting number: the number of its first sample.
    fields.push_back(
        {"populate dialog, Starting Sample Number", "5", 5, populate(&TTAVOPopulateForm::StartEdit),
         [](NumberFieldFixture& x) -> std::optional<double> {
             const std::optional<db::Value> name =
                 x.ctx.ProjectDatabase.scalar("SELECT SampleNumber FROM TA_Sample ORDER BY rowid");
             if (!name || !std::holds_alternative<QString>(*name)) return std::nullopt;
             return std::get<QString>(*name).mid(3).toDouble();
         },
         true, std::pair{0.0, 999999999.0}, true});
    // Populate's number per station: the samples it makes at its station.
    fields.push_back(
        {"populate dialog, Number of Samples/Station", "3", 3, populate(&TTAVOPopulateForm::SamplesPerStnEdit),
         [](NumberFieldFixture& x) -> std::optional<double> {
             const auto made = x.ctx.ProjectDatabase.scalar("SELECT count(*) FROM TA_Sample");
             const double n = made ? double(std::get<std::int64_t>(*made)) : 0;
             return n > 0 ? std::optional<double>(n) : std::nullopt;
         },
         true, std::pair{1.0, 1000.0}, true});
    // The document dialogs' numbers, as their print and save check and read
    // them: the starting number, the number per station and the copies, of
    // the chain-of-custody and the labels dialog alike.
    enum class DocumentNumber { Start, PerStation, Copies };
    const auto documentNumber = []<class Form>(Form*, DocumentNumber which, int shown) {
        return [which, shown](NumberFieldFixture& x, const char* text) {
            Form f;
            EXPECT_TRUE(test::activate(&f));
            WholeNumberEdit* field = which == DocumentNumber::Start        ? f.StartEdit
                                     : which == DocumentNumber::PerStation ? f.SamplesPerStnEdit
                                                                           : f.CopiesEdit;
            field->setValue(shown);
            x.before = field->text();
            const QString after = typeAndEnter(field, text);
            x.prompt.clear();  // Enter prints: no form is chosen here
            const bool copies = which == DocumentNumber::Copies;
            x.refused = !(copies ? f.copiesRefusal() : f.numbersRefusal()).isEmpty();
            if (!x.refused)
                x.applied = copies                               ? double(f.CopiesEdit->value().value_or(-1))
                            : which == DocumentNumber::PerStation ? double(f.rule().perStation)
                                                                  : double(f.rule().start);
            f.reject();
            return after;
        };
    };
    struct DocumentField {
        const char* name;
        DocumentNumber which;
        const char* shown;
        int value;
        double min, max;
    };
    const DocumentField documentFields[] = {
        {"Starting Sample Number", DocumentNumber::Start, "1", 1, 0, 999999999},
        {"Number of Samples/Station", DocumentNumber::PerStation, "2", 2, 1, 1000},
        {"Number of Copies", DocumentNumber::Copies, "2", 2, 1, 100},
    };
    for (const DocumentField& d : documentFields) {
        fields.push_back({std::string("chain of custody dialog, ") + d.name, d.shown, double(d.value),
                          documentNumber(static_cast<TTAVOCOCForm*>(nullptr), d.which, d.value),
                          [](NumberFieldFixture& x) { return x.applied; }, true, std::pair{d.min, d.max}, true});
        fields.push_back({std::string("labels dialog, ") + d.name, d.shown, double(d.value),
                          documentNumber(static_cast<TTAVOLabelForm*>(nullptr), d.which, d.value),
                          [](NumberFieldFixture& x) { return x.applied; }, true, std::pair{d.min, d.max}, true});
    }
    // The sample editor's Number of Composites, a count in a grid cell.
    fields.push_back({"sample editor, Number of Composites", "3", 3,
                      [](NumberFieldFixture& x, const char* text) {
                          SAMPLESPACE::TSampleData d;
                          d.NumberComposites = 3;
                          auto f = x.sample(d);
                          const int row = TSampleInfoPage::CompositesRow;
                          x.before = f->InfoTab->InfoGrid->model()->displayText(row, 1);
                          const QString after = typeAndEnter(*f->InfoTab->InfoGrid, row, 1, text);
                          x.saved = f->SaveSampleData();
                          return after;
                      },
                      column("TA_Sample", "NumberComposites"), false,
                      std::pair{double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())}});
    // Preferences: the location precision, the ports, the task timer and
    // the planner's hours.
    const auto preference = [](WholeNumberEdit* TPreferencesForm::*edit, int SPrefs::*value) {
        return [edit, value](NumberFieldFixture& x, const char* text) {
            TPreferencesForm d;
            d.Prefs.LocationPrecision = 4;
            d.Prefs.SmtpPort = 25;
            d.FormActivate();
            EXPECT_TRUE(test::activate(&d));
            // The other hours leave the whole day open, so that an hour is
            // judged here as a number (ranges are tested apart).
            for (WholeNumberEdit* hour : {d.ScheduleStartEdit, d.ActiveStartEdit})
                if (hour != d.*edit) hour->setText("0");
            for (WholeNumberEdit* hour : {d.ScheduleEndEdit, d.ActiveEndEdit})
                if (hour != d.*edit) hour->setText("24");
            x.before = (d.*edit)->text();
            const QString after = typeAndEnter(d.*edit, text);
            if (d.result() != QDialog::Accepted) d.OkBtn->click();
            if (d.result() == QDialog::Accepted) x.applied = d.Prefs.*value;
            d.reject();
            return after;
        };
    };
    fields.push_back({"preferences, Location Precision", "4", 4,
                      preference(&TPreferencesForm::LocPrecEdit, &SPrefs::LocationPrecision),
                      [](NumberFieldFixture& x) { return x.applied; }, true, std::pair{0.0, 15.0}, true});
    const struct {
        const char* name;
        WholeNumberEdit* TPreferencesForm::*edit;
        int SPrefs::*value;
        const char* shown;
        double start, max, min;
    } preferences[] = {
        {"preferences, outgoing mail port", &TPreferencesForm::EmailPortEdit, &SPrefs::SmtpPort, "25", 25, 65535, 1},
        {"preferences, incoming mail port", &TPreferencesForm::InEmailPortEdit, &SPrefs::IncomingPort, "110", 110,
         65535, 1},
        {"preferences, FTP port", &TPreferencesForm::PortEdit, &SPrefs::FTPPort, "21", 21, 65535, 1},
        {"preferences, Task Timer Interval", &TPreferencesForm::TaskIntervalEdit, &SPrefs::TaskInterval, "10", 10,
         kMaxTaskIntervalMinutes, 0},
        {"preferences, Schedule Start Time", &TPreferencesForm::ScheduleStartEdit, &SPrefs::ScheduleStart, "6", 6, 24,
         0},
        {"preferences, Schedule End Time", &TPreferencesForm::ScheduleEndEdit, &SPrefs::ScheduleEnd, "20", 20, 24, 0},
        {"preferences, Active Start Time", &TPreferencesForm::ActiveStartEdit, &SPrefs::ActiveStart, "8", 8, 24, 0},
        {"preferences, Active End Time", &TPreferencesForm::ActiveEndEdit, &SPrefs::ActiveEnd, "18", 18, 24, 0},
    };
    for (const auto& p : preferences)
        fields.push_back({p.name, p.shown, p.start, preference(p.edit, p.value),
                          [](NumberFieldFixture& x) { return x.applied; }, true, std::pair{p.min, p.max}, true});
    return fields;
}

TEST(NumberFields, UnderACommaLocaleShowInItsFormTakeCommaOrPointAndStoreWhatWasTyped)
{
    test::ensureApplication();
    const test::DefaultLocale german("de_DE");
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    const std::vector<NumberField> fields = numberFields();
    struct Typed {
        const char* text;  // null: the field left as it shows the stored value
        double value;      // stored (the start value when left)
    };
    const Typed typed[] = {{nullptr, 0}, {"0,25", 0.25}, {"1234,5", 1234.5}, {"1234.5", 1234.5}};
    for (const NumberField& field : fields)
        for (const Typed& t : typed) {
            // Fractions into the editors' fields that keep a value (the
            // dialogs' fields that take a number once are below).
            if (field.whole || field.takesNothing && std::string(field.shown).empty()) continue;
            SCOPED_TRACE(field.field + ": " + (t.text ? t.text : "left as shown"));
            NumberFieldFixture x;
            const QString after = field.enter(x, t.text);
            EXPECT_EQ(x.before, field.shown);  // the stored value in the locale's form
            // Enter keeps the value: a field left alone shows what it showed,
            // a typed one reads as typed.
            if (!t.text) EXPECT_EQ(after, field.shown);
            else EXPECT_EQ(parseFloat(after), t.value) << after.toStdString();
            EXPECT_TRUE(x.saved) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
            EXPECT_EQ(field.stored(x), t.text ? t.value : field.start);
        }
}

// Each number field, fed every text of the one reader's table under de_DE,
// en_US and de_CH as typed keys: it takes what the reader reads (a whole
// number where it takes whole numbers), refuses the rest with a message and
// keeps what it held; an emptied field stores no number, or is refused where
// the record must keep one.
class EveryNumberField : public ::testing::TestWithParam<int> {};

TEST_P(EveryNumberField, TakesWhatTheReaderReadsAndRefusesTheRest)
{
    test::ensureApplication();
    const NumberField field = numberFields()[size_t(GetParam())];
    using O = NumberReading::Outcome;
    for (const test::TypedNumber& t : test::kTypedNumbers) {
        const std::string name = t.locale;
        if (name != "de_DE" && name != "en_US" && name != "de_CH") continue;
        SCOPED_TRACE(field.field + ", " + name + " \"" + t.typed + "\"");
        const test::DefaultLocale locale(t.locale);
        NumberFieldFixture x;
        field.enter(x, t.typed);
        bool takes = t.result == O::Number;
        // A whole number is written as one: an exponent ("2,5e3") is none.
        if (takes && field.whole)
            takes = t.value == std::floor(t.value) && t.value >= field.whole->first && t.value <= field.whole->second &&
                    !QString::fromUtf8(t.typed).contains('e', Qt::CaseInsensitive);
        const bool empty = t.result == O::Empty;
        const bool refused = x.refused || !x.prompt.records.empty();
        EXPECT_EQ(refused, empty ? field.emptyRefused : !takes)
            << "saved: " << x.saved << "; told: " << QStringList(x.prompt.texts().begin(), x.prompt.texts().end()).join(" / ").toStdString();
        if (empty && !field.emptyRefused) EXPECT_EQ(field.stored(x), field.emptyStores);
        else if (takes) EXPECT_EQ(field.stored(x), t.value);
        else EXPECT_EQ(field.stored(x), field.takesNothing ? std::nullopt : std::optional<double>(field.start));
        if (takes) EXPECT_TRUE(x.saved);
    }
}

// The planner's and the active hours are ranges within a day: an end before
// its start is refused with words that name both, and nothing is stored.
TEST(NumberFields, HoursWhoseEndComesBeforeTheirStartAreRefused)
{
    test::ensureApplication();
    const test::DefaultLocale locale("de_DE");
    const struct {
        WholeNumberEdit* TPreferencesForm::*start;
        WholeNumberEdit* TPreferencesForm::*end;
        const char *startText, *endText;
        bool taken;
    } cases[] = {
        {&TPreferencesForm::ActiveStartEdit, &TPreferencesForm::ActiveEndEdit, "20", "3", false},
        {&TPreferencesForm::ScheduleStartEdit, &TPreferencesForm::ScheduleEndEdit, "21", "20", false},
        {&TPreferencesForm::ActiveStartEdit, &TPreferencesForm::ActiveEndEdit, "9", "9", true},
        {&TPreferencesForm::ScheduleStartEdit, &TPreferencesForm::ScheduleEndEdit, "0", "24", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.startText) + " to " + c.endText);
        test::RecordingPrompt prompt;
        TPreferencesForm d;
        d.FormActivate();
        ASSERT_TRUE(test::activate(&d));
        const SPrefs before = d.Prefs;
        (d.*c.start)->setText(c.startText);
        (d.*c.end)->setText(c.endText);
        d.OkBtn->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.taken);
        if (c.taken) {
            EXPECT_TRUE(prompt.records.empty());
        } else {
            ASSERT_EQ(prompt.records.size(), 1u);
            const QString endName = (d.*c.end)->fieldName(), startName = (d.*c.start)->fieldName();
            EXPECT_EQ(prompt.records[0].text,
                      QString("\"%1\" (%2) is before \"%3\" (%4): the hours run from the start to the end within "
                              "one day. Enter an end at or after the start, or an earlier start.")
                          .arg(endName, c.endText, startName, c.startText));
            EXPECT_EQ(d.Prefs.ActiveStart, before.ActiveStart);
            EXPECT_EQ(d.Prefs.ActiveEnd, before.ActiveEnd);
            EXPECT_EQ(d.Prefs.ScheduleStart, before.ScheduleStart);
            EXPECT_EQ(d.Prefs.ScheduleEnd, before.ScheduleEnd);
        }
        d.reject();
    }
}

INSTANTIATE_TEST_SUITE_P(NumberFields, EveryNumberField, ::testing::Range(0, int(numberFields().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name;
                             const std::vector<NumberField> fields = numberFields();
                             for (const char c : fields[size_t(info.param)].field)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// The pickers show stored numbers in the locale's form, and hand on a
// container's size so.
TEST(NumberFields, PickersShowAndHandOnNumbersInTheLocalesForm)
{
    test::ensureApplication();
    const test::DefaultLocale german("de_DE");
    NumberFieldFixture x;
    x.station().reset();  // stored with elevation 1612.25
    x.ctx.Prefs.LocationPrecision = 2;
    TTAVOOpenStationForm stations(x.ctx);
    stations.FormActivate();
    EXPECT_EQ(stations.Grid->model()->rowTexts(0).mid(6, 3), (QStringList{"1612,25", "250,00", "400,00"}));

    x.ctx.Database.execute("INSERT INTO LKP_Containers (ContainerID, Parameter, Volume, VolumeUnits, Container) "
                           "VALUES (1, 'Lead', 0.5, 'L', 'Amber')");
    ASSERT_TRUE(x.ctx.Lists->LoadContainers());
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TTAVOContainerForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->OkBtn->click();
    });
    const std::optional<QStringList> picked = pickContainer(x.ctx, nullptr, "Select Container", "Lead");
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (QStringList{"Amber", "0,5", "L", ""}));
}

}  // namespace
