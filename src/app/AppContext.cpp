#include "app/AppContext.h"

#include "lists/PeopleOnFile.h"

#include "app/EarlierRelease.h"
#include "app/Login.h"
#include "app/MainDatabase.h"
#include "app/VeskMessage.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "data/Schedule.h"
#include "exchange/IncomingPolls.h"
#include "exchange/RecordExport.h"
#include "lists/TAVOLists.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"
#include "platform/db/SuperJournals.h"
#include "platform/fs/Paths.h"
#include "platform/ui/Prompt.h"
#include "workspace/ProjectFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

AppContext::AppContext() : SettingsPath(settingsFilePath()) {}

AppContext::~AppContext()
{
    // The people on file were this program's list's.
    forgetPeopleOnFile();
}

void AppContext::LoadSettings() { Prefs = LoadSettingsFile(SettingsPath); }

bool AppContext::SaveSettings()
{
    try {
        SaveSettingsFile(SettingsPath, Prefs);
        return true;
    } catch (const IniWriteError& e) {
        Prompt::current().message(QString::fromUtf8(e.what()) +
                                      "\n\nThe settings are kept until the program ends, but they were not saved.",
                                  kApplicationTitle, Prompt::Icon::Error);
        return false;
    }
}

QString AppContext::MainDatabasePath() const { return joinPath(Prefs.Database, kMainDatabaseFile); }

bool AppContext::OpenMainDatabase()
{
    const MainDatabaseOpen r = openMainDatabase(Database, MainDatabasePath(), SettingsPath);
    if (!r.ok)
        Prompt::current().message(r.message + "\n\nThe program cannot work without it and ends now.",
                                  kApplicationTitle, Prompt::Icon::Error);
    else if (r.rebuilt)
        // Told at this start only: from now on the file is a main database.
        Prompt::current().message(mainDatabaseRebuiltText(MainDatabasePath()), kApplicationTitle,
                                  Prompt::Icon::Warning);
    if (r.ok && !r.warning.isEmpty()) Prompt::current().message(r.warning, kApplicationTitle, Prompt::Icon::Warning);
    return r.ok;
}

void AppContext::Start()
{
    // Without the main database the user has been told once what is wrong;
    // the lists and tasks stay empty rather than each reporting the same
    // database again, and the settings are not written.
    const bool open = OpenMainDatabase();
    if (open) ReportInterruptedProjectWork();
    // What polls and sends of a run that was killed left in the data store:
    // no poll or send runs yet. The temporaries first (a download cut short
    // among them), then what the polls fetched.
    if (open) {
        removeSendLeftovers(Prefs.Datastore);
        prepareIncomingAtStart(Database, IncomingFolders::of(Prefs.Datastore));
    }
    Lists = std::make_unique<TAVOLists>(Database);
    if (open) LoadLists();
    TaskSchedule = std::make_unique<Schedule>(Database);
    TaskSchedule->AttachNotifier(Prefs, Lists->Personnel);
    if (open) TaskSchedule->LoadTasks();
    // An installation prepared before the key existed gets one now.
    if (open && ensureAutoLoginKey(Prefs)) SaveSettings();
    AutoLoginFile.reset(CreateAESFile());
    if (AutoLoginFile) {
        const AutoLoginKey key = autoLoginKey(Prefs);
        AutoLoginFile->SetKey(key.Key1, key.Key2);
    }
}

LeftWorkSettled SettleLeftWork(db::Connection& mainDatabase, const QString& databaseFolder)
{
    // What the earlier release left, by its own rules, once; then what runs
    // of this one left, by their marks.
    const EarlierReleaseSettlement earlier = SettleEarlierReleaseLeftovers(mainDatabase, databaseFolder);
    QStringList earlierTold = earlier.Told;
    QStringList problems;
    QStringList done = RecoverInterruptedProjectWork(mainDatabase, databaseFolder, &problems);
    // A write over two databases killed before it named its super-journal
    // in their journals changed neither; the super-journal alone is left. At
    // this release's first start in the folder it is the earlier release's.
    for (const QString& folder : {databaseFolder, ProjectsFolder(databaseFolder)})
        for (const QString& file : db::removeStaleSuperJournals(folder))
            (earlier.FirstStart ? earlierTold : done)
                << QString("A write to two databases was interrupted before it changed either; the file it had "
                           "begun with, %1, is removed.")
                       .arg(QDir::toNativeSeparators(file));
    QStringList sections;
    if (!earlierTold.isEmpty())
        sections << "The earlier release of TAVO Rurir was stopped in the middle of its work when it last ran in "
                    "this folder. What it left has been settled as that release would have settled it:\n\n" +
                        earlierTold.join("\n\n");
    if (!done.isEmpty())
        sections << "This release of TAVO Rurir was stopped in the middle of its work on projects when it last ran "
                    "in this folder. What it left has been settled:\n\n" +
                        done.join("\n\n");
    sections << problems;
    return {sections.join("\n\n"), !problems.isEmpty()};
}

void AppContext::ReportInterruptedProjectWork()
{
    const LeftWorkSettled settled = SettleLeftWork(Database, Prefs.Database);
    if (!settled.Text.isEmpty())
        Prompt::current().message(settled.Text, kApplicationTitle,
                                  settled.Problems ? Prompt::Icon::Warning : Prompt::Icon::Information);
}

void AppContext::LoadLists()
{
    if (Lists) Lists->LoadAll();
}

bool AppContext::LoadProjects()
{
    ProjectHeaders.clear();
    if (!Database.isOpen()) return true;
    try {
        ProjectHeaders = readProjectHeaders(Database);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadProjects()", e);
        return false;
    }
    return true;
}

bool AppContext::SaveProject(const TAVO_Project& header)
{
    if (!Database.isOpen()) return false;
    try {
        db::Transaction tx(Database);
        saveProjectHeader(Database, header);
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveProject()", e);
        return false;
    }
    return true;
}

}  // namespace tavo
