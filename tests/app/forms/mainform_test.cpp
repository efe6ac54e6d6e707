#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/LoginForm.h"
#include "app/forms/MainForm.h"
#include "lists/forms/PersonnelForm.h"
#include "app/forms/PreferencesForm.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/TasksForm.h"
#include "exchange/forms/ExportProjectForm.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "platform/gui/HelpWindow.h"
#include "platform/gui/map/MapCanvas.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"
#include "lists/TAVOLists.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/ProjectMapForm.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>
#include <functional>

#include <algorithm>
#include <tuple>

#include <QAction>
#include <QLabel>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tavo;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureApplication();
    }
    // A new installation whose user is remembered, so the first show logs
    // in without the dialog.
    void prepareRemembered()
    {
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        const SPrefs p = LoadSettingsFile(settingsFilePath());
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                  {hashPassword("pw")});
        ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
    }
    test::TempHome home;
    test::RecordingPrompt prompt;
};

TEST_F(MainFormTest, StartsWithItsChildWindowsAndWritesSettingsOnClose)
{
    prepareRemembered();
    {
        TMainForm form;
        form.showMaximized();
        QTest::qWait(50);  // the first show runs from the event loop
        EXPECT_TRUE(form.windowTitle().startsWith("TAVO Rurir"));
        EXPECT_EQ(form.Workspace->subWindowList().size(), 3);
        EXPECT_EQ(form.Context().CurrentView, 2);  // ShowTasks is on by default
        EXPECT_TRUE(form.TasksForm->Timer->isActive());
        EXPECT_TRUE(form.TaskTimer->isActive());
        EXPECT_EQ(form.TaskTimer->interval(), 10 * 60000);
        EXPECT_TRUE(form.Context().Database.isOpen());
        EXPECT_EQ(form.Context().PersonnelID, 99);
        EXPECT_EQ(form.Context().AccessLevel, 1);
        form.close();
        EXPECT_TRUE(form.Closing);
        EXPECT_FALSE(form.Context().Database.isOpen());
    }
    const SPrefs saved = LoadSettingsFile(settingsFilePath());
    EXPECT_TRUE(saved.TaskViewState.startsWith("NumCol11#")) << saved.TaskViewState.toStdString();
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(MainFormTest, ProjectsListFirstWhenTasksAreOff)
{
    prepareRemembered();
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.ShowTasks = false;
    p.TaskInterval = 0;
    SaveSettingsFile(settingsFilePath(), p);
    TMainForm form;
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.Context().CurrentView, 0);
    EXPECT_EQ(form.MainListForm->ShownKind(), TMainListForm::kProjects);
    EXPECT_FALSE(form.TaskTimer->isActive());  // an interval of 0 stops the timer
    form.close();
}

// A start that refuses its main database ends with an error code; one that
// ran, or whose login was cancelled, with 0.
TEST_F(MainFormTest, ARefusedMainDatabaseEndsWithAnErrorCode)
{
    {
        TMainForm form;  // no installation: there is no main database
        form.show();
        for (int i = 0; i < 250 && !form.isClosed(); ++i) QTest::qWait(20);
        EXPECT_TRUE(form.isClosed());
        EXPECT_EQ(form.ExitCode(), 1);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.startsWith("The main database could not be opened."));
    }
    prepareRemembered();
    TMainForm form;
    form.show();
    QTest::qWait(50);
    EXPECT_FALSE(form.isClosed());
    form.close();
    EXPECT_EQ(form.ExitCode(), 0);
}

// A main database cut to nothing is made anew at the next start, which says
// so; the start after it says nothing more about it.
TEST_F(MainFormTest, AnEmptyMainDatabaseIsRebuiltAndToldOnce)
{
    prepareRemembered();
    const SPrefs p = LoadSettingsFile(settingsFilePath());
    ASSERT_TRUE(QFile::resize(joinPath(p.Database, "tavo_field.db"), 0));
    const auto told = [this] {
        int n = 0;
        for (const auto& r : prompt.records) n += r.text.contains("was an empty file") ? 1 : 0;
        return n;
    };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        TMainForm form;
        form.show();
        QTest::qWait(50);
        EXPECT_EQ(told(), 1);
        EXPECT_EQ(form.ExitCode(), 0);
        if (!form.isClosed()) form.close();
    }
}

// While the login dialog asks, the frame shows none of its child windows.
TEST_F(MainFormTest, NothingStandsBehindTheLoginDialog)
{
    prepareRemembered();
    QFile::remove(autoLoginPath(LoadSettingsFile(settingsFilePath())));  // the dialog asks
    TMainForm form;
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* login = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
        if (!login) return;
        poll.stop();
        asked = true;
        for (QMdiSubWindow* w : form.Workspace->subWindowList())
            EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
        EXPECT_FALSE(form.ProjectMapForm->isVisible());
        login->CancelBtn->click();
    });
    poll.start(10);
    form.show();
    for (int i = 0; i < 100 && !form.isClosed(); ++i) QTest::qWait(20);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.isClosed());  // no user: the program ends
    EXPECT_EQ(form.ExitCode(), 0);
}

}  // namespace

namespace {

TEST_F(MainFormTest, ReopensTheLastProjectOrFallsBackWhenItCannotOpen)
{
    prepareRemembered();
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.OpenLastProject = true;
    p.LastProjectID = "P1";
    SaveSettingsFile(settingsFilePath(), p);
    {
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('p1', 'Lower'), ('P1', 'North Pit')");
    }
    // The project's file does not exist yet: told once, then the Tasks window.
    {
        TMainForm form;
        form.show();
        QTest::qWait(50);
        EXPECT_EQ(form.Context().CurrentView, 2);
        EXPECT_FALSE(form.Context().ProjectOpen);
        EXPECT_EQ(prompt.records.size(), 1u);
        form.close();
    }
    db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
    prompt.clear();
    TMainForm form;
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.Context().CurrentView, 1);  // the map of P1, matched case-sensitively
    EXPECT_TRUE(form.Context().ProjectOpen);
    EXPECT_EQ(form.Context().CurrentHeader.ProjectName, "North Pit");
    EXPECT_TRUE(prompt.records.empty());
    form.close();
}

}  // namespace

// ---------------------------------------------------------------- commands

namespace {

// Runs f on the next modal dialog once it is open.
template <class Dialog>
void answerDialog(std::function<void(Dialog&)> f)
{
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(*d);
    });
}

class MainCommandsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        prepareRemembered();
        form = std::make_unique<TMainForm>();
        form->show();
        QTest::qWait(50);
        ASSERT_EQ(form->Context().PersonnelID, 99);
    }
    void TearDown() override
    {
        if (form && !form->isClosed()) form->close();
    }
    SPrefs saved() const { return LoadSettingsFile(settingsFilePath()); }
    // A project P1 in the Projects table with its database.
    void addProject()
    {
        const SPrefs p = form->Context().Prefs;
        form->Context().Database.execute("INSERT INTO Projects (ProjectID, ProjectName, MinX, MaxX, MinY, MaxY) "
                                         "VALUES ('P1', 'North Pit', 0, 2000, 0, 1000)");
        db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
        form->LoadProjects();
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainCommandsTest, TheTitleNamesTheProductOnceAndTheMapOnlyWithAProject)
{
    const auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        const QString title = form->windowTitle();
        EXPECT_EQ(title.count("TAVO Rurir"), 1) << title.toStdString();
        EXPECT_FALSE(title.contains("[Map]")) << title.toStdString();
        EXPECT_FALSE(title.contains("[]")) << title.toStdString();
        return title;
    };
    EXPECT_EQ(check("at the start, in the Tasks window"), "TAVO Rurir - [Tasks]");
    form->View_Projects->trigger();
    check("in the project list");
    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_EQ(form->ProjectMapForm->windowTitle(), "Project: P1");
    EXPECT_EQ(check("with the project's map in front"), "TAVO Rurir - [Project: P1]");
    form->Actions["CloseProject"]->trigger();
    EXPECT_EQ(check("after the project closed"), "TAVO Rurir - [Projects]");
    EXPECT_FALSE(form->ProjectMapForm->windowTitle().contains("P1")) << form->ProjectMapForm->windowTitle().toStdString();
}

// A list or Tasks window that is not on screen stores no layout: its size
// is not one the user gave it.
TEST_F(MainCommandsTest, AWindowNotOnScreenKeepsTheStoredLayout)
{
    AppContext& c = form->Context();
    const QString projects = "NumCol9#100,100,100,100,100,100,100,100,100#0,1,2,3,4,5,6,7,8#"
                             "1,1,1,1,1,1,1,1,1:900,500,10,20";
    c.Prefs.ProjectViewState = projects;
    const QString tasks = c.Prefs.TaskViewState;
    QWidget* list = form->MainListForm->parentWidget();
    QWidget* tasksFrame = form->TasksForm->parentWidget();
    list->hide();
    tasksFrame->hide();
    form->MainListForm->Load(TMainListForm::kProjects);
    form->MainListForm->Load(TMainListForm::kStations);  // what it leaves is stored, unless it was hidden
    form->TasksForm->SaveLayout();
    EXPECT_EQ(c.Prefs.ProjectViewState, projects);
    EXPECT_EQ(c.Prefs.TaskViewState, tasks);

    // On screen, they store what they show.
    list->show();
    tasksFrame->show();
    c.Prefs.ProjectViewState.clear();
    form->MainListForm->Load(TMainListForm::kProjects);
    form->MainListForm->Load(TMainListForm::kStations);
    form->TasksForm->SaveLayout();
    EXPECT_TRUE(c.Prefs.ProjectViewState.startsWith("NumCol")) << c.Prefs.ProjectViewState.toStdString();
    EXPECT_TRUE(c.Prefs.TaskViewState.startsWith("NumCol11#")) << c.Prefs.TaskViewState.toStdString();
}

// Analyses left by a new sample's editor that a killed program never closed
// are named once as the project opens; Yes removes them.
TEST_F(MainCommandsTest, OpeningAProjectNamesAnalysesOfNoSampleOnce)
{
    addProject();
    {
        db::Connection c;
        c.open(joinPath(form->Context().Prefs.Database, "Projects/P1_PN_North Pit.db"));
        c.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, SampleNumber, Parameters) VALUES ('P1', '-99_1', "
                  "'99_4', 'N-4', 'Metals')");
        c.execute("INSERT INTO TA_LabTracking (ProjectID, LabSampleID) VALUES ('P1', '-99_1')");
    }
    prompt.clear();
    prompt.answers = {true};
    ASSERT_TRUE(form->OpenProject(0));
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].caption, "Lab Analyses Without Sample");
    EXPECT_TRUE(prompt.records[0].text.contains(": Metals of sample N-4.")) << prompt.records[0].text.toStdString();
    db::Connection& project = form->Context().ProjectDatabase;
    for (const char* t : {"TA_Lab", "TA_LabTracking"})
        EXPECT_EQ(project.scalar(QString("SELECT count(*) FROM ") + t), std::optional<db::Value>(std::int64_t(0))) << t;

    form->Actions["CloseProject"]->trigger();
    prompt.clear();
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_TRUE(prompt.records.empty());
}

// The child windows fill the frame, as a fresh start shows them: a list
// window stores the size it is shown at, and closing a project, whichever
// view is in front, shows the projects list filling the frame.
TEST_F(MainCommandsTest, ListWindowsStoreTheSizeTheyShowAndClosingAProjectKeepsTheFrameWhole)
{
    addProject();
    QMdiArea* area = form->Workspace;
    const auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    const auto filling = [&](QWidget* w, const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        QMdiSubWindow* f = frameOf(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(area->activeSubWindow(), f);
        EXPECT_TRUE(f->isMaximized());
        EXPECT_EQ(f->geometry(), area->viewport()->rect());
    };
    const QString shown = QString(":%1,%2,0,0").arg(area->viewport()->width()).arg(area->viewport()->height());
    using View = void (TMainForm::*)();
    struct Case {
        const char* name;
        std::vector<View> views;
    };
    for (const Case& c : {Case{"samples", {&TMainForm::View_SamplesExecute}},
                          Case{"stations", {&TMainForm::View_StationsExecute}},
                          Case{"samples, tasks, stations",
                               {&TMainForm::View_SamplesExecute, &TMainForm::View_TasksExecute,
                                &TMainForm::View_StationsExecute}},
                          Case{"tasks", {&TMainForm::View_TasksExecute}}, Case{"map", {}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(form->OpenProject(0));
        filling(form->ProjectMapForm, "the map");
        for (View v : c.views) {
            (form.get()->*v)();
            filling(form->Context().CurrentView == 2 ? static_cast<QWidget*>(form->TasksForm) : form->MainListForm,
                    "a view");
        }
        form->Actions["CloseProject"]->trigger();
        filling(form->MainListForm, "after the close");
        EXPECT_EQ(form->MainListForm->ShownKind(), TMainListForm::kProjects);
        form->View_TasksExecute();
        filling(form->TasksForm, "tasks after the close");
        const SPrefs p = saved();
        for (const QString& layout : {p.SampleViewState, p.StationViewState, p.ProjectViewState})
            if (!layout.isEmpty()) EXPECT_TRUE(layout.endsWith(shown)) << layout.toStdString();
    }
}

TEST_F(MainCommandsTest, ClosingAProjectTakesItsLayersOffTheMap)
{
    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_FALSE(form->ProjectMapForm->MapControl->isEmpty());
    form->Actions["CloseProject"]->trigger();
    EXPECT_FALSE(form->Context().ProjectOpen);
    EXPECT_TRUE(form->ProjectMapForm->MapControl->isEmpty());
}

// A program ended between a save and the write of its map point, or a
// layer changed by hand: opening the project brings the map in step with
// what is stored.
TEST_F(MainCommandsTest, OpeningAProjectMendsTheMapPointsThatDisagreeWithTheStoredRecords)
{
    addProject();
    const AppContext& c = form->Context();
    TAVO_Project header;
    header.ProjectID = "P1";
    {
        db::Connection project;
        project.open(joinPath(c.Prefs.Database, "Projects/P1_PN_North Pit.db"));
        const auto sample = [&](const char* usid, const char* number, std::optional<double> x, std::optional<double> y) {
            SAMPLESPACE::TSampleData d;
            d.USID = usid;
            d.SampleNumber = number;
            d.MediaType = "Soil";
            d.XCoord = x;
            d.YCoord = y;
            ASSERT_TRUE(test::save(Sample(project, header, d)));
        };
        sample("99_1", "S-001", 800, 300);
        sample("99_4", "S-004", 500, 100);
        sample("99_5", "S-005", 600, std::nullopt);
        SAMPLESPACE::TStationData st;
        st.StationID = "99_1";
        st.Name = "Creek";
        st.XCoord = 200;
        st.YCoord = 400;
        ASSERT_TRUE(test::save(Station(project, "P1", st)));
    }
    // The layer as the failed runs left it: S-001 where it was before it
    // moved, S-004 and the station never drawn, a point for S-005 from before
    // its Y was emptied, and one of a sample deleted since.
    Project stale(form->Context().ProjectDatabase, c.Prefs.Database, header);
    for (auto [usid, x, y] : {std::tuple("99_1", 700.0, 300.0), std::tuple("99_5", 600.0, 50.0), std::tuple("99_9", 10.0, 10.0)}) {
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.XCoord = x;
        d.YCoord = y;
        stale.Samples.AddSample(d);
        ASSERT_TRUE(addShape(c.Prefs.Database, header, MapLayerKind::Samples,
                             sampleShape(*stale.Samples.FindSample(usid), "P1"), 46000)
                        .Ok);
    }

    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_TRUE(prompt.records.empty());
    const auto drawn = [&](const char* layer) {
        std::vector<QString> out;
        for (const map::Feature& f : form->ProjectMapForm->MapControl->layer(layer)->Features)
            out.push_back(QString("%1 %2,%3").arg(f.Key).arg(f.X).arg(f.Y));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(drawn("Samples"), (std::vector<QString>{"99_1 800,300", "99_4 500,100"}));
    EXPECT_EQ(drawn("Stations"), (std::vector<QString>{"99_1 200,400"}));
    std::vector<ShapePoint> stored;
    ASSERT_TRUE(readProjectPoints(c.Prefs.Database, header, MapLayerKind::Samples, stored).Ok);
    EXPECT_EQ(stored.size(), 2u);
}

// The save of an editor writes its record's point; the editor's closing
// writes nothing more. A store that refused the save's write is told once,
// by the save, and not again when the editor closes.
TEST_F(MainCommandsTest, AnEditorsRefusedMapWriteIsToldOnceBySaveAndNotAgainAtItsClose)
{
    addProject();
    const AppContext& c = form->Context();
    {
        db::Connection project;
        project.open(joinPath(c.Prefs.Database, "Projects/P1_PN_North Pit.db"));
        TAVO_Project header;
        header.ProjectID = "P1";
        SAMPLESPACE::TSampleData d;
        d.USID = "99_1";
        d.SampleNumber = "S-001";
        d.MediaType = "Soil";
        d.XCoord = 800;
        d.YCoord = 300;
        ASSERT_TRUE(test::save(Sample(project, header, d)));
        SAMPLESPACE::TStationData st;
        st.StationID = "99_1";
        st.Name = "Creek";
        st.MediaType = "Soil";
        st.XCoord = 200;
        st.YCoord = 400;
        ASSERT_TRUE(test::save(Station(project, "P1", st)));
    }
    ASSERT_TRUE(form->OpenProject(0));
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"a sample",
         [&] {
             answerDialog<TTAVOSampleForm>([](TTAVOSampleForm& d) {
                 d.SampleNumberEdit->setText("S-002");
                 EXPECT_TRUE(d.SaveSampleData());
                 d.close();
             });
             form->ProjectMapForm->OpenSample("99_1");
         }},
        {"a station",
         [&] {
             answerDialog<TTAVOStationForm>([](TTAVOStationForm& d) {
                 d.NameEdit->setText("River");
                 EXPECT_TRUE(d.SaveData());
                 d.close();
             });
             form->ProjectMapForm->OpenStation("99_1");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        prompt.clear();
        // Another program holds the store's write lock.
        db::Connection other;
        other.open(joinPath(c.Prefs.Database, kLayerStoreFile));
        other.execute("BEGIN IMMEDIATE");
        k.edit();
        other.execute("ROLLBACK");
        const auto told = std::count_if(prompt.records.begin(), prompt.records.end(),
                                        [](const auto& r) { return r.caption == "Map Not Updated"; });
        EXPECT_EQ(told, 1);
    }
}

// A measurement belongs to the map it was drawn on.
TEST_F(MainCommandsTest, TheMeasureLineAndItsDistanceGoWhenAnotherProjectIsOpened)
{
    addProject();
    form->Context().Database.execute("INSERT INTO Projects (ProjectID, ProjectName, MinX, MaxX, MinY, MaxY) "
                                     "VALUES ('P2', 'South Pit', 0, 2000, 0, 1000)");
    db::createDatabase(joinPath(form->Context().Prefs.Database, "Projects/P2_PN_South Pit.db"), db::SchemaKind::Project);
    form->LoadProjects();
    ASSERT_TRUE(form->OpenProject(0));
    TProjectMapForm& map = *form->ProjectMapForm;
    map.MeasureBtnClick();
    QWidget* viewport = map.MapControl->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(120, 90));
    ASSERT_EQ(map.MapControl->measurePath().size(), 2u);
    ASSERT_TRUE(map.StatusPanels[2]->text().startsWith(" Distance: ")) << map.StatusPanels[2]->text().toStdString();

    form->Actions["CloseProject"]->trigger();
    ASSERT_TRUE(form->OpenProject(1));
    EXPECT_EQ(form->Context().CurrentHeader.ProjectID, "P2");
    EXPECT_TRUE(map.MapControl->measurePath().empty());
    EXPECT_EQ(map.StatusPanels[2]->text(), "");
    EXPECT_EQ(map.StatusPanels[1]->text(), "");  // no read-out of the other project's points
}

TEST_F(MainCommandsTest, WhileAnEditorWaitsForAMapPickTheProjectAndTaskCommandsWait)
{
    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_TRUE(form->Actions["NewStationMapAction"]->isVisible());  // the map is in front
    form->bindCommand("DeleteTaskAction", [] {}, [](const CommandState&) { return CommandAvailability{}; });
    QAction* held = form->Actions["DeleteTaskAction"];
    ASSERT_TRUE(held->isEnabled());
    form->Context().Prefs.DisplayPrompts = false;
    form->ProjectMapForm->BeginPickStationLocation();
    EXPECT_FALSE(held->isEnabled());
    EXPECT_TRUE(form->View_Tasks->isEnabled());  // the rest stays usable
    // Closing the project closes the waiting editor first: it stays usable.
    EXPECT_TRUE(form->Actions["CloseProject"]->isEnabled());
    form->ProjectMapForm->CancelPick();
    QApplication::processEvents();
    EXPECT_TRUE(held->isEnabled());
    form->View_TasksExecute();
    EXPECT_FALSE(form->Actions["NewStationMapAction"]->isVisible());
}

TEST_F(MainCommandsTest, ViewsSetCurrentViewSaveTheLayoutTheyLeaveAndShowWhatFits)
{
    AppContext& c = form->Context();
    EXPECT_EQ(c.CurrentView, 2);
    EXPECT_TRUE(form->View_Projects->isVisible());
    EXPECT_FALSE(form->View_Map->isVisible());
    EXPECT_FALSE(form->View_Samples->isVisible());
    EXPECT_TRUE(form->View_Tasks->isVisible());

    // Leaving the Tasks window saves its layout into the file.
    form->TasksForm->TasksGrid->table()->setColumnWidth(0, 123);
    form->View_Projects->trigger();
    EXPECT_EQ(c.CurrentView, 0);
    EXPECT_EQ(form->MainListForm->ShownKind(), TMainListForm::kProjects);
    EXPECT_TRUE(saved().TaskViewState.startsWith("NumCol11#123,")) << saved().TaskViewState.toStdString();

    // Back to Tasks: the list window's layout is saved.
    form->MainListForm->ProjectListGrid->table()->setColumnWidth(0, 77);
    form->View_Tasks->trigger();
    EXPECT_EQ(c.CurrentView, 2);
    EXPECT_TRUE(saved().ProjectViewState.startsWith("NumCol9#77,")) << saved().ProjectViewState.toStdString();

    // The project views do nothing without a project.
    form->View_MapExecute();
    form->View_SamplesExecute();
    EXPECT_EQ(c.CurrentView, 2);

    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_EQ(c.CurrentView, 1);
    EXPECT_FALSE(form->View_Projects->isVisible());
    EXPECT_TRUE(form->View_Map->isVisible());
    EXPECT_TRUE(form->View_Stations->isVisible());
    QTest::qWait(10);  // the toolbar lays its buttons out from the event loop
    EXPECT_TRUE(form->CloseButton->isVisible());
    form->View_Samples->trigger();
    EXPECT_EQ(c.CurrentView, 3);
    EXPECT_EQ(form->MainListForm->ShownKind(), TMainListForm::kSamples);
    form->View_Stations->trigger();
    EXPECT_EQ(c.CurrentView, 4);
    EXPECT_EQ(form->MainListForm->ShownKind(), TMainListForm::kStations);
    form->View_Map->trigger();
    EXPECT_EQ(c.CurrentView, 1);
    EXPECT_TRUE(saved().StationViewState.startsWith("NumCol")) << saved().StationViewState.toStdString();
    form->View_ProjectsExecute();  // hidden while a project is open
    EXPECT_EQ(c.CurrentView, 1);

    // With a project open, a resize refits the map to the project extent.
    form->resize(form->width() - 10, form->height() - 10);
    QTest::qWait(20);
    EXPECT_TRUE(form->MapFit.has_value());
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(MainCommandsTest, PersonnelOnlyForAdministratorsAndTheImportNotForGuests)
{
    EXPECT_FALSE(form->PersonnelAction->isEnabled());  // a power user
    EXPECT_TRUE(form->Import_TaskXML->isEnabled());
    form->Context().AccessLevel = 0;
    form->updateActions();
    EXPECT_TRUE(form->PersonnelAction->isEnabled());
    // The command opens the personnel editor in edit mode.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* editor = qobject_cast<TTAVOPersonnelForm*>(QApplication::activeModalWidget())) {
            opened = editor->IsEditMode;
            editor->reject();
        }
    });
    form->PersonnelAction->trigger();
    EXPECT_TRUE(opened);
    form->Context().AccessLevel = 3;
    form->updateActions();
    EXPECT_FALSE(form->PersonnelAction->isEnabled());
    EXPECT_FALSE(form->Import_TaskXML->isEnabled());
    form->Import_TaskXMLExecute();  // does nothing for a guest
    EXPECT_TRUE(prompt.records.empty());
    // A guest may open a project to look at it, but creates, closes (none is
    // open) and imports nothing.
    for (const char* name : {"CloseProject", "NewProjectAction", "DeleteProjectAction", "Import_Project"}) {
        ASSERT_TRUE(form->Actions.contains(name)) << name;
        EXPECT_FALSE(form->Actions[name]->isEnabled()) << name;
    }
    EXPECT_TRUE(form->Actions["OpenProject"]->isEnabled());
    // The caption as shown; the & only marks its key.
    EXPECT_EQ(form->Actions["Export_ProjectFTPAction"]->text().remove('&'), "To FTP");
}

// The key letter of a menu item's caption (after its single &).
QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&') return text[i + 1].toUpper();
            ++i;
        }
    return {};
}

void expectKeyedMenu(QMenu* menu, const QString& path)
{
    QSet<QChar> seen;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString where = path + " > " + a->text();
        const QChar key = mnemonicOf(a->text());
        EXPECT_FALSE(key.isNull()) << where.toStdString();
        EXPECT_FALSE(seen.contains(key)) << where.toStdString();
        seen.insert(key);
        if (a->menu()) expectKeyedMenu(a->menu(), where);
    }
}

TEST_F(MainCommandsTest, EveryMenuItemHasItsOwnKeyAndAltFOpensTheFileMenuOverTheMap)
{
    QMenu* file = nullptr;
    for (QAction* top : form->menuBar()->actions())
        if (top->text() == "&File") file = top->menu();
    ASSERT_NE(file, nullptr);
    expectKeyedMenu(file, "File");
    for (QAction* top : form->menuBar()->actions())
        if (top->menu()) expectKeyedMenu(top->menu(), top->text());
    // The window's own Alt keys, menu titles and toolbar buttons, are each
    // one's own: a key shared by two only moves between them.
    QSet<QChar> windowKeys;
    QStringList windowCaptions;
    for (QAction* top : form->menuBar()->actions()) windowCaptions << top->text();
    for (const QToolButton* b : form->findChildren<QToolButton*>()) windowCaptions << b->text();
    for (const QString& caption : windowCaptions) {
        const QChar key = mnemonicOf(caption);
        if (key.isNull()) continue;
        EXPECT_FALSE(windowKeys.contains(key)) << caption.toStdString();
        windowKeys.insert(key);
    }

    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    QApplication::processEvents();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ProjectMapForm->MapControl->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_F,
                    Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 1000);
    file->close();
}

// The contents page tells the File menu as the window builds it: under each
// submenu's name it names every command the submenu holds, and it claims no
// command the menu lacks (stations and samples are imported only inside a
// project's file).
TEST_F(MainCommandsTest, TheContentsPageNamesTheFileMenuAsBuilt)
{
    QFile page(QString(TAVO_SOURCE_DIR) + "/help/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The File item of the page, from its name to the next item of its list.
    const qsizetype begin = html.indexOf("<li><b>File</b>");
    ASSERT_GE(begin, 0);
    const qsizetype end = html.indexOf("</li>", html.indexOf("</ul>", begin));
    QString fileItem = html.mid(begin, end - begin);
    fileItem.replace(QRegularExpression("\\s+"), " ");
    const auto caption = [](const QAction* a) { return a->text().remove('&'); };

    QMenu* file = nullptr;
    for (QAction* top : form->menuBar()->actions())
        if (top->text() == "&File") file = top->menu();
    ASSERT_NE(file, nullptr);
    for (QAction* entry : file->actions()) {
        if (entry->isSeparator()) continue;
        const QString name = caption(entry);
        const qsizetype at = fileItem.indexOf("<b>" + name + "</b>");
        EXPECT_GE(at, 0) << name.toStdString();
        if (at < 0 || !entry->menu()) continue;
        // What the submenu holds is named after its name, before the next command's.
        const qsizetype next = fileItem.indexOf("<b>", at + 3 + name.size());
        const QString told = fileItem.mid(at, next < 0 ? -1 : next - at);
        std::function<void(QMenu*)> expectNamed = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                EXPECT_TRUE(told.contains(caption(a))) << name.toStdString() << " > " << caption(a).toStdString();
                if (a->menu()) expectNamed(a->menu());
            }
        };
        expectNamed(entry->menu());
    }
    EXPECT_FALSE(fileItem.contains("imports and exports projects, stations, samples"));
}

TEST_F(MainCommandsTest, TheTasksAndMapWindowsKeysRunTheirCommands)
{
    AppContext& c = form->Context();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto press = [&](QWidget* in, QKeyCombination key) {
        in->setFocus();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : in;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    };
    // No project open: the project key of the Tasks window shows the projects.
    ASSERT_EQ(c.CurrentView, 2);
    press(form->TasksForm->TasksGrid, Qt::CTRL | Qt::Key_P);
    EXPECT_EQ(c.CurrentView, 0);
    press(form->MainListForm, Qt::CTRL | Qt::Key_T);
    EXPECT_EQ(c.CurrentView, 2);

    addProject();
    ASSERT_TRUE(form->OpenProject(0));
    ASSERT_EQ(c.CurrentView, 1);
    press(form->ProjectMapForm->MapControl, Qt::CTRL | Qt::Key_T);
    EXPECT_EQ(c.CurrentView, 2);
    press(form->TasksForm->TasksGrid, Qt::CTRL | Qt::Key_P);  // a project is open: its map
    EXPECT_EQ(c.CurrentView, 1);
    form->View_TasksExecute();
    press(form->TasksForm->TasksGrid, Qt::CTRL | Qt::Key_M);
    EXPECT_EQ(c.CurrentView, 1);

    // The map window's keys: place a station, a sample, close the project.
    TProjectMapForm* map = form->ProjectMapForm;
    press(map->MapControl, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    EXPECT_TRUE(map->PlaceStationMode);
    press(map->MapControl, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    EXPECT_FALSE(map->PlaceStationMode);
    press(map->MapControl, Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    EXPECT_TRUE(map->PlaceSampleMode);
    map->EndPlacing();
    press(map->MapControl, Qt::CTRL | Qt::SHIFT | Qt::Key_W);
    EXPECT_FALSE(c.ProjectOpen);
}

// The longest intervals are kept and run the timer, a tick at half of them.
TEST_F(MainCommandsTest, LongTaskIntervalsKeepTheTimerRunning)
{
    for (const int minutes : {35792, 71582}) {
        SCOPED_TRACE(minutes);
        answerDialog<TPreferencesForm>([minutes](TPreferencesForm& d) {
            d.TaskIntervalEdit->setValue(minutes);
            d.OkBtn->click();
        });
        form->FilePreferences->trigger();
        EXPECT_EQ(saved().TaskInterval, minutes);
        EXPECT_TRUE(form->TaskTimer->isActive());
        EXPECT_EQ(form->TaskTimer->interval(), minutes * 30000);
    }
}

// The settings steer every later user's sends and polls: a guest sees them
// read-only, is told why, and changes nothing, even by pressing OK or Return
// with a field filled in.
TEST_F(MainCommandsTest, AGuestSeesThePreferencesReadOnlyAndChangesNothing)
{
    const SPrefs before = saved();
    form->Context().AccessLevel = 3;
    bool shown = false;
    answerDialog<TPreferencesForm>([&shown](TPreferencesForm& d) {
        shown = true;
        EXPECT_TRUE(d.ReadOnlyNote->isVisible());
        EXPECT_TRUE(d.ReadOnlyNote->text().contains("Guest User")) << d.ReadOnlyNote->text().toStdString();
        EXPECT_FALSE(d.OkBtn->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{d.CompanyEdit, d.ServerEdit, d.EmailHostEdit,
                                                         d.DatabaseDirectoryEdit, d.ClearAutoLoginBtn, d.FTPTestBtn})
            EXPECT_FALSE(w->isEnabled());
        // What a program could still put in is not taken back.
        d.CompanyEdit->setText("Guest Corp");
        d.ServerEdit->setText("ftp.example.org");
        d.OkBtnClick();
    });
    form->FilePreferences->trigger();
    ASSERT_TRUE(shown);
    const SPrefs after = saved();
    EXPECT_EQ(after.CompanyName, before.CompanyName);
    EXPECT_EQ(after.FTPServer, before.FTPServer);
    EXPECT_NE(form->Context().Prefs.CompanyName, "Guest Corp");

    // A user who may change records gets the dialog as before.
    form->Context().AccessLevel = 2;
    answerDialog<TPreferencesForm>([](TPreferencesForm& d) {
        EXPECT_FALSE(d.ReadOnlyNote->isVisible());
        EXPECT_TRUE(d.CompanyEdit->isEnabled());
        d.CompanyEdit->setText("Field Corp");
        d.OkBtn->click();
    });
    form->FilePreferences->trigger();
    EXPECT_EQ(saved().CompanyName, "Field Corp");
}

TEST_F(MainCommandsTest, PreferencesOkWritesTheWholeFileAndCancelNothing)
{
    answerDialog<TPreferencesForm>([](TPreferencesForm& d) {
        // Every password field is masked.
        for (QLineEdit* e : {d.PasswordEdit, d.EmailPasswordEdit, d.InEmailPasswordEdit, d.FTPPasswordEdit,
                             d.SmsApiSecretEdit, d.UpdatePasswordEdit})
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        d.TaskIntervalEdit->setValue(5);
        d.CompanyEdit->setText("Acme Field Services");
        d.SmsApiSecretEdit->setText("gateway-secret");
        d.OkBtn->click();
    });
    form->FilePreferences->trigger();
    SPrefs p = saved();
    EXPECT_EQ(p.TaskInterval, 5);
    EXPECT_EQ(p.CompanyName, "Acme Field Services");
    EXPECT_EQ(p.SmsApiSecret, "gateway-secret");
    EXPECT_EQ(form->Context().Prefs.CompanyName, "Acme Field Services");
    EXPECT_EQ(form->TaskTimer->interval(), 5 * 60000);
    EXPECT_TRUE(form->TaskTimer->isActive());

    answerDialog<TPreferencesForm>([](TPreferencesForm& d) {
        // Its help opens in a window of its own, which the modal dialog does not block.
        d.HelpBtn->click();
        auto* help = d.findChild<THelpWindow*>();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->CurrentPage(), "preferences.html");
        EXPECT_EQ(help->parentWidget(), &d);  // a window of the dialog is not blocked by it
        d.CompanyEdit->setText("Changed");
        d.TaskIntervalEdit->setValue(0);
        d.CancelBtn->click();
    });
    form->FilePreferencesExecute();
    EXPECT_EQ(saved().CompanyName, "Acme Field Services");
    EXPECT_EQ(form->Context().Prefs.CompanyName, "Acme Field Services");
    EXPECT_TRUE(form->TaskTimer->isActive());

    // A port that does not read keeps the dialog open and changes nothing.
    answerDialog<TPreferencesForm>([this](TPreferencesForm& d) {
        d.EmailPortEdit->setText("");
        d.CompanyEdit->setText("Half saved");
        d.OkBtn->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_EQ(prompt.last()->text, refusedWholeNumberText("Port (Outgoing Email Settings)", "", 1, 65535));
        d.CancelBtn->click();
    });
    form->FilePreferencesExecute();
    EXPECT_EQ(saved().CompanyName, "Acme Field Services");

    // A Database folder typed wrong is not taken over: the data stay where they are.
    const QString database = form->Context().Prefs.Database;
    answerDialog<TPreferencesForm>([this, database](TPreferencesForm& d) {
        d.DatabaseDirectoryEdit->setText(database + "-typo");
        d.OkBtn->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_NE(prompt.last(), nullptr);
        EXPECT_TRUE(prompt.last()->text.startsWith("The Database folder does not exist")) << prompt.last()->text.toStdString();
        d.CancelBtn->click();
    });
    form->FilePreferencesExecute();
    EXPECT_EQ(saved().Database, database);
    EXPECT_FALSE(QFileInfo::exists(database + "-typo"));
}

// The location precision is a number of decimals: no more than a double
// holds. A precision beyond them is refused, naming the field and quoting
// what was typed, and nothing of the dialog is stored.
TEST_F(MainCommandsTest, PreferencesTakeALocationPrecisionFromZeroToFifteen)
{
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {{"63", false}, {"16", false}, {"15", true}, {"0", true}, {"2,5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int expected = c.taken ? QString(c.text).toInt() : saved().LocationPrecision;
        prompt.clear();
        answerDialog<TPreferencesForm>([this, c](TPreferencesForm& d) {
            d.LocPrecEdit->setText(c.text);
            d.OkBtn->click();
            EXPECT_EQ(d.isVisible(), !c.taken);
            if (!c.taken) {
                ASSERT_NE(prompt.last(), nullptr);
                EXPECT_EQ(prompt.last()->text, refusedWholeNumberText("Location Precision", c.text, 0, 15));
                EXPECT_TRUE(prompt.last()->text.startsWith(QString("\"") + c.text + "\""));
                d.CancelBtn->click();
            }
        });
        form->FilePreferencesExecute();
        EXPECT_EQ(saved().LocationPrecision, expected);
        EXPECT_EQ(form->Context().Prefs.LocationPrecision, expected);
    }
}

// The default laboratory is chosen in a grid of name and city, as in the
// editors; a laboratory without a city shows its name alone.
TEST_F(MainCommandsTest, PreferencesLaboratoryIsChosenInAGridOfNameAndCity)
{
    TLaboratories& labs = form->Context().Lists->Laboratories;
    labs = {{.CompanyID = 7, .CompanyName = "Lab One", .City = "Springfield"},
            {.CompanyID = 5, .CompanyName = "Generic"}};
    TPreferencesForm d(form.get());
    d.MainForm = form.get();
    d.Prefs = form->Context().Prefs;
    d.Prefs.DefaultLabID = 5;
    d.FormActivate();
    grid::GridComboBox* lab = d.LabCombo;
    ASSERT_EQ(lab->count(), 2);
    EXPECT_EQ(lab->currentText(), "Generic");
    EXPECT_EQ(lab->cell(0, 0), "Lab One");
    EXPECT_EQ(lab->cell(0, 1), "Springfield");
    EXPECT_EQ(lab->cell(1, 2), "5");  // the hidden ID
    lab->setCurrentIndex(0);
    d.LabComboSelect(0);
    EXPECT_EQ(lab->currentText(), "Lab One, Springfield");
    d.OkBtnClick();
    EXPECT_EQ(d.Prefs.DefaultLabID, 7);
    EXPECT_EQ(d.Prefs.DefaultLabName, "Lab One");
}

TEST_F(MainCommandsTest, PreferencesShowsAndStoresValuesAsTheDialogDefines)
{
    TPreferencesForm d(form.get());
    d.MainForm = form.get();
    d.Prefs = form->Context().Prefs;
    d.Prefs.DefaultLocalUnits = 5;
    d.Prefs.DefaultLabelSize = "letter";  // not one of the papers exactly
    d.Prefs.DefaultLabelForm = "5160";
    d.FormActivate();
    EXPECT_EQ(d.DefaultLocalUnitsCombo->currentText(), "Meters");
    EXPECT_EQ(d.DefaultLabelCombo->currentIndex(), -1);
    d.OkBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Prefs.DefaultLocalUnits, 1);
    EXPECT_EQ(d.Prefs.DefaultLabelSize, "");
    EXPECT_EQ(d.Prefs.DefaultLabelForm, "");
}

// Until the user chooses a paper, Preferences shows the paper of the user's
// locale (A4 under de_DE, Letter under en_US) and OK stores no choice the
// user did not make, so that another locale later shows its own; a paper
// the user picks is stored and kept.
TEST_F(MainCommandsTest, PreferencesShowTheLocalesPaperUntilTheUserChooses)
{
    const struct {
        const char* locale;
        const char* paper;
    } cases[] = {{"de_DE", "A4"}, {"en_US", "Letter"}, {"de_CH", "A4"}, {"en_CA", "Letter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        TPreferencesForm d(form.get());
        d.MainForm = form.get();
        d.Prefs = form->Context().Prefs;
        d.Prefs.DefaultLabelSize.clear();
        d.FormActivate();
        EXPECT_EQ(d.DefaultLabelCombo->currentText(), c.paper);
        d.OkBtnClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Prefs.DefaultLabelSize, "");

        TPreferencesForm chosen(form.get());
        chosen.MainForm = form.get();
        chosen.Prefs = d.Prefs;
        chosen.FormActivate();
        chosen.DefaultLabelCombo->setCurrentIndex(chosen.DefaultLabelCombo->findText("Continuous"));
        chosen.OkBtnClick();
        EXPECT_EQ(chosen.Prefs.DefaultLabelSize, "Continuous");
    }
}

TEST_F(MainCommandsTest, ClearAutoLoginDeletesTheRememberedLoginAtOnce)
{
    const QString path = autoLoginPath(form->Context().Prefs);
    ASSERT_TRUE(QFile::exists(path));
    {
        TPreferencesForm d(form.get());
        d.MainForm = form.get();
        d.Prefs = form->Context().Prefs;
        d.FormActivate();
        EXPECT_TRUE(d.ClearAutoLoginBtn->isEnabled());
        d.ClearAutoLoginBtn->click();
        d.reject();
    }
    EXPECT_FALSE(QFile::exists(path));  // even though the dialog was cancelled
    TPreferencesForm d(form.get());
    d.MainForm = form.get();
    d.Prefs = form->Context().Prefs;
    d.FormActivate();
    EXPECT_FALSE(d.ClearAutoLoginBtn->isEnabled());
}

TEST_F(MainCommandsTest, ScheduleImportReplacesTheTaskThroughTheProgressWindow)
{
    AppContext& c = form->Context();
    c.Database.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName) VALUES (12, 'Old groundwater')");
    c.TaskSchedule->LoadTasks();
    const QString fixture = QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml";

    // Cancel in the progress window: nothing changes, and the user is told
    // it was cancelled (not that the file is invalid).
    // While the progress window lets events run, the import is marked as
    // running, so the task timer's handler writes nothing.
    prompt.fileNames.push_back(fixture);
    bool runningDuringImport = false;
    QTimer::singleShot(0, [&] {
        if (auto* p = qobject_cast<TExportProjectForm*>(QApplication::activeModalWidget())) {
            runningDuringImport = c.ImportRunning();
            QTest::keyClick(p, Qt::Key_Escape);
        }
    });
    form->Import_TaskXML->trigger();
    EXPECT_TRUE(runningDuringImport);
    EXPECT_FALSE(c.ImportRunning());
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->caption, "Import Task");
    EXPECT_EQ(prompt.last()->text, "The import was cancelled; nothing was changed.");
    EXPECT_EQ(c.TaskSchedule->GetTaskList().FindTask("12")->GetData().TaskName, "Old groundwater");
    EXPECT_TRUE(form->TaskTimer->isActive());

    prompt.clear();
    prompt.fileNames.push_back(fixture);
    form->Import_TaskXML->trigger();
    ASSERT_EQ(prompt.records.size(), 2u);  // the file choice, then the result
    EXPECT_EQ(prompt.records[0].caption, "Select file to import");
    EXPECT_EQ(prompt.records[1].text, "Task has been imported.");
    EXPECT_EQ(prompt.records[1].caption, "Success");
    ASSERT_EQ(c.TaskSchedule->GetTaskList().GetCount(), 1);
    EXPECT_EQ(c.TaskSchedule->GetTaskList().FindTask("12")->GetData().TaskName, "Quarterly groundwater");
    EXPECT_TRUE(form->TaskTimer->isActive());

    // Choosing no file does nothing.
    prompt.clear();
    form->Import_TaskXMLExecute();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].kind, test::PromptRecord::OpenFile);
}

TEST_F(MainCommandsTest, SupportMailHelpWindowAndExit)
{
    std::vector<QUrl> opened;
    bool answer = true;
    form->OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return answer;
    };
    form->SupportAction->trigger();
    EXPECT_TRUE(opened.empty());  // no address set: said so
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_TRUE(prompt.last()->text.startsWith("No technical-support address is set."));

    form->Context().Prefs.SupportEmail = "help@example.org";
    form->SupportAction->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "mailto:help@example.org");
    answer = false;
    prompt.clear();
    form->SupportAction->trigger();
    ASSERT_NE(prompt.last(), nullptr);
    EXPECT_EQ(prompt.last()->text, "Cannot open default mail client.");
    EXPECT_EQ(prompt.last()->caption, "Error");
    // An address cannot smuggle in more than a mailbox.
    form->Context().Prefs.SupportEmail = "a@b.org?body=x";
    opened.clear();
    answer = true;
    form->SupportAction->trigger();
    for (const QUrl& u : opened) EXPECT_FALSE(u.hasQuery()) << u.toString().toStdString();
    form->Context().Prefs.SupportEmail = "a@b.org>, c@d.org";
    opened.clear();
    form->SupportAction->trigger();
    EXPECT_TRUE(opened.empty());

    form->ContentsAction->trigger();
    THelpWindow* help = form->HelpWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), "index.html");
    showHelpTopic(80);
    EXPECT_EQ(help->CurrentPage(), "preferences.html");
    showHelpTopic(12345);
    EXPECT_EQ(help->CurrentPage(), "index.html");

    form->FileExit1->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(form->isClosed());
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(saved().TaskViewState.startsWith("NumCol"));
}

}  // namespace
