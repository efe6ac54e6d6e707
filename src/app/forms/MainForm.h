#pragma once
// The main window: the frame with its child windows (Tasks, list, map), and
// the owner of the application context.

#include "app/AppContext.h"
#include "exchange/TableExchange.h"

#include <QMainWindow>

#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace tavo {

class TAboutBox;
class TTasksForm;
class TMainListForm;
class TProjectMapForm;
class TfrmInfo;
class TFilterEntryForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    AppContext& Context() { return *m_ctx; }

    // Start-up, first show and closing.
    void FormShow();
    void FormClose();
    void FormResize();
    void LoadSettings() { m_ctx->LoadSettings(); }
    bool SaveSettings() { return m_ctx->SaveSettings(); }
    void LoadLists() { m_ctx->LoadLists(); }
    bool LoadProjects() { return m_ctx->LoadProjects(); }

    // Project and view commands.
    // Opens the project of that header; false (told already) when it fails.
    bool OpenProject(int index);
    void View_MapExecute();
    void View_ProjectsExecute();
    void View_TasksExecute();
    void AboutExecute();
    void ExitExecute();

    // Imports the table block of an exchange file of that kind (the project
    // kind into the open project database, the others into the main
    // database), mode 0 replacing and mode 3 appending rows, all or nothing.
    // With a caption, the progress window shows meanwhile with that caption
    // and explanation, and its Cancel stops the import. False when nothing
    // was imported; LastImportError says why. A malformed file throws
    // VESKXmlParserError.
    bool ImportTableData(const QString& fileName, ImportKind kind, int mode, const QString& caption = {},
                         const QString& explanation = {});
    QString LastImportError;

    // The task timer: TaskInterval minutes; 0 stops it. Runs after login only.
    void StartTaskTimer();
    void TaskTimerTimer();

    bool isClosed() const { return m_closed; }
    bool LoggedIn = false;
    bool Closing = false;

    QTimer* TaskTimer = nullptr;
    QMdiArea* Workspace = nullptr;
    TAboutBox* AboutBox = nullptr;
    TTasksForm* TasksForm = nullptr;
    TMainListForm* MainListForm = nullptr;
    TProjectMapForm* ProjectMapForm = nullptr;
    TfrmInfo* frmInfo = nullptr;
    TFilterEntryForm* FilterEntryForm = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The login of the first show: remembered login, else the dialog.
    // False when nobody logged in.
    bool Login();
    void buildMenus();
    void bringToFront(QWidget* child);

    std::unique_ptr<AppContext> m_ctx;
    bool m_shown = false;
    bool m_closed = false;
    QMdiSubWindow* m_tasksWindow = nullptr;
    QMdiSubWindow* m_listWindow = nullptr;
    QMdiSubWindow* m_mapWindow = nullptr;
};

}  // namespace tavo
