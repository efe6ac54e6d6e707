/*
 * Tests of the station editor, run against a main and a project database made fresh in a temporary
 * folder for each test and held by one shared context. SetUp fills the context with small fixed
 * lists, a schedule and an open project. newForm and openForm build editors for a new or a stored
 * station, and storeStation, storeSample and storeTask seed rows through the program's own saves.
 * Tests drive the editor through its buttons, actions and keys, with pickers and the sample editor
 * run replaced by lambdas. They then check the prompt's record, the editor's fields and rows read
 * back from the files.
 */
#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "lists/TAVOLists.h"
#include "editors/sample/forms/MediaGrid.h"
#include "platform/text/DateText.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "support/EditorKeys.h"
#include "support/LocalServers.h"
#include "support/AccessCases.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <functional>

#include <QHeaderView>
#include <QLabel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QApplication>
#include <QTimer>

using namespace tavo;

namespace {

// Picks a drop-down choice of a grid cell as the user does: through the
// cell's own editor.
void pickInCell(grid::GridView& g, int row, int column, int choice)
{
    // The cell's own delegate makes the editor, loads it with setEditorData and writes back with
    // setModelData, so any ID the model keeps behind a shown name is set by the model as for a
    // user's pick. The contractor test relies on this. The editor is owned here and deleted on
    // return.
    QAbstractItemDelegate* d = g.table()->itemDelegate();
    const QModelIndex at = g.table()->model()->index(row, column);
    std::unique_ptr<QWidget> editor(d->createEditor(g.table()->viewport(), QStyleOptionViewItem(), at));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    // A cell whose delegate editor is not a combo box fails here. In a void helper ASSERT returns
    // only from the helper, not from the calling test.
    ASSERT_NE(box, nullptr);
    d->setEditorData(box, at);
    // choice is a 0-based row of the combo's list. For example, with two contractors both named
    // "Drill Co", 1 picks the second one, whose ID is 11.
    box->setCurrentIndex(choice);
    d->setModelData(box, g.table()->model(), at);
}

// dir is declared before ctx, so it is destroyed after ctx and its two connections. The files
// under it therefore outlive every open connection.
class StationFormTest : public ::testing::Test {
protected:
    // The Qt application object is made once for the whole suite, before any test builds a widget.
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        // Both files are made inside dir. As the tests' queries show, the main one holds schedules
        // and task rows, and the project one holds stations, samples and their link rows.
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        TAVOLists& l = *ctx.Lists;
        // One methodology, "EPA 1". The drop-down test adds its description and accreditation
        // before building a form.
        l.Methodologies.resize(1);
        l.Methodologies[0].MethodName = "EPA 1";
        l.Contractors = {{.CompanyID = 7, .CompanyName = "Drill Co"}};
        // The laboratories' IDs (3 and 5) differ from their rows (0 and 1). A test that picks row
        // 1 and finds LabID 5 stored therefore shows that the ID comes from the row's data, not
        // from its index.
        l.Laboratories = {{.CompanyID = 3, .CompanyName = "North Lab"}, {.CompanyID = 5, .CompanyName = "South Lab", .City = "Bergen"}};
        // Fluid sub-media Leachate and Brine, solid sub-media Slag. The sub-media test expects
        // exactly these as the choices once Fluid or Solid is chosen.
        l.SampleFluidTypes = {{"Leachate", "L"}, {"Brine", "B"}};
        l.SampleSolidTypes = {{"Slag", "S"}};
        // The station types are the choices the Type row of the information grid offers, in this
        // order.
        l.StationTypes = {"Well", "Spring"};
        // The schedule reads tasks from the main database. storeTask reloads it after each save,
        // so editors given that ScheduleID find the task.
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        // The project is opened over the project database for ID "P-1", which the task rows and
        // the sent mail's subject name.
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        // Most tests rely on access level 1 allowing edits. The locking test sets each level
        // itself.
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;
    }

    // Builds an editor for a new station. IsNew and NewStationID are set before show, as in every
    // helper here. PickPerson reads nextPerson at the moment a personnel Add is clicked, so a test
    // sets nextPerson before each AddBtnClick.
    std::unique_ptr<TTAVOStationForm> newForm(const QString& id = "4_1")
    {
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->IsNew = true;
        f->NewStationID = id;
        f->PickPerson = [this](int) { return nextPerson; };
        f->show();
        return f;
    }
    std::unique_ptr<TTAVOStationForm> openForm(const QString& id)
    {
        // Reset and Load reread the station list from the project database, so the editor gets
        // what is stored, not objects an earlier editor changed in memory. LoadDetails then fills
        // the station's detail data.
        ctx.ActiveProject->GetStationList().Reset();
        ctx.ActiveProject->GetStationList().Load();
        auto station = ctx.ActiveProject->GetStationList().FindStation(id);
        // This is EXPECT, not ASSERT, because this helper returns a value. A failed lookup or load
        // is reported, and the form is still built.
        EXPECT_TRUE(station && station->LoadDetails());
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        // IsNew is not set here. With CurrentStation given, this is an editor of the stored
        // station.
        f->CurrentStation = station;
        f->NewStationID = id;
        f->show();
        return f;
    }
    // A station saved from a new editor, with its name.
    void storeStation(const QString& id, const QString& name)
    {
        // Only the name is set. Every other field keeps what a new editor starts with. A failed
        // save ends this helper only, not the test that called it.
        auto f = newForm(id);
        f->NameEdit->setText(name);
        ASSERT_TRUE(f->SaveData());
    }
    // A sample of no station, stored.
    void storeSample(const QString& usid, const QString& number)
    {
        // MediaType is set to Soil. StationID keeps the data type's default, so the sample belongs
        // to no station unless a test sets one.
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.MediaType = "Soil";
        ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    }
    // A task of the project in the schedule.
    void storeTask(int scheduleID)
    {
        // The task is saved to the main database, then LoadTasks rereads the schedule so an editor
        // given this ScheduleID finds the task in memory.
        SAMPLESPACE::TTaskData t;
        t.ScheduleID = scheduleID;
        t.ProjectID = "P-1";
        t.TaskName = "Task " + QString::number(scheduleID);
        ASSERT_TRUE(test::save(Task(ctx.Database, t)));
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    }
    // Reads the StationID column straight from the project file, bypassing every loaded object.
    // Callers pass a USID that is stored. Unlinked samples read "0" here in the tests below.
    QString sampleStation(const QString& usid)
    {
        return std::get<QString>(
            *ctx.ProjectDatabase.scalar("SELECT StationID FROM TA_Sample WHERE USID = ?1", {usid}));
    }

    QTemporaryDir dir;
    AppContext ctx;
    // Records each question and message. Tests queue answers (Yes/No), choices (such as Cancel)
    // and file names, which it hands out in order.
    test::RecordingPrompt prompt;
    // The person the next personnel Add returns, read by the PickPerson lambda that newForm
    // installs.
    std::optional<SAMPLESPACE::SPersonnel> nextPerson;
};

// The map point is written by each save, while the editor is still open.
TEST_F(StationFormTest, EachSaveWritesTheStationsMapPointBeforeTheEditorCloses)
{
    // Pointing the Database preference at dir and preparing the map layers there gives the save a
    // Stations layer to write. readProjectPoints reads that layer back for the project's header.
    ctx.Prefs.Database = dir.path();
    prepareMapLayers(dir.path());
    const auto points = [this] {
        std::vector<ShapePoint> read;
        EXPECT_TRUE(readProjectPoints(dir.path(), ctx.CurrentHeader, MapLayerKind::Stations, read).Ok);
        std::vector<QString> out;
        // Each point is rendered as "key x,y", so a moved point and an added point both show up in
        // one vector comparison.
        for (const ShapePoint& p : read) out.push_back(QString("%1 %2,%3").arg(p.Key).arg(p.X).arg(p.Y));
        return out;
    };
    auto f = newForm();
    f->NameEdit->setText("Creek");
    // X 800 and Y 100.125 are stored as typed. The second save changes X only, and the layer must
    // then hold the one 4_1 point at its new X rather than a second point.
    f->XCoordEdit->setText("800");
    f->YCoordEdit->setText("100.125");
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(points(), (std::vector<QString>{"4_1 800,100.125"}));
    f->XCoordEdit->setText("700.5");
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(points(), (std::vector<QString>{"4_1 700.5,100.125"}));
    // Neither save showed a question or a message.
    EXPECT_TRUE(prompt.records.empty());
}

// Runs over each access level the test support lists, with mayChangeAt telling whether that level
// may change records. Every page must be enabled exactly when changes are allowed, and the name
// field read-only exactly when they are not.
TEST_F(StationFormTest, PagesAreLockedForEveryUserWhoMayNotChangeRecords)
{
    for (int level : test::accessCaseLevels()) {
        ctx.AccessLevel = level;
        auto f = newForm();
        const bool change = test::mayChangeAt(level);
        for (int i = 0; i < f->PageControl1->count(); ++i)
            EXPECT_EQ(f->PageControl1->widget(i)->isEnabled(), change) << "level " << level << " page " << i;
        EXPECT_EQ(!f->NameEdit->isReadOnly(), change) << "level " << level;
    }
}

TEST_F(StationFormTest, DropDownsListTheirColumnsAndAChosenLaboratoryStoresItsID)
{
    ctx.Lists->Methodologies[0].Description = "Metals by ICP";
    ctx.Lists->Methodologies[0].Accreditation = "ISO 17025";
    // 99 matches no listed laboratory, which forces the fallback checked further down.
    ctx.Prefs.DefaultLabID = 99;  // no such laboratory
    auto f = newForm();
    TStationDefaultsPage& defaults = *f->DefaultsSheet;

    // The method drop-down's model has three columns, filled from the single methodology row:
    // name, description and accreditation.
    const QAbstractItemModel* methods = defaults.MethodComboBox->model();
    ASSERT_EQ(methods->columnCount(), 3);
    QStringList heads, cells;
    for (int c = 0; c < 3; ++c) {
        heads << methods->headerData(c, Qt::Horizontal).toString();
        cells << methods->index(0, c).data().toString();
    }
    EXPECT_EQ(heads, (QStringList{"Name", "Description", "Accreditation"}));
    EXPECT_EQ(cells, (QStringList{"EPA 1", "Metals by ICP", "ISO 17025"}));

    const QAbstractItemModel* labs = defaults.LabCombo->model();
    // At least three columns are required, since the model may carry more than the three checked.
    ASSERT_GE(labs->columnCount(), 3);
    EXPECT_EQ(labs->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(labs->headerData(1, Qt::Horizontal).toString(), "City");
    EXPECT_EQ(labs->headerData(2, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(labs->index(1, 1).data().toString(), "Bergen");
    EXPECT_EQ(labs->index(1, 2).data().toString(), "5");
    // The open list is a table view. The ID column is in the model so it can be read back, but it
    // is hidden in the list.
    auto* list = qobject_cast<QTableView*>(defaults.LabCombo->view());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isColumnHidden(0));
    EXPECT_FALSE(list->isColumnHidden(1));
    EXPECT_TRUE(list->isColumnHidden(2));  // the ID is not shown

    // A new station whose default laboratory is not listed takes the first.
    EXPECT_EQ(defaults.LabCombo->currentIndex(), 0);
    EXPECT_EQ(defaults.LabCombo->currentText(), "North Lab");
    // Falling back to the first laboratory is not an edit, so Save stays off.
    EXPECT_FALSE(f->SaveAction->isEnabled());

    // A row chosen in the open list (keys) is shown as name and city; its ID
    // is stored.
    defaults.LabCombo->showPopup();
    // With the popup open, Down moves from row 0 (North Lab) to row 1 (South Lab), and Return
    // accepts the row and closes the list. The shown text then joins name and city, while North
    // Lab, which has no city, showed its name alone.
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(defaults.LabCombo->currentIndex(), 1);
    EXPECT_EQ(defaults.LabCombo->currentText(), "South Lab, Bergen");
    EXPECT_TRUE(f->SaveAction->isEnabled());
    ASSERT_TRUE(f->SaveData());
    // The first editor is destroyed before reopening, so the new one reads only what was stored:
    // ID 5 and the bare name, not the shown "name, city" text.
    f.reset();
    auto g = openForm("4_1");
    EXPECT_EQ(g->StationData.LabID, 5);
    EXPECT_EQ(g->StationData.LabName, "South Lab");
}

TEST_F(StationFormTest, AddingAnAnalysisProposesTheNextSequenceNumber)
{
    auto f = newForm();
    QStringList proposed;
    // AddParameters takes the place of the analysis picker. It receives the proposed sequence and
    // returns the rows to add. Two clicks propose "1" and then "2", so the next proposal follows
    // from the rows already listed, and the second row's column 1 shows "2".
    f->AddParameters = [&proposed](const QString& sequence) {
        proposed << sequence;
        return std::vector<SAMPLESPACE::STaskParameter>{{.Parameter = "Lead", .Sequence = sequence}};
    };
    f->DefaultsSheet->LabCombo->setCurrentIndex(1);  // any edit brings the buttons up to date
    ASSERT_TRUE(f->DefaultsSheet->AddParameterBtn->isEnabled());
    f->DefaultsSheet->AddParameterBtn->click();
    f->DefaultsSheet->AddParameterBtn->click();
    EXPECT_EQ(proposed, (QStringList{"1", "2"}));
    EXPECT_EQ(f->DefaultsSheet->ParametersGrid->model()->text(1, 1), "2");
}

// Add beside "Lab Analyses:" cancelled adds nothing and is no edit: a
// stored station stays saved and closes without a question.
TEST_F(StationFormTest, ACancelledAddAnalysisIsNoEdit)
{
    storeStation("4_1", "Well 7");
    ctx.ActiveProject->GetStationList().Reset();
    ASSERT_TRUE(ctx.ActiveProject->GetStationList().Load());
    // The editor is built by hand, like openForm, so that AddParameters can be set before show.
    auto f = std::make_unique<TTAVOStationForm>(ctx);
    f->CurrentStation = ctx.ActiveProject->GetStationList().FindStation("4_1");
    ASSERT_TRUE(f->CurrentStation && f->CurrentStation->LoadDetails());
    f->NewStationID = "4_1";
    int asked = 0;
    // A picker that returns no rows is a cancelled Add.
    f->AddParameters = [&asked](const QString&) {
        ++asked;
        return std::vector<SAMPLESPACE::STaskParameter>{};
    };
    f->show();
    ASSERT_TRUE(f->DefaultsSheet->AddParameterBtn->isEnabled());
    ASSERT_TRUE(f->DataSaved);
    // Prompts recorded while storing the station are cleared, so only what the Add and the close
    // show is checked.
    prompt.clear();
    f->DefaultsSheet->AddParameterBtn->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f->DataSaved);
    EXPECT_FALSE(f->SaveAction->isEnabled());
    EXPECT_EQ(f->DefaultsSheet->ParametersGrid->model()->text(0, 0), "");
    // Closing an editor with nothing unsaved must ask nothing.
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(prompt.records.empty()) << prompt.records[0].text.toStdString();
}

TEST_F(StationFormTest, EveryTabRoundTripsThroughTheStore)
{
    auto f = newForm();
    EXPECT_FALSE(f->SaveAction->isEnabled());
    f->NameEdit->setText("Well 7");
    // X is typed with nine decimals. The reopened editor shows four (12.1235), while its
    // StationData still holds 12.123456789.
    f->XCoordEdit->setText("12.123456789");
    f->YCoordEdit->setText("-4.5");
    TStationInfoPage& info = *f->InfoSheet;
    // setInfoText returns false for text a row refuses, so each ASSERT also proves the value was
    // accepted.
    ASSERT_TRUE(info.setInfoText(kInfoDescription, "by the gate"));
    ASSERT_TRUE(info.setInfoText(kInfoPermit, "Yes"));
    ASSERT_TRUE(info.setInfoText(kInfoElevation, "101.25"));
    ASSERT_TRUE(info.setInfoText(kInfoContractor, "Drill Co"));
    info.ElevUnitsCombo->setCurrentText("meters");
    TStationDefaultsPage& defaults = *f->DefaultsSheet;
    defaults.MethodComboBox->setCurrentText("EPA 1");
    defaults.LabCombo->setCurrentIndex(1);
    ASSERT_TRUE(defaults.setDefaultText(kDefaultMedia, "Fluid"));
    defaults.setParameters({{.Parameter = "Lead", .Sequence = "1", .ContainerVolume = 0.25}});
    defaults.setEquipment({{"Pump", 2}});
    // Ana has no last name. The reopened personnel list must still hold her.
    nextPerson = SAMPLESPACE::SPersonnel{11, "Ana", ""};
    defaults.Personnel->AddBtnClick();
    // The access restriction is set to Level with Power User. Only the checkbox is checked after
    // reopening.
    f->AccessSheet->RestrictedCheckBox->setChecked(true);
    f->AccessSheet->RestrictTypeCombo->setCurrentText("Level");
    f->AccessSheet->RestrictLevelCombo->setCurrentText("Power User");
    EXPECT_TRUE(f->SaveAction->isEnabled());
    // A refused save reports through the prompt, so on failure the last prompt text is printed
    // with the assertion.
    ASSERT_TRUE(f->SaveData()) << (prompt.last() ? prompt.last()->text.toStdString() : "");
    // CloseResult is 1 after a successful save. The refused-save test expects 2 while the save
    // keeps failing.
    EXPECT_EQ(f->CloseResult, 1);
    EXPECT_FALSE(f->IsNew);
    f.reset();

    auto g = openForm("4_1");
    EXPECT_EQ(g->NameEdit->text(), "Well 7");
    EXPECT_EQ(g->XCoordEdit->text(), "12.1235");
    EXPECT_EQ(g->InfoSheet->infoText(kInfoDescription), "by the gate");
    EXPECT_EQ(g->InfoSheet->infoText(kInfoPermit), "Yes");
    EXPECT_EQ(g->InfoSheet->infoText(kInfoElevation), "101.25");
    EXPECT_EQ(g->InfoSheet->infoText(kInfoContractor), "Drill Co");
    EXPECT_EQ(g->InfoSheet->ElevUnitsCombo->currentText(), "meters");
    EXPECT_EQ(g->DefaultsSheet->MethodComboBox->currentText(), "EPA 1");
    EXPECT_EQ(g->DefaultsSheet->LabCombo->currentText(), "South Lab, Bergen");
    EXPECT_EQ(g->DefaultsSheet->defaultText(kDefaultMedia), "Fluid");
    EXPECT_EQ(g->DefaultsSheet->ParametersGrid->model()->text(0, 0), "Lead");
    EXPECT_EQ(g->DefaultsSheet->EquipmentGrid->model()->text(0, 1), "2");
    ASSERT_EQ(g->DefaultsSheet->Personnel->people().size(), 1u);  // an empty last name is kept
    EXPECT_TRUE(g->AccessSheet->RestrictedCheckBox->isChecked());
    EXPECT_EQ(g->StationData.XCoord, 12.123456789);  // the shown 4 decimals did not cut the stored value...
    EXPECT_FALSE(g->SaveAction->isEnabled());
    // A copy of everything loaded. The whole-record comparison after the save covers every field,
    // not only XCoord, so the four shown decimals are never parsed back into the store.
    const SAMPLESPACE::TStationData before = g->StationData;
    ASSERT_TRUE(g->SaveData());  // an unchanged save cuts nothing
    EXPECT_EQ(g->CurrentStation->GetData(), before);
    EXPECT_EQ(g->CurrentStation->GetData().XCoord, 12.123456789);
}

TEST_F(StationFormTest, RefusedSavesKeepANewStationNewAndUnlisted)
{
    // Each case spoils one field of a fresh new editor. SaveData must then fail with that field's
    // message, keep the editor new with CloseResult 2, and leave no station listed.
    // refusedNumberText builds the expected message. Its third argument is false for the
    // coordinates and left out for the elevation.
    struct Case {
        std::function<void(TTAVOStationForm&)> spoil;
        QString message;
    } cases[] = {
        {[](TTAVOStationForm& f) { f.XCoordEdit->setText("east"); }, refusedNumberText("X Coordinate", "east", false)},
        {[](TTAVOStationForm& f) { f.YCoordEdit->setText("12,5.1"); },
         refusedNumberText("Y Coordinate", "12,5.1", false)},
        // An emptied coordinate is refused, never stored as 0.
        {[](TTAVOStationForm& f) { f.YCoordEdit->clear(); }, refusedNumberText("Y Coordinate", "", false)},
        {[](TTAVOStationForm& f) { f.InfoSheet->setInfoText(kInfoElevation, "high"); },
         refusedNumberText("Elevation", "high")},
        {[](TTAVOStationForm& f) {
             // typed into the open cell and not yet entered
             f.DefaultsSheet->setEquipment({{"Pump", 1}});
             // The Defaults page is shown and the window activated, so typeInOpenCell can open the
             // Quantity cell and leave "two" typed but uncommitted. The save must still read that
             // text and refuse it. An ASSERT here returns from this lambda only.
             f.PageControl1->setCurrentWidget(f.DefaultsSheet);
             ASSERT_TRUE(test::activate(&f));
             ASSERT_NE(test::typeInOpenCell(*f.DefaultsSheet->EquipmentGrid, 0, 1, "two"), nullptr);
         },
         "\"two\" is not a number. Enter a whole number in \"Quantity (Pump)\", or leave it empty."},
    };
    for (const Case& c : cases) {
        prompt.clear();
        auto f = newForm();
        c.spoil(*f);
        // The loop's prompt.clear() makes prompt.last() the message of this case's save alone.
        EXPECT_FALSE(f->SaveData());
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_EQ(prompt.last()->text, c.message);
        EXPECT_TRUE(f->IsNew);
        EXPECT_EQ(f->CloseResult, 2);
        EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 0);
    }
}

TEST_F(StationFormTest, ANewStationThatAReadOnlyFileRefusesIsToldOnceAndSavedOnceTheFileIsWritable)
{
    const QString path = ctx.ProjectDatabase.path();
    // Unwritable removes write access to the project file for as long as it lives, or until
    // release.
    test::Unwritable unwritable(path);
    if (!unwritable.made()) GTEST_SKIP() << "this file system cannot make a file unwritable";
    ctx.ProjectDatabase.open(path);  // the project opened while the file is read-only
    auto f = newForm("4_1");
    f->NameEdit->setText("Well 1");
    EXPECT_FALSE(f->SaveData());
    // Exactly one message: the refusal is told once for the save, not once per table written.
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith(path + " is read-only: make it writable and save again."))
        << prompt.records[0].text.toStdString();
    EXPECT_TRUE(f->IsNew);
    EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 0);

    // With the file writable again, the same editor saves without any further message. The station
    // then exists once, under its ID and name.
    unwritable.release();
    EXPECT_TRUE(f->SaveData());
    EXPECT_EQ(prompt.records.size(), 1u);
    EXPECT_FALSE(f->IsNew);
    EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 1);
    EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                  "SELECT count(*) FROM TA_Station WHERE StationID = '4_1' AND Name = 'Well 1'")),
              1);
}

TEST_F(StationFormTest, EachRowOffersItsEditor)
{
    auto f = newForm();
    // For each information row, the grid model reports the editor kind of its value column and the
    // items a combo offers. Permit and Within Boundary offer No/Yes, Type offers the station
    // types, and Contractor offers the contractor names.
    const grid::GridModel& info = *f->InfoSheet->InfoGrid->model();
    struct Case {
        int row;
        grid::CellKind kind;
        QStringList items;
    } cases[] = {
        {kInfoDescription, grid::CellKind::Memo, {}},
        {kInfoPermit, grid::CellKind::Combo, {"No", "Yes"}},
        {kInfoType, grid::CellKind::Combo, {"Well", "Spring"}},
        {kInfoPurpose, grid::CellKind::Text, {}},
        {kInfoDateCreated, grid::CellKind::Date, {}},
        {kInfoElevation, grid::CellKind::Text, {}},
        {kInfoWithinBoundary, grid::CellKind::Combo, {"No", "Yes"}},
        {kInfoContractor, grid::CellKind::Combo, {"Drill Co"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info.kindAt(c.row, grid::kSheetValueColumn), c.kind) << c.row;
        EXPECT_EQ(info.itemsAt(c.row, grid::kSheetValueColumn), c.items) << c.row;
    }
    // A pick list takes only its choices, a date cell only a date; a refused
    // text leaves the cell and the saved state as they were.
    EXPECT_FALSE(f->InfoSheet->setInfoText(kInfoType, "Pond"));
    EXPECT_FALSE(f->InfoSheet->setInfoText(kInfoDateCreated, "soon"));
    // The refused date leaves the cell at the value a new station starts with: today's date in ISO
    // form.
    EXPECT_EQ(f->InfoSheet->infoText(kInfoDateCreated), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_FALSE(f->SaveAction->isEnabled());
    // 2024-02-29 is a valid leap day, so it is accepted, and as the first real edit it enables
    // Save.
    EXPECT_TRUE(f->InfoSheet->setInfoText(kInfoDateCreated, "2024-02-29"));
    EXPECT_TRUE(f->SaveAction->isEnabled());
}

TEST_F(StationFormTest, TheSubMediaFollowTheMedia)
{
    auto f = newForm();
    TStationDefaultsPage& d = *f->DefaultsSheet;
    const grid::GridModel& m = *d.DefaultGrid->model();
    struct Case {
        QString media;
        bool editable;
        QStringList choices;
    } cases[] = {
        {"Fluid", true, {"Leachate", "Brine"}},
        {"Solid", true, {"Slag"}},
        {"Other", true, {}},  // a list that offers nothing
        {"Soil", false, {}},
        {"Groundwater", false, {}},
    };
    // For each media, the Sub-Media value cell is editable only for Fluid, Solid and Other. It
    // offers the matching sub-types (none for Other) and starts out empty.
    for (const Case& c : cases) {
        ASSERT_TRUE(d.setDefaultText(kDefaultMedia, c.media));
        EXPECT_EQ(!m.isReadOnly(kDefaultSubMedia, grid::kSheetValueColumn), c.editable) << c.media.toStdString();
        EXPECT_EQ(m.itemsAt(kDefaultSubMedia, grid::kSheetValueColumn), c.choices) << c.media.toStdString();
        EXPECT_EQ(d.defaultText(kDefaultSubMedia), "");
    }
    // A new media empties the sub-media chosen for the old one.
    ASSERT_TRUE(d.setDefaultText(kDefaultMedia, "Fluid"));
    ASSERT_TRUE(d.setDefaultText(kDefaultSubMedia, "Brine"));
    EXPECT_FALSE(d.setDefaultText(kDefaultSubMedia, "Slag"));
    ASSERT_TRUE(d.setDefaultText(kDefaultMedia, "Solid"));
    EXPECT_EQ(d.defaultText(kDefaultSubMedia), "");
    ASSERT_TRUE(d.setDefaultText(kDefaultSubMedia, "Slag"));
    f->NameEdit->setText("W");
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(f->CurrentStation->GetData().SubMediaType, "Slag");
    // "Mud" is not among the media choices, so setDefaultText refuses it.
    EXPECT_FALSE(d.setDefaultText(kDefaultMedia, "Mud"));
}

// The rows a new station leaves empty, with their columns.
const std::pair<int, const char*> kEmptyUntilEntered[] = {
    {kInfoPermit, "PermitRequired"}, {kInfoElevation, "Elevation"},   {kInfoAltX, "AltXCoord"},
    {kInfoAltY, "AltYCoord"},        {kInfoAccuracy, "HorzAccuracy"}, {kInfoWithinBoundary, "WithinBoundary"},
};

// A new station left untouched shows each listed row empty, stores NULL in each matching column,
// and reopens empty without anything marked unsaved.
TEST_F(StationFormTest, ANewStationSavedUntouchedStoresNullAndReopensEmpty)
{
    auto f = newForm("4_1");
    for (const auto& [row, col] : kEmptyUntilEntered) EXPECT_EQ(f->InfoSheet->infoText(row), "") << col;
    f->NameEdit->setText("W");
    ASSERT_TRUE(f->SaveData());
    f.reset();

    // The project file itself, read through a connection of its own.
    db::Connection file;
    // A separate read-only connection reads the file itself, so the check sees what reached the
    // file.
    file.open(ctx.ProjectDatabase.path(), db::Connection::Mode::ReadOnly);
    for (const auto& [row, col] : kEmptyUntilEntered) {
        // A NULL column comes back as std::monostate inside the optional, which tells it apart
        // from a stored 0 or "No".
        const auto v = file.scalar(QString("SELECT \"%1\" FROM TA_Station WHERE StationID = '4_1'").arg(col));
        ASSERT_TRUE(v) << col;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(*v)) << col;
    }
    auto g = openForm("4_1");
    for (const auto& [row, col] : kEmptyUntilEntered) EXPECT_EQ(g->InfoSheet->infoText(row), "") << col;
    EXPECT_FALSE(g->SaveAction->isEnabled());

    // A station stored with 0 and "No" keeps showing them.
    ctx.ProjectDatabase.execute("UPDATE TA_Station SET PermitRequired = 0, Elevation = 0, AltXCoord = 0, "
                                "AltYCoord = 0, HorzAccuracy = 0, WithinBoundary = 0");
    // After the update, the yes/no rows show "No" and the number rows show "0". A stored zero is
    // thus shown and not taken for an empty value.
    g = openForm("4_1");
    for (const auto& [row, col] : kEmptyUntilEntered)
        EXPECT_EQ(g->InfoSheet->infoText(row), row == kInfoPermit || row == kInfoWithinBoundary ? "No" : "0") << col;
}

// A station from outside (an office file) that came without a creation or
// upload date, or one an earlier save gave day 0 for none: no date is shown
// anywhere, and a save of another field stores what was stored.
TEST_F(StationFormTest, AStationStoredWithoutDatesShowsNoneAndASaveKeepsThemAsStored)
{
    // Day number 0 is shown as 1899-12-30. That date's short text must appear nowhere: not in the
    // grid, not in the uploaded label and not in the mail body.
    const QString dayZero = shortDateText(QDate(1899, 12, 30));
    // SQLite's quote() returns the stored value as SQL text, NULL as "NULL" and integer 0 as "0",
    // which tells the two apart. value_or gives an empty value when there is no row.
    const auto storedCreated = [this] {
        return ctx.ProjectDatabase.scalar("SELECT quote(DateCreated) FROM TA_Station WHERE StationID = '4_1'")
            .value_or(db::Value());
    };
    storeStation("4_1", "W");
    // Each pass stores both dates as NULL, then as 0, with Uploaded set, and expects the same
    // empty display either way.
    for (const char* stored : {"NULL", "0"}) {
        SCOPED_TRACE(stored);
        ctx.ProjectDatabase.execute(
            QString("UPDATE TA_Station SET DateCreated = %1, Uploaded = 1, DateUploaded = %1").arg(stored));
        auto f = openForm("4_1");
        EXPECT_EQ(f->InfoSheet->infoText(kInfoDateCreated), "");
        EXPECT_EQ(f->InfoSheet->InfoGrid->model()->displayText(kInfoDateCreated, grid::kSheetValueColumn), "");
        // The label keeps its caption with nothing after it.
        EXPECT_EQ(f->InfoSheet->UploadedLabel->text(), "Date Uploaded: ");
        EXPECT_FALSE(stationMailBody("P-1", f->StationData).contains(dayZero));
        EXPECT_FALSE(f->SaveAction->isEnabled());

        f->NameEdit->setText(QString("W-%1").arg(stored));
        ASSERT_TRUE(f->SaveData());
        // A save of the name alone leaves DateCreated as it was stored. For example, "NULL" stays
        // NULL and "0" stays 0, with neither turned into the other.
        EXPECT_EQ(storedCreated(), db::Value(QString(stored)));

        // The Stations list, loaded from the file, shows an empty cell.
        StationList& list = ctx.ActiveProject->GetStationList();
        list.Reset();
        list.Load();
        // Only the Date Created column is checked. The row's value is rendered through the same
        // display function the list's grid uses.
        const auto columns = listColumns(kListStations);
        const auto row = stationListRow(list.FindStation("4_1")->GetData());
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Header == "Date Created") EXPECT_EQ(grid::displayTextOfValue(columns[i].Kind, row.at(i)), "");
    }
    // A date the user enters is stored, and emptied again is absent.
    auto g = openForm("4_1");
    // A typed date is stored as its day number, the value toDayNumber gives for that date.
    ASSERT_TRUE(g->InfoSheet->setInfoText(kInfoDateCreated, "2024-05-07"));
    ASSERT_TRUE(g->SaveData());
    EXPECT_EQ(storedCreated(), db::Value(QString::number(toDayNumber(QDate(2024, 5, 7)))));
    ASSERT_TRUE(g->InfoSheet->setInfoText(kInfoDateCreated, ""));
    ASSERT_TRUE(g->SaveData());
    // Emptying the date cell and saving stores NULL, not day 0.
    EXPECT_EQ(storedCreated(), db::Value(QString("NULL")));
}

TEST_F(StationFormTest, AnUnchangedSaveKeepsTimesAndDigits)
{
    SAMPLESPACE::TStationData d;
    d.StationID = "4_1";
    d.Name = "W";
    // The stored creation date carries a time of 14:30, which the date cell does not show. The
    // later save must not drop it.
    d.DateCreated = toDayNumber(QDate(2024, 5, 6), QTime(14, 30));
    d.Elevation = 0.1 + 0.2;  // more digits than its text shows
    // 1/3, like 0.1 + 0.2, has no exact short decimal text, so any round trip through shown text
    // would change it.
    d.AltXCoord = 1.0 / 3.0;
    d.MediaType = "Fluid";
    d.SubMediaType = "Brine";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetStationList().AddStation(d)));
    auto f = openForm("4_1");
    const SAMPLESPACE::TStationData before = f->StationData;
    // Opening a cell's editor and leaving it unchanged changes nothing either.
    f->InfoSheet->InfoGrid->setCurrentRow(kInfoDateCreated, grid::kSheetValueColumn);
    // edit opens the date cell's editor and commitEdits writes it back unchanged. That
    // written-back value must not replace the stored date-and-time.
    f->InfoSheet->InfoGrid->table()->edit(f->InfoSheet->InfoGrid->table()->currentIndex());
    f->InfoSheet->InfoGrid->commitEdits();
    f->NameEdit->setText("W2");
    ASSERT_TRUE(f->SaveData());
    SAMPLESPACE::TStationData after = f->CurrentStation->GetData();
    EXPECT_EQ(after.DateCreated, before.DateCreated);
    EXPECT_EQ(after.Elevation, 0.1 + 0.2);
    EXPECT_EQ(after.AltXCoord, 1.0 / 3.0);
    EXPECT_EQ(after.SubMediaType, "Brine");
    // The name is the only field the save should change, so it is copied back before the whole
    // records are compared.
    after.Name = before.Name;
    EXPECT_EQ(after, before);
    // A changed value is the value typed.
    ASSERT_TRUE(f->InfoSheet->setInfoText(kInfoElevation, "0,5"));
    ASSERT_TRUE(f->InfoSheet->setInfoText(kInfoDateCreated, "2024-05-07"));
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(f->CurrentStation->GetData().Elevation, 0.5);
    EXPECT_EQ(f->CurrentStation->GetData().DateCreated, toDayNumber(QDate(2024, 5, 7)));
}

TEST_F(StationFormTest, EquipmentIsAddedFromThePicker)
{
    storeStation("4_1", "A");
    auto f = openForm("4_1");
    QString picked;
    // The picker returns the equipment name, and an empty string is a cancelled pick that leaves
    // Save off.
    f->PickEquipment = [&picked] { return picked; };
    f->AddEquipmentBtnClick();  // cancelled
    EXPECT_FALSE(f->SaveAction->isEnabled());
    picked = "Pump";
    f->AddEquipmentBtnClick();
    f->AddEquipmentBtnClick();  // the same equipment may be listed twice
    picked = "Bailer";
    f->AddEquipmentBtnClick();
    EXPECT_TRUE(f->SaveAction->isEnabled());
    ASSERT_TRUE(f->SaveData());
    // Each pick adds one row with quantity 1, in the order picked, with duplicates kept.
    const std::vector<SAMPLESPACE::SEquipment> want{{"Pump", 1}, {"Pump", 1}, {"Bailer", 1}};
    EXPECT_EQ(f->CurrentStation->GetData().Equipment, want);
}

TEST_F(StationFormTest, AUnitOrAnEquipmentQuantityAloneEnablesSave)
{
    storeStation("4_1", "A");
    // Each pass opens a fresh editor with Save off and makes a single change: pass 0 the accuracy
    // units, pass 1 an equipment quantity.
    for (int which = 0; which < 2; ++which) {
        auto f = openForm("4_1");
        ASSERT_FALSE(f->SaveAction->isEnabled());
        if (which == 0) f->InfoSheet->AccuracyUnitsCombo->setCurrentText("feet");
        else {
            f->DefaultsSheet->setEquipment({{"Pump", 1}});
            ASSERT_TRUE(f->DefaultsSheet->EquipmentGrid->model()->setText(0, 1, "3"));
        }
        EXPECT_TRUE(f->SaveAction->isEnabled()) << which;
    }
}

TEST_F(StationFormTest, ACreatedSampleCarriesTheStationDefaultsAndJoinsTheListOnlyWhenStored)
{
    auto f = newForm();
    f->NameEdit->setText("Well 7");
    f->XCoordEdit->setText("3.5");
    f->DefaultsSheet->LabCombo->setCurrentIndex(1);
    f->DefaultsSheet->MethodComboBox->setCurrentText("EPA 1");
    ASSERT_TRUE(f->DefaultsSheet->setDefaultText(kDefaultMedia, "Soil"));
    nextPerson = SAMPLESPACE::SPersonnel{11, "Ana", "Li"};
    f->DefaultsSheet->Personnel->AddBtnClick();

    // store decides whether the sample editor run saves. The seen* values capture what the station
    // editor handed to the sample editor.
    bool store = false;
    TTAVOSampleForm* seen = nullptr;
    QString seenStation;
    int seenLab = -2;
    double seenX = 0;
    // The station editor prepares the sample editor and passes it here. Returning false cancels
    // it. When store is set, the sample gets a number and the sample's own save result is
    // returned.
    f->RunSampleEditor = [&](TTAVOSampleForm& editor) {
        seen = &editor;
        seenStation = editor.StationID;
        seenLab = editor.DefaultLabIndex;
        seenX = editor.XCoord.value_or(0);
        EXPECT_EQ(editor.DefaultMediaType, "Soil");
        EXPECT_EQ(editor.DefaultMethodology, "EPA 1");
        EXPECT_EQ(editor.DefaultPersonnel.size(), 1u);
        if (!store) return false;
        editor.show();
        editor.SampleNumberEdit->setText("S-1");
        return editor.SaveSampleData();
    };
    // The new station is saved first, once the user agrees; a cancelled
    // sample leaves it listing nothing.
    prompt.answers = {true};
    // The one queued Yes answers the "Create Sample" question about saving the new station first.
    // The sample editor then gets station 4_1, lab row 1 and X 3.5.
    f->AddSampleBtnClick();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Create Sample");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenStation, "4_1");
    EXPECT_EQ(seenLab, 1);
    EXPECT_EQ(seenX, 3.5);
    EXPECT_FALSE(f->IsNew);
    EXPECT_TRUE(f->StationData.USIDs.empty());
    // With no sample listed, the Samples grid is disabled.
    EXPECT_FALSE(f->SamplesSheet->SampleGrid->isEnabled());

    store = true;
    f->AddSampleBtnClick();
    ASSERT_EQ(f->StationData.USIDs.size(), 1u);
    const QString usid = f->StationData.USIDs[0];
    EXPECT_EQ(usid, "4_1");
    EXPECT_EQ(sampleStation(usid), "4_1");
    EXPECT_EQ(f->SamplesSheet->SampleGrid->model()->text(0, 1), "S-1");
    // The station's list named the sample with the sample's save: nothing is
    // left for the station's save.
    EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                  "SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1' AND USID = '4_1'")),
              1);
    // Save stays off, since the sample's own save already stored the link.
    EXPECT_FALSE(f->SaveAction->isEnabled());
    f.reset();

    // A reopened editor enables the grid and selects the one listed sample.
    auto g = openForm("4_1");
    EXPECT_TRUE(g->SamplesSheet->SampleGrid->isEnabled());
    EXPECT_EQ(g->SamplesSheet->selectedUSID(), usid);
}

// Link in a station never saved writes the sample alone. No at the close
// leaves nothing of the station (no row, no list, no map point) and gives
// the samples their earlier stations back; Save keeps the links, and the
// earlier station's list loses the sample, as for a stored station.
TEST_F(StationFormTest, LinksInANewStationGoWithItsFate)
{
    ctx.Prefs.Database = dir.path();
    prepareMapLayers(dir.path());
    storeStation("4_1", "A");
    // Three samples are stored with StationID "0", which the tests read as no station.
    for (const char* usid : {"4_9", "4_10", "4_11"}) {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = QString("S-") + usid;
        s.StationID = "0";
        ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    }
    {
        // 4_9 is linked to station A and A is saved, so the later link of 4_9 in the new station
        // moves it away from A.
        auto a = openForm("4_1");
        a->PickSample = [] { return QString("4_9"); };
        a->LinkSampleBtnClick();
        ASSERT_TRUE(a->SaveData());
    }
    const auto count = [this](const QString& sql) {
        return std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(sql));
    };
    const auto stationPoints = [this] {
        std::vector<ShapePoint> read;
        EXPECT_TRUE(readProjectPoints(dir.path(), ctx.CurrentHeader, MapLayerKind::Stations, read).Ok);
        QStringList keys;
        for (const ShapePoint& p : read) keys << p.Key;
        return keys;
    };
    ASSERT_EQ(stationPoints(), QStringList{"4_1"});

    // The same steps run twice with a fresh new editor for 4_2: first answering No to the close
    // question, then Yes. The No pass must leave everything as it was before.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        auto f = newForm("4_2");
        f->NameEdit->setText("S3");
        f->XCoordEdit->setText("5");
        f->YCoordEdit->setText("6");
        // setText does not emit textEdited, since Qt emits it only for user edits, so it is
        // emitted here as typing would.
        f->NameEdit->textEdited("S3");
        prompt.answers = {true};  // 4_9 moves from A
        f->PickSample = [] { return QString("4_9"); };
        f->LinkSampleBtnClick();
        f->PickSample = [] { return QString("4_10"); };
        f->LinkSampleBtnClick();
        // A link undone before the save is forgotten: 4_11 keeps no station.
        f->PickSample = [] { return QString("4_11"); };
        f->LinkSampleBtnClick();
        // Row 2 is 4_11, the third sample linked.
        f->SamplesSheet->SampleGrid->setCurrentRow(2);
        f->UnlinkSampleExecute();
        EXPECT_EQ(f->StationData.USIDs, (std::vector<QString>{"4_9", "4_10"}));
        // Nothing is written before the station is saved: not the station,
        // nor the samples linked to it.
        EXPECT_EQ(sampleStation("4_9"), "4_1");
        EXPECT_EQ(sampleStation("4_10"), "0");
        EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1' AND USID = '4_9'"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM TA_Station WHERE StationID = '4_2'"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_2'"), 0);
        EXPECT_EQ(stationPoints(), QStringList{"4_1"});
        EXPECT_TRUE(f->IsNew);

        // Exactly one question is shown at the close, and its answer decides the new station's
        // fate and that of its links.
        prompt.clear();
        prompt.answers = {save};
        f->close();
        EXPECT_FALSE(f->isVisible());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.startsWith("The data has not been saved. Save it now?"));
        // No: the station, its list rows and its map point are absent. 4_9 names A again in both
        // the file and the loaded sample object, and 4_10 names no station.
        if (!save) {
            EXPECT_EQ(count("SELECT count(*) FROM TA_Station WHERE StationID = '4_2'"), 0);
            EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_2'"), 0);
            EXPECT_EQ(stationPoints(), QStringList{"4_1"});
            EXPECT_EQ(sampleStation("4_9"), "4_1");
            EXPECT_EQ(sampleStation("4_10"), "0");
            EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_9")->GetStationID(), "4_1");
            EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_10")->GetStationID(), "0");
            EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1' AND USID = '4_9'"), 1);
            EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 1);
        } else {
            // Yes: 4_2 is stored with two listed samples, A lists none, and the map holds both
            // points. 4_11, unlinked before the save, still names no station.
            EXPECT_EQ(count("SELECT count(*) FROM TA_Station WHERE StationID = '4_2'"), 1);
            EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_2'"), 2);
            EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1'"), 0);
            EXPECT_EQ(stationPoints(), (QStringList{"4_1", "4_2"}));
            EXPECT_EQ(sampleStation("4_9"), "4_2");
            EXPECT_EQ(sampleStation("4_10"), "4_2");
            EXPECT_EQ(sampleStation("4_11"), "0");
            EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_9")->GetStationID(), "4_2");
            EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_11")->GetStationID(), "0");
        }
    }
}

TEST_F(StationFormTest, LinkAndUnlinkKeepBothSidesConsistent)
{
    storeStation("4_1", "A");
    storeStation("4_2", "B");
    SAMPLESPACE::TSampleData s;
    s.USID = "4_9";
    s.SampleNumber = "S-9";
    auto sample = ctx.ActiveProject->GetSampleList().AddSample(s);
    ASSERT_TRUE(test::save(*sample));

    {
        auto a = openForm("4_1");
        a->PickSample = [] { return QString("4_9"); };
        a->LinkSampleBtnClick();  // a sample of no station: no question
        EXPECT_TRUE(prompt.records.empty());
        ASSERT_TRUE(a->SaveData());
    }
    EXPECT_EQ(sampleStation("4_9"), "4_1");

    auto b = openForm("4_2");
    b->PickSample = [] { return QString("4_9"); };
    prompt.answers = {false};
    // No to the move question leaves 4_9 with A, in the file as well.
    b->LinkSampleBtnClick();
    EXPECT_EQ(sampleStation("4_9"), "4_1");  // No leaves it
    prompt.answers = {true};
    // Yes moves the sample at once, without a save of B: the sample names B, and A's list row is
    // deleted.
    b->LinkSampleBtnClick();
    EXPECT_EQ(sampleStation("4_9"), "4_2");
    EXPECT_EQ(std::get<std::int64_t>(
                  *ctx.ProjectDatabase.scalar("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1'")),
              0);  // taken off the other station at once
    EXPECT_EQ(b->StationData.USIDs, std::vector<QString>{"4_9"});

    // Unlink writes "0" at once. The grid keeps one row but is disabled.
    b->UnlinkSampleExecute();
    EXPECT_EQ(sampleStation("4_9"), "0");
    EXPECT_TRUE(b->StationData.USIDs.empty());
    EXPECT_FALSE(b->SamplesSheet->SampleGrid->isEnabled());
    EXPECT_EQ(b->SamplesSheet->SampleGrid->rowCount(), 1);
}

TEST_F(StationFormTest, TheContractorChosenIsStoredByItsOwnIDWhenNamesAreShared)
{
    ctx.Lists->Contractors.push_back({.CompanyID = 11, .CompanyName = "Drill Co"});  // a second "Drill Co"
    auto f = newForm();
    f->NameEdit->setText("Well 7");
    // Row 1 is the second "Drill Co", whose ID is 11. The cell shows only the shared name.
    pickInCell(*f->InfoSheet->InfoGrid, kInfoContractor, grid::kSheetValueColumn, 1);
    EXPECT_EQ(f->InfoSheet->InfoGrid->model()->text(kInfoContractor, grid::kSheetValueColumn), "Drill Co");
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(f->StationData.ContractorID, 11);
    f->close();

    auto g = openForm("4_1");
    EXPECT_EQ(g->StationData.ContractorID, 11);
    // A save that changes only the name keeps the loaded contractor ID 11, not the first
    // contractor whose name matches the shown text.
    g->NameEdit->setText("Well 8");
    g->NameEdit->textEdited("Well 8");
    ASSERT_TRUE(g->SaveData());
    EXPECT_EQ(g->StationData.ContractorID, 11);  // untouched, it stays
    // Picking row 0 marks the editor unsaved, and the save then stores ID 7.
    pickInCell(*g->InfoSheet->InfoGrid, kInfoContractor, grid::kSheetValueColumn, 0);
    EXPECT_FALSE(g->DataSaved);
    ASSERT_TRUE(g->SaveData());
    EXPECT_EQ(g->StationData.ContractorID, 7);
}

TEST_F(StationFormTest, TheClosePromptKeepsTheEditorOpenWhenTheSaveFails)
{
    auto f = newForm();
    // X is not a number, so Yes to the save question runs a save that fails, and the editor stays
    // open.
    f->XCoordEdit->setText("east");
    f->NameEdit->setText("x");
    f->NameEdit->textEdited("x");
    prompt.answers = {true};
    f->close();
    EXPECT_TRUE(f->isVisible());
    // Cancel: back in the editor, nothing lost and nothing stored.
    prompt.choices = {Prompt::Answer::Cancel};
    f->close();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->NameEdit->text(), "x");
    EXPECT_EQ(f->XCoordEdit->text(), "east");
    EXPECT_FALSE(f->DataSaved);
    EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 0);
    // No closes without saving. The result is 2, the same value refused saves leave in
    // CloseResult.
    prompt.answers = {false};
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), 2);
}

TEST_F(StationFormTest, XmlWritesTheStoredStation)
{
    storeStation("4_1", "Well 7");
    auto f = openForm("4_1");
    const QString path = dir.filePath("out");
    // The queued name answers the save-file dialog, and the editor adds ".xml" to it.
    prompt.fileNames.push_back(path);
    f->XMLActionExecute();
    QFile file(path + ".xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Well 7"));
    // The final message names the written path. Any save-file question must have offered "Well
    // 7.xml" as the name.
    EXPECT_EQ(prompt.last()->caption, "XML");
    EXPECT_EQ(prompt.last()->text, "Station written to " + path + ".xml.");
    // The file choice offered the station's name.
    for (const auto& r : prompt.records)
        if (r.kind == test::PromptRecord::SaveFile) EXPECT_TRUE(r.text.endsWith("Well 7.xml")) << r.text.toStdString();
}

TEST_F(StationFormTest, PickersWithEmptyAndFilledLists)
{
    {
        TTAVOOpenStationForm picker(ctx);
        picker.show();
        // With no stations the picker's grid is empty, and OK returns false.
        EXPECT_EQ(picker.Grid->model()->rowCount(), 0);
        EXPECT_FALSE(picker.OkBtnClick());
    }
    storeStation("4_1", "A");
    storeStation("4_2", "B");
    {
        TTAVOOpenStationForm picker(ctx);
        picker.show();
        ASSERT_EQ(picker.Grid->model()->rowCount(), 2);
        // Row 1 is the second stored station, 4_2, and OK hands it over as SelectedStation.
        picker.Grid->setCurrentRow(1);
        ASSERT_TRUE(picker.OkBtnClick());
        EXPECT_EQ(picker.SelectedStation->GetStationID(), "4_2");
    }
    {
        // Coordinates show the location precision's digits.
        ctx.Prefs.LocationPrecision = 3;
        SAMPLESPACE::TStationData d = ctx.ActiveProject->GetStationList().FindStation("4_1")->GetData();
        d.XCoord = 12.3456789;
        d.YCoord = -4;
        // The data changes only in memory through SetData. The picker shows columns 7 and 8 at
        // three places (12.346 and -4.000), and the station keeps 12.3456789.
        ctx.ActiveProject->GetStationList().FindStation("4_1")->SetData(d);
        TTAVOOpenStationForm picker(ctx);
        picker.show();
        EXPECT_EQ(picker.Grid->model()->text(0, 7), "12.346");
        EXPECT_EQ(picker.Grid->model()->text(0, 8), "-4.000");
        EXPECT_EQ(ctx.ActiveProject->GetStationList().FindStation("4_1")->GetXCoord(), 12.3456789);
    }
    // The task picker over an empty schedule likewise shows no rows, and its OK returns false.
    TTAVOOpenTaskForm tasks(ctx);
    tasks.show();
    EXPECT_EQ(tasks.Grid->model()->rowCount(), 0);
    EXPECT_FALSE(tasks.OkBtnClick());
}

}  // namespace

namespace {

TEST_F(StationFormTest, TheDocumentDialogsAreHandedTheUnsavedScreen)
{
    auto f = newForm();
    f->NameEdit->setText("Well 9");
    TStationDefaultsPage& defaults = *f->DefaultsSheet;
    ASSERT_TRUE(defaults.setDefaultText(kDefaultMedia, "Fluid"));
    ASSERT_TRUE(defaults.setDefaultText(kDefaultSubMedia, "Leachate"));
    defaults.setParameters({{.Parameter = "Lead", .Sequence = "2", .Preservative = "HNO3"}});
    nextPerson = SAMPLESPACE::SPersonnel{11, "Ana", "Lee"};
    defaults.Personnel->AddBtnClick();
    nextPerson = SAMPLESPACE::SPersonnel{12, "Bo", "Ray"};
    defaults.Personnel->AddBtnClick();

    // No laboratory chosen: none is handed over.
    defaults.LabCombo->setCurrentIndex(-1);
    // DocumentInput is read from the screen, because this station has never been saved.
    StationDocumentInput in = f->DocumentInput();
    EXPECT_EQ(in.LabID, -1);
    EXPECT_TRUE(in.LabName.isEmpty());
    EXPECT_EQ(in.StationNames, QStringList{"Well 9"});
    EXPECT_EQ(in.MediaText, "Fluid");
    EXPECT_EQ(in.SubMediaText, "Leachate");
    // Each person is given as first and last name joined by a space, in the order added.
    EXPECT_EQ(in.Personnel, (QStringList{"Ana Lee", "Bo Ray"}));
    // A new station's disabled samples grid offers no samples.
    EXPECT_TRUE(in.ExistingSamples.isEmpty());
    // DocumentParameters carries the analysis rows, each with its preservative.
    ASSERT_EQ(f->DocumentParameters().size(), 1u);
    EXPECT_EQ(f->DocumentParameters()[0].Preservative, "HNO3");

    defaults.LabCombo->setCurrentIndex(1);
    in = f->DocumentInput();
    // Row 1 gives lab ID 5 and the bare name, without the city.
    EXPECT_EQ(in.LabID, 5);
    EXPECT_EQ(in.LabName, "South Lab");
}

TEST_F(StationFormTest, LabelsAndCOCOpenTheirDialogsWithTheStationOnScreen)
{
    auto f = newForm();
    f->NameEdit->setText("Well 9");
    ASSERT_TRUE(f->DefaultsSheet->setDefaultText(kDefaultMedia, "Fluid"));
    f->DefaultsSheet->LabCombo->setCurrentIndex(1);
    ASSERT_TRUE(f->LabelsAction->isEnabled());
    ASSERT_TRUE(f->COCAction->isEnabled());

    // Each dialog is looked at while it is open, then cancelled.
    QStringList seen;
    const auto lookThenCancel = [&seen] {
        // The queued call runs inside the dialog's modal event loop, while trigger is still
        // waiting. It records what the dialog was handed and rejects it so trigger returns. Any
        // other modal window is closed so the test cannot hang.
        QTimer::singleShot(0, [&seen] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* labels = qobject_cast<TTAVOLabelForm*>(w)) {
                seen << "labels:" + labels->Stations.join(",") + ":" + labels->MediaType;
                labels->reject();
            } else if (auto* coc = qobject_cast<TTAVOCOCForm*>(w)) {
                seen << "coc:" + coc->Stations.join(",") + ":" + coc->MediaType + ":" + QString::number(coc->LabID);
                coc->reject();
            } else if (w) {
                w->close();
            }
        });
    };
    lookThenCancel();
    f->LabelsAction->trigger();
    lookThenCancel();
    f->COCAction->trigger();
    // The labels dialog gets the station names and the media, and the COC dialog gets lab ID 5 as
    // well.
    EXPECT_EQ(seen, (QStringList{"labels:Well 9:Fluid", "coc:Well 9:Fluid:5"}));
}

TEST_F(StationFormTest, TheCOCGetsEachExistingSamplesOwnMedium)
{
    storeStation("4_1", "A");
    SAMPLESPACE::TSampleData s;
    s.USID = "4_9";
    s.SampleNumber = "S-9";
    s.MediaType = "Soil";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    s.USID = "4_10";
    s.SampleNumber = "S-10";
    s.MediaType = "Fluid";
    s.SurfaceWater.FluidType = "Leachate";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    // Read back as the program reads a project: list rows only.
    ctx.ActiveProject->GetSampleList().Reset();
    ASSERT_TRUE(ctx.ActiveProject->GetSampleList().Load());

    auto f = openForm("4_1");
    // The station's default media, Groundwater, goes to MediaText only. Each linked sample keeps
    // its own medium for the COC.
    ASSERT_TRUE(f->DefaultsSheet->setDefaultText(kDefaultMedia, "Groundwater"));
    for (const char* usid : {"4_9", "4_10"}) {
        f->PickSample = [usid] { return QString(usid); };
        f->LinkSampleBtnClick();
    }
    const StationDocumentInput in = f->DocumentInput();
    EXPECT_EQ(in.MediaText, "Groundwater");
    // Existing samples are given by sample number, in link order.
    EXPECT_EQ(in.ExistingSamples, (QStringList{"S-9", "S-10"}));
    // The chain-of-custody dialog is handed each existing sample's medium.
    QStringList media, subMedia;
    QTimer::singleShot(0, [&] {
        if (auto* coc = qobject_cast<TTAVOCOCForm*>(QApplication::activeModalWidget())) {
            media = coc->ExistingMedia;
            subMedia = coc->ExistingSubMedia;
            coc->reject();
        }
    });
    f->COCAction->trigger();
    // The soil sample has no sub-media, and the fluid sample's sub-media is its fluid type.
    EXPECT_EQ(media, (QStringList{"Soil", "Fluid"}));
    EXPECT_EQ(subMedia, (QStringList{"", "Leachate"}));
}

TEST_F(StationFormTest, TheSamplesTabHintsAndWordsAndALinkOfAStoredStationLeavesNothingUnsaved)
{
    storeStation("4_1", "A");
    storeStation("4_2", "B");
    auto a = openForm("4_1");
    const TStationSamplesPage& page = *a->SamplesSheet;
    EXPECT_EQ(page.OpenSampleBtn->toolTip(), "This will open the selected sample for editing.");
    EXPECT_EQ(page.LinkSampleBtn->toolTip(), "This will display a list of existing samples, from which a sample can "
                                             "be selected to add to the station.");
    EXPECT_EQ(page.UnlinkSampleBtn->toolTip(), "This will remove the selected sample from the list of samples for the "
                                               "station. It will not delete the selected sample.");

    a->PickSample = [] { return QString("4_9"); };
    a->LinkSampleBtnClick();  // the project has no sample
    // In a project without samples, Link shows one message with this caption and text, and links
    // nothing.
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "There are no Samples to link.");
    EXPECT_EQ(prompt.records[0].caption, "No Samples");

    SAMPLESPACE::TSampleData s;
    s.USID = "4_9";
    s.SampleNumber = "S-9";
    s.StationID = "4_2";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    prompt.clear();
    prompt.answers = {true};
    // A sample that names B: Link asks a Yes/No question, and Yes writes the sample to A at once.
    a->LinkSampleBtnClick();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::YesNo);
    EXPECT_EQ(prompt.records[0].text,
              "The sample is assigned to a different station. Do you want to assign it to this station?");
    EXPECT_EQ(prompt.records[0].caption, "Sample Already Assigned");
    EXPECT_EQ(sampleStation("4_9"), "4_1");
    // Stored on both sides at once: a No at the close would discard nothing.
    EXPECT_TRUE(a->DataSaved);

    prompt.clear();
    a->LinkSampleBtnClick();  // listed already: nothing asked, written or unsaved
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_TRUE(a->DataSaved);
    EXPECT_EQ(a->StationData.USIDs, std::vector<QString>{"4_9"});

    // The close asks only about what a No discards: an edit of the station's
    // own, never the link.
    a->NameEdit->setText("A2");
    a->NameEdit->textEdited("A2");
    a->SamplesSheet->SampleGrid->setCurrentRow(0, 1);
    // Together with a name edit, an unlink is also written at once. No at the close discards the
    // name, so the file still says "A", but not the unlink.
    a->UnlinkSampleExecute();
    EXPECT_EQ(sampleStation("4_9"), "0");
    prompt.clear();
    prompt.answers = {false};
    a->close();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "The data has not been saved. Save it now?");
    EXPECT_EQ(sampleStation("4_9"), "0");
    EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                  "SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1'")),
              0);
    EXPECT_EQ(std::get<QString>(*ctx.ProjectDatabase.scalar("SELECT Name FROM TA_Station WHERE StationID = '4_1'")),
              "A");

    auto b = openForm("4_1");
    b->PickSample = [] { return QString("4_9"); };
    // Link, unlink and link again leave only stored links and no unsaved edit. The close asks
    // nothing, and the sample ends with A.
    b->LinkSampleBtnClick();
    b->SamplesSheet->SampleGrid->setCurrentRow(0, 1);
    b->UnlinkSampleExecute();
    b->LinkSampleBtnClick();
    prompt.clear();
    b->close();  // only links, all stored: nothing to ask
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(sampleStation("4_9"), "4_1");
}

// The Samples tab: the list's columns at their widths, the sample number
// taking what the others leave, the four commands beside the list, top to
// bottom.
TEST_F(StationFormTest, TheSamplesTabListsBesideItsCommands)
{
    auto f = newForm();
    f->resize(1000, 700);
    f->PageControl1->setCurrentWidget(f->SamplesSheet);
    // processEvents lets the layout run at 1000×700 before any size is read.
    QApplication::processEvents();
    const TStationSamplesPage& page = *f->SamplesSheet;
    std::vector<int> widths;
    for (const grid::Column& c : page.SampleGrid->model()->columns()) widths.push_back(c.Width);
    widths.erase(widths.begin());  // the USID: a hidden key
    EXPECT_TRUE(page.SampleGrid->table()->isColumnHidden(0));
    // The widths the model gives the five visible columns, from the sample number to the last.
    EXPECT_EQ(widths, (std::vector<int>{284, 110, 110, 140, 120}));
    const QHeaderView* header = page.SampleGrid->table()->horizontalHeader();
    // Only column 1, the sample number, stretches, and the last section does not. Its shown size
    // may fall below the given 284, by at most 60 here, in a narrow editor.
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_EQ(header->sectionSize(5), 120);
    EXPECT_GE(header->sectionSize(1), 284 - 60);  // what the others leave in a narrow editor

    const QRect grid(page.SampleGrid->mapTo(&page, QPoint(0, 0)), page.SampleGrid->size());
    // below starts at -1, so the first button passes the top check at any position. Each later
    // button must start below the previous one's bottom.
    int below = -1;
    for (const QPushButton* b : {page.AddSampleBtn, page.OpenSampleBtn, page.LinkSampleBtn, page.UnlinkSampleBtn}) {
        const QRect r(b->mapTo(&page, QPoint(0, 0)), b->size());
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(r.left(), grid.right());
        EXPECT_GT(r.top(), below);
        below = r.bottom();
    }
    EXPECT_EQ(page.AddSampleBtn->text(), "Create");
    EXPECT_EQ(page.UnlinkSampleBtn->text(), "Unlink");
}

// Create presets the new sample: collected on today's date without a time,
// not continuous; of the personnel and the access personnel every person
// with a name is handed on, a first name alone as well.
TEST_F(StationFormTest, CreateGivesTheNewSampleItsDatePresetsAndEveryPersonWithAName)
{
    auto f = newForm();
    f->NameEdit->setText("Well 7");
    nextPerson = SAMPLESPACE::SPersonnel{11, "Ana", ""};
    f->DefaultsSheet->Personnel->AddBtnClick();
    nextPerson = SAMPLESPACE::SPersonnel{12, "Bo", "Li"};
    f->DefaultsSheet->Personnel->AddBtnClick();
    ASSERT_EQ(f->DefaultsSheet->Personnel->people().size(), 2u);
    // Access restricted to two named people. One of them has no last name and must still be handed
    // on.
    f->AccessSheet->showRights({.Restricted = true,
                                .RestrictionType = "Personnel",
                                .Personnel = {{13, "Cy", ""}, {14, "Di", "Ek"}}});

    bool ran = false;
    f->RunSampleEditor = [&](TTAVOSampleForm& editor) {
        ran = true;
        QStringList people, admitted;
        // Each person is rendered as ID followed by last name, so "11" is a person with a first
        // name only.
        for (const SPersonnel& p : editor.DefaultPersonnel) people << QString::number(p.PersonnelID) + p.LastName;
        for (const SPersonnel& p : editor.DefaultRestrictedPersonnel) admitted << QString::number(p.PersonnelID);
        EXPECT_EQ(people, (QStringList{"11", "12Li"}));
        EXPECT_EQ(admitted, (QStringList{"13", "14"}));
        editor.show();
        const TSampleInfoPage& info = *editor.InfoTab;
        const grid::GridModel& collected = *info.CollectedGrid->model();
        // The collected grid has the date row and the Specify Time row, whose value is No. The
        // date holds today's day number.
        EXPECT_EQ(collected.rowCount(), 2);  // no time row
        EXPECT_EQ(collected.text(0, 0), "Sample Date:");
        EXPECT_EQ(collected.value(0, 1).toDouble(), toDayNumber(QDate::currentDate()));
        EXPECT_EQ(collected.text(1, 0), "Specify Time:");
        EXPECT_EQ(collected.text(1, 1), "No");
        EXPECT_EQ(info.InfoGrid->model()->text(TSampleInfoPage::ContinuousRow, 1), "No");
        editor.hide();
        return false;
    };
    prompt.answers = {true};  // the new station is saved first
    f->AddSampleBtnClick();
    EXPECT_TRUE(ran);
}

TEST_F(StationFormTest, LabelsAndCOCCarryTodaysDateAndTheCOCOffersItsTime)
{
    auto f = newForm();
    f->NameEdit->setText("Well 9");
    // Today in ISO form, the format both dialogs' dates are compared in.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QStringList seen;
    const auto lookThenCancel = [&seen] {
        QTimer::singleShot(0, [&seen] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* labels = qobject_cast<TTAVOLabelForm*>(w)) {
                seen << "labels " + labels->SampleDate;
                labels->reject();
            } else if (auto* coc = qobject_cast<TTAVOCOCForm*>(w)) {
                // The COC line holds its SampleDate, its date edit, ShowTime, and whether the time
                // checkbox is visible and checked, followed by the time edit's value. arg prints
                // true as 1.
                seen << QString("coc %1 %2 %3 %4 %5 %6")
                            .arg(coc->SampleDate, coc->DateEdit->date().toString("yyyy-MM-dd"))
                            .arg(coc->ShowTime)
                            .arg(coc->TimeCheckbox->isVisible())
                            .arg(coc->TimeCheckbox->isChecked())
                            .arg(coc->TimeEdit->time().toString("HH:mm"));
                coc->reject();
            } else if (w) {
                w->close();
            }
        });
    };
    lookThenCancel();
    f->LabelsAction->trigger();
    lookThenCancel();
    f->COCAction->trigger();
    // Both dates are today, the time is offered, its box is visible and checked, and the time
    // starts at 00:00.
    EXPECT_EQ(seen, (QStringList{"labels " + today, "coc " + today + " " + today + " 1 1 1 00:00"}));
}

}  // namespace

namespace {

TEST_F(StationFormTest, TheTasksTabShowsATaskWithoutAStartDateWithNoDate)
{
    // The en_US locale fixes the short date format the expected text is written in.
    const test::DefaultLocale locale("en_US");
    // Task 7 has start 0 and task 8 a nonzero start. Only the zero start must show an empty cell.
    for (const auto& [id, start] : {std::pair{7, 0.0}, std::pair{8, 45356.0}}) {
        SAMPLESPACE::TTaskData t;
        t.ScheduleID = id;
        t.ProjectID = "P-1";
        t.TaskName = "Task " + QString::number(id);
        t.StartDate = start;
        ASSERT_TRUE(test::save(Task(ctx.Database, t)));
    }
    // The schedule is reloaded once after both task saves, so the editor's Tasks tab finds both
    // tasks.
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    SAMPLESPACE::TStationData d;
    d.StationID = "4_1";
    d.Name = "Well";
    d.ScheduleIDs = {7, 8};
    ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(d)));
    auto f = openForm("4_1");
    const auto* m = f->TaskSheet->TaskGrid->model();
    ASSERT_EQ(f->TaskSheet->TaskGrid->rowCount(), 2);
    EXPECT_EQ(m->text(0, 3), "");  // not 12/30/1899
    EXPECT_EQ(m->text(1, 3), "3/5/2024");
}

TEST_F(StationFormTest, TabActionsStepThroughTheShownTabsAndWrap)
{
    auto f = newForm();
    // A station without tasks keeps the Tasks tab hidden.
    EXPECT_FALSE(f->PageControl1->isTabVisible(f->PageControl1->indexOf(f->TaskSheet)));
    QStringList seen;
    // From Information, Next steps through the four shown tabs, skips the hidden Tasks tab, and on
    // the fourth step wraps back to Information.
    for (int i = 0; i < 5; ++i) {
        f->NextTabAction->trigger();
        seen << f->PageControl1->tabText(f->PageControl1->currentIndex());
    }
    EXPECT_EQ(seen, (QStringList{"Sampling Defaults", "Samples", "Access Rights", "Information", "Sampling Defaults"}));
    // Two Prev steps from Sampling Defaults go to Information and then wrap to Access Rights.
    f->PrevTabAction->trigger();
    f->PrevTabAction->trigger();
    EXPECT_EQ(f->PageControl1->tabText(f->PageControl1->currentIndex()), "Access Rights");
}

}  // namespace

namespace {

TEST_F(StationFormTest, SendingMarksTheStationOnlyOnceTheFileReachedTheOffice)
{
    QTemporaryDir ftpRoot;
    // A local FTP server with its own login and a local SMTP mailbox receive the sends.
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    test::SmtpMailbox box;
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    ASSERT_GT(box.port(), 0);
    ctx.Prefs.SmtpHost = "127.0.0.1";
    // The SMTP port first points at a closed port, so mail attempts fail to connect until the last
    // step changes it.
    ctx.Prefs.SmtpPort = test::closedPort();
    ctx.Prefs.ServiceEmail = "office@example.org";
    ctx.Prefs.IncomingUsername = "field@example.org";
    // A data store whose Other folder is missing.
    ctx.Prefs.Datastore = dir.filePath("store");
    ctx.Prefs.FTPServer = "127.0.0.1";
    ctx.Prefs.FTPPort = ftp.port();
    ctx.Prefs.FTPUsername = "field";
    // A wrong FTP password makes the first FTP send fail its login.
    ctx.Prefs.FTPPassword = "wrong";
    storeStation("4_1", "Well 7");
    // Reads Uploaded from the loaded station object, which each send is expected to update.
    const auto uploaded = [this] { return ctx.ActiveProject->GetStationList().FindStation("4_1")->GetData().Uploaded; };

    // Each step sends once from a freshly opened editor. It expects the last prompt's caption and
    // whether the station ends up marked uploaded.
    struct Step {
        const char* what;
        std::function<void(TTAVOStationForm&)> send;
        QString caption;
        bool marked;
    } steps[] = {
        {"mail, nobody listens", [](TTAVOStationForm& f) { f.EmailActionExecute(); }, "Can not send Station", false},
        {"FTP, login refused", [](TTAVOStationForm& f) { f.FTPActionExecute(); }, "Can not send Station", false},
        {"FTP, uploaded, notice refused",
         [this](TTAVOStationForm& f) {
             // With the right password the upload succeeds. The SMTP port is still closed at this
             // step, and the station is still marked.
             ctx.Prefs.FTPPassword = "s3cret";
             f.FTPActionExecute();
         },
         "Notice Not Sent", true},
        {"mail accepted",
         [this, &box](TTAVOStationForm& f) {
             ctx.Prefs.SmtpPort = box.port();
             f.EmailActionExecute();
         },
         "Success", true},
    };
    for (const Step& s : steps) {
        auto f = openForm("4_1");
        s.send(*f);
        ASSERT_FALSE(prompt.records.empty()) << s.what;
        EXPECT_EQ(prompt.records.back().caption, s.caption) << s.what;
        EXPECT_EQ(f->InfoSheet->UploadedCheckBox->isChecked(), s.marked) << s.what;
        EXPECT_EQ(uploaded(), s.marked) << s.what;
        // Marked steps report success text, show today's date without a time, and leave nothing
        // unsaved.
        if (s.marked) {
            EXPECT_TRUE(prompt.records.back().text.startsWith("Station has been sent.")) << s.what;
            // Today's date as dates show, without a time.
            EXPECT_EQ(f->InfoSheet->UploadedLabel->text(), "Date Uploaded: " + shortDateText(QDate::currentDate()))
                << s.what;
            EXPECT_FALSE(f->SaveAction->isEnabled()) << s.what;
        }
    }
    // The file the upload left under the FTP root.
    EXPECT_TRUE(QFile::exists(ftpRoot.filePath("TAVO/Stations/Station_4_1.xml")));
    // The sends' working copies are the program's own, in a private folder
    // of the data store, and gone once each send has ended.
    const QFileInfo sends(dir.filePath("store/.sends"));
    ASSERT_TRUE(sends.isDir());
    // The working-copy folder has no group-read and no other-read or other-write permission bits,
    // and is empty once the sends are over.
    EXPECT_EQ(sends.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_TRUE(QDir(sends.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    const auto mails = box.messages();
    // Only the last step's mail arrived, with one attachment.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"].toString(), "Station attached for Project P-1");
    EXPECT_EQ(mails[0]["attachments"].toArray().size(), 1);
}

TEST_F(StationFormTest, XmlAsksBeforeReplacingAFileUnderTheAddedExtension)
{
    storeStation("4_1", "Well 7");
    auto f = openForm("4_1");
    // A file out.xml already exists, while the chosen name has no extension. The replace question
    // must therefore be about the name with ".xml" added.
    const QString path = dir.filePath("out.xml");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    prompt.fileNames = {dir.filePath("out")};
    // No to the replace question keeps the old content.
    prompt.answers = {false};
    f->XMLActionExecute();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();
    EXPECT_EQ(prompt.records.back().caption, "Save to XML File");
    prompt.fileNames = {dir.filePath("out")};
    // Yes replaces the old file with the station's XML.
    prompt.answers = {true};
    f->XMLActionExecute();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains("Well 7"));
}

}  // namespace

namespace {

TEST_F(StationFormTest, TheDocumentDialogsStartWithTheOptionsChosenLast)
{
    auto f = newForm();
    // The options chosen last: include existing samples, four samples per station, start at 12,
    // prefix "W-".
    f->SampleNaming = {.IncludeExistingSamples = true, .SamplesPerStation = 4, .StartingSampleNumber = 12,
                       .SamplePrefix = "W-"};
    QString seen;
    QTimer::singleShot(0, [&seen] {
        if (auto* coc = qobject_cast<TTAVOCOCForm*>(QApplication::activeModalWidget())) {
            seen = QString("%1 %2 %3 %4")
                       .arg(coc->IncludeSamplesCheckbox->isChecked())
                       .arg(coc->SamplesPerStnEdit->text())
                       .arg(coc->StartEdit->text(), coc->SamplePrefixEdit->text());
            coc->reject();
        }
    });
    f->COCAction->trigger();
    // Checkbox 1, four per station, start 12 and prefix W- are what the COC dialog starts with.
    EXPECT_EQ(seen, "1 4 12 W-");
}

}  // namespace

namespace {

TEST_F(StationFormTest, ABoringIsLinkedByThePickerAndUnlinkedByEmptyingItsName)
{
    EXPECT_FALSE(newForm()->InfoSheet->UWIDBtn->isEnabled());  // a project without borings or wells
    // Two boreholes are inserted directly into the file, then the borehole list is reloaded, so
    // the link button of a later editor comes on.
    ctx.ProjectDatabase.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName) VALUES ('BH-1', 'North bore')");
    ctx.ProjectDatabase.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName) VALUES ('BH-2', 'South well')");
    ASSERT_TRUE(ctx.ActiveProject->GetBoreholeList().Load());
    storeStation("4_1", "A");
    auto f = openForm("4_1");
    EXPECT_TRUE(f->InfoSheet->UWIDBtn->isEnabled());
    // The picker returns row 1, the second borehole. The station stores its ID BH-2 and its name.
    f->PickBorehole = [](const BoreholeList&) { return std::optional<int>(1); };
    f->LinkBoreholeActionExecute();
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(f->CurrentStation->GetData().UWID, "BH-2");
    EXPECT_EQ(f->CurrentStation->GetData().BoreholeName, "South well");
    f.reset();

    auto g = openForm("4_1");
    EXPECT_EQ(g->InfoSheet->UWIDEdit->text(), "South well");
    // Emptying the shown name, with textEdited as typing would emit it, unlinks. Both the ID and
    // the name are stored empty.
    g->InfoSheet->UWIDEdit->clear();
    g->InfoSheet->UWIDEdit->textEdited("");
    EXPECT_TRUE(g->SaveAction->isEnabled());
    ASSERT_TRUE(g->SaveData());
    EXPECT_EQ(g->CurrentStation->GetData().UWID, "");
    EXPECT_EQ(g->CurrentStation->GetData().BoreholeName, "");
}

}  // namespace

#include <QTest>

namespace {

TEST_F(StationFormTest, CtrlReturnSavesWhereverTheFocusIs)
{
    auto f = newForm();
    f->activateWindow();
    // Waits until the window is active, so the key shortcut reaches it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->NameEdit->setText("W");
    f->NameEdit->textEdited("W");
    ASSERT_TRUE(f->SaveAction->isEnabled());
    // Ctrl+Return pressed in the equipment table still saves the station: IsNew clears and Save
    // goes off.
    f->DefaultsSheet->EquipmentGrid->table()->setFocus();
    QTest::keyClick(f->DefaultsSheet->EquipmentGrid->table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f->IsNew);
    EXPECT_FALSE(f->SaveAction->isEnabled());
}

TEST_F(StationFormTest, OneCtrlReturnStoresTheOnlyChangeWhileItsCellIsStillOpen)
{
    storeStation("4_1", "Well 7");
    auto f = openForm("4_1");
    ASSERT_TRUE(test::activate(f.get()));
    ASSERT_FALSE(f->SaveAction->isEnabled());
    // The typed text stays in the open editor and is not yet in the model, so nothing counts as
    // unsaved.
    QWidget* cell = test::typeInOpenCell(*f->InfoSheet->InfoGrid, kInfoDescription, 1, "by the gate");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(f->DataSaved);  // the edit is still in the open cell
    // One Ctrl+Return commits the open cell and saves it. Afterwards nothing is unsaved, and the
    // description is in the file.
    test::press(f.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f->DataSaved);
    EXPECT_EQ(std::get<QString>(*ctx.ProjectDatabase.scalar(
                  "SELECT Description FROM TA_Station WHERE StationID = '4_1'")),
              "by the gate");
}

// The lists of the pages take the grid's keys: F2 opens an editable cell
// (a quantity) and no read-only one (its name); Ctrl+Return stores the
// quantity still being typed; a double-click on a sample opens it.
TEST_F(StationFormTest, ThePageListsTakeTheGridKeys)
{
    SAMPLESPACE::TSampleData sample;
    sample.USID = "4_9";
    sample.SampleNumber = "S-9";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(sample)));
    SAMPLESPACE::TStationData d;
    d.StationID = "4_1";
    d.Name = "Well 7";
    // The station is stored directly with one equipment row and one linked sample.
    d.Equipment = {{"Pump", 1}};
    d.USIDs = {"4_9"};
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetStationList().AddStation(d)));
    auto f = openForm("4_1");
    ASSERT_TRUE(test::activate(f.get()));
    f->PageControl1->setCurrentWidget(f->DefaultsSheet);
    grid::GridView& equipment = *f->DefaultsSheet->EquipmentGrid;
    // The name column is read-only, so no editor opens there.
    EXPECT_EQ(test::typeInOpenCell(equipment, 0, 0, "Drill"), nullptr);
    // Quantity 3 is typed into the open cell and stored by one Ctrl+Return as integer 3. The name
    // stays Pump.
    ASSERT_NE(test::typeInOpenCell(equipment, 0, 1, "3"), nullptr);
    test::press(f.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f->DataSaved);
    EXPECT_EQ(equipment.model()->text(0, 0), "Pump");
    EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                  "SELECT Quantity FROM TA_StationEquipment WHERE StationID = '4_1'")),
              3);

    QStringList opened;
    // Records which sample the station editor would open, and returns false.
    f->RunSampleEditor = [&](TTAVOSampleForm& editor) {
        opened << editor.CurrentSample->GetUSID();
        return false;
    };
    f->PageControl1->setCurrentWidget(f->SamplesSheet);
    QTableView* samples = f->SamplesSheet->SampleGrid->table();
    const QRect at = samples->visualRect(samples->model()->index(0, 1));
    ASSERT_TRUE(at.isValid());
    // A click and then a double-click on the sample number cell select 4_9 and open it exactly
    // once.
    QTest::mouseClick(samples->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(samples->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(f->SamplesSheet->selectedUSID(), "4_9");
    EXPECT_EQ(opened, QStringList{"4_9"});
}

TEST_F(StationFormTest, TheFrameKeysHelpStepAndCloseThroughThePrompt)
{
    auto f = newForm();
    ASSERT_TRUE(test::activate(f.get()));
    // HelpTopics records the help contexts asked for, and F1 must ask for the station form's.
    test::HelpTopics help;
    test::press(f.get(), Qt::Key_F1);
    EXPECT_EQ(help.asked, std::vector<int>{TTAVOStationForm::HelpContext});
    ASSERT_EQ(f->PageControl1->currentIndex(), 0);
    // Ctrl+PageDown and Ctrl+PageUp step one tab forward and back.
    test::press(f.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f->PageControl1->currentIndex(), 1);
    test::press(f.get(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f->PageControl1->currentIndex(), 0);

    f->NameEdit->setFocus();
    // Typing the name marks the editor unsaved, so Escape closes through the save question.
    QTest::keyClicks(f->NameEdit, "Well 9");
    // Cancel at the question keeps the editor open with the typed name and nothing saved.
    prompt.choices = {Prompt::Answer::Cancel};
    test::press(f.get(), Qt::Key_Escape);
    ASSERT_FALSE(prompt.records.empty());
    EXPECT_EQ(prompt.last()->text, "The data has not been saved. Save it now?");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->NameEdit->text(), "Well 9");
    EXPECT_FALSE(f->DataSaved);
    // No closes the editor without storing a station.
    prompt.choices = {Prompt::Answer::No};
    test::press(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ctx.ActiveProject->GetStationList().GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(StationFormTest, LinkAndUnlinkAgreeInTheStoredRowTheDataAndTheListAfterAnOpenAndSave)
{
    storeStation("4_1", "A");
    SAMPLESPACE::TSampleData s;
    s.USID = "4_9";
    s.SampleNumber = "S-9";
    s.MediaType = "Soil";
    ASSERT_TRUE(test::save(*ctx.ActiveProject->GetSampleList().AddSample(s)));
    // Read back as the program reads a project: list rows only.
    ctx.ActiveProject->GetSampleList().Reset();
    ASSERT_TRUE(ctx.ActiveProject->GetSampleList().Load());
    // Checks four places for the same station: the file's column, the sample object's ID, its
    // data, and A's list row (1 only when the station is 4_1).
    const auto agree = [&](const QString& station, const char* when) {
        const auto sample = ctx.ActiveProject->GetSampleList().FindSample("4_9");
        ASSERT_TRUE(sample) << when;
        EXPECT_EQ(sampleStation("4_9"), station) << when;
        EXPECT_EQ(sample->GetStationID(), station) << when;
        EXPECT_EQ(sample->GetData().StationID, station) << when;
        EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                      "SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_1' AND USID = '4_9'")),
                  station == "4_1" ? 1 : 0)
            << when;
    };
    // Shows the sample editor, clears its Saved flag, saves and hides it, returning the save's
    // result. It is used both from the station and from a sample editor opened elsewhere.
    const auto openAndSave = [](TTAVOSampleForm& editor) {
        editor.show();
        editor.Saved = false;
        const bool saved = editor.SaveSampleData();
        editor.hide();
        return saved;
    };

    auto a = openForm("4_1");
    a->PickSample = [] { return QString("4_9"); };
    // The sample editor run is replaced, so Open saves the sample straight away.
    a->RunSampleEditor = openAndSave;
    a->LinkSampleBtnClick();
    agree("4_1", "linked");
    a->SamplesSheet->SampleGrid->setCurrentRow(0, 1);
    // The sample saved from the station keeps the link as it is.
    a->OpenSampleExecute();
    agree("4_1", "opened from the station and saved");
    EXPECT_TRUE(a->DataSaved);  // the sample stored itself; the station has nothing unsaved
    ASSERT_TRUE(a->SaveData());
    agree("4_1", "station saved");

    a->SamplesSheet->SampleGrid->setCurrentRow(0, 1);
    // Unlink writes "0" at once, on every side.
    a->UnlinkSampleExecute();
    agree("0", "unlinked");
    {
        // A sample editor opened outside the station, saving 4_9 after the unlink, must not bring
        // the link back.
        TTAVOSampleForm elsewhere(ctx);
        elsewhere.CurrentSample = ctx.ActiveProject->GetSampleList().FindSample("4_9");
        ASSERT_TRUE(elsewhere.CurrentSample->LoadDetails());
        ASSERT_TRUE(openAndSave(elsewhere));
    }
    agree("0", "opened elsewhere and saved");
    ASSERT_TRUE(a->SaveData());
    agree("0", "station saved");
}

// A sample's StationID and its station's list of samples agree after every
// road through the station editor: Link, Unlink, Create, Open and a sample's
// save, the station's save, and a close with Cancel or No. A link in a stored
// station is stored at once; in a new station, with the station's save.
TEST_F(StationFormTest, EveryRoadLeavesTheSampleAndItsStationAgreeing)
{
    ctx.Prefs.Database = dir.path();
    prepareMapLayers(dir.path());
    using Step = std::function<void(TTAVOStationForm&)>;
    QString created;  // the USID of the sample made by Create
    bool sampleEditorShown = false;
    // A new sample gets a number and Soil media. created records any saved USID other than 4_9.
    const auto saveSample = [&](TTAVOSampleForm& editor) {
        sampleEditorShown = true;
        editor.show();
        if (editor.IsNew) {
            editor.SampleNumberEdit->setText("S-new");
            editor.MediaCombo->setCurrentIndex(editor.MediaCombo->findText("Soil"));
        }
        editor.Saved = false;
        const bool saved = editor.SaveSampleData();
        // The USID of a new sample is read after its save.
        if (saved && editor.USID != "4_9") created = editor.USID;
        editor.hide();
        return saved;
    };
    // Gives the position of usid in the station's list, or the list's size when it is absent.
    const auto rowOf = [](TTAVOStationForm& f, const QString& usid) {
        const auto& l = f.StationData.USIDs;
        return int(std::find(l.begin(), l.end(), usid) - l.begin());
    };
    // Link answers Yes to moving 4_9 from the station that holds it.
    const Step link = [this](TTAVOStationForm& f) {
        prompt.answers = {true};  // the sample moves from its station
        f.PickSample = [] { return QString("4_9"); };
        f.LinkSampleBtnClick();
    };
    const Step openAndSave = [&](TTAVOStationForm& f) {
        f.SamplesSheet->SampleGrid->setCurrentRow(rowOf(f, "4_9"), 1);
        f.OpenSampleExecute();
    };
    const Step unlink = [&](TTAVOStationForm& f) {
        f.SamplesSheet->SampleGrid->setCurrentRow(rowOf(f, "4_9"), 1);
        f.UnlinkSampleExecute();
    };
    // Builds a Create step whose one queued answer is the save-first question. A stored station
    // asks no such question.
    const auto create = [this](bool saveStationFirst) -> Step {
        return [this, saveStationFirst](TTAVOStationForm& f) {
            prompt.answers = {saveStationFirst};  // asked only in a new station
            f.AddSampleBtnClick();
        };
    };
    const Step saveStation = [](TTAVOStationForm& f) { ASSERT_TRUE(f.SaveData()); };
    // textEdited marks an edit, so the close asks, and No answers it.
    const Step closeNo = [this](TTAVOStationForm& f) {
        f.NameEdit->textEdited("edited");
        prompt.answers = {false};
        f.close();
        EXPECT_FALSE(f.isVisible());
    };
    // The first close is cancelled and the editor stays open. The second close, answered No,
    // closes it.
    const Step closeCancelThenNo = [this](TTAVOStationForm& f) {
        f.NameEdit->textEdited("edited");
        prompt.choices = {Prompt::Answer::Cancel};
        f.close();
        EXPECT_TRUE(f.isVisible());
        prompt.answers = {false};
        f.close();
        EXPECT_FALSE(f.isVisible());
    };
    struct Case {
        const char* name;
        bool newStation;  // the editor makes station 4_3; otherwise it opens B (4_2)
        std::vector<Step> steps;
        QString sample;     // the station that sample 4_9 names afterwards
        QString made;       // the station the created sample names ("": none made)
        bool stationStored;  // 4_3 exists afterwards
        bool editorShown;    // a sample editor was shown
    };
    // For example, "new: link, open and save, unlink, save" ends with 4_9 naming A (4_1), because
    // the unlink before the station's first save forgets the move, and 4_3 is stored. "stored:
    // link, unlink, No" ends with "0", because both writes happened at once and No undoes neither.
    const Case cases[] = {
        {"new: link, open and save the sample, No", true, {link, openAndSave, closeNo}, "4_1", "", false, true},
        {"new: link, open and save, unlink, save", true, {link, openAndSave, unlink, saveStation}, "4_1", "", true, true},
        {"new: link, open and save, save", true, {link, openAndSave, saveStation}, "4_3", "", true, true},
        {"new: create refused", true, {create(false), closeNo}, "4_1", "", false, false},
        {"new: create after the station's save, No", true, {create(true), closeNo}, "4_1", "4_3", true, true},
        {"stored: create, Cancel, No", false, {create(true), closeCancelThenNo}, "4_1", "4_2", false, true},
        {"stored: link, open and save, No", false, {link, openAndSave, closeNo}, "4_2", "", false, true},
        {"stored: link, unlink, No", false, {link, unlink, closeNo}, "0", "", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a project database of its own: stations A (4_1) with
        // sample 4_9, and B (4_2).
        ctx.ActiveProject.reset();
        ctx.ProjectDatabase.close();
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project, QString("case%1.db").arg(++n)));
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        storeStation("4_1", "A");
        storeStation("4_2", "B");
        storeSample("4_9", "SA-1");
        {
            // 4_9 is linked to A through an editor, which is closed before the case starts.
            auto a = openForm("4_1");
            link(*a);
            ASSERT_EQ(sampleStation("4_9"), "4_1");
        }
        // The trackers and the prompt start empty for each case.
        created.clear();
        sampleEditorShown = false;
        prompt.clear();

        // Cases with a new station make 4_3 named C, and the others open B.
        auto f = c.newStation ? newForm("4_3") : openForm("4_2");
        f->RunSampleEditor = saveSample;
        if (c.newStation) f->NameEdit->setText("C");
        for (const Step& step : c.steps) step(*f);

        // Whatever the steps, the file's StationID for 4_9, and that of any created sample, must
        // match the case.
        EXPECT_EQ(sampleStation("4_9"), c.sample);
        EXPECT_EQ(created.isEmpty() ? QString() : sampleStation(created), c.made);
        EXPECT_EQ(sampleEditorShown, c.editorShown);
        EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                      "SELECT count(*) FROM TA_Station WHERE StationID = '4_3'")),
                  c.stationStored ? 1 : 0);
        // Both sides of every link agree: each sample that names a station
        // is listed by that station, which exists, and each listed sample
        // names the station that lists it.
        EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                      "SELECT count(*) FROM TA_Sample s WHERE s.StationID <> '0' AND NOT EXISTS (SELECT 1 FROM "
                      "TA_StationUSIDs u JOIN TA_Station t ON t.StationID = u.StationID WHERE u.StationID = "
                      "s.StationID AND u.USID = s.USID)")),
                  0);
        EXPECT_EQ(std::get<std::int64_t>(*ctx.ProjectDatabase.scalar(
                      "SELECT count(*) FROM TA_StationUSIDs u WHERE NOT EXISTS (SELECT 1 FROM TA_Sample s WHERE "
                      "s.USID = u.USID AND s.StationID = u.StationID)")),
                  0);
        // The objects say what the database says.
        EXPECT_EQ(ctx.ActiveProject->GetSampleList().FindSample("4_9")->GetStationID(), c.sample);
    }
}

TEST_F(StationFormTest, ASampleCreatedHereGetsThePermitElevationTaskAndThePointToItsLastDigit)
{
    // ASSERT_NO_FATAL_FAILURE stops this test if the storeTask helper failed inside.
    ASSERT_NO_FATAL_FAILURE(storeTask(7));
    auto f = std::make_unique<TTAVOStationForm>(ctx);
    f->IsNew = true;
    f->NewStationID = "4_1";
    // A map point with more decimals than are shown, and task 7, both set before show.
    f->PointX = -106.505952380952;
    f->PointY = 35.1304761904762;
    f->TaskScheduleID = 7;
    f->show();
    f->NameEdit->setText("Well 7");
    ASSERT_TRUE(f->InfoSheet->setInfoText(kInfoPermit, "Yes"));
    ASSERT_TRUE(f->InfoSheet->setInfoText(kInfoElevation, "1612.25"));
    f->InfoSheet->ElevUnitsCombo->setCurrentText("meters");
    ASSERT_TRUE(f->DefaultsSheet->setDefaultText(kDefaultMedia, "Soil"));
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(f->XCoordEdit->text(), "-106.5060");  // shown to four places only

    QString usid;
    f->RunSampleEditor = [&](TTAVOSampleForm& editor) {
        // The sample editor is marked as coming from a station and from a task, with task 7 and
        // station 4_1.
        EXPECT_TRUE(editor.FromStation);
        EXPECT_TRUE(editor.FromTask);
        EXPECT_EQ(editor.ScheduleID, 7);
        EXPECT_EQ(editor.StationID, "4_1");
        editor.show();
        editor.SampleNumberEdit->setText("S-1");
        const bool saved = editor.SaveSampleData();
        if (saved) usid = editor.USID;
        editor.hide();
        return saved;
    };
    f->AddSampleBtnClick();
    ASSERT_FALSE(usid.isEmpty()) << (prompt.last() ? prompt.last()->text.toStdString() : "");
    // The stored sample row gets the station's permit, elevation and units, the map point to its
    // last digit, and the task and station IDs.
    db::Statement st = ctx.ProjectDatabase.prepare(
        "SELECT PermitRequired, Elevation, ElevUnits, XCoord, YCoord, ScheduleID, StationID FROM TA_Sample "
        "WHERE USID = ?1");
    st.bind(1, usid);
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.boolean(0));
    EXPECT_EQ(st.real(1), 1612.25);
    EXPECT_EQ(st.text(2), "meters");
    EXPECT_EQ(st.real(3), -106.505952380952);
    EXPECT_EQ(st.real(4), 35.1304761904762);
    EXPECT_EQ(st.integer(5), 7);
    EXPECT_EQ(st.text(6), "4_1");
}

// A sample made in a station editor that a task opened is the task's own:
// the task's list names it from the sample's first save, and every road
// after that keeps the two sides agreeing.
TEST_F(StationFormTest, ASampleMadeForATaskIsTheTasksOwnOnEveryRoad)
{
    ASSERT_NO_FATAL_FAILURE(storeTask(7));
    storeSample("4_20", "Loose");
    // Each sample that names a task is listed by it as its own, and each
    // sample the task lists as its own names it: "USID>ScheduleID" lines.
    const auto named = [this] {
        QStringList out;
        // Samples that name a task (ScheduleID other than 0), as "USID>ScheduleID" lines ordered
        // by USID.
        db::Statement st = ctx.ProjectDatabase.prepare("SELECT USID, ScheduleID FROM TA_Sample WHERE ScheduleID <> 0 ORDER BY USID");
        while (st.step()) out << st.text(0) + ">" + st.text(1);
        return out;
    };
    // Rows of TA_ScheduleStations with a Type other than 0, read from the main database. The count
    // below finds the station 4_1 listed with Type 0.
    const auto listed = [this] {
        QStringList out;
        db::Statement st = ctx.Database.prepare("SELECT ID, ScheduleID FROM TA_ScheduleStations WHERE Type <> 0 ORDER BY ID");
        while (st.step()) out << st.text(0) + ">" + st.text(1);
        return out;
    };
    const auto count = [](db::Connection& c, const QString& sql) {
        return std::get<std::int64_t>(*c.scalar(sql));
    };
    // Creates a sample with the given number through the station editor and returns its USID,
    // which is empty when nothing was saved.
    const auto create = [this](TTAVOStationForm& f, const QString& number) {
        QString usid;
        f.RunSampleEditor = [&](TTAVOSampleForm& editor) {
            editor.show();
            editor.SampleNumberEdit->setText(number);
            const bool saved = editor.SaveSampleData();
            if (saved) usid = editor.USID;
            editor.hide();
            return saved;
        };
        f.AddSampleBtnClick();
        return usid;
    };

    // Create in a new station that the task makes, saved first.
    auto made = std::make_unique<TTAVOStationForm>(ctx);
    made->IsNew = true;
    made->NewStationID = "4_1";
    made->TaskScheduleID = 7;
    made->FromTask = true;
    made->show();
    made->NameEdit->setText("ST-N");
    ASSERT_TRUE(made->DefaultsSheet->setDefaultText(kDefaultMedia, "Soil"));
    prompt.answers = {true};  // save the station first
    const QString ns1 = create(*made, "NS-1");
    ASSERT_FALSE(ns1.isEmpty()) << (prompt.last() ? prompt.last()->text.toStdString() : "");
    EXPECT_EQ(named(), QStringList{ns1 + ">7"});
    EXPECT_EQ(listed(), named());
    // The task also lists the station it made, with Type 0.
    EXPECT_EQ(count(ctx.Database, "SELECT count(*) FROM TA_ScheduleStations WHERE ScheduleID = 7 AND Type = 0 AND ID = '4_1'"), 1);

    // Unlink from the station: the sample stays the task's own.
    made->SamplesSheet->SampleGrid->setCurrentRow(0);
    // Unlinking from the station clears the sample's StationID, while the task keeps it as its own
    // on both sides.
    made->UnlinkSampleExecute();
    EXPECT_EQ(sampleStation(ns1), "0");
    EXPECT_EQ(named(), QStringList{ns1 + ">7"});
    EXPECT_EQ(listed(), named());
    made.reset();

    // Create in an existing station that the task opened; Link there moves a
    // sample to the station and leaves its task as it was.
    storeStation("4_2", "ST-E");
    // An existing station opened by the task, with only TaskScheduleID set.
    auto opened = openForm("4_2");
    opened->TaskScheduleID = 7;
    ASSERT_TRUE(opened->DefaultsSheet->setDefaultText(kDefaultMedia, "Soil"));
    const QString ns2 = create(*opened, "NS-2");
    ASSERT_FALSE(ns2.isEmpty());
    // Link moves 4_20 to the station and leaves its task as it was, so 4_20 stays out of named().
    opened->PickSample = [] { return QString("4_20"); };
    opened->LinkSampleBtnClick();
    EXPECT_EQ(sampleStation("4_20"), "4_2");
    EXPECT_EQ(named(), (QStringList{ns1 + ">7", ns2 + ">7"}));
    EXPECT_EQ(listed(), named());
    // The task's object holds what its rows hold.
    QStringList held;
    // The task object's list agrees with the rows in the file.
    for (const auto& e : ctx.TaskSchedule->GetTaskList().FindTask("7")->GetData().Stations)
        if (e.Type != 0) held << e.ID + ">7";
    EXPECT_EQ(held, named());

    // A task gone meanwhile: nothing is stored naming it.
    ASSERT_TRUE(test::deleteFrom(ctx.TaskSchedule->GetTaskList(), "7"));
    prompt.clear();
    const std::int64_t before = count(ctx.ProjectDatabase, "SELECT count(*) FROM TA_Sample");
    // No USID comes back, and the sample count in the file is unchanged.
    EXPECT_TRUE(create(*opened, "NS-3").isEmpty());
    EXPECT_EQ(count(ctx.ProjectDatabase, "SELECT count(*) FROM TA_Sample"), before);
    const std::vector<QString> told = prompt.texts();
    EXPECT_NE(std::find(told.begin(), told.end(), "Task 7 is no longer in the schedule; the sample was not saved."),
              told.end());
}

}  // namespace
