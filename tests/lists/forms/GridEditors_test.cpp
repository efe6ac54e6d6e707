// The containers, equipment and parameters editors and the two pickers.

#include "FormsFixture.h"
#include "lists/forms/ContainerForm.h"
#include "lists/forms/CountryCodeForm.h"
#include "lists/forms/EquipmentForm.h"
#include "lists/forms/GroupForm.h"
#include "lists/forms/ParametersForm.h"
#include "lists/ListEditing.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace tavo;

namespace {

using Value = db::Value;
// t wraps a C string as a text Value and n an integer Value; the fills below put plain doubles
// such as 250.0 beside them for the volume column.
Value t(const char* s) { return QString(s); }
Value n(std::int64_t v) { return v; }

// ------------------------------------------------------------ containers

class ContainerFormTest : public test::FormsTest {
protected:
    // Stores three containers, two of whose parameters differ only in letter case ("Lead" and
    // "LEAD"), then loads them into the lists' cache, which the form reads; the assert stops a
    // test whose cache did not load.
    void fillContainers()
    {
        fill("LKP_Containers", {"ContainerID", "Parameter", "Volume", "VolumeUnits", "Container", "Preservative"},
             {{n(1), t("Lead"), 250.0, t("mL"), t("HDPE"), t("HNO3")},
              {n(2), t("Zinc"), 1.0, t("L"), t("Glass"), t("none")},
              {n(3), t("LEAD"), 0.5, t("L"), t("Amber"), t("ice")}});
        ASSERT_TRUE(ctx.Lists->LoadContainers());
    }
};

// With ParameterName "lead", both "Lead" (row 0) and "LEAD" (row 2) match, and row 2, the last of
// them, becomes current, as its Amber container and size 0.5 confirm. The title set before show is
// kept, the button panel is hidden, and a double click accepts without touching the table.
TEST_F(ContainerFormTest, SelectModeMakesTheLastMatchingRowCurrentAndChangesNothing)
{
    fillContainers();
    const QStringList before = dump("LKP_Containers");
    TTAVOContainerForm f(ctx);
    f.setWindowTitle("Select Container");
    f.IsSelectMode = true;
    f.ParameterName = "lead";
    f.show();
    EXPECT_EQ(f.windowTitle(), "Select Container");
    EXPECT_TRUE(f.BtnPanel->isHidden());
    EXPECT_EQ(f.ContainerGrid->currentRow(), 2);
    // A false from setData on the first cell is how the grid's refusal to edit in select mode is
    // checked.
    EXPECT_FALSE(f.ContainerGrid->model()->setData(f.ContainerGrid->model()->index(0, 0), "x"));
    EXPECT_EQ(f.CurrentCell(TTAVOContainerForm::ContainerCol), "Amber");
    EXPECT_EQ(f.CurrentCell(TTAVOContainerForm::SizeCol), "0.5");
    emit f.ContainerGrid->rowDoubleClicked(2);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dump("LKP_Containers"), before);
}

// With nothing stored, the grid still shows one disabled row with the units preset to mL; the
// first Add only enables that row, so the count stays 1 and only the second Add makes a new row.
TEST_F(ContainerFormTest, EmptyListStartsWithOneDisabledRowAndAddFillsIt)
{
    TTAVOContainerForm f(ctx);
    f.show();
    EXPECT_EQ(f.windowTitle(), "Containers");
    grid::GridModel* m = f.ContainerGrid->model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_FALSE(f.ContainerGrid->isEnabled());
    EXPECT_EQ(m->text(0, TTAVOContainerForm::UnitsCol), "mL");
    f.AddBtn->click();
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_TRUE(f.ContainerGrid->isEnabled());
    // The grid's columns run parameter, container, size, units, preservative, holding time; the
    // size typed as "0,25" is stored as 0.25, as the dump's second row shows.
    m->setRowTexts(0, {"Mercury", "Glass", "0,25", "L", "HCl", "28 days"});
    f.AddBtn->click();
    ASSERT_EQ(m->rowCount(), 2);
    m->setRowTexts(1, {"Arsenic", "HDPE", "500", "mL", "", ""});
    // A click on a header sorts the rows; they are stored in the order shown.
    f.ContainerGrid->sortByHeader(TTAVOContainerForm::ParameterCol);
    // Sorted by parameter, Arsenic is shown first, so it gets ContainerID 1 and Mercury 2: IDs
    // follow the order on screen, not the order of entry, and Arsenic's empty texts become empty
    // fields.
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const QStringList rows = dump("LKP_Containers");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "LKP_Containers: 1|Arsenic|500|mL|HDPE||");
    EXPECT_EQ(rows[1], "LKP_Containers: 2|Mercury|0.25|L|Glass|HCl|28 days");
}

// The added row has a parameter but no size, so OK raises one prompt with the empty text quoted,
// keeps the form open, and leaves both the table and the cache copy taken before the form opened
// as they were.
TEST_F(ContainerFormTest, SizeThatIsNotANumberStopsOkAndNothingChanges)
{
    fillContainers();
    const QStringList before = dump("LKP_Containers");
    const TContainers list = ctx.Lists->Containers;
    TTAVOContainerForm f(ctx);
    f.show();
    f.AddBtn->click();  // a row left without a size
    f.ContainerGrid->model()->setText(3, 0, "Copper");
    f.OkBtn->click();
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompt.records.size(), 1u);
    // The whole message is compared, including the quoted empty size.
    EXPECT_EQ(prompt.records[0].text, "'' is not a valid floating point value");
    EXPECT_EQ(dump("LKP_Containers"), before);
    EXPECT_EQ(ctx.Lists->Containers, list);
    // Cancel stores nothing.
    f.CancelBtn->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(ctx.Lists->Containers, list);
}

// Removing the only row leaves the blank, disabled placeholder, and OK then stores no rows and
// empties the cache; the inner block destroys f before the triggers are added.
TEST_F(ContainerFormTest, RemovingTheOnlyRowSavesAnEmptyTableAndFailedSaveStaysOpen)
{
    fill("LKP_Containers", {"ContainerID", "Parameter", "Volume"}, {{n(1), t("Lead"), 1.0}});
    ASSERT_TRUE(ctx.Lists->LoadContainers());
    {
        TTAVOContainerForm f(ctx);
        f.show();
        f.RemoveBtn->click();
        EXPECT_FALSE(f.ContainerGrid->isEnabled());
        EXPECT_EQ(f.ContainerGrid->model()->text(0, 0), "");
        f.OkBtn->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_TRUE(dump("LKP_Containers").isEmpty());
        EXPECT_TRUE(ctx.Lists->Containers.empty());
    }
    // From here each insert into the table aborts, so the second form's save fails: its one prompt
    // starts with the method name, the form stays open and the cache stays empty.
    refuseWrites("LKP_Containers");
    TTAVOContainerForm g(ctx);
    g.show();
    g.AddBtn->click();
    // Four texts fill only parameter, container, size and units of the first row.
    g.ContainerGrid->model()->setRowTexts(0, {"Tin", "Jar", "1", "L"});
    g.OkBtn->click();
    EXPECT_TRUE(g.isVisible());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LKP_Containers::LoadMain()"));
    EXPECT_TRUE(ctx.Lists->Containers.empty());
}

// ------------------------------------------------------------ equipment

using EquipmentFormTest = test::FormsTest;

// Row 0 has a category but an empty name, row 1 is complete and row 2, made current, is removed.
// Only row 1 is stored, numbered 1, with the table's column order (name, description, category,
// supplier) unlike the grid's (category first).
TEST_F(EquipmentFormTest, RowsWithoutANameAreNotSavedAndSelectModeIsReadOnly)
{
    TTAVOEquipmentForm f(ctx);
    f.show();
    EXPECT_EQ(f.windowTitle(), "Equipment");
    grid::GridModel* m = f.EquipmentGrid->model();
    ASSERT_EQ(m->rowCount(), 1);
    f.AddBtn->click();
    f.AddBtn->click();
    ASSERT_EQ(m->rowCount(), 3);
    m->setRowTexts(0, {"Pumps", "", "no name", "Acme"});
    m->setRowTexts(1, {"Meters", "pH meter", "handheld", "Hanna"});
    f.EquipmentGrid->setCurrentRow(2);
    f.RemoveBtn->click();
    EXPECT_EQ(m->rowCount(), 2);
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dump("LKP_Equipment"), QStringList{"LKP_Equipment: 1|pH meter|handheld|Meters|Hanna"});

    // The second form reads what the first stored; select mode hides Panel2, refuses edits, and a
    // double click on row 0 accepts with that row's cells as the current ones.
    TTAVOEquipmentForm g(ctx);
    g.IsSelectMode = true;
    g.show();
    EXPECT_TRUE(g.Panel2->isHidden());
    EXPECT_FALSE(g.EquipmentGrid->model()->setData(g.EquipmentGrid->model()->index(0, 1), "x"));
    emit g.EquipmentGrid->rowDoubleClicked(0);
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(g.CurrentCell(TTAVOEquipmentForm::NameCol), "pH meter");
    EXPECT_EQ(g.CurrentCell(TTAVOEquipmentForm::DescriptionCol), "handheld");
}

// ------------------------------------------------------------ parameters

class ParametersFormTest : public test::FormsTest {
protected:
    // The IDs 1, 2 and 7 leave a gap, so new rows are numbered after the largest, 7; the group
    // "Empty" has no parameters, and the combo lists Metals, VOC, Empty at indexes 0 to 2.
    void SetUp() override
    {
        FormsTest::SetUp();
        fill("LKP_Parameters", {"ParameterID", "Parameter", "CASRegistryNumber", "Group"},
             {{n(1), t("Lead"), t("7439-92-1"), t("Metals")},
              {n(2), t("Benzene"), t("71-43-2"), t("VOC")},
              {n(7), t("Zinc"), t("7440-66-6"), t("Metals")}});
        fill("LKP_ParameterGroups", {"GroupID", "Group"}, {{n(1), t("Metals")}, {n(2), t("VOC")}, {n(3), t("Empty")}});
        ctx.Lists->LoadParameters();
        ctx.Lists->LoadParameterGroups();
    }
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted too, to run
    // the form's group change as a user's pick would.
    void chooseGroup(TTAVOParametersForm& f, int index)
    {
        f.GroupComboBox->setCurrentIndex(index);
        emit f.GroupComboBox->activated(index);
    }
};

// The form opens on Metals with Lead and Zinc and the ID column hidden. Tin gets 8 and Nickel 9,
// one after the largest; the group left keeps its rows, and OK writes every group, deleting
// Benzene and storing both new rows in Metals.
TEST_F(ParametersFormTest, GroupsAreEditedOneAtATimeAndOkSavesThemAll)
{
    TTAVOParametersForm f(ctx);
    f.show();
    EXPECT_EQ(f.windowTitle(), "Parameters");
    EXPECT_EQ(f.CurrentGroup, "Metals");
    grid::GridModel* m = f.ParameterGrid->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(f.ParameterGrid->table()->isColumnHidden(TTAVOParametersForm::IDCol));

    f.AddBtn->click();
    EXPECT_EQ(m->text(2, TTAVOParametersForm::IDCol), "8");
    m->setText(2, 0, "Tin");
    f.AddBtn->click();  // a second new row gets its own number
    EXPECT_EQ(m->text(3, TTAVOParametersForm::IDCol), "9");
    m->setText(3, 0, "Nickel");

    // Empty has no rows, so the form shows the disabled placeholder; removing Benzene leaves VOC
    // in the same state.
    chooseGroup(f, 2);  // a group without parameters: one blank, disabled row
    EXPECT_EQ(f.CurrentGroup, "Empty");
    EXPECT_FALSE(f.ParameterGrid->isEnabled());
    chooseGroup(f, 1);
    f.RemoveBtn->click();  // VOC's only parameter
    EXPECT_FALSE(f.ParameterGrid->isEnabled());

    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dump("LKP_Parameters"), (QStringList{"LKP_Parameters: 1|Lead|7439-92-1|Metals",
                                                   "LKP_Parameters: 7|Zinc|7440-66-6|Metals",
                                                   "LKP_Parameters: 8|Tin||Metals",
                                                   "LKP_Parameters: 9|Nickel||Metals"}));
}

// The picker is armed before ChangeBtn is clicked, because it opens as a modal dialog during the
// click and is found by polling for the active modal widget. Its first OK, with no group chosen,
// leaves it open; choosing row 1 (VOC) moves Zinc there, after Benzene, and switches the form to
// VOC.
TEST_F(ParametersFormTest, ChangeGroupMovesTheParameterAndKeepsOtherEdits)
{
    TTAVOParametersForm f(ctx);
    f.show();
    f.ParameterGrid->model()->setText(0, 1, "7439-92-1 (edited)");
    f.ParameterGrid->setCurrentRow(1);  // Zinc
    answerNextModal([](QDialog* d) {
        auto* picker = qobject_cast<TTAVOGroupForm*>(d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), "Select Group");
        ASSERT_EQ(picker->GroupListBox->count(), 3);
        picker->OkBtn->click();  // nothing selected: stays open
        EXPECT_TRUE(picker->isVisible());
        picker->GroupListBox->setCurrentRow(1);
        picker->OkBtn->click();
    });
    f.ChangeBtn->click();
    EXPECT_EQ(f.CurrentGroup, "VOC");
    EXPECT_EQ(f.GroupComboBox->currentText(), "VOC");
    grid::GridModel* m = f.ParameterGrid->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->text(1, 0), "Zinc");
    // Back in Metals, the edit of the group left is there.
    chooseGroup(f, 0);
    // Only Lead is left in Metals, and its CAS edit made before the move survives the switch.
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->text(0, TTAVOParametersForm::CASCol), "7439-92-1 (edited)");

    // Cancel: nothing of it reaches the table or the lists.
    const QStringList before = dump("LKP_Parameters");
    // Cancel leaves the table as dumped just before and the cache with Zinc, the third parameter
    // stored, still in Metals.
    f.CancelBtn->click();
    EXPECT_EQ(dump("LKP_Parameters"), before);
    EXPECT_EQ(ctx.Lists->Parameters.size(), 3u);
    EXPECT_EQ(ctx.Lists->Parameters[2].Group, "Metals");
}

// The table's order is Lead 1, Zinc 7, Benzene 2, so Zinc, moved into VOC, keeps its place before
// Benzene.
TEST_F(ParametersFormTest, ChangeGroupKeepsTheMovedParameterAtItsPlaceAndLeavesANewRowAlone)
{
    // Benzene after Zinc in the table: moved, Zinc stands before it in VOC.
    ctx.Database.execute("DELETE FROM LKP_Parameters");
    fill("LKP_Parameters", {"ParameterID", "Parameter", "CASRegistryNumber", "Group"},
         {{n(1), t("Lead"), t(""), t("Metals")}, {n(7), t("Zinc"), t(""), t("Metals")}, {n(2), t("Benzene"), t(""), t("VOC")}});
    TTAVOParametersForm f(ctx);
    f.show();
    grid::GridModel* m = f.ParameterGrid->model();
    // pick arms the next group picker to choose the given row and press OK.
    const auto pick = [this](int groupRow) {
        answerNextModal([groupRow](QDialog* d) {
            auto* picker = qobject_cast<TTAVOGroupForm*>(d);
            ASSERT_NE(picker, nullptr);
            picker->GroupListBox->setCurrentRow(groupRow);
            picker->OkBtn->click();
        });
    };

    // A row added and not stored yet: nothing changes, and what was typed stays.
    f.AddBtn->click();
    // Tin is only in the grid, so Change on it moves nothing and the form stays on Metals with the
    // typed name intact.
    m->setText(2, 0, "Tin");
    pick(1);
    f.ChangeBtn->click();
    EXPECT_EQ(f.CurrentGroup, "Metals");
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->text(2, 0), "Tin");

    // A stored one moves; the typed edits of the group left are kept.
    m->setText(0, 0, "Lead (total)");
    // Lead was renamed before Zinc is moved, and the rename reaches the table at OK beside Zinc's
    // new group and Tin numbered 8.
    f.ParameterGrid->setCurrentRow(1);  // Zinc
    pick(1);
    f.ChangeBtn->click();
    EXPECT_EQ(f.CurrentGroup, "VOC");
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->text(0, 0), "Zinc");
    EXPECT_EQ(m->text(1, 0), "Benzene");
    // OK writes the changes: the stored rows changed in place, the new one added.
    f.OkBtn->click();
    // Rows changed in place keep their IDs and order; the one new row comes last.
    EXPECT_EQ(dump("LKP_Parameters"), (QStringList{"LKP_Parameters: 1|Lead (total)||Metals",
                                                   "LKP_Parameters: 7|Zinc||VOC",
                                                   "LKP_Parameters: 2|Benzene||VOC",
                                                   "LKP_Parameters: 8|Tin||Metals"}));
}

// Select mode hides Add and Change; in VOC the only row is Benzene, which the double click
// returns.
TEST_F(ParametersFormTest, SelectModeHidesEditingAndReturnsTheCurrentParameter)
{
    TTAVOParametersForm f(ctx);
    f.IsSelectMode = true;
    f.show();
    EXPECT_TRUE(f.AddBtn->isHidden());
    EXPECT_TRUE(f.ChangeBtn->isHidden());
    chooseGroup(f, 1);
    emit f.ParameterGrid->rowDoubleClicked(0);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.CurrentCell(TTAVOParametersForm::ParameterCol), "Benzene");
}

// ------------------------------------------------------------ country codes

TEST_F(EquipmentFormTest, CountryCodePickerTakesTheCurrentRowsCode)
{
    // topics is local and captured by reference, so the handler is cleared at the end of the test,
    // before topics goes out of scope.
    std::vector<int> topics;
    setHelpHandler([&topics](int c) { topics.push_back(c); });
    {
        // With no country codes OK has no row to read, so the form stays open with SelectedCode
        // still 0.
        TTAVOCountryCodeForm empty(ctx);
        empty.show();
        empty.OkBtn->click();  // no row to take a code from
        EXPECT_TRUE(empty.isVisible());
        EXPECT_EQ(empty.SelectedCode, 0);
    }
    fill("LKP_CountryCodes", {"Country", "Code"}, {{t("Norway"), n(47)}, {t("Brazil"), n(55)}});
    ctx.Lists->LoadCountryCodes();
    TTAVOCountryCodeForm f(ctx);
    f.show();
    EXPECT_EQ(f.CountryGrid->model()->text(0, 0), "Norway");
    // Sorted by country, Brazil is row 0 and Norway row 1, so the double click on row 1 yields 47:
    // the code is taken from the row as shown, not as stored.
    f.CountryGrid->sortByHeader(0);
    f.CountryGrid->setCurrentRow(1);
    f.HelpBtn->click();
    // HelpBtn hands its topic to the handler exactly once.
    EXPECT_EQ(topics, std::vector<int>{7560});
    emit f.CountryGrid->rowDoubleClicked(1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedCode, 47);
    // An empty function removes the recording handler.
    setHelpHandler({});
}

}  // namespace
