// The Populate Samples dialog as the task editor drives it.

#include "app/AppContext.h"
#include "data/Project.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tavo;

namespace {

class PopulateFormTest : public ::testing::Test {
protected:
    // Runs once for the suite, before any widget is made.
    static void SetUpTestSuite() { test::ensureApplication(); }

    // Builds fresh main and project databases in the temporary directory for each test. It opens
    // project "P-1" as personnel 4 at access level 1, and stores one groundwater station, "4_1"
    // North Well, with the parameter Lead.
    void SetUp() override
    {
        ctx.Prefs.Database = dir.path();
        prepareMapLayers(dir.path());
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        // The main database, where the run asks the task's rights.
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;
        SAMPLESPACE::TStationData s;
        s.StationID = "4_1";
        s.Name = "North Well";
        s.MediaType = "Groundwater";
        s.Parameters = {{.Parameter = "Lead", .Sequence = "1"}};
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(s)));
    }

    // With prefix "GW-", 3 samples a station and starting number 5, one station gets GW-5, GW-6
    // and GW-7. ShowNewSamples is replaced so the new USIDs land in `shown` and no other window
    // opens.
    std::unique_ptr<TTAVOPopulateForm> form()
    {
        auto f = std::make_unique<TTAVOPopulateForm>(ctx);
        f->StationIDs = {"4_1"};
        f->ScheduleID = 9;
        f->TaskDate = 45000;
        f->ShowNewSamples = [this](const std::vector<QString>& usids) { shown = usids; };
        StationSampleNaming n;
        n.SamplePrefix = "GW-";
        n.SamplesPerStation = 3;
        n.StartingSampleNumber = 5;
        f->setOptions(n);
        f->show();
        return f;
    }
    // count(*) always yields one integer row, so the optional is dereferenced and the int64
    // alternative is taken directly.
    int storedSamples()
    {
        return int(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar("SELECT count(*) FROM TA_Sample")));
    }

    // dir is declared before ctx, so ctx's connections close before the temporary directory is
    // removed.
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    AppContext ctx;
    std::vector<QString> shown;
};

TEST_F(PopulateFormTest, ControlsAndTheStationMarker)
{
    auto f = form();
    EXPECT_EQ(f->windowTitle(), "Populate Samples");
    EXPECT_EQ(f->SampleEdit->text(), "GW-");
    EXPECT_EQ(f->SamplesPerStnEdit->value(), 3);
    EXPECT_EQ(f->StartEdit->text(), "5");
    EXPECT_EQ(f->SamplesPerStnEdit->minimum(), 1);
    EXPECT_EQ(f->SamplesPerStnEdit->maximum(), 1000);
    // The Include Samples box is expected to be hidden for a dialog driven this way.
    EXPECT_FALSE(f->IncludeSamplesCheckbox->isVisible());

    // Presetting the box does not touch the prefix; clicking it does.
    StationSampleNaming n;
    // setOptions takes the prefix as given, "[Stn]" included, without adding or removing anything.
    // In the clicks that follow, unchecking strips "[Stn]" to give "GW--", checking again appends
    // it at the end to give "GW--[Stn]", and options() reports both the text and the box.
    n.AddStationName = true;
    n.SamplePrefix = "GW-[Stn]-";
    f->setOptions(n);
    EXPECT_EQ(f->SampleEdit->text(), "GW-[Stn]-");
    f->StationCheckbox->click();
    EXPECT_EQ(f->SampleEdit->text(), "GW--");
    f->StationCheckbox->click();
    EXPECT_EQ(f->SampleEdit->text(), "GW--[Stn]");
    EXPECT_EQ(f->options().SamplePrefix, "GW--[Stn]");
    EXPECT_TRUE(f->options().AddStationName);

    // Resets the prefix and re-applies the options before a screenshot is saved to the temp
    // folder. Only a non-null image is required.
    f->SampleEdit->setText("GW-");
    f->setOptions(f->options());
    QImage shot = f->grab().toImage();
    shot.save(QDir::temp().filePath("populate-samples-dialog.png"));
    EXPECT_FALSE(shot.isNull());
}

TEST_F(PopulateFormTest, OkMakesTheSamplesCancelMakesNothing)
{
    {
        auto f = form();
        f->CancelBtn->click();
        EXPECT_EQ(f->result(), QDialog::Rejected);
        EXPECT_EQ(storedSamples(), 0);
        EXPECT_TRUE(shown.empty());
    }
    auto f = form();
    f->OkBtn->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The new USIDs "4_1" to "4_3" are sample keys in TA_Sample, separate from the station "4_1".
    // The third sample is named GW-7, which is 5 + 2.
    EXPECT_EQ(f->NewUSIDs, (std::vector<QString>{"4_1", "4_2", "4_3"}));
    EXPECT_EQ(shown, f->NewUSIDs);
    EXPECT_EQ(storedSamples(), 3);
    EXPECT_EQ(ctx.ActiveProject->Samples.FindSample("4_3")->GetSampleNumber(), "GW-7");
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(PopulateFormTest, RefusalsAreShownAndTheDialogStays)
{
    // Each case gets a new form and a cleared prompt, but the stored-sample count runs across all
    // the cases. The cases that store 0 must therefore come before the one that stores 3.
    const struct {
        const char* what;
        const char* start;
        std::vector<QString> stations;
        bool accepted;
        const char* caption;
        int stored;
    } cases[] = {
        {"no starting number", "", {"4_1"}, false, "Populate Samples", 0},
        {"a fraction for the starting number", "1,5", {"4_1"}, false, "Populate Samples", 0},
        {"unknown station skipped, the rest made", "1", {"8_8", "4_1"}, true, "Station Not Found", 3},
    };
    for (const auto& c : cases) {
        prompt.clear();
        auto f = form();
        f->StationIDs = c.stations;
        f->StartEdit->setText(c.start);
        f->OkBtn->click();
        EXPECT_EQ(f->result() == QDialog::Accepted, c.accepted) << c.what;
        ASSERT_NE(prompt.last(), nullptr) << c.what;
        EXPECT_EQ(prompt.last()->caption, c.caption) << c.what;
        EXPECT_EQ(storedSamples(), c.stored) << c.what;
    }
}

TEST_F(PopulateFormTest, AFailedBatchIsToldAndTheDialogStays)
{
    // The trigger aborts the third insert, GW-7, after GW-5 and GW-6 went in. The test expects the
    // whole run undone, both stored and in the project's list, with the dialog left open.
    ctx.ProjectDatabase.execScript("CREATE TRIGGER refuse BEFORE INSERT ON TA_Sample WHEN NEW.SampleNumber = 'GW-7' "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    auto f = form();
    f->OkBtn->click();
    EXPECT_NE(f->result(), QDialog::Accepted);
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->caption, "Samples Not Made");
    EXPECT_TRUE(prompt.last()->text.contains("Nothing of this run was stored."));
    EXPECT_EQ(storedSamples(), 0);
    EXPECT_EQ(ctx.ActiveProject->Samples.GetCount(), 0);
    EXPECT_TRUE(shown.empty());
}

// A count typed as a fraction is refused by name, in the words of every
// number field, and makes nothing: "1,5" is never 15 samples.
TEST_F(PopulateFormTest, AFractionForTheNumberPerStationIsRefused)
{
    // Under the German locale a comma is the decimal mark and a dot groups thousands. "1,5" is
    // therefore refused as a fraction, and "1.001" reads as 1001, one above the maximum of 1000.
    const test::DefaultLocale german("de_DE");
    auto f = form();
    f->SamplesPerStnEdit->setText("1,5");
    f->OkBtn->click();
    EXPECT_NE(f->result(), QDialog::Accepted);
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->text, "\"1,5\" is not a whole number. Enter a whole number from 1 to 1.000 in \"Number "
                                   "of Samples/Station\".");
    EXPECT_EQ(storedSamples(), 0);
    // Grouped as the locale groups: 1.000 is a thousand.
    prompt.clear();
    f->SamplesPerStnEdit->setText("1.001");
    f->OkBtn->click();
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->text, "\"1.001\" is too large. Enter a whole number from 1 to 1.000 in \"Number of "
                                   "Samples/Station\".");
    EXPECT_EQ(storedSamples(), 0);
}

// Populate asks as the document dialogs ask when its names moved: No makes
// nothing and keeps the dialog open; Yes makes the names it showed.
TEST_F(PopulateFormTest, MovedNamesAreAskedAboutFirst)
{
    // A second station gives the run two stations starting from 5. The first pass would name GW-5
    // to GW-7 for both, so the names must move.
    SAMPLESPACE::TStationData s;
    s.StationID = "4_2";
    s.Name = "South Well";
    s.MediaType = "Groundwater";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(s)));
    auto f = form();  // "GW-", three a station from 5
    f->StationIDs = {"4_1", "4_2"};
    f->OkBtn->click();  // No: the first answer left is none
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(storedSamples(), 0);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Populate Samples");
    EXPECT_EQ(prompt.records[0].text,
              "Not every name that the starting number gives is free: GW-5, GW-6 and GW-7 would be given to two "
              "stations of this run. The numbers move on only as far as needed, and the new samples are "
              "named:\nNorth Well: GW-5 to GW-7\nSouth Well: GW-8 to GW-10\n\nMake them with these names?");
    // Answering Yes makes the six names the question showed, in NewUSIDs order: North Well's
    // three, then South Well's.
    prompt.clear();
    prompt.answers = {true};
    f->OkBtn->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    QStringList names;
    for (const QString& usid : f->NewUSIDs) names << ctx.ActiveProject->Samples.FindSample(usid)->GetSampleNumber();
    EXPECT_EQ(names, (QStringList{"GW-5", "GW-6", "GW-7", "GW-8", "GW-9", "GW-10"}));
}

}  // namespace
