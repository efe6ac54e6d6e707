/*
 * Wires the main window's project commands and carries each one out against the application
 * context reached through the main shell. Each command is bound with an availability rule taken
 * from projectCommandAvailability and the shell's current command state. New Project runs the
 * new-project dialog with a callback that builds the header and the project database while the
 * dialog is still open; on OK the header is appended and opened. Open and Delete choose a header
 * with the select-project dialog from the context's ProjectHeaders, which deletion also shrinks.
 * Close releases the open project's state and the map's layers.
 */
#include "workspace/forms/ProjectCommands.h"

#include "app/AccessLevels.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "data/Schedule.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/mem/Heap.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"
#include "workspace/ProjectCommandRules.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/NewProjectForm.h"
#include "workspace/forms/ProjectMapForm.h"
#include "workspace/forms/SelectProjectForm.h"

#include <QLineEdit>
#include <QPushButton>

namespace tavo {

TProjectCommands::TProjectCommands(MainShell& mainForm) : QObject(mainForm.dialogParent()), m_main(mainForm)
{
    // Each command gets its own closure, which asks projectCommandAvailability about that command
    // with whatever state the shell passes in.
    const auto rule = [](ProjectCommand c) {
        return [c](const CommandState& s) { return projectCommandAvailability(c, s); };
    };
    m_main.bindCommand("OpenProject", [this] { OpenProjectExecute(); }, rule(ProjectCommand::OpenProject));
    m_main.bindCommand("CloseProject", [this] { CloseProjectExecute(); }, rule(ProjectCommand::CloseProject));
    // The menu holder's handler does nothing; only its availability is governed here.
    m_main.bindCommand("NewProjectMenuAction", [] {}, rule(ProjectCommand::NewProjectMenu));
    m_main.bindCommand("NewProjectAction", [this] { CreateProject(true); }, rule(ProjectCommand::NewProject));
    m_main.bindCommand("NewGeoreferencedAction", [this] { CreateProject(false); }, rule(ProjectCommand::NewProject));
    m_main.bindCommand("DeleteProjectAction", [this] { DeleteProjectActionExecute(); },
                       rule(ProjectCommand::DeleteProject));
}

AppContext& TProjectCommands::ctx() { return m_main.Context(); }

void TProjectCommands::CreateProject(bool localProject)
{
    // The rule is checked again so that a direct call does nothing while New Project is disabled,
    // even when it does not come through the bound action.
    if (!projectCommandAvailability(ProjectCommand::NewProject, m_main.CurrentCommandState()).Enabled) return;
    AppContext& c = ctx();
    TNewProjectForm dialog(c, m_main.dialogParent());
    dialog.MainForm = &m_main;
    dialog.LocalUnits = c.Prefs.DefaultLocalUnits;
    const ExtentTexts start = newProjectDefaultExtent(localProject);
    dialog.xMinEdit->setText(start.XMin);
    dialog.xMaxEdit->setText(start.XMax);
    dialog.yMinEdit->setText(start.YMin);
    dialog.yMaxEdit->setText(start.YMax);
    dialog.ProjectHeaders = c.ProjectHeaders;
    // A georeferenced project is always given 11, whatever the preference is; a local one starts
    // in the default local units.
    dialog.MapUnits = localProject ? c.Prefs.DefaultLocalUnits : 11;
    dialog.LocalProject = localProject;
    dialog.Precision = c.Prefs.LocationPrecision;
    // The project is made while the dialog is open, so that a project that
    // cannot be made leaves the dialog open with what was typed.
    TAVO_Project header;
    // Everything is captured by reference. The dialog, the context and header are locals or
    // outlive exec(), and header is read again below only after an accepted exec().
    dialog.CreateProject = [&] {
        NewProjectExtents e;
        e.MinX = dialog.MinX, e.MaxX = dialog.MaxX, e.MinY = dialog.MinY, e.MaxY = dialog.MaxY;
        e.LocalMinX = dialog.LocalMinX, e.LocalMaxX = dialog.LocalMaxX;
        e.LocalMinY = dialog.LocalMinY, e.LocalMaxY = dialog.LocalMaxY;
        e.LocalUnits = dialog.LocalUnits;
        // The header is built from the typed texts, the extents just taken, the project kind and
        // today's day number.
        header = newProjectHeader(dialog.EnteredTexts(), e, localProject, nowDayNumber());
        // The file, its attributes and the Projects row are made together or
        // not at all.
        const ProjectFileResult made = CreateProjectDatabase(c.Database, c.Prefs.Database, header);
        if (!made.Ok) {
            Prompt::current().message(made.Error, "Project Not Created", Prompt::Icon::Error);
            return false;
        }
        if (!made.Notice.isEmpty()) Prompt::current().message(made.Notice, "New Project", Prompt::Icon::Information);
        return true;
    };
    if (dialog.exec() != QDialog::Accepted) return;

    // Appended at the end, so the new project's index is size - 1.
    c.ProjectHeaders.push_back(header);
    // A new project is opened as any other, except that it does not become
    // the last project opened.
    m_main.OpenProject(int(c.ProjectHeaders.size()) - 1, false);
}

void TProjectCommands::OpenProjectExecute()
{
    AppContext& c = ctx();
    // Opening is refused while a project is open, so another project must be closed first.
    if (c.ProjectOpen) return;
    if (c.ProjectHeaders.empty()) {
        Prompt::current().message("There are no projects in the database to open.", "No Projects");
        return;
    }
    TSelectProjectForm picker(c, m_main.dialogParent());
    picker.Projects = c.ProjectHeaders;
    picker.DataFolder = c.Prefs.Datastore;
    picker.setWindowTitle("Open Project");
    picker.OkBtn->setText("Open");
    if (picker.exec() != QDialog::Accepted) return;
    // The picked ID is looked up again. A negative index means no header holds that ID any more.
    const int index = findProjectHeader(c.ProjectHeaders, picker.SelectedProjectID());
    if (index < 0) {
        Prompt::current().message("Unable to find project to open.", "Can Not Open Project");
        return;
    }
    m_main.OpenProject(index);
}

void TProjectCommands::CloseProjectExecute()
{
    AppContext& c = ctx();
    if (!c.ProjectOpen) return;
    // An editor waiting for its point on the map closes first, as any open
    // editor; Cancel keeps it and the project open.
    if (m_main.mapWindow() && !m_main.mapWindow()->CloseWaitingEditor()) return;
    c.ActiveProject.reset();
    c.ProjectDatabase.close();
    mem::ReleaseHeap();  // what the project's lists took goes back to the system
    c.ProjectOpen = false;
    // With the ID cleared, the map window's ShowStoredPoint no longer matches any project, so late
    // save hooks leave the map alone.
    c.CurrentHeader.ProjectID.clear();
    m_main.mapWindow()->CloseLayers();  // the layers leave the map; the tree keeps its entries
    // The projects list comes to the front.
    m_main.showView(kViewProjects);
    m_main.updateActions();
}

void TProjectCommands::DeleteProjectActionExecute()
{
    AppContext& c = ctx();
    // Deleting works only with no project open. Rights are checked before the list, so a user
    // without rights is refused even when the list is empty.
    if (c.ProjectOpen) return;
    if (!mayDeleteProjects(c.AccessLevel)) {
        Prompt::current().message(kProjectDeletionRefused, "No Access Rights");
        return;
    }
    if (c.ProjectHeaders.empty()) {
        Prompt::current().message("There are no projects in the database to delete.", "No Projects");
        return;
    }
    TSelectProjectForm picker(c, m_main.dialogParent());
    picker.Projects = c.ProjectHeaders;
    picker.DataFolder = c.Prefs.Datastore;
    picker.setWindowTitle("Delete Project");
    picker.OkBtn->setText("Delete");
    if (picker.exec() != QDialog::Accepted) return;
    const QString id = picker.SelectedProjectID();
    if (!Prompt::current().yesNo("Are you sure you want to delete the project " + id + "?", "Delete Project"))
        return;
    if (DeleteProject(id)) Prompt::current().message("Project deleted.", "Project Deleted");
}

bool TProjectCommands::DeleteProject(const QString& projectID)
{
    AppContext& c = ctx();
    // Checked again because this method can also be called without going through the command.
    if (!mayDeleteProjects(c.AccessLevel)) {
        Prompt::current().message(kProjectDeletionRefused, "No Access Rights");
        return false;
    }
    const int index = findProjectHeader(c.ProjectHeaders, projectID);
    if (index < 0) {
        Prompt::current().message("Unable to find project to delete.", "Delete Project", Prompt::Icon::Error);
        return false;
    }
    // A copy, because the slot at index is overwritten below.
    const TAVO_Project header = c.ProjectHeaders[size_t(index)];
    QStringList ids;
    // Every known project ID goes to DeleteProjectFiles, along with the user's personnel ID and
    // access level.
    for (const TAVO_Project& h : c.ProjectHeaders) ids << h.ProjectID;
    const ProjectDeletionResult r =
        DeleteProjectFiles(c.Database, c.Prefs.Database, c.Prefs.Datastore, header, ids,
                           {c.PersonnelID, c.AccessLevel}, AlsoWhenDeleting);
    // RowsDeleted can hold even when r is not Ok. The header list, the projects view and the
    // schedule still follow the rows that left, and the failures are then told below.
    if (r.RowsDeleted) {
        // The last header takes the deleted one's place.
        c.ProjectHeaders[size_t(index)] = c.ProjectHeaders.back();
        c.ProjectHeaders.pop_back();
        if (m_main.listWindow() && m_main.listWindow()->ShownKind() == TMainListForm::kProjects)
            m_main.listWindow()->Load(TMainListForm::kProjects);
        // Its tasks left the database with it; the schedule and its window
        // follow.
        if (c.TaskSchedule) c.TaskSchedule->GetTaskList().ForgetTasks(r.TasksDeleted);
        if (m_main.tasksWindow()) m_main.tasksWindow()->RefreshTasks();
    }
    if (!r.Ok()) {
        // NothingChanged picks the headline. Either way, every failure text follows it, separated
        // by blank lines.
        const QString headline = r.NothingChanged ? QString("The project %1 was not deleted; nothing was changed.")
                                                  : QString("The project %1 was not deleted completely.");
        Prompt::current().message(headline.arg(projectID) + "\n\n" + r.Failures.join("\n\n"),
                                  "Delete Project", Prompt::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace tavo
