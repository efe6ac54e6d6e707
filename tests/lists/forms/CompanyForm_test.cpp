/*
 * Drives the company dialog against a database seeded with two laboratories and two country codes.
 * It covers editing, adding and OK, removal with Cancel, view mode with a preset name, guest
 * access, a refused write, and the country-code picker plus help and OK keys. The tests rely on
 * the dialog working on its own copy of the companies: the shared cache and the table change only
 * after a successful OK.
 */
#include "FormsFixture.h"
#include "lists/forms/CompanyForm.h"
#include "lists/forms/CountryCodeForm.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavo;

namespace {

class CompanyFormTest : public test::FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // Seeds laboratory IDs 4 and 7, so a newly added company is numbered 8.
        fill("LKP_Laboratories", {"LabID", "CompanyName", "City", "CountryCode"},
             {{std::int64_t(4), QString("North Lab"), QString("Oslo"), std::int64_t(47)},
              {std::int64_t(7), QString("Acme Labs"), QString("Leeds"), std::int64_t(44)}});
        fill("LKP_CountryCodes", {"Country", "Code"},
             {{QString("Norway"), std::int64_t(47)}, {QString("Canada"), std::int64_t(1)}});
        // The cache is loaded before each dialog is built. Clearing the prompt means later
        // assertions see only messages raised by the test itself.
        ctx.Lists->LoadAll();
        prompt.clear();
    }
    // setCurrentIndex alone does not emit activated, which the dialog listens for, so the signal
    // is emitted by hand to act like a user choosing a row.
    void choose(TTAVOCompanyForm& f, int index)
    {
        f.CompanyComboBox->setCurrentIndex(index);
        emit f.CompanyComboBox->activated(index);
    }
};

TEST_F(CompanyFormTest, EditAddAndOkWritesTheCompaniesChangedAndAdded)
{
    TTAVOCompanyForm f(ctx);
    f.CompanyMode = 0;
    f.IsEditMode = true;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Laboriatories");
    // In edit mode the detail panel stays hidden until a company is chosen.
    EXPECT_TRUE(f.CompanyPanel->isHidden());
    EXPECT_EQ(f.CompanyComboBox->currentText(), "");
    ASSERT_EQ(f.CompanyComboBox->count(), 2);
    // Column 1 of the combo's grid holds the city.
    EXPECT_EQ(f.CompanyComboBox->cell(1, 1), "Leeds");

    choose(f, 0);
    EXPECT_FALSE(f.CompanyPanel->isHidden());
    EXPECT_EQ(f.IDEdit->text(), "4");
    EXPECT_EQ(f.CompanyComboBox->currentText(), "North Lab, Oslo");
    EXPECT_TRUE(f.IDEdit->isReadOnly());
    EXPECT_TRUE(f.CountryCodeEdit->isReadOnly());
    f.CityEdit->setText("Bergen");

    // Add stores the company shown (in the dialog's own list: the cache is
    // read again at OK), then numbers the new one after the largest.
    f.AddBtn->click();
    // Add has not touched the shared cache; the first company still reads Oslo there.
    EXPECT_EQ(ctx.Lists->Laboratories[0].City, "Oslo");
    // The new company gets the largest ID plus one: 7 becomes 8.
    EXPECT_EQ(f.IDEdit->text(), "8");
    EXPECT_TRUE(f.CompanyEdit->text().isEmpty());
    f.CompanyEdit->setText("bog Lab");
    // A second Add stores the first new company before numbering the next.
    f.AddBtn->click();
    EXPECT_EQ(f.IDEdit->text(), "9");
    f.CompanyEdit->setText("Zed Lab");

    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    // The stored rows keep their places; the new ones follow in the order
    // the dialog sorted them (ordinal: lower case after).
    const QStringList rows = dump("LKP_Laboratories");
    ASSERT_EQ(rows.size(), 4);
    // The city changed before Add is saved with the first company.
    EXPECT_TRUE(rows[0].startsWith("LKP_Laboratories: 4|North Lab|"));
    EXPECT_TRUE(rows[0].contains("|Bergen|"));
    EXPECT_TRUE(rows[1].startsWith("LKP_Laboratories: 7|Acme Labs|"));
    // Zed Lab is written before bog Lab despite its higher ID, because the ordinal sort puts
    // capitals first.
    EXPECT_TRUE(rows[2].startsWith("LKP_Laboratories: 9|Zed Lab|"));
    EXPECT_TRUE(rows[3].startsWith("LKP_Laboratories: 8|bog Lab|"));
    EXPECT_TRUE(prompt.records.empty());
    // The cache is what is stored.
    ASSERT_EQ(ctx.Lists->Laboratories.size(), 4u);
    EXPECT_EQ(ctx.Lists->Laboratories[0].City, "Bergen");
    EXPECT_EQ(ctx.Lists->Laboratories[3].CompanyName, "bog Lab");
}

TEST_F(CompanyFormTest, RemoveAndCancelLeaveTheTableAsItWas)
{
    const QStringList before = dump("LKP_Laboratories");
    TTAVOCompanyForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 0);
    // Remove hides the panel and drops the company from the combo, leaving one entry.
    f.RemoveBtn->click();
    EXPECT_TRUE(f.CompanyPanel->isHidden());
    EXPECT_EQ(f.CompanyComboBox->count(), 1);
    EXPECT_EQ(ctx.Lists->Laboratories.size(), 2u);  // the dialog's own list changed only
    // Esc runs Cancel: nothing is written.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(ctx.Lists->Laboratories.size(), 2u);
    EXPECT_EQ(dump("LKP_Laboratories"), before);
}

TEST_F(CompanyFormTest, ViewModeShowsThePresetCompanyReadOnlyAndWritesNothing)
{
    const QStringList before = dump("LKP_Laboratories");
    TTAVOCompanyForm f(ctx);
    f.CompanyMode = 0;
    // Without IsEditMode the preset name picks the matching company and shows it read-only.
    f.PresetName = "Acme Labs";
    f.show();
    EXPECT_FALSE(f.CompanyPanel->isHidden());
    EXPECT_TRUE(f.TopPanel->isHidden());
    EXPECT_TRUE(f.SelectCodeBtn->isHidden());
    EXPECT_EQ(f.CityEdit->text(), "Leeds");
    EXPECT_EQ(f.CountryCodeEdit->text(), "44");
    EXPECT_TRUE(f.CompanyEdit->isReadOnly());
    // Read-only edits get this fixed background colour.
    EXPECT_EQ(f.CompanyEdit->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE1));
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dump("LKP_Laboratories"), before);

    // A name that differs in case selects nothing; the name alone is shown.
    TTAVOCompanyForm g(ctx);
    // Matching is case-sensitive, so no company is chosen and the city stays empty.
    g.PresetName = "acme labs";
    g.show();
    EXPECT_EQ(g.CompanyEdit->text(), "acme labs");
    EXPECT_TRUE(g.CityEdit->text().isEmpty());
}

TEST_F(CompanyFormTest, GuestsOpenEditModeAsAView)
{
    // Access level 3 turns edit mode off when the dialog is shown and hides Add.
    ctx.AccessLevel = 3;
    TTAVOCompanyForm f(ctx);
    f.IsEditMode = true;
    f.PresetName = "North Lab";
    f.show();
    EXPECT_FALSE(f.IsEditMode);
    EXPECT_TRUE(f.AddBtn->isHidden());
    EXPECT_TRUE(f.CompanyEdit->isReadOnly());
}

TEST_F(CompanyFormTest, FailedSaveKeepsTheDialogOpenAndUnsaved)
{
    // Writes to the table are refused, so saving at OK fails.
    refuseWrites("LKP_Laboratories");
    const QStringList before = dump("LKP_Laboratories");
    TTAVOCompanyForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    f.ContactEdit->setText("Pat");
    f.OkBtn->click();
    // A failed save keeps the dialog open, shows exactly one error with this caption, and leaves
    // the table untouched. Cancel then leaves the cache unchanged as well.
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LKP_Laboratories::LoadMain()"));
    EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
    EXPECT_EQ(dump("LKP_Laboratories"), before);
    f.CancelBtn->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(ctx.Lists->Laboratories[1].ContactName.isEmpty());
}

TEST_F(CompanyFormTest, CountryCodeComesFromThePickerAndKeysReachHelpAndOk)
{
    std::vector<int> topics;
    // Help requests are captured as topic numbers instead of opening help.
    setHelpHandler([&topics](int n) { topics.push_back(n); });
    TTAVOCompanyForm f(ctx);
    f.IsEditMode = true;
    // AddNewCompany starts a new company carrying the preset name, numbered 8.
    f.AddNewCompany = true;
    f.PresetName = "New Lab";
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.CompanyEdit->text(), "New Lab");
    EXPECT_EQ(f.IDEdit->text(), "8");

    // Answers the modal picker opened by the button. Grid row 1 is Canada, whose code 1 is copied
    // back into the field.
    answerNextModal([](QDialog* d) {
        auto* picker = qobject_cast<TTAVOCountryCodeForm*>(d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), "Select Country Code");
        picker->CountryGrid->setCurrentRow(1);
        picker->OkBtn->click();
    });
    f.SelectCodeBtn->click();
    EXPECT_EQ(f.CountryCodeEdit->text(), "1");

    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Both F1 and the Help button request the same topic.
    QTest::keyClick(&f, Qt::Key_F1);
    f.HelpBtn->click();
    EXPECT_EQ(topics, (std::vector<int>{124, 124}));
    // Ctrl+Return accepts the dialog like OK, saving the new company exactly once.
    QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(ctx.Lists->Laboratories.size(), 3u);
    EXPECT_EQ(dump("LKP_Laboratories").join('\n').count("|New Lab|"), 1);
    // The handler is reset so later tests do not push into this test's vector.
    setHelpHandler({});
}

}  // namespace
