#include "FormsFixture.h"
#include "lists/forms/CompanyForm.h"
#include "lists/forms/PersonnelForm.h"
#include "lists/forms/TypesListForm.h"
#include "platform/gui/grid/GridComboBox.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace tavo;

namespace {

class TypesListFormTest : public test::FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        fill("LKP_RockMineralogy", {"MineralID", "Mineralogy"},
             {{std::int64_t(1), QString("quartz")}, {std::int64_t(2), QString("Biotite")},
              {std::int64_t(3), QString("Feldspar")}});
        ASSERT_TRUE(ctx.Lists->LoadRockMineralogy());
    }
};

TEST_F(TypesListFormTest, PickModeShowsTheListSortedAndTakesTheItemDoubleClicked)
{
    TTAVOTypesListForm f(ctx);
    f.ListKind = 8;
    f.IsEditMode = false;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Rock Mineralogies");
    EXPECT_EQ(f.Items(), (QStringList{"Biotite", "Feldspar", "quartz"}));
    EXPECT_TRUE(f.Panel2->isHidden());
    EXPECT_EQ(f.HelpBtn, nullptr);
    f.OkBtn->click();  // nothing selected: stays open
    EXPECT_TRUE(f.isVisible());
    f.ListBox->setCurrentRow(2);
    emit f.ListBox->itemDoubleClicked(f.ListBox->item(2));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedItem, "quartz");
}

TEST_F(TypesListFormTest, EditModeSavesTheItemsChangedEmptyOnesIncluded)
{
    TTAVOTypesListForm f(ctx);
    f.ListKind = 8;
    f.show();
    EXPECT_FALSE(f.Panel2->isHidden());
    f.ListBox->setCurrentRow(0);
    f.RemoveBtn->click();  // Biotite
    f.AddBtn->click();     // an empty item, left empty
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The others keep their rows and IDs; the new one is numbered after them.
    EXPECT_EQ(dump("LKP_RockMineralogy"),
              (QStringList{"LKP_RockMineralogy: 1|quartz", "LKP_RockMineralogy: 3|Feldspar", "LKP_RockMineralogy: 4|"}));
    EXPECT_EQ(ctx.Lists->RockMineralogy, (TStrings{"quartz", "Feldspar", ""}));
}

TEST_F(TypesListFormTest, CancelStoresNothingAndAFailedSaveStaysOpen)
{
    const QStringList before = dump("LKP_RockMineralogy");
    {
        TTAVOTypesListForm f(ctx);
        f.ListKind = 8;
        f.show();
        f.AddBtn->click();
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_EQ(ctx.Lists->RockMineralogy.size(), 3u);
    }
    refuseWrites("LKP_RockMineralogy");
    TTAVOTypesListForm f(ctx);
    f.ListKind = 8;
    f.show();
    f.ListBox->setCurrentRow(0);
    f.RemoveBtn->click();
    f.OkBtn->click();
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LKP_RockMineralogy::LoadMain()"));
    EXPECT_EQ(dump("LKP_RockMineralogy"), before);
    EXPECT_EQ(ctx.Lists->RockMineralogy.size(), 3u);
}

TEST_F(TypesListFormTest, GroupNamesAndCodesThatNameNoList)
{
    fill("LKP_Parameters", {"ParameterID", "Parameter", "Group"}, {{std::int64_t(1), QString("Lead"), QString("Metals")}});
    fill("LKP_ParameterGroups", {"GroupID", "Group"}, {{std::int64_t(1), QString("Metals")}});
    ctx.Lists->LoadParameters();
    ctx.Lists->LoadParameterGroups();
    TTAVOTypesListForm f(ctx);
    f.ListKind = 17;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Parameter Groups");
    f.ListBox->item(0)->setText("Heavy Metals");
    f.OkBtn->click();
    EXPECT_EQ(dump("LKP_ParameterGroups"), QStringList{"LKP_ParameterGroups: 2|Heavy Metals"});
    EXPECT_EQ(ctx.Lists->Parameters[0].Group, "Metals");  // the parameters keep their group name

    TTAVOTypesListForm none(ctx);
    none.ListKind = 3;
    none.show();
    EXPECT_EQ(none.windowTitle(), "Types");
    EXPECT_EQ(none.ListBox->count(), 0);
    none.OkBtn->click();
    EXPECT_EQ(none.result(), QDialog::Accepted);

    // Guests pick; they do not edit.
    ctx.AccessLevel = 3;
    TTAVOTypesListForm guest(ctx);
    guest.ListKind = 8;
    guest.show();
    EXPECT_FALSE(guest.IsEditMode);
    EXPECT_TRUE(guest.Panel2->isHidden());
}

// Pictures of two dialogs for a look at their layout (TAVO_SCREENSHOTS=folder).
TEST_F(TypesListFormTest, Screenshots)
{
    const QByteArray folder = qgetenv("TAVO_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set TAVO_SCREENSHOTS to a folder";
    fill("LKP_Personnel", {"PersonnelID", "Username", "Type", "FirstName", "LastName", "Title"},
         {{std::int64_t(1), QString("kim"), std::int64_t(2), QString("Kim"), QString("Field"), QString("Sampler")}});
    fill("LKP_Laboratories", {"LabID", "CompanyName", "City"}, {{std::int64_t(2), QString("Acme Labs"), QString("Leeds")}});
    ctx.Lists->LoadAll();
    TTAVOPersonnelForm p(ctx);
    p.IsEditMode = true;
    p.show();
    p.PersonnelComboBox->setCurrentIndex(0);
    emit p.PersonnelComboBox->activated(0);
    EXPECT_TRUE(p.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("personnel.png")));
    TTAVOCompanyForm c(ctx);
    c.IsEditMode = true;
    c.show();
    c.CompanyComboBox->setCurrentIndex(0);
    emit c.CompanyComboBox->activated(0);
    EXPECT_TRUE(c.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("company.png")));
}

}  // namespace
