// The add-analysis dialog, the lab analysis form and the sample editor's
// Lab Analyses tab, driven as a user would, on real project databases.

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/AddLabAnalysisForm.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/station_task/Populate.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/ModalResult.h"
#include "support/LocalServers.h"
#include "support/EditorKeys.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "support/WidgetTestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <deque>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

using namespace tavo;

namespace {

class LabFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        TAVOLists& l = *ctx.Lists;
        l.Laboratories.resize(2);
        l.Laboratories[0] = {.CompanyID = 8, .CompanyName = "Lab One", .City = "Springfield"};
        l.Laboratories[1] = {.CompanyID = 9, .CompanyName = "Lab Two", .City = "Shelbyville"};
        l.ShippingCompanies.resize(1);
        l.ShippingCompanies[0] = {.CompanyID = 5, .CompanyName = "FastShip"};
        l.ShippingMethods = {"Courier", "Post"};
        l.ParameterGroups.resize(1);
        l.ParameterGroups[0].Group = "Metals";
        ctx.Prefs.DefaultLabID = 9;
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;
    }

    // Task 12 of the open project mails Ann (PersonnelID 4) when its sample
    // 4_1 is "Shipped to Lab"; the mail server refuses, so each notice is
    // told as unsent and counted as an event.
    bool taskNotifyingShipment()
    {
        ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status) VALUES (12, 'P-1', "
                             "'Round', 'Open')");
        ctx.Database.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, "
                             "Personnel) VALUES (12, 31, 'Email', 'Shipped to Lab', '', 'Ann, Alder*4')");
        if (!ctx.TaskSchedule->LoadTasks()) return false;
        ctx.Prefs.SmtpHost = "127.0.0.1";
        ctx.Prefs.SmtpPort = test::closedPort();
        // The schedule keeps the list it is given: the fixture holds it.
        people.assign(1, SPersonnel{});
        people[0].PersonnelID = 4;
        people[0].Email = "ann@example.org";
        ctx.TaskSchedule->AttachNotifier(ctx.Prefs, people);
        ctx.TaskSchedule->Notifier()->SmtpConnectTimeoutMs = 3000;
        SAMPLESPACE::TSampleData s;
        s.USID = "4_1";
        s.SampleNumber = "S-1";
        s.ScheduleID = 12;
        ctx.ActiveProject->GetSampleList().AddSample(s);
        return true;
    }
    std::vector<SPersonnel> people;

    // A sample editor on a new sample (shown: its activation has run).
    std::unique_ptr<TTAVOSampleForm> newSample(const std::vector<SAMPLESPACE::STaskParameter>& requests = {})
    {
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->IsNew = true;
        f->USID = "4_1";
        f->DefaultLabRequests = requests;
        f->show();
        f->SampleNumberEdit->setText("S-1");
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
        return f;
    }
    // The lab form runs: the test's edits, then Save, then OK.
    void answerLabForm(TSampleLabPage& page, std::function<void(TTAVOLabForm&)> edit)
    {
        page.RunLabForm = [this, edit](TTAVOLabForm& form) {
            form.show();
            seen.push_back(&form);
            if (edit) edit(form);
            const bool ok = form.SaveLabAnalysis();
            form.close();
            return ok && form.result() == mrOk;
        };
    }
    static grid::GridModel* lines(TTAVOSampleForm& f) { return f.AdditionalSheet->LabSampleGrid->model(); }
    int rows(const QString& table)
    {
        return int(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar("SELECT count(*) FROM " + db::quoteIdent(table))));
    }

    test::TempHome home;
    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
    std::vector<TTAVOLabForm*> seen;
};

TEST_F(LabFormsTest, TheAddDialogKeepsPresetsAndGivesBackWhatWasChosen)
{
    TTAVOAddLabAnalysisForm d(ctx);
    d.setParameter({"Zinc", "3", "Bottle", 250, "oz", "Ice"});
    d.PickParameter = [] { return std::optional<QString>("Lead"); };
    d.PickContainer = [](const QString& parameter) {
        EXPECT_EQ(parameter, "Lead");
        return std::optional<QStringList>({"Amber glass", "500", "mL", "HNO3"});
    };
    d.show();
    EXPECT_EQ(d.ParameterCombo->currentText(), "Zinc");  // survives the refill
    EXPECT_EQ(d.ParameterCombo->count(), 2);             // "Individual Parameter", "Metals"
    EXPECT_EQ(d.parameter(), (SAMPLESPACE::STaskParameter{"Zinc", "3", "Bottle", 250, "oz", "Ice"}));

    d.ParameterCombo->setCurrentIndex(0);  // "Individual Parameter" opens the picker
    EXPECT_EQ(d.ParameterCombo->currentText(), "Lead");
    d.FormActivate();  // back from the picker: the list is refilled, the text stays
    EXPECT_EQ(d.ParameterCombo->currentText(), "Lead");
    EXPECT_EQ(d.ParameterCombo->count(), 2);
    d.LookuoContainerBtnClick();
    d.SequenceEdit->setText("7");
    EXPECT_TRUE(d.ChosenParameters().empty());  // not accepted yet
    d.OkActionExecute();
    EXPECT_EQ(d.ChosenParameters(),
              (std::vector<SAMPLESPACE::STaskParameter>{{"Lead", "7", "Amber glass", 500, "mL", "HNO3"}}));

    TTAVOAddLabAnalysisForm cancelled(ctx);
    cancelled.show();
    cancelled.VolumeEdit->setText("a lot");
    cancelled.CancelActionExecute();
    EXPECT_TRUE(cancelled.ChosenParameters().empty());
}

TEST_F(LabFormsTest, TheAddDialogsListHoldsTheGroupsOnlyAfterPicks)
{
    TTAVOAddLabAnalysisForm d(ctx);
    QStringList picks{"Lead", "Zinc"};
    d.PickParameter = [&picks] { return std::optional<QString>(picks.takeFirst()); };
    d.show();
    auto entries = [&d] {
        QStringList out;
        for (int i = 0; i < d.ParameterCombo->count(); ++i) out << d.ParameterCombo->itemText(i);
        return out;
    };
    for (const char* picked : {"Lead", "Zinc"}) {
        SCOPED_TRACE(picked);
        d.ParameterCombo->setCurrentIndex(d.ParameterCombo->findText("Individual Parameter"));
        EXPECT_EQ(d.ParameterCombo->currentText(), picked);
        EXPECT_EQ(entries(), QStringList({"Individual Parameter", "Metals"}));
    }
    d.OkActionExecute();
    ASSERT_EQ(d.ChosenParameters().size(), 1u);
    EXPECT_EQ(d.ChosenParameters()[0].Parameter, "Zinc");
}

// A cancelled parameter picker changes nothing: the box reads what it read
// before "Individual Parameter" was chosen (a preset, a pick, a group), or
// "Individual Parameter" when it read nothing; chosen again from the list,
// that entry opens the picker again.
TEST_F(LabFormsTest, TheAddDialogsCancelledParameterPickerLeavesTheTextAsItWas)
{
    std::deque<std::optional<QString>> picks;
    int asked = 0;
    const auto answering = [&](TTAVOAddLabAnalysisForm& d) {
        d.PickParameter = [&] {
            ++asked;
            const std::optional<QString> p = picks.front();
            picks.pop_front();
            return p;
        };
    };
    // As a choice from the list: the change, then the activation.
    const auto choose = [](TTAVOAddLabAnalysisForm& d, const QString& entry) {
        const int i = d.ParameterCombo->findText(entry);
        ASSERT_GE(i, 0);
        d.ParameterCombo->setCurrentIndex(i);
        emit d.ParameterCombo->textActivated(entry);
    };

    TTAVOAddLabAnalysisForm d(ctx);
    answering(d);
    picks = {std::nullopt, "Lead", std::nullopt, std::nullopt};
    d.show();
    choose(d, "Individual Parameter");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.ParameterCombo->currentText(), "Individual Parameter");
    choose(d, "Individual Parameter");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.ParameterCombo->currentText(), "Lead");
    choose(d, "Individual Parameter");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(d.ParameterCombo->currentText(), "Lead");
    choose(d, "Metals");
    EXPECT_EQ(asked, 3);
    choose(d, "Individual Parameter");
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(d.ParameterCombo->currentText(), "Metals");
    EXPECT_EQ(d.ParameterCombo->count(), 2);  // "Individual Parameter", "Metals"
    d.OkActionExecute();
    ASSERT_EQ(d.ChosenParameters().size(), 1u);
    EXPECT_EQ(d.ChosenParameters()[0].Parameter, "Metals");

    TTAVOAddLabAnalysisForm preset(ctx);
    answering(preset);
    picks = {std::nullopt};
    preset.setParameter({"Zinc", "3", "", 0, "", ""});
    preset.show();
    choose(preset, "Individual Parameter");
    EXPECT_EQ(preset.ParameterCombo->currentText(), "Zinc");
    EXPECT_TRUE(picks.empty());
}

TEST_F(LabFormsTest, TheAddDialogRefusesASizeThatIsNoNumberNamingTheField)
{
    for (const char* typed : {"250ml", "a lot", "12 kg"}) {
        SCOPED_TRACE(typed);
        prompt.clear();
        TTAVOAddLabAnalysisForm d(ctx);
        d.show();
        d.VolumeEdit->setText(typed);
        d.OkActionExecute();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(d.ChosenParameters().empty());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(typed));
        EXPECT_TRUE(prompt.records[0].text.contains("\"Size\""));
        d.VolumeEdit->setText("250,5");
        d.OkActionExecute();
        ASSERT_EQ(d.ChosenParameters().size(), 1u);
        EXPECT_EQ(d.ChosenParameters()[0].ContainerVolume, 250.5);
    }
}

TEST_F(LabFormsTest, TwoAnalysesAddedToASampleAreStoredAndReopenWithShippingAndTracking)
{
    auto f = newSample();
    TSampleLabPage& page = *f->AdditionalSheet;
    EXPECT_FALSE(page.LabSampleGrid->isEnabled());  // one blank, disabled line
    EXPECT_FALSE(page.OpenLabBtn->isEnabled());
    EXPECT_EQ(page.LabCombo->currentIndex(), 1);  // the settings' default laboratory

    page.LabGrid->model()->setText(1, 1, "C-5");  // COC Number
    answerLabForm(page, [](TTAVOLabForm& form) {
        EXPECT_EQ(form.SampleNumberEdit->text(), "S-1");
        EXPECT_EQ(form.InfoGrid->value(kLabMatrixRow), "Soil");
        EXPECT_EQ(form.InfoGrid->value(kLabCOCRow), "C-5");
        EXPECT_EQ(form.LabCombo->currentIndex(), 1);
        form.ParametersCombo->setEditText("Metals");
        form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-1");
        form.TrackingGrid->model()->setValue(kShippedRow, 1, toDayNumber(QDate(2026, 6, 2)));
        form.TrackingGrid->model()->setText(kShippingCompanyRow, 1, "FastShip");
        form.TrackingGrid->model()->setText(kTrackingIDRow, 1, "T-77");
    });
    page.AddBtnClick();
    answerLabForm(page, [](TTAVOLabForm& form) {
        form.ParametersCombo->setEditText("VOC");
        form.LabCombo->setCurrentIndex(0);
    });
    page.AddBtnClick();
    ASSERT_EQ(lines(*f)->rowCount(), 2);  // the blank line was taken, then one appended
    EXPECT_EQ(lines(*f)->text(0, 5), "-4_1");
    EXPECT_EQ(lines(*f)->text(0, 0), "Lab Two");
    EXPECT_EQ(lines(*f)->text(0, 4), shortDateText(toDayNumber(QDate(2026, 6, 2))));
    EXPECT_EQ(lines(*f)->text(1, 5), "-4_2");
    EXPECT_EQ(lines(*f)->text(1, 0), "Lab One");
    EXPECT_EQ(rows("TA_Lab"), 2);
    EXPECT_FALSE(f->Saved);
    ASSERT_TRUE(f->SaveSampleData());

    // Reopened: the sample lists both, and the first opens with its tracking.
    Project reopened(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
    ASSERT_TRUE(reopened.GetSampleList().Load());
    const auto s = reopened.GetSampleList().FindSample("4_1");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->LoadDetails());
    ASSERT_EQ(s->GetData().LabResultIDs.size(), 2u);
    EXPECT_EQ(s->GetData().LabResultIDs[0].LabSampleID, "-4_1");
    EXPECT_EQ(s->GetData().LabResultIDs[1].LabID, 8);

    TTAVOSampleForm again(ctx);
    again.CurrentSample = s;
    again.show();
    TSampleLabPage& p2 = *again.AdditionalSheet;
    ASSERT_EQ(lines(again)->rowCount(), 2);
    p2.LabSampleGrid->setCurrentRow(0);
    answerLabForm(p2, [](TTAVOLabForm& form) {
        EXPECT_FALSE(form.IsNew);
        EXPECT_EQ(form.ParametersCombo->currentText(), "Metals");
        EXPECT_EQ(form.TrackingGrid->value(kShippingCompanyRow), "FastShip");
        EXPECT_EQ(form.TrackingGrid->value(kTrackingIDRow), "T-77");
        EXPECT_EQ(form.InfoGrid->value(kLabReferenceRow), "R-1");
    });
    p2.OpenLabBtnClick();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(rows("TA_Lab"), 2);  // updated in place
    again.Saved = true;
}

TEST_F(LabFormsTest, RequestedLinesAreKeptOpenedIntoAnalysesAndStored)
{
    auto f = newSample({{"Metals", "1", "Amber glass", 500, "mL", "HNO3"}});
    TSampleLabPage& page = *f->AdditionalSheet;
    ASSERT_TRUE(page.LabSampleGrid->isEnabled());
    ASSERT_EQ(lines(*f)->rowCount(), 1);
    EXPECT_EQ(lines(*f)->text(0, 2), "Metals");

    // Add appends: the request stays.
    answerLabForm(page, {});
    page.AddBtnClick();
    ASSERT_EQ(lines(*f)->rowCount(), 2);
    EXPECT_EQ(lines(*f)->text(0, 5), "");

    // Opening the request makes its analysis with the request's presets.
    page.LabSampleGrid->setCurrentRow(0);
    answerLabForm(page, [](TTAVOLabForm& form) {
        EXPECT_TRUE(form.IsNew);
        EXPECT_EQ(form.ParametersCombo->currentText(), "Metals");
        EXPECT_EQ(form.InfoGrid->value(kLabContainerRow), "Amber glass");
        EXPECT_EQ(form.InfoGrid->value(kLabSizeRow), "500");
        EXPECT_EQ(form.InfoGrid->units(kLabSizeRow), "mL");
        EXPECT_EQ(form.LabCombo->currentIndex(), 1);
    });
    page.OpenLabBtnClick();
    EXPECT_EQ(lines(*f)->text(0, 5), "-4_2");
    EXPECT_EQ(lines(*f)->text(0, 6), "Amber glass");

    // A request the user left alone is stored with the sample too.
    auto g = newSample({{"VOC", "2", "", 0, "", ""}});
    g->USID = "4_2";
    ASSERT_TRUE(g->SaveSampleData());
    const auto stored = ctx.ActiveProject->GetSampleList().FindSample("4_2")->GetData().LabResultIDs;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Parameters, "VOC");
    EXPECT_EQ(stored[0].LabSampleID, "0");
    f->Saved = true;
}

TEST_F(LabFormsTest, AMissingAnalysisOpensNothingAndDeleteRemovesExactlyItsRows)
{
    auto f = newSample();
    TSampleLabPage& page = *f->AdditionalSheet;
    answerLabForm(page, {});
    page.AddBtnClick();
    answerLabForm(page, {});
    page.AddBtnClick();
    ASSERT_EQ(rows("TA_Lab"), 2);
    EXPECT_EQ(rows("TA_LabTracking"), 2);

    // A line naming an analysis that is not there.
    lines(*f)->setText(1, 5, "-9_9");
    page.LabSampleGrid->setCurrentRow(1);
    seen.clear();
    page.OpenLabBtnClick();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(prompt.records.back().caption, "Lab Analysis Not Found");
    lines(*f)->setText(1, 5, "-4_2");

    // Delete asks; No keeps everything.
    page.LabSampleGrid->setCurrentRow(0);
    prompt.answers = {false};
    page.DeleteLabAnalysisActionExecute();
    EXPECT_EQ(lines(*f)->rowCount(), 2);
    EXPECT_EQ(prompt.records.back().caption, "Delete Lab Analysis");
    prompt.answers = {true};
    page.DeleteLabAnalysisActionExecute();
    ASSERT_EQ(lines(*f)->rowCount(), 1);
    EXPECT_EQ(lines(*f)->text(0, 5), "-4_2");
    EXPECT_EQ(rows("TA_Lab"), 1);
    EXPECT_EQ(rows("TA_LabTracking"), 1);
    EXPECT_EQ(rows("TA_LabAccessRights"), 1);
    EXPECT_FALSE(ctx.ActiveProject->GetLabResultList().FindLabResult("-4_1"));

    // A delete that fails keeps its line.
    ctx.ProjectDatabase.execute("DROP TABLE TA_LabAccessPersonnel");
    page.LabSampleGrid->setCurrentRow(0);
    prompt.answers = {true};
    page.DeleteLabAnalysisActionExecute();
    EXPECT_EQ(lines(*f)->rowCount(), 1);
    EXPECT_EQ(lines(*f)->text(0, 5), "-4_2");
    EXPECT_EQ(rows("TA_Lab"), 1);  // rolled back whole
    f->Saved = true;
}

// An analysis deleted from a stored sample's tab is gone at once, and so is
// the line of the sample's stored list naming it: the sample closed without
// saving opens again without it.
TEST_F(LabFormsTest, AnAnalysisDeletedFromAStoredSampleLeavesItsStoredListAtOnce)
{
    const auto listed = [this](const QString& id) {
        return std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
            "SELECT count(*) FROM TA_SampleLabResultID WHERE LabSampleID = ?1", {id}));
    };
    const auto openSample = [this] {
        auto g = std::make_unique<TTAVOSampleForm>(ctx);
        g->CurrentSample = ctx.ActiveProject->GetSampleList().FindSample("4_1");
        g->show();
        return g;
    };
    {
        auto f = newSample();
        answerLabForm(*f->AdditionalSheet, {});
        f->AdditionalSheet->AddBtnClick();
        f->AdditionalSheet->AddBtnClick();
        ASSERT_TRUE(f->SaveSampleData());
        f->close();
    }
    ASSERT_EQ(listed("-4_1"), 1);

    auto g = openSample();
    ASSERT_EQ(lines(*g)->rowCount(), 2);
    g->AdditionalSheet->LabSampleGrid->setCurrentRow(0);
    prompt.answers = {true};
    g->AdditionalSheet->DeleteLabAnalysisActionExecute();
    EXPECT_EQ(rows("TA_Lab"), 1);
    EXPECT_EQ(listed("-4_1"), 0);
    EXPECT_EQ(listed("-4_2"), 1);

    // The list's line refused: the analysis stays whole, and so does its line.
    ctx.ProjectDatabase.execute("CREATE TRIGGER refuse BEFORE DELETE ON TA_SampleLabResultID BEGIN "
                                "SELECT raise(ABORT, 'refused by the test'); END");
    g->AdditionalSheet->LabSampleGrid->setCurrentRow(0);
    prompt.answers = {true};
    g->AdditionalSheet->DeleteLabAnalysisActionExecute();
    EXPECT_EQ(prompt.records.back().icon, Prompt::Icon::Error);
    EXPECT_EQ(rows("TA_Lab"), 1);
    EXPECT_EQ(rows("TA_LabTracking"), 1);
    EXPECT_EQ(listed("-4_2"), 1);
    EXPECT_EQ(lines(*g)->rowCount(), 1);
    ctx.ProjectDatabase.execute("DROP TRIGGER refuse");

    prompt.choices = {Prompt::Answer::No};
    g->close();
    ASSERT_FALSE(g->isVisible());

    g = openSample();
    ASSERT_EQ(lines(*g)->rowCount(), 1);
    EXPECT_EQ(lines(*g)->text(0, 5), "-4_2");
    g->close();
}

// A delete that the project's folder refuses is told once, plainly: no
// table, no WHERE clause; the analysis and its line stay.
TEST_F(LabFormsTest, ADeleteRefusedByTheFolderIsToldPlainlyOnce)
{
    auto f = newSample();
    TSampleLabPage& page = *f->AdditionalSheet;
    answerLabForm(page, {});
    page.AddBtnClick();
    ASSERT_EQ(rows("TA_Lab"), 1);
    ASSERT_TRUE(f->SaveSampleData());
    test::Unwritable folder(dir.path());
    if (!folder.made()) GTEST_SKIP() << "this file system cannot make a folder unwritable";
    page.LabSampleGrid->setCurrentRow(0);
    prompt.clear();
    prompt.answers = {true};
    page.DeleteLabAnalysisActionExecute();
    ASSERT_EQ(prompt.records.size(), 2u);  // the question, then the one message
    const QString told = prompt.records[1].text;
    EXPECT_TRUE(told.contains("cannot be written")) << told.toStdString();
    EXPECT_TRUE(told.contains("Nothing was deleted.")) << told.toStdString();
    EXPECT_FALSE(told.contains("Error deleting")) << told.toStdString();
    EXPECT_FALSE(told.contains("WHERE")) << told.toStdString();
    folder.release();
    EXPECT_EQ(rows("TA_Lab"), 1);
    EXPECT_EQ(lines(*f)->rowCount(), 1);
    EXPECT_EQ(lines(*f)->text(0, 5), "-4_1");
    f->close();
}

TEST_F(LabFormsTest, AChangedShippingDateNotifiesOnceAndTheUnsentAreTold)
{
    ASSERT_TRUE(taskNotifyingShipment());
    const auto events = [this] { return ctx.TaskSchedule->Notifier()->Records.Events.size(); };

    TTAVOLabForm form(ctx);
    form.IsNew = true;
    form.USID = "4_1";
    form.SampleNumber = "S-1";
    form.show();
    EXPECT_FALSE(form.SaveAction->isEnabled());
    form.TrackingGrid->model()->setValue(kShippedRow, 1, toDayNumber(QDate(2026, 6, 2)));
    EXPECT_TRUE(form.ShippedDateChanged);
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);
    EXPECT_FALSE(form.ShippedDateChanged);
    EXPECT_EQ(prompt.records.back().caption, "Notifications Not Sent");
    EXPECT_TRUE(prompt.records.back().text.contains("ann@example.org"));

    form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-2");
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);  // the date did not change again

    // An emptied date cell keeps the stored date and raises nothing.
    form.TrackingGrid->model()->setText(kShippedRow, 1, "");
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);
    EXPECT_EQ(form.Data.Tracking.DateShippedToLab, toDayNumber(QDate(2026, 6, 2)));
    EXPECT_EQ(form.CloseResult, mrOk);

    // A number that does not read: nothing written, the form stays unsaved.
    form.InfoGrid->model()->setText(kLabSizeRow, 1, "big");
    EXPECT_FALSE(form.SaveLabAnalysis());
    EXPECT_FALSE(form.Saved);
    form.Saved = true;
}

TEST_F(LabFormsTest, ShippedToLabIsToldOnlyWhenTheStoredDateReallyChanges)
{
    ASSERT_TRUE(taskNotifyingShipment());
    const auto events = [this] { return ctx.TaskSchedule->Notifier()->Records.Events.size(); };

    TTAVOLabForm form(ctx);
    form.IsNew = true;
    form.USID = "4_1";
    form.SampleNumber = "S-1";
    form.show();
    MediaGrid* t = form.TrackingGrid;
    // The date cell opened on nothing and left as it was.
    const auto openAndLeave = [&](const QString& typed = {}) {
        t->setCurrentRow(kShippedRow, 1);
        t->table()->edit(t->table()->currentIndex());
        auto* edit = qobject_cast<QLineEdit*>(qobject_cast<grid::GridDelegate*>(t->table()->itemDelegate())->openEditor());
        if (edit && !typed.isNull()) edit->setText(typed);
        return edit != nullptr && t->commitEdits();
    };
    ASSERT_TRUE(openAndLeave());
    EXPECT_EQ(t->value(kShippedRow), "");
    EXPECT_FALSE(form.ShippedDateChanged);
    form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-1");
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 0u) << "no date, no shipment";
    EXPECT_EQ(form.Data.Tracking.DateShippedToLab, std::nullopt);

    ASSERT_TRUE(openAndLeave("2026-06-02"));
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);

    // The same date committed again is no edit and ships nothing.
    ASSERT_TRUE(openAndLeave());
    ASSERT_TRUE(openAndLeave("2026-06-02"));
    EXPECT_TRUE(form.Saved);
    form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-2");
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);
    // Picked away and put back before the save: the stored date did not change.
    ASSERT_TRUE(openAndLeave("2026-06-05"));
    ASSERT_TRUE(openAndLeave("2026-06-02"));
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 1u);
    // Another date is another shipment.
    ASSERT_TRUE(openAndLeave("2026-06-05"));
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(events(), 2u);
    form.Saved = true;
}

TEST_F(LabFormsTest, AnAnalysisOfAnUnlistedLaboratoryKeepsItAndSaysSo)
{
    TLabData d;
    d.LabSampleID = "-3_1";
    d.LabID = 77;
    d.AccessRights = {true, false, "Level", "Normal User", {}};
    LabResult* r = ctx.ActiveProject->GetLabResultList().AddLabResult(d);
    TTAVOLabForm form(ctx);
    form.LabResult = r;
    form.USID = "4_1";
    form.show();
    EXPECT_EQ(form.LabCombo->currentIndex(), -1);
    EXPECT_TRUE(form.LabNote->text().contains("(ID 77)"));
    EXPECT_EQ(form.RestrictLevelCombo->currentIndex(), -1);  // not one of the four levels
    EXPECT_FALSE(form.RestrictLevelCombo->isVisibleTo(&form) && form.InheritCheckBox->isChecked());
    form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-5");
    ASSERT_TRUE(form.SaveLabAnalysis());
    EXPECT_EQ(r->GetData().LabID, 77);
    EXPECT_EQ(r->GetData().AccessRights.RestrictionLevel, "Normal User");

    ctx.Lists->Laboratories.clear();
    TTAVOLabForm empty(ctx);
    empty.IsNew = true;
    empty.show();
    EXPECT_TRUE(empty.LabNote->text().contains("empty"));
    ASSERT_TRUE(empty.SaveLabAnalysis());
    EXPECT_EQ(empty.Data.LabID, std::nullopt);
}

TEST_F(LabFormsTest, ASampleCreatedFromAStationListsTheStationsRequests)
{
    StationSampleDefaults defaults;
    defaults.StationID = "4_9";
    defaults.Requests = {{"Metals", "1", "Amber glass", 500, "mL", "HNO3"}, {"VOC", "2", "Vial", 40, "mL", ""}};
    TTAVOSampleForm f(ctx);
    presetNewSample(f, defaults);
    f.USID = "4_1";
    f.show();
    ASSERT_EQ(lines(f)->rowCount(), 2);
    EXPECT_TRUE(f.AdditionalSheet->LabSampleGrid->isEnabled());
    EXPECT_EQ(lines(f)->rowTexts(1), (QStringList{"", "", "VOC", "2", "", "", "Vial", "40", "mL", "", ""}));
    f.Saved = true;
}

// The lab analysis form writes an analysis at once, also for a new sample
// that is not stored yet: the analysis shares the sample's fate.
TEST_F(LabFormsTest, ANewSamplesAnalysesGoWithItAndTheirUSIDIsNeverGivenAgain)
{
    const auto addMetals = [this](TTAVOSampleForm& f) {
        answerLabForm(*f.AdditionalSheet, [](TTAVOLabForm& form) { form.ParametersCombo->setEditText("Metals"); });
        f.AdditionalSheet->AddBtnClick();
    };
    const auto labUSIDs = [this] {
        std::vector<QString> out;
        db::Statement st = ctx.ProjectDatabase.prepare("SELECT USID FROM TA_Lab");
        while (st.step()) out.push_back(st.text(0));
        return out;
    };
    SampleList& samples = ctx.ActiveProject->GetSampleList();

    // Closed without saving: the question says the analysis goes too;
    // Cancel keeps everything, No deletes its rows of every table.
    auto f = newSample();
    addMetals(*f);
    ASSERT_EQ(rows("TA_Lab"), 1);
    prompt.clear();
    prompt.choices = {Prompt::Answer::Cancel};
    f->close();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(rows("TA_Lab"), 1);
    prompt.choices = {Prompt::Answer::No};
    f->close();
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(prompt.records.size(), 2u);
    EXPECT_EQ(prompt.records[1].text, "The data has not been saved. Save it now?\n\nNo also deletes the lab "
                                      "analysis saved for this new sample: Metals.");
    for (const char* t : {"TA_Lab", "TA_LabTracking", "TA_LabAccessRights"}) EXPECT_EQ(rows(t), 0) << t;
    EXPECT_FALSE(ctx.ActiveProject->GetLabResultList().FindLabResult("-4_1"));
    EXPECT_FALSE(samples.FindSample("4_1"));

    // The program ends while the editor holds one (as a kill would): its
    // rows stay, and the next new sample is given another USID.
    f = newSample();
    addMetals(*f);
    ASSERT_EQ(labUSIDs(), std::vector<QString>{"4_1"});
    f.reset();
    const QString next = newSampleUSID(ctx.PersonnelID, samples);
    EXPECT_EQ(next, "4_2");
    for (const QString& held : labUSIDs()) EXPECT_NE(next, held);

    // Saved through the question (which names the analysis): it stays with
    // its sample.
    f = newSample();
    f->USID = next;
    addMetals(*f);
    prompt.clear();
    prompt.choices = {Prompt::Answer::Yes};
    f->close();
    EXPECT_FALSE(f->isVisible());
    ASSERT_TRUE(samples.FindSample("4_2"));
    EXPECT_EQ(rows("TA_Lab"), 2);
    EXPECT_TRUE(prompt.records.front().text.contains("lab analysis saved for this new sample: Metals"));
    EXPECT_EQ(labUSIDs(), (std::vector<QString>{"4_1", "4_2"}));
}

// An analysis added to a stored sample is written at once too; the sample
// lists it only once the sample is saved. Closed without saving, the
// analyses added in that editing go, and only they: the sample's listed
// analyses and one left unlisted by an earlier editing stay.
TEST_F(LabFormsTest, AnalysesAddedToAStoredSampleGoWhenItIsClosedWithoutSaving)
{
    const auto add = [this](TTAVOSampleForm& f, const QString& parameter, const QString& reference) {
        answerLabForm(*f.AdditionalSheet, [parameter, reference](TTAVOLabForm& form) {
            form.ParametersCombo->setEditText(parameter);
            form.InfoGrid->model()->setText(kLabReferenceRow, 1, reference);
        });
        f.AdditionalSheet->AddBtnClick();
    };
    const auto rowsOf = [this](const char* table, const QString& id) {
        return std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
            QString("SELECT count(*) FROM %1 WHERE LabSampleID = ?1").arg(table), {id}));
    };
    const auto labIDs = [this] {
        std::vector<QString> out;
        db::Statement st = ctx.ProjectDatabase.prepare("SELECT LabSampleID FROM TA_Lab ORDER BY rowid");
        while (st.step()) out.push_back(st.text(0));
        return out;
    };
    LabResultList& analyses = ctx.ActiveProject->GetLabResultList();
    SampleList& samples = ctx.ActiveProject->GetSampleList();

    const auto openSample = [&] {
        auto g = std::make_unique<TTAVOSampleForm>(ctx);
        g->CurrentSample = samples.FindSample("4_1");
        g->show();
        return g;
    };
    // S-1 is saved with Metals (-4_1); an earlier editing left Zinc (-4_2)
    // unlisted (the program ended while it was open).
    {
        auto f = newSample();
        add(*f, "Metals", "R-1");
        ASSERT_TRUE(f->SaveSampleData());
        f->close();
        add(*openSample(), "Zinc", "R-9");  // destroyed without closing
    }
    ASSERT_EQ(labIDs(), (std::vector<QString>{"-4_1", "-4_2"}));

    // VOC added, the editor closed: Cancel keeps all; No deletes VOC's rows
    // of every table, and the question names it as the user knows it.
    auto g = openSample();
    add(*g, "VOC", "R-2");
    ASSERT_EQ(labIDs(), (std::vector<QString>{"-4_1", "-4_2", "-4_3"}));
    prompt.clear();
    prompt.choices = {Prompt::Answer::Cancel, Prompt::Answer::No};
    g->close();
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(rowsOf("TA_Lab", "-4_3"), 1);
    g->close();
    EXPECT_FALSE(g->isVisible());
    ASSERT_EQ(prompt.records.size(), 2u);
    EXPECT_EQ(prompt.records[1].text, "The data has not been saved. Save it now?\n\nNo also deletes the lab "
                                      "analysis added to this sample since it was last saved: VOC (lab reference "
                                      "R-2).");
    for (const char* t : {"TA_Lab", "TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"})
        EXPECT_EQ(rowsOf(t, "-4_3"), 0) << t;
    EXPECT_FALSE(analyses.FindLabResult("-4_3"));
    EXPECT_EQ(labIDs(), (std::vector<QString>{"-4_1", "-4_2"}));
    EXPECT_EQ(rowsOf("TA_LabTracking", "-4_1"), 1);

    // Opened again: the tab shows Metals only; two added, one of them made
    // from nothing but Add, saved halfway (the sample lists it), then one
    // more: No takes the last one only.
    g = openSample();
    ASSERT_EQ(lines(*g)->rowCount(), 1);
    EXPECT_EQ(lines(*g)->text(0, 2), "Metals");
    add(*g, "Lead", "R-3");
    ASSERT_TRUE(g->SaveSampleData());
    add(*g, "Iron", "");
    add(*g, "PAH", "R-5");
    prompt.clear();
    prompt.choices = {Prompt::Answer::No};
    g->close();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.endsWith("No also deletes the 2 lab analyses added to this sample since it "
                                                "was last saved: Iron, PAH (lab reference R-5)."))
        << prompt.records[0].text.toStdString();
    EXPECT_EQ(labIDs(), (std::vector<QString>{"-4_1", "-4_2", "-4_3"}));

    // Yes saves the sample with what was added: nothing is deleted.
    g = openSample();
    add(*g, "Tin", "R-6");
    prompt.clear();
    prompt.choices = {Prompt::Answer::Yes};
    g->close();
    EXPECT_FALSE(g->isVisible());
    ASSERT_TRUE(samples.FindSample("4_1")->LoadDetails());
    EXPECT_EQ(samples.FindSample("4_1")->GetData().LabResultIDs.size(), 3u);
    EXPECT_EQ(labIDs().size(), 4u);

    // The program ends with an addition unsaved: the opening's check names it
    // with Zinc, by parameter, lab reference and sample number.
    g = openSample();
    add(*g, "Copper", "R-7");
    g.reset();
    std::vector<QString> unlisted;
    for (const StoredAnalysis& a : analyses.StoredUnlisted()) unlisted.push_back(a.LabSampleID);
    EXPECT_EQ(unlisted, (std::vector<QString>{"-4_2", labIDs().back()}));
    prompt.clear();
    prompt.answers = {true};
    ctx.ActiveProject->CheckAnalysesWithoutSample(ctx.PersonnelID, ctx.AccessLevel);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("2 lab analyses of this project are listed by no saved sample: "
                                                  "Zinc (lab reference R-9) of sample S-1, Copper (lab reference "
                                                  "R-7) of sample S-1."))
        << prompt.records[0].text.toStdString();
    EXPECT_EQ(labIDs(), (std::vector<QString>{"-4_1", "-4_3", "-4_4"}));
    EXPECT_TRUE(analyses.StoredUnlisted().empty());
}

TEST_F(LabFormsTest, ClosingAsksAndAFailedWriteKeepsTheFormOpenWithItsEdits)
{
    TTAVOLabForm form(ctx);
    form.IsNew = true;
    form.USID = "4_1";
    form.show();
    form.close();  // nothing changed: closes without a question, mrCancel
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(form.result(), mrCancel);

    TTAVOLabForm edited(ctx);
    edited.IsNew = true;
    edited.USID = "4_1";
    edited.show();
    edited.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-1");
    ASSERT_TRUE(edited.SaveAction->isEnabled());
    ctx.ProjectDatabase.execute("DROP TABLE TA_LabTracking");
    prompt.answers = {true};
    edited.close();
    EXPECT_TRUE(edited.isVisible());  // the write failed: still open, still unsaved
    EXPECT_FALSE(edited.Saved);
    EXPECT_TRUE(edited.IsNew);
    EXPECT_EQ(ctx.ActiveProject->GetLabResultList().GetCount(), 0);
    EXPECT_EQ(rows("TA_Lab"), 0);
    prompt.choices = {Prompt::Answer::Cancel};
    edited.close();  // Cancel: stays open with the edit
    EXPECT_TRUE(edited.isVisible());
    EXPECT_EQ(edited.InfoGrid->model()->text(kLabReferenceRow, 1), "R-1");
    EXPECT_FALSE(edited.Saved);
    prompt.answers = {false};
    edited.close();  // No: closes, nothing was saved
    EXPECT_FALSE(edited.isVisible());
    EXPECT_EQ(edited.result(), mrCancel);

    // Inheriting the sample's rights shows nothing of an own restriction.
    TTAVOLabForm access(ctx);
    access.IsNew = true;
    access.show();
    EXPECT_TRUE(access.InheritCheckBox->isChecked());
    EXPECT_FALSE(access.RestrictedCheckBox->isVisibleTo(access.AccessSheet));
    access.InheritCheckBox->setChecked(false);
    access.RestrictedCheckBox->setChecked(true);
    access.RestrictTypeCombo->setCurrentIndex(access.RestrictTypeCombo->findText("Personnel"));
    EXPECT_TRUE(access.RestrictPanel->isVisibleTo(access.AccessSheet));
    EXPECT_FALSE(access.RestrictLevelCombo->isVisibleTo(access.AccessSheet));
    EXPECT_EQ(access.RestrictLevelCombo->count(), 4);
    EXPECT_EQ(access.RestrictLevelCombo->itemText(2), "Limited User");
    access.Saved = true;
}

}  // namespace

namespace {

TEST_F(LabFormsTest, OneCtrlReturnStoresTheOnlyChangeWhileItsCellIsStillOpen)
{
    TTAVOLabForm form(ctx);
    form.IsNew = true;
    form.USID = "4_1";
    ASSERT_TRUE(test::activate(&form));
    ASSERT_TRUE(form.Saved);
    ASSERT_NE(test::typeInOpenCell(*form.InfoGrid, kLabReferenceRow, 1, "R-9"), nullptr);
    EXPECT_TRUE(form.Saved);  // the edit is still in the open cell
    test::press(&form, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(form.Saved);
    EXPECT_FALSE(form.IsNew);
    EXPECT_EQ(std::get<QString>(*ctx.ProjectDatabase.scalar("SELECT LabReferenceID FROM TA_Lab WHERE USID = '4_1'")),
              "R-9");
}

TEST_F(LabFormsTest, TheFrameKeysHelpStepAndCloseThroughThePrompt)
{
    TTAVOLabForm form(ctx);
    form.IsNew = true;
    form.USID = "4_1";
    ASSERT_TRUE(test::activate(&form));
    test::HelpTopics help;
    test::press(&form, Qt::Key_F1);
    EXPECT_EQ(help.asked, std::vector<int>{TTAVOLabForm::HelpContext});
    ASSERT_EQ(form.PageControl1->currentIndex(), 0);
    test::press(&form, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    test::press(&form, Qt::Key_PageUp, Qt::ControlModifier);
    test::press(&form, Qt::Key_PageUp, Qt::ControlModifier);  // wraps to the last
    EXPECT_EQ(form.PageControl1->currentIndex(), form.PageControl1->count() - 1);

    form.InfoGrid->model()->setText(kLabReferenceRow, 1, "R-1");
    ASSERT_FALSE(form.Saved);
    prompt.choices = {Prompt::Answer::Cancel};
    test::press(&form, Qt::Key_Escape);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::YesNoCancel);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.InfoGrid->model()->text(kLabReferenceRow, 1), "R-1");
    prompt.choices = {Prompt::Answer::No};
    test::press(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(rows("TA_Lab"), 0);
}

TEST_F(LabFormsTest, ARequestedLineKeepsItsContainerDetailsOnceStored)
{
    SAMPLESPACE::TStationData station;
    station.StationID = "4_9";
    station.Name = "East";
    station.Parameters = {{"Metals", "1", "Amber glass", 500, "mL", "HNO3"}, {"VOC", "2", "Vial", 40, "mL", ""}};
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetStationList().AddStation(station)));
    {
        TTAVOSampleForm f(ctx);
        presetNewSample(f, sampleDefaultsFromStation(station, ctx.Lists->Laboratories));
        f.USID = "4_1";
        f.show();
        f.SampleNumberEdit->setText("S-1");
        f.MediaCombo->setCurrentIndex(f.MediaCombo->findText("Soil"));
        ASSERT_TRUE(f.SaveSampleData());
    }
    // The exchange files carry what they did: parameter and sequence only.
    EXPECT_EQ(rows("TA_SampleLabResultID"), 2);

    // Reloaded as the program reads it, and opened again.
    ctx.ActiveProject->GetStationList().Reset();
    ASSERT_TRUE(ctx.ActiveProject->GetStationList().Load());
    ctx.ActiveProject->GetSampleList().Reset();
    ASSERT_TRUE(ctx.ActiveProject->GetSampleList().Load());
    const auto sample = ctx.ActiveProject->GetSampleList().FindSample("4_1");
    ASSERT_TRUE(sample && sample->LoadDetails());
    TTAVOSampleForm g(ctx);
    g.CurrentSample = sample;
    g.show();
    ASSERT_EQ(lines(g)->rowCount(), 2);
    EXPECT_EQ(lines(g)->rowTexts(0).mid(2, 8),
              (QStringList{"Metals", "1", "", "", "Amber glass", "500", "mL", "HNO3"}));
    EXPECT_EQ(lines(g)->rowTexts(1).mid(2, 8), (QStringList{"VOC", "2", "", "", "Vial", "40", "mL", ""}));

    // The analysis made from the request starts with them.
    TSampleLabPage& page = *g.AdditionalSheet;
    QStringList presets;
    page.RunLabForm = [&](TTAVOLabForm& form) {
        presets = {form.DefaultContainer, form.DefaultContainerSize, form.DefaultSizeUnits, form.DefaultPreservative};
        return false;
    };
    page.LabSampleGrid->setCurrentRow(0, 0);
    page.OpenLabBtnClick();
    EXPECT_EQ(presets, (QStringList{"Amber glass", "500", "mL", "HNO3"}));
    EXPECT_TRUE(prompt.records.empty());
    g.Saved = true;
}

// A request keeps the laboratory it was asked of: populate gives each the
// station's, and the analysis made from a request starts with it, or, when
// the request names none (or one no longer listed), with the sample's. No
// default laboratory is set, as on a new installation.
TEST_F(LabFormsTest, AnAnalysisMadeFromARequestStartsWithItsLaboratory)
{
    ctx.Prefs.DefaultLabID = 0;
    // The laboratory the lab form starts with, read as it is shown and left
    // unsaved; -2 when no form ran.
    int chosen = -2;
    const auto readLaboratory = [&chosen](TSampleLabPage& page) {
        chosen = -2;
        page.RunLabForm = [&chosen](TTAVOLabForm& form) {
            form.show();
            chosen = form.LabCombo->currentIndex();
            form.Saved = true;
            form.close();
            return false;
        };
    };
    const auto laboratoryOpened = [&](TTAVOSampleForm& f, int line) {
        readLaboratory(*f.AdditionalSheet);
        f.AdditionalSheet->LabSampleGrid->setCurrentRow(line, 0);
        f.AdditionalSheet->OpenLabBtnClick();
        return chosen;
    };

    // Populated from a station of Lab One.
    SAMPLESPACE::TStationData station;
    station.StationID = "4_9";
    station.Name = "East";
    station.LabID = 8;
    station.Parameters = {{"Metals", "1", "", 0, "", ""}};
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetStationList().AddStation(station)));
    PopulateRequest rq;
    rq.StationIDs = {"4_9"};
    rq.PersonnelID = 4;
    rq.AccessLevel = 1;
    rq.MainDatabase = &ctx.Database;
    rq.Naming.SamplePrefix = "P-";
    rq.Naming.SamplesPerStation = 1;
    const PopulateResult made = populateSamples(*ctx.ActiveProject, ctx.ProjectDatabase, dir.path(), rq, 46000);
    ASSERT_TRUE(made.Ok) << made.Problem.toStdString();
    ASSERT_EQ(made.USIDs.size(), 1u);
    {
        const auto sample = ctx.ActiveProject->GetSampleList().FindSample(made.USIDs[0]);
        ASSERT_TRUE(sample && sample->LoadDetails());
        TTAVOSampleForm f(ctx);
        f.CurrentSample = sample;
        f.show();
        EXPECT_EQ(lines(f)->text(0, 0), "Lab One");
        EXPECT_EQ(laboratoryOpened(f, 0), 0);
        f.Saved = true;
    }

    // Stored requests of a sample of Lab Two.
    const struct {
        int requestLabID;
        int opened;  // position in the laboratories
    } cases[] = {{8, 0}, {9, 1}, {0, 1}, {77, 1}};
    SAMPLESPACE::TSampleData d;
    d.USID = "4_20";
    d.SampleNumber = "S-20";
    d.MediaType = "Soil";
    d.LabID = 9;
    for (const auto& c : cases)
        d.LabResultIDs.push_back({.LabID = c.requestLabID, .LabSampleID = "0", .Parameters = "Lead"});
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(d)));
    TTAVOSampleForm f(ctx);
    f.CurrentSample = ctx.ActiveProject->GetSampleList().FindSample("4_20");
    ASSERT_TRUE(f.CurrentSample->LoadDetails());
    f.show();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].requestLabID);
        EXPECT_EQ(laboratoryOpened(f, i), cases[i].opened);
    }
    // Add presets the sample's, as before.
    readLaboratory(*f.AdditionalSheet);
    f.AdditionalSheet->AddBtnClick();
    EXPECT_EQ(chosen, 1);
    f.Saved = true;
}

TEST(RequestedAnalyses, TakeTheirContainersByParameterAndSequence)
{
    const std::vector<SAMPLESPACE::STaskParameter> requested = {
        {"Lead", "1", "Bottle", 250, "mL", "HNO3"}, {"Lead", "2", "Jar", 1, "L", "Ice"}, {"pH", "", "Cup", 0, "", ""}};
    const std::vector<SAMPLESPACE::SLabResultID> stored = {
        {.LabSampleID = "0", .Parameters = "Lead", .Sequence = "2"},
        {.LabSampleID = "0", .Parameters = "Lead", .Sequence = "7"},
        {.LabSampleID = "0", .Parameters = "Zinc", .Sequence = "1"},
        {.LabSampleID = "-4_3", .Parameters = "pH", .Sequence = ""}};
    const std::vector<LabLine> lines = labLinesOf(stored, {}, {}, requested);
    ASSERT_EQ(lines.size(), 4u);
    const auto container = [](const LabLine& l) {
        return QStringList{l.Container, l.ContainerSize, l.SizeUnits, l.Preservative};
    };
    EXPECT_EQ(container(lines[0]), (QStringList{"Jar", "1", "L", "Ice"}));         // parameter and sequence
    EXPECT_EQ(container(lines[1]), (QStringList{"Bottle", "250", "mL", "HNO3"}));  // the parameter alone
    EXPECT_EQ(container(lines[2]), (QStringList{"", "", "", ""}));                 // asked for nowhere
    EXPECT_EQ(container(lines[3]), (QStringList{"", "", "", ""}));                 // an analysis keeps its own
    // What is stored for them is unchanged.
    EXPECT_EQ(storedLabResultIDs(lines)[0], (SAMPLESPACE::SLabResultID{.LabSampleID = "0", .Parameters = "Lead",
                                                                       .Sequence = "2"}));
    // Requests are stored as the editor stores its requested lines.
    EXPECT_EQ(storedRequests(requested), storedLabResultIDs(requestLines(requested)));
    EXPECT_EQ(storedRequests(requested)[1],
              (SAMPLESPACE::SLabResultID{.LabSampleID = "0", .Parameters = "Lead", .Sequence = "2"}));
}

}  // namespace
