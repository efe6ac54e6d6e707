#pragma once
// The main window: the frame with its child windows (Tasks, list, map), its
// commands (menus, toolbar), and the owner of the application context.

#include "app/AppContext.h"
#include "app/Login.h"
#include "app/MailAttachment.h"
#include "app/MainCommands.h"
#include "exchange/RecordExport.h"
#include "exchange/TableExchange.h"
#include "exchange/forms/ExchangeShell.h"
#include "workspace/forms/MainShell.h"

#include <QHash>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QToolButton;

namespace tavo {

class TAboutBox;
class TTasksForm;
class TMainListForm;
class TProjectMapForm;
class TfrmInfo;
class TFilterEntryForm;
class THelpWindow;
class MapCommands;
class RecordCommands;

// The status-bar texts of the start while it reads.
inline constexpr const char* kStartBusyText = "Starting...";
inline constexpr const char* kOpenProjectBusyText = "Opening project %1...";

class TMainForm : public QMainWindow, public ExchangeShell {
    Q_OBJECT
public:
    // Whole: the window is made with its child windows and commands.
    // FrameFirst: only the empty frame is made; the rest (settings, context,
    // child windows, commands) once that frame has been painted, so that
    // the program's window is on screen at once.
    enum class Build { Whole, FrameFirst };
    explicit TMainForm(QWidget* parent = nullptr, Build build = Build::Whole);
    ~TMainForm() override;

    AppContext& Context() override { return *m_ctx; }
    QWidget* dialogParent() override { return this; }

    // Start-up, first show and closing.
    void FormShow();
    void FormClose();
    void FormResize();
    void LoadSettings() { m_ctx->LoadSettings(); }
    bool SaveSettings() { return m_ctx->SaveSettings(); }
    void LoadLists() { m_ctx->LoadLists(); }
    bool LoadProjects() { return m_ctx->LoadProjects(); }
    bool SaveProject(const TAVO_Project& header) { return m_ctx->SaveProject(header); }

    // Shows and enables the commands for the present state (user, open
    // project, view). Run after every change of that state.
    void updateActions() override;

    // Command units (project, record, task and exchange commands) live
    // beside the window, each in its own source: a unit gives a registered
    // command (by its name in Actions) its handler, run guarded, and the rule
    // that shows and enables it; updateActions() applies the rule from then on.
    void bindCommand(const QString& name, std::function<void()> handler, CommandRule rule) override;
    CommandState CurrentCommandState() const override { return commandState(); }

    // Project commands.
    // Map shapes, written by the map window: a project's after its import.
    void AddProjectShapes(const TAVO_Project& header);
    // The point picked on the map for the waiting task editor.
    void ResumeTaskStationLocation(double x, double y);
    void ResumeTaskSampleLocation(double x, double y);
    // Opens the project of that header; false (told already) when it fails
    // or another project is open. rememberAsLast: it becomes LastProjectID.
    bool OpenProject(int index, bool rememberAsLast = true) override;

    // View commands: each saves the layout of the window it leaves, shows
    // its own and sets CurrentView. One that is not available does nothing.
    void View_TasksExecute();
    void View_ProjectsExecute();
    void View_SamplesExecute();
    void View_StationsExecute();
    void View_MapExecute();
    // The command units' view switch: the View command of that view.
    void showView(MainView view) override;

    // The hosted windows, as the command units see them.
    TTasksForm* tasksWindow() override { return TasksForm; }
    TMainListForm* listWindow() override { return MainListForm; }
    TProjectMapForm* mapWindow() override { return ProjectMapForm; }

    // Help commands.
    void ContentsActionExecute();
    void SupportActionExecute();
    void UpdateActionExecute();
    void HelpAbout1Execute() { AboutExecute(); }
    void AboutExecute();

    void PersonnelActionExecute();
    void FilePreferencesExecute();
    void Import_TaskXMLExecute();
    void FileExit1Execute() { ExitExecute(); }
    void ExitExecute();

    // The mail reader's attachment event: XML attachments are written into
    // the data-store folder and LastAttachmentPath names the file.
    SavedAttachment clMailMessageSaveAttachment(const QString& fileName, const QByteArray& body);

    // Imports the table block of an exchange file of that kind (the project
    // kind into the open project database, the others into the main
    // database), mode 0 replacing and mode 3 appending rows, all or nothing.
    // With a caption, the progress window shows meanwhile with that caption
    // and explanation, and its Cancel stops the import. The outcome says
    // why nothing was imported, and whether the user stopped it.
    TableImportOutcome ImportTableData(const QString& fileName, ImportKind kind, int mode,
                                       const QString& caption = {}, const QString& explanation = {},
                                       const WriteAdmission* admission = nullptr) override;

    // Exchange mail, the sample and station files (the editors' send
    // commands) and the project import (the polls); the work is in the
    // exchange command unit and core.
    ExchangeResult SendEmail(const QString& to, const QString& from, const QString& subject, const QString& body,
                             const QString& attachmentPath)
    {
        return tavo::SendEmail(m_ctx->Prefs, to, from, subject, body, attachmentPath);
    }
    ExchangeResult ExportSample(const QString& path, const QString& projectID, const QString& scheduleID,
                                const QString& usid)
    {
        return tavo::ExportSample(m_ctx->ProjectDatabase, path, projectID, scheduleID, usid);
    }
    ExchangeResult ExportStation(const QString& path, const QString& projectID, const QString& stationID)
    {
        return tavo::ExportStation(m_ctx->ProjectDatabase, path, projectID, stationID);
    }
    ExchangeResult ImportProject(const QString& path, const RecordWithImport& record, const QString& from) override;

    // The task timer: TaskInterval minutes; 0 stops it. Runs after login only.
    void StartTaskTimer() override;
    bool pauseTaskTimer() override;
    void TaskTimerTimer();
    bool isClosing() const override { return Closing; }
    bool pollsWait() const override;
    void showStatus(const QString& text, int timeoutMs) override;

    // The help window, made on first use; it serves every help request.
    THelpWindow* HelpWindow();

    bool isClosed() const { return m_closed; }
    // What the program ends with: 1 when the start refused the main
    // database (the user has been told why), else 0.
    int ExitCode() const { return m_startRefused ? 1 : 0; }
    bool LoggedIn = false;
    bool Closing = false;

    // Opens a mailto: address in the desktop's mail program; tests replace it.
    std::function<bool(const QUrl&)> OpenUrl;

    // The rectangle the map viewer takes in the map window to fit the
    // project extent, from the last resize with a project open.
    std::optional<MapViewerFit> MapFit;

    QTimer* TaskTimer = nullptr;
    // Which of TaskTimer's ticks runs the polls (an interval longer than a
    // timer holds ticks more than once per poll).
    TaskTickCount TaskTicks;
    QMdiArea* Workspace = nullptr;
    TAboutBox* AboutBox = nullptr;
    TTasksForm* TasksForm = nullptr;
    TMainListForm* MainListForm = nullptr;
    TProjectMapForm* ProjectMapForm = nullptr;
    TfrmInfo* frmInfo = nullptr;
    TFilterEntryForm* FilterEntryForm = nullptr;
    RecordCommands* Records = nullptr;  // File > Delete > Sample, Station

    // Every command by its name ("View_Map", "OpenProject", ...). Those of
    // this window's own commands are also members below.
    QHash<QString, QAction*> Actions;
    QAction* FilePreferences = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* HelpAbout1 = nullptr;
    QAction* ContentsAction = nullptr;
    QAction* SupportAction = nullptr;
    QAction* UpdateAction = nullptr;
    QAction* View_Tasks = nullptr;
    QAction* View_Projects = nullptr;
    QAction* View_Samples = nullptr;
    QAction* View_Stations = nullptr;
    QAction* View_Map = nullptr;
    QAction* PersonnelAction = nullptr;
    QAction* Import_TaskXML = nullptr;

    QToolBar* MainBar = nullptr;
    QToolButton* NewBtn = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* ScheduleBtn = nullptr;
    QToolButton* CloseButton = nullptr;
    QToolButton* HelpBtn = nullptr;
    QToolButton* ExitBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The login of the first show: remembered login, else the dialog.
    // False when nobody logged in.
    bool Login();
    // The accounts who may log in: the cached personnel list, else read.
    std::vector<SPersonnel> loginAccounts();
    // Starts checking the remembered login while the windows are built and
    // painted; Login() takes its result. Nothing starts without a main
    // database or accounts.
    void startRememberedLoginCheck();
    // The two halves of OpenProject: reading the project (false, told,
    // when it fails; nothing stays open then), and showing it.
    bool loadProject(int index);
    void showLoadedProject(bool rememberAsLast);
    // The header of the project to reopen at the start; -1 for none.
    int lastProjectIndex() const;
    // The busy state of the start: wait cursor and status-bar text, painted
    // at once; an empty text ends it.
    void showStartBusy(const QString& text);
    // Everything of the window but its empty frame; once.
    void buildWindows();
    void buildActions();
    void buildMenus();
    void buildToolbar();
    QAction* makeAction(const QString& name, const QString& caption, void (TMainForm::*handler)() = nullptr);
    void bringToFront(QWidget* child);
    CommandState commandState() const;
    bool available(MainCommand command) const;
    // The view switch: saves the layout it leaves, shows the new view.
    void switchView(MainView target);
    // The personnel editor: the one place that opens it.
    void openPersonnelEditor();

    std::unique_ptr<AppContext> m_ctx;
    bool m_built = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_startRefused = false;
    QMdiSubWindow* m_tasksWindow = nullptr;
    QMdiSubWindow* m_listWindow = nullptr;
    QMdiSubWindow* m_mapWindow = nullptr;
    QAction* m_closeButtonAction = nullptr;
    THelpWindow* m_helpWindow = nullptr;
    QHash<QString, CommandRule> m_commandRules;
    std::unique_ptr<MapCommands> m_mapCommands;
    bool m_startBusy = false;
    // The remembered-login check started with the window (it uses the
    // context's stream, so it ends before the context does).
    std::future<RememberedLoginCheck> m_rememberedCheck;
};

}  // namespace tavo
