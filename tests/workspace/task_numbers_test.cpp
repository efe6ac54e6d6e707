// A task number of any size its columns hold (a project or schedule file
// brings numbers beyond 32 bits) travels to its last digit: loaded with the
// sample, the station and the task, shown in the Tasks list and on the map
// point, written into the sample's exchange file and kept by a save.

#include "data/Project.h"
#include "data/Schedule.h"
#include "editors/station_task/TaskRows.h"
#include "exchange/RecordExport.h"
#include "platform/grid/GridModel.h"
#include "support/GatedWrites.h"
#include "support/ProjectContext.h"
#include "workspace/MapLayers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavo::test {
namespace {

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(TaskNumbers, ATaskNumberBeyond32BitsIsLoadedShownExportedAndSavedWhole)
{
    for (const std::int64_t id : {std::int64_t(3000000000), std::numeric_limits<std::int64_t>::max()}) {
        const QString number = QString::number(id);
        SCOPED_TRACE(number.toStdString());
        QTemporaryDir dir;
        AppContext ctx;
        openTestProject(ctx, dir);
        ctx.Database.execute("INSERT INTO TA_Schedule (ProjectID, ScheduleID, TaskName, Status) VALUES "
                             "('P-1', ?1, 'Deep wells', 'Scheduled')",
                             {id});
        ctx.Database.execute("INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID) VALUES "
                             "('P-1', ?1, 0, '1_1'), ('P-1', ?1, 1, '1_2')",
                             {id});
        ctx.ProjectDatabase.execute("INSERT INTO TA_Station (ProjectID, StationID, Name) VALUES ('P-1', '1_1', 'Weir')");
        ctx.ProjectDatabase.execute(
            "INSERT INTO TA_StationScheduleIDs (ProjectID, StationID, ScheduleID) VALUES ('P-1', '1_1', ?1)", {id});
        ctx.ProjectDatabase.execute("INSERT INTO TA_Sample (ProjectID, USID, StationID, ScheduleID, SampleNumber, "
                                    "MediaType, XCoord, YCoord) VALUES ('P-1', '1_2', '1_1', ?1, 'A', 'Soil', -75.5, 45.5)",
                                    {id});

        // Loaded.
        Project& p = *ctx.ActiveProject;
        ASSERT_TRUE(p.Stations.Load() && p.Samples.Load());
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
        const auto sample = p.Samples.FindSample("1_2");
        const auto station = p.Stations.FindStation("1_1");
        ASSERT_TRUE(sample && station && station->LoadDetails() && sample->LoadDetails());
        EXPECT_EQ(sample->GetScheduleID(), id);
        ASSERT_EQ(station->GetData().ScheduleIDs.size(), 1u);
        EXPECT_EQ(station->GetData().ScheduleIDs[0], id);
        // The sample's and the station's task is found by their number.
        const auto task = ctx.TaskSchedule->GetTaskList().FindTask(QString::number(sample->GetScheduleID()));
        ASSERT_TRUE(task && task->LoadDetails());
        EXPECT_EQ(task->GetScheduleID(), id);
        EXPECT_EQ(task->GetData().TaskName, "Deep wells");
        EXPECT_EQ(ctx.TaskSchedule->GetTaskList().FindTask(QString::number(station->GetData().ScheduleIDs.at(0))), task);

        // Shown: the Tasks list's row keeps the number it opens the task by,
        // and the map point carries it.
        grid::GridModel model;
        model.setColumns(taskGridColumns());
        model.setRows({taskRowValues(task->GetData(), 0)});
        EXPECT_EQ(model.value(0, kTaskID).toLongLong(), id);
        EXPECT_EQ(model.text(0, kTaskID), number);
        const ShapeRecord point = sampleShape(*sample, "P-1");
        const auto field = std::find_if(point.Fields.begin(), point.Fields.end(),
                                        [](const auto& f) { return f.first == "ScheduleID"; });
        ASSERT_NE(field, point.Fields.end());
        EXPECT_TRUE(field->second == db::Value(id));

        // Exported: the sample file's header (the number the editor hands
        // on) and its TA_Sample row.
        const QString path = dir.filePath("Sample_1_2.xml");
        ASSERT_TRUE(ExportSample(ctx.ProjectDatabase, path, "P-1", QString::number(sample->GetScheduleID()), "1_2"));
        const QString exported = fileText(path);
        EXPECT_TRUE(exported.contains("<ScheduleID>" + number + "</ScheduleID>")) << exported.toStdString();
        EXPECT_TRUE(exported.contains("<column name=\"ScheduleID\">" + number + "</column>"));

        // Saved with another change: every task number stays as it was.
        SAMPLESPACE::TSampleData sd = sample->GetData();
        sd.SampleNumber = "B";
        sample->SetData(sd);
        SAMPLESPACE::TStationData st = station->GetData();
        st.Name = "Upper weir";
        station->SetData(st);
        SAMPLESPACE::TTaskData td = task->GetData();
        td.Description = "Twice a year";
        task->SetData(td);
        ASSERT_TRUE(save(*sample) && save(*station) && save(*task));
        for (const auto& [c, sql] :
             std::vector<std::pair<db::Connection*, QString>>{{&ctx.ProjectDatabase, "SELECT ScheduleID FROM TA_Sample"},
                                                             {&ctx.ProjectDatabase, "SELECT ScheduleID FROM TA_StationScheduleIDs"},
                                                             {&ctx.Database, "SELECT ScheduleID FROM TA_Schedule"},
                                                             {&ctx.Database, "SELECT DISTINCT ScheduleID FROM TA_ScheduleStations"}}) {
            SCOPED_TRACE(sql.toStdString());
            const auto v = c->scalar(sql);
            ASSERT_TRUE(v);
            EXPECT_TRUE(*v == db::Value(id));
        }
        EXPECT_TRUE(ctx.Database.scalar("SELECT count(*) FROM TA_ScheduleStations") == db::Value(std::int64_t(2)));
    }
}

}  // namespace
}  // namespace tavo::test
