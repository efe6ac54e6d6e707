// The rules of the main window's commands: what is shown and enabled, what a
// view switch saves, and where the map viewer fits.

#include "app/MainCommands.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

using C = MainCommand;
constexpr int nobody = -1, admin = 0, power = 1, limited = 2, guest = 3, unknownLevel = 7;

TEST(MainCommands, AvailabilityByUserAndProject)
{
    struct Case {
        C command;
        int level;
        bool projectOpen;
        bool visible, enabled;
    } cases[] = {
        // Views: Tasks always; Projects without a project; the rest with one.
        {C::ViewTasks, power, false, true, true},
        {C::ViewTasks, power, true, true, true},
        {C::ViewProjects, power, false, true, true},
        {C::ViewProjects, power, true, false, false},
        {C::ViewSamples, power, false, false, false},
        {C::ViewSamples, guest, true, true, true},
        {C::ViewStations, limited, true, true, true},
        {C::ViewMap, admin, false, false, false},
        {C::ViewMap, admin, true, true, true},
        // Personnel: administrators only, never for nobody or an unknown level.
        {C::Personnel, admin, false, true, true},
        {C::Personnel, power, false, true, false},
        {C::Personnel, limited, false, true, false},
        {C::Personnel, guest, false, true, false},
        {C::Personnel, nobody, false, true, false},
        {C::Personnel, unknownLevel, false, true, false},
        // The schedule import writes tasks: not for guests.
        {C::ImportTaskXML, admin, false, true, true},
        {C::ImportTaskXML, limited, true, true, true},
        {C::ImportTaskXML, guest, false, true, false},
        {C::ImportTaskXML, unknownLevel, false, true, false},
        {C::ImportTaskXML, nobody, false, true, false},
        // Nothing runs before the login.
        {C::ViewTasks, nobody, false, true, false},
        {C::Preferences, nobody, false, true, false},
        {C::Preferences, guest, false, true, true},
        {C::CloseButton, power, false, false, false},
        {C::CloseButton, power, true, true, true},
    };
    for (const Case& c : cases) {
        const CommandAvailability a = commandAvailability(c.command, {c.level, c.projectOpen, kViewTasks});
        EXPECT_EQ(a.Visible, c.visible) << int(c.command) << " level " << c.level << " open " << c.projectOpen;
        EXPECT_EQ(a.Enabled, c.enabled) << int(c.command) << " level " << c.level << " open " << c.projectOpen;
    }
}

TEST(MainCommands, ViewSwitchSavesTheLayoutItLeaves)
{
    using L = LayoutToSave;
    struct Case {
        MainView target;
        int from;
        L save;
        int listKind;
    } cases[] = {
        {kViewTasks, kViewProjects, L::List, 0}, {kViewTasks, kViewMap, L::List, 0},
        {kViewTasks, kViewTasks, L::List, 0},    {kViewProjects, kViewTasks, L::Tasks, 1},
        {kViewProjects, kViewSamples, L::None, 1},  // the list window saves its own list
        {kViewSamples, kViewTasks, L::Tasks, 3},  {kViewSamples, kViewMap, L::None, 3},
        {kViewStations, kViewTasks, L::Tasks, 2}, {kViewStations, kViewStations, L::None, 2},
        {kViewMap, kViewTasks, L::Tasks, 0},      {kViewMap, kViewSamples, L::List, 0},
        {kViewMap, kViewProjects, L::List, 0},
    };
    for (const Case& c : cases) {
        const ViewSwitch s = viewSwitch(c.target, c.from);
        EXPECT_EQ(s.Save, c.save) << c.target << " from " << c.from;
        EXPECT_EQ(s.ListKind, c.listKind) << c.target << " from " << c.from;
        EXPECT_EQ(s.View, c.target);
    }
}

TEST(MainCommands, MapViewerFitsTheExtentOrIsLeftAlone)
{
    // A 1000 x 800 panel, a status bar 20 high, an extent 2000 by 1000.
    EXPECT_EQ(fitMapViewer(1000, 800, 20, 0, 2000, 0, 1000), (MapViewerFit{30, 155, 940, 470}));
    // A tall extent is limited by the height.
    EXPECT_EQ(fitMapViewer(1000, 800, 20, -10, 90, 500, 1260), (MapViewerFit{450, 10, 100, 760}));
    // No width, no height, reversed or not a number: nothing to fit.
    EXPECT_FALSE(fitMapViewer(1000, 800, 20, 5, 5, 0, 10));
    EXPECT_FALSE(fitMapViewer(1000, 800, 20, 0, 10, 3, 3));
    EXPECT_FALSE(fitMapViewer(1000, 800, 20, 10, 0, 0, 10));
    EXPECT_FALSE(fitMapViewer(1000, 800, 20, 0, std::nan(""), 0, 10));
    // A panel smaller than its margins.
    EXPECT_FALSE(fitMapViewer(40, 30, 20, 0, 10, 0, 10));
}

}  // namespace
