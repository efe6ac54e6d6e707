#include "app/forms/MainForm.h"

#include "app/Login.h"
#include "app/Version.h"
#include "app/forms/AboutBox.h"
#include "app/forms/LoginForm.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/station_task/forms/TasksForm.h"
#include "exchange/forms/ExportProjectForm.h"
#include "lists/TAVOLists.h"
#include "platform/ui/Prompt.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/InfoForm.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/ProjectMapForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>

#include <limits>

namespace tavo {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), m_ctx(std::make_unique<AppContext>())
{
    setWindowTitle(kApplicationTitle);
    QFont f("Segoe UI");
    f.setPixelSize(15);
    setFont(f);

    Workspace = new QMdiArea(this);
    Workspace->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(Workspace);

    // The task timer exists from the start but runs only after a login.
    TaskTimer = new QTimer(this);
    connect(TaskTimer, &QTimer::timeout, this, [this] { guarded([this] { TaskTimerTimer(); }); });

    LoadSettings();
    m_ctx->Start();

    AboutBox = new TAboutBox(this);
    TasksForm = new TTasksForm(*m_ctx);
    MainListForm = new TMainListForm(*m_ctx);
    ProjectMapForm = new TProjectMapForm(*m_ctx);
    frmInfo = new TfrmInfo(this);
    FilterEntryForm = new TFilterEntryForm(this);
    m_tasksWindow = Workspace->addSubWindow(TasksForm);
    m_listWindow = Workspace->addSubWindow(MainListForm);
    m_mapWindow = Workspace->addSubWindow(ProjectMapForm);
    m_tasksWindow->showMaximized();
    m_listWindow->show();
    m_mapWindow->showMaximized();

    buildMenus();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("E&xit", this, [this] { guarded([this] { ExitExecute(); }); });
    QMenu* view = menuBar()->addMenu("&View");
    view->addAction("&Projects", this, [this] { guarded([this] { View_ProjectsExecute(); }); });
    view->addAction("&Map", this, [this] { guarded([this] { View_MapExecute(); }); });
    view->addAction("&Tasks", this, [this] { guarded([this] { View_TasksExecute(); }); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&About", this, [this] { guarded([this] { AboutExecute(); }); });
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shown) return;
    m_shown = true;
    // The first show runs once the window is on screen.
    QTimer::singleShot(0, this, [this] { guarded([this] { FormShow(); }); });
}

bool TMainForm::Login()
{
    AppContext& c = *m_ctx;
    // The personnel list of the cache; read here when the cache holds none.
    std::vector<SPersonnel> accounts;
    if (c.Lists && !c.Lists->Personnel.empty()) accounts = c.Lists->Personnel;
    else accounts = loadLoginAccounts(c.Database);

    // The remembered login; any problem with the file leads to the dialog.
    const QString path = autoLoginPath(c.Prefs);
    if (c.AutoLoginFile) {
        if (const auto remembered = readRememberedLogin(*c.AutoLoginFile, path)) {
            if (const auto m = matchLogin(accounts, remembered->UserName, remembered->Password)) {
                c.PersonnelID = m->PersonnelID;
                c.AccessLevel = m->AccessLevel;
                return true;
            }
        }
    }

    TLoginForm dialog(this);
    LoginForm = &dialog;
    dialog.Personnel = accounts;
    if (dialog.exec() != QDialog::Accepted) return false;
    c.PersonnelID = dialog.PersonnelID;
    c.AccessLevel = dialog.AccessLevel;
    if (dialog.RememberPasswordCheckBox->isChecked()) {
        QString error;
        const Credentials typed{dialog.UsernameComboBox->currentText(), dialog.PasswordEdit->text()};
        if (rememberLogin(path, autoLoginKey(c.Prefs), typed, &error) == RememberResult::Failed)
            Prompt::current().message(
                QString("The credentials could not be remembered in %1:\n\n%2\n\nYou are logged in; the login "
                        "dialog will appear at the next start.")
                    .arg(path, error),
                kApplicationTitle, Prompt::Icon::Warning);
    }
    return true;
}

void TMainForm::FormShow()
{
    m_ctx->PersonnelID = -1;
    m_ctx->AccessLevel = -1;
    LoggedIn = Login();
    if (!LoggedIn) {
        ExitExecute();
        return;
    }
    Closing = false;
    StartTaskTimer();
    MainListForm->MainForm = this;
    LoadProjects();

    const SPrefs& p = m_ctx->Prefs;
    if (p.OpenLastProject && !p.LastProjectID.isEmpty()) {
        for (size_t i = 0; i < m_ctx->ProjectHeaders.size(); ++i) {
            // A last project that fails to open has been told; the first
            // view then falls back as if it were gone.
            if (m_ctx->ProjectHeaders[i].ProjectID == p.LastProjectID) {
                if (OpenProject(int(i))) return;
                break;
            }
        }
    }
    if (p.ShowTasks) {
        TasksForm->RefreshTasks();
        bringToFront(m_tasksWindow);
        TasksForm->Timer->start();
        m_ctx->CurrentView = 2;
    } else {
        MainListForm->Load(TMainListForm::kProjects);
        bringToFront(m_listWindow);
        m_ctx->CurrentView = 0;
    }
}

void TMainForm::StartTaskTimer()
{
    const qint64 ms = qint64(m_ctx->Prefs.TaskInterval) * 60000;
    if (ms <= 0 || ms > 0xFFFFFFFFLL || ms > std::numeric_limits<int>::max()) {
        TaskTimer->stop();
        return;
    }
    TaskTimer->setInterval(int(ms));
    TaskTimer->start();
}

void TMainForm::TaskTimerTimer()
{
    // The mail and FTP polls run here; a poll whose host is empty returns at once.
}

bool TMainForm::ImportTableData(const QString& fileName, ImportKind kind, int mode, const QString& caption,
                                const QString& explanation)
{
    TableImport import(m_ctx->Database, m_ctx->ProjectDatabase, m_ctx->CurrentHeader.ProjectID);
    std::unique_ptr<TExportProjectForm> progress;
    if (!caption.isEmpty()) {
        progress = std::make_unique<TExportProjectForm>(this);
        progress->setWindowTitle(caption);
        progress->ExplanationLabel->setText(explanation);
        progress->show();
    }
    const bool ok = import.ImportTableData(QFile::encodeName(fileName).toStdString(), kind, mode,
                                           progress ? progress->OnProgress() : nullptr);
    LastImportError = import.ErrorText();
    return ok;
}

void TMainForm::bringToFront(QWidget* child)
{
    if (auto* w = qobject_cast<QMdiSubWindow*>(child)) {
        w->show();
        Workspace->setActiveSubWindow(w);
        w->raise();
    }
}

bool TMainForm::OpenProject(int index)
{
    if (index < 0 || index >= int(m_ctx->ProjectHeaders.size())) return false;
    m_ctx->CurrentHeader = m_ctx->ProjectHeaders[size_t(index)];
    m_ctx->ProjectOpen = true;
    m_ctx->ActiveProject =
        std::make_unique<Project>(m_ctx->ProjectDatabase, m_ctx->Prefs.Database, m_ctx->CurrentHeader);
    if (!m_ctx->ActiveProject->Load()) {
        // Told already; nothing stays half open.
        m_ctx->ActiveProject.reset();
        m_ctx->ProjectOpen = false;
        return false;
    }
    View_MapExecute();
    m_ctx->Prefs.LastProjectID = m_ctx->CurrentHeader.ProjectID;
    SaveSettings();
    return true;
}

void TMainForm::View_MapExecute()
{
    ProjectMapForm->Header = m_ctx->CurrentHeader;
    ProjectMapForm->ShowProject();
    m_mapWindow->showMaximized();
    bringToFront(m_mapWindow);
    m_ctx->CurrentView = 1;
}

void TMainForm::View_ProjectsExecute()
{
    MainListForm->Load(TMainListForm::kProjects);
    bringToFront(m_listWindow);
    m_ctx->CurrentView = 0;
}

void TMainForm::View_TasksExecute()
{
    TasksForm->RefreshTasks();
    m_tasksWindow->showMaximized();
    bringToFront(m_tasksWindow);
    TasksForm->Timer->start();
    m_ctx->CurrentView = 2;
}

void TMainForm::AboutExecute()
{
    AboutBox->VersionText = ReadProgramVersion();
    AboutBox->exec();
}

void TMainForm::ExitExecute()
{
    // Closing from inside the first show: let the show finish first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    if (!m_closed) FormClose();
    e->accept();
}

void TMainForm::FormClose()
{
    if (m_ctx->CurrentView == 2)
        TasksForm->SaveLayout();
    else
        MainListForm->SaveViewState();
    m_ctx->AutoLoginFile.reset();
    m_ctx->Database.close();
    Closing = true;
    TaskTimer->stop();
    m_ctx->TaskSchedule.reset();
    m_closed = true;
}

void TMainForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!Closing) FormResize();
}

void TMainForm::FormResize() {}

}  // namespace tavo
