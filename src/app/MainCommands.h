#pragma once
// The rules behind the main window's own commands: which of them are shown
// and enabled in a given state, and what a view switch saves and shows. The
// window applies them; they need no screen.

#include <QString>

namespace tavo {

// The views of the main window (its CurrentView).
enum MainView { kViewProjects = 0, kViewMap = 1, kViewTasks = 2, kViewSamples = 3, kViewStations = 4 };

// What the commands depend on.
struct CommandState {
    int AccessLevel = -1;  // -1 while nobody is logged in
    bool ProjectOpen = false;
    int CurrentView = kViewProjects;
};

// The main window's commands whose state changes while the program runs.
enum class MainCommand {
    ViewTasks,
    ViewProjects,
    ViewSamples,
    ViewStations,
    ViewMap,
    Personnel,
    Preferences,
    ImportTaskXML,
    CloseButton,  // the toolbar's Close button
};

struct CommandAvailability {
    bool Visible = true;
    bool Enabled = true;
    bool operator==(const CommandAvailability&) const = default;
};

// View Tasks is always shown, View Projects while no project is open, the
// other views while one is. Personnel is for administrators only; the
// schedule import writes tasks, so guests and unknown levels cannot run it.
// Nothing but Exit and Help runs while nobody is logged in.
CommandAvailability commandAvailability(MainCommand command, const CommandState& state);

// The layout a view switch saves before it shows the new view.
enum class LayoutToSave { None, Tasks, List };

struct ViewSwitch {
    LayoutToSave Save = LayoutToSave::None;
    int ListKind = 0;  // the list window's kind to load (1 projects, 2 stations, 3 samples), 0 for none
    MainView View = kViewProjects;
};

// The switch from currentView to target. The list window saves the list it
// leaves itself when it loads another, so the list views save the Tasks
// layout only when the Tasks window is in front; the Tasks view always saves
// the list window's layout; the map saves whichever of the two is in front.
ViewSwitch viewSwitch(MainView target, int currentView);

}  // namespace tavo

#include <optional>

namespace tavo {

// Where the map viewer goes inside the map panel so that the project extent
// fits: the panel less two status-bar heights in height and three in width,
// scaled by the smaller ratio, centred (raised by half a status bar). Whole
// pixels, truncated toward zero. Nullopt when the extent has no width or
// height, or nothing fits.
struct MapViewerFit {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const MapViewerFit&) const = default;
};
std::optional<MapViewerFit> fitMapViewer(int panelWidth, int panelHeight, int statusBarHeight, double minX,
                                         double maxX, double minY, double maxY);

}  // namespace tavo
