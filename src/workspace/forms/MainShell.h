#pragma once
// What the main window's command units and hosted windows may use of it: the
// application context, the parent of their dialogs, the commands, the views
// and the hosted windows they refresh. The main window implements it; the
// units know nothing else of it.

#include "app/MainCommands.h"

#include <QString>

#include <functional>

class QWidget;

namespace tavo {

class AppContext;
class TMainListForm;
class TProjectMapForm;
class TTasksForm;

class MainShell {
public:
    using CommandRule = std::function<CommandAvailability(const CommandState&)>;

    virtual AppContext& Context() = 0;
    // The parent of the units' dialogs and editors, and the owner of the
    // units themselves.
    virtual QWidget* dialogParent() = 0;

    // Gives a registered command (by its name) its handler, run guarded, and
    // the rule that shows and enables it.
    virtual void bindCommand(const QString& name, std::function<void()> handler, CommandRule rule) = 0;
    virtual CommandState CurrentCommandState() const = 0;
    // Shows and enables the commands for the present state.
    virtual void updateActions() = 0;

    // Brings that view to the front as its View command does; nothing when
    // the command is not available.
    virtual void showView(MainView view) = 0;
    // Opens the project of that header; false (told already) when it fails
    // or another project is open. rememberAsLast: it becomes LastProjectID.
    virtual bool OpenProject(int index, bool rememberAsLast = true) = 0;

    // The hosted windows; null until the main window has built them.
    virtual TTasksForm* tasksWindow() = 0;
    virtual TMainListForm* listWindow() = 0;
    virtual TProjectMapForm* mapWindow() = 0;

protected:
    ~MainShell() = default;
};

}  // namespace tavo
