/*
 * Drives the workspace project dialogs and commands through their widgets, then checks what they
 * store and what they prompt. The new-project dialog is filled the way the New Project command
 * prepares it, in both the local and the georeferenced layout. Its OK handler is checked for
 * number parsing, sign handling, the derived local rectangle and every refusal. The project and
 * borehole pickers are checked for finding, sorting, previews and Return. A main-window fixture
 * then runs create, open, close and delete end to end on a prepared installation, answering each
 * modal dialog through answerNextModal and reading messages from the fixture's prompt records.
 */
#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "lists/forms/FormsFixture.h"
#include "platform/fs/Paths.h"
#include "platform/text/DateText.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "support/EditorKeys.h"
#include "workspace/ProjectFiles.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/NewProjectForm.h"
#include "workspace/forms/ProjectCommands.h"
#include "workspace/forms/SelectBoreholeForm.h"
#include "workspace/forms/SelectProjectForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace tavo;
using tavo::test::FormsTest;

namespace {

// Builds one project header per id, in the given order. Each is named "Name of <id>", is Active
// and has the same DateCreated, so the dialogs have rows to list and numbers to check duplicates
// against.
std::vector<TAVO_Project> headers(const QStringList& ids)
{
    std::vector<TAVO_Project> out;
    for (const QString& id : ids) {
        TAVO_Project h;
        h.ProjectID = id;
        h.ProjectName = "Name of " + id;
        h.Status = "Active";
        // Every row gets this created value; a test that needs another date overwrites it, as the
        // preview test does with 1e6.
        h.DateCreated = 45000.5;
        out.push_back(h);
    }
    return out;
}

// ------------------------------------------------------------------ new-project dialog

class NewProjectFormTest : public FormsTest {
protected:
    // The dialog as the New Project command prepares it.
    void prepare(TNewProjectForm& d, bool local)
    {
        // LocalProject chooses the layout: for true the tests see the local group box, for false
        // the latitude/longitude group box and the local tab.
        d.LocalProject = local;
        d.LocalUnits = 0;
        d.MapUnits = local ? 0 : 11;
        // With Precision 4 the shown rectangle has four decimals, so the "1000" entered below
        // shows as "1000.0000" in the local Maximum X field.
        d.Precision = 4;
        // This makes "12" a used number; the validation test enters it and expects "previously
        // used".
        d.ProjectHeaders = headers({"12", "AB"});
        d.xMinEdit->setText("0");
        d.xMaxEdit->setText("1000");
        d.yMinEdit->setText("0");
        d.yMaxEdit->setText("1000");
        // Shown here because the tests read isVisible, and a child widget of a hidden window
        // always reports false.
        d.show();
    }
};

// Local layout: the number is copied into an empty name when the field is left, and OK reads the
// rectangle back as numbers with Feet as units 0.
TEST_F(NewProjectFormTest, LocalLayoutTakesItsRectangleAndUnits)
{
    TNewProjectForm d(ctx);
    prepare(d, true);
    EXPECT_FALSE(d.LatLongGroupBox->isVisible());
    EXPECT_TRUE(d.LocalGroupBox->isVisible());
    EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.LocalSheet)));
    EXPECT_EQ(d.LocalXMaxEdit->text(), "1000.0000");
    EXPECT_EQ(d.UnitsCombo->currentText(), "Feet");
    // Leaving the number field while the name is empty fills the name from the number, so the name
    // becomes "13".
    d.ProjectNumberEdit->setText("13");
    d.ProjectNumberEditExit();
    EXPECT_EQ(d.ProjectNameEdit->text(), "13");
    // The second exit finds a name already there and leaves it, but the number still changes, so
    // OK stores ID "14" under the name "13".
    d.ProjectNumberEdit->setText("14");
    d.ProjectNumberEditExit();
    EXPECT_EQ(d.ProjectNameEdit->text(), "13");  // a name already there stays
    // OK accepts with no prompt: the boundaries are 0 to 1000, the number is not in the headers
    // list and a name is present.
    d.OkBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(d.MinX, 0);
    EXPECT_EQ(d.LocalMaxX, 1000);
    EXPECT_EQ(d.MaxY, 1000);
    EXPECT_EQ(d.LocalUnits, 0);
    EXPECT_EQ(d.EnteredTexts().ProjectID, "14");
    // The password checkbox was never ticked, and the password comes back empty.
    EXPECT_EQ(d.EnteredTexts().Password, "");
}

// The rectangle shows the user's decimal separator and is read back whole.
TEST_F(NewProjectFormTest, TheRectangleShowsTheUsersDecimalSeparator)
{
    // Held for the whole test body, so numbers are shown with a decimal comma and parsed back with
    // it.
    const test::DefaultLocale locale("de_DE");
    TNewProjectForm d(ctx);
    prepare(d, true);
    // The same 1000 as in the local test now shows as "1000,0000". OK must read the comma as the
    // decimal mark to get LocalMaxX 1000 back.
    EXPECT_EQ(d.LocalXMaxEdit->text(), "1000,0000");
    d.ProjectNumberEdit->setText("13");
    d.ProjectNumberEditExit();
    d.OkBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.LocalMaxX, 1000);
}

// Typing the number and pressing Ctrl+Return at once names the project after
// its number, as leaving the field does, and creates it in one press.
TEST_F(NewProjectFormTest, CtrlReturnRightAfterTheNumberCreatesTheProject)
{
    TNewProjectForm d(ctx);
    prepare(d, true);
    // test::activate makes the dialog the active window so real key events reach the focused
    // field; the test stops if activation fails.
    ASSERT_TRUE(test::activate(&d));
    d.ProjectNumberEdit->setFocus();
    // The keys go into the number field with no focus change, so the name can come only from the
    // Ctrl+Return path and not from the handler that runs when the field is left.
    QTest::keyClicks(d.ProjectNumberEdit, "W-1");
    QTest::keyClick(d.ProjectNumberEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d.ProjectNameEdit->text(), "W-1");
    // gtest evaluates the streamed message only when the expectation fails, so front() is read
    // only when at least one prompt exists.
    EXPECT_TRUE(prompt.records.empty()) << prompt.texts().front().toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(NewProjectFormTest, TypingStartsInTheProjectNumber)
{
    // Both layouts run in one loop, and SCOPED_TRACE tags any failure with the layout flag.
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local);
        TNewProjectForm d(ctx);
        prepare(d, local);
        // Focus is read from QApplication, so the window must really be active; the assert stops
        // the loop if it never becomes active.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), d.ProjectNumberEdit);
        // Keys go to whatever holds focus, which shows that typing lands in the number field
        // without a click.
        QTest::keyClicks(QApplication::focusWidget(), "P-7");
        EXPECT_EQ(d.ProjectNumberEdit->text(), "P-7");
        // Each dialog is closed before the next pass activates its own.
        d.close();
    }
}

// OK checks all the fields together and reports every problem in one pass, in a fixed order,
// without accepting.
TEST_F(NewProjectFormTest, EveryProblemIsToldAndTheDialogStaysOpen)
{
    TNewProjectForm d(ctx);
    prepare(d, true);
    // Maximum Y 0 equals Minimum Y 0, a rectangle with no height. The number "12" is already in
    // the headers, and the name is empty.
    d.LocalYMaxEdit->setText("0");
    d.ProjectNumberEdit->setText("12");
    d.OkBtnClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    // All three texts are expected in this exact order: boundary, missing number or name, then the
    // duplicate number.
    EXPECT_EQ(prompt.texts(), (std::vector<QString>{"The project boundaries have not been properly specified.",
                                                    "The project number and name have not been specified.",
                                                    "The Project Number has been previously used."}));
    prompt.clear();
    d.LocalYMaxEdit->setText("10");
    // A number holding slashes and dots is refused under its own caption with a single prompt,
    // once the boundary and the name are set right.
    d.ProjectNumberEdit->setText("x/../12");
    d.ProjectNameEdit->setText("Pit");
    d.OkBtnClick();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Project Number or Name Not Allowed");
    prompt.clear();
    // With a valid number, the letter o in "1o0" is the only fault left.
    d.ProjectNumberEdit->setText("13");
    d.LocalXMaxEdit->setText("1o0");
    // The locale is switched only after the text is typed, and the examples in the message follow
    // the locale in force at OK: "12.5 or 1,500.25" here, against "12,5 or 1.500,25" under de_DE
    // in the next test.
    const test::DefaultLocale locale("en_US");
    d.OkBtnClick();
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"\"1o0\" is not a number. Enter a number in \"Maximum X\" (such as "
                                                   "12.5 or 1,500.25)."});
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// A rectangle or corner field that holds no number is refused by its name,
// shown and focused, with all that was typed kept.
TEST_F(NewProjectFormTest, ARectangleEntryThatIsNoNumberIsRefusedByItsName)
{
    // Each case names a field by member pointer, together with the layout that shows it and the
    // label the message must quote.
    const test::DefaultLocale locale("de_DE");
    const struct {
        bool local;
        QLineEdit* TNewProjectForm::*edit;
        const char* name;
    } cases[] = {
        {true, &TNewProjectForm::LocalXMinEdit, "Minimum X"},
        {true, &TNewProjectForm::LocalYMaxEdit, "Maximum Y"},
        {false, &TNewProjectForm::xMaxEdit, "Maximum X"},
        {false, &TNewProjectForm::yMinEdit, "Minimum Y"},
        {false, &TNewProjectForm::XCoordEdit, "X Coordinate for Corner"},
        {false, &TNewProjectForm::YCoordEdit, "Y Coordinate for Corner"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TNewProjectForm d(ctx);
        prepare(d, k.local);
        ASSERT_TRUE(test::activate(&d));
        d.ProjectNumberEdit->setText("13");
        d.ProjectNameEdit->setText("Typed");
        // Applies the member pointer to this dialog to get the field that will hold the bad text.
        QLineEdit* e = d.*k.edit;
        // "12,3 m" is a valid German number followed by a unit, and the whole text is expected to
        // be refused rather than read as 12.3.
        e->setText("12,3 m");
        // Cleared after the dialog is shown so that only the prompt from OK is compared.
        prompt.clear();
        d.OkBtnClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(prompt.texts(), std::vector<QString>{QString("\"12,3 m\" is not a number. Enter a number in \"%1\" "
                                                               "(such as 12,5 or 1.500,25).")
                                                           .arg(k.name)});
        // The refused field must be visible and focused, its bad text must stay, and every other
        // field, such as the name, keeps what was typed.
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(e->text(), "12,3 m");
        EXPECT_EQ(d.ProjectNameEdit->text(), "Typed");
        d.close();
    }
}

// Georeferenced layout: the east/west and north/south buttons set the signs, and the local
// rectangle comes from a corner coordinate plus the extent in degrees.
TEST_F(NewProjectFormTest, GeoreferencedLayoutDerivesTheLocalRectangleFromTheCorner)
{
    TNewProjectForm d(ctx);
    prepare(d, false);
    EXPECT_TRUE(d.LatLongGroupBox->isVisible());
    EXPECT_FALSE(d.LocalGroupBox->isVisible());
    EXPECT_TRUE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.LocalSheet)));
    // This layout starts with the units label reading decimal degrees and with Feet checked for
    // the local units.
    EXPECT_EQ(d.MapUnitsLabel->text(), "Units: Decimal Degrees");
    EXPECT_TRUE(d.UnitsFeetBtn->isChecked());
    // Unsigned longitudes 113.9 to 114.2 and latitudes 0 to 1; the direction buttons below supply
    // the signs.
    d.xMinEdit->setText("113.9");
    d.xMaxEdit->setText("114.2");
    d.yMinEdit->setText("0");
    d.yMaxEdit->setText("1");
    // West and South together: a project in the south-western quarter.
    d.WestBtn->setChecked(true);
    d.SouthBtn->setChecked(true);
    // West stays checked after South is ticked, so the two button groups are independent.
    EXPECT_TRUE(d.WestBtn->isChecked());
    // Meters gives LocalUnits 1, against 0 for Feet in the local test.
    d.UnitsMetersBtn->setChecked(true);
    d.CornerButtons->button(2)->setChecked(true);  // Upper Right
    d.XCoordEdit->setText("1000");
    d.YCoordEdit->setText("5000");
    d.ProjectNumberEdit->setText("20");
    d.ProjectNameEdit->setText("South West");
    // The password field is visible once the checkbox is ticked, and its text comes back through
    // EnteredTexts.
    d.PasswordCheckBox->setChecked(true);
    EXPECT_TRUE(d.PasswordEdit->isVisible());
    d.PasswordEdit->setText("secret");
    d.OkBtnClick();
    ASSERT_EQ(d.result(), QDialog::Accepted) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
    // West negates the longitudes and keeps them in order, so 113.9 and 114.2 become -114.2 to
    // -113.9; South turns latitudes 0 and 1 into -1 to 0.
    EXPECT_EQ(d.MinX, -114.2);
    EXPECT_EQ(d.MaxX, -113.9);
    EXPECT_EQ(d.MinY, -1);
    EXPECT_EQ(d.MaxY, 0);
    // With the upper right corner at (1000, 5000), these are the local maxima, taken as typed.
    EXPECT_EQ(d.LocalMaxX, 1000);
    EXPECT_EQ(d.LocalMaxY, 5000);
    // The latitude span is exactly 1 degree, so the local minimum Y is 5000 − 110574.39 ≈
    // −105574.39.
    EXPECT_NEAR(d.LocalMinY, 5000 - 110574.39, 0.05);  // one degree of the meridian
    EXPECT_EQ(d.LocalUnits, 1);
    EXPECT_EQ(d.EnteredTexts().Password, "secret");
}

// A western longitude ends up negative whether the minus signs are typed, West is ticked, or both;
// only signed entries with East ticked are refused.
TEST_F(NewProjectFormTest, AWesternProjectStaysWestHoweverItIsEntered)
{
    const struct {
        const char* name;
        QString xMin, xMax;
        QRadioButton* TNewProjectForm::*ticked;  // nullptr: neither
        bool accepted;
    } cases[] = {
        {"signed, West ticked", "-106.60", "-106.30", &TNewProjectForm::WestBtn, true},
        {"signed, neither ticked", "-106.60", "-106.30", nullptr, true},
        {"unsigned, West ticked", "106.60", "106.30", &TNewProjectForm::WestBtn, true},
        {"signed, East ticked", "-106.60", "-106.30", &TNewProjectForm::EastBtn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        TNewProjectForm d(ctx);
        prepare(d, false);
        d.xMinEdit->setText(c.xMin);
        d.xMaxEdit->setText(c.xMax);
        d.yMinEdit->setText("35.0");
        d.yMaxEdit->setText("35.3");
        // A null member pointer leaves both direction buttons as the layout starts them.
        if (c.ticked) (d.*c.ticked)->setChecked(true);
        d.ProjectNumberEdit->setText("30");
        d.ProjectNameEdit->setText("Rio");
        d.OkBtnClick();
        // The refused case gives one prompt, captioned as an incorrect boundary and quoting the
        // minus-sign rule, and East stays ticked.
        if (!c.accepted) {
            EXPECT_NE(d.result(), QDialog::Accepted);
            ASSERT_EQ(prompt.records.size(), 1u);
            EXPECT_EQ(prompt.records[0].caption, "Project Boundary Incorrect");
            EXPECT_TRUE(prompt.records[0].text.contains("minus sign for West"));
            EXPECT_TRUE(d.EastBtn->isChecked());  // the choice stays for the user to mend
            continue;
        }
        ASSERT_EQ(d.result(), QDialog::Accepted) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
        // Every accepted case stores the same rectangle; for the unsigned entry, 106.60 and 106.30
        // negate to -106.60 and -106.30, which are already in order.
        EXPECT_EQ(d.MinX, -106.60);
        EXPECT_EQ(d.MaxX, -106.30);
        EXPECT_EQ(d.MinY, 35.0);
        EXPECT_EQ(d.MaxY, 35.3);
        // Even when neither button was ticked, signed entries leave West ticked after OK.
        EXPECT_TRUE(d.WestBtn->isChecked());  // the choice says what the entries say
    }
}

// The handler records each requested topic instead of opening help. F1 on the local dialog and the
// Help button on the georeferenced one must ask for these two topics, local first.
TEST_F(NewProjectFormTest, HelpOpensTheTopicOfTheLayout)
{
    std::vector<int> topics;
    setHelpHandler([&](int n) { topics.push_back(n); });
    TNewProjectForm local(ctx);
    prepare(local, true);
    // F1 goes to the active window, so the local dialog is activated, and the test waits for that,
    // before the key is sent.
    local.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&local));
    QTest::keyClick(&local, Qt::Key_F1);
    TNewProjectForm geo(ctx);
    prepare(geo, false);
    geo.HelpBtn->click();
    // Reset so that later help requests no longer write into this vector after it goes out of
    // scope.
    setHelpHandler(nullptr);
    EXPECT_EQ(topics, (std::vector<int>{3010, 93}));
}

// ------------------------------------------------------------------ pickers

TEST_F(FormsTest, ProjectPickerFindsAProjectInAnyLetterCaseAfterSorting)
{
    // Three rows listed as B-2, A-1, C-3, with names chosen so that sorting by name reorders them.
    TSelectProjectForm picker(ctx);
    picker.Projects = headers({"B-2", "A-1", "C-3"});
    picker.Projects[0].ProjectName = "zeta";
    picker.Projects[1].ProjectName = "alpha";
    picker.Projects[2].ProjectName = "mu";
    picker.show();
    // Showing the picker selects the first row and fills the details grid from it: the id in row
    // 0, the name in row 1, a "Details" heading in row 2.
    EXPECT_EQ(picker.SelectedProjectID(), "B-2");  // the first row is selected
    EXPECT_EQ(picker.DetailsGrid->Rows[0].Value, "B-2");
    EXPECT_EQ(picker.DetailsGrid->Rows[1].Value, "zeta");
    EXPECT_EQ(picker.DetailsGrid->Rows[2].Title, "Details");

    // Sorted by name the order is alpha (A-1), mu (C-3), zeta (B-2), so A-1 becomes the top row.
    picker.ProjectGrid->sortByHeader(1);  // by name
    EXPECT_EQ(picker.ProjectGrid->model()->text(0, 0), "A-1");
    // The lowercase "c-3" still finds C-3, and the current row is 1, its place after sorting, not
    // its place in Projects.
    picker.ProjectNumberEdit->setText("c-3");
    picker.FindProjectTBItem->click();
    EXPECT_EQ(picker.SelectedProjectID(), "C-3");
    EXPECT_EQ(picker.ProjectGrid->currentRow(), 1);
    EXPECT_EQ(picker.DetailsGrid->Rows[1].Value, "mu");
    EXPECT_TRUE(prompt.records.empty());

    // A number found in no row prompts once and keeps the earlier selection.
    picker.ProjectNumberEdit->setText("D-4");
    picker.FindProjectTBItem->click();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Can not find the specified Project Number.");
    EXPECT_EQ(prompt.records[0].caption, "Project Number Not Found");
    EXPECT_EQ(picker.SelectedProjectID(), "C-3");  // the selection stays
}

TEST_F(FormsTest, ReturnInTheProjectPickerOpensTheHighlightedRow)
{
    // Return with the focus on the list, and Return in the empty number box,
    // both choose the highlighted project; a typed number is still looked up.
    for (const bool fromList : {true, false}) {
        // fromList true sends Return to the grid's table, false to the empty number box; both must
        // accept the highlighted third row.
        TSelectProjectForm picker(ctx);
        picker.Projects = headers({"P1", "P2", "P3"});
        picker.show();
        // Making the picker the active window lets the key events reach the focused widget.
        QApplication::setActiveWindow(&picker);
        picker.ProjectGrid->setCurrentRow(2);
        QWidget* target = fromList ? static_cast<QWidget*>(picker.ProjectGrid->table()) : picker.ProjectNumberEdit;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(picker.result(), QDialog::Accepted) << fromList;
        EXPECT_EQ(picker.SelectedProjectID(), "P3") << fromList;
        EXPECT_TRUE(prompt.records.empty()) << fromList;
    }
    TSelectProjectForm picker(ctx);
    picker.Projects = headers({"P1", "P2", "P3"});
    picker.show();
    // With text in the box, Return looks the number up instead; "zz" matches nothing, so it
    // prompts and the dialog stays open.
    picker.ProjectNumberEdit->setText("zz");
    QTest::keyClick(picker.ProjectNumberEdit, Qt::Key_Return);
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Can not find the specified Project Number.");
    EXPECT_TRUE(picker.isVisible());  // nothing chosen
    // "p2" matches P2 in any letter case, and Return then accepts it.
    picker.ProjectNumberEdit->setText("p2");
    QTest::keyClick(picker.ProjectNumberEdit, Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedProjectID(), "P2");
}

TEST_F(FormsTest, ProjectPickerShowsAReadablePreviewOnly)
{
    // A datastore with previews under Cache/GIS named by project id: P1 is a real 200×100 bitmap,
    // P2 starts with "BM" but holds no picture, and P3 has no file.
    const QString data = dir.path() + "/Datastore";
    QDir().mkpath(data + "/Cache/GIS");
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(data + "/Cache/GIS/P1.bmp", "BMP"));
    QFile broken(data + "/Cache/GIS/P2.bmp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("BM not a picture");
    broken.close();

    TSelectProjectForm picker(ctx);
    picker.Projects = headers({"P1", "P2", "P3"});
    picker.Projects[2].DateCreated = 1e6;  // a date after today is not shown
    picker.DataFolder = data;
    picker.show();
    // A short wait lets the first row's preview load and lay out before it is measured.
    QTest::qWait(10);
    EXPECT_TRUE(picker.PreviewImage->isVisible());
    // Integer division of width by height gives 2 only if the 2:1 shape of the bitmap is kept.
    EXPECT_EQ(picker.PreviewImage->width() / picker.PreviewImage->height(), 2);
    picker.ProjectGrid->setCurrentRow(1);
    EXPECT_EQ(picker.SelectedProjectID(), "P2");
    EXPECT_EQ(picker.DetailsGrid->Rows[0].Value, "P2");
    // The unreadable P2 file hides the preview and raises no prompt.
    EXPECT_FALSE(picker.PreviewImage->isVisible());
    picker.ProjectGrid->setCurrentRow(2);
    EXPECT_FALSE(picker.PreviewImage->isVisible());
    // Row 6 is one of the two date rows that pick() checks; it is blank for P3.
    EXPECT_EQ(picker.DetailsGrid->Rows[6].Value, "");
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(FormsTest, BoreholePickerReturnsTheIndexOfTheRowChosenAfterSorting)
{
    // A fresh project-schema database with four boreholes inserted as delta, alpha, charlie,
    // bravo, so the load order and the name order differ.
    db::Connection projectDb;
    projectDb.open(test::makeDatabase(dir, db::SchemaKind::Project, "boreholes.db"));
    projectDb.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName, Depth, Elevation) VALUES "
                      "('BH-0', 'delta', 12.5, 0), ('BH-1', 'alpha', 12.5, 0), ('BH-2', 'charlie', 12.5, 0), "
                      "('BH-3', 'bravo', 12.5, 0)");
    BoreholeList list(projectDb);
    ASSERT_TRUE(list.Load());
    std::vector<int> topics;
    setHelpHandler([&](int n) { topics.push_back(n); });
    TSelectBoreholeForm picker(ctx);
    picker.ProjectBoreholes = &list;
    picker.show();
    // Depth 12.5 shows as "12.5" in column 2 of the first row, and column 7 is hidden.
    EXPECT_EQ(picker.BoreholeGrid->model()->text(0, 2), "12.5");
    EXPECT_FALSE(picker.BoreholeGrid->isColumnShown(7));
    // Sorted by name the rows are alpha, bravo, charlie, delta; row 2 is charlie, the third
    // borehole loaded, so SelectedIndex is expected to be 2.
    picker.BoreholeGrid->sortByHeader(1);
    picker.BoreholeGrid->setCurrentRow(2);  // charlie
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QTest::keyClick(&picker, Qt::Key_F1);
    picker.HelpBtn->click();
    setHelpHandler(nullptr);
    // F1 and the Help button both ask for the same topic.
    EXPECT_EQ(topics, (std::vector<int>{132, 132}));
    picker.OkBtn->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedIndex, 2);

    // Without a borehole row OK chooses nothing.
    projectDb.execute("DELETE FROM Log_Borehole");
    // An emptied table gives an empty list; OK then does not accept and SelectedIndex stays -1.
    BoreholeList empty(projectDb);
    ASSERT_TRUE(empty.Load());
    TSelectBoreholeForm none(ctx);
    none.ProjectBoreholes = &empty;
    none.show();
    none.OkBtn->click();
    EXPECT_NE(none.result(), QDialog::Accepted);
    EXPECT_EQ(none.SelectedIndex, -1);
}

// ------------------------------------------------------------------ the commands, from the main window

class ProjectCommandsTest : public FormsTest {
protected:
    // Builds a full installation: settings with tasks off, a personnel row "tester" with a hashed
    // password, and that login remembered. It then shows the main window and finds its project
    // commands object.
    void SetUp() override
    {
        FormsTest::SetUp();
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        prefs = LoadSettingsFile(settingsFilePath());
        prefs.ShowTasks = false;
        prefs.TaskInterval = 0;
        SaveSettingsFile(settingsFilePath(), prefs);
        db::Connection c;
        c.open(joinPath(prefs.Database, "tavo_field.db"));
        // ?1 binds the hash of "pw", the same password that rememberLogin stores below.
        c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                  {hashPassword("pw")});
        // Written means the credentials were stored at the auto-login path under the key taken
        // from the settings.
        ASSERT_EQ(rememberLogin(autoLoginPath(prefs), autoLoginKey(prefs), {"tester", "pw"}), RememberResult::Written);
        form = std::make_unique<TMainForm>();
        form->show();
        // A short event-loop wait lets the shown window finish starting before the commands object
        // is looked up.
        QTest::qWait(50);
        // The commands object is a child of the main window; a null result fails SetUp.
        commands = form->findChild<TProjectCommands*>();
        ASSERT_NE(commands, nullptr);
    }
    void TearDown() override
    {
        // The window is closed before it is destroyed, so its close handling runs while it still
        // exists.
        if (form) form->close();
        form.reset();
    }

    // Creates a project through the dialog as a user fills it.
    void create(bool local, const QString& id, const QString& name)
    {
        // The callback runs when the command opens its modal dialog. It fills the number and name
        // and, for a georeferenced project, the longitudes with West ticked.
        answerNextModal([=](QDialog* d) {
            auto* f = qobject_cast<TNewProjectForm*>(d);
            ASSERT_NE(f, nullptr);
            f->ProjectNumberEdit->setText(id);
            f->ProjectNameEdit->setText(name);
            if (!local) {
                f->xMinEdit->setText("113.9");
                f->xMaxEdit->setText("114.2");
                f->yMaxEdit->setText("1");
                f->WestBtn->setChecked(true);
            }
            f->OkBtn->click();
            // A refused OK leaves the dialog visible, so reject ends its modal loop and trigger
            // can return.
            if (f->isVisible()) f->reject();
        });
        // The action chosen sets the layout: NewProjectAction for local, NewGeoreferencedAction
        // otherwise.
        form->Actions[local ? "NewProjectAction" : "NewGeoreferencedAction"]->trigger();
    }
    // Picks a project in the next project picker.
    void pick(const QString& id, const QString& caption)
    {
        // Queues the answer for the next picker: it checks the caption, finds the id and clicks
        // OK. Call it before the action that opens the picker.
        answerNextModal([=](QDialog* d) {
            auto* f = qobject_cast<TSelectProjectForm*>(d);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), caption);
            f->ProjectNumberEdit->setText(id);
            f->FindProjectTBItemClick();
            // The project made minutes ago shows when it was made and changed.
            ASSERT_EQ(f->DetailsGrid->Rows.size(), 8u);
            // Yesterday's date is accepted as well, in case the project was made just before
            // midnight.
            for (int row : {6, 7}) {
                const QString shown = f->DetailsGrid->Rows[size_t(row)].Value;
                EXPECT_TRUE(shown.startsWith(shortDateText(QDate::currentDate())) ||
                            shown.startsWith(shortDateText(QDate::currentDate().addDays(-1))))
                    << f->DetailsGrid->Rows[size_t(row)].Title.toStdString() << " " << shown.toStdString();
            }
            f->OkBtn->click();
        });
    }
    QString projectFile(const QString& id, const QString& name) const
    {
        // For "L1" and "Local One" this gives <Database>/Projects/L1_PN_Local One.db.
        return joinPath(prefs.Database, "Projects/" + id + "_PN_" + name + ".db");
    }
    // Reads the visibility of an action, which the window switches as projects open and close.
    bool visible(const char* name) { return form->Actions[name]->isVisible(); }

    // The preferences loaded in SetUp; projectFile and SetUp use their Database folder.
    SPrefs prefs;
    std::unique_ptr<TMainForm> form;
    // Found in SetUp; the tests call DeleteProject on it directly.
    TProjectCommands* commands = nullptr;
};

// One run through a project's life: an empty database, local and georeferenced creation, a refused
// duplicate, opening through the picker, then refused and confirmed deletion.
TEST_F(ProjectCommandsTest, FromNothingToCreatedOpenedClosedAndDeletedProjects)
{
    AppContext& c = form->Context();
    EXPECT_TRUE(visible("OpenProject"));
    EXPECT_FALSE(visible("CloseProject"));
    // With no headers, Open Project prompts and opens no picker.
    form->Actions["OpenProject"]->trigger();
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"There are no projects in the database to open."});
    prompt.clear();

    create(true, "L1", "Local One");
    // Creating a project also opens it; the status, view 1, the file on disk and the switched
    // actions all follow.
    ASSERT_TRUE(c.ProjectOpen) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
    EXPECT_EQ(c.CurrentHeader.Status, "Active - Unknown Reference");
    EXPECT_EQ(c.CurrentView, 1);
    EXPECT_TRUE(QFileInfo::exists(projectFile("L1", "Local One")));
    EXPECT_TRUE(visible("CloseProject"));
    EXPECT_FALSE(visible("OpenProject"));
    EXPECT_FALSE(visible("DeleteProjectAction"));
    EXPECT_FALSE(visible("NewProjectMenuAction"));
    // Creating leaves LastProjectID empty; only the open further down sets it.
    EXPECT_EQ(LoadSettingsFile(settingsFilePath()).LastProjectID, "");  // creating is not opening
    // A second open while one is open is refused.
    EXPECT_FALSE(form->OpenProject(0));
    EXPECT_EQ(c.CurrentHeader.ProjectID, "L1");

    // Close clears the open flags, the database connection, the view and the current header, and
    // the main list shows projects again.
    form->Actions["CloseProject"]->trigger();
    EXPECT_FALSE(c.ProjectOpen);
    EXPECT_FALSE(c.ActiveProject);
    EXPECT_FALSE(c.ProjectDatabase.isOpen());
    EXPECT_EQ(c.CurrentView, 0);
    EXPECT_EQ(form->MainListForm->ShownKind(), TMainListForm::kProjects);
    EXPECT_EQ(c.CurrentHeader.ProjectID, "");

    create(false, "G1", "Geo One");
    ASSERT_TRUE(c.ProjectOpen);
    // The georeferenced project stores MapUnits 11, the West-signed minimum -114.2, and a local
    // maximum Y of one degree's length.
    EXPECT_EQ(c.CurrentHeader.MapUnits, 11);
    EXPECT_EQ(c.CurrentHeader.MinX, -114.2);
    EXPECT_NEAR(c.CurrentHeader.LocalMaxY, 110574.39, 0.05);
    form->Actions["CloseProject"]->trigger();

    // A duplicate number keeps the dialog open; nothing is made.
    create(true, "L1", "Again");
    EXPECT_FALSE(c.ProjectOpen);
    EXPECT_FALSE(QFileInfo::exists(projectFile("L1", "Again")));
    ASSERT_FALSE(prompt.records.empty());
    EXPECT_EQ(prompt.records.back().text, "The Project Number has been previously used.");
    prompt.clear();

    // pick only queues the answer; the OpenProject trigger below opens the picker it answers, and
    // the lowercase "l1" still finds L1.
    pick("l1", "Open Project");
    form->Actions["OpenProject"]->trigger();
    ASSERT_TRUE(c.ProjectOpen);
    EXPECT_EQ(c.CurrentHeader.ProjectID, "L1");
    // Opening through the command records L1 as the last project in the settings file.
    EXPECT_EQ(LoadSettingsFile(settingsFilePath()).LastProjectID, "L1");
    form->Actions["CloseProject"]->trigger();

    // Deleting a project destroys every record in it, whoever may open them:
    // any other user than an Administrator is refused, and told the level
    // needed, before anything is picked or asked.
    for (int level : {1, 2}) {
        // Levels 1 and 2 find the delete action enabled, yet triggering it refuses before any
        // picker opens, so no pick is queued here.
        c.AccessLevel = level;
        form->updateActions();
        ASSERT_TRUE(form->Actions["DeleteProjectAction"]->isEnabled());
        form->Actions["DeleteProjectAction"]->trigger();
        EXPECT_EQ(prompt.texts(), std::vector<QString>{"Only an Administrator can delete a project: deleting a "
                                                       "project deletes every record in it."});
        EXPECT_EQ(prompt.records.back().caption, "No Access Rights");
        // A direct DeleteProject call is refused too, and the file and both headers remain.
        EXPECT_FALSE(commands->DeleteProject("G1"));
        EXPECT_TRUE(QFileInfo::exists(projectFile("G1", "Geo One")));
        EXPECT_EQ(c.ProjectHeaders.size(), 2u);
        prompt.clear();
    }
    // Level 0 is the administrator level, as the failed-deletion test also uses.
    c.AccessLevel = 0;
    form->updateActions();

    // Deleting G1: asked, then the file, the row and the header go.
    prompt.answers = {true};
    // answers {true} says yes to the confirmation, and the picker chooses G1.
    pick("G1", "Delete Project");
    form->Actions["DeleteProjectAction"]->trigger();
    // The question comes first, then the success message; G1's file, its in-memory header and its
    // database row all go while L1 stays.
    EXPECT_EQ(prompt.texts(), (std::vector<QString>{"Are you sure you want to delete the project G1?",
                                                    "Project deleted."}));
    EXPECT_FALSE(QFileInfo::exists(projectFile("G1", "Geo One")));
    EXPECT_TRUE(QFileInfo::exists(projectFile("L1", "Local One")));
    ASSERT_EQ(c.ProjectHeaders.size(), 1u);
    EXPECT_EQ(c.ProjectHeaders[0].ProjectID, "L1");
    EXPECT_FALSE(projectHeaderExists(c.Database, "G1"));
    prompt.clear();

    // No to the question deletes nothing.
    prompt.answers = {false};
    pick("L1", "Delete Project");
    form->Actions["DeleteProjectAction"]->trigger();
    // Only the question is asked: no success message appears and nothing is removed.
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"Are you sure you want to delete the project L1?"});
    EXPECT_TRUE(QFileInfo::exists(projectFile("L1", "Local One")));
    EXPECT_EQ(c.ProjectHeaders.size(), 1u);
}

TEST_F(ProjectCommandsTest, AGeoreferencedProjectStartsOnAValidPlaceAndAWesternOneStaysWest)
{
    AppContext& c = form->Context();
    // A georeferenced project starts on a valid place: only the number and
    // name are needed.
    answerNextModal([](QDialog* d) {
        auto* f = qobject_cast<TNewProjectForm*>(d);
        ASSERT_NE(f, nullptr);
        f->ProjectNumberEdit->setText("G0");
        f->ProjectNameEdit->setText("Start");
        f->OkBtn->click();
        if (f->isVisible()) f->reject();
    });
    // Only the number and name are set, so the dialog's starting rectangle must pass validation;
    // the header must lie within ±180 and ±90, with each minimum below its maximum.
    form->Actions["NewGeoreferencedAction"]->trigger();
    ASSERT_TRUE(c.ProjectOpen) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
    EXPECT_EQ(c.CurrentHeader.MapUnits, 11);
    EXPECT_TRUE(c.CurrentHeader.MinX >= -180 && c.CurrentHeader.MaxX <= 180 && c.CurrentHeader.MinX < c.CurrentHeader.MaxX);
    EXPECT_TRUE(c.CurrentHeader.MinY >= -90 && c.CurrentHeader.MaxY <= 90 && c.CurrentHeader.MinY < c.CurrentHeader.MaxY);
    form->Actions["CloseProject"]->trigger();

    // The western project entered with its signs and West ticked is stored West.
    answerNextModal([](QDialog* d) {
        auto* f = qobject_cast<TNewProjectForm*>(d);
        ASSERT_NE(f, nullptr);
        f->ProjectNumberEdit->setText("W1");
        f->ProjectNameEdit->setText("West One");
        f->xMinEdit->setText("-106.60");
        f->xMaxEdit->setText("-106.30");
        f->yMinEdit->setText("35.0");
        f->yMaxEdit->setText("35.3");
        f->WestBtn->setChecked(true);
        f->OkBtn->click();
        if (f->isVisible()) f->reject();
    });
    form->Actions["NewGeoreferencedAction"]->trigger();
    ASSERT_TRUE(c.ProjectOpen);
    EXPECT_EQ(c.CurrentHeader.MinX, -106.60);
    EXPECT_EQ(c.CurrentHeader.MaxX, -106.30);
    // Reads the row back from the main database, which shows the values are written signed and are
    // not only held in the header.
    EXPECT_EQ(std::get<double>(*c.Database.scalar("SELECT MinX FROM Projects WHERE ProjectID = 'W1'")), -106.60);
    EXPECT_EQ(std::get<double>(*c.Database.scalar("SELECT MaxX FROM Projects WHERE ProjectID = 'W1'")), -106.30);
    form->Actions["CloseProject"]->trigger();
}

TEST_F(ProjectCommandsTest, AFailedDeletionIsToldAndTheProjectStaysListed)
{
    create(true, "L1", "Local One");
    form->Actions["CloseProject"]->trigger();
    prompt.clear();
    form->Context().AccessLevel = 0;  // deleting a project is an Administrator's command
    // The hook throws during deletion; DeleteProject returns false, puts the exception text in its
    // only prompt, and keeps the header both in memory and in the database.
    commands->AlsoWhenDeleting = [](const TAVO_Project&) { throw std::runtime_error("layer file locked"); };
    EXPECT_FALSE(commands->DeleteProject("L1"));
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("layer file locked"));
    EXPECT_NE(prompt.records[0].text, "Project deleted.");
    EXPECT_EQ(form->Context().ProjectHeaders.size(), 1u);
    EXPECT_TRUE(projectHeaderExists(form->Context().Database, "L1"));
}

// A project that cannot be made is told, and the dialog stays open with what
// was typed; once the folder is mended, OK again makes it.
TEST_F(ProjectCommandsTest, AProjectThatCannotBeMadeKeepsTheDialogAndItsEntries)
{
    // A file where the Projects folder goes: no project file can be made.
    const QString projects = joinPath(prefs.Database, "Projects");
    // removeRecursively followed by an empty file of the same name turns the Projects path into a
    // file, so the project file cannot be made.
    QDir(projects).removeRecursively();
    {
        QFile blocker(projects);
        // Opening for writing creates the empty file, which is closed when the block ends.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    bool stayedOpen = false;
    answerNextModal([&](QDialog* d) {
        auto* f = qobject_cast<TNewProjectForm*>(d);
        ASSERT_NE(f, nullptr);
        f->ProjectNumberEdit->setText("K1");
        f->ProjectNameEdit->setText("Kept");
        f->ClientEdit->setText("River Board");
        f->AddressEdit->setText("1 Quay");
        f->LocalXMaxEdit->setText("250");
        f->OkBtn->click();
        // Records the state after the failed first OK, before the path is cleared.
        stayedOpen = f->isVisible() && f->result() != QDialog::Accepted;
        EXPECT_EQ(f->ProjectNumberEdit->text(), "K1");
        EXPECT_EQ(f->ProjectNameEdit->text(), "Kept");
        EXPECT_EQ(f->ClientEdit->text(), "River Board");
        EXPECT_EQ(f->AddressEdit->text(), "1 Quay");
        EXPECT_EQ(f->LocalXMaxEdit->text(), "250");
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].caption, "Project Not Created");
        // With the blocking file removed, the second OK is expected to succeed and the project
        // file to appear.
        EXPECT_TRUE(QFile::remove(projects));
        prompt.clear();
        // reject runs only if the dialog is still visible, so the modal loop always ends.
        if (f->isVisible()) f->OkBtn->click();
        if (f->isVisible()) f->reject();
    });
    form->Actions["NewProjectAction"]->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(prompt.records.empty()) << prompt.texts().front().toStdString();
    // The client and the local Maximum X typed before the failure reach the created header; MaxX
    // is 250 from the local field.
    ASSERT_TRUE(form->Context().ProjectOpen);
    EXPECT_EQ(form->Context().CurrentHeader.Client, "River Board");
    EXPECT_EQ(form->Context().CurrentHeader.MaxX, 250);
    EXPECT_TRUE(QFileInfo::exists(projectFile("K1", "Kept")));
}

TEST_F(ProjectCommandsTest, AProjectWhoseDatabaseIsMissingDoesNotOpenAndIsNotCreated)
{
    // Makes and closes L1, then removes its file so that only the header remains.
    create(true, "L1", "Local One");
    form->Actions["CloseProject"]->trigger();
    const QString file = projectFile("L1", "Local One");
    ASSERT_TRUE(QFile::remove(file));
    prompt.clear();
    // Index 0 is L1's header; with its file gone, opening fails with one prompt, leaves nothing
    // open and does not recreate the file.
    EXPECT_FALSE(form->OpenProject(0));
    EXPECT_FALSE(form->Context().ProjectOpen);
    EXPECT_FALSE(form->Context().ActiveProject);
    EXPECT_EQ(prompt.records.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(file));
    // Open Project is offered again after the failed open.
    EXPECT_TRUE(visible("OpenProject"));
}

}  // namespace
