// Every dialog with an OK button confirms with Ctrl+Return as OK does, and
// every dialog with help opens its topic with F1.

#include "app/AppContext.h"
#include "app/forms/LoginForm.h"
#include "app/forms/PreferencesForm.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/sample/forms/AddLabAnalysisForm.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "exchange/forms/ProjectConflictForm.h"
#include "lists/TAVOLists.h"
#include "platform/gui/DialogKeys.h"
#include "support/EditorKeys.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/NewProjectForm.h"
#include "workspace/forms/RecordPickerForm.h"
#include "workspace/forms/SelectBoreholeForm.h"
#include "workspace/forms/SelectProjectForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace tavo;

namespace {

class DialogKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 0;
    }

    static bool hasKey(const QWidget& w, const QKeySequence& key)
    {
        for (const QAction* a : w.actions())
            if (a->isEnabled() && a->shortcuts().contains(key)) return true;
        return false;
    }

    test::TempHome home;
    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
};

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
    return static_cast<D&>(d).OkBtn;
}

TEST_F(DialogKeysTest, EveryDialogWithOkTakesCtrlReturnAndEveryDialogWithHelpF1)
{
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
        EXPECT_EQ(hasKey(*d, QKeySequence(Qt::Key_F1)), c.hasHelp);
        if (c.hasHelp) {
            test::HelpTopics help;
            for (QAction* a : d->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::Key_F1))) a->trigger();
            EXPECT_EQ(help.asked.size(), 1u);
        }
        if (c.okButton) {
            // The key presses the button itself: a disabled OK stays unpressed.
            QPushButton* ok = c.okButton(*d);
            ASSERT_NE(ok, nullptr);
            ok->setEnabled(false);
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
    ok->move(0, 0);
    help->move(0, 40);
    field->move(0, 80);
    addDialogKeys(&d, ok, help);
    QSignalSpy okClicks(ok, &QPushButton::clicked);
    QSignalSpy helpClicks(help, &QPushButton::clicked);
    ASSERT_TRUE(test::activate(&d));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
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
    EXPECT_EQ(seen.join(","), "finished,ok");
    EXPECT_TRUE(field->hasFocus());

}

}  // namespace
