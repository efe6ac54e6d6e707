/*
 * Pure rules for the main window, taking only their arguments: which commands are shown and
 * enabled given the access level and whether a project is open, what a view switch saves, loads
 * and shows, and where the map viewer sits inside its panel. The window applies the results.
 */
#include "app/MainCommands.h"

#include "app/AccessLevels.h"

#include <algorithm>

namespace tavo {

CommandAvailability commandAvailability(MainCommand command, const CommandState& s)
{
    // Any level but -1 counts as logged in, so an unknown level still enables the views; Personnel
    // alone compares the level with Administrator.
    const bool loggedIn = s.AccessLevel != -1;
    switch (command) {
    case MainCommand::ViewTasks: return {true, loggedIn};
    case MainCommand::ViewProjects: return {!s.ProjectOpen, loggedIn && !s.ProjectOpen};
    case MainCommand::ViewSamples:
    case MainCommand::ViewStations:
    case MainCommand::ViewMap: return {s.ProjectOpen, loggedIn && s.ProjectOpen};
    case MainCommand::Personnel: return {true, s.AccessLevel == int(AccessLevel::Administrator)};
    case MainCommand::Preferences: return {true, loggedIn};
    case MainCommand::ImportTaskXML:
        return {true, mayChangeRecords(s.AccessLevel)};
    case MainCommand::CloseButton: return {s.ProjectOpen, s.ProjectOpen};
    }
    // Reached only for a value outside the enum.
    return {false, false};
}

ViewSwitch viewSwitch(MainView target, int currentView)
{
    const LayoutToSave tasksWhenInFront = currentView == kViewTasks ? LayoutToSave::Tasks : LayoutToSave::None;
    switch (target) {
    case kViewTasks: return {LayoutToSave::List, 0, kViewTasks};
    case kViewProjects: return {tasksWhenInFront, 1, kViewProjects};
    case kViewSamples: return {tasksWhenInFront, 3, kViewSamples};
    case kViewStations: return {tasksWhenInFront, 2, kViewStations};
    case kViewMap:
        return {currentView == kViewTasks ? LayoutToSave::Tasks : LayoutToSave::List, 0, kViewMap};
    }
    return {LayoutToSave::None, 0, kViewProjects};
}

}  // namespace tavo

#include <cmath>

namespace tavo {

std::optional<MapViewerFit> fitMapViewer(int panelWidth, int panelHeight, int statusBarHeight, double minX,
                                         double maxX, double minY, double maxY)
{
    const double dx = maxX - minX, dy = maxY - minY;
    if (!std::isfinite(dx) || !std::isfinite(dy) || dx <= 0 || dy <= 0) return std::nullopt;
    const double h = double(panelHeight) - 2.0 * statusBarHeight;
    const double w = double(panelWidth) - 3.0 * statusBarHeight;
    // Example: panel 800x600, status bar 20, extent 100 by 50: h=560, w=740, s=min(11.2, 7.4)=7.4,
    // so the viewer is 740x370 at left 30 and top (600-370)/2-10=105.
    const double s = std::min(h / dy, w / dx);
    // A panel smaller than the status-bar margins makes s zero or negative, and the fit is
    // refused.
    if (!(s > 0)) return std::nullopt;
    const double vw = dx * s, vh = dy * s;
    const double left = (panelWidth - vw) * 0.5, top = (panelHeight - vh) * 0.5 - statusBarHeight * 0.5;
    const auto whole = [](double v) {
        // Clamps to the int range before truncating, since converting an out-of-range double to
        // int is undefined.
        return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? int(-2147483647 - 1) : int(std::trunc(v));
    };
    return MapViewerFit{whole(left), whole(top), whole(vw), whole(vh)};
}

}  // namespace tavo
