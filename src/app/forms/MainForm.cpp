#include "app/forms/MainForm.h"

#include "lists/forms/PersonnelForm.h"

#include "app/AccessLevels.h"
#include "app/HelpTopics.h"
#include "app/Login.h"
#include "app/ScheduleImport.h"
#include "app/UpdateCheck.h"
#include "app/Version.h"
#include "app/forms/AboutBox.h"
#include "app/forms/LoginForm.h"
#include "app/forms/PreferencesForm.h"
#include "app/forms/StartupTrace.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/sample/forms/SampleCommands.h"
#include "editors/station_task/forms/StationCommands.h"
#include "editors/station_task/forms/TaskCommands.h"
#include "editors/station_task/forms/TasksForm.h"
#include "exchange/forms/ExchangeCommands.h"
#include "exchange/forms/ExportProjectForm.h"
#include "exchange/forms/IncomingCommands.h"
#include "lists/TAVOLists.h"
#include "platform/gui/HelpWindow.h"
#include "platform/gui/TransferWindow.h"
#include "platform/net/Smtp.h"
#include "platform/ui/Help.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"
#include "workspace/RecordPoints.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/InfoForm.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MapCommands.h"
#include "workspace/forms/ProjectMapForm.h"
#include "workspace/forms/ProjectCommands.h"
#include "workspace/forms/RecordCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <limits>
#include <stdexcept>

namespace tavo {

TMainForm::TMainForm(QWidget* parent, Build build)
    : QMainWindow(parent), OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_ctx(std::make_unique<AppContext>())
{
    setWindowTitle(kApplicationTitle);
    Workspace = new QMdiArea(this);
    Workspace->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(Workspace);

    // The task timer exists from the start but runs only after a login.
    TaskTimer = new QTimer(this);
    connect(TaskTimer, &QTimer::timeout, this, [this] {
        if (TaskTicks.tick()) guarded([this] { TaskTimerTimer(); });
    });

    if (build == Build::Whole) buildWindows();
}

void TMainForm::buildWindows()
{
    if (m_built) return;
    m_built = true;
    // Made first, so that it is laid out before the start tells its
    // progress there.
    statusBar();
    LoadSettings();
    m_ctx->Start();
    // The remembered login is checked while the windows are built and the
    // frame paints.
    startRememberedLoginCheck();

    AboutBox = new TAboutBox(this);
    TasksForm = new TTasksForm(*m_ctx);
    MainListForm = new TMainListForm(*m_ctx);
    ProjectMapForm = new TProjectMapForm(*m_ctx);
    frmInfo = new TfrmInfo(this);
    ProjectMapForm->frmInfo = frmInfo;
    ProjectMapForm->PickStateChanged = [this] { updateActions(); };
    FilterEntryForm = new TFilterEntryForm(this);
    // The child windows show once somebody has logged in: nothing stands
    // behind the login dialog but the empty frame.
    m_tasksWindow = Workspace->addSubWindow(TasksForm);
    m_listWindow = Workspace->addSubWindow(MainListForm);
    m_mapWindow = Workspace->addSubWindow(ProjectMapForm);
    for (QMdiSubWindow* w : {m_tasksWindow, m_listWindow, m_mapWindow}) w->hide();

    buildActions();
    ProjectMapForm->AddPlaceActions(Actions["NewStationMapAction"], Actions["NewSampleMapAction"]);
    buildMenus();
    buildToolbar();
    m_mapCommands = std::make_unique<MapCommands>(*this);
    auto* sampleCommands = new SampleCommands(*this);
    ProjectMapForm->NewSample = [sampleCommands](double x, double y) { sampleCommands->NewSample(x, y); };
    ProjectMapForm->OpenSample = [sampleCommands](const QString& usid) { sampleCommands->OpenSample(usid); };
    TasksForm->PickPending = [this] { return ProjectMapForm->PickPending(); };
    TasksForm->ViewMap = [this] { View_MapExecute(); };
    TasksForm->ViewProjects = [this] { View_ProjectsExecute(); };
    MainListForm->OpenSample = [sampleCommands](const QString& usid) { sampleCommands->OpenSample(usid); };
    auto* stationCommands = new StationCommands(*this);
    ProjectMapForm->NewStation = [stationCommands](double x, double y) { stationCommands->NewStation(x, y); };
    ProjectMapForm->OpenStation = [stationCommands](const QString& id) { stationCommands->OpenStation(id); };
    new TProjectCommands(*this);
    new TaskCommands(*this);
    Records = new RecordCommands(*this);
    Records->RemoveSampleShape = [this](const QString& usid) { return ProjectMapForm->DeleteSampleShape(usid); };
    Records->RemoveStationShape = [this](const QString& id) { return ProjectMapForm->DeleteStationShape(id); };
    new TExchangeCommands(*this);
    new TIncomingCommands(*this);
    updateActions();

    // Every help request of the program opens its page in the help window.
    // A modal dialog blocks every other window, so its help opens in a
    // window of its own that belongs to it.
    setHelpHandler([this](int contextNumber) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* w = modal->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
            if (!w) w = new THelpWindow(modal, programHelpPages(m_helpWindow ? m_helpWindow->Folder() : QString()));
            w->showTopic(contextNumber);
            return;
        }
        HelpWindow()->showTopic(contextNumber);
    });
    // Built under a frame already on screen: the menus, toolbar and status
    // bar added to it are shown and laid out now (Qt would do it from the
    // event loop, which the start does not return to before it has read).
    if (isVisible()) {
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        if (QLayout* l = layout()) l->activate();
    }
}

TMainForm::~TMainForm()
{
    // An editor still waiting for its point on the map (the window was never
    // closed) goes before the context and the commands it refers to.
    if (ProjectMapForm) ProjectMapForm->TaskPick.drop();
    setHelpHandler(nullptr);
    delete m_helpWindow;
}

QAction* TMainForm::makeAction(const QString& name, const QString& caption, void (TMainForm::*handler)())
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    else
        a->setEnabled(false);  // a command of another part of the program, not available here yet
    Actions.insert(name, a);
    return a;
}

void TMainForm::bindCommand(const QString& name, std::function<void()> handler, CommandRule rule)
{
    QAction* a = Actions.value(name);
    if (!a) throw std::logic_error("bindCommand: no command named " + name.toStdString());
    disconnect(a, &QAction::triggered, this, nullptr);
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { guarded(handler); });
    m_commandRules.insert(name, std::move(rule));
    updateActions();
}

bool TMainForm::event(QEvent* e)
{
    // A modal editor or dialog has closed. Where nothing took the keyboard
    // back (no window of the program has it), the frame takes it, so that
    // its menu keys (Alt+F) and shortcuts work at once.
    if (e->type() == QEvent::WindowUnblocked && isVisible() && !QApplication::activeModalWidget())
        QTimer::singleShot(0, this, [this] {
            if (!QGuiApplication::focusWindow() && isVisible() && !QApplication::activeModalWidget()) activateWindow();
        });
    return QMainWindow::event(e);
}

void TMainForm::buildActions()
{
    FilePreferences = makeAction("FilePreferences", "&Preferences", &TMainForm::FilePreferencesExecute);
    FilePreferences->setStatusTip("Edit the program preferences");
    FilePreferences->setToolTip("Edit the program preferences");
    FileExit1 = makeAction("FileExit1", "E&xit", &TMainForm::FileExit1Execute);
    FileExit1->setToolTip("Exit the program");
    FileExit1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    HelpAbout1 = makeAction("HelpAbout1", "&About...", &TMainForm::HelpAbout1Execute);
    HelpAbout1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    HelpAbout1->setToolTip("Display help on the program");
    ContentsAction = makeAction("ContentsAction", "&Contents", &TMainForm::ContentsActionExecute);
    ContentsAction->setShortcut(QKeySequence::HelpContents);
    ContentsAction->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    SupportAction = makeAction("SupportAction", "&Email Technical Support", &TMainForm::SupportActionExecute);
    UpdateAction = makeAction("UpdateAction", "Check for &Updates", &TMainForm::UpdateActionExecute);
    View_Tasks = makeAction("View_Tasks", "&Tasks", &TMainForm::View_TasksExecute);
    View_Tasks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    View_Projects = makeAction("View_Projects", "&Projects", &TMainForm::View_ProjectsExecute);
    View_Samples = makeAction("View_Samples", "&Samples", &TMainForm::View_SamplesExecute);
    View_Stations = makeAction("View_Stations", "Stat&ions", &TMainForm::View_StationsExecute);
    View_Map = makeAction("View_Map", "&Map", &TMainForm::View_MapExecute);
    View_Map->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    PersonnelAction = makeAction("PersonnelAction", "&Personnel", &TMainForm::PersonnelActionExecute);
    Import_TaskXML = makeAction("Import_TaskXML", "From &XML file", &TMainForm::Import_TaskXMLExecute);

    // The project, station, sample and task commands and the list and
    // project exchange share the menus (the & marks each item's key in its
    // menu).
    const std::pair<const char*, const char*> others[] = {
        {"OpenSample", "&Sample"},
        {"OpenStation", "S&tation"},
        {"OpenProject", "&Project"},
        {"OpenTaskAction", "T&ask"},
        {"CloseProject", "&Close"},
        {"NewSampleManually", "Locate &Manually"},
        {"NewSampleMapAction", "Locate on M&ap"},
        {"NewStationManually", "Locate &Manually"},
        {"NewStationMapAction", "Locate on M&ap"},
        {"NewProjectAction", "&Local"},
        {"NewGeoreferencedAction", "&Georeferenced"},
        {"DeleteSampleAction", "&Sample"},
        {"DeleteStationAction", "S&tation"},
        {"DeleteProjectAction", "&Project"},
        {"DeleteTaskAction", "T&ask"},
        {"DeleteCompletedTasksAction", "&Completed Tasks"},
        {"Import_TAVOLists_XML", "From &XML file"},
        {"Import_TAVOLists_FTP", "From &FTP"},
        {"Import_Project", "From &XML file"},
        {"Export_ProjectEmailAction", "To &Email"},
        {"Export_ProjectFTPAction", "To &FTP"},
        {"Export_ProjectXMLAction", "To &XML File"},
    };
    for (const auto& [name, caption] : others) makeAction(name, caption);
    // Keys of the map window's commands: close the project, place a new
    // station or sample with the next click.
    Actions["CloseProject"]->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    Actions["NewStationMapAction"]->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Actions["NewSampleMapAction"]->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    Actions["CloseProject"]->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
}

void TMainForm::buildMenus()
{
    const auto submenu = [this](QMenu* parent, const QString& name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->menuAction()->setObjectName(name);
        Actions.insert(name, m->menuAction());
        return m;
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setToolTip("File related commands");
    QMenu* newMenu = file->addMenu("&New");
    QMenu* newSample = submenu(newMenu, "NewSampleMenuAction", "&Sample");
    newSample->addActions({Actions["NewSampleManually"], Actions["NewSampleMapAction"]});
    QMenu* newStation = submenu(newMenu, "NewStatioinMenuAction", "S&tation");
    newStation->addActions({Actions["NewStationManually"], Actions["NewStationMapAction"]});
    QMenu* newProject = submenu(newMenu, "NewProjectMenuAction", "&Project");
    newProject->addActions({Actions["NewProjectAction"], Actions["NewGeoreferencedAction"]});
    QMenu* open = file->addMenu("&Open");
    open->addActions({Actions["OpenSample"], Actions["OpenStation"], Actions["OpenProject"], Actions["OpenTaskAction"]});
    file->addAction(Actions["CloseProject"]);
    QMenu* del = file->addMenu("&Delete");
    del->addActions({Actions["DeleteSampleAction"], Actions["DeleteStationAction"], Actions["DeleteProjectAction"],
                     Actions["DeleteTaskAction"], Actions["DeleteCompletedTasksAction"]});
    file->addSeparator();
    QMenu* import = submenu(file, "ImportMenuAction", "&Import");
    import->addMenu("TAVO &List Data")->addActions({Actions["Import_TAVOLists_XML"], Actions["Import_TAVOLists_FTP"]});
    import->addMenu("&Task")->addAction(Import_TaskXML);
    submenu(import, "ProjectMenu", "&Project")->addAction(Actions["Import_Project"]);
    QMenu* exportMenu = submenu(file, "ExportMenuAction", "&Export");
    exportMenu->addMenu("&Project")->addActions(
        {Actions["Export_ProjectEmailAction"], Actions["Export_ProjectFTPAction"], Actions["Export_ProjectXMLAction"]});
    file->addAction(FilePreferences);
    file->addSeparator();
    file->addAction(FileExit1);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(PersonnelAction);

    QMenu* view = menuBar()->addMenu("&View");
    view->addActions({View_Map, View_Projects, View_Samples, View_Stations, View_Tasks});

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(ContentsAction);
    help->addSeparator();
    help->addAction(SupportAction);
    help->addAction(UpdateAction);
    help->addSeparator();
    help->addAction(HelpAbout1);
}

void TMainForm::buildToolbar()
{
    MainBar = addToolBar("MainBar");
    MainBar->setObjectName("MainBar");
    MainBar->setMovable(false);
    MainBar->setFloatable(false);
    MainBar->toggleViewAction()->setVisible(false);
    MainBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto button = [this](const QString& name, const QString& caption, QAction* action, QMenu* menu,
                               QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(MainBar);
        b->setObjectName(name);
        b->setFixedSize(65, 50);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        if (action) b->setDefaultAction(action);
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    const auto menuOf = [this](const QString& title) -> QMenu* {
        for (QAction* top : menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->menu() && a->text() == title) return a->menu();
        return nullptr;
    };
    QMenu* viewMenu = nullptr;
    for (QAction* top : menuBar()->actions())
        if (top->text() == "&View") viewMenu = top->menu();
    NewBtn = button("NewBtn", "&New", nullptr, menuOf("&New"), QStyle::SP_FileIcon);
    OpenBtn = button("OpenBtn", "&Open", nullptr, menuOf("&Open"), QStyle::SP_DirOpenIcon);
    OpenBtn->setToolTip("Open a an Item");
    // Alt+V belongs to the View menu of the menu bar, which this button opens too.
    ScheduleBtn = button("ScheduleBtn", "View", nullptr, viewMenu, QStyle::SP_FileDialogDetailedView);
    CloseButton = button("CloseButton", "&Close", Actions["CloseProject"], nullptr, QStyle::SP_DialogDiscardButton);
    HelpBtn = button("HelpBtn", "Help", ContentsAction, nullptr, QStyle::SP_DialogHelpButton);
    ExitBtn = button("ExitBtn", "Exit", FileExit1, nullptr, QStyle::SP_DialogCloseButton);
    MainBar->addWidget(NewBtn);
    MainBar->addWidget(OpenBtn);
    MainBar->addWidget(ScheduleBtn);
    m_closeButtonAction = MainBar->addWidget(CloseButton);
    MainBar->addWidget(HelpBtn);
    MainBar->addWidget(ExitBtn);
}

CommandState TMainForm::commandState() const
{
    return {m_ctx->AccessLevel, m_ctx->ProjectOpen, m_ctx->CurrentView};
}

bool TMainForm::available(MainCommand command) const
{
    const CommandAvailability a = commandAvailability(command, commandState());
    return a.Visible && a.Enabled;
}

void TMainForm::updateActions()
{
    const CommandState state = commandState();
    const std::pair<MainCommand, QAction*> own[] = {
        {MainCommand::ViewTasks, View_Tasks},          {MainCommand::ViewProjects, View_Projects},
        {MainCommand::ViewSamples, View_Samples},      {MainCommand::ViewStations, View_Stations},
        {MainCommand::ViewMap, View_Map},              {MainCommand::Personnel, PersonnelAction},
        {MainCommand::Preferences, FilePreferences},   {MainCommand::ImportTaskXML, Import_TaskXML},
        {MainCommand::CloseButton, m_closeButtonAction},
    };
    for (const auto& [command, action] : own) {
        if (!action) continue;
        const CommandAvailability a = commandAvailability(command, state);
        action->setVisible(a.Visible);
        if (action != m_closeButtonAction) action->setEnabled(a.Enabled);
    }
    for (auto it = m_commandRules.cbegin(); it != m_commandRules.cend(); ++it) {
        QAction* action = Actions.value(it.key());
        const CommandAvailability a = it.value()(state);
        action->setVisible(a.Visible);
        action->setEnabled(a.Enabled);
    }
    if (ProjectMapForm && ProjectMapForm->PickPending())
        for (const char* name : kCommandsHeldDuringPick)
            if (QAction* a = Actions.value(name)) a->setEnabled(false);
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shown) return;
    m_shown = true;
    // The first show runs once the empty frame is on screen; a frame made
    // on its own gets its windows and commands first.
    startup::whenFirstPainted(this, [this] {
        guarded([this] {
            if (!m_built) {
                // A wait cursor while the windows are built.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                struct Restore {
                    ~Restore() { QApplication::restoreOverrideCursor(); }
                } restore;
                buildWindows();
            }
            FormShow();
        });
    });
}

std::vector<SPersonnel> TMainForm::loginAccounts()
{
    // The personnel list of the cache; read here when the cache holds none.
    AppContext& c = *m_ctx;
    if (c.Lists && !c.Lists->Personnel.empty()) return c.Lists->Personnel;
    return loadLoginAccounts(c.Database);
}

void TMainForm::startRememberedLoginCheck()
{
    AppContext& c = *m_ctx;
    if (m_rememberedCheck.valid() || !c.Database.isOpen() || !c.AutoLoginFile) return;
    std::vector<SPersonnel> accounts = loginAccounts();
    if (!hasLoginAccount(accounts)) return;
    // The password hash check takes a noticeable moment. It touches no
    // database: only the file, the stream (used nowhere else until Login
    // takes the result) and its own copy of the accounts.
    m_rememberedCheck =
        std::async(std::launch::async, [stream = c.AutoLoginFile.get(), path = autoLoginPath(c.Prefs),
                                        accounts = std::move(accounts)] {
            return checkRememberedLogin(*stream, path, accounts);
        });
}

void TMainForm::showStartBusy(const QString& text)
{
    if (!text.isEmpty() && !m_startBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (text.isEmpty() && m_startBusy) QApplication::restoreOverrideCursor();
    m_startBusy = !text.isEmpty();
    if (m_startBusy) statusBar()->showMessage(text);
    else if (auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->clearMessage();
    // The start goes on without returning to the event loop: paint now.
    if (isVisible()) repaint();
}

bool TMainForm::Login()
{
    AppContext& c = *m_ctx;
    // The check started at the first show, if one was: it read the same
    // accounts and file.
    std::optional<RememberedLoginCheck> started;
    if (m_rememberedCheck.valid()) started = m_rememberedCheck.get();
    const std::vector<SPersonnel> accounts = loginAccounts();

    if (!hasLoginAccount(accounts)) {
        Prompt::current().message(kNoLoginAccountText, kApplicationTitle, Prompt::Icon::Error);
        return false;
    }

    // The remembered login. A file that no longer matches (a password
    // changed since) or is damaged leads to the dialog, whose "Remember
    // credentials" then replaces it; a damaged one is told first.
    const QString path = autoLoginPath(c.Prefs);
    RememberedLoginCheck remembered;
    if (started) remembered = *started;
    else if (c.AutoLoginFile) remembered = checkRememberedLogin(*c.AutoLoginFile, path, accounts);
    if (remembered.Status == RememberedLoginCheck::Matched) {
        c.PersonnelID = remembered.Match.PersonnelID;
        c.AccessLevel = remembered.Match.AccessLevel;
        return true;
    }
    if (remembered.Status == RememberedLoginCheck::Damaged)
        Prompt::current().message(damagedRememberedLoginText(path), kApplicationTitle, Prompt::Icon::Warning);
    if (remembered.Status == RememberedLoginCheck::Unusable)
        Prompt::current().message(unusableRememberedLoginText(path, remembered.Problem), kApplicationTitle,
                                  Prompt::Icon::Warning);

    showStartBusy({});
    TLoginForm dialog(this);
    LoginForm = &dialog;
    dialog.Personnel = accounts;
    if (dialog.exec() != QDialog::Accepted) return false;
    c.PersonnelID = dialog.PersonnelID;
    c.AccessLevel = dialog.AccessLevel;
    if (dialog.RememberPasswordCheckBox->isChecked()) {
        QString error;
        const Credentials typed{dialog.UsernameComboBox->currentText(), dialog.PasswordEdit->text()};
        const bool replace = remembered.Status != RememberedLoginCheck::Absent;
        const RememberResult r = replace ? replaceRememberedLogin(path, autoLoginKey(c.Prefs), typed, &error)
                                         : rememberLogin(path, autoLoginKey(c.Prefs), typed, &error);
        if (const QString told = notRememberedText(path, r, error); !told.isEmpty())
            Prompt::current().message(told, kApplicationTitle, Prompt::Icon::Warning);
        else if (remembered.Status == RememberedLoginCheck::Unusable)
            // The start told that the file could not be used as it stood.
            Prompt::current().message(replacedRememberedLoginText(path), kApplicationTitle,
                                      Prompt::Icon::Information);
    }
    return true;
}

namespace {

// Holds the messages told while the start reads ahead of the login: they
// are shown once somebody has logged in, and never to nobody.
class HeldMessages : public Prompt {
public:
    HeldMessages() : m_previous(&Prompt::current()) { Prompt::install(this); }
    ~HeldMessages() override { Prompt::install(m_previous); }
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        m_held.push_back({text, caption, icon});
    }
    bool yesNo(const QString& text, const QString& caption, Icon icon) override
    {
        return m_previous->yesNo(text, caption, icon);
    }
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_previous->openFileName(caption, folder, filter);
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_previous->saveFileName(caption, folder, filter);
    }
    struct Held {
        QString text, caption;
        Icon icon;
    };
    std::vector<Held> take() { return std::move(m_held); }

private:
    Prompt* m_previous;
    std::vector<Held> m_held;
};

}  // namespace

int TMainForm::lastProjectIndex() const
{
    const SPrefs& p = m_ctx->Prefs;
    if (!p.OpenLastProject || p.LastProjectID.isEmpty()) return -1;
    for (size_t i = 0; i < m_ctx->ProjectHeaders.size(); ++i)
        if (m_ctx->ProjectHeaders[i].ProjectID == p.LastProjectID) return int(i);
    return -1;
}

void TMainForm::FormShow()
{
    m_ctx->PersonnelID = -1;
    m_ctx->AccessLevel = -1;
    updateActions();
    // Without its main database nobody can log in: the user has been told
    // why at start-up, and the program ends.
    m_startRefused = !m_ctx->Database.isOpen();
    // The wait cursor and the status text stay until the first view is
    // shown, or the login dialog asks.
    struct EndBusy {
        TMainForm* f;
        ~EndBusy() { f->showStartBusy({}); }
    } endBusy{this};

    // While a remembered login is checked, the last project is read (not
    // shown): nothing of it, not its name, not a message about it, reaches
    // the screen before somebody has logged in. Without a remembered login
    // the dialog comes at once.
    bool projectsRead = false;
    int reopen = -1;
    std::vector<HeldMessages::Held> told;
    if (!m_startRefused && m_rememberedCheck.valid() && QFileInfo::exists(autoLoginPath(m_ctx->Prefs))) {
        showStartBusy(kStartBusyText);
        LoadProjects();
        projectsRead = true;
        if (const int i = lastProjectIndex(); i >= 0) {
            HeldMessages held;
            if (loadProject(i)) reopen = i;
            told = held.take();
            startup::mark("project-read");
        }
    }
    LoggedIn = !m_startRefused && Login();
    updateActions();
    if (!LoggedIn) {
        // The project read ahead goes unseen.
        m_ctx->ActiveProject.reset();
        m_ctx->ProjectDatabase.close();
        m_ctx->ProjectOpen = false;
        ExitExecute();
        return;
    }
    startup::mark("login-done");
    Closing = false;
    for (const auto& m : told) Prompt::current().message(m.text, m.caption, m.icon);
    // The projects and the first view are read with the busy state on
    // (the child windows show only now that somebody has logged in).
    showStartBusy(kStartBusyText);
    m_tasksWindow->showMaximized();
    m_listWindow->show();
    m_mapWindow->showMaximized();
    StartTaskTimer();
    MainListForm->MainForm = this;
    if (!projectsRead) {
        LoadProjects();
        if (const int i = lastProjectIndex(); i >= 0) {
            // A last project that fails to open has been told; the first
            // view then falls back as if it were gone.
            showStartBusy(QString(kOpenProjectBusyText).arg(m_ctx->ProjectHeaders[size_t(i)].ProjectID));
            if (loadProject(i)) reopen = i;
        }
    }
    if (reopen >= 0) {
        showStartBusy(QString(kOpenProjectBusyText).arg(m_ctx->CurrentHeader.ProjectID));
        showLoadedProject(true);
    } else {
        const SPrefs& p = m_ctx->Prefs;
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
        updateActions();
    }
    showStartBusy({});
    startup::mark(reopen >= 0 ? "project-shown" : "first-view-shown");
}

void TMainForm::StartTaskTimer()
{
    const TaskTimerTicks ticks = taskTimerTicks(m_ctx->Prefs.TaskInterval);
    TaskTicks.start(ticks);
    if (!ticks.runs()) {
        TaskTimer->stop();
        return;
    }
    TaskTimer->setInterval(ticks.TickMs);
    TaskTimer->start();
}

bool TMainForm::pauseTaskTimer()
{
    const bool wasOn = TaskTimer->isActive();
    TaskTimer->stop();
    return wasOn;
}

void TMainForm::showStatus(const QString& text, int timeoutMs)
{
    // A label of its own that wraps, so that a long notice shows whole where
    // a status message is cut to one line; it stays for timeoutMs (0: until
    // the next one).
    auto* label = statusBar()->findChild<QLabel*>("StatusText");
    if (!label) {
        label = new QLabel(statusBar());
        label->setObjectName("StatusText");
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        statusBar()->addWidget(label, 1);
        auto* expiry = new QTimer(label);
        expiry->setObjectName("StatusExpiry");
        expiry->setSingleShot(true);
        connect(expiry, &QTimer::timeout, label, [label] {
            label->clear();
            label->setFixedHeight(label->fontMetrics().height());
        });
    }
    auto* expiry = label->findChild<QTimer*>("StatusExpiry");
    expiry->stop();
    label->setText(text);
    // As high as its lines at the width it has (the bar's, before it is laid out).
    const int width = label->width() > 50 ? label->width() : std::max(200, statusBar()->width() - 24);
    label->setFixedHeight(std::max(label->fontMetrics().height(), label->heightForWidth(width)));
    if (timeoutMs > 0 && !text.isEmpty()) expiry->start(timeoutMs);
}

bool TMainForm::pollsWait() const
{
    // An import under way, or an editor waiting for a map pick.
    return m_ctx->ImportRunning() || ProjectMapForm->PickPending();
}

void TMainForm::TaskTimerTimer()
{
    // The mail and FTP polls; a poll whose host is empty returns at once,
    // one that may not start now is tried again at the next tick.
    findChild<TIncomingCommands*>()->TaskTimerTimer();
}

TableImportOutcome TMainForm::ImportTableData(const QString& fileName, ImportKind kind, int mode,
                                              const QString& caption, const QString& explanation,
                                              const WriteAdmission* admission)
{
    const ImportInProgress running(*m_ctx);
    TableImport import(m_ctx->Database, m_ctx->ProjectDatabase, m_ctx->CurrentHeader.ProjectID);
    import.Admit(admission);
    std::unique_ptr<TExportProjectForm> progress;
    if (!caption.isEmpty()) {
        progress = std::make_unique<TExportProjectForm>(this);
        progress->setWindowTitle(caption);
        progress->ExplanationLabel->setText(explanation);
        progress->show();
    }
    const bool ok = import.ImportTableData(QFile::encodeName(fileName).toStdString(), kind, mode,
                                           progress ? progress->OnProgress() : nullptr);
    return {ok, import.ErrorText(), import.Cancelled(), !ok && import.Local()};
}

ExchangeResult TMainForm::ImportProject(const QString& path, const RecordWithImport& record, const QString& from)
{
    return findChild<TExchangeCommands*>()->ImportProject(path, record, from);
}

void TMainForm::bringToFront(QWidget* child)
{
    if (auto* w = qobject_cast<QMdiSubWindow*>(child)) {
        w->show();
        Workspace->setActiveSubWindow(w);
        w->raise();
    }
}

bool TMainForm::OpenProject(int index, bool rememberAsLast)
{
    if (!loadProject(index)) return false;
    showLoadedProject(rememberAsLast);
    return true;
}

bool TMainForm::loadProject(int index)
{
    if (index < 0 || index >= int(m_ctx->ProjectHeaders.size())) return false;
    if (m_ctx->ProjectOpen) {
        Prompt::current().message("Project " + m_ctx->CurrentHeader.ProjectID +
                                      " is open. Close it before opening another project.",
                                  "Can Not Open Project");
        return false;
    }
    m_ctx->CurrentHeader = m_ctx->ProjectHeaders[size_t(index)];
    m_ctx->ProjectOpen = true;
    m_ctx->ActiveProject =
        std::make_unique<Project>(m_ctx->ProjectDatabase, m_ctx->Prefs.Database, m_ctx->CurrentHeader);
    if (!m_ctx->ActiveProject->Load()) {
        // Told already; nothing stays half open.
        m_ctx->ActiveProject.reset();
        m_ctx->ProjectOpen = false;
        updateActions();
        return false;
    }
    return true;
}

void TMainForm::showLoadedProject(bool rememberAsLast)
{
    updateActions();
    // The map's points follow the records, whatever an earlier run ended
    // before writing (then the map shows them).
    if (m_ctx->ActiveProject)
        if (const QString m = repairProjectPoints(m_ctx->Prefs.Database, *m_ctx->ActiveProject, nowDayNumber());
            !m.isEmpty())
            Prompt::current().message(m, "Map Not Updated", Prompt::Icon::Warning);
    View_MapExecute();
    // Asked only now that the project is on screen (at start, after the
    // login): analyses that no saved sample lists.
    if (m_ctx->ActiveProject) m_ctx->ActiveProject->CheckAnalysesWithoutSample(m_ctx->PersonnelID, m_ctx->AccessLevel);
    if (!rememberAsLast) return;
    m_ctx->Prefs.LastProjectID = m_ctx->CurrentHeader.ProjectID;
    SaveSettings();
}

void TMainForm::AddProjectShapes(const TAVO_Project& header) { ProjectMapForm->AddProjectShapes(header); }
void TMainForm::ResumeTaskStationLocation(double x, double y) { ProjectMapForm->TaskPick.pointPicked(x, y); }
void TMainForm::ResumeTaskSampleLocation(double x, double y) { ProjectMapForm->TaskPick.pointPicked(x, y); }

// ------------------------------------------------------------------ views

void TMainForm::switchView(MainView target)
{
    const ViewSwitch sw = viewSwitch(target, m_ctx->CurrentView);
    if (sw.Save == LayoutToSave::Tasks) TasksForm->SaveLayout();
    else if (sw.Save == LayoutToSave::List) MainListForm->SaveViewState();
    switch (target) {
    case kViewTasks:
        TasksForm->RefreshTasks();
        m_tasksWindow->showMaximized();
        bringToFront(m_tasksWindow);
        TasksForm->Timer->start();  // once on, it stays on
        break;
    case kViewMap:
        ProjectMapForm->ProjectHeader = m_ctx->CurrentHeader;
        m_mapWindow->showMaximized();
        bringToFront(m_mapWindow);
        ProjectMapForm->ShowProject();
        break;
    case kViewProjects:
    case kViewSamples:
    case kViewStations:
        MainListForm->Load(sw.ListKind);
        bringToFront(m_listWindow);
        break;
    }
    m_ctx->CurrentView = sw.View;
    updateActions();
}

void TMainForm::View_TasksExecute()
{
    if (available(MainCommand::ViewTasks)) switchView(kViewTasks);
}

void TMainForm::View_ProjectsExecute()
{
    if (available(MainCommand::ViewProjects)) switchView(kViewProjects);
}

void TMainForm::View_SamplesExecute()
{
    if (available(MainCommand::ViewSamples)) switchView(kViewSamples);
}

void TMainForm::View_StationsExecute()
{
    if (available(MainCommand::ViewStations)) switchView(kViewStations);
}

void TMainForm::View_MapExecute()
{
    if (available(MainCommand::ViewMap)) switchView(kViewMap);
}

void TMainForm::showView(MainView view)
{
    switch (view) {
    case kViewTasks: View_TasksExecute(); break;
    case kViewProjects: View_ProjectsExecute(); break;
    case kViewSamples: View_SamplesExecute(); break;
    case kViewStations: View_StationsExecute(); break;
    case kViewMap: View_MapExecute(); break;
    }
}

// ------------------------------------------------------------------ help

THelpWindow* TMainForm::HelpWindow()
{
    if (!m_helpWindow) m_helpWindow = new THelpWindow(nullptr, programHelpPages());
    return m_helpWindow;
}

void TMainForm::ContentsActionExecute() { HelpWindow()->showContents(); }

void TMainForm::SupportActionExecute()
{
    const QString address = m_ctx->Prefs.SupportEmail.trimmed();
    if (address.isEmpty()) {
        Prompt::current().message("No technical-support address is set. Enter it in the Preferences, on the "
                                  "Services tab.",
                                  "Email Technical Support", Prompt::Icon::Information);
        return;
    }
    if (!net::isValidMailAddress(address)) {
        Prompt::current().message(QString("The technical-support address \"%1\" is not an e-mail address. Correct it "
                                          "in the Preferences, on the Services tab.")
                                      .arg(address),
                                  "Email Technical Support", Prompt::Icon::Error);
        return;
    }
    QUrl url;
    url.setScheme("mailto");
    url.setPath(address);
    if (!OpenUrl || !OpenUrl(url))
        Prompt::current().message("Cannot open default mail client.", "Error", Prompt::Icon::Error);
}

void TMainForm::UpdateActionExecute()
{
    const QString running = currentProgramVersion();
    const UpdateCheckResult r = [&] {
        TransferWindow wait(this, "Check for Updates", "The update server is being asked for the latest version.");
        net::HttpOptions options;
        options.progress = wait.progress();
        return checkForUpdates(m_ctx->Prefs, running, options);
    }();
    const bool fine = r.status == UpdateCheckResult::UpToDate || r.status == UpdateCheckResult::NewerAvailable ||
                      r.status == UpdateCheckResult::NotConfigured || r.status == UpdateCheckResult::Cancelled;
    Prompt::current().message(updateCheckMessage(r, running), "Check for Updates",
                              fine ? Prompt::Icon::Information : Prompt::Icon::Error);
}

void TMainForm::AboutExecute()
{
    AboutBox->VersionText = ReadProgramVersion();
    AboutBox->exec();
}

// ------------------------------------------------------------------ commands

void TMainForm::PersonnelActionExecute()
{
    if (available(MainCommand::Personnel)) openPersonnelEditor();
}

void TMainForm::openPersonnelEditor()
{
    // Edit mode; the editor saves the list itself on OK.
    TTAVOPersonnelForm editor(*m_ctx, this);
    editor.IsEditMode = true;
    editor.exec();
}

void TMainForm::FilePreferencesExecute()
{
    if (!available(MainCommand::Preferences)) return;
    TPreferencesForm dialog(this);
    dialog.Prefs = m_ctx->Prefs;
    dialog.MainForm = this;
    dialog.ReadOnlyReason = preferencesReadOnlyReason(m_ctx->AccessLevel);
    if (dialog.exec() != QDialog::Accepted || !dialog.ReadOnlyReason.isEmpty()) return;
    m_ctx->Prefs = dialog.Prefs;
    SaveSettings();
    StartTaskTimer();
    updateActions();
}

void TMainForm::Import_TaskXMLExecute()
{
    if (!available(MainCommand::ImportTaskXML) || !m_ctx->TaskSchedule) return;
    // No poll runs during the import.
    TaskTimer->stop();
    struct Restart {
        TMainForm* f;
        ~Restart()
        {
            if (f->m_ctx->LoggedIn() && !f->Closing) f->StartTaskTimer();
        }
    } restart{this};

    const QString file =
        Prompt::current().openFileName("Select file to import", m_ctx->Prefs.Datastore, "XML files (*.xml)");
    if (file.isEmpty()) return;
    QString why;
    const ScheduleImportResult r = importScheduleFile(
        m_ctx->Database, *m_ctx->TaskSchedule, file, {m_ctx->PersonnelID, m_ctx->AccessLevel},
        [&](const WriteAdmission& admission, QString* error, bool* cancelled) {
            const TableImportOutcome imported = ImportTableData(file, ImportKind::Schedule, 3, "Import Task",
                                                                "The task of the file is being imported.", &admission);
            if (!imported) *error = imported.error, *cancelled = imported.cancelled;
            return imported.ok;
        },
        &why);
    // The tasks were reloaded either way; the grid shows them at once.
    TasksForm->RefreshTasks();
    if (r == ScheduleImportResult::Imported) Prompt::current().message("Task has been imported.", "Success");
    else if (r == ScheduleImportResult::Cancelled) Prompt::current().message(why, "Import Task");
    else if (r == ScheduleImportResult::NoAccess) Prompt::current().message(why, "No Access Rights");
    else Prompt::current().message("File does not contain valid Task Data.\n\n" + why, "Invalid File");
}

SavedAttachment TMainForm::clMailMessageSaveAttachment(const QString& fileName, const QByteArray& body)
{
    return tavo::clMailMessageSaveAttachment(*m_ctx, fileName, body);
}

void TMainForm::ExitExecute()
{
    // Closing from inside the first show: let the show finish first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // An editor waiting for its point on the map is closed first, as any
    // open editor: Cancel keeps it, and the window, open.
    if (!m_closed && ProjectMapForm && !ProjectMapForm->CloseWaitingEditor()) {
        e->ignore();
        return;
    }
    // A poll's import under way (this close came from one of its windows)
    // ends first; the window closes after it.
    if (auto* incoming = findChild<TIncomingCommands*>(); !m_closed && incoming && incoming->DeferClose()) {
        e->ignore();
        return;
    }
    if (!m_closed) FormClose();
    e->accept();
}

void TMainForm::FormClose()
{
    // A start that found no usable main database writes no settings: they
    // may be what is wrong, and the user is to mend them.
    if (m_ctx->Database.isOpen()) {
        if (m_ctx->CurrentView == kViewTasks)
            TasksForm->SaveLayout();
        else
            MainListForm->SaveViewState();
    }
    // A running poll ends at once; nothing it fetched is imported now.
    if (auto* incoming = findChild<TIncomingCommands*>()) incoming->StopPolls();
    if (m_rememberedCheck.valid()) m_rememberedCheck.wait();  // it reads with the stream
    m_ctx->AutoLoginFile.reset();
    m_ctx->Database.close();
    Closing = true;
    TaskTimer->stop();
    m_ctx->TaskSchedule.reset();
    if (m_helpWindow) m_helpWindow->close();
    m_closed = true;
}

void TMainForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!Closing) FormResize();
}

void TMainForm::FormResize()
{
    if (Closing || !m_ctx->ProjectOpen) return;
    MapFit = ProjectMapForm->RefitViewer();
}

}  // namespace tavo
