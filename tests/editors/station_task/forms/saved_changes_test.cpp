// A station or task editor's save writes what its user changed and nothing
// else: a record the office stored with its empty values (NULL) keeps them,
// through a save, a send that saves first and an export; a value another
// program stored while the editor was open stays, unless the user changed
// the same field, which refuses the save by the field's name; and what the
// editors and lists show of an absent value is empty.

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "data/Task.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskRows.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "editors/station_task/forms/TaskForm.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DateText.h"
#include "support/GatedWrites.h"
#include "support/LocalServers.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include <functional>

using namespace tavo;

namespace {

const std::vector<QString> kStationTables = {"TA_Station",           "TA_StationPersonnel",       "TA_StationParameters",
                                             "TA_StationEquipment",  "TA_StationUSIDs",           "TA_StationScheduleIDs",
                                             "TA_StationAccessRights", "TA_StationAccessPersonnel"};
const std::vector<QString> kTaskTables = {"TA_Schedule",          "TA_SchedulePersonnel",    "TA_ScheduleStations",
                                          "TA_ScheduleParameters", "TA_ScheduleEquipment",   "TA_ScheduleNotification",
                                          "TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel"};

// A Limited User's project in which the office stored the station 9_1 and
// the task 7 with nothing but their names and a few texts: every other
// column NULL, a person without an ID, an analysis without a container
// volume, a blank equipment row, a listed station and sample without
// coordinates or dates.
struct Fixture {
    Fixture()
    {
        test::ensureApplication();
        test::openTestProject(ctx, dir);
        ctx.AccessLevel = 2;
        ctx.Prefs.Datastore = dir.filePath("store");
        ctx.Lists->Laboratories = {{.CompanyID = 3, .CompanyName = "North Lab"}};
        ctx.Lists->Contractors = {{.CompanyID = 7, .CompanyName = "Drill Co"}};
        ctx.ProjectDatabase.execScript(
            "INSERT INTO TA_Station (ProjectID, StationID, Name, Description, MediaType) "
            "VALUES ('P-1', '9_1', 'Office Well', 'as sent', 'Groundwater');"
            "INSERT INTO TA_StationPersonnel (ProjectID, StationID, FirstName, LastName) "
            "VALUES ('P-1', '9_1', 'Ann', 'Lee');"
            "INSERT INTO TA_StationParameters (ProjectID, StationID, Parameter, Sequence, Container) "
            "VALUES ('P-1', '9_1', 'Lead', '1', 'Bottle');"
            "INSERT INTO TA_StationEquipment (ProjectID, StationID) VALUES ('P-1', '9_1');"
            "INSERT INTO TA_StationEquipment (ProjectID, StationID, Equipment, Quantity) "
            "VALUES ('P-1', '9_1', 'Pump', 2);"
            "INSERT INTO TA_Station (ProjectID, StationID, Name) VALUES ('P-1', '9_2', 'Other Well');"
            "INSERT INTO TA_Sample (ProjectID, USID, SampleNumber, MediaType) VALUES ('P-1', '9_5', 'S-5', 'Soil');");
        ctx.Database.execScript(
            "INSERT INTO TA_Schedule (ProjectID, ScheduleID, TaskName, Status) VALUES ('P-1', 7, 'Spring round', 'Open');"
            "INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, ID, StationName) "
            "VALUES ('P-1', 7, '9_1', 'Office Well');"
            "INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID, StationName) "
            "VALUES ('P-1', 7, 1, '9_5', 'S-5');");
        EXPECT_TRUE(ctx.ActiveProject->GetStationList().Load());
        EXPECT_TRUE(ctx.ActiveProject->GetSampleList().Load());
        EXPECT_TRUE(ctx.TaskSchedule->LoadTasks());
    }

    std::unique_ptr<TTAVOStationForm> stationEditor(const QString& id = "9_1")
    {
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->CurrentStation = ctx.ActiveProject->GetStationList().FindStation(id);
        EXPECT_TRUE(f->CurrentStation);
        f->NewStationID = id;
        f->show();
        return f;
    }
    std::unique_ptr<TTAVOTaskForm> taskEditor()
    {
        auto f = std::make_unique<TTAVOTaskForm>(ctx);
        f->CurrentTask = ctx.TaskSchedule->GetTaskList().FindTask("7");
        EXPECT_TRUE(f->CurrentTask);
        f->PickStation = [] { return QStringLiteral("9_2"); };
        f->show();
        return f;
    }

    QStringList stationRows() { return test::dumpTables(ctx.ProjectDatabase, kStationTables); }
    QStringList taskRows() { return test::dumpTables(ctx.Database, kTaskTables); }

    // Another program's commit, through a connection of its own.
    void other(const QString& sql)
    {
        db::Connection c;
        c.open(ctx.ProjectDatabase.path());
        c.execScript(sql);
    }

    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
};

// The rows before, with each text in from replaced by to in the rows of the
// table named.
QStringList replacedIn(QStringList rows, const QString& table, const QString& from, const QString& to)
{
    for (QString& r : rows)
        if (r.startsWith(table + ": ")) r.replace(from, to);
    return rows;
}

struct StationCase {
    const char* Name;
    // What the user does in the editor (a save included).
    std::function<void(Fixture&, TTAVOStationForm&)> Act;
    // The station's rows afterwards, from the rows before.
    std::function<QStringList(const QStringList&)> Expected;
};

TEST(SavedChanges, AStationEditorWritesItsUsersChangeAndKeepsEveryEmptyValue)
{
    const StationCase cases[] = {
        {"saved unchanged", [](Fixture&, TTAVOStationForm& e) { EXPECT_TRUE(e.SaveData()); },
         [](const QStringList& before) { return before; }},
        {"description changed",
         [](Fixture&, TTAVOStationForm& e) {
             EXPECT_TRUE(e.InfoSheet->setInfoText(kInfoDescription, "now changed"));
             EXPECT_TRUE(e.SaveData());
         },
         [](const QStringList& before) { return replacedIn(before, "TA_Station", "as sent", "now changed"); }},
        {"equipment's quantity cleared",
         [](Fixture&, TTAVOStationForm& e) {
             grid::GridModel* m = e.DefaultsSheet->EquipmentGrid->model();
             ASSERT_EQ(m->rowCount(), 2);  // the blank row stored, then the pump
             ASSERT_EQ(m->text(1, 0), "Pump");
             m->setValue(1, 1, QVariant());
             EXPECT_TRUE(e.SaveData());
         },
         [](const QStringList& before) { return replacedIn(before, "TA_StationEquipment", "Pump|2", "Pump|<null>"); }},
        {"written to an XML file",
         [](Fixture& f, TTAVOStationForm& e) {
             const QString path = f.dir.filePath("Station.xml");
             f.prompt.fileNames = {path};
             e.XMLActionExecute();
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QString text = QString::fromUtf8(file.readAll());
             for (const char* column : {"AllDayEvent", "SampleDate", "LabID", "ContractorID", "DateUploaded", "Uploaded",
                                        "ContainerVolume"})
                 EXPECT_TRUE(text.contains(QString("<column name=\"%1\"></column>").arg(column))) << column;
         },
         [](const QStringList& before) { return before; }},
        {"sent by mail, which the server refuses",
         [](Fixture& f, TTAVOStationForm& e) {
             f.ctx.Prefs.SmtpHost = "127.0.0.1";
             f.ctx.Prefs.SmtpPort = test::closedPort();
             e.EmailActionExecute();
             EXPECT_EQ(f.prompt.records.back().caption, "Can not send Station");
         },
         [](const QStringList& before) { return before; }},
        {"sent by FTP, which nobody answers",
         [](Fixture& f, TTAVOStationForm& e) {
             f.ctx.Prefs.FTPServer = "127.0.0.1";
             f.ctx.Prefs.FTPPort = test::closedPort();
             e.FTPActionExecute();
             EXPECT_EQ(f.prompt.records.back().caption, "Can not send Station");
         },
         [](const QStringList& before) { return before; }},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        const QStringList before = f.stationRows();
        auto e = f.stationEditor();
        c.Act(f, *e);
        EXPECT_EQ(f.stationRows(), c.Expected(before));
    }
}

// The station's sent mail: a station without a creation date says none.
TEST(SavedChanges, AStationSentByMailWritesOnlyItsUploadMarks)
{
    Fixture f;
    test::SmtpMailbox box;
    ASSERT_GT(box.port(), 0);
    f.ctx.Prefs.SmtpHost = "127.0.0.1";
    f.ctx.Prefs.SmtpPort = box.port();
    f.ctx.Prefs.ServiceEmail = "office@example.org";
    f.ctx.Prefs.IncomingUsername = "field@example.org";
    const QStringList before = f.stationRows();
    auto e = f.stationEditor();
    e->EmailActionExecute();
    EXPECT_EQ(f.prompt.records.back().caption, "Success");
    // Uploaded and DateUploaded, and nothing else.
    const QStringList after = f.stationRows();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        if (!before[i].startsWith("TA_Station: P-1|9_1|")) {
            EXPECT_EQ(after[i], before[i]);
            continue;
        }
        QStringList was = before[i].split('|'), now = after[i].split('|');
        ASSERT_EQ(was.size(), now.size());
        EXPECT_EQ(now.takeLast(), "1");          // Uploaded
        EXPECT_NE(now.takeLast(), "<null>");     // DateUploaded
        was.removeLast();
        was.removeLast();
        EXPECT_EQ(now, was);
    }
    const auto mails = box.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0]["plain"].toString().contains("Date Created: \n") ||
                mails[0]["plain"].toString().contains("Date Created: \r\n"));
}

// Another program changes the station while its editor is open: a field the
// user leaves is kept, one the user changes too refuses the save by name.
TEST(SavedChanges, AStationChangedMeanwhileKeepsTheOtherWritersFieldOrRefusesByName)
{
    {
        Fixture f;
        auto e = f.stationEditor();
        f.other("UPDATE TA_Station SET Purpose = 'monitoring', LabID = 3 WHERE StationID = '9_1';");
        EXPECT_TRUE(e->InfoSheet->setInfoText(kInfoDescription, "mine"));
        EXPECT_TRUE(e->SaveData());
        EXPECT_EQ(f.ctx.ProjectDatabase.scalar("SELECT Purpose || '/' || LabID || '/' || Description FROM TA_Station "
                                               "WHERE StationID = '9_1'"),
                  db::Value(QString("monitoring/3/mine")));
        EXPECT_TRUE(f.prompt.records.empty());
    }
    {
        Fixture f;
        auto e = f.stationEditor();
        f.other("UPDATE TA_Station SET Description = 'theirs' WHERE StationID = '9_1';");
        const QStringList meanwhile = f.stationRows();
        EXPECT_TRUE(e->InfoSheet->setInfoText(kInfoDescription, "mine"));
        e->NameEdit->setText("Renamed Well");
        EXPECT_FALSE(e->SaveData());
        EXPECT_EQ(f.stationRows(), meanwhile);
        ASSERT_EQ(f.prompt.records.size(), 1u);
        EXPECT_EQ(f.prompt.records[0].caption, "Changed Meanwhile");
        EXPECT_TRUE(f.prompt.records[0].text.contains("Description (now \"theirs\")"))
            << f.prompt.records[0].text.toStdString();
        EXPECT_TRUE(f.prompt.records[0].text.contains("Office Well")) << f.prompt.records[0].text.toStdString();
        EXPECT_FALSE(e->DataSaved);
    }
}

// A restriction removed in the database after an editor showed it is gone
// from the next editor, and its save writes none back.
TEST(SavedChanges, AStationEditorOpenedAgainShowsRightsAsStored)
{
    Fixture f;
    f.ctx.AccessLevel = 1;
    f.other("INSERT INTO TA_StationAccessRights (ProjectID, StationID, Restricted, RestrictionType, RestrictionLevel) "
            "VALUES ('P-1', '9_1', 1, 'Level', 'Power User');");
    {
        auto e = f.stationEditor();
        EXPECT_TRUE(e->AccessSheet->RestrictedCheckBox->isChecked());
    }
    f.other("DELETE FROM TA_StationAccessRights WHERE StationID = '9_1';");
    const QStringList before = f.stationRows();
    auto e = f.stationEditor();
    EXPECT_FALSE(e->AccessSheet->RestrictedCheckBox->isChecked());
    EXPECT_TRUE(e->InfoSheet->setInfoText(kInfoDescription, "now changed"));
    EXPECT_TRUE(e->SaveData());
    EXPECT_EQ(f.stationRows(), replacedIn(before, "TA_Station", "as sent", "now changed"));
}

TEST(SavedChanges, ATaskEditorWritesTheRowItsUserAddedAndKeepsEveryEmptyValue)
{
    {
        Fixture f;
        const QStringList before = f.taskRows();
        auto e = f.taskEditor();
        e->SaveData();
        EXPECT_EQ(f.taskRows(), before);
    }
    {
        // Linking a station writes its row to the task's list at once, and
        // nothing else; the save after it writes nothing more. What a
        // schedule file changed meanwhile in the task's row and in a row of
        // its list stays.
        Fixture f;
        auto e = f.taskEditor();
        f.ctx.Database.execScript("UPDATE TA_Schedule SET Status = 'Delayed' WHERE ScheduleID = 7;"
                                  "UPDATE TA_ScheduleStations SET StationName = 'Well (office)' WHERE ID = '9_1';");
        const QStringList before = f.taskRows();
        e->LinkStationBtnClick();
        const QStringList linked = f.taskRows();
        QStringList expected = before;
        expected.insert(expected.indexOf(before.filter("TA_ScheduleStations: ").last()) + 1,
                        "TA_ScheduleStations: P-1|7|0|9_2|Other Well|<null>|<null>||<null>");
        EXPECT_EQ(linked, expected);
        EXPECT_TRUE(e->SaveData());
        EXPECT_EQ(f.taskRows(), linked);
    }
}

// Flags and dates nobody stored show empty: the task editor's and the Tasks
// list's Required for Permit and Reoccurring; a sample that is not collected
// shows no Date Collected in the station's and the task's sample lists.
TEST(SavedChanges, AbsentValuesShowEmptyInTheStationAndTaskViews)
{
    Fixture f;
    f.other("UPDATE TA_Sample SET SampleDate = 46000.5, Collected = 0 WHERE USID = '9_5';"
            "INSERT INTO TA_StationUSIDs (ProjectID, StationID, USID) VALUES ('P-1', '9_1', '9_5');");
    // The task's copy of the sample holds a date too (an earlier save's).
    f.ctx.Database.execute("UPDATE TA_ScheduleStations SET DateCollected = 46000.5 WHERE ID = '9_5'");
    ASSERT_TRUE(f.ctx.TaskSchedule->LoadTasks());
    f.ctx.ActiveProject->GetSampleList().Reset();
    ASSERT_TRUE(f.ctx.ActiveProject->GetSampleList().Load());
    {
        auto e = f.taskEditor();
        EXPECT_EQ(e->InfoGrid->model()->text(TTAVOTaskForm::kPermit, 1), "");
        EXPECT_EQ(e->InfoGrid->model()->text(TTAVOTaskForm::kReoccurring, 1), "");
        const auto& rows = e->Items.Samples;
        ASSERT_FALSE(rows.empty());
        for (int r = 0; r < e->SampleGrid->rowCount(); ++r)
            EXPECT_EQ(e->SampleGrid->model()->text(r, 5), "") << r;
    }
    const std::vector<QVariant> row =
        taskRowValues(f.ctx.TaskSchedule->GetTaskList().FindTask("7")->GetData(), 46000);
    EXPECT_EQ(row[kTaskReoccurring].toString(), "");
    {
        auto e = f.stationEditor();
        ASSERT_GE(e->SamplesSheet->SampleGrid->rowCount(), 1);
        EXPECT_EQ(e->SamplesSheet->SampleGrid->model()->text(0, 5), "");
    }
}

}  // namespace
