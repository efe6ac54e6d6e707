// Planned samples made in bulk for a task: their names, what they take from
// their station, their identifiers, and the batch stored whole or not at all.

#include "data/Project.h"
#include "editors/station_task/Populate.h"
#include "support/SampleNamingCases.h"
#include "support/TestSupport.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>

using namespace tavo;
using SAMPLESPACE::TSampleData;
using SAMPLESPACE::TStationData;

namespace {

TStationData station(const QString& id, const QString& name, const QString& media, const QString& subMedia)
{
    TStationData d;
    d.StationID = id;
    d.Name = name;
    d.MediaType = media;
    d.SubMediaType = subMedia;
    d.XCoord = -75.5;
    d.YCoord = 45.25;
    d.Methodology = "EPA 5035";
    d.Variances = "none";
    d.CaptureMethod = "Grab";
    d.PermitRequired = true;
    d.LabID = 12;
    d.Personnel = {{3, "Ana", "Ruiz"}, {0, "", ""}};
    d.AccessRights.Restricted = true;
    d.AccessRights.RestrictionType = "Personnel";
    d.AccessRights.Personnel = {{3, "Ana", "Ruiz"}};
    return d;
}

TEST(Populate, PlannedSampleTakesTheStationsDefaults)
{
    // The station's medium, or the task's where the station names none.
    const struct {
        const char* media;
        std::pair<QString, QString> task;
        const char* sampleMedia;
        const char* solidType;
        const char* fluidType;
    } cases[] = {{"Solid", {"Groundwater", ""}, "Solid", "Sludge", ""},
                 {"Fluid", {}, "Fluid", "", "Sludge"},
                 {"Soil", {"Groundwater", ""}, "Soil", "", ""},
                 {"", {"Groundwater", ""}, "Groundwater", "", ""},
                 {" ", {"Solid", "Slag"}, "Solid", "Slag", ""},
                 {"", {}, "", "", ""}};
    for (const auto& c : cases) {
        const TSampleData s =
            plannedSample(station("5_1", "A", c.media, c.media == std::string("Fluid") || c.media == std::string("Solid")
                                                           ? "Sludge"
                                                           : ""),
                          c.task, "5_9", "MW-1", 4, 41000.5);
        EXPECT_EQ(s.USID, "5_9");
        EXPECT_EQ(s.SampleNumber, "MW-1");
        EXPECT_EQ(s.StationID, "5_1");
        EXPECT_EQ(s.ScheduleID, 4);
        EXPECT_EQ(s.SampleDate, 41000.5);
        EXPECT_EQ(s.MediaType, c.sampleMedia) << c.media;
        EXPECT_EQ(s.Solid.SolidType, c.solidType) << c.media;
        EXPECT_EQ(s.SurfaceWater.FluidType, c.fluidType) << c.media;
        EXPECT_EQ(s.XCoord, -75.5);
        EXPECT_EQ(s.YCoord, 45.25);
        EXPECT_EQ(s.Methodology, "EPA 5035");
        EXPECT_EQ(s.CaptureMethod, "Grab");
        EXPECT_EQ(s.PermitRequired, true);
        EXPECT_EQ(s.LabID, 12);
        EXPECT_EQ(s.Description.Personnel, (std::vector<SAMPLESPACE::SPersonnel>{{3, "Ana", "Ruiz"}}));
        EXPECT_TRUE(s.AccessRights.Restricted);
        EXPECT_EQ(s.AccessRights.Personnel.size(), 1u);
        EXPECT_TRUE(s.LabResultIDs.empty());
        EXPECT_FALSE(s.SamplingCompanyID) << "nobody entered one";
        EXPECT_FALSE(s.SurfaceWater.FlowRateMethod) << "nobody entered one";
    }
    // A station without a laboratory plans samples without one, not with 0.
    TStationData noLab = station("5_1", "A", "Surface water", "");
    noLab.LabID.reset();
    EXPECT_FALSE(plannedSample(noLab, {}, "5_9", "MW-1", 4, 41000.5).LabID);
}

// A project database, the starter map layers and an open project with two
// stations (A with three parameters, B with none) and one sample, 7_12,
// whose request holds -5_9; the project's analyses hold -5_3 and -1_40.
class PopulateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path();
        prepareMapLayers(folder);
        db.open(test::makeDatabase(dir, db::SchemaKind::Project), db::Connection::Mode::ReadWrite);
        // The main database holds task 4, open to everybody.
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main), db::Connection::Mode::ReadWrite);
        project = std::make_unique<Project>(db, folder);
        project->Header.ProjectID = "P-1";
        project->Header.Status = "Active";
        // The user making the samples (5) is among those the stations admit.
        TStationData a = station("5_1", "A", "Solid", "Sludge");
        a.AccessRights.Personnel.push_back({5, "Bo", "Lind"});
        a.Parameters = {{.Parameter = "Lead", .Sequence = "1"}, {.Parameter = "Zinc", .Sequence = "2"},
                        {.Parameter = "pH", .Sequence = "3"}};
        a.USIDs = {"7_12"};
        ASSERT_TRUE(test::save(*project->Stations.AddStation(a)));
        TStationData b = station("5_2", "B", "Soil", "");
        b.AccessRights.Personnel.push_back({5, "Bo", "Lind"});
        ASSERT_TRUE(test::save(*project->Stations.AddStation(b)));
        TSampleData s;
        s.USID = "7_12";
        s.StationID = "5_1";
        s.MediaType = "Soil";
        s.LabResultIDs = {{.LabID = 12, .LabSampleID = "-5_9", .Parameters = "Lead"}};
        ASSERT_TRUE(test::save(*project->Samples.AddSample(s)));
        for (const char* id : {"-5_3", "-1_40"}) {
            TLabData l;
            l.LabSampleID = id;
            project->LabResults.AddLabResult(l);
        }
        request.StationIDs = {"5_1", "5_2"};
        request.ScheduleID = 4;
        request.TaskDate = 41000.5;
        request.PersonnelID = 5;
        request.AccessLevel = 2;
        request.MainDatabase = &mainDb;
        request.Naming.SamplePrefix = "MW-[Stn]-";
        request.Naming.AddStationName = true;
        request.Naming.SamplesPerStation = 2;
    }

    std::int64_t count(const QString& sql) { return std::get<std::int64_t>(*db.scalar(sql)); }
    int shapes()
    {
        db::Connection c;
        c.open(folder + "/" + kLayerStoreFile, db::Connection::Mode::ReadOnly);
        return int(std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM samples WHERE ProjectID = 'P-1'")));
    }
    QStringList storedState()
    {
        return test::dumpTables(db, {"TA_Sample", "TA_SampleLabResultID", "TA_SamplePersonnel", "TA_SampleSolid", "TA_SampleAccessRights",
                                     "TA_StationUSIDs", "TA_Station"});
    }

    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    QString folder;
    db::Connection db;
    db::Connection mainDb;
    std::unique_ptr<Project> project;
    PopulateRequest request;
};

TEST_F(PopulateStoreTest, MakesStoresListsAndDrawsTheSamples)
{
    const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.Ok) << r.Problem.toStdString();
    EXPECT_TRUE(r.MapProblem.isEmpty()) << r.MapProblem.toStdString();
    EXPECT_EQ(r.USIDs, (std::vector<QString>{"5_13", "5_14", "5_15", "5_16"}));

    // Stored: names, keys and the task's date.
    db::Statement st = db.prepare("SELECT USID, SampleNumber, StationID, ScheduleID, SampleDate FROM TA_Sample "
                                  "WHERE USID <> '7_12' ORDER BY rowid");
    QStringList rows;
    while (st.step())
        rows << st.text(0) + " " + st.text(1) + " " + st.text(2) + " " + st.text(3) + " " + st.text(4);
    EXPECT_EQ(rows, (QStringList{"5_13 MW-A-1 5_1 4 41000.5", "5_14 MW-A-2 5_1 4 41000.5",
                                 "5_15 MW-B-1 5_2 4 41000.5", "5_16 MW-B-2 5_2 4 41000.5"}));
    // One request per parameter of A, stored as the sample editor stores a
    // requested line: no analysis yet ("0"), asked of the station's
    // laboratory (12).
    st = db.prepare("SELECT USID, LabSampleID, Parameters, Sequence, LabID FROM TA_SampleLabResultID "
                    "WHERE USID <> '7_12' ORDER BY rowid");
    rows.clear();
    while (st.step()) rows << st.text(0) + " " + st.text(1) + " " + st.text(2) + " " + st.text(3) + " " + st.text(4);
    EXPECT_EQ(rows, (QStringList{"5_13 0 Lead 1 12", "5_13 0 Zinc 2 12", "5_13 0 pH 3 12",
                                 "5_14 0 Lead 1 12", "5_14 0 Zinc 2 12", "5_14 0 pH 3 12"}));
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT SolidType FROM TA_SampleSolid WHERE USID = '5_13'")), "Sludge");

    // The stations list their samples, the old ones kept.
    EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '5_1'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '5_2'"), 2);
    EXPECT_EQ(shapes(), 4);

    // The open project knows them.
    EXPECT_EQ(project->Samples.GetCount(), 5);
    ASSERT_TRUE(project->Samples.FindSample("5_16"));
    EXPECT_EQ(project->Samples.FindSample("5_16")->GetSampleNumber(), "MW-B-2");
    EXPECT_EQ(project->Stations.FindStation("5_1")->GetData().USIDs,
              (std::vector<QString>{"7_12", "5_13", "5_14"}));
    EXPECT_TRUE(prompt.records.empty());

    // A second run numbers on from the first: its USID, and its name, which
    // the first run took, once the user agreed to the moved name.
    request.StationIDs = {"5_2"};
    request.Naming.SamplesPerStation = 1;
    const PopulateResult asked = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(asked.MovedNames);
    EXPECT_EQ(asked.MovedNames->takenNames, (QStringList{"MW-B-1"}));
    request.AcceptedNames = asked.MovedNames->names;
    const PopulateResult again = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(again.Ok);
    EXPECT_EQ(again.USIDs, (std::vector<QString>{"5_17"}));
    EXPECT_EQ(project->Samples.FindSample("5_17")->GetSampleNumber(), "MW-B-3");
}

// A station that names no medium gives its new samples the task's, as the
// task's chain of custody and labels print them; one that names its own
// keeps it. A permit the station never answered for is not answered "No".
TEST_F(PopulateStoreTest, SamplesTakeTheTasksMediumWhereTheStationNamesNoneAndNoUnansweredPermit)
{
    mainDb.execute("INSERT INTO \"TA_Schedule\" (\"ScheduleID\", \"ProjectID\", \"TaskName\", \"MediaType\", "
                   "\"SubMediaType\") VALUES (4, 'P-1', 'Wells', 'Groundwater', '')");
    TStationData c = station("5_3", "C", "", "");
    c.PermitRequired.reset();  // never answered: its samples' stays unanswered too
    c.AccessRights.Personnel.push_back({5, "Bo", "Lind"});
    ASSERT_TRUE(test::save(*project->Stations.AddStation(c)));
    request.StationIDs = {"5_1", "5_3"};
    const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.Ok) << r.Problem.toStdString();
    db::Statement st = db.prepare("SELECT StationID, MediaType, quote(PermitRequired) FROM TA_Sample WHERE USID <> "
                                  "'7_12' ORDER BY rowid");
    QStringList rows;
    while (st.step()) rows << st.text(0) + " " + st.text(1) + " " + st.text(2);
    EXPECT_EQ(rows, (QStringList{"5_1 Solid 1", "5_1 Solid 1", "5_3 Groundwater NULL", "5_3 Groundwater NULL"}));
    for (const QString& usid : r.USIDs)
        if (project->Samples.FindSample(usid)->GetData().StationID == "5_3")
            EXPECT_EQ(project->Samples.FindSample(usid)->GetData().MediaType, "Groundwater");
}

TEST_F(PopulateStoreTest, AStationNotInTheProjectIsSkipped)
{
    request.StationIDs = {"9_9", "5_2"};
    request.Naming.IncrementAcrossStations = true;
    const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.SkippedStations, (std::vector<QString>{"9_9"}));
    EXPECT_EQ(r.USIDs.size(), 2u);
    // The numbers run on over the stations served.
    EXPECT_EQ(project->Samples.FindSample(r.USIDs[0])->GetSampleNumber(), "MW-B-1");
    EXPECT_EQ(skippedStationsMessage(r.SkippedStations),
              "The station 9_9 is not in the open project: no samples were made for it.");
}

TEST_F(PopulateStoreTest, AFailurePartWayLeavesNothingBehind)
{
    const struct {
        const char* what;
        const char* projectTrigger;  // on the project database
        const char* layerTrigger;    // on the layer store
    } cases[] = {
        {"second station's first sample refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON TA_Sample WHEN NEW.SampleNumber = 'MW-B-1' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         nullptr},
        {"station list refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON TA_StationUSIDs WHEN NEW.StationID = '5_2' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         nullptr},
        {"third shape refused", nullptr,
         "CREATE TRIGGER refuse BEFORE INSERT ON samples WHEN (SELECT count(*) FROM samples) >= 2 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
    };
    const QStringList before = storedState();
    for (const auto& c : cases) {
        if (c.projectTrigger) db.execScript(c.projectTrigger);
        db::Connection layers;
        layers.open(folder + "/" + kLayerStoreFile, db::Connection::Mode::ReadWrite);
        if (c.layerTrigger) layers.execScript(c.layerTrigger);

        const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_TRUE(r.Problem.endsWith("Nothing of this run was stored.")) << c.what << ": " << r.Problem.toStdString();
        EXPECT_TRUE(r.USIDs.empty()) << c.what;
        EXPECT_EQ(storedState(), before) << c.what;
        EXPECT_EQ(shapes(), 0) << c.what;
        EXPECT_EQ(project->Samples.GetCount(), 1) << c.what;
        EXPECT_EQ(project->Stations.FindStation("5_1")->GetData().USIDs, (std::vector<QString>{"7_12"})) << c.what;

        if (c.projectTrigger) db.execScript("DROP TRIGGER refuse");
        if (c.layerTrigger) layers.execScript("DROP TRIGGER refuse");
    }
}

TEST_F(PopulateStoreTest, NobodyOrAGuestMakesNothing)
{
    const struct {
        int personnelID, level;
        const char* problem;
    } cases[] = {
        {-1, -1, "Nobody is logged in: no samples were made."},
        {5, 7, "Nobody is logged in: no samples were made."},
        {5, 3, "A guest user cannot make samples: no samples were made."},
    };
    const QStringList before = storedState();
    for (const auto& c : cases) {
        request.PersonnelID = c.personnelID;
        request.AccessLevel = c.level;
        const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Problem, c.problem);
        EXPECT_EQ(storedState(), before);
        EXPECT_EQ(shapes(), 0);
    }
}

// A run that would add samples to a station the user may not open makes
// nothing at all, the stations it may open included.
TEST_F(PopulateStoreTest, AStationTheUserMayNotOpenStopsTheWholeRun)
{
    const QStringList before = storedState();
    for (const auto& [id, level] : {std::pair{6, 2}, std::pair{6, 0}, std::pair{9, 1}}) {
        request.PersonnelID = id;
        request.AccessLevel = level;
        const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Problem, "You do not have access rights to the station A (restricted): no samples were made.");
        EXPECT_EQ(storedState(), before);
        EXPECT_EQ(shapes(), 0);
    }
}

TEST_F(PopulateStoreTest, WithoutTheMapLayerTheSamplesAreStillMade)
{
    ASSERT_TRUE(QFile::remove(mapLayerFilePath(folder, MapLayerKind::Samples, false)));
    const PopulateResult r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.Ok) << r.Problem.toStdString();
    EXPECT_EQ(r.USIDs.size(), 4u);
    EXPECT_FALSE(r.MapProblem.isEmpty());
}

// A run killed at random moments keeps all of its samples, requests,
// station lists and map shapes, or none of them.
TEST_F(PopulateStoreTest, AKilledRunLeavesAllOfItOrNothing)
{
    // Per run: twice as many samples, and three requests for each of station A's.
    constexpr std::int64_t kPerStation = 300, kRun = 2 * kPerStation;
    request.Naming.SamplesPerStation = kPerStation;
    const QString path = db.path();
    const auto run = [path, mainPath = mainDb.path(), folder = folder, rq = request, header = project->Header]() mutable {
        db::Connection c, main;
        c.open(path);
        main.open(mainPath);
        rq.MainDatabase = &main;
        Project p(c, folder);
        p.Header = header;
        if (!p.Stations.Load() || !p.Samples.Load()) throw std::runtime_error("not loaded");
        PopulateResult r = populateSamples(p, c, folder, rq, 46000);
        if (r.MovedNames) {
            // The names of the runs before: agreed to, as the dialog asks.
            rq.AcceptedNames = r.MovedNames->names;
            r = populateSamples(p, c, folder, rq, 46000);
        }
        if (!r.Ok) throw std::runtime_error(r.Problem.toStdString());
    };
    const auto made = [&] { return count("SELECT count(*) FROM TA_Sample WHERE USID <> '7_12'"); };
    const auto check = [&](std::int64_t runs) {
        EXPECT_EQ(test::integrity(path), "ok");
        EXPECT_EQ(test::integrity(folder + "/" + kLayerStoreFile), "ok");
        EXPECT_EQ(made(), runs * kRun);
        EXPECT_EQ(shapes(), runs * kRun);
        EXPECT_EQ(count("SELECT count(*) FROM TA_SampleLabResultID WHERE USID <> '7_12'"), runs * kPerStation * 3);
        EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '5_1'"), 1 + runs * kPerStation);
        EXPECT_EQ(count("SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '5_2'"), runs * kPerStation);
    };
    db.close();
    const auto full = test::timeInChild(run);
    db.open(path);
    check(1);

    // Killed while its commit waits for a reader of the project database.
    db.close();
    test::runKilledAtCommit(run, path);
    db.open(path);
    check(1);

    const unsigned seed = unsigned(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const std::int64_t before = made() / kRun;
        // Half of the kills fall anywhere, half near the end, where both
        // files are committed.
        const double from = i % 2 == 0 ? 0.0 : 0.8, to = i % 2 == 0 ? 1.1 : 1.05;
        db.close();
        test::runKilledAfter(run, std::chrono::microseconds(std::int64_t(
                                      full.count() * std::uniform_real_distribution<>(from, to)(random))));
        db.open(path);
        const std::int64_t after = made() / kRun;
        EXPECT_TRUE(after == before || after == before + 1) << before << " -> " << after;
        check(after);
    }
}

// Populate takes its names from the one naming rule of the document dialogs:
// every case of their table, through Populate's own entry point, on a
// project that stores the taken names (closed samples among them). A run
// whose names moved makes nothing until the moved names are agreed to, and
// then makes exactly those.
TEST(PopulateNames, EveryCaseOfTheNamingTableThroughPopulate)
{
    for (const test::SampleNamingCase& c : test::sampleNamingCases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        prepareMapLayers(dir.path());
        db::Connection db, mainDb;
        db.open(test::makeDatabase(dir, db::SchemaKind::Project), db::Connection::Mode::ReadWrite);
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main), db::Connection::Mode::ReadWrite);
        Project project(db, dir.path());
        project.Header.ProjectID = "P-1";
        PopulateRequest rq;
        for (int i = 0; i < c.stations.size(); ++i) {
            TStationData st = station("9_" + QString::number(i + 1), c.stations[i], "Soil", "");
            st.AccessRights = {};
            ASSERT_TRUE(test::save(*project.Stations.AddStation(st)));
            rq.StationIDs.push_back(st.StationID);
        }
        int n = 0;
        for (const QString& name : c.taken) {
            TSampleData s;
            s.USID = "8_" + QString::number(++n);
            s.SampleNumber = name;
            s.MediaType = "Soil";
            if (c.closed.contains(name)) {
                // Open to another person only.
                s.AccessRights.Restricted = true;
                s.AccessRights.RestrictionType = "Personnel";
                s.AccessRights.Personnel = {{3, "Ana", "Ruiz"}};
            }
            ASSERT_TRUE(test::save(*project.Samples.AddSample(s)));
        }
        rq.PersonnelID = 5;
        rq.AccessLevel = 2;
        rq.MainDatabase = &mainDb;
        rq.Naming.SamplePrefix = c.rule.prefix;
        rq.Naming.AddStationName = c.rule.addStation;
        rq.Naming.IncrementAcrossStations = c.rule.increment;
        rq.Naming.StartingSampleNumber = int(c.rule.start);
        rq.Naming.SamplesPerStation = c.rule.perStation;
        const auto stored = [&db] {
            QStringList out;
            db::Statement st = db.prepare("SELECT SampleNumber FROM TA_Sample WHERE USID LIKE '5\\_%' ESCAPE '\\' "
                                          "ORDER BY rowid");
            while (st.step()) out << st.text(0);
            return out;
        };

        PopulateResult r = populateSamples(project, db, dir.path(), rq, 46000);
        if (c.moved) {
            // Asked first: nothing is made, and the question has the names.
            EXPECT_FALSE(r.Ok);
            ASSERT_TRUE(r.MovedNames);
            EXPECT_EQ(r.MovedNames->names, c.expected);
            EXPECT_EQ(r.ServedStations, c.stations);
            EXPECT_TRUE(stored().isEmpty());
            rq.AcceptedNames = r.MovedNames->names;
            r = populateSamples(project, db, dir.path(), rq, 46000);
        }
        ASSERT_TRUE(r.Ok) << r.Problem.toStdString();
        EXPECT_FALSE(r.MovedNames);
        EXPECT_EQ(stored(), c.expected);
    }
}

// The names are judged on what the project holds when the run is written: a
// name taken since the user agreed to the moved names stops the run, which
// makes nothing and tells the names it would make now.
TEST_F(PopulateStoreTest, ANameTakenSinceTheQuestionStopsTheRun)
{
    request.Naming.SamplePrefix = "GW-";
    request.Naming.AddStationName = false;
    request.Naming.SamplesPerStation = 1;
    PopulateResult r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.MovedNames);  // both stations would be GW-1
    EXPECT_EQ(r.MovedNames->names, (QStringList{"GW-1", "GW-2"}));
    EXPECT_EQ(r.ProblemCaption, "Sample Names Moved");
    request.AcceptedNames = r.MovedNames->names;
    db.execute("UPDATE TA_Sample SET SampleNumber = 'GW-2' WHERE USID = '7_12'");
    const QStringList before = storedState();
    r = populateSamples(*project, db, folder, request, 46000);
    EXPECT_FALSE(r.Ok);
    ASSERT_TRUE(r.MovedNames);
    EXPECT_EQ(r.MovedNames->names, (QStringList{"GW-1", "GW-3"}));
    EXPECT_EQ(r.MovedNames->takenNames, (QStringList{}));
    EXPECT_EQ(storedState(), before);
    EXPECT_EQ(shapes(), 0);
    request.AcceptedNames = r.MovedNames->names;
    r = populateSamples(*project, db, folder, request, 46000);
    ASSERT_TRUE(r.Ok) << r.Problem.toStdString();
    EXPECT_EQ(project->Samples.FindSample(r.USIDs[1])->GetSampleNumber(), "GW-3");
}

}  // namespace
