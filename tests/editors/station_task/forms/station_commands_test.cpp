// The main window's station commands placing a new station on the map.

#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "editors/station_task/forms/StationForm.h"
#include "platform/gui/map/MapCanvas.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/ProjectMapForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavo;

namespace {

class StationCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(test::prepareRememberedUser(1));
        form = std::make_unique<TMainForm>();
        form->show();
        QTest::qWait(50);
        ASSERT_EQ(form->Context().PersonnelID, 99);
        form->Context().Database.execute("UPDATE Projects SET MinX = 0, MaxX = 100, MinY = 0, MaxY = 50");
        form->LoadProjects();
        ASSERT_TRUE(form->OpenProject(0));
        form->Context().Prefs.DisplayPrompts = false;
        map = form->ProjectMapForm;
        ASSERT_FALSE(map->MapControl->isEmpty());
    }
    void TearDown() override
    {
        if (form && !form->isClosed()) form->close();
    }

    // A click on the map; each station editor it opens is answered by
    // onEditor, and counted. The click's editor opens from the event loop:
    // none seen after many turns of it and half a second means none opens.
    // The look has ended when this returns, so that it never sees the
    // editor of a later click.
    void clickMap(double x, double y)
    {
        bool looking = true;
        QTimer poll;
        QElapsedTimer since;
        since.start();
        QObject::connect(&poll, &QTimer::timeout, [&, tries = 0]() mutable {
            auto* e = qobject_cast<TTAVOStationForm*>(QApplication::activeModalWidget());
            if (!e && (++tries < 20 || !since.hasExpired(500))) return;
            poll.stop();
            looking = false;
            if (!e) return;
            ++editors;
            onEditor(*e);
        });
        poll.start(10);
        map->MapControlMouseDown({x, y}, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !looking; }, 30000));
        poll.stop();
    }
    QString prompt2() const { return map->StatusPanels[2]->text(); }

    test::TempHome home;
    test::RecordingPrompt prompt;
    std::unique_ptr<TMainForm> form;
    TProjectMapForm* map = nullptr;
    int editors = 0;
    std::function<void(TTAVOStationForm&)> onEditor;
};

TEST_F(StationCommandsTest, CancellingOrSavingThePlacedStationEndsThePlacingMode)
{
    form->Actions["NewStationMapAction"]->trigger();
    ASSERT_TRUE(map->PlaceStationMode);
    EXPECT_EQ(prompt2(), " Click on the location of the sampling station on the map.");

    // Cancelled: nothing is stored and the mode is over. While the editor
    // of the placed point is open, the prompt to click is gone.
    QString promptWhileEditing = "not seen";
    onEditor = [this, &promptWhileEditing](TTAVOStationForm& e) {
        promptWhileEditing = prompt2();
        e.CloseAction->trigger();
    };
    clickMap(30, 20);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(promptWhileEditing, "");
    EXPECT_FALSE(map->PlaceStationMode);
    EXPECT_EQ(prompt2(), "");
    EXPECT_NE(map->MapControl->viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form->Context().ActiveProject->GetStationList().GetCount(), 0);
    // The next click opens no editor.
    clickMap(40, 25);
    EXPECT_EQ(editors, 1);

    // Placed and saved: the mode ends too, and the prompt is gone.
    form->Actions["NewStationMapAction"]->trigger();
    ASSERT_TRUE(map->PlaceStationMode);
    onEditor = [](TTAVOStationForm& e) {
        e.NameEdit->setText("Well 1");
        e.NameEdit->textEdited("Well 1");
        e.SaveAction->trigger();
        e.CloseAction->trigger();
    };
    clickMap(30, 20);
    EXPECT_EQ(editors, 2);
    EXPECT_EQ(form->Context().ActiveProject->GetStationList().GetCount(), 1);
    EXPECT_FALSE(map->PlaceStationMode);
    EXPECT_EQ(prompt2(), "");
    clickMap(40, 25);
    EXPECT_EQ(editors, 2);
}

}  // namespace
