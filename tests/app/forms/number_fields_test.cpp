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

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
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

    double stored(db::Connection& c, const QString& sql)
    {
        const std::optional<db::Value> v = c.scalar(sql);
        return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -1;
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
        EXPECT_TRUE(list.AddStation(d)->Save());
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
        EXPECT_TRUE(ctx.ActiveProject->GetSampleList().AddSample(d)->Save());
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
    test::RecordingPrompt prompt;
};

// Types text over what a line edit shows (or leaves it alone when text is
// null) and presses Enter in it; the text it shows then.
QString typeAndEnter(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    if (text) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromUtf8(text));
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
    if (!text) {
        // Opened and left as it shows the value.
        auto* line = qobject_cast<QLineEdit*>(editor);
        EXPECT_NE(line, nullptr);
        if (line) line->setText(g.model()->displayText(row, column));
    }
    if (editor) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view ends the edit from its event queue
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
    // The value stored by the save.
    std::function<double(NumberFieldFixture&)> stored;
};

std::function<QString(NumberFieldFixture&, const char*)> stationEdit(QLineEdit* TTAVOStationForm::*edit)
{
    return [edit](NumberFieldFixture& x, const char* text) {
        auto f = x.station();
        x.before = ((*f).*edit)->text();
        const QString after = typeAndEnter((*f).*edit, text);
        f->NameEdit->setText("Well 8");  // and another change
        EXPECT_TRUE(f->SaveData()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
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
        EXPECT_TRUE(f->SaveData()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
        return after;
    };
}

std::function<QString(NumberFieldFixture&, const char*)> sampleInfo(int row)
{
    return [row](NumberFieldFixture& x, const char* text) {
        auto f = x.sample();
        x.before = f->InfoTab->InfoGrid->model()->displayText(row, 1);
        const QString after = typeAndEnter(*f->InfoTab->InfoGrid, row, 1, text);
        EXPECT_TRUE(f->SaveSampleData()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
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
        EXPECT_TRUE(f.SaveLabAnalysis()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
        return after;
    };
}

std::function<double(NumberFieldFixture&)> column(const char* table, const char* name, bool main = false)
{
    return [table, name, main](NumberFieldFixture& x) {
        return x.stored(main ? x.ctx.Database : x.ctx.ProjectDatabase,
                        QString("SELECT \"%1\" FROM \"%2\"").arg(name, table));
    };
}

TEST(NumberFields, UnderACommaLocaleShowInItsFormTakeCommaOrPointAndStoreWhatWasTyped)
{
    test::ensureApplication();
    const test::DefaultLocale german("de_DE");
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    using F = TTAVOStationForm;
    std::vector<NumberField> fields = {
        {"station editor, X Coordinate", "250,0000", 250, stationEdit(&F::XCoordEdit),
         column("TA_Station", "XCoord")},
        {"station editor, Y Coordinate", "400,0000", 400, stationEdit(&F::YCoordEdit),
         column("TA_Station", "YCoord")},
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
                 EXPECT_EQ(d.result(), QDialog::Accepted);
                 return d.ChosenParameters();
             };
             emit f->DefaultsSheet->AddParameterBtn->clicked();
             EXPECT_TRUE(f->SaveData()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
             // The analyses grid shows the size in the locale's form.
             const auto size = parseFloat(after);
             EXPECT_TRUE(size);
             EXPECT_EQ(f->DefaultsSheet->ParametersGrid->model()->text(0, 3),
                       QString::number(size.value_or(-1)).replace('.', ','));
             return after;
         },
         column("TA_StationParameters", "ContainerVolume")},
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
             EXPECT_EQ(f.result(), QDialog::Accepted);
             return after;
         },
         column("LKP_Containers", "Volume", true)},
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
             EXPECT_EQ(d.result(), QDialog::Accepted) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
             x.newProjectMaxX = d.LocalMaxX;
             return after;
         },
         [](NumberFieldFixture& x) { return x.newProjectMaxX; }},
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
                 EXPECT_TRUE(f->SaveSampleData()) << (x.prompt.last() ? x.prompt.last()->text.toStdString() : "");
                 return after;
             },
             [grid](NumberFieldFixture& x) {
                 // Read back through the record as the database holds it.
                 auto f = x.openSample();
                 int row = -1;
                 MediaGrid* g = grid(*f, row);
                 return g && row >= 0 ? parseFloat(g->value(row)).value_or(-1) : -1;
             }});
    }
    struct Typed {
        const char* text;  // null: the field left as it shows the stored value
        double value;      // stored (the start value when left)
    };
    const Typed typed[] = {{nullptr, 0}, {"0,25", 0.25}, {"1234,5", 1234.5}, {"1234.5", 1234.5}};
    for (const NumberField& field : fields)
        for (const Typed& t : typed) {
            SCOPED_TRACE(field.field + ": " + (t.text ? t.text : "left as shown"));
            NumberFieldFixture x;
            const QString after = field.enter(x, t.text);
            EXPECT_EQ(x.before, field.shown);  // the stored value in the locale's form
            // Enter keeps the value: a field left alone shows what it showed,
            // a typed one reads as typed.
            if (!t.text) EXPECT_EQ(after, field.shown);
            else EXPECT_EQ(parseFloat(after), t.value) << after.toStdString();
            EXPECT_EQ(field.stored(x), t.text ? t.value : field.start);
        }
}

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
