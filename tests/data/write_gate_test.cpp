// The write gate: every write of a sample, station, task or lab analysis asks
// the access rule of each record it changes, as stored inside its own
// transaction, and a record closed there refuses the whole write; a record
// that its editor read, and that the database holds otherwise now, refuses
// it too, with words naming what changed. The first table runs each entry
// point of the data layer (the open-time clean-up and the sample editor's
// discard among them) with one record it changes closed after its objects
// were read (as another window, another program or a change of rights would
// close it while a question or a picker is open); the second runs the roads
// of the editors with what they read changed in the database since. The
// source check below them fails when SQL that the compiler cannot see writes
// these records outside the data layer's primitives, which take the gate's
// admission (write_admission_test.cpp holds the compiler to that).

#include "data/WriteGate.h"

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/RecordLinks.h"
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
#include "support/GatedWrites.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "workspace/RecordDeletion.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <functional>
#include <map>
#include <set>

using namespace tavo;
using SAMPLESPACE::STaskStation;

namespace {

// A project open for user 4, a Power User: stations ST-A (4_1, listing the
// sample SA-1), ST-B (4_2, linked to task T1) and ST-C (4_3); the sample
// SA-1 (4_10) at ST-A, of task T2; its lab analysis -4_1 (listed, with a
// restriction of its own: none yet) and -4_2 (saved while an editor of SA-1
// was open, listed by no sample); the tasks T1 (5, listing ST-B), T2 (6,
// listing SA-1) and T3 (7).
struct GateFixture {
    GateFixture()
    {
        test::openTestProject(ctx, dir);
        Project& p = *ctx.ActiveProject;
        addStation("4_1", "ST-A", {"4_10"}, {});
        addStation("4_2", "ST-B", {}, {5});
        addStation("4_3", "ST-C", {}, {});
        SAMPLESPACE::TSampleData s;
        s.USID = "4_10";
        s.SampleNumber = "SA-1";
        s.StationID = "4_1";
        s.ScheduleID = 6;
        s.MediaType = "Soil";
        s.LabResultIDs = {{.LabID = 1, .LabSampleID = "-4_1", .Parameters = "Lead"}};
        if (!test::save(*p.Samples.AddSample(s))) throw std::runtime_error("sample");
        addAnalysis("-4_1", "Lead", "REF-1");
        addAnalysis("-4_2", "Dioxins", "REF-SECRET-A");
        addTask(5, "T1", {{0, "4_2", "ST-B", 0, 0, "Soil", 0}});
        addTask(6, "T2", {{1, "4_10", "SA-1", 0, 0, "Soil", 0}});
        addTask(7, "T3", {});
        if (!ctx.TaskSchedule->LoadTasks()) throw std::runtime_error("tasks");
        // Every record as its editor read it.
        for (const char* id : {"4_1", "4_2", "4_3"}) p.Stations.FindStation(id)->LoadDetails();
        p.Samples.FindSample("4_10")->LoadDetails();
        for (int i = 0; i < tasks().GetCount(); ++i) tasks().GetTask(i)->LoadDetails();
    }
    void addStation(const QString& id, const QString& name, std::vector<QString> usids, std::vector<std::int64_t> taskIDs)
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.USIDs = std::move(usids);
        d.ScheduleIDs = std::move(taskIDs);
        if (!test::save(*ctx.ActiveProject->Stations.AddStation(d))) throw std::runtime_error("station");
    }
    void addAnalysis(const QString& id, const QString& parameters, const QString& reference)
    {
        TLabData a;
        a.ProjectID = "P-1";
        a.LabSampleID = id;
        a.USID = "4_10";
        a.Parameters = parameters;
        a.LabReferenceID = reference;
        LabResult* analysis = project().LabResults.AddLabResult(a);
        if (!analysis || !test::save(*analysis)) throw std::runtime_error("analysis");
    }
    void addTask(int id, const QString& name, std::vector<STaskStation> list)
    {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = id;
        d.ProjectID = "P-1";
        d.TaskName = name;
        d.Status = "Open";
        d.Stations = std::move(list);
        if (!test::save(Task(ctx.Database, d))) throw std::runtime_error("task");
    }
    // Restricts a record as stored, behind the objects' backs (another
    // program's commit): to a level, or to one person.
    void restrict(GatedKind kind, const QString& key, const QString& level, int person = 0)
    {
        const QString type = person ? QStringLiteral("Personnel") : QStringLiteral("Level");
        const db::Value k = kind == GatedKind::Task ? db::Value(std::int64_t(key.toInt())) : db::Value(key);
        switch (kind) {
        case GatedKind::Sample:
            ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, "
                                        "RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, 1, ?2, ?3)",
                                        {k, type, level});
            if (person)
                ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessPersonnel (ProjectID, USID, ID) VALUES "
                                            "('P-1', ?1, ?2)",
                                            {k, std::int64_t(person)});
            break;
        case GatedKind::Station:
            ctx.ProjectDatabase.execute("INSERT INTO TA_StationAccessRights (ProjectID, StationID, Restricted, "
                                        "RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, 1, ?2, ?3)",
                                        {k, type, level});
            if (person)
                ctx.ProjectDatabase.execute("INSERT INTO TA_StationAccessPersonnel (ProjectID, StationID, ID) "
                                            "VALUES ('P-1', ?1, ?2)",
                                            {k, std::int64_t(person)});
            break;
        case GatedKind::Task:
            ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                                 "RestrictionLevel) VALUES (?1, 1, ?2, ?3)",
                                 {k, type, level});
            if (person)
                ctx.Database.execute("INSERT INTO TA_ScheduleAccessPersonnel (ScheduleID, ID) VALUES (?1, ?2)",
                                     {k, std::int64_t(person)});
            break;
        case GatedKind::Analysis:
            ctx.ProjectDatabase.execute("INSERT INTO TA_LabAccessRights (ProjectID, LabSampleID, Restricted, "
                                        "InheritFromSample, RestrictionType, RestrictionLevel) VALUES ('P-1', ?1, "
                                        "1, 0, ?2, ?3)",
                                        {k, type, level});
            break;
        }
    }
    // Closes a record to user 4 as stored.
    void close(GatedKind kind, const QString& key) { restrict(kind, key, "Administrator"); }
    QStringList stored()
    {
        QStringList out;
        for (db::Connection* c : {&ctx.Database, &ctx.ProjectDatabase}) {
            std::vector<QString> tables = c->tableNames();
            out << test::dumpTables(*c, tables);
        }
        return out;
    }
    // What an editor reads of a record when it opens it (or a command when it
    // picks it).
    RecordStamp read(GatedKind kind, const QString& key)
    {
        db::Connection& c = kind == GatedKind::Task ? ctx.Database : ctx.ProjectDatabase;
        return readRecordStamp(c, kind, key);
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

// What a road came to: whether it wrote, and the caption and words of the
// last message (a question or a refusal).
struct Outcome {
    bool Written = false;
    QString Caption;
    QString Text;
};

Outcome told(GateFixture& f, bool written)
{
    const test::PromptRecord* last = f.prompt.last();
    return {written, last ? last->caption : QString(), last ? last->text : QString()};
}

Outcome deletion(const RecordDeletion& r) { return {r.Result == RecordDeletion::Outcome::Deleted, r.RefusalCaption, r.Refusal}; }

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

bool storeIn(GateFixture& f, SampleStoreRequest rq)
{
    return storeSample(f.project(), f.ctx.ProjectDatabase, f.ctx.Database, f.ctx.TaskSchedule.get(), std::move(rq)).Ok;
}

// The sample editor of SA-1 closing with No: the analysis -4_2 was added in
// this editing.
Outcome discardOf(GateFixture& f)
{
    const CloseDiscard d = analysesAddedInEditing(f.project().LabResults, "4_10", {"-4_2"}, false, f.writer());
    const bool written = d && d.Discard() && !f.project().LabResults.FindLabResult("-4_2");
    return told(f, written);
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
             return told(f, storeIn(f, std::move(rq)));
         }},
        {"sample save marking its task's sample collected",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, f.sa1()->GetData());
             rq.CollectedTicked = true;
             rq.Current = f.sa1();
             return told(f, storeIn(f, std::move(rq)));
         }},
        {"Create in a station editor",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, newSample("4_2", 0));
             rq.LinkSide = [&f](const WriteAdmission& a, const Sample& made) {
                 return linkNewSampleOfStation(a, f.ctx.ProjectDatabase, "P-1", &f.tasks(), "4_2", 0, made);
             };
             return told(f, storeIn(f, std::move(rq)));
         }},
        {"Create in a task editor",
         [](GateFixture& f) {
             SampleStoreRequest rq = sampleRequest(f, newSample("0", 5));
             rq.LinkSide = [&f](const WriteAdmission& a, const Sample& made) {
                 return listNewSampleOfTask(a, &f.tasks(), 5, made);
             };
             return told(f, storeIn(f, std::move(rq)));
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
             d.StationID = "4_4";
             d.Name = "ST-D";
             d.USIDs = {"4_10"};
             d.ScheduleIDs = {5};
             const std::shared_ptr<Station> made = f.project().Stations.AddStation(d);
             LinksWhileNew links;
             links.add("4_10", "4_1");
             const bool stored = storeNewStation(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1", *made,
                                                 links, 5, f.writer());
             if (!stored) f.project().Stations.ForgetStation("4_4");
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
         [](GateFixture& f) { return told(f, unlistFromTask(f.ctx.Database, f.tasks(), 5, 0, "4_2", f.writer())); }},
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
             return Outcome{r.Ok, r.Ok ? QString() : r.ProblemCaption, r.Problem};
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
        {"the open-time clean-up of analyses no sample lists",
         [](GateFixture& f) {
             f.prompt.answers.push_back(true);
             f.project().CheckAnalysesWithoutSample(f.ctx.PersonnelID, f.ctx.AccessLevel);
             return told(f, !f.project().LabResults.FindLabResult("-4_2"));
         }},
        {"the sample editor's discard at No", [](GateFixture& f) { return discardOf(f); }},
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
    // The caption the road ends with: a refusal's, the discard's note of
    // what it kept, or none (the clean-up names nothing it may not change).
    const char* Caption = "No Access Rights";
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
        {"the open-time clean-up of analyses no sample lists", GatedKind::Analysis, "-4_2", ""},
        {"the open-time clean-up of analyses no sample lists", GatedKind::Sample, "4_10", ""},
        {"the sample editor's discard at No", GatedKind::Analysis, "-4_2", "Not Deleted"},
        {"the sample editor's discard at No", GatedKind::Sample, "4_10", "Not Deleted"},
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
        EXPECT_EQ(o.Caption, QString::fromLatin1(c.Caption));
        EXPECT_EQ(f.stored(), before);
        // A record closed to the user is never named in a question, and is
        // named "(restricted)" wherever a message names it.
        for (const test::PromptRecord& r : f.prompt.records) {
            EXPECT_FALSE(r.text.contains("REF-SECRET-A") && !r.text.contains("(restricted)")) << r.text.toStdString();
            EXPECT_NE(r.kind, test::PromptRecord::YesNo) << r.text.toStdString();
        }
    }
}

// A prompt whose every message, while shown, lets another program write to
// both databases: its writes go through only when no transaction of the
// road holds either of them.
struct WritingWhileShown : test::RecordingPrompt {
    explicit WritingWhileShown(AppContext& c) : ctx(c) {}
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        RecordingPrompt::message(text, caption, icon);
        for (db::Connection* held : {&ctx.ProjectDatabase, &ctx.Database}) {
            try {
                db::Connection other;
                other.open(held->path());
                other.execScript("CREATE TABLE IF NOT EXISTS \"OtherProgram\" (x); INSERT INTO \"OtherProgram\" VALUES (1);");
                Written.push_back(true);
            } catch (const db::DbError& e) {
                Written.push_back(false);
                Why << QString::fromUtf8(e.what());
            }
        }
    }
    AppContext& ctx;
    std::vector<bool> Written;
    QStringList Why;
};

// No refusal is shown while its road's transaction holds a database: each
// road refused for each record closed tells only once its transaction has
// ended, so another program's write meanwhile succeeds.
TEST(WriteGate, NoRefusalIsShownWhileItsTransactionHoldsADatabase)
{
    for (const ClosedCase& c : closedCases()) {
        SCOPED_TRACE(std::string(c.Road) + ", closed: " + gatedRecordWord(c.Kind).toStdString() + " " + c.Key);
        GateFixture f;
        f.close(c.Kind, c.Key);
        WritingWhileShown box(f.ctx);
        road(c.Road).Run(f);
        for (bool written : box.Written) EXPECT_TRUE(written) << box.Why.join("; ").toStdString();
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
        EXPECT_TRUE(o.Written) << o.Caption.toStdString() << ": " << o.Text.toStdString();
        EXPECT_NE(f.stored(), before);
    }
}

// ------------------------------------------------------------ judged on what is stored

// What the roads' editors read (or the commands picked), before another
// program changed the database.
struct AsRead {
    RecordStamp Station;  // the editor's station
    RecordStamp Sample;   // SA-1, as its editor read it or a Link picked it
    RecordStamp Task;     // T1, as its editor read it
    RecordStamp Analysis; // -4_1, as its form read it
};

struct ChangedCase {
    const char* Name;
    const char* EditorsStation;          // the station editor's station
    std::function<void(GateFixture&)> Change;  // another program's commit
    std::function<Outcome(GateFixture&, AsRead&)> Run;
    const char* Named;  // what the refusal names
};

void moveSA1To(GateFixture& f, const char* stationID)
{
    f.ctx.ProjectDatabase.execute("UPDATE TA_Sample SET StationID = ?1 WHERE USID = '4_10'", {QString(stationID)});
    f.ctx.ProjectDatabase.execute("UPDATE TA_StationUSIDs SET StationID = ?1 WHERE USID = '4_10'", {QString(stationID)});
}

bool saveStation(GateFixture& f, const char* id, AsRead& read)
{
    SAMPLESPACE::TStationData d = f.station(id)->GetData();
    d.Description = "typed while it was open";
    return storeStationEdit(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1", *f.station(id), d, f.writer(),
                            &read.Station);
}

bool saveSA1(GateFixture& f, AsRead& read)
{
    SAMPLESPACE::TSampleData d = f.sa1()->GetData();
    d.Variances = "typed while it was open";
    SampleStoreRequest rq = sampleRequest(f, d);
    rq.Current = f.sa1();
    rq.AsRead = &read.Sample;
    return storeIn(f, std::move(rq));
}

const std::vector<ChangedCase>& changedCases()
{
    static const std::vector<ChangedCase> all = {
        {"station save: restricted to Power Users since read", "4_1",
         [](GateFixture& f) { f.restrict(GatedKind::Station, "4_1", "Power User"); },
         [](GateFixture& f, AsRead& r) { return told(f, saveStation(f, "4_1", r)); }, "its access rights"},
        {"station save: restricted to its editor's own user since read", "4_1",
         [](GateFixture& f) { f.restrict(GatedKind::Station, "4_1", {}, 4); },
         [](GateFixture& f, AsRead& r) { return told(f, saveStation(f, "4_1", r)); }, "its access rights"},
        {"sample save: restricted to Power Users since read", "4_1",
         [](GateFixture& f) { f.restrict(GatedKind::Sample, "4_10", "Power User"); },
         [](GateFixture& f, AsRead& r) { return told(f, saveSA1(f, r)); }, "its access rights"},
        {"sample save: moved to ST-C since read", "4_1", [](GateFixture& f) { moveSA1To(f, "4_3"); },
         [](GateFixture& f, AsRead& r) { return told(f, saveSA1(f, r)); }, "its station (now ST-C)"},
        {"station editor Link: SA-1 moved to ST-C while the question waited", "4_2",
         [](GateFixture& f) { moveSA1To(f, "4_3"); },
         [](GateFixture& f, AsRead& r) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "4_2", r.Sample.StationID,
                                         f.writer(), &r.Sample, &r.Station));
         },
         "its station (now ST-C)"},
        {"station editor Link: SA-1 moved to ST-C, closed to the user, while the question waited", "4_2",
         [](GateFixture& f) {
             moveSA1To(f, "4_3");
             f.close(GatedKind::Station, "4_3");
         },
         [](GateFixture& f, AsRead& r) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "4_2", r.Sample.StationID,
                                         f.writer(), &r.Sample, &r.Station));
         },
         "its station (now ST-C (restricted))"},
        {"station editor Link: its station restricted to Power Users since read", "4_2",
         [](GateFixture& f) { f.restrict(GatedKind::Station, "4_2", "Power User"); },
         [](GateFixture& f, AsRead& r) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "4_2", "4_1", f.writer(),
                                         &r.Sample, &r.Station));
         },
         "its access rights"},
        {"station editor Unlink: SA-1 moved to ST-C since ST-A was read", "4_1",
         [](GateFixture& f) { moveSA1To(f, "4_3"); },
         [](GateFixture& f, AsRead& r) {
             return told(f, relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "0", "4_1", f.writer(), nullptr,
                                         &r.Station));
         },
         "its station (now ST-C)"},
        {"Create in a station editor: its station restricted to Power Users since read", "4_2",
         [](GateFixture& f) { f.restrict(GatedKind::Station, "4_2", "Power User"); },
         [](GateFixture& f, AsRead& r) {
             SampleStoreRequest rq = sampleRequest(f, newSample("4_2", 0));
             rq.LinkSide = [&f](const WriteAdmission& a, const Sample& made) {
                 return linkNewSampleOfStation(a, f.ctx.ProjectDatabase, "P-1", &f.tasks(), "4_2", 0, made);
             };
             rq.LinkAsRead = {&r.Station};
             return told(f, storeIn(f, std::move(rq)));
         },
         "its access rights"},
        {"a new station's save: SA-1 moved to ST-C since it was linked", "4_1",
         [](GateFixture& f) { moveSA1To(f, "4_3"); },
         [](GateFixture& f, AsRead& r) {
             SAMPLESPACE::TStationData d;
             d.StationID = "4_4";
             d.Name = "ST-D";
             d.USIDs = {"4_10"};
             const std::shared_ptr<Station> made = f.project().Stations.AddStation(d);
             LinksWhileNew links;
             links.add("4_10", r.Sample.StationID, r.Sample);
             const bool stored = storeNewStation(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1", *made,
                                                 links, 0, f.writer());
             if (!stored) f.project().Stations.ForgetStation("4_4");
             return told(f, stored);
         },
         "its station (now ST-C)"},
        {"task editor Link sample: SA-1 moved to T3 while the question waited", "4_1",
         [](GateFixture& f) { f.ctx.ProjectDatabase.execute("UPDATE TA_Sample SET ScheduleID = 7 WHERE USID = '4_10'"); },
         [](GateFixture& f, AsRead& r) {
             return told(f, assignSampleToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.sa1(), 5, &f.tasks(),
                                               f.writer(), &r.Sample, &r.Task));
         },
         "its task (now T3)"},
        {"task editor Link station: its list changed since read", "4_1",
         [](GateFixture& f) {
             f.ctx.Database.execute("INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID, StationName) "
                                    "VALUES ('P-1', 5, 0, '4_3', 'ST-C')");
         },
         [](GateFixture& f, AsRead& r) {
             return told(f, linkStationToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.station("4_1"), f.tasks(), 5,
                                              f.writer(), &r.Task));
         },
         "its list of stations and samples"},
        {"task editor save: its list changed since read", "4_1",
         [](GateFixture& f) {
             f.ctx.Database.execute("INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID, StationName) "
                                    "VALUES ('P-1', 5, 0, '4_3', 'ST-C')");
         },
         [](GateFixture& f, AsRead& r) {
             TaskItems mine;
             mine.Stations.push_back({"ST-B", 0, 0, "Soil", "4_2"});
             return told(f, saveTaskList(f.tasks(), 5, mine, f.writer(), &r.Task) == TaskListSave::Saved);
         },
         "its list of stations and samples"},
        {"task editor save: restricted to Power Users since read", "4_1",
         [](GateFixture& f) { f.restrict(GatedKind::Task, "5", "Power User"); },
         [](GateFixture& f, AsRead& r) {
             return told(f, saveTaskList(f.tasks(), 5, TaskItems{}, f.writer(), &r.Task) == TaskListSave::Saved);
         },
         "its access rights"},
        {"lab analysis save: restricted to Power Users since read", "4_1",
         [](GateFixture& f) { f.restrict(GatedKind::Analysis, "-4_1", "Power User"); },
         [](GateFixture& f, AsRead& r) {
             LabResult* a = f.project().LabResults.FindLabResult("-4_1");
             LabSaveRequest rq;
             rq.Current = a;
             rq.Data = a->GetData();
             rq.Data.LabReferenceID = "R-2";
             rq.PersonnelID = f.ctx.PersonnelID;
             rq.AccessLevel = f.ctx.AccessLevel;
             rq.AsRead = &r.Analysis;
             return told(f, saveLabAnalysis(f.project(), f.ctx.TaskSchedule.get(), rq).Ok);
         },
         "its access rights"},
    };
    return all;
}

// A write decides on what is stored, not on what its editor read: a record
// changed in the database since (its rights, to a level the writer still
// passes; its links; the station or task a sample leaves) refuses the write
// with words that name what changed, and both databases stay as they were.
TEST(WriteGate, EveryRoadWhoseRecordChangedSinceItWasReadIsRefusedWithWhatChanged)
{
    for (const ChangedCase& c : changedCases()) {
        SCOPED_TRACE(c.Name);
        GateFixture f;
        AsRead read{f.read(GatedKind::Station, c.EditorsStation), f.read(GatedKind::Sample, "4_10"),
                    f.read(GatedKind::Task, "5"), f.read(GatedKind::Analysis, "-4_1")};
        c.Change(f);
        const QStringList before = f.stored();
        f.prompt.clear();
        const Outcome o = c.Run(f, read);
        EXPECT_FALSE(o.Written);
        EXPECT_EQ(o.Caption, kChangedMeanwhile);
        EXPECT_TRUE(o.Text.contains(QString::fromLatin1(c.Named))) << o.Text.toStdString();
        EXPECT_TRUE(o.Text.contains("Nothing was changed")) << o.Text.toStdString();
        EXPECT_EQ(f.stored(), before);
    }
}

// A station's save writes no list: a list changed since it was read (a
// sample linked, a task's entry gone) does not refuse it, and stays as the
// other writer left it.
TEST(WriteGate, AStationsSaveIsNotRefusedForAListItDoesNotWrite)
{
    struct Case {
        const char* Name;
        const char* Station;
        const char* Change;
        const char* Listed;  // the list as the change left it
        std::vector<QString> Stays;
    } cases[] = {
        {"its list of samples", "4_1", "INSERT INTO TA_StationUSIDs (ProjectID, StationID, USID) VALUES ('P-1', '4_1', '4_99')",
         "SELECT USID FROM TA_StationUSIDs WHERE StationID = '4_1' ORDER BY rowid", {"4_10", "4_99"}},
        {"its list of tasks", "4_2", "DELETE FROM TA_StationScheduleIDs WHERE StationID = '4_2'",
         "SELECT ScheduleID FROM TA_StationScheduleIDs WHERE StationID = '4_2' ORDER BY rowid", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GateFixture f;
        AsRead read{f.read(GatedKind::Station, c.Station), f.read(GatedKind::Sample, "4_10"),
                    f.read(GatedKind::Task, "5"), f.read(GatedKind::Analysis, "-4_1")};
        f.ctx.ProjectDatabase.execute(QString::fromLatin1(c.Change));
        f.prompt.clear();
        const Outcome o = told(f, saveStation(f, c.Station, read));
        EXPECT_TRUE(o.Written) << o.Text.toStdString();
        std::vector<QString> listed;
        db::Statement st = f.ctx.ProjectDatabase.prepare(QString::fromLatin1(c.Listed));
        while (st.step()) listed.push_back(st.text(0));
        EXPECT_EQ(listed, c.Stays);
    }
}

// Unchanged since read, the same roads write, and the stamps follow their
// own writes: a second write through the same editor is not refused.
TEST(WriteGate, TheStampsFollowTheirEditorsOwnWrites)
{
    GateFixture f;
    AsRead read{f.read(GatedKind::Station, "4_2"), f.read(GatedKind::Sample, "4_10"), f.read(GatedKind::Task, "5"),
                f.read(GatedKind::Analysis, "-4_1")};
    // Link SA-1 into ST-B, then save ST-B: its list of samples changed by
    // the editor's own Link.
    ASSERT_TRUE(relinkSample(f.project(), f.ctx.ProjectDatabase, "4_10", "4_2", "4_1", f.writer(), &read.Sample,
                             &read.Station));
    EXPECT_EQ(read.Station.USIDs, std::vector<QString>{"4_10"});
    ASSERT_TRUE(saveStation(f, "4_2", read));
    ASSERT_TRUE(saveStation(f, "4_2", read));
    // The task editor: Link a station, then save its list.
    ASSERT_TRUE(linkStationToTask(f.ctx.ProjectDatabase, f.ctx.Database, *f.station("4_1"), f.tasks(), 5,
                                  f.writer(), &read.Task));
    EXPECT_EQ(read.Task.Listed.size(), 2u);
    ASSERT_EQ(saveTaskList(f.tasks(), 5, taskItemsFromList(f.tasks().FindTask("5")->GetData().Stations), f.writer(),
                           &read.Task),
              TaskListSave::Saved);
    // The sample editor saves twice.
    read.Sample = f.read(GatedKind::Sample, "4_10");
    ASSERT_TRUE(saveSA1(f, read));
    ASSERT_TRUE(saveSA1(f, read));
}

// A record's access rights are written only when the user changed them in
// this editing: a save of other fields leaves the rights rows as stored (not
// rewritten); a change of rights writes them.
TEST(WriteGate, RightsAreWrittenOnlyWhenTheUserChangedThem)
{
    GateFixture f;
    const auto rightsRows = [&](const char* table, const char* key, const char* value) {
        QStringList rows;
        db::Statement st = f.ctx.ProjectDatabase.prepare(QString("SELECT rowid, Restricted, RestrictionType, "
                                                                 "RestrictionLevel FROM %1 WHERE %2 = ?1")
                                                             .arg(table, key));
        st.bind(1, QString(value));
        while (st.step()) rows << st.text(0) + "|" + st.text(1) + "|" + st.text(2) + "|" + st.text(3);
        return rows;
    };
    // The station restricted as stored (an unrestricted one has no rights
    // row to keep).
    f.restrict(GatedKind::Station, "4_1", "Power User");
    ASSERT_TRUE(f.station("4_1")->LoadDetails());  // as its editor reads it
    AsRead read{f.read(GatedKind::Station, "4_1"), f.read(GatedKind::Sample, "4_10"), {}, {}};
    const QStringList station = rightsRows("TA_StationAccessRights", "StationID", "4_1");
    const QStringList sample = rightsRows("TA_SampleAccessRights", "USID", "4_10");
    ASSERT_FALSE(station.isEmpty());
    ASSERT_TRUE(saveStation(f, "4_1", read));
    ASSERT_TRUE(saveSA1(f, read));
    EXPECT_EQ(rightsRows("TA_StationAccessRights", "StationID", "4_1"), station);
    EXPECT_EQ(rightsRows("TA_SampleAccessRights", "USID", "4_10"), sample);

    // The user restricts the station to Limited Users: written.
    SAMPLESPACE::TStationData d = f.station("4_1")->GetData();
    d.AccessRights = {true, "Level", "Limited User", {}};
    ASSERT_TRUE(storeStationEdit(f.ctx.ProjectDatabase, f.ctx.Database, &f.tasks(), "P-1", *f.station("4_1"), d,
                                 f.writer(), &read.Station));
    const QStringList now = rightsRows("TA_StationAccessRights", "StationID", "4_1");
    ASSERT_EQ(now.size(), 1);
    EXPECT_TRUE(now.front().endsWith("|1|Level|Limited User")) << now.front().toStdString();
}

// A guest changes nothing, whatever the record; an analysis with its own
// restriction is judged by it, one that inherits by its sample's.
TEST(WriteGate, GuestsAreRefusedAndAnAnalysisIsJudgedByItsOwnRestriction)
{
    GateFixture f;
    db::Connection& p = f.ctx.ProjectDatabase;
    const auto refusal = [&](const Writer& w, db::Connection* main, std::vector<GatedRecord> r) {
        return WriteGate::refusal(w, &p, main, r);
    };
    EXPECT_TRUE(refusal({4, 3}, &f.ctx.Database, {gatedSample("4_10")}).has_value());
    EXPECT_TRUE(refusal({-1, -1}, &f.ctx.Database, {gatedSample("4_10")}).has_value());
    EXPECT_FALSE(refusal({4, 1}, &f.ctx.Database, {gatedSample("4_10"), gatedTask(5)}).has_value());
    EXPECT_TRUE(refusal({4, 1}, nullptr, {gatedTask(5)}).has_value()) << "no main database handed";

    f.close(GatedKind::Analysis, "-4_1");
    EXPECT_TRUE(refusal({4, 1}, nullptr, {gatedAnalysis("-4_1")}).has_value());
    EXPECT_FALSE(refusal({1, 0}, nullptr, {gatedAnalysis("-4_1")}).has_value()) << "an administrator";
    // Inheriting again, the analysis follows its sample (open).
    p.execute("INSERT INTO TA_LabAccessRights (ProjectID, LabSampleID, Restricted, InheritFromSample) "
              "VALUES ('P-1', '-4_1', 1, 1)");
    EXPECT_FALSE(refusal({4, 1}, nullptr, {gatedAnalysis("-4_1")}).has_value());
    f.close(GatedKind::Sample, "4_10");
    const auto refused = refusal({4, 1}, nullptr, {gatedAnalysis("-4_1")});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Text, "You do not have access rights to this lab analysis.");
}

// The admission covers the records the gate found open, through the
// connections it was made for: a primitive handed it for another record, or
// through another connection, writes nothing; the gate is asked inside a
// transaction only.
TEST(WriteGate, AnAdmissionWritesOnlyTheRecordsItCovers)
{
    GateFixture f;
    const QStringList before = f.stored();
    ASSERT_TRUE(test::gatedAs(f.writer(), &f.ctx.ProjectDatabase, nullptr, {gatedSample("4_10")},
                              [&](const WriteAdmission& a) {
                                  EXPECT_FALSE(f.station("4_1")->Save(a)) << "a station the admission lacks";
                                  EXPECT_FALSE(f.project().LabResults.DeleteLabRows(a, {"-4_1"}));
                                  EXPECT_THROW(unlistSampleFromStations(a, f.ctx.ProjectDatabase, "4_10"),
                                               db::DbError)
                                      << "ST-A lists it and is not admitted";
                                  return true;
                              }));
    EXPECT_EQ(f.stored(), before);
    // A task's list through the project's connection: not the one admitted.
    Task other(f.ctx.ProjectDatabase, f.tasks().FindTask("5")->GetData());
    EXPECT_FALSE(test::gatedAs(f.writer(), &f.ctx.ProjectDatabase, &f.ctx.Database, {gatedTask(5)},
                               [&](const WriteAdmission& a) { return other.Save(a); }));
    EXPECT_EQ(f.stored(), before);
    // Asked outside a transaction, the gate admits nothing.
    db::Transaction tx(f.ctx.ProjectDatabase);
    tx.rollback();
    EXPECT_THROW(WriteGate::admit(tx, f.writer(), &f.ctx.ProjectDatabase, nullptr, {gatedSample("4_10")}),
                 db::DbError);
}

// A key of the gate's reached without its name and made of zeroed bytes.
struct ForgedKey {
    template <class K>
    operator K&&() const
    {
        alignas(16) static unsigned char raw[64] = {};
        return std::move(*reinterpret_cast<K*>(raw));
    }
};

// An admission lives only in the transaction that made it, and only the
// gate makes one. Each road below would have a Power User write a sample
// closed to Administrators as stored: an admission kept past its commit and
// used in a later transaction, in a read transaction or in none; one made in
// a savepoint that was rolled back; one copied byte for byte into another
// object, or made around the gate from a key of forged bytes (what the
// compiler cannot stop: write_admission_test.cpp and tests/data/admission
// hold the roads it stops). None writes; the same write inside its
// transaction does.
TEST(WriteGate, AnAdmissionWritesOnlyInsideTheTransactionThatMadeIt)
{
    GateFixture f;
    db::Connection& c = f.ctx.ProjectDatabase;
    Sample& sample = *f.project().Samples.FindSample("4_10");
    SAMPLESPACE::TSampleData changed = sample.GetData();
    changed.SampleNumber = "SA-1 renamed";
    sample.SetData(changed);
    const std::vector<GatedRecord> records{gatedSample("4_10")};
    const QStringList before = f.stored();
    const auto refused = [&](const char* road, bool written) {
        EXPECT_FALSE(written) << road;
        EXPECT_EQ(f.stored(), before) << road;
    };

    // Made and used in one transaction, or in a savepoint of it: written.
    {
        db::Transaction tx(c);
        const std::optional<WriteAdmission> a = WriteGate::admit(tx, f.writer(), &c, nullptr, records);
        ASSERT_TRUE(a);
        db::Transaction inner(c);
        EXPECT_TRUE(sample.Save(*a));
    }
    // Made in a savepoint that was rolled back.
    {
        db::Transaction outer(c);
        auto savepoint = std::make_unique<db::Transaction>(c);
        const std::optional<WriteAdmission> a = WriteGate::admit(*savepoint, f.writer(), &c, nullptr, records);
        ASSERT_TRUE(a);
        savepoint->rollback();
        refused("made in a savepoint rolled back", sample.Save(*a));
        outer.commit();
    }
    // Copied byte for byte, or made from a forged key.
    {
        db::Transaction tx(c);
        const std::optional<WriteAdmission> a = WriteGate::admit(tx, f.writer(), &c, nullptr, records);
        ASSERT_TRUE(a);
        alignas(WriteAdmission) unsigned char bytes[sizeof(WriteAdmission)];
        std::memcpy(static_cast<void*>(bytes), static_cast<const void*>(&*a), sizeof bytes);
        refused("copied byte for byte", sample.Save(*reinterpret_cast<const WriteAdmission*>(bytes)));
        const WriteAdmission forged(ForgedKey{}, f.writer(), &c, nullptr, tx.id(), records);
        refused("made from a forged key", sample.Save(forged));
        tx.commit();
    }
    // Kept past its commit.
    {
        std::unique_ptr<db::Transaction> tx = std::make_unique<db::Transaction>(c);
        const std::optional<WriteAdmission> kept = WriteGate::admit(*tx, f.writer(), &c, nullptr, records);
        ASSERT_TRUE(kept);
        tx->commit();
        tx.reset();
        f.close(GatedKind::Sample, "4_10");
        const QStringList closed = f.stored();
        {
            db::Transaction later(c);
            EXPECT_FALSE(sample.Save(*kept)) << "kept, used in a later transaction";
            later.commit();
        }
        {
            db::ReadTransaction read(c);
            EXPECT_FALSE(sample.Save(*kept)) << "kept, used in a read transaction";
        }
        EXPECT_FALSE(sample.Save(*kept)) << "kept, used outside any transaction";
        EXPECT_EQ(f.stored(), closed);
    }
}

// ------------------------------------------------------------ the source check

// The compiler holds every write primitive of these records to the gate's
// admission (the row writer of a record's rows, store::rewriteByKey, takes it
// too). What it cannot see is SQL: a text that writes one of their tables
// runs through any connection. Such a text (INSERT, UPDATE, DELETE, REPLACE,
// and the DDL that changes or drops such a table: ALTER, DROP; in any case,
// as SQLite reads names and keywords; over several lines; a table named
// plainly or through qualified()), and the generic row writers handed such a
// table, may appear only in the data layer (src/data), and there only in a
// function that takes the admission. No place beside that is allowed.
//
// What this check cannot see: a table whose name the text does not hold,
// built at run time from a variable or a list (the table exchange's and the
// map layers' writes of the tables of their plan), and SQL that reaches
// SQLite by a road other than a text in a source under src/. This check
// does not hold those roads: the table exchange asks the admission itself
// before it writes a task's rows, and the others write tables of their own.

// The gated tables, as a text names them.
const QRegularExpression& gatedTable()
{
    static const QRegularExpression re(R"(\bTA_(Sample|Station|Schedule|Lab)\w*)",
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A statement that writes: SQL's verbs in a text, or a generic writer.
const QRegularExpression& writes()
{
    static const QRegularExpression re(
        R"("[^"]*\b(INSERT|UPDATE|DELETE|REPLACE|ALTER|DROP)\b|\b(upsertFirst|rewriteByKey|deleteWhere|deleteKeyRows|deleteKeyRowsOrTell|insertSql|updateByRowIdSql)\s*\()",
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The source without comments; string literals kept.
QString withoutComments(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inString = false, inChar = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (!inString && !inChar && c == '/' && next == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            out += '\n';
            continue;
        }
        if (!inString && !inChar && c == '/' && next == '*') {
            i += 2;
            while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') out += '\n';
                ++i;
            }
            ++i;
            continue;
        }
        if (!inChar && c == '"' && (i == 0 || text[i - 1] != '\\')) inString = !inString;
        if (!inString && c == '\'' && (i == 0 || text[i - 1] != '\\')) inChar = !inChar;
        out += c;
    }
    return out;
}

struct Found {
    QString Where;     // file:line
    QString Function;  // the function it is in
    bool TakesAdmission = false;
};

// The function whose body holds position at: the last definition at the
// left margin above it, with whether its head (to its opening brace) names
// WriteAdmission.
void enclosing(const QString& text, qsizetype at, Found& found)
{
    static const QRegularExpression head(R"(^[A-Za-z_][\w:<>,\*& ]*?\s[\*&]?([A-Za-z_][\w:~]*)\()",
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression ctor(R"(^([A-Za-z_]\w*::~?[A-Za-z_]\w*)\()", QRegularExpression::MultilineOption);
    qsizetype best = -1;
    QString name;
    for (const QRegularExpression* re : {&head, &ctor}) {
        auto it = re->globalMatch(text.left(at));
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedStart() > best) {
                best = m.capturedStart();
                name = m.captured(1);
            }
        }
    }
    found.Function = name;
    if (best < 0) return;
    const qsizetype brace = text.indexOf('{', best);
    found.TakesAdmission = text.mid(best, brace - best).contains("WriteAdmission");
}

std::vector<Found> writesOfGatedTables(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = withoutComments(QString::fromUtf8(f.readAll()));
    std::vector<Found> out;
    // Statements end at ";" or "{" or "}" outside strings.
    qsizetype start = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) inString = !inString;
        if (inString || (c != ';' && c != '{' && c != '}')) continue;
        const QString statement = text.mid(start, i - start);
        if (writes().match(statement).hasMatch() && gatedTable().match(statement).hasMatch()) {
            Found found;
            const qsizetype at = start + statement.indexOf(gatedTable());
            found.Where = QString(path).remove(QString(TAVO_SOURCE_DIR) + "/") + ":" +
                          QString::number(text.left(at).count('\n') + 1);
            enclosing(text, at, found);
            out.push_back(found);
        }
        start = i + 1;
    }
    return out;
}

TEST(WriteGate, NoSqlWritesARecordOutsideTheDataLayersPrimitives)
{
    int found = 0;
    QDirIterator it(QStringLiteral(TAVO_SOURCE_DIR) + "/src", {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool dataLayer = path.contains("/src/data/");
        for (const Found& w : writesOfGatedTables(path)) {
            ++found;
            EXPECT_TRUE(dataLayer) << w.Where.toStdString() << ": " << w.Function.toStdString()
                                   << " writes a sample, station, task or lab analysis outside the data layer";
            EXPECT_TRUE(w.TakesAdmission) << w.Where.toStdString() << ": " << w.Function.toStdString()
                                          << " writes a sample, station, task or lab analysis without the admission";
        }
    }
    // The primitives themselves are found: the check sees what it looks for.
    EXPECT_GT(found, 10);
}

// The check finds each kind of road it looks for (a check that finds nothing
// proves nothing).
TEST(WriteGate, TheSourceCheckFindsEachKindOfWrite)
{
    QTemporaryDir dir;
    const std::vector<std::pair<const char*, bool>> cases = {
        {"void f(db::Connection& c) { c.execute(\"UPDATE \\\"TA_Sample\\\" SET x = 1\"); }", true},
        {"void f(db::Connection& c) { c.execute(\"INSERT OR REPLACE INTO TA_Station (a) VALUES (1)\"); }", true},
        {"void f(db::Connection& c) {\n  c.execute(\"DELETE \"\n            \"FROM \" + c.qualified(\"TA_ScheduleStations\")); }",
         true},
        {"void f(db::Connection& c) { db::upsertFirst(c, \"TA_Station\", k, v, d, fields); }", true},
        {"void f(db::Connection& c) { store::rewriteByKey(c, \"TA_LabTracking\", k, v, {}, {}, rows, fields); }", true},
        {"void f(db::Connection& c) { c.execute(\"delete from ta_sample where usid = ?1\", {k}); }", true},
        {"void f(db::Connection& c) { c.execute(\"Update Ta_StationUSIDs Set USID = ?1\", {k}); }", true},
        {"void f(db::Connection& c) { c.execute(\"DROP TABLE TA_Sample\"); }", true},
        {"void f(db::Connection& c) { c.execute(\"ALTER TABLE \\\"TA_Schedule\\\" RENAME TO Old\"); }", true},
        {"void f(db::Connection& c) { c.execute(\"DELETE FROM LKP_Colors\"); }", false},
        {"void f(db::Connection& c) { c.execute(\"DELETE FROM LKP_Colors\"); }", false},
        {"void f(db::Connection& c) { c.prepare(\"SELECT * FROM TA_Sample\"); }", false},
        {"// c.execute(\"DELETE FROM TA_Sample\");\nvoid f() {}", false},
        {"void f(const WriteAdmission& a, db::Connection& c) { c.execute(\"DELETE FROM TA_Sample\"); }", true},
    };
    for (const auto& [source, found] : cases) {
        SCOPED_TRACE(source);
        const QString path = dir.filePath("probe.cpp");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(source));
        f.close();
        const std::vector<Found> w = writesOfGatedTables(path);
        EXPECT_EQ(!w.empty(), found);
        if (!w.empty()) EXPECT_EQ(w.front().TakesAdmission, QByteArray(source).contains("WriteAdmission"));
    }
}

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
