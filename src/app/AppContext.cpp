#include "app/AppContext.h"

#include "app/Login.h"
#include "app/VeskMessage.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "lists/TAVOLists.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "platform/ui/Prompt.h"

#include <QFileInfo>

namespace tavo {

AppContext::AppContext() : SettingsPath(settingsFilePath()) {}

AppContext::~AppContext() = default;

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

QString AppContext::MainDatabasePath() const { return joinPath(Prefs.Database, "tavo_field.db"); }

bool AppContext::OpenMainDatabase()
{
    const QString path = MainDatabasePath();
    try {
        db::openAndMigrate(Database, path, db::SchemaKind::Main);
        return true;
    } catch (const db::DbError& e) {
        Database.close();
        Prompt::current().message(
            QString("The main database could not be opened.\n\nThe program looked for it at:\n%1\n\n%2\n\n"
                    "Check the Database folder in the Preferences, or prepare the data folders with "
                    "\"tavo-rurir --prepare\".")
                .arg(QFileInfo(path).absoluteFilePath(), QString::fromUtf8(e.what())),
            kApplicationTitle, Prompt::Icon::Error);
        return false;
    }
}

void AppContext::Start()
{
    // Without the main database the user has been told once where the
    // program looked; the lists and tasks stay empty rather than each
    // reporting the same missing database again.
    const bool open = OpenMainDatabase();
    Lists = std::make_unique<TAVOLists>(Database);
    if (open) LoadLists();
    TaskSchedule = std::make_unique<Schedule>(Database);
    TaskSchedule->AttachNotifier(Prefs, Lists->Personnel);
    if (open) TaskSchedule->LoadTasks();
    // An installation prepared before the key existed gets one now.
    if (ensureAutoLoginKey(Prefs)) SaveSettings();
    AutoLoginFile.reset(CreateAESFile());
    if (AutoLoginFile) {
        const AutoLoginKey key = autoLoginKey(Prefs);
        AutoLoginFile->SetKey(key.Key1, key.Key2);
    }
}

void AppContext::LoadLists()
{
    if (Lists) Lists->LoadAll();
}

namespace {
const db::FieldList<TAVO_Project>& projectHeaderFields()
{
    static const db::FieldList<TAVO_Project> f = {
        {"ProjectID", &TAVO_Project::ProjectID},
        {"ProjectName", &TAVO_Project::ProjectName},
        {"Password", &TAVO_Project::Password},
        {"ClientID", &TAVO_Project::ClientID},
        {"Client", &TAVO_Project::Client},
        {"Status", &TAVO_Project::Status},
        {"Address", &TAVO_Project::Address},
        {"City", &TAVO_Project::City},
        {"State_Province", &TAVO_Project::State_Province},
        {"Country", &TAVO_Project::Country},
        {"Postal_Code", &TAVO_Project::Postal_Code},
        {"MinX", &TAVO_Project::MinX},
        {"MaxX", &TAVO_Project::MaxX},
        {"MinY", &TAVO_Project::MinY},
        {"MaxY", &TAVO_Project::MaxY},
        {"LocalMinX", &TAVO_Project::LocalMinX},
        {"LocalMaxX", &TAVO_Project::LocalMaxX},
        {"LocalMinY", &TAVO_Project::LocalMinY},
        {"LocalMaxY", &TAVO_Project::LocalMaxY},
        {"DateCreated", &TAVO_Project::DateCreated},
        {"DateModified", &TAVO_Project::DateModified},
        {"LocalUnits", &TAVO_Project::LocalUnits},
        {"MapUnits", &TAVO_Project::MapUnits},
    };
    return f;
}
}  // namespace

bool AppContext::LoadProjects()
{
    ProjectHeaders.clear();
    if (!Database.isOpen()) return true;
    try {
        db::Statement st = Database.prepare("SELECT * FROM \"Projects\" ORDER BY rowid");
        ProjectHeaders = db::readAll(st, projectHeaderFields());
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadProjects()", e);
        return false;
    }
    return true;
}

}  // namespace tavo
