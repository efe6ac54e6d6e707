#pragma once
// The application context: what every part of the program reaches through
// the main window, without the window itself. The main window owns one.

#include "app/CryptoStream.h"
#include "app/OpenEditors.h"
#include "app/Settings.h"
#include "data/TAVO_Project.h"
#include "platform/db/Db.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

class TAVOLists;
class Schedule;
class Project;

class AppContext {
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    SPrefs Prefs;
    std::unique_ptr<TAVOLists> Lists;
    std::unique_ptr<Schedule> TaskSchedule;
    int PersonnelID = -1;
    int AccessLevel = -1;
    std::vector<TAVO_Project> ProjectHeaders;
    TAVO_Project CurrentHeader;
    std::unique_ptr<Project> ActiveProject;
    bool ProjectOpen = false;
    int CurrentView = 0;
    QString LastAttachmentPath;
    // Reads AutoLogin.dat; made and keyed by Start, released when the main
    // window closes.
    std::unique_ptr<AESFile, AESFileRelease> AutoLoginFile;
    db::Connection Database;
    db::Connection ProjectDatabase;

    // Told after a save wrote the map point of a station or sample of the
    // open project, so that the map on screen shows it at once: the layer's
    // name ("Stations" or "Samples") and the record's key.
    std::function<void(const QString& layer, const QString& key)> MapPointStored;
    // Told after every save that stored a station or sample of the open
    // project, whatever road led to its editor (the File menu, a list, the
    // map, a task's or a station's editor), its rights included: the record's
    // kind and key. The list window follows it, so that a record whose save
    // closed it to its user leaves the list at once.
    std::function<void(RecordKind kind, const QString& key)> RecordStored;

    // The stations, samples and tasks open in an editor; every road that
    // opens an editor asks here first.
    OpenEditors Editors;

    // Settings.ini; tests point it elsewhere.
    QString SettingsPath;

    // Fills Prefs from the settings file (every default when it is missing).
    void LoadSettings();
    // Writes the whole settings file. A refusal is told to the user and
    // returns false; Prefs keeps its values.
    bool SaveSettings();

    QString MainDatabasePath() const;
    // Opens the main database and brings its schema up to date. A database
    // that cannot be used (missing, not a database, locked, lacking tables)
    // is told once, naming where the program looked and what to do, and
    // returns false; no file is created. An empty file is rebuilt with the
    // starter lists.
    bool OpenMainDatabase();

    // Start-up after the settings: main database, lookup lists, tasks, the
    // remembered-login stream.
    void Start();
    // Finishes or removes what an interrupted creation, import or deletion
    // of a project left, and tells the user once.
    void ReportInterruptedProjectWork();
    void LoadLists();
    // Reads every header of the Projects table into ProjectHeaders. When the
    // table cannot be read the error box says why, ProjectHeaders stays empty
    // and the result is false. Without a main database there is nothing to read.
    bool LoadProjects();
    // Inserts the header's Projects row or updates the first row of its
    // ProjectID. A failure is shown in the error box and gives false.
    bool SaveProject(const TAVO_Project& header);

    // True while somebody is logged in.
    bool LoggedIn() const { return PersonnelID != -1 && AccessLevel != -1; }

    // True while an import holds its transaction and lets events run (its
    // progress window). A timer handler writes nothing then: through the
    // same connection its writes would join the import's transaction and be
    // undone with it without a word.
    bool ImportRunning() const { return m_importsRunning > 0; }

private:
    friend class ImportInProgress;
    int m_importsRunning = 0;
};

// What a start (and --prepare) settles in the Database folder before
// anything else works there, and what it tells the user of it once: the
// earlier release's leftovers (its first start on the folder), the work on
// projects that a run of this release left unfinished (by its marks), and a
// write over two databases killed before it changed either. Must run while
// this program holds the Database folder, outside any transaction of
// mainDatabase. Shows nothing.
struct LeftWorkSettled {
    QString Text;           // empty when nothing was left
    bool Problems = false;  // something could not be settled, and is told
};
LeftWorkSettled SettleLeftWork(db::Connection& mainDatabase, const QString& databaseFolder);

// Marks an import as running for as long as it lives.
class ImportInProgress {
public:
    explicit ImportInProgress(AppContext& c) : m_c(c) { ++m_c.m_importsRunning; }
    ~ImportInProgress() { --m_c.m_importsRunning; }
    ImportInProgress(const ImportInProgress&) = delete;
    ImportInProgress& operator=(const ImportInProgress&) = delete;

private:
    AppContext& m_c;
};

}  // namespace tavo
