#pragma once
// The main window's project commands: New Project (local and
// georeferenced), Open Project, Close and Delete Project.

#include "data/TAVO_Project.h"
#include "workspace/ProjectFiles.h"

#include <QObject>

namespace tavo {

class AppContext;
class MainShell;

class TProjectCommands : public QObject {
    Q_OBJECT
public:
    // Binds the commands on the main window; lives as its child.
    explicit TProjectCommands(MainShell& mainForm);

    // A further step of each project deletion, in its transaction (none
    // unless set).
    DeletionStep AlsoWhenDeleting;

    void CreateProject(bool localProject);
    void OpenProjectExecute();
    void CloseProjectExecute();
    void DeleteProjectActionExecute();
    // Deletes the project of the first header with this ProjectID; false
    // (told) when any part of it could not be deleted.
    bool DeleteProject(const QString& projectID);

private:
    AppContext& ctx();
    MainShell& m_main;
};

}  // namespace tavo
