#include "FormsFixture.h"
#include "app/AccessLevels.h"
#include "app/Login.h"
#include "lists/forms/CountryCodeForm.h"
#include "lists/forms/PersonnelForm.h"
#include "platform/gui/ScreenFit.h"
#include "platform/ui/Help.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace tavo;

namespace {

class PersonnelFormTest : public test::FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        hash = hashPassword("old-pw");
        fill("LKP_Personnel", {"PersonnelID", "Username", "Password", "Type", "FirstName", "LastName", "Notes"},
             {{std::int64_t(1), QString("admin"), hash, std::int64_t(0), QString("Ada"), QString("Admin"),
               QString("first\r\nsecond\r\n")},
              {std::int64_t(5), QString("kim"), hashPassword("kim-pw"), std::int64_t(2), QString("Kim"),
               QString("Field"), QString()}});
        ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    }
    void choose(TTAVOPersonnelForm& f, int index)
    {
        f.PersonnelComboBox->setCurrentIndex(index);
        emit f.PersonnelComboBox->activated(index);
    }
    QString storedPassword(int id)
    {
        db::Statement st = ctx.Database.prepare("SELECT \"Password\" FROM \"LKP_Personnel\" WHERE \"PersonnelID\" = ?1");
        st.bind(1, id);
        return st.step() ? st.text(0) : QString();
    }
    QString hash;
};

TEST_F(PersonnelFormTest, PasswordIsNeverShownTypedOneIsStoredAsHashEmptyKeepsIt)
{
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Personnel");
    EXPECT_TRUE(f.PersonnelPanel->isHidden());
    EXPECT_EQ(f.PersonnelComboBox->itemText(1), "Kim Field");
    // The levels read as the access rights' level list reads them.
    QStringList types;
    for (int i = 0; i < f.TypeCombo->count(); ++i) types << f.TypeCombo->itemText(i);
    EXPECT_EQ(types, accessLevelNames());
    EXPECT_EQ(types.last(), "Guest User");

    choose(f, 0);
    EXPECT_EQ(f.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.PasswordEdit->text().isEmpty());
    EXPECT_EQ(f.UsernameEdit->text(), "admin");
    EXPECT_EQ(f.NotesMemo->toPlainText(), "first\nsecond");
    EXPECT_EQ(f.SelectedPersonnelID, 1);

    // Kim gets a new password; the administrator's title changes only.
    f.TitleEdit->setText("Lead");
    choose(f, 1);
    EXPECT_TRUE(f.PasswordEdit->text().isEmpty());
    f.PasswordEdit->setText("new secret");
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);

    EXPECT_EQ(storedPassword(1), hash);  // left empty: the hash kept
    const QString kim = storedPassword(5);
    EXPECT_NE(kim, "new secret");
    EXPECT_TRUE(verifyPassword(kim, "new secret"));
    EXPECT_FALSE(dump("LKP_Personnel").join('\n').contains("new secret"));
    EXPECT_TRUE(dump("LKP_Personnel")[0].contains("|Lead|"));
    EXPECT_TRUE(dump("LKP_Personnel")[0].contains("first\r\nsecond\r\n"));

    // Reopened, the new password is not shown either.
    TTAVOPersonnelForm g(ctx);
    g.IsEditMode = true;
    g.show();
    g.PersonnelComboBox->setCurrentIndex(1);
    emit g.PersonnelComboBox->activated(1);
    EXPECT_TRUE(g.PasswordEdit->text().isEmpty());
    g.CancelBtn->click();
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(PersonnelFormTest, AddStoresTheShownPersonAndNumbersAfterTheLargest)
{
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    f.AddBtn->click();
    EXPECT_EQ(f.SelectedPersonnelID, 6);
    EXPECT_EQ(f.TypeCombo->currentIndex(), 2);
    EXPECT_TRUE(f.CountryCodeEdit->text().isEmpty());
    f.LastNameEdit->setText("Ng");
    f.UsernameEdit->setText("ng");
    // The new person is stored before the next one gets a number.
    f.AddBtn->click();
    EXPECT_EQ(f.SelectedPersonnelID, 7);
    EXPECT_EQ(f.PersonnelComboBox->itemText(2), "Ng");  // no blank for the missing first name
    // Both names empty: not stored, no message.
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const QStringList rows = dump("LKP_Personnel");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[2].startsWith("LKP_Personnel: 6|ng|"));
    // No password given: the new person cannot log in.
    EXPECT_FALSE(matchLogin(ctx.Lists->Personnel, "ng", "").has_value());
    EXPECT_TRUE(prompt.records.empty());
}

// A new person's ID goes past every ID that a record names: a station of a
// project file from the office restricted to person 6, who is not on file
// here, is never opened to the person added next.
TEST_F(PersonnelFormTest, AddGivesAnIDThatNoRecordNames)
{
    ctx.Prefs.Database = dir.path();
    const QString file = test::makeListedProject(ctx.Database, dir.path(), "P9", "North");
    ASSERT_FALSE(file.isEmpty());
    {
        db::Connection project;
        project.open(file);
        project.execute("INSERT INTO TA_StationAccessRights (StationID, Restricted, RestrictionType) VALUES "
                        "('9_1', 1, 'Personnel')");
        project.execute("INSERT INTO TA_StationAccessPersonnel (StationID, ID) VALUES ('9_1', 6)");
    }
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    f.AddBtn->click();
    EXPECT_EQ(f.SelectedPersonnelID, 7);
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(PersonnelFormTest, RemoveThenCancelReadsTheListAgain)
{
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    f.RemoveBtn->click();
    EXPECT_TRUE(f.PersonnelPanel->isHidden());
    EXPECT_EQ(f.PersonnelComboBox->count(), 1);
    EXPECT_EQ(f.PersonnelComboBox->itemText(0), "Ada Admin");
    const QStringList before = dump("LKP_Personnel");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(ctx.Lists->Personnel.size(), 2u);
    EXPECT_EQ(dump("LKP_Personnel"), before);
}

// The dialog closes up again when the person's panel goes (Remove, or no
// person chosen): no empty area is left where the panel was.
TEST_F(PersonnelFormTest, TheDialogClosesUpWhenThePanelGoes)
{
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    QApplication::processEvents();
    const int closedHeight = f.height();
    const struct {
        const char* what;
        int person;
        std::function<void()> hide;
    } cases[] = {
        {"no person chosen", 0, [&] { choose(f, -1); }},
        {"remove", 1, [&] { f.RemoveBtn->click(); }},
    };
    for (const auto& c : cases) {
        choose(f, c.person);
        QApplication::processEvents();
        ASSERT_GT(f.height(), closedHeight + 100) << c.what;
        c.hide();
        QApplication::processEvents();
        EXPECT_TRUE(f.PersonnelPanel->isHidden()) << c.what;
        EXPECT_EQ(f.height(), closedHeight) << c.what;
        EXPECT_TRUE(prompt.records.empty()) << c.what;
    }
    f.reject();
}

TEST_F(PersonnelFormTest, OnlyAnAdministratorChangesThePersonnel)
{
    for (int level : {1, 2, 3}) {
        ctx.AccessLevel = level;
        const QStringList before = dump("LKP_Personnel");
        TTAVOPersonnelForm f(ctx);
        f.IsEditMode = true;
        f.show();
        EXPECT_FALSE(f.canEdit());
        EXPECT_TRUE(f.AddBtn->isHidden());
        EXPECT_TRUE(f.RemoveBtn->isHidden());
        choose(f, 1);
        EXPECT_TRUE(f.FirstNameEdit->isReadOnly());
        EXPECT_TRUE(f.PasswordEdit->isReadOnly());
        EXPECT_FALSE(f.TypeCombo->isEnabled());
        f.OkBtn->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(dump("LKP_Personnel"), before) << level;
    }
}

TEST_F(PersonnelFormTest, PickModeReturnsTheIdAndNamesOnly)
{
    TTAVOPersonnelForm f(ctx);
    f.SelectedPersonnelID = 5;
    f.show();
    EXPECT_EQ(f.OkBtn->text(), "Select");
    EXPECT_FALSE(f.PersonnelPanel->isHidden());
    EXPECT_EQ(f.FirstNameEdit->text(), "Kim");
    EXPECT_TRUE(f.PasswordEdit->text().isEmpty());
    EXPECT_EQ(f.LastNameEdit->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_TRUE(f.AddBtn->isHidden());
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedPersonnelID, 5);
    EXPECT_EQ(f.LastNameEdit->text(), "Field");

    // -1: nothing shown until a person is chosen; OK then gives -1 and no names.
    TTAVOPersonnelForm g(ctx);
    g.show();
    EXPECT_TRUE(g.PersonnelPanel->isHidden());
    g.OkBtn->click();
    EXPECT_EQ(g.SelectedPersonnelID, -1);
    EXPECT_TRUE(g.FirstNameEdit->text().isEmpty());
}

TEST_F(PersonnelFormTest, TheCountryCodeIsPickedInPickModeToo)
{
    TTAVOPersonnelForm f(ctx);
    f.SelectedPersonnelID = 5;
    f.show();
    ASSERT_TRUE(f.SelectCodeBtn->isEnabled());
    QTimer::singleShot(0, [] {
        if (auto* picker = qobject_cast<TTAVOCountryCodeForm*>(QApplication::activeModalWidget())) {
            picker->SelectedCode = 44;
            picker->done(QDialog::Accepted);
        }
    });
    f.SelectCodeBtn->click();
    EXPECT_EQ(f.CountryCodeEdit->text(), "44");
}

TEST_F(PersonnelFormTest, NotesLeftAsTheyWereKeepTheirLineEndsAndEditedOnesEndEachLineInCrLf)
{
    ctx.Database.execute("UPDATE LKP_Personnel SET Notes = ?1 WHERE PersonnelID = 5", {QString("one\ntwo\rthree")});
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    EXPECT_EQ(f.NotesMemo->toPlainText(), "one\ntwo\nthree");
    f.TitleEdit->setText("Driller");  // the notes stay as they were
    choose(f, 0);
    f.NotesMemo->setPlainText("first\nsecond\n\nlast");
    f.OkBtn->click();
    ASSERT_EQ(f.result(), QDialog::Accepted);
    auto notes = [this](int id) {
        db::Statement st = ctx.Database.prepare("SELECT Notes FROM LKP_Personnel WHERE PersonnelID = ?1");
        st.bind(1, id);
        return st.step() ? st.text(0) : QString();
    };
    EXPECT_EQ(notes(5), "one\ntwo\rthree");
    EXPECT_EQ(notes(1), "first\r\nsecond\r\n\r\nlast\r\n");
}

TEST_F(PersonnelFormTest, FailedSaveKeepsTheDialogOpenAndTheTableAsItWas)
{
    refuseWrites("LKP_Personnel");
    const QStringList before = dump("LKP_Personnel");
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    f.PasswordEdit->setText("changed");
    f.OkBtn->click();
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LKP_Personnel::LoadMain()"));
    EXPECT_EQ(dump("LKP_Personnel"), before);
    f.CancelBtn->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(PersonnelFormTest, PhoneFieldsTakeDigitsDashAndSpaceAndHelpIs83)
{
    std::vector<int> topics;
    setHelpHandler([&topics](int n) { topics.push_back(n); });
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    f.AddBtn->click();
    QTest::keyClicks(f.PhoneEdit, "+1 (555) 12-3a");
    EXPECT_EQ(f.PhoneEdit->text(), "1 555 12-3");
    QTest::keyClick(f.PhoneEdit, Qt::Key_Backspace);
    EXPECT_EQ(f.PhoneEdit->text(), "1 555 12-3");
    f.PhoneEdit->setCursorPosition(0);
    QTest::keyClick(f.PhoneEdit, Qt::Key_Delete);
    EXPECT_EQ(f.PhoneEdit->text(), " 555 12-3");
    QTest::keyClicks(f.CellEdit, "x9");
    EXPECT_EQ(f.CellEdit->text(), "9");
    f.HelpBtn->click();
    EXPECT_EQ(topics, std::vector<int>{83});
    setHelpHandler({});
}

// Nobody could log in to manage the program without an administrator: the
// last one can be neither removed nor given another level.
TEST_F(PersonnelFormTest, TheLastAdministratorStays)
{
    const QStringList before = dump("LKP_Personnel");
    {
        TTAVOPersonnelForm f(ctx);
        f.IsEditMode = true;
        f.show();
        choose(f, 0);
        f.RemoveBtn->click();
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_TRUE(prompt.last()->text.startsWith("The last administrator cannot be removed"));
        EXPECT_EQ(f.PersonnelComboBox->count(), 2);

        prompt.clear();
        f.TypeCombo->setCurrentIndex(int(AccessLevel::PowerUser));
        f.OkBtn->click();
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_TRUE(prompt.last()->text.startsWith("The last administrator cannot be removed"));
        EXPECT_TRUE(f.isVisible());  // still open, nothing saved
        EXPECT_EQ(dump("LKP_Personnel"), before);
        f.reject();
    }
    // With a second administrator the first may go.
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    prompt.clear();
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    f.TypeCombo->setCurrentIndex(int(AccessLevel::Administrator));
    choose(f, 0);
    f.RemoveBtn->click();
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(ctx.Lists->Personnel.size(), 1u);
}

// An administrator who only looks at a person whose stored level is not one
// the list offers keeps that level; pasted phone text is filtered as typed.
TEST_F(PersonnelFormTest, ViewingKeepsAnUnknownLevelAndPastedPhoneTextIsFiltered)
{
    ctx.Database.execute("UPDATE LKP_Personnel SET Type = 7 WHERE PersonnelID = 5");
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    choose(f, 1);
    EXPECT_EQ(f.TypeCombo->currentIndex(), -1);

    QApplication::clipboard()->setText("+44 (20) 7946-0958x");
    f.PhoneEdit->clear();
    f.PhoneEdit->setFocus();
    f.PhoneEdit->paste();  // as the context menu's Paste does
    EXPECT_EQ(f.PhoneEdit->text(), "44 20 7946-0958");

    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    auto type = ctx.Database.scalar("SELECT Type FROM LKP_Personnel WHERE PersonnelID = 5");
    ASSERT_TRUE(type);
    EXPECT_EQ(std::get<std::int64_t>(*type), 7);
}

// A user name is one person's login: a second person cannot be given one that
// another has (compared exactly, as the login does), and people who already
// share one, as stored or imported, keep it and log in as before, while the
// editor names them so that an administrator can mend it.
TEST_F(PersonnelFormTest, AUserNameIsOnePersonsAndSharedOnesAreNamed)
{
    ctx.Database.execute("UPDATE LKP_Personnel SET Type = 1, FirstName = 'Pat', LastName = 'Power', "
                         "Username = 'power1' WHERE PersonnelID = 5");
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    const QStringList before = dump("LKP_Personnel");
    {
        TTAVOPersonnelForm f(ctx);
        f.IsEditMode = true;
        f.show();
        EXPECT_TRUE(f.SharedUsernamesLabel->isHidden());
        f.AddBtn->click();
        f.FirstNameEdit->setText("Pat");
        f.LastNameEdit->setText("Power");
        f.UsernameEdit->setText("power1");
        f.PasswordEdit->setText("other-pw");
        f.OkBtn->click();
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, "The user name \"power1\" is already Pat Power's. Each person logs in with "
                                          "a user name of their own: choose another one.");
        EXPECT_TRUE(f.isVisible());  // still open, the typed fields as they were
        EXPECT_EQ(f.UsernameEdit->text(), "power1");
        EXPECT_EQ(ctx.Lists->Personnel.size(), 2u);
        EXPECT_EQ(dump("LKP_Personnel"), before);

        // Neither choosing another person nor Add lets the clash through.
        prompt.clear();
        choose(f, 0);
        EXPECT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(f.PersonnelComboBox->currentIndex(), -1);
        EXPECT_EQ(f.FirstNameEdit->text(), "Pat");
        prompt.clear();
        f.AddBtn->click();
        EXPECT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(f.UsernameEdit->text(), "power1");

        // An existing person renamed onto another's user name is refused too.
        prompt.clear();
        f.UsernameEdit->setText("POWER1");  // another login: letter case counts
        f.OkBtn->click();
        EXPECT_TRUE(prompt.records.empty());
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    ASSERT_EQ(ctx.Lists->Personnel.size(), 3u);
    EXPECT_EQ(ctx.Lists->Personnel[2].Username, "POWER1");
    {
        prompt.clear();
        TTAVOPersonnelForm f(ctx);
        f.IsEditMode = true;
        f.show();
        choose(f, 0);
        f.UsernameEdit->setText("power1");
        choose(f, 1);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.startsWith("The user name \"power1\" is already Pat Power's."));
        EXPECT_EQ(f.PersonnelComboBox->currentIndex(), 0);
        EXPECT_EQ(f.SelectedPersonnelID, 1);
        f.reject();
    }

    // A list stored with a shared user name: both still log in, each at its
    // own level; the editor names them, and each keeps the name until it is
    // given another.
    ctx.Database.execute("UPDATE LKP_Personnel SET Username = 'power1', Type = 2 WHERE PersonnelID = 6");
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    const auto first = matchLogin(ctx.Lists->Personnel, "power1", "kim-pw");
    const auto second = matchLogin(ctx.Lists->Personnel, "power1", "other-pw");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->AccessLevel, 1);
    EXPECT_EQ(second->AccessLevel, 2);
    prompt.clear();
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    EXPECT_FALSE(f.SharedUsernamesLabel->isHidden());
    EXPECT_EQ(f.SharedUsernamesLabel->text(), "Several people have the same user name: \"power1\" (Pat Power, Pat "
                                              "Power). Give each of them a user name of their own.");
    choose(f, 1);
    f.TitleEdit->setText("Driller");
    choose(f, 2);  // stored with its shared name, unasked
    EXPECT_TRUE(prompt.records.empty());
    f.UsernameEdit->setText("power2");
    choose(f, 0);
    EXPECT_TRUE(f.SharedUsernamesLabel->isHidden());
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.records.empty());
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    EXPECT_EQ(ctx.Lists->Personnel[2].Username, "power2");
}

}  // namespace

// A user name typed with blanks around it is stored without them and logs in;
// one of blanks only is refused with the dialog left open; a name stored with
// blanks before stays as it was while nobody changes it.
TEST_F(PersonnelFormTest, BlanksAroundAUserNameAreTakenOffAndBlanksAloneAreRefused)
{
    ctx.Database.execute("UPDATE LKP_Personnel SET Username = ' kim ' WHERE PersonnelID = 5");
    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    f.AddBtn->click();
    f.FirstNameEdit->setText("Pat");
    f.LastNameEdit->setText("Power");
    f.UsernameEdit->setText("   ");
    f.PasswordEdit->setText("pat-pw");
    f.OkBtn->click();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("A user name cannot be made of blanks only"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ctx.Lists->Personnel.size(), 2u);

    prompt.clear();
    f.UsernameEdit->setText(" power1 ");
    choose(f, 1);  // Kim, shown and left as stored
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(f.UsernameEdit->text(), " kim ");
    f.TitleEdit->setText("Sampler");
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.records.empty());

    ASSERT_TRUE(ctx.Lists->LoadPersonnel());
    ASSERT_EQ(ctx.Lists->Personnel.size(), 3u);
    EXPECT_EQ(ctx.Lists->Personnel[1].Username, " kim ");
    EXPECT_EQ(ctx.Lists->Personnel[2].Username, "power1");
    EXPECT_TRUE(matchLogin(ctx.Lists->Personnel, "power1", "pat-pw").has_value());
}

// Without a window manager nothing keeps a dialog on the screen: the dialog
// placed low grows when a person's panel shows, and is brought back inside
// the available area with OK and Cancel in view.
TEST_F(PersonnelFormTest, TheDialogStaysOnTheScreenWhenItGrows)
{
    fitDialogsToScreen(QApplication::instance());
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    QApplication::processEvents();
    const QRect area = f.screen()->availableGeometry();
    f.move(area.left() + 10, area.bottom() - f.frameGeometry().height() - 10);
    QApplication::processEvents();
    const int closedHeight = f.height();
    choose(f, 0);
    QApplication::processEvents();
    ASSERT_GT(f.height(), closedHeight + 100) << "the panel makes the dialog grow";
    EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().top() << ".." << f.frameGeometry().bottom();
    for (QPushButton* b : {f.OkBtn, f.CancelBtn}) {
        const QRect shown(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(area.contains(shown)) << b->text().toStdString();
    }
    f.reject();
}
