// Every dialog with an OK button confirms with Ctrl+Return as OK does, and
// every dialog with help opens its topic with F1.

#include "app/AppContext.h"
#include "app/forms/AboutBox.h"
#include "app/forms/LoginForm.h"
#include "app/forms/PreferencesForm.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/sample/forms/AddLabAnalysisForm.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/TaskForm.h"
#include "exchange/forms/ExportProjectForm.h"
#include "exchange/forms/ProjectConflictForm.h"
#include "lists/TAVOLists.h"
#include "lists/forms/CompanyForm.h"
#include "lists/forms/ContainerForm.h"
#include "lists/forms/CountryCodeForm.h"
#include "lists/forms/EquipmentForm.h"
#include "lists/forms/GroupForm.h"
#include "lists/forms/ParametersForm.h"
#include "lists/forms/PersonnelForm.h"
#include "lists/forms/TypesListForm.h"
#include "platform/gui/DialogKeys.h"
#include "support/EditorKeys.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/InfoForm.h"
#include "workspace/forms/NewProjectForm.h"
#include "workspace/forms/RecordPickerForm.h"
#include "workspace/forms/SelectBoreholeForm.h"
#include "workspace/forms/SelectProjectForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavo;

namespace {

// Builds one AppContext per test with main and project databases in a temporary directory, lists,
// a schedule, an open project and a logged-in person, so forms that take a context can be
// constructed. SetUpTestSuite creates the application once for the whole suite.
class DialogKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        // Lists and schedule read ctx.Database, so they are built only after it is opened;
        // likewise the header's ProjectID is set before the project is made from it.
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 0;
    }

    // Looks only at actions attached to the widget itself, not at its children, and a disabled
    // action counts as absent.
    static bool hasKey(const QWidget& w, const QKeySequence& key)
    {
        for (const QAction* a : w.actions())
            if (a->isEnabled() && a->shortcuts().contains(key)) return true;
        return false;
    }

    // Members are destroyed in reverse order, so ctx and its open databases go before dir deletes
    // its files, and home goes last.
    test::TempHome home;
    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
};

// An empty okButton means only the presence of the Ctrl+Return and Ctrl+Enter actions is checked
// for that dialog; hasHelp defaults to true.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(AppContext&)> make;
    // The button Ctrl+Return presses, where the keys are the button's.
    std::function<QPushButton*(QDialog&)> okButton;
    bool hasHelp = true;
};

template <class D>
QPushButton* okOf(QDialog& d)
{
    // An unchecked cast: it must be paired with the make that built a D, or the result is
    // undefined.
    return static_cast<D&>(d).OkBtn;
}

TEST_F(DialogKeysTest, EveryDialogWithOkTakesCtrlReturnAndEveryDialogWithHelpF1)
{
    // Each case builds a fresh dialog; the record picker has no F1, and its button is the first
    // QPushButton found in it.
    const DialogCase cases[] = {
        {"chain of custody", [](AppContext&) { return std::make_unique<TTAVOCOCForm>(); },
         [](QDialog& d) { return static_cast<TTAVOCOCForm&>(d).PrintBtn; }},
        {"labels", [](AppContext&) { return std::make_unique<TTAVOLabelForm>(); },
         [](QDialog& d) { return static_cast<TTAVOLabelForm&>(d).PrintBtn; }},
        {"add analysis", [](AppContext& c) { return std::make_unique<TTAVOAddLabAnalysisForm>(c); },
         okOf<TTAVOAddLabAnalysisForm>},
        {"open sample", [](AppContext& c) { return std::make_unique<TTAVOOpenSampleForm>(c); },
         okOf<TTAVOOpenSampleForm>},
        {"open station", [](AppContext& c) { return std::make_unique<TTAVOOpenStationForm>(c); },
         okOf<TTAVOOpenStationForm>},
        {"filter entry", [](AppContext&) { return std::make_unique<TFilterEntryForm>(); }, okOf<TFilterEntryForm>},
        {"record picker",
         [](AppContext& c) { return std::make_unique<TRecordPickerForm>(c, kListStations, "Stations"); },
         [](QDialog& d) { return d.findChild<QPushButton*>(); }, false},
        {"populate", [](AppContext& c) { return std::make_unique<TTAVOPopulateForm>(c); }, nullptr},
        {"project conflict", [](AppContext&) { return std::make_unique<TProjectConflictForm>(std::vector<TAVO_Project>{}); },
         nullptr},
        {"login", [](AppContext&) { return std::make_unique<TLoginForm>(); }, nullptr},
        {"preferences", [](AppContext&) { return std::make_unique<TPreferencesForm>(); }, nullptr},
        {"select borehole", [](AppContext& c) { return std::make_unique<TSelectBoreholeForm>(c); }, nullptr},
        {"new project", [](AppContext& c) { return std::make_unique<TNewProjectForm>(c); }, nullptr},
        {"select project", [](AppContext& c) { return std::make_unique<TSelectProjectForm>(c); }, nullptr},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d = c.make(ctx);
        EXPECT_TRUE(hasKey(*d, QKeySequence(Qt::CTRL | Qt::Key_Return)));
        EXPECT_TRUE(hasKey(*d, QKeySequence(Qt::CTRL | Qt::Key_Enter)));
        // F1 has to be present exactly when the case says the dialog has help, and absent
        // otherwise.
        EXPECT_EQ(hasKey(*d, QKeySequence(Qt::Key_F1)), c.hasHelp);
        if (c.hasHelp) {
            test::HelpTopics help;
            for (QAction* a : d->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::Key_F1))) a->trigger();
            // Every F1 action is triggered, and only one help request may result.
            EXPECT_EQ(help.asked.size(), 1u);
        }
        if (c.okButton) {
            // The key presses the button itself: a disabled OK stays unpressed.
            QPushButton* ok = c.okButton(*d);
            ASSERT_NE(ok, nullptr);
            ok->setEnabled(false);
            // Attached after disabling, so any click it counts comes from triggering the
            // Ctrl+Return actions.
            QSignalSpy clicked(ok, &QPushButton::clicked);
            for (QAction* a : d->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return))) a->trigger();
            EXPECT_EQ(clicked.count(), 0);
        }
    }
}

// The keys reach the dialog wherever the focus is in it, and run what its
// buttons run.
TEST_F(DialogKeysTest, TheKeysPressTheDialogsOwnButtonsWhereverTheFocusIs)
{
    QDialog d;
    auto* ok = new QPushButton("OK", &d);
    auto* help = new QPushButton("Help", &d);
    auto* field = new QLineEdit(&d);
    // There is no layout, so the widgets are placed apart by hand.
    ok->move(0, 0);
    help->move(0, 40);
    field->move(0, 80);
    addDialogKeys(&d, ok, help);
    QSignalSpy okClicks(ok, &QPushButton::clicked);
    QSignalSpy helpClicks(help, &QPushButton::clicked);
    ASSERT_TRUE(test::activate(&d));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // Sent with KeypadModifier, as keypad Enter arrives; together with the Return above it, OK is
    // expected to be clicked twice.
    QTest::keyClick(field, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(okClicks.count(), 2);
    EXPECT_EQ(helpClicks.count(), 1);
    ok->setEnabled(false);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(okClicks.count(), 2);
}

// Ctrl+Return straight after typing does what leaving the field does, as a
// click on OK would.
TEST_F(DialogKeysTest, TheKeyEndsTheEditInProgressAsAClickWould)
{
    QDialog d;
    auto* field = new QLineEdit(&d);
    auto* ok = new QPushButton("OK", &d);
    field->move(0, 0);
    ok->move(0, 40);
    addDialogKeys(&d, ok, nullptr);
    QStringList seen;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { seen << "finished"; });
    QObject::connect(ok, &QPushButton::clicked, [&] { seen << "ok"; });
    ASSERT_TRUE(test::activate(&d));
    field->setFocus();
    QTest::keyClicks(field, "W-1");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // editingFinished comes before clicked, so code run by OK sees the edit already finished.
    EXPECT_EQ(seen.join(","), "finished,ok");
    // Unlike a real click on the button, the key leaves the focus in the field.
    EXPECT_TRUE(field->hasFocus());

}

// Return in any field of any dialog presses the dialog's OK (or the one
// button that does its work), or nothing where Return belongs to the fields
// and cells; never a browse, test, lookup or other button beside it, whether
// or not that button holds the focus.
TEST_F(DialogKeysTest, ReturnPressesTheDialogsOwnButtonWhereverTheFocusIs)
{
    struct ReturnCase {
        const char* name;
        std::function<std::unique_ptr<QDialog>(AppContext&)> make;
        std::function<QPushButton*(QDialog&)> pressed;  // null: no button
    };
    // Converts to an empty std::function, so c.pressed tests false for these cases.
    const std::nullptr_t none = nullptr;
    const ReturnCase cases[] = {
        {"chain of custody", [](AppContext&) { return std::make_unique<TTAVOCOCForm>(); },
         [](QDialog& d) { return static_cast<TTAVOCOCForm&>(d).PrintBtn; }},
        {"labels", [](AppContext&) { return std::make_unique<TTAVOLabelForm>(); },
         [](QDialog& d) { return static_cast<TTAVOLabelForm&>(d).PrintBtn; }},
        {"preferences", [](AppContext&) { return std::make_unique<TPreferencesForm>(); },
         [](QDialog& d) { return static_cast<TPreferencesForm&>(d).ClearAutoLoginBtn; }},
        {"login", [](AppContext&) { return std::make_unique<TLoginForm>(); }, okOf<TLoginForm>},
        {"about", [](AppContext&) { return std::make_unique<TAboutBox>(); },
         [](QDialog& d) { return d.findChild<QPushButton*>(); }},
        {"add analysis", [](AppContext& c) { return std::make_unique<TTAVOAddLabAnalysisForm>(c); },
         okOf<TTAVOAddLabAnalysisForm>},
        {"open sample", [](AppContext& c) { return std::make_unique<TTAVOOpenSampleForm>(c); },
         okOf<TTAVOOpenSampleForm>},
        {"open station", [](AppContext& c) { return std::make_unique<TTAVOOpenStationForm>(c); },
         okOf<TTAVOOpenStationForm>},
        {"open task", [](AppContext& c) { return std::make_unique<TTAVOOpenTaskForm>(c); }, okOf<TTAVOOpenTaskForm>},
        {"filter entry", [](AppContext&) { return std::make_unique<TFilterEntryForm>(); }, okOf<TFilterEntryForm>},
        {"record picker",
         [](AppContext& c) { return std::make_unique<TRecordPickerForm>(c, kListStations, "Stations"); },
         [](QDialog& d) { return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }},
        {"populate", [](AppContext& c) { return std::make_unique<TTAVOPopulateForm>(c); }, okOf<TTAVOPopulateForm>},
        {"project conflict",
         [](AppContext&) {
             // Static, so the referenced vector outlives the lambda and every dialog made from it.
             static const std::vector<TAVO_Project> headers;  // the dialog keeps a reference
             return std::make_unique<TProjectConflictForm>(headers);
         },
         okOf<TProjectConflictForm>},
        {"select borehole", [](AppContext& c) { return std::make_unique<TSelectBoreholeForm>(c); },
         okOf<TSelectBoreholeForm>},
        {"new project", [](AppContext& c) { return std::make_unique<TNewProjectForm>(c); }, okOf<TNewProjectForm>},
        {"select project", [](AppContext& c) { return std::make_unique<TSelectProjectForm>(c); },
         okOf<TSelectProjectForm>},
        {"personnel", [](AppContext& c) { return std::make_unique<TTAVOPersonnelForm>(c); }, okOf<TTAVOPersonnelForm>},
        {"types list", [](AppContext& c) { return std::make_unique<TTAVOTypesListForm>(c); }, okOf<TTAVOTypesListForm>},
        {"containers", [](AppContext& c) { return std::make_unique<TTAVOContainerForm>(c); }, okOf<TTAVOContainerForm>},
        {"equipment", [](AppContext& c) { return std::make_unique<TTAVOEquipmentForm>(c); }, okOf<TTAVOEquipmentForm>},
        {"companies", [](AppContext& c) { return std::make_unique<TTAVOCompanyForm>(c); }, okOf<TTAVOCompanyForm>},
        {"country codes", [](AppContext& c) { return std::make_unique<TTAVOCountryCodeForm>(c); },
         okOf<TTAVOCountryCodeForm>},
        {"parameters", [](AppContext& c) { return std::make_unique<TTAVOParametersForm>(c); },
         okOf<TTAVOParametersForm>},
        {"groups", [](AppContext& c) { return std::make_unique<TTAVOGroupForm>(c); }, okOf<TTAVOGroupForm>},
        {"map information", [](AppContext&) { return std::make_unique<TfrmInfo>(); }, none},
        {"export progress", [](AppContext&) { return std::make_unique<TExportProjectForm>(); }, none},
        {"sample editor", [](AppContext& c) { return std::make_unique<TTAVOSampleForm>(c); }, none},
        {"lab analysis editor", [](AppContext& c) { return std::make_unique<TTAVOLabForm>(c); }, none},
        {"station editor", [](AppContext& c) { return std::make_unique<TTAVOStationForm>(c); }, none},
        {"task editor", [](AppContext& c) { return std::make_unique<TTAVOTaskForm>(c); }, none},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d = c.make(ctx);
        // Activated so that the focus changes below happen in the active window.
        ASSERT_TRUE(test::activate(d.get()));
        QPushButton* expected = c.pressed ? c.pressed(*d) : nullptr;
        if (c.pressed) ASSERT_NE(expected, nullptr);
        // Checked once before any focus move, then again at every stop.
        EXPECT_EQ(returnButton(d.get()), expected) << "on opening";
        // Every place the focus can go, the buttons and the pages' fields alike.
        QList<QWidget*> stops;
        // Only widgets of this window, not of any child window, that tab focus can reach and that
        // are visible and enabled; StrongFocus and WheelFocus include the TabFocus bit.
        for (QWidget* w : d->findChildren<QWidget*>())
            if (w->window() == d.get() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                stops << w;
        for (QWidget* w : stops) {
            // TabFocusReason gives the same focus change a Tab press would.
            w->setFocus(Qt::TabFocusReason);
            QPushButton* now = returnButton(d.get());
            EXPECT_EQ(now, expected) << "with the focus on " << w->metaObject()->className() << " "
                                     << (qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text().toStdString()
                                                                       : w->objectName().toStdString())
                                     << ", Return presses " << (now ? now->text().toStdString() : "nothing");
        }
        d->hide();
    }
}

// A dialog or message over a dialog gives the keyboard back when it closes
// (the parameter picker over the add-analysis dialog, say): with no window
// manager to hand it back, Return presses OK again from the field it left.
TEST_F(DialogKeysTest, ADialogOverADialogGivesTheKeyboardBackWhenItCloses)
{
    QDialog d;
    auto* field = new QLineEdit(&d);
    auto* ok = new QPushButton("OK", &d);
    field->move(0, 0);
    ok->move(0, 40);
    // Only the default button is set here, without the Ctrl+Return and F1 keys.
    setDefaultButton(&d, ok);
    QSignalSpy okClicks(ok, &QPushButton::clicked);
    ASSERT_TRUE(test::activate(&d));
    field->setFocus();
    {
        // Made a child of d so it opens over it; exec runs a nested event loop in which the queued
        // close fires.
        QDialog over(&d);
        QTimer::singleShot(0, &over, [&over] {
            // Closed whether or not it became active in time.
            (void)QTest::qWaitForWindowActive(&over);
            over.accept();
        });
        over.exec();
    }
    // Waits up to 10000 ms for d to be active again once the window over it has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Sent to whatever holds the focus, so the test fails if the keyboard did not come back to the
    // field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(okClicks.count(), 1);
}

// Return in a field presses the default button, never a side button made
// after the rule was set nor one that came first in the tab order.
TEST_F(DialogKeysTest, ReturnInAFieldPressesTheDefaultEvenWhenASideButtonComesFirst)
{
    QDialog d;
    auto* field = new QLineEdit(&d);
    auto* browse = new QPushButton("...", &d);
    auto* ok = new QPushButton("OK", &d);
    field->move(0, 0);
    browse->move(0, 40);
    ok->move(0, 80);
    setDefaultButton(&d, ok);
    // Made after setDefaultButton, so Return in the field must not reach a button that did not
    // exist when the default was set.
    auto* late = new QPushButton("Test Settings", &d);  // made after the rule
    late->move(0, 120);
    QSignalSpy okClicks(ok, &QPushButton::clicked);
    QSignalSpy browseClicks(browse, &QPushButton::clicked);
    QSignalSpy lateClicks(late, &QPushButton::clicked);
    ASSERT_TRUE(test::activate(&d));
    // Focusing a push button in a dialog can make it the temporary default, so the focus passes
    // over late before reaching the field.
    late->setFocus();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(okClicks.count(), 1);
    EXPECT_EQ(browseClicks.count() + lateClicks.count(), 0);
    // A side button with the focus takes Space, and Return still means OK.
    browse->setFocus();
    // Space clicks the push button that holds the focus.
    QTest::keyClick(browse, Qt::Key_Space);
    EXPECT_EQ(browseClicks.count(), 1);
    // With browse still focused, Return clicks OK and not browse.
    QTest::keyClick(browse, Qt::Key_Return);
    EXPECT_EQ(okClicks.count(), 2);
    EXPECT_EQ(browseClicks.count(), 1);
}

}  // namespace
