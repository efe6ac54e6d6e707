/*
 * Exercises the sample editor TTAVOSampleForm and the sample picker TTAVOOpenSampleForm against a
 * main and a project database made afresh in a temporary directory for each test. SetUp fills the
 * AppContext with drop-down lists, a task schedule, an open project, a user ID and an access
 * level. newForm then shows an editor on a new sample whose person picker answers with nextPerson.
 * openForm reloads the project from the database, so a test sees what a save stored rather than
 * what the editor still holds. Tests edit through grid models, widgets, key presses and the
 * editor's action methods, then read results from prompt's records, SQL queries on the project
 * database, and local mail and FTP servers.
 */
#include "app/AppContext.h"
#include "data/Borehole.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/forms/MediaSamples.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/sample/forms/PickedNameList.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/sample/forms/SurfaceWaterPage.h"
#include "lists/TAVOLists.h"
#include "lists/forms/TypesListForm.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/ModalResult.h"
#include "support/LocalServers.h"
#include "support/EditorKeys.h"
#include "support/FirstDates.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapLayers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QFocusEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tavo;
using SAMPLESPACE::TSampleData;
using Row = TSampleInfoPage::InfoRow;

namespace {

// Picks a drop-down choice of a grid cell as the user does: through the
// cell's own editor.
void pickInCell(grid::GridView& g, int row, int column, int choice)
{
    // Goes through the table's own delegate: createEditor makes the cell's drop-down,
    // setEditorData loads the current value, and setModelData writes the choice back. Whatever the
    // delegate keeps beside the shown text, such as which of two equal names was picked, reaches
    // the model as it does for a user.
    QAbstractItemDelegate* d = g.table()->itemDelegate();
    const QModelIndex at = g.table()->model()->index(row, column);
    // The editor is never shown and is deleted when this function returns.
    std::unique_ptr<QWidget> editor(d->createEditor(g.table()->viewport(), QStyleOptionViewItem(), at));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    // An ASSERT in a void helper ends only this function; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(box, nullptr);
    d->setEditorData(box, at);
    // choice is a position in the drop-down, not a value; the company test picks 0 or 2 from a
    // list that repeats a name.
    box->setCurrentIndex(choice);
    d->setModelData(box, g.table()->model(), at);
}

// Fixture for the editor tests; SetUp gives each test new databases, lists and project.
class SampleFormTest : public ::testing::Test {
protected:
    // The application object is needed once for the whole suite, before any widget is made.
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        // Both schemas are created as files in dir, so they go away with it after the test.
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        // The lists are bound to the main database and then filled by hand below; the editor fills
        // its drop-downs from them.
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        TAVOLists& l = *ctx.Lists;
        l.SampleTypes = {"Grab", "Composite"};
        l.CaptureMethods = {"Auger", "Bailer"};
        l.Methodologies.resize(2);
        l.Methodologies[0].MethodName = "EPA 1";
        l.Methodologies[1].MethodName = "EPA 2";
        l.SamplingResults = {"Good", "Poor"};
        l.Contractors.resize(2);
        l.Contractors[0].CompanyID = 7;
        l.Contractors[0].CompanyName = "Drill Co";
        l.Contractors[1].CompanyID = 9;
        l.Contractors[1].CompanyName = "Dig Ltd";
        // Two descriptors for Soil and one for Rock, which has its own choices. The third value
        // shows up in the descriptor grid's column 3 and is stored with the descriptor, as the
        // round-trip test reads back.
        l.SampleDescriptors = {{"Soil", 1, 0, "Colour", {}},
                               {"Rock", 1, 1, "Grain", {"fine", "coarse"}},
                               {"Soil", 2, 2, "Moist", {}}};
        // The schedule uses the main database; the project made next uses the project database and
        // the header's project ID.
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        // The user gets ID 4 and access level 1; the guest test raises the level to 3.
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;
    }

    // A new-sample editor, shown (its first activation has run).
    std::unique_ptr<TTAVOSampleForm> newForm(const QString& usid = "4_1")
    {
        // IsNew and USID are set before show, so the first activation, which show runs, sees a new
        // sample with this USID.
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->IsNew = true;
        f->USID = usid;
        // Every person pick answers with whatever nextPerson holds at that moment, whatever is
        // asked; tests set it before each add.
        f->PickPerson = [this](int) { return nextPerson; };
        f->show();
        return f;
    }
    // An editor on a stored sample, read back from the database.
    std::unique_ptr<TTAVOSampleForm> openForm(const QString& usid)
    {
        // A second Project on the same project database is loaded, so the sample seen comes from
        // the stored rows. It is kept in the fixture, so the list FindSample searched lives until
        // the next openForm or the end of the test.
        reopened = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        EXPECT_TRUE(reopened->GetSampleList().Load());
        const auto s = reopened->GetSampleList().FindSample(usid);
        EXPECT_TRUE(s);
        // The sample's details are loaded before the editor is given the sample.
        EXPECT_TRUE(s->LoadDetails());
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->CurrentSample = s;
        f->show();
        return f;
    }
    // Column 1 is the info grid's value column: setValue takes typed values, and text reads back
    // what is shown.
    static void setInfo(TTAVOSampleForm& f, int row, const QVariant& v) { f.InfoTab->InfoGrid->model()->setValue(row, 1, v); }
    static QString info(TTAVOSampleForm& f, int row) { return f.InfoTab->InfoGrid->model()->text(row, 1); }
    static grid::GridModel* collected(TTAVOSampleForm& f) { return f.InfoTab->CollectedGrid->model(); }
    // Opens a value cell's editor and types into it, leaving it open.
    static void typeInto(grid::GridView& g, int row, const QString& text)
    {
        g.setCurrentRow(row, 1);
        g.table()->edit(g.table()->currentIndex());
        // openEditor gives the delegate's currently open editor widget, which must be a QLineEdit
        // for a plain value cell.
        auto* edit = qobject_cast<QLineEdit*>(qobject_cast<grid::GridDelegate*>(g.table()->itemDelegate())->openEditor());
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    }

    // Members are destroyed in reverse order: prompt first, then reopened before ctx's databases
    // it uses, and ctx before dir removes the database files.
    test::TempHome home;
    // Holds both databases and every file a test writes: photos, XML exports, map layers and the
    // upload store.
    QTemporaryDir dir;
    AppContext ctx;
    std::unique_ptr<Project> reopened;
    // Empty by default; the person pickers hand back whatever it holds when an add button is
    // clicked.
    std::optional<SAMPLESPACE::SPersonnel> nextPerson;
    // Records each message and file choice, and answers them from the queues tests fill: answers,
    // choices and fileNames.
    test::RecordingPrompt prompt;
};

// Every sampling person with a name is stored, whatever part of the name
// is empty (the installation's first Administrator "root" has no last name),
// and the reopened sample shows the people stored; a row whose name parts
// are all blank is no person.
TEST_F(SampleFormTest, EverySamplingPersonWithANameIsStoredAndShownAgain)
{
    const struct {
        SAMPLESPACE::SPersonnel person;
        bool stored;
    } cases[] = {
        {{1, "root", ""}, true},        // first name only
        {{5, "Lena", "Müller"}, true},  // both
        {{8, "Kim", ""}, true},         // first name only
        {{0, "", "Ng"}, true},          // last name only, no ID
        {{9, "Bo", "Berg"}, true},
        {{7, "", ""}, false},  // no name
        {{6, "  ", " "}, false},  // blanks only
    };
    // One editor takes every case; each add-button click picks that case's person.
    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    std::vector<SAMPLESPACE::SPersonnel> expected;
    for (const auto& c : cases) {
        nextPerson = c.person;
        f->DescTab->PersonnelGrid->AddBtnClick();
        // Only the cases marked stored are expected, in the order they were added.
        if (c.stored) expected.push_back(c.person);
    }
    // Seven people were offered and five are expected; the two whose name parts are empty or blank
    // must not reach the table.
    ASSERT_TRUE(f->SaveSampleData());
    f->close();
    // rowid order is insertion order here, so the stored rows must follow the order of adding.
    db::Statement st = ctx.ProjectDatabase.prepare(
        "SELECT ID, FirstName, LastName FROM TA_SamplePersonnel WHERE USID = '4_1' ORDER BY rowid");
    std::vector<SAMPLESPACE::SPersonnel> stored;
    while (st.step()) stored.push_back({int(st.integer(0)), st.text(1), st.text(2)});
    EXPECT_EQ(stored, expected);

    // Reopened: the grid shows the people stored. Kim added again is no
    // change; a first-name-only person added is one, and is stored.
    auto g = openForm("4_1");
    // openForm does not set a person picker, so it is set here.
    g->PickPerson = [this](int) { return nextPerson; };
    EXPECT_EQ(g->DescTab->PersonnelGrid->people(), expected);
    nextPerson = SAMPLESPACE::SPersonnel{8, "Kim", ""};
    g->DescTab->PersonnelGrid->AddBtnClick();
    EXPECT_EQ(g->DescTab->PersonnelGrid->people(), expected);
    nextPerson = SAMPLESPACE::SPersonnel{12, "Ada", ""};
    g->DescTab->PersonnelGrid->AddBtnClick();
    // The new person is an edit, so saving is enabled again.
    EXPECT_TRUE(g->SaveAction->isEnabled());
    ASSERT_TRUE(g->SaveSampleData());
    // Five people were stored before and the one new person makes six rows for this sample.
    EXPECT_EQ(std::get<std::int64_t>(
                  *ctx.ProjectDatabase.scalar("SELECT COUNT(*) FROM TA_SamplePersonnel WHERE USID = '4_1'")),
              std::int64_t(expected.size() + 1));
    g->close();
}

// A new surface-water sample has no calculation method until one is chosen;
// saved so, it is stored as a pipe (FlowRateMethod 1), not as the stream
// whose rows are shown.
TEST_F(SampleFormTest, ANewSurfaceWaterSampleIsStoredAsAPipeUntilAMethodIsChosen)
{
    // Surface water and Fluid share one sheet; each gets its own USID, so the two saves make two
    // rows.
    for (const char* media : {"Surface water", "Fluid"}) {
        SCOPED_TRACE(media);
        const QString usid = media == QString("Fluid") ? "4_2" : "4_1";
        auto f = newForm(usid);
        f->SampleNumberEdit->setText("S-" + usid);
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText(media));
        // mediaPage returns the sheet's page as a SamplePage; the cast matches the SurfaceWater
        // sheet.
        auto* page = static_cast<SurfaceWaterPage*>(f->mediaPage(MediaSheet::SurfaceWater));
        // Row 0, the calculation method, is empty on a new sample.
        EXPECT_EQ(page->SWFlowGrid->value(0), "");
        ASSERT_TRUE(f->SaveSampleData());
        EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                      "SELECT FlowRateMethod FROM TA_SampleSurfaceWater WHERE USID = ?1", {usid})),
                  1);
        f->close();
    }
}

// Every field of the info, description and access tabs is set through the editor and saved. It is
// then read back both from the reloaded record and from the controls of a second editor.
TEST_F(SampleFormTest, EveryFieldOfTheThreeTabsSurvivesSaveCloseAndReopen)
{
    // A real image file, because adding a photo reads it and shows a preview.
    const QString photo = dir.filePath("photo.png");
    QImage(40, 30, QImage::Format_RGB32).save(photo);

    auto f = newForm();
    // A new sample counts as saved and offers no save until something is edited.
    EXPECT_TRUE(f->Saved);
    EXPECT_FALSE(f->SaveAction->isEnabled());
    f->SampleNumberEdit->setText("S-100");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    EXPECT_FALSE(f->Saved);
    EXPECT_TRUE(f->SaveAction->isEnabled());

    // Choosing the composite sample type shows the composites row, which is filled further below.
    setInfo(*f, Row::SampleTypeRow, "Composite");
    EXPECT_TRUE(f->InfoTab->compositeRowShown());
    setInfo(*f, Row::ContinuousRow, "Yes");
    setInfo(*f, Row::PermitRow, "Yes");
    setInfo(*f, Row::PurposeRow, "baseline");
    setInfo(*f, Row::LocationRow, "north bank");
    // Coordinates and elevation go in as numbers, and the reload checks them as exact doubles.
    setInfo(*f, Row::XCoordRow, 512.25);
    setInfo(*f, Row::YCoordRow, -33.5);
    setInfo(*f, Row::ElevationRow, 12.75);
    setInfo(*f, Row::CollectionMethodRow, "Bailer");
    setInfo(*f, Row::MethodologyRow, "EPA 2");
    setInfo(*f, Row::VariancesRow, "none");
    setInfo(*f, Row::SamplingResultRow, "Good");
    setInfo(*f, Row::SamplingCompanyRow, "Dig Ltd");
    setInfo(*f, Row::RiskSourceRow, "tank");
    setInfo(*f, Row::WeatherRow, "rain");
    setInfo(*f, Row::FieldCommentsRow, "field notes");
    setInfo(*f, Row::AdditionalRow, "more");
    setInfo(*f, Row::CompositesRow, 4);
    f->InfoTab->ElevUnitsCombo->setCurrentIndex(f->InfoTab->ElevUnitsCombo->findText("meters"));
    // The collected box is checked before the collected grid's rows are used.
    f->InfoTab->CollectedCheckBox->setChecked(true);
    // The collected grid's row numbers depend on its layout, so they are read before the edit and
    // again after it.
    const CollectedRows r0 = f->InfoTab->rows();
    collected(*f)->setValue(r0.SpecifyTime, 1, "Yes");  // re-lays out to the continuous layout with times
    const CollectedRows r = f->InfoTab->rows();
    ASSERT_EQ(r, collectedRows(CollectedLayout::ContinuousWithTime));
    // Dates go in as day numbers and times as text; the reload below expects each date and its
    // time combined into one day number.
    collected(*f)->setValue(r.Date, 1, toDayNumber(QDate(2026, 4, 2)));
    collected(*f)->setValue(r.EndDate, 1, toDayNumber(QDate(2026, 4, 3)));
    collected(*f)->setText(r.StartTime, 1, "10:30");
    collected(*f)->setText(r.EndTime, 1, "16:15");

    // Description: two people (one offered twice), a descriptor value, a photo.
    nextPerson = SAMPLESPACE::SPersonnel{5, "Ann", "Alder"};
    // The same person offered twice is stored once, as the expected personnel list below shows.
    f->DescTab->PersonnelGrid->AddBtnClick();
    f->DescTab->PersonnelGrid->AddBtnClick();
    nextPerson = SAMPLESPACE::SPersonnel{6, "Bob", "Birch"};
    f->DescTab->PersonnelGrid->AddBtnClick();
    auto* descriptors = f->DescTab->DescriptorGrid->model();
    // Soil has two of the three descriptors, so the grid shows two rows.
    ASSERT_EQ(descriptors->rowCount(), 2);
    EXPECT_EQ(descriptors->text(1, 3), "2");  // the lookup position
    // Column 2 is the descriptor's value; only the second descriptor gets one.
    descriptors->setText(1, 2, "Yes");
    // The photo's path is queued as the answer to the file choice that the add button opens.
    prompt.fileNames.push_back(photo);
    f->DescTab->AddPhtoBtnClick();
    EXPECT_TRUE(f->DescTab->PhotoPreviewPanel->isVisibleTo(f->DescTab));

    // Access: restricted to one person.
    f->AccessTab->RestrictedCheckBox->setChecked(true);
    // With a personnel restriction, the restricted people come from the same person picker.
    f->AccessTab->RestrictTypeCombo->setCurrentIndex(f->AccessTab->RestrictTypeCombo->findText("Personnel"));
    nextPerson = SAMPLESPACE::SPersonnel{4, "Cy", "Cedar"};
    f->AccessTab->RestrictedPersonnel->AddBtnClick();

    ASSERT_TRUE(f->SaveSampleData());
    // The only prompt is the photo's file choice; any message here would mean the save complained.
    ASSERT_EQ(prompt.records.size(), 1u);  // the photo's file choice, no message
    EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::OpenFile);
    EXPECT_TRUE(f->Saved);
    EXPECT_FALSE(f->IsNew);
    // CloseResult is mrOk once a save went through, and close ends the editor with it.
    EXPECT_EQ(f->CloseResult, mrOk);
    f->close();
    EXPECT_EQ(f->result(), mrOk);

    // The reopened editor's Data comes from the reloaded project.
    auto g = openForm("4_1");
    const TSampleData d = g->Data;
    EXPECT_EQ(d.SampleNumber, "S-100");
    EXPECT_EQ(d.MediaType, "Soil");
    EXPECT_EQ(d.SampleType, "Composite");
    EXPECT_TRUE(d.Continuous);
    EXPECT_EQ(d.PermitRequired, true);
    EXPECT_EQ(d.Purpose, "baseline");
    EXPECT_EQ(d.Location, "north bank");
    // value_or(-1) makes a value missing after the reload fail these checks.
    EXPECT_DOUBLE_EQ(d.XCoord.value_or(-1), 512.25);
    EXPECT_DOUBLE_EQ(d.YCoord.value_or(-1), -33.5);
    EXPECT_DOUBLE_EQ(d.Elevation.value_or(-1), 12.75);
    EXPECT_EQ(d.ElevUnits, "meters");
    EXPECT_EQ(d.CaptureMethod, "Bailer");
    EXPECT_EQ(d.Methodology, "EPA 2");
    EXPECT_EQ(d.Variances, "none");
    EXPECT_EQ(d.SamplingResult, "Good");
    // The company is stored by its ID, 9, not by the name chosen.
    EXPECT_EQ(d.SamplingCompanyID, 9);
    EXPECT_EQ(d.RiskSource, "tank");
    EXPECT_EQ(d.Weather, "rain");
    EXPECT_EQ(d.FieldComments, "field notes");
    EXPECT_EQ(d.Additional, "more");
    EXPECT_EQ(d.NumberComposites, 4);
    EXPECT_TRUE(d.Collected);
    // The collected date and start time make one day number, and so do the end date and end time;
    // the tolerance allows for rounding in the fraction of a day.
    EXPECT_NEAR(d.SampleDate, toDayNumber(QDate(2026, 4, 2), QTime(10, 30)), 1e-9);
    EXPECT_NEAR(d.EndDate, toDayNumber(QDate(2026, 4, 3), QTime(16, 15)), 1e-9);
    // Never set in the editor, yet it reloads with this value.
    EXPECT_EQ(d.QCSampleCode, "Original data");
    EXPECT_EQ(d.Description.Personnel,
              (std::vector<SAMPLESPACE::SPersonnel>{{5, "Ann", "Alder"}, {6, "Bob", "Birch"}}));
    EXPECT_EQ(d.Description.Descriptors,
              (std::vector<SAMPLESPACE::SDescriptors>{{1, "Colour", "", 0}, {2, "Moist", "Yes", 2}}));
    EXPECT_EQ(d.Description.Photos, std::vector<QString>{photo});
    EXPECT_TRUE(d.AccessRights.Restricted);
    EXPECT_EQ(d.AccessRights.RestrictionType, "Personnel");
    EXPECT_EQ(d.AccessRights.Personnel, (std::vector<SAMPLESPACE::SPersonnel>{{4, "Cy", "Cedar"}}));

    // The controls show it all, and gathering them again gives the same record.
    EXPECT_TRUE(g->Saved);
    EXPECT_EQ(g->SampleNumberEdit->text(), "S-100");
    EXPECT_EQ(g->MediaCombo->currentText(), "Soil");
    EXPECT_EQ(info(*g, Row::SamplingCompanyRow), "Dig Ltd");
    // The X coordinate shows as the shortest text for the number.
    EXPECT_EQ(info(*g, Row::XCoordRow), "512.25");
    EXPECT_TRUE(g->InfoTab->CollectedCheckBox->isChecked());
    EXPECT_EQ(g->InfoTab->layout(), CollectedLayout::ContinuousWithTime);
    // The collected date is shown in year-month-day form.
    EXPECT_EQ(collected(*g)->text(g->InfoTab->rows().Date, 1), "2026-04-02");
    EXPECT_EQ(collected(*g)->text(g->InfoTab->rows().EndTime, 1), "16:15");
    EXPECT_EQ(g->shownMediaSheet(), MediaSheet::Soil);
    EXPECT_TRUE(g->AccessTab->RestrictPanel->isVisibleTo(g->AccessTab));
    // For a personnel restriction the level combo stays hidden.
    EXPECT_FALSE(g->AccessTab->RestrictLevelCombo->isVisibleTo(g->AccessTab));
    // Gathering the three tabs again over a copy of Data must reproduce the record exactly.
    TSampleData again = g->Data;
    for (SamplePage* page : {static_cast<SamplePage*>(g->InfoTab), static_cast<SamplePage*>(g->DescTab),
                             static_cast<SamplePage*>(g->AccessTab)})
        EXPECT_EQ(page->gather(again), "");
    EXPECT_TRUE(again == d);
    // Gathering reads the controls and marks nothing as changed.
    EXPECT_TRUE(g->Saved);  // gathering is no edit
}

// Each case breaks one rule before a save. The save must fail with exactly one message, change
// nothing in the list, and leave the editor new and unsaved.
TEST_F(SampleFormTest, EachSaveCheckShowsItsMessageAndStoresNothing)
{
    // A sample with USID 4_9 is already in the list, so the case using that USID collides; the
    // list's count is 1 before and after every case.
    ctx.ActiveProject->GetSampleList().AddSample([] {
        TSampleData d;
        d.USID = "4_9";
        return d;
    }());
    struct Case {
        const char* name;
        std::function<void(TTAVOSampleForm&)> setUp;
        QString usid;
        QString text;
        QString caption;
    };
    // Each case gives a name for the trace, the edits, the USID, and the message text and caption
    // expected.
    const Case cases[] = {
        {"empty sample number", [](TTAVOSampleForm& f) { f.MediaCombo->setCurrentIndex(0); }, "4_1",
         "The Unique Sample ID must be unique and can not be empty.", "USID not Specified Correctly"},
        {"USID taken", [](TTAVOSampleForm& f) {
             f.SampleNumberEdit->setText("S");
             f.MediaCombo->setCurrentIndex(0);
         }, "4_9", "The Unique Sample ID must be unique and can not be empty.", "USID not Specified Correctly"},
        {"no media", [](TTAVOSampleForm& f) { f.SampleNumberEdit->setText("S"); }, "4_1",
         "A Media Type must be selected.", "No Media Type Selected"},
        {"level restriction without a level", [](TTAVOSampleForm& f) {
             f.SampleNumberEdit->setText("S");
             f.MediaCombo->setCurrentIndex(0);
             f.AccessTab->RestrictedCheckBox->setChecked(true);
             // Index 0 of the restriction types needs an access level, and none is chosen.
             f.AccessTab->RestrictTypeCombo->setCurrentIndex(0);
         }, "4_1", "A restricted record needs one of the access levels Administrator, Power User, Limited User or "
                   "Guest User.", "Access Rights"},
        {"a time that is no time", [](TTAVOSampleForm& f) {
             f.SampleNumberEdit->setText("S");
             f.MediaCombo->setCurrentIndex(0);
             f.InfoTab->CollectedCheckBox->setChecked(true);
             f.InfoTab->CollectedGrid->model()->setText(f.InfoTab->rows().SpecifyTime, 1, "Yes");
             typeInto(*f.InfoTab->CollectedGrid, f.InfoTab->rows().StartTime, "ten");  // left open at the save
         }, "4_1", "\"ten\" is not a time. Enter a time in \"Sample Time\" such as 10:30, or leave it empty.",
         "Not Saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the one-message check sees only this save's message.
        prompt.clear();
        // A new editor per case; the previous one is destroyed when f is replaced.
        auto f = newForm(c.usid);
        c.setUp(*f);
        EXPECT_FALSE(f->SaveSampleData());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, c.text);
        EXPECT_EQ(prompt.records[0].caption, c.caption);
        EXPECT_FALSE(f->Saved);
        EXPECT_TRUE(f->IsNew);
        EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 1);
        f->Saved = true;  // close quietly
    }
}

TEST_F(SampleFormTest, TheClosePromptSavesClosesOrKeepsTheEditorOpen)
{
    // No: closes with what was saved before (nothing here).
    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    // No to the save question closes the editor without storing.
    prompt.answers = {false};
    f->close();
    EXPECT_FALSE(f->isVisible());
    // mrCancel, because nothing was ever saved.
    EXPECT_EQ(f->result(), mrCancel);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "The data has not been saved. Save it now?");
    EXPECT_EQ(prompt.records[0].caption, "Not Saved");
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);

    // Cancel, by the close command or by Esc: the editor stays with its edits.
    for (const bool byEscape : {false, true}) {
        prompt.clear();
        f = newForm();
        f->SampleNumberEdit->setText("S-1");
        // Cancel is the three-way prompt's third answer; with it the close is abandoned.
        prompt.choices = {Prompt::Answer::Cancel};
        // Escape and the close command go through the same prompt.
        if (byEscape) QTest::keyClick(f.get(), Qt::Key_Escape);
        else f->CloseAction->trigger();
        EXPECT_TRUE(f->isVisible()) << byEscape;
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::YesNoCancel);
        EXPECT_FALSE(f->Saved);
        EXPECT_EQ(f->SampleNumberEdit->text(), "S-1");
        EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);
    }

    // Yes with a refused save: the reason is shown and the editor stays open.
    prompt.clear();
    f = newForm();
    f->SampleNumberEdit->setText("S-1");
    // Yes asks for a save, which is refused for the missing media, so the question and the refusal
    // make two records.
    prompt.answers = {true};
    f->close();
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(prompt.records.size(), 2u);
    EXPECT_EQ(prompt.records[1].text, "A Media Type must be selected.");
    EXPECT_FALSE(f->Saved);

    // Yes with a good save: stored, closed with mrOk.
    prompt.clear();
    // The same editor, now with a media type, saves on Yes and closes.
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Rock"));
    prompt.answers = {true};
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), mrOk);
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 1);

    // Saved once, then an unsaved edit dropped with No: still mrOk.
    auto g = newForm("4_2");
    g->SampleNumberEdit->setText("S-2");
    g->MediaCombo->setCurrentIndex(0);
    ASSERT_TRUE(g->SaveSampleData());
    g->SampleNumberEdit->setText("S-2b");
    prompt.answers = {false};
    g->close();
    // mrOk because a save went through earlier; the dropped edit does not change that.
    EXPECT_EQ(g->result(), mrOk);
    // The stored sample keeps the number from the save, not the dropped edit.
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_2")->GetSampleNumber(), "S-2");
}

TEST_F(SampleFormTest, AGuestLooksButChangesAndSavesNothing)
{
    // Level 3 is the guest in this test.
    ctx.AccessLevel = 3;
    auto f = newForm();
    // The header panel and every tab page are disabled; only closing stays available.
    EXPECT_FALSE(f->Panel3->isEnabled());
    for (int i = 0; i < f->PageControl1->count(); ++i) EXPECT_FALSE(f->PageControl1->widget(i)->isEnabled()) << i;
    EXPECT_FALSE(f->SaveAction->isEnabled());
    EXPECT_TRUE(f->CloseAction->isEnabled());
    f->SampleNumberEdit->setText("S");  // as a program might; the user cannot
    f->MediaCombo->setCurrentIndex(0);
    EXPECT_FALSE(f->SaveAction->isEnabled());
    // A save attempted from code is still refused, with one message.
    EXPECT_FALSE(f->SaveSampleData());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Not Saved");
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);
    // Closing asks nothing, and the result is mrCancel since nothing was stored.
    f->close();  // nothing asked of a guest
    EXPECT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(f->result(), mrCancel);
}

TEST_F(SampleFormTest, TheMediaSwitchShowsOneSheetAndKeepsValuesOfTheSameMedium)
{
    auto f = newForm();
    // No media is chosen, so no media sheet is shown.
    EXPECT_EQ(f->shownMediaSheet(), std::nullopt);
    // The descriptor grid stays disabled until a media is chosen.
    EXPECT_FALSE(f->DescTab->DescriptorGrid->isEnabled());
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    // A descriptor value entered for Soil.
    f->DescTab->DescriptorGrid->model()->setText(0, 2, "brown");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Rock"));
    EXPECT_EQ(f->shownMediaSheet(), MediaSheet::Rock);
    // Rock's only descriptor takes row 0.
    EXPECT_EQ(f->DescTab->DescriptorGrid->model()->text(0, 1), "Grain");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    EXPECT_EQ(f->DescTab->DescriptorGrid->model()->text(0, 2), "");  // another medium came between

    f->DescTab->DescriptorGrid->model()->setText(0, 2, "brown");
    // Saved is set by hand, so the next check shows whether choosing the same medium again counts
    // as an edit.
    f->Saved = true;
    // The signal is emitted directly, because QComboBox::setCurrentIndex with the current index
    // emits nothing.
    emit f->MediaCombo->currentIndexChanged(f->MediaCombo->currentIndex());  // the same medium chosen again
    EXPECT_FALSE(f->Saved);
    // The same medium keeps its descriptor values.
    EXPECT_EQ(f->DescTab->DescriptorGrid->model()->text(0, 2), "brown");

    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Fluid"));
    // Fluid uses the surface water sheet, and that tab's text follows the chosen media name.
    EXPECT_EQ(f->shownMediaSheet(), MediaSheet::SurfaceWater);
    EXPECT_EQ(f->PageControl1->tabText(f->PageControl1->indexOf(f->mediaPage(MediaSheet::SurfaceWater))), "Fluid");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Surface water"));
    EXPECT_EQ(f->PageControl1->tabText(f->PageControl1->indexOf(f->mediaPage(MediaSheet::SurfaceWater))),
              "Surface water");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Air"));
    // Air has no descriptors, so the grid is disabled and its row shows position 0.
    EXPECT_FALSE(f->DescTab->DescriptorGrid->isEnabled());  // no descriptors for air
    EXPECT_EQ(f->DescTab->DescriptorGrid->model()->text(0, 3), "0");

    // Tab navigation skips hidden sheets and wraps.
    f->PageControl1->setCurrentWidget(f->AdditionalSheet);
    f->NextTabActionExecute();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->mediaPage(MediaSheet::Air));
    f->NextTabActionExecute();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->AccessTab);
    f->NextTabActionExecute();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->InfoTab);
    f->PrevTabActionExecute();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->AccessTab);
    f->Saved = true;
}

TEST_F(SampleFormTest, StoredIDsSurviveARenamedListEntryAndAMovedDescriptor)
{
    auto f = newForm();
    f->SampleNumberEdit->setText("S");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    // The contractor with ID 7 is picked by its name.
    setInfo(*f, Row::SamplingCompanyRow, "Drill Co");
    // Row 1 is Soil's second descriptor.
    f->DescTab->DescriptorGrid->model()->setText(1, 2, "Yes");
    ASSERT_TRUE(f->SaveSampleData());
    f->close();

    // The contractor is renamed and a list import moves the descriptors.
    ctx.Lists->Contractors[0].CompanyName = "Drill Company";
    // Erasing the first descriptor moves the stored second one to a new place in the lists.
    ctx.Lists->SampleDescriptors.erase(ctx.Lists->SampleDescriptors.begin());
    auto g = openForm("4_1");
    // The company is found by its stored ID and shown under its new name.
    EXPECT_EQ(info(*g, Row::SamplingCompanyRow), "Drill Company");
    // The moved descriptor keeps its value in a plain text editor.
    EXPECT_EQ(g->DescTab->DescriptorGrid->model()->kindAt(1, 2), grid::CellKind::Text);
    EXPECT_EQ(g->DescTab->DescriptorGrid->model()->text(1, 2), "Yes");
    g->SampleNumberEdit->setText("S2");
    ASSERT_TRUE(g->SaveSampleData());
    // The save stores the same ID under the renamed company.
    EXPECT_EQ(g->Data.SamplingCompanyID, 7);
    EXPECT_EQ(g->Data.Description.Descriptors[1].Description, "Yes");

    // A units selector is an edit like a cell.
    g->InfoTab->ElevUnitsCombo->setCurrentIndex(1);
    EXPECT_FALSE(g->Saved);
    g->Saved = true;
}

TEST_F(SampleFormTest, TheSamplingCompanyChosenIsStoredByItsOwnIDWhenNamesAreShared)
{
    // A second contractor with the same name as ID 7 and its own ID, 11.
    ctx.Lists->Contractors.push_back({.CompanyID = 11, .CompanyName = "Drill Co"});  // a second "Drill Co"
    auto f = newForm();
    f->SampleNumberEdit->setText("S");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    // Position 2 in the company drop-down is the third contractor, the one with ID 11, whose shown
    // text equals that of ID 7.
    pickInCell(*f->InfoTab->InfoGrid, Row::SamplingCompanyRow, 1, 2);
    EXPECT_EQ(info(*f, Row::SamplingCompanyRow), "Drill Co");
    ASSERT_TRUE(f->SaveSampleData());
    // The pick is stored by the chosen entry's ID; looking the name up would have given 7.
    EXPECT_EQ(f->Data.SamplingCompanyID, 11);
    EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar("SELECT SamplingCompanyID FROM TA_Sample WHERE USID = '4_1'")),
              11);
    f->close();

    // Reopened and saved untouched it stays; the first of the name is a change.
    auto g = openForm("4_1");
    EXPECT_EQ(info(*g, Row::SamplingCompanyRow), "Drill Co");
    g->SampleNumberEdit->setText("S2");
    // Saved untouched, the reopened sample keeps ID 11.
    ASSERT_TRUE(g->SaveSampleData());
    EXPECT_EQ(g->Data.SamplingCompanyID, 11);
    // Position 0 is the contractor with ID 7: the same text, yet a change.
    pickInCell(*g->InfoTab->InfoGrid, Row::SamplingCompanyRow, 1, 0);
    EXPECT_FALSE(g->Saved);
    ASSERT_TRUE(g->SaveSampleData());
    EXPECT_EQ(g->Data.SamplingCompanyID, 7);
    g->Saved = true;
}

TEST_F(SampleFormTest, ThePhotoPreviewShowsWhenTheListGetsTheFocus)
{
    const QString photo = dir.filePath("site.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(photo));
    auto f = newForm();
    prompt.fileNames.push_back(photo);
    f->DescTab->AddPhtoBtnClick();
    QListWidget* list = f->DescTab->PhotosListBox;
    QWidget* preview = f->DescTab->PhotoPreviewPanel;
    // Focus events are sent straight to the list, so the test needs no real window focus.
    const auto focus = [list](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent e(type, reason);
        QApplication::sendEvent(list, &e);
    };
    // Losing focus hides the preview.
    focus(QEvent::FocusOut, Qt::TabFocusReason);
    EXPECT_FALSE(preview->isVisibleTo(f->DescTab));
    // Getting focus back with a photo selected shows it.
    focus(QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_TRUE(preview->isVisibleTo(f->DescTab));
    // A mouse focus works as a tab focus does.
    focus(QEvent::FocusOut, Qt::MouseFocusReason);
    focus(QEvent::FocusIn, Qt::MouseFocusReason);
    EXPECT_TRUE(preview->isVisibleTo(f->DescTab));
    // With nothing selected the list's focus shows nothing.
    focus(QEvent::FocusOut, Qt::TabFocusReason);
    // With no current item, the next focus has no photo to show.
    list->setCurrentIndex(QModelIndex());
    focus(QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_FALSE(preview->isVisibleTo(f->DescTab));
}

TEST_F(SampleFormTest, MineralsArePickedInTheTypesListForm)
{
    // One name starts with a capital, and the list is out of order.
    ctx.Lists->RockMineralogy = {"quartz", "Feldspar", "calcite"};
    auto f = newForm();
    // The soil page's minerals list picks from the rock mineralogy list.
    auto* minerals = f->findChild<PickedNameList*>("SoilMineralsList");
    ASSERT_TRUE(minerals);
    QString caption;
    QStringList offered;
    // The zero-time timer runs inside the modal loop the add button starts. If no modal picker is
    // active it returns, caption stays empty and the checks below fail.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<TTAVOTypesListForm*>(QApplication::activeModalWidget());
        if (!picker) return;
        caption = picker->windowTitle();
        offered = picker->Items();
        // The wanted name's index is taken from the offered order, since the list box sorts.
        picker->ListBox->setCurrentRow(int(offered.indexOf("Feldspar")));
        picker->OkBtnClick();
    });
    // Returns only after the picker has been closed with OK.
    minerals->AddBtn->click();
    EXPECT_EQ(caption, "Rock Mineralogies");
    // The types-list form's order: its list box keeps the names sorted.
    EXPECT_EQ(offered, (QStringList{"calcite", "Feldspar", "quartz"}));
    // The sort ignores case; plain code-point order would have put the capitalized name first.
    EXPECT_EQ(minerals->names(), std::vector<QString>{"Feldspar"});
    // The picked name is an edit.
    EXPECT_FALSE(f->Saved);
}

TEST_F(SampleFormTest, APhotoThatCannotBeReadIsToldAndNotPreviewed)
{
    const QString bad = dir.filePath("broken.jpg");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text under an image file name, so reading it as a picture fails.
    file.write("not a picture");
    file.close();
    auto f = newForm();
    prompt.fileNames.push_back(bad);
    f->DescTab->AddPhtoBtnClick();
    // The preview stays hidden for the unreadable file.
    EXPECT_FALSE(f->DescTab->PhotoPreviewPanel->isVisibleTo(f->DescTab));
    ASSERT_EQ(prompt.records.size(), 2u);  // the file choice, then the message
    // The message names the file.
    EXPECT_TRUE(prompt.records[1].text.contains("broken.jpg"));
    EXPECT_EQ(f->DescTab->photos(), QStringList{bad});  // the path stays
    f->Saved = true;
}

TEST_F(SampleFormTest, ATaskSampleRaisesItsEventOnEachSaveThatMarksItCollected)
{
    // A task, and on the next statement a notification on the collected event for it.
    ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName, Status) VALUES (12, 'P-1', 'Round', 'Open')");
    ctx.Database.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, "
                         "Personnel) VALUES (12, 31, 'Email', 'Sample Collected', '', 'Ann, Alder*4')");
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    SPrefs prefs;
    prefs.SmtpHost = "127.0.0.1";
    prefs.SmtpPort = 1;  // nothing listens: each event is recorded with its failed outcome
    // One person, ID 4, with an email address, handed to the notifier.
    std::vector<SPersonnel> people(1);
    people[0].PersonnelID = 4;
    people[0].Email = "ann@example.org";
    ctx.TaskSchedule->AttachNotifier(prefs, people);
    // Counts the events the notifier has recorded so far.
    const auto events = [this] { return ctx.TaskSchedule->Notifier()->Records.Events.size(); };

    auto f = std::make_unique<TTAVOSampleForm>(ctx);
    f->IsNew = true;
    f->USID = "4_1";
    // Opened from the task, so the task combo is shown with that task.
    f->FromTask = true;
    f->ScheduleID = 12;
    f->show();
    EXPECT_TRUE(f->InfoTab->TaskCombo->isVisibleTo(f->InfoTab));
    EXPECT_EQ(f->InfoTab->TaskCombo->currentText(), "Round");
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(0);

    // Collected without a date: refused before anything is written.
    f->InfoTab->CollectedCheckBox->setChecked(true);
    // Collected without a date: refused under its own caption, before any event is raised or row
    // written.
    EXPECT_FALSE(f->SaveSampleData());
    EXPECT_EQ(prompt.records.back().caption, "No Collection Date");
    EXPECT_EQ(events(), 0u);
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);

    // A date lets the same save pass.
    collected(*f)->setValue(f->InfoTab->rows().Date, 1, toDayNumber(QDate(2026, 6, 1)));
    prompt.clear();
    ASSERT_TRUE(f->SaveSampleData());
    // The first save that marks the sample collected raises one event and sets the task's status.
    EXPECT_EQ(events(), 1u);
    EXPECT_EQ(ctx.TaskSchedule->GetTaskList().FindTask("12")->GetData().Status, "Sample Collected");
    // The save stands; then the user is told which notification failed and why.
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Notifications Not Sent");
    EXPECT_TRUE(prompt.records[0].text.startsWith("The record was saved, but these notifications could not be sent"));
    EXPECT_TRUE(prompt.records[0].text.contains("Sample Collected (Email, ")) << prompt.records[0].text.toStdString();
    EXPECT_TRUE(f->Saved);
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 1);
    EXPECT_TRUE(prompt.records[0].text.contains("ann@example.org"));
    prompt.clear();
    // A further save while it is still collected raises nothing.
    f->SampleNumberEdit->setText("S-1b");
    ASSERT_TRUE(f->SaveSampleData());
    EXPECT_EQ(events(), 1u);  // still collected: no new event
    EXPECT_TRUE(prompt.records.empty());  // and nothing to tell

    // Clearing collected and saving, then marking it again, is a new collected save, so a second
    // event is raised.
    f->InfoTab->CollectedCheckBox->setChecked(false);
    ASSERT_TRUE(f->SaveSampleData());
    f->InfoTab->CollectedCheckBox->setChecked(true);
    ASSERT_TRUE(f->SaveSampleData());
    EXPECT_EQ(events(), 2u);  // collected anew
}

TEST_F(SampleFormTest, XmlWritesTheStoredSampleWhereTheUserChooses)
{
    // Cancelled: nothing saved, nothing written.
    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    // No file name is queued, so the save-file choice gives nothing back.
    f->XMLActionExecute();
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);
    EXPECT_FALSE(f->Saved);
    // The file choice offers the sample's name.
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->kind, test::PromptRecord::SaveFile);
    // The offered name ends with the sample number and .xml.
    EXPECT_TRUE(prompt.last()->text.endsWith("S-1.xml")) << prompt.last()->text.toStdString();

    // A name without extension: saved first, written with ".xml", and the
    // user is told where.
    prompt.fileNames = {dir.filePath("out")};
    // The queued name has no extension; the editor saves first, then writes the file with .xml
    // added.
    f->XMLActionExecute();
    EXPECT_TRUE(f->Saved);
    EXPECT_EQ(prompt.last()->text, "Sample written to " + dir.filePath("out.xml") + ".");
    QFile file(dir.filePath("out.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // The file holds a Sample element and the sample's USID.
    EXPECT_TRUE(xml.contains("<Sample"));
    EXPECT_TRUE(xml.contains("4_1"));
    EXPECT_FALSE(f->Data.Uploaded);  // writing a file is no upload

    // A refused save writes nothing.
    f->SampleNumberEdit->clear();
    prompt.clear();
    prompt.fileNames = {dir.filePath("second.xml")};
    f->XMLActionExecute();
    EXPECT_FALSE(QFile::exists(dir.filePath("second.xml")));
    EXPECT_EQ(prompt.records.back().caption, "USID not Specified Correctly");
    f->Saved = true;

    // A guest writes the stored rows without saving; an unsaved sample has none.
    ctx.AccessLevel = 3;
    auto g = openForm("4_1");
    prompt.fileNames = {dir.filePath("guest.xml")};
    // The guest's editor writes the stored sample without a save.
    g->XMLActionExecute();
    EXPECT_TRUE(QFile::exists(dir.filePath("guest.xml")));
    // A new sample, never saved, has no stored rows to write.
    auto h = newForm("4_7");
    prompt.clear();
    prompt.fileNames = {dir.filePath("none.xml")};
    h->XMLActionExecute();
    EXPECT_FALSE(QFile::exists(dir.filePath("none.xml")));
    EXPECT_EQ(prompt.records.back().caption, "Can not send Sample");
}

TEST_F(SampleFormTest, EmailMarksTheSampleUploadedOnlyAfterTheMailWasAccepted)
{
    // A local SMTP mailbox; its port is used only from the second send on.
    test::SmtpMailbox box;
    ASSERT_GT(box.port(), 0);
    ctx.Prefs.SmtpHost = "127.0.0.1";
    // A port with nothing listening, for the first, failed send.
    ctx.Prefs.SmtpPort = test::closedPort();
    ctx.Prefs.ServiceEmail = "office@example.org";
    ctx.Prefs.IncomingUsername = "field@example.org";
    ctx.Prefs.Datastore = dir.filePath("store");

    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    // The send saves the sample first; the mail then fails, so the sample is stored but not marked
    // uploaded.
    f->EmailActionExecute();  // nobody listens
    EXPECT_EQ(prompt.records.back().caption, "Can not send Sample");
    EXPECT_TRUE(prompt.records.back().text.startsWith("Unable to send sample."));
    EXPECT_FALSE(f->Data.Uploaded);
    EXPECT_FALSE(f->InfoTab->UploadedCheckBox->isChecked());
    // FindSample finds the sample, so the save before the send went through.
    EXPECT_FALSE(ctx.ActiveProject->GetSampleList().FindSample("4_1")->GetData().Uploaded);

    ctx.Prefs.SmtpPort = box.port();
    f->EmailActionExecute();
    EXPECT_EQ(prompt.records.back().text, "Sample has been sent.");
    EXPECT_EQ(prompt.records.back().caption, "Success");
    // The mailbox received one mail carrying the sample as its one attachment.
    const auto mails = box.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"].toString(), "Sample attached for Project P-1");
    EXPECT_TRUE(mails[0]["plain"].toString().contains("Sample Number: S-1"));
    EXPECT_EQ(mails[0]["attachments"].toArray().size(), 1);
    // Only after the mail was accepted are the uploaded flag, its checkbox and the stored record
    // set, with an upload date.
    EXPECT_TRUE(f->Data.Uploaded);
    EXPECT_TRUE(f->Saved);
    EXPECT_TRUE(f->InfoTab->UploadedCheckBox->isChecked());
    const TSampleData stored = ctx.ActiveProject->GetSampleList().FindSample("4_1")->GetData();
    EXPECT_TRUE(stored.Uploaded);
    EXPECT_GT(stored.DateUploaded, 0);
}

TEST_F(SampleFormTest, FtpUploadsThenSendsTheNoticeAndOnlyThenMarksTheSampleUploaded)
{
    QTemporaryDir ftpRoot;
    // A local FTP server run from a script, given its root directory and the one account it
    // accepts.
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    test::SmtpMailbox box;
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    ctx.Prefs.SmtpHost = "127.0.0.1";
    ctx.Prefs.SmtpPort = box.port();
    ctx.Prefs.ServiceEmail = "office@example.org";
    ctx.Prefs.IncomingUsername = "field@example.org";
    ctx.Prefs.Datastore = dir.filePath("store");
    ctx.Prefs.FTPServer = "127.0.0.1";
    ctx.Prefs.FTPPort = ftp.port();
    ctx.Prefs.FTPUsername = "field";
    // A wrong password, so the first login is refused.
    ctx.Prefs.FTPPassword = "wrong";

    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    f->InfoTab->CollectedCheckBox->setChecked(true);
    collected(*f)->setValue(f->InfoTab->rows().Date, 1, toDayNumber(QDate(2026, 6, 1)));
    f->FTPActionExecute();  // refused login: no upload, no notice, not uploaded
    EXPECT_EQ(prompt.records.back().caption, "Can not send Sample");
    // The refusal message does not include the password.
    EXPECT_FALSE(prompt.records.back().text.contains("wrong"));
    // No notice is mailed when the upload fails.
    EXPECT_TRUE(box.messages().empty());
    EXPECT_FALSE(f->Data.Uploaded);
    EXPECT_TRUE(f->Saved);  // the save before the send went through

    ctx.Prefs.FTPPassword = "s3cret";
    // With the right password the file lands under the server root and one notice is mailed.
    f->FTPActionExecute();
    EXPECT_EQ(prompt.records.back().text, "Sample has been sent.");
    EXPECT_TRUE(QFile::exists(ftpRoot.filePath("TAVO/Samples/Sample_4_1.xml")));
    const auto mails = box.messages();
    ASSERT_EQ(mails.size(), 1u);
    // The notice has no attachment; the file is already on the server.
    EXPECT_TRUE(mails[0]["attachments"].toArray().isEmpty());
    const QString plain = mails[0]["plain"].toString();
    EXPECT_TRUE(plain.contains("Collected: Yes")) << plain.toStdString();
    // The notice states the collected state and the collected date in the short date form.
    EXPECT_TRUE(plain.contains("Date Collected: " + shortDateText(QDate(2026, 6, 1)))) << plain.toStdString();
    EXPECT_TRUE(ctx.ActiveProject->GetSampleList().FindSample("4_1")->GetData().Uploaded);
}

TEST_F(SampleFormTest, AnUploadWhoseNoticeFailsStillMarksTheSampleAndSaysWhy)
{
    QTemporaryDir ftpRoot;
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    ctx.Prefs.SmtpHost = "127.0.0.1";
    // Nothing listens on the mail port, so the notice after the upload fails.
    ctx.Prefs.SmtpPort = test::closedPort();
    ctx.Prefs.ServiceEmail = "office@example.org";
    ctx.Prefs.IncomingUsername = "field@example.org";
    ctx.Prefs.Datastore = dir.filePath("store");
    ctx.Prefs.FTPServer = "127.0.0.1";
    ctx.Prefs.FTPPort = ftp.port();
    ctx.Prefs.FTPUsername = "field";
    ctx.Prefs.FTPPassword = "s3cret";

    auto f = newForm();
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    f->FTPActionExecute();
    // The upload stands: the message starts with the success text under its own caption, and the
    // sample is marked uploaded.
    EXPECT_EQ(prompt.records.back().caption, "Notice Not Sent");
    EXPECT_TRUE(prompt.records.back().text.startsWith("Sample has been sent.")) << prompt.records.back().text.toStdString();
    EXPECT_TRUE(QFile::exists(ftpRoot.filePath("TAVO/Samples/Sample_4_1.xml")));
    EXPECT_TRUE(f->Data.Uploaded);
    EXPECT_TRUE(ctx.ActiveProject->GetSampleList().FindSample("4_1")->GetData().Uploaded);
}

TEST_F(SampleFormTest, ANewSampleFromAStationShowsTheStationAndItsTasks)
{
    // The station's name is what the editor shows.
    ctx.ProjectDatabase.execute("INSERT INTO TA_Station (ProjectID, StationID, Name) VALUES ('P-1', '4_3', 'North well')");
    for (int id : {21, 20, 99})  // 99 is no task: left out
        ctx.ProjectDatabase.execute("INSERT INTO TA_StationScheduleIDs (ProjectID, StationID, ScheduleID) VALUES ('P-1', '4_3', ?1)",
                                    {std::int64_t(id)});
    // Only 20 and 21 exist in the schedule.
    ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (20, 'P-1', 'Spring round')");
    ctx.Database.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (21, 'P-1', 'Autumn round')");
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    // Both lists are loaded before the editor is shown.
    ASSERT_TRUE(ctx.ActiveProject->GetStationList().Load());

    auto f = std::make_unique<TTAVOSampleForm>(ctx);
    f->IsNew = true;
    f->USID = "4_1";
    // Station, default capture method, default media and X coordinate are all given before show.
    f->FromStation = true;
    f->StationID = "4_3";
    f->DefaultCaptureMethod = "Auger";
    f->DefaultMediaType = "Rock";
    f->XCoord = 101.5;
    f->show();
    EXPECT_EQ(f->InfoTab->StationEdit->text(), "North well");
    // Two tasks are listed and 99 is left out; the first listed, ID 21, is selected.
    ASSERT_EQ(f->InfoTab->TaskCombo->count(), 2);
    EXPECT_EQ(f->InfoTab->TaskCombo->itemText(0), "Autumn round");
    EXPECT_EQ(f->InfoTab->TaskCombo->currentIndex(), 0);
    EXPECT_EQ(info(*f, Row::CollectionMethodRow), "Auger");
    EXPECT_EQ(info(*f, Row::XCoordRow), "101.5");
    EXPECT_EQ(f->MediaCombo->currentText(), "Rock");
    EXPECT_EQ(f->shownMediaSheet(), MediaSheet::Rock);
    // The defaults are not an edit.
    EXPECT_TRUE(f->Saved);

    f->SampleNumberEdit->setText("S-1");
    ASSERT_TRUE(f->SaveSampleData());
    // The saved sample keeps the station's ID.
    EXPECT_EQ(f->Data.StationID, "4_3");
}

TEST_F(SampleFormTest, LinkSetsTheBoringOrWellAndIsOffWithoutBoreholes)
{
    auto none = newForm();
    // With no boreholes in the project the link command is off.
    EXPECT_FALSE(none->LinkBoreholeAction->isEnabled());
    none->Saved = true;

    ctx.ProjectDatabase.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName) VALUES ('BH-1', 'North bore')");
    ctx.ProjectDatabase.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName) VALUES ('BH-2', 'South well')");
    ASSERT_TRUE(ctx.ActiveProject->GetBoreholeList().Load());
    auto f = newForm();
    ASSERT_TRUE(f->LinkBoreholeAction->isEnabled());
    std::optional<int> choice;
    // The picker answers with choice: empty is a cancel, and a number is a position in the list.
    f->PickBorehole = [&choice](const BoreholeList&) { return choice; };
    f->LinkBoreholeActionExecute();  // cancelled
    // A cancelled pick changes nothing.
    EXPECT_TRUE(f->Saved);
    EXPECT_EQ(f->InfoTab->UWIDEdit->text(), "");
    // Position 1 is the second borehole loaded.
    choice = 1;
    f->LinkBoreholeActionExecute();
    EXPECT_FALSE(f->Saved);
    EXPECT_EQ(f->UWID, "BH-2");
    // The editor keeps the ID and shows the name.
    EXPECT_EQ(f->InfoTab->UWIDEdit->text(), "South well");
    f->SampleNumberEdit->setText("S-1");
    f->MediaCombo->setCurrentIndex(0);
    ASSERT_TRUE(f->SaveSampleData());
    EXPECT_EQ(f->Data.UWID, "BH-2");
    // Both the ID and the name are stored with the sample.
    EXPECT_EQ(f->Data.BoreholeName, "South well");
}

TEST_F(SampleFormTest, ThePickerListsTheProjectsSamplesAndReturnsTheChosenOne)
{
    SampleList& list = ctx.ActiveProject->GetSampleList();
    // Three samples: the first has X coordinate 0, a zero date and no collection; the other two
    // share an X and a date; only the third is collected.
    for (int i = 1; i <= 3; ++i) {
        TSampleData d;
        d.USID = QString("4_%1").arg(i);
        d.SampleNumber = QString("S-%1").arg(i);
        d.XCoord = i == 1 ? 0 : 2.5;
        d.Collected = i == 3;
        d.SampleDate = i == 1 ? 0 : 45413;  // two samples of one day
        list.AddSample(d);
    }
    TTAVOOpenSampleForm picker(ctx);
    picker.show();
    // It opens maximized, over the whole screen.
    EXPECT_TRUE(picker.isMaximized());
    // The maximized width may arrive after show returns, so it is awaited, with 20 pixels allowed
    // for the frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.width() >= picker.screen()->availableGeometry().width() - 20; }, 10000))
        << picker.width();
    auto* m = picker.SampleGrid->model();
    ASSERT_EQ(m->rowCount(), 3);
    // The zero date shows empty; the others show in the short date form.
    EXPECT_EQ(m->text(0, 7), "");
    EXPECT_EQ(m->text(1, 7), shortDateText(45413));
    EXPECT_EQ(m->text(2, 7), shortDateText(45413));
    // Row 0's sample, with X coordinate 0, shows 0 in column 9 rather than an empty cell.
    EXPECT_EQ(m->text(0, 9), "0");
    // Column 6 shows the collected flag as Yes or No.
    EXPECT_EQ(m->text(0, 6), "No");
    EXPECT_EQ(m->text(2, 6), "Yes");
    // The first sort on the sample number column is ascending, the second descending.
    picker.SampleGrid->sortByHeader(1);
    picker.SampleGrid->sortByHeader(1);  // descending: S-3, S-2, S-1
    // Row 1 of the descending order is the second sample, which a double click returns with mrOk.
    picker.SampleGrid->setCurrentRow(1);
    picker.SampleGridDblClick();
    EXPECT_EQ(picker.result(), mrOk);
    EXPECT_EQ(picker.SelectedSample, list.FindSample("4_2"));

    TTAVOOpenSampleForm cancelled(ctx);
    cancelled.show();
    // Cancel ends with mrCancel.
    cancelled.CancelActionExecute();
    EXPECT_EQ(cancelled.result(), mrCancel);
}

// The picker's sample number takes the width the other columns leave.
TEST_F(SampleFormTest, ThePickersSampleNumberTakesTheSpareWidth)
{
    TTAVOOpenSampleForm picker(ctx);
    picker.show();
    QApplication::processEvents();
    grid::GridTable* t = picker.SampleGrid->table();
    // The screen here is narrow: the other columns are narrowed to leave width.
    for (int c = 2; c < picker.SampleGrid->model()->columnCount(); ++c) t->setColumnWidth(c, 30);
    // Sums the widths of the columns that are not hidden.
    int shown = 0;
    for (int c = 0; c < picker.SampleGrid->model()->columnCount(); ++c)
        if (!t->isColumnHidden(c)) shown += t->columnWidth(c);
    // Column 1, the sample number, is left more than 198 pixels.
    EXPECT_GT(t->columnWidth(1), 198);
    // The shown columns fill the viewport exactly, so column 1 takes all the rest.
    EXPECT_EQ(shown, t->viewport()->width());
}

}  // namespace

// Every medium's observations go through the editor into the project database
// and come back on reopening, whole and on the sheet of that medium only.
TEST_F(SampleFormTest, EachMediumsObservationsSurviveSaveAndReopen)
{
    // One type in each list, for the solid and fluid sheets to offer.
    ctx.Lists->SampleSolidTypes = {{"Ash", "AS"}};
    ctx.Lists->SampleFluidTypes = {{"Brine", "BR"}};
    int n = 0;
    for (const test::Medium& m : test::kMedia) {
        SCOPED_TRACE(m.mediaType);
        // Each medium gets its own USID: 4_1, 4_2 and so on.
        const QString usid = QString("4_%1").arg(++n);
        TSampleData stored = test::sampleOf(m.sheet, m.mediaType);
        stored.Rock.WeightUnits = "lbs";  // units the sheets offer: they are typed here, not stored before
        stored.Air.FlowRateUnits = "lite/s";
        auto f = newForm(usid);
        f->SampleNumberEdit->setText("S-" + usid);
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText(m.mediaType));
        // The chosen media must show its own sheet before that sheet is filled.
        ASSERT_EQ(f->shownMediaSheet(), m.sheet);
        f->mediaPage(m.sheet)->fill(stored);  // the values a user would have entered
        // Saved through the save action rather than SaveSampleData; Saved then tells whether it
        // went through.
        f->SaveActionExecute();
        // On failure the last message shown is printed.
        ASSERT_TRUE(f->Saved) << (prompt.last() ? prompt.last()->text.toStdString() : "");
        // The editor is destroyed before the reopen.
        f.reset();

        auto g = openForm(usid);
        EXPECT_EQ(g->shownMediaSheet(), m.sheet);
        TSampleData shown;
        shown.MediaType = m.mediaType;
        // Only the reopened sheet is gathered, and only that medium's part is compared.
        ASSERT_EQ(g->mediaPage(m.sheet)->gather(shown), "");
        switch (m.sheet) {
        case MediaSheet::Soil: EXPECT_TRUE(shown.Soil == stored.Soil); break;
        case MediaSheet::Rock: EXPECT_TRUE(shown.Rock == stored.Rock); break;
        case MediaSheet::SurfaceWater: EXPECT_TRUE(shown.SurfaceWater == stored.SurfaceWater); break;
        case MediaSheet::GroundWater: EXPECT_TRUE(shown.GroundWater == stored.GroundWater); break;
        case MediaSheet::Solid: EXPECT_TRUE(shown.Solid == stored.Solid); break;
        case MediaSheet::Biological: EXPECT_TRUE(shown.Biological == stored.Biological); break;
        case MediaSheet::Air: EXPECT_TRUE(shown.Air == stored.Air); break;
        case MediaSheet::Other: EXPECT_TRUE(shown.Other == stored.Other); break;
        }
    }
}

namespace {

// The stored cells of a sample's media row that look entered: a number, a
// yes/no answer or "Plant", by column name.
QStringList filledMediaCells(db::Connection& c, const QString& usid)
{
    // Every media table is read for the sample, whichever media the sample has.
    QStringList out;
    for (const char* table : {"TA_SampleSoil", "TA_SampleRock", "TA_SampleSurfaceWater", "TA_SampleGroundWater",
                              "TA_SampleSolid", "TA_SampleBiological", "TA_SampleAir", "TA_SampleOther"}) {
        // The table name is quoted and the USID is bound.
        db::Statement st = c.prepare(QString("SELECT * FROM \"%1\" WHERE USID = ?1").arg(table));
        st.bind(1, usid);
        while (st.step())
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString column = st.columnName(i);
                const QString text = st.text(i);
                // The named presets: the stream method with its roughness
                // factor 1 and, for a type never chosen, an animal.
                if (column == "FlowRateMethod" || (column == "Roughness" && text == "1") ||
                    (column == "Type" && QString(table) == "TA_SampleBiological"))
                    continue;
                // Only numbers, a No and Plant count as entered; empty text and NULL do not.
                if (st.stored(i) == db::Statement::Stored::Integer || st.stored(i) == db::Statement::Stored::Float ||
                    text == "No" || text == "Plant")
                    out << QString(table) + "." + column + "=" + text;
            }
    }
    return out;
}

}  // namespace

TEST_F(SampleFormTest, ANewSampleShowsEmptyMediaCellsAndSavedUntouchedStoresNoZeroAndNoNo)
{
    ctx.Lists->SampleFluidTypes = {{"Brine", "BR"}};
    int n = 0;
    for (const test::Medium& m : test::kMedia) {
        SCOPED_TRACE(m.mediaType);
        const QString usid = QString("4_%1").arg(++n);
        // Opened with a default media instead of a choice in the combo.
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->IsNew = true;
        f->USID = usid;
        f->DefaultMediaType = m.mediaType;
        f->show();
        ASSERT_EQ(f->shownMediaSheet(), m.sheet);
        auto* g = f->mediaPage(m.sheet)->findChild<MediaGrid*>(m.gridName);
        ASSERT_NE(g, nullptr);
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            // Every value cell of a new sample is empty.
            const QString v = g->value(r);
            EXPECT_TRUE(v.isEmpty()) << g->model()->text(r, 0).toStdString() << " shows " << v.toStdString();
        }
        // Every row is shown until a question that hides one is answered.
        for (int r = 0; r < g->model()->rowCount(); ++r)
            EXPECT_FALSE(g->table()->isRowHidden(r)) << g->model()->text(r, 0).toStdString();
        f->SampleNumberEdit->setText("S-" + usid);
        // Saved untouched, the media row may hold only empty cells or the presets filledMediaCells
        // skips.
        f->SaveActionExecute();
        ASSERT_TRUE(f->Saved) << (prompt.last() ? prompt.last()->text.toStdString() : "");
        // An empty list means nothing that looks entered was stored.
        EXPECT_EQ(filledMediaCells(ctx.ProjectDatabase, usid), QStringList());
        f.reset();

        // Empty comes back empty.
        auto o = openForm(usid);
        auto* h = o->mediaPage(m.sheet)->findChild<MediaGrid*>(m.gridName);
        for (int r = 0; r < h->model()->rowCount(); ++r) {
            const QString v = h->value(r);
            // The biological type comes back as Animal; every other cell comes back empty.
            if (m.sheet == MediaSheet::Biological && r == 0) EXPECT_EQ(v, "Animal");
            else EXPECT_TRUE(v.isEmpty()) << h->model()->text(r, 0).toStdString() << ": " << v.toStdString();
        }
    }
}

TEST_F(SampleFormTest, AnEmptiedElevationOrCoordinateIsStoredNullAndReloadsEmptyWhileAZeroStaysZero)
{
    // Reads a column of the stored sample as its SQL type and its text joined by a colon, so NULL
    // reads as "null:" and a real zero as "real:0.0".
    const auto stored = [this](const char* column) {
        return std::get<QString>(
            *ctx.ProjectDatabase.scalar(QString("SELECT typeof(%1) || ':' || ifnull(%1, '') FROM TA_Sample WHERE USID = '4_1'")
                                            .arg(column)));
    };
    {
        // A new sample not placed on the map starts with no coordinates.
        auto f = newForm();
        EXPECT_EQ(info(*f, Row::XCoordRow), "");
        EXPECT_EQ(info(*f, Row::YCoordRow), "");
        EXPECT_EQ(info(*f, Row::ElevationRow), "");
        f->SampleNumberEdit->setText("S-1");
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
        ASSERT_TRUE(f->SaveSampleData());
        // The new sample stores NULL, not 0, for coordinates, elevation, filter size and
        // composites.
        for (const char* column : {"XCoord", "YCoord", "Elevation", "FilterSize", "NumberComposites"})
            EXPECT_EQ(stored(column), "null:") << column;
    }
    {
        auto f = openForm("4_1");
        setInfo(*f, Row::XCoordRow, 512.25);
        // Y is set to zero, which must be stored as a number.
        setInfo(*f, Row::YCoordRow, 0.0);
        setInfo(*f, Row::ElevationRow, 12.75);
        ASSERT_TRUE(f->SaveSampleData());
    }
    {
        auto f = openForm("4_1");
        EXPECT_EQ(info(*f, Row::YCoordRow), "0");  // a stored 0 still shows
        EXPECT_EQ(info(*f, Row::ElevationRow), "12.75");
        // The user deletes the elevation and the X coordinate.
        typeInto(*f->InfoTab->InfoGrid, Row::ElevationRow, "");
        ASSERT_TRUE(f->InfoTab->InfoGrid->commitEdits());
        typeInto(*f->InfoTab->InfoGrid, Row::XCoordRow, "");
        ASSERT_TRUE(f->SaveSampleData());
    }
    EXPECT_EQ(stored("Elevation"), "null:");
    EXPECT_EQ(stored("NumberComposites"), "null:");
    EXPECT_EQ(stored("XCoord"), "null:");
    // The zero Y comes back as a real.
    EXPECT_EQ(stored("YCoord"), "real:0.0");
    auto f = openForm("4_1");
    EXPECT_EQ(info(*f, Row::ElevationRow), "");
    EXPECT_EQ(info(*f, Row::XCoordRow), "");
    EXPECT_EQ(info(*f, Row::YCoordRow), "0");
    EXPECT_EQ(info(*f, Row::CompositesRow), "");
    const auto s = reopened->GetSampleList().FindSample("4_1");
    // The reloaded sample has no X coordinate, not a zero one.
    EXPECT_FALSE(s->GetXCoord());
    EXPECT_EQ(s->GetYCoord(), 0.0);
}

// The map point is written by each save, while the editor is still open: a
// program ended before the editor closes keeps the point that was saved.
TEST_F(SampleFormTest, EachSaveWritesTheSamplesMapPointBeforeTheEditorCloses)
{
    ctx.Prefs.Database = dir.path();
    // The map layers are prepared under the database directory.
    prepareMapLayers(dir.path());
    std::vector<QString> told;
    // Each time a map point is stored the editor reports its layer and key, and told keeps them in
    // order.
    ctx.MapPointStored = [&](const QString& layer, const QString& key) { told.push_back(layer + " " + key); };
    const auto points = [this] {
        std::vector<ShapePoint> read;
        // Reads the project's sample points back from the layer files as key and X,Y text.
        EXPECT_TRUE(readProjectPoints(dir.path(), ctx.CurrentHeader, MapLayerKind::Samples, read).Ok);
        std::vector<QString> out;
        for (const ShapePoint& p : read) out.push_back(QString("%1 %2,%3").arg(p.Key).arg(p.X).arg(p.Y));
        return out;
    };
    auto f = newForm();
    f->SampleNumberEdit->setText("S-001");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
    setInfo(*f, Row::XCoordRow, 800.0);
    setInfo(*f, Row::YCoordRow, 100.125);
    ASSERT_TRUE(f->SaveSampleData());
    // The first save writes the point at once, with the editor still open.
    EXPECT_EQ(points(), (std::vector<QString>{"4_1 800,100.125"}));

    // Moved and saved again: the one point moves with it.
    setInfo(*f, Row::XCoordRow, 700.5);
    ASSERT_TRUE(f->SaveSampleData());
    // The second save moves the same point; there is still only one.
    EXPECT_EQ(points(), (std::vector<QString>{"4_1 700.5,100.125"}));

    // Without its X coordinate the sample has no point.
    typeInto(*f->InfoTab->InfoGrid, Row::XCoordRow, "");
    ASSERT_TRUE(f->SaveSampleData());
    // The third save, without X, removes the point.
    EXPECT_TRUE(points().empty());
    // Three saves give three reports, the removal included.
    EXPECT_EQ(told, (std::vector<QString>(3, "Samples 4_1")));
    EXPECT_TRUE(prompt.records.empty());

    // An existing sample opened and moved likewise.
    f->close();
    auto g = openForm("4_1");
    setInfo(*g, Row::XCoordRow, 650.0);
    ASSERT_TRUE(g->SaveSampleData());
    // A reopened sample's save moves its point too.
    EXPECT_EQ(points(), (std::vector<QString>{"4_1 650,100.125"}));
}

TEST_F(SampleFormTest, ANewSurfaceWaterSampleShowsEveryRowAndAStreamInItsUnits)
{
    auto f = std::make_unique<TTAVOSampleForm>(ctx);
    f->IsNew = true;
    // The default media opens the surface water sheet.
    f->DefaultMediaType = "Surface water";
    f->show();
    auto* page = static_cast<SurfaceWaterPage*>(f->mediaPage(MediaSheet::SurfaceWater));
    MediaGrid* g = page->findChild<MediaGrid*>("SWGrid");
    int shown = 0;
    // Counts the surface water grid's rows that are not hidden.
    for (int r = 0; r < g->model()->rowCount(); ++r) shown += g->table()->isRowHidden(r) ? 0 : 1;
    EXPECT_EQ(shown, 14);
    // The question about the last release date is the second-last row, and its date row is the
    // last.
    const int specify = g->model()->rowCount() - 2;
    EXPECT_EQ(g->model()->text(specify, 0), "Specify last release date:");
    // No hides the date row; Yes shows it again.
    g->model()->setData(g->model()->index(specify, 1), "No");
    EXPECT_TRUE(g->table()->isRowHidden(specify + 1));
    g->model()->setData(g->model()->index(specify, 1), "Yes");
    EXPECT_FALSE(g->table()->isRowHidden(specify + 1));

    MediaGrid* flow = page->SWFlowGrid;
    // Row 1 of the flow grid, the width, is shown and empty, with meters as its units.
    EXPECT_EQ(flow->value(0), "");  // no method chosen yet; the stream's rows shown
    EXPECT_FALSE(flow->table()->isRowHidden(1));
    EXPECT_EQ(flow->value(1), "");  // width: nothing measured
    EXPECT_EQ(flow->units(1), "meters");
    // Rows 5 and 6 start in m/hour and cubic m/hour.
    EXPECT_EQ(flow->units(5), "m/hour");
    EXPECT_EQ(flow->units(6), "cubic m/hour");
    f->Saved = true;
}

TEST_F(SampleFormTest, ClickingThroughTheTaxonomyAndSavingClearsNothing)
{
    // The animal list holds the one lineage the stored sample uses.
    ctx.Lists->AnimalSpecies = {{"Aves", {{"Passeriformes", {{{{"Turdus merula"}}, "Turdidae"}}}}}};
    TSampleData stored = test::sampleOf(MediaSheet::Biological, "Biological");
    // Type 1, with the four levels set to the animal list's only entries.
    stored.Biological.Type = 1;
    stored.Biological.Class = "Aves", stored.Biological.Order = "Passeriformes";
    stored.Biological.Family = "Turdidae", stored.Biological.Species = "Turdus merula";
    auto f = newForm("4_9");
    f->SampleNumberEdit->setText("S-9");
    f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Biological"));
    f->mediaPage(MediaSheet::Biological)->fill(stored);
    f->SaveActionExecute();
    ASSERT_TRUE(f->Saved);
    f.reset();

    auto g = openForm("4_9");
    auto* grid = g->mediaPage(MediaSheet::Biological)->findChild<MediaGrid*>("BioGrid");
    // The grid is shown and its page made current, so its cell editors can open.
    grid->show();
    g->PageControl1->setCurrentWidget(g->mediaPage(MediaSheet::Biological));
    // Each level opened and left as it was, the last one left open at the save.
    for (int row : {0, 13, 14, 15, 16}) {
        grid->setCurrentRow(row, grid::kSheetValueColumn);
        grid->table()->edit(grid->table()->currentIndex());
        if (row != 16) grid->commitEdits();
    }
    // Reopening a pick without changing it is no edit.
    EXPECT_TRUE(g->Saved) << "an unchanged pick is no edit";
    // Saved is cleared by hand, then the save action must set it again with the last editor still
    // open.
    g->Saved = false;
    g->SaveActionExecute();
    ASSERT_TRUE(g->Saved);
    g.reset();
    auto h = openForm("4_9");
    auto* again = h->mediaPage(MediaSheet::Biological)->findChild<MediaGrid*>("BioGrid");
    // All four levels survive the save.
    EXPECT_EQ(again->value(13), "Aves");
    EXPECT_EQ(again->value(14), "Passeriformes");
    EXPECT_EQ(again->value(15), "Turdidae");
    EXPECT_EQ(again->value(16), "Turdus merula");
    // A changed higher level still clears the ones below.
    again->model()->setData(again->model()->index(0, grid::kSheetValueColumn), "Plant");
    EXPECT_EQ(again->value(13), "");
    EXPECT_EQ(again->value(16), "");
    h->Saved = true;
}

TEST_F(SampleFormTest, AnImpossibleCollectedDateIsRefusedNamingItsRow)
{
    auto f = newForm();
    f->InfoTab->CollectedCheckBox->setChecked(true);
    grid::GridView* g = f->InfoTab->CollectedGrid;
    const int row = f->InfoTab->rows().Date;
    // A valid date is in the cell first.
    collected(*f)->setValue(row, 1, QDate(2026, 2, 10));
    // Marked saved, so the check below can tell whether the refused edit counted as a change.
    f->Saved = true;
    g->setCurrentRow(row, 1);
    g->table()->edit(g->table()->currentIndex());
    auto* edit = qobject_cast<QLineEdit*>(qobject_cast<grid::GridDelegate*>(g->table()->itemDelegate())->openEditor());
    ASSERT_NE(edit, nullptr);
    // A day the month does not have.
    edit->setText("2026-02-31");
    // The commit fails, the old date stays, and the message names the Sample Date row.
    EXPECT_FALSE(g->commitEdits());
    EXPECT_EQ(collected(*f)->text(row, 1), "2026-02-10");
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_TRUE(prompt.last()->text.contains("Sample Date")) << prompt.last()->text.toStdString();
    EXPECT_TRUE(f->Saved);
    // An empty date opened and left stays empty.
    collected(*f)->setValue(row, 1, QVariant());
    f->Saved = true;
    g->table()->edit(g->table()->currentIndex());
    EXPECT_TRUE(g->commitEdits());
    // The empty date stays empty and counts as no edit.
    EXPECT_EQ(collected(*f)->text(row, 1), "");
    EXPECT_TRUE(f->Saved);
}

TEST_F(SampleFormTest, ACollectedDateUpToTheDayThatMeansNoDateIsRefusedAndALaterOneShowsAgainAfterReopening)
{
    // A fixed locale, so shortDateText gives the form the cell expects.
    const test::DefaultLocale locale("en_US");
    int n = 0;
    // Each case gives a date and whether the collected cell must accept it.
    for (const test::FirstDateCase& c : test::firstDateCases()) {
        const QString typed = shortDateText(c.date);
        SCOPED_TRACE(typed.toStdString());
        const QString usid = QString("4_%1").arg(++n);
        {
            auto f = newForm(usid);
            f->SampleNumberEdit->setText("S-" + QString::number(n));
            f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
            f->InfoTab->CollectedCheckBox->setChecked(true);
            const int row = f->InfoTab->rows().Date;
            prompt.clear();
            typeInto(*f->InfoTab->CollectedGrid, row, typed);
            // commitEdits returns whether the typed date was accepted.
            EXPECT_EQ(f->InfoTab->CollectedGrid->commitEdits(), c.accepted);
            if (!c.accepted) {
                // Told as an impossible date is, the cell left empty.
                ASSERT_NE(prompt.last(), nullptr);
                EXPECT_TRUE(prompt.last()->text.startsWith("\"" + typed + "\" is not a date."))
                    << prompt.last()->text.toStdString();
                EXPECT_TRUE(prompt.last()->text.contains("Sample Date")) << prompt.last()->text.toStdString();
                // A refused date leaves the cell empty.
                EXPECT_EQ(collected(*f)->displayText(row, 1), "");
                continue;
            }
            EXPECT_EQ(collected(*f)->displayText(row, 1), typed);
            ASSERT_TRUE(f->SaveSampleData());
        }
        const auto stored = ctx.ProjectDatabase.scalar("SELECT SampleDate FROM TA_Sample WHERE USID = ?1", {usid});
        // The stored date is the day number of the typed date.
        EXPECT_EQ(std::get<double>(*stored), toDayNumber(c.date));
        auto f = openForm(usid);
        EXPECT_TRUE(f->InfoTab->CollectedCheckBox->isChecked());
        // The reopened editor shows the same text.
        EXPECT_EQ(collected(*f)->displayText(f->InfoTab->rows().Date, 1), typed);
    }
}

namespace {

TEST_F(SampleFormTest, OneCtrlReturnStoresTheOnlyChangeWhileItsCellIsStillOpen)
{
    {
        auto f = newForm();
        f->SampleNumberEdit->setText("S-1");
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
        ASSERT_TRUE(f->SaveSampleData());
    }
    auto f = openForm("4_1");
    // The editor is made the active window before keys are sent.
    ASSERT_TRUE(test::activate(f.get()));
    ASSERT_TRUE(f->Saved);
    // Text is typed into the location cell and left open.
    ASSERT_NE(test::typeInOpenCell(*f->InfoTab->InfoGrid, Row::LocationRow, 1, "north bank"), nullptr);
    EXPECT_TRUE(f->Saved);  // the edit is still in the open cell
    // One Ctrl+Return commits the open cell and saves.
    test::press(f.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f->Saved);
    // The location is in the stored row.
    EXPECT_EQ(std::get<QString>(*ctx.ProjectDatabase.scalar("SELECT Location FROM TA_Sample WHERE USID = '4_1'")),
              "north bank");
}

// A dialog opened over the editor (the lab analysis, a picker, a message)
// gives the keyboard back when it closes: Ctrl+Return saves again, with no
// window manager to hand the focus back.
TEST_F(SampleFormTest, AfterADialogOverTheEditorClosesCtrlReturnSavesAgain)
{
    {
        auto f = newForm();
        f->SampleNumberEdit->setText("S-1");
        f->MediaCombo->setCurrentIndex(f->MediaCombo->findText("Soil"));
        ASSERT_TRUE(f->SaveSampleData());
    }
    auto f = openForm("4_1");
    ASSERT_TRUE(test::activate(f.get()));
    ASSERT_NE(test::typeInOpenCell(*f->InfoTab->InfoGrid, Row::LocationRow, 1, "north bank"), nullptr);
    {
        // A dialog with the editor as its parent.
        QDialog over(f.get());
        // The timer fires inside exec's loop; it waits for the dialog to be active, then accepts
        // it.
        QTimer::singleShot(0, &over, [&over] {
            (void)QTest::qWaitForWindowActive(&over);
            over.accept();
        });
        over.exec();
    }
    // The editor must become the active window again without help.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == f.get(); }, 10000));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus is back on a widget inside the editor, so the key press reaches it.
    EXPECT_TRUE(f->isAncestorOf(QApplication::focusWidget()));
    test::press(f.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f->Saved);
    EXPECT_EQ(std::get<QString>(*ctx.ProjectDatabase.scalar("SELECT Location FROM TA_Sample WHERE USID = '4_1'")),
              "north bank");
}

TEST_F(SampleFormTest, TheFrameKeysHelpStepAndCloseThroughThePrompt)
{
    auto f = newForm();
    ASSERT_TRUE(test::activate(f.get()));
    // Records the help topics asked for.
    test::HelpTopics help;
    test::press(f.get(), Qt::Key_F1);
    // F1 asks for the editor's help context.
    EXPECT_EQ(help.asked, std::vector<int>{TTAVOSampleForm::HelpContext});
    ASSERT_EQ(f->PageControl1->currentIndex(), 0);
    // Ctrl+PageDown steps to the next tab.
    test::press(f.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f->PageControl1->currentIndex(), 1);

    f->SampleNumberEdit->setFocus();
    // Typed as keystrokes, so the edit arrives as a user's would.
    QTest::keyClicks(f->SampleNumberEdit, "S-7");
    prompt.choices = {Prompt::Answer::Cancel};
    // Escape with Cancel keeps the editor open with its text.
    test::press(f.get(), Qt::Key_Escape);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::YesNoCancel);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->SampleNumberEdit->text(), "S-7");
    EXPECT_FALSE(f->Saved);
    // No closes without storing anything.
    prompt.choices = {Prompt::Answer::No};
    test::press(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ctx.ActiveProject->GetSampleList().GetCount(), 0);
}

}  // namespace
