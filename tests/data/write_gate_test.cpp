// The write gate: every write of a sample, station, task or lab analysis asks
// the access rule of each record it changes, as stored inside its own
// transaction, and a record closed there refuses the whole write. The table
// below runs each entry point of the data layer with one record it changes
// closed after its objects were read (as another window, another program or
// a change of rights would close it while a question or a picker is open);
// the source check below it fails when a new road writes these records
// without passing the gate.

#include "data/WriteGate.h"

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/SampleList.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "data/Task.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/SampleSave.h"
#include "editors/station_task/Populate.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskEditing.h"
#include "lists/TAVOLists.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "workspace/RecordDeletion.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <set>

using namespace tavo;
using SAMPLESPACE::STaskStation;

namespace {

// A project open for user 4, a Power User: stations ST-A (4_1, listing the
// sample SA-1) and ST-B (4_2, linked to task T1); the sample SA-1 (4_10) at
// ST-A, of task T2; its lab analysis -4_1 with a restriction of its own
// (none yet); the tasks T1 (5, listing ST-B) and T2 (6, listing SA-1).
struct GateFixture {
    GateFixture()
    {
        test::openTestProject(ctx, dir);
        Project& p = *ctx.ActiveProject;
        addStation("4_1", "ST-A", {"4_10"}, {});
        addStation("4_2", "ST-B", {}, {5});
        SAMPLESPACE::TSampleData s;
        s.USID = "4_10";
        s.SampleNumber = "SA-1";
        s.StationID = "4_1";
        s.ScheduleID = 6;
        s.MediaType = "Soil";
        s.LabResultIDs = {{.LabID = 1, .LabSampleID = "-4_1", .Parameters = "Lead"}};
        if (!test::save(*p.Samples.AddSample(s))) throw std::runtime_error("sample");
        TLabData a;
        a.ProjectID = "P-1";
        a.LabSampleID = "-4_1";
        a.USID = "4_10";
        a.Parameters = "Lead";
        LabResult* analysis = p.LabResults.AddLabResult(a);
        if (!analysis || !test::save(*analysis)) throw std::runtime_error("analysis");
        addTask(5, "T1", {{0, "4_2", "ST-B", 0, 0, "Soil", 0}});
        addTask(6, "T2", {{1, "4_10", "SA-1", 0, 0, "Soil", 0}});
        if (!ctx.TaskSchedule->LoadTasks()) throw std::runtime_error("tasks");
        // Every record as its editor read it.
        for (const char* id : {"4_1", "4_2"}) p.Stations.FindStation(id)->LoadDetails();
        p.Samples.FindSample("4_10")->LoadDetails();
        for (int i = 0; i < tasks().GetCount(); ++i) tasks().GetTask(i)->LoadDetails();
    }
    void addStation(const QString& id, const QString& name, std::vector<QString> usids, std::vector<int> taskIDs)
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.USIDs = std::move(usids);
        d.ScheduleIDs = std::move(taskIDs);
        if (!test::save(*ctx.ActiveProject->Stations.AddStation(d))) throw std::runtime_error("station");
    }
    void addTask(int id, const QString& name, std::vector<STaskStation> list)
    {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = id;
        d.ProjectID = "P-1";
        d.TaskName = name;
        d.Status = "Open";
        d.Stations = std::move(list);
        Task t(ctx.Database, d);
        if (!test::save(t)) throw std::runtime_error("task");
    }
    // Closes a record to user 4 as stored, behind the objects' backs.
    void close(GatedKind kind, const QString& key)
    {
        switch (kind) {
        case GatedKind::Sample:
            ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, "
                                        "RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, 1, 'Level', "
                                        "'Administrator')",
                                        {key});
            break;
        case GatedKind::Station:
            ctx.ProjectDatabase.execute("INSERT INTO TA_StationAccessRights (ProjectID, StationID, Restricted, "
                                        "RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, 1, 'Level', "
                                        "'Administrator')",
                                        {key});
            break;
        case GatedKind::Task:
            ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                                 "RestrictionLevel) VALUES (?1, 1, 'Level', 'Administrator')",
                                 {std::int64_t(key.toInt())});
            break;
        case GatedKind::Analysis:
            ctx.ProjectDatabase.execute("INSERT INTO TA_LabAccessRights (ProjectID, LabSampleID, Restricted, "
                                        "InheritFromSample, RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, "
                                        "1, 0, 'Level', 'Administrator')",
                                        {key});
            break;
        }
    }
    QStringList stored()
    {
        QStringList out;
        for (db::Connection* c : {&ctx.Database, &ctx.ProjectDatabase}) {
            std::vector<QString> tables = c->tableNames();
            out << test::dumpTables(*c, tables);
        }
        return out;
    }
    TaskList& tasks() { return ctx.TaskSchedule->GetTaskList(); }
    Project& project() { return *ctx.ActiveProject; }
    Writer writer() const { return {ctx.PersonnelID, ctx.AccessLevel}; }
    std::shared_ptr<Sample> sa1() { return project().Samples.FindSample("4_10"); }
    std::shared_ptr<Station> station(const char* id) { return project().Stations.FindStation(id); }

    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    AppContext ctx;
};

// What a road came to: whether it wrote, and the caption it was refused under.
struct Outcome {
    bool Written = false;
    QString Caption;
};

Outcome told(GateFixture& f, bool written)
{
    return {written, f.prompt.last() ? f.prompt.last()->caption : QString()};
}

Outcome deletion(const RecordDeletion& r)
{
    return {r.Result == RecordDeletion::Outcome::Deleted, r.RefusalCaption};
}

SampleStoreRequest sampleRequest(GateFixture& f, SAMPLESPACE::TSampleData data)
{
    SampleStoreRequest rq;
    rq.Data = std::move(data);
    rq.PersonnelID = f.ctx.PersonnelID;
    rq.AccessLevel = f.ctx.AccessLevel;
    return rq;
}

SAMPLESPACE::TSampleData newSample(const QString& stationID, int scheduleID)
{
    SAMPLESPACE::TSampleData d;
    d.USID = "4_11";
    d.SampleNumber = "SA-2";
    d.StationID = stationID;
    d.ScheduleID = scheduleID;
    d.MediaType = "Soil";
    return d;
}

struct Road {
    const char* Name;
    std::function<Outcome(GateFixture&)> Run;
};

const std::vector<Road>& roads()
{
    static const std::vector<Road> all = {
        {"sample save",
         [](GateFixture& f) {
             SAMPLESPACE::TSampleData d = f.sa1()->GetData();
             d.SampleNumber = "SA-1b";
             SampleStoreRequest rq = sampleRequest(f, d);
             rq.Current = f.sa1();
             return told(f, storeSample(f.project(), f.ctx.ProjectDatabase, f.ctx.Database, f.ctx.TaskSchedule.get(),
                                        std::move(rq))
                                .Ok);
         }},
        {"sample save marking its task's sample collected",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, f.sa1()->GetData());
             rq.CollectedTicked = true;
             rq.Current = f.sa1();
             return told(f, storeSample(f.project(), f.ctx.ProjectDatabase, f.ctx.Database, f.ctx.TaskSchedule.get(),
                                        std::move(rq))
                                .Ok);
         }},
        {"Create in a station editor",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, newSample("4_2", 0));
             rq.LinkSide = [&f](const Sample& made) {
                 return linkNewSampleOfStation(f.ctx.ProjectDatabase, "P-1", &f.tasks(), "4_2", 0, made);
             };
             return told(f, storeSample(f.project(), f.ctx.ProjectDatabase, f.ctx.Database, f.ctx.TaskSchedule.get(),
                                        std::move(rq))
                                .Ok);
         }},
        {"Create in a task editor",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, newSample("0", 5));
             rq.LinkSide = [&f](const Sample& made) { return listNewSampleOfTask(&f.tasks(), 5, made); };
             return told(f, storeSample(f.project(), f.ctx.ProjectDatabase, f.ctx.Database, f.ctx.TaskSchedule.get(),
                                        std::move(rq))
                                .Ok);
         }},
        {"station save",
         [](GateFixture& f) {
             SAMPLESPACE::TStationData d = f.station("4_1")->GetData();
             d.Name = "ST-A2";
             return told(f, storeStationEdit(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1",
                                             *f.station("4_1"), d, f.writer()));
         }},
        {"station editor Link (SA-1 from ST-A to ST-B)",
         [](GateFixture& f) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "4_2", "4_1", f.writer()));
         }},
        {"station editor Unlink",
         [](GateFixture& f) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "0", "4_1", f.writer()));
         }},
        {"a new station's save with a sample linked and its task",
         [](GateFixture& f) {
             SAMPLESPACE::TStationData d;
             d.StationID = "4_3";
             d.Name = "ST-C";
             d.USIDs = {"4_10"};
             d.ScheduleIDs = {5};
             const std::shared_ptr<Station> made = f.project().Stations.AddStation(d);
             LinksWhileNew links;
             links.add("4_10", "4_1");
             const bool stored = storeNewStation(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1", *made,
                                                 links, 5, f.writer());
             if (!stored) f.project().Stations.ForgetStation("4_3");
             return told(f, stored);
         }},
        {"task editor Link station",
         [](GateFixture& f) {
             return told(f, linkStationToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.station("4_1"), f.tasks(), 5,
                                              f.writer()));
         }},
        {"task editor Unlink station",
         [](GateFixture& f) {
             return told(f, unlinkStationFromTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.station("4_2"),
                                                  f.tasks(), 5, f.writer()));
         }},
        {"task editor Link sample (SA-1 from T2 to T1)",
         [](GateFixture& f) {
             return told(f, assignSampleToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.sa1(), 5, &f.tasks(),
                                               f.writer()));
         }},
        {"task editor Unlink sample",
         [](GateFixture& f) {
             return told(f, assignSampleToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.sa1(), 0, &f.tasks(),
                                               f.writer()));
         }},
        {"task editor Unlink of a station the project lacks",
         [](GateFixture& f) {
             return told(f, unlistFromTask(f.ctx.Database, f.tasks(), 5, 0, "4_2", f.writer()));
         }},
        {"task editor save",
         [](GateFixture& f) {
             return told(f, saveTaskList(f.tasks(), 5, TaskItems{}, f.writer()) == TaskListSave::Saved);
         }},
        {"Populate",
         [](GateFixture& f) {
             PopulateRequest rq;
             rq.StationIDs = {"4_1"};
             rq.ScheduleID = 5;
             rq.TaskDate = 46000;
             rq.Naming.SamplesPerStation = 1;
             rq.Naming.SamplePrefix = "P-";
             rq.PersonnelID = f.ctx.PersonnelID;
             rq.AccessLevel = f.ctx.AccessLevel;
             rq.MainDatabase = &f.ctx.Database;
             const PopulateResult r = populateSamples(f.project(), f.ctx.ProjectDatabase, f.dir.path(), rq, 46000);
             return Outcome{r.Ok, r.Ok ? QString() : r.ProblemCaption};
         }},
        {"lab analysis save",
         [](GateFixture& f) {
             LabResult* a = f.project().LabResults.FindLabResult("-4_1");
             LabSaveRequest rq;
             rq.Current = a;
             rq.Data = a->GetData();
             rq.Data.LabReferenceID = "R-2";
             rq.PersonnelID = f.ctx.PersonnelID;
             rq.AccessLevel = f.ctx.AccessLevel;
             return told(f, saveLabAnalysis(f.project(), f.ctx.TaskSchedule.get(), rq).Ok);
         }},
        {"lab analysis delete",
         [](GateFixture& f) { return told(f, deleteListedAnalysis(f.project(), "-4_1", f.writer())); }},
        {"sample delete", [](GateFixture& f) { return deletion(deleteSampleRecord(f.ctx, "4_10")); }},
        {"station delete", [](GateFixture& f) { return deletion(deleteStationRecord(f.ctx, "4_1")); }},
        {"task delete", [](GateFixture& f) { return deletion(deleteTaskRecord(f.ctx, 5)); }},
    };
    return all;
}

const Road& road(const char* name)
{
    for (const Road& r : roads())
        if (QString::fromLatin1(r.Name) == QString::fromLatin1(name)) return r;
    throw std::runtime_error(name);
}

struct ClosedCase {
    const char* Road;
    GatedKind Kind;
    const char* Key;
};

// Each entry point with each record it changes closed in turn.
const std::vector<ClosedCase>& closedCases()
{
    static const std::vector<ClosedCase> all = {
        {"sample save", GatedKind::Sample, "4_10"},
        {"sample save marking its task's sample collected", GatedKind::Task, "6"},
        {"Create in a station editor", GatedKind::Station, "4_2"},
        {"Create in a task editor", GatedKind::Task, "5"},
        {"station save", GatedKind::Station, "4_1"},
        {"station editor Link (SA-1 from ST-A to ST-B)", GatedKind::Sample, "4_10"},
        {"station editor Link (SA-1 from ST-A to ST-B)", GatedKind::Station, "4_1"},
        {"station editor Link (SA-1 from ST-A to ST-B)", GatedKind::Station, "4_2"},
        {"station editor Unlink", GatedKind::Sample, "4_10"},
        {"station editor Unlink", GatedKind::Station, "4_1"},
        {"a new station's save with a sample linked and its task", GatedKind::Sample, "4_10"},
        {"a new station's save with a sample linked and its task", GatedKind::Station, "4_1"},
        {"a new station's save with a sample linked and its task", GatedKind::Task, "5"},
        {"task editor Link station", GatedKind::Station, "4_1"},
        {"task editor Link station", GatedKind::Task, "5"},
        {"task editor Unlink station", GatedKind::Station, "4_2"},
        {"task editor Unlink station", GatedKind::Task, "5"},
        {"task editor Link sample (SA-1 from T2 to T1)", GatedKind::Sample, "4_10"},
        {"task editor Link sample (SA-1 from T2 to T1)", GatedKind::Task, "5"},
        {"task editor Link sample (SA-1 from T2 to T1)", GatedKind::Task, "6"},
        {"task editor Unlink sample", GatedKind::Sample, "4_10"},
        {"task editor Unlink sample", GatedKind::Task, "6"},
        {"task editor Unlink of a station the project lacks", GatedKind::Task, "5"},
        {"task editor save", GatedKind::Task, "5"},
        {"Populate", GatedKind::Task, "5"},
        {"Populate", GatedKind::Station, "4_1"},
        {"lab analysis save", GatedKind::Analysis, "-4_1"},
        {"lab analysis save", GatedKind::Sample, "4_10"},
        {"lab analysis delete", GatedKind::Analysis, "-4_1"},
        {"lab analysis delete", GatedKind::Sample, "4_10"},
        {"sample delete", GatedKind::Sample, "4_10"},
        {"sample delete", GatedKind::Analysis, "-4_1"},
        {"sample delete", GatedKind::Station, "4_1"},
        {"station delete", GatedKind::Station, "4_1"},
        {"station delete", GatedKind::Sample, "4_10"},
        {"task delete", GatedKind::Task, "5"},
    };
    return all;
}

TEST(WriteGate, EveryRoadWithARecordItChangesClosedAsStoredIsRefusedWholly)
{
    for (const ClosedCase& c : closedCases()) {
        SCOPED_TRACE(std::string(c.Road) + ", closed: " + gatedRecordWord(c.Kind).toStdString() + " " + c.Key);
        GateFixture f;
        f.close(c.Kind, c.Key);
        const QStringList before = f.stored();
        f.prompt.clear();
        const Outcome o = road(c.Road).Run(f);
        EXPECT_FALSE(o.Written);
        EXPECT_EQ(o.Caption, kNoAccessRights);
        EXPECT_EQ(f.stored(), before);
    }
}

// The same roads with nothing closed write: the gate refuses what is closed,
// not the road.
TEST(WriteGate, EveryRoadWritesWhileItsRecordsAreOpen)
{
    for (const Road& r : roads()) {
        SCOPED_TRACE(r.Name);
        GateFixture f;
        const QStringList before = f.stored();
        const Outcome o = r.Run(f);
        EXPECT_TRUE(o.Written) << o.Caption.toStdString();
        EXPECT_NE(f.stored(), before);
    }
}

// A guest changes nothing, whatever the record; an analysis with its own
// restriction is judged by it, one that inherits by its sample's.
TEST(WriteGate, GuestsAreRefusedAndAnAnalysisIsJudgedByItsOwnRestriction)
{
    GateFixture f;
    db::Connection& p = f.ctx.ProjectDatabase;
    EXPECT_TRUE(writeRefusal({4, 3}, &p, &f.ctx.Database, {gatedSample("4_10")}).has_value());
    EXPECT_TRUE(writeRefusal({-1, -1}, &p, &f.ctx.Database, {gatedSample("4_10")}).has_value());
    EXPECT_FALSE(writeRefusal({4, 1}, &p, &f.ctx.Database, {gatedSample("4_10"), gatedTask(5)}).has_value());
    EXPECT_TRUE(writeRefusal({4, 1}, &p, nullptr, {gatedTask(5)}).has_value()) << "no main database handed";

    f.close(GatedKind::Analysis, "-4_1");
    EXPECT_TRUE(writeRefusal({4, 1}, &p, nullptr, {gatedAnalysis("-4_1")}).has_value());
    EXPECT_FALSE(writeRefusal({1, 0}, &p, nullptr, {gatedAnalysis("-4_1")}).has_value()) << "an administrator";
    // Inheriting again, the analysis follows its sample (open).
    p.execute("INSERT INTO TA_LabAccessRights (ProjectID, LabSampleID, Restricted, InheritFromSample) "
              "VALUES ('P-1', '-4_1', 1, 1)");
    EXPECT_FALSE(writeRefusal({4, 1}, &p, nullptr, {gatedAnalysis("-4_1")}).has_value());
    f.close(GatedKind::Sample, "4_10");
    const auto refused = writeRefusal({4, 1}, &p, nullptr, {gatedAnalysis("-4_1")});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Text, "You do not have access rights to this lab analysis.");
}

// ------------------------------------------------------------ the only door

// The calls that write a sample, station, task or lab analysis: the records'
// own saves and deletes, the relinks and list edits that write one side of
// a link, and SQL that changes their tables.
const QRegularExpression& recordWrite()
{
    static const QRegularExpression re(
        R"((\.|->)(Save|DeleteFromDatabase|DeleteFromTables)\(\))"
        R"(|\b(relinkStoredSample|storeLinksOfNewStation|linkNewSampleOfStation|listNewSampleOfTask|TaskListEdit)"
        R"(|DeleteLabRows|DeleteLabResults|DeleteLabResult|DeleteSample|DeleteStation|DeleteTask)"
        R"(|renameListedRecord|deleteProjectTasks)\b)"
        R"(|(INSERT INTO|UPDATE|DELETE FROM) \\"(TA_Sample|TA_Station|TA_Schedule|TA_Lab))");
    return re;
}

// How a function that writes these records passes the gate: the call its
// body must hold, or why it needs none (a step that runs only inside a gated
// write named, a record's own primitive, or the office's delivery).
struct Door {
    const char* Function;
    const char* Passes;  // a call its body holds, or nullptr for a step
    const char* Why;     // for a step: the gated write it runs in
};

const std::vector<Door>& doors()
{
    static const std::vector<Door> all = {
        // The entry points: each asks the gate in its transaction.
        {"storeSample", "admitWrite", ""},
        {"storeStationEdit", "admitWrite", ""},
        {"relinkSample", "admitWrite", ""},
        {"storeNewStation", "admitWrite", ""},
        {"relinkStation", "admitWrite", "linkStationToTask, unlinkStationFromTask"},
        {"assignSampleToTask", "admitWrite", ""},
        {"unlistFromTask", "admitWrite", ""},
        {"saveTaskList", "admitWrite", ""},
        {"populateSamples", "writeRefusal", ""},
        {"saveLabAnalysis", "admitWrite", ""},
        {"deleteListedAnalysis", "admitWrite", ""},
        // The deletes ask the same rule of every record they change, inside
        // their transaction, with their own refusal listing the records.
        {"deleteSampleRecord", "sampleClosedAtWrite", ""},
        {"deleteStationRecord", "stationClosedAtWrite", ""},
        {"deleteTaskRecord", "taskClosedAtWrite", ""},
        // Steps that run only inside a gated write.
        {"relinkStoredSample", nullptr, "relinkSample, storeNewStation, storeSample (Create)"},
        {"storeLinksOfNewStation", nullptr, "storeNewStation"},
        {"linkNewSampleOfStation", nullptr, "storeSample (Create in a station editor)"},
        {"listNewSampleOfTask", nullptr, "storeSample (Create)"},
        {"TTAVOStationForm::AddSampleBtnClick", nullptr, "storeSample (its LinkSide)"},
        {"TTAVOTaskForm::CreateSample", nullptr, "storeSample (its LinkSide)"},
        {"storeStation", nullptr, "relinkStation"},
        {"TaskListEdit::write", nullptr, "the list edits of the gated writes"},
        {"TaskListEdit::TaskListEdit", nullptr, "the list edits of the gated writes"},
        {"TaskListEdit::add", nullptr, "the list edits of the gated writes"},
        {"TaskListEdit::remove", nullptr, "the list edits of the gated writes"},
        {"TaskListEdit::~TaskListEdit", nullptr, "the list edits of the gated writes (undone in memory)"},
        // Discarding what this very editing stored for a sample never saved.
        {"analysesAddedInEditing", nullptr, "the close of a sample editor (its own new analyses)"},
        // The project's own housekeeping and its deletion (an Administrator's).
        {"Project::CheckAnalysesWithoutSample", nullptr, "analyses no stored sample lists"},
        {"DeleteProjectFiles", nullptr, "deleting a project: an Administrator's command"},
    };
    return all;
}

// The function a line of a source file belongs to: the last definition that
// starts at the left margin above it ("bool relinkSample(", "void
// TTAVOTaskForm::LinkSampleBtnClick(").
QString enclosingFunction(const QStringList& lines, int at)
{
    static const QRegularExpression head(R"(^[A-Za-z_][\w:<>,\*& ]*?\s[\*&]?([A-Za-z_][\w:~]*)\()");
    static const QRegularExpression ctor(R"(^([A-Za-z_]\w*::~?[A-Za-z_]\w*)\()");
    for (int i = at; i >= 0; --i) {
        const QString& l = lines[i];
        if (const auto m = ctor.match(l); m.hasMatch()) return m.captured(1);
        if (const auto m = head.match(l); m.hasMatch()) return m.captured(1);
    }
    return {};
}

// The body of the function whose head is at line i: to the first closing
// brace at the left margin.
QString bodyFrom(const QStringList& lines, int i)
{
    QString body;
    for (; i < lines.size(); ++i) {
        body += lines[i] + "\n";
        if (lines[i].startsWith('}')) break;
    }
    return body;
}

struct Writing {
    QString Function, Where;
    int HeadLine = 0;
    QStringList Lines;
};

// The files of the primitives themselves and of the office's delivery.
bool primitiveOrDelivery(const QString& path)
{
    static const QStringList own = {"/src/data/Sample.cpp",     "/src/data/Station.cpp",   "/src/data/Task.cpp",
                                    "/src/data/LabResult.cpp",  "/src/data/SampleList.cpp", "/src/data/SaveChain.cpp"};
    for (const QString& o : own)
        if (path.endsWith(o)) return true;
    return path.contains("/src/exchange/") || path.endsWith("/src/app/ScheduleImport.cpp");
}

std::map<QString, Writing> functionsThatWriteRecords()
{
    std::map<QString, Writing> out;
    QDirIterator it(QStringLiteral(TAVO_SOURCE_DIR) + "/src", {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (primitiveOrDelivery(path)) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString trimmed = lines[i].trimmed();
            if (trimmed.startsWith("//") || !recordWrite().match(lines[i]).hasMatch()) continue;
            const QString fn = enclosingFunction(lines, i);
            Writing& w = out[fn];
            if (w.Function.isEmpty()) {
                w.Function = fn;
                w.Where = path.mid(QString(TAVO_SOURCE_DIR).size() + 1) + ":" + QString::number(i + 1);
                for (int h = i; h >= 0; --h)
                    if (enclosingFunction(lines, h) == fn && (h == 0 || enclosingFunction(lines, h - 1) != fn)) {
                        w.HeadLine = h;
                        break;
                    }
                w.Lines = lines;
            }
        }
    }
    return out;
}

TEST(WriteGate, NoRoadWritesARecordAroundTheGate)
{
    const std::map<QString, Writing> writing = functionsThatWriteRecords();
    std::set<QString> listed;
    for (const Door& d : doors()) listed.insert(QString::fromLatin1(d.Function));
    // Every function that writes one of the records is a door of the table.
    for (const auto& [fn, w] : writing)
        EXPECT_TRUE(listed.count(fn) > 0) << w.Where.toStdString() << ": " << fn.toStdString()
                                           << " writes a sample, station, task or lab analysis without the gate";
    // Every door still writes, and an entry point's body asks the gate.
    for (const Door& d : doors()) {
        const auto it = writing.find(QString::fromLatin1(d.Function));
        if (it == writing.end()) {
            ADD_FAILURE() << d.Function << " is listed but writes no record any more";
            continue;
        }
        if (!d.Passes) continue;
        EXPECT_TRUE(bodyFrom(it->second.Lines, it->second.HeadLine).contains(QString::fromLatin1(d.Passes) + "("))
            << it->second.Where.toStdString() << ": " << d.Function << " does not ask " << d.Passes;
    }
}

}  // namespace

namespace {

// A task's restriction lifted elsewhere (a schedule file that brings the task
// without one replaces its rows) is followed by every read of the task list,
// not kept from an earlier read until a restart.
TEST(WriteGate, ATaskWhoseRestrictionWasLiftedIsReadOpenAgain)
{
    GateFixture f;
    f.close(GatedKind::Task, "5");
    const std::function<bool()> reads[] = {
        [&] { return f.tasks().LoadAccessRights(); },
        [&] { return f.tasks().LoadDetails(); },
        [&] { return f.tasks().FindTask("5")->LoadDetails(); },
    };
    for (const auto& read : reads) {
        ASSERT_TRUE(read());
        EXPECT_FALSE(accessAllowed(f.tasks().FindTask("5")->GetData().AccessRights, 4, 1));
        f.ctx.Database.execute("DELETE FROM TA_ScheduleAccessRights WHERE ScheduleID = 5");
        ASSERT_TRUE(read());
        EXPECT_TRUE(accessAllowed(f.tasks().FindTask("5")->GetData().AccessRights, 4, 1));
        f.close(GatedKind::Task, "5");
    }
}

}  // namespace
