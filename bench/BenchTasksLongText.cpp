// The Tasks window opened offscreen over a main database of 20 tasks, one of
// whose descriptions is long: 1 MB (the most a schedule file may carry) and
// 50 MB (stored by some other road). The open is the window made, shown,
// filled and painted once; it is measured beside the same open with a
// description of one line ("short_ms"), so the ratio tells what the long
// text costs.

#include "app/AppContext.h"
#include "data/Schedule.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/db/Schema.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace tavo;

namespace {

struct LongTextTasks {
    QTemporaryDir dir;
    AppContext ctx;

    explicit LongTextTasks(qsizetype descriptionBytes)
    {
        static int argc = 1;
        static char name[] = "bench-tasks-long-text";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        const QString path = dir.filePath("tavo_field.db");
        db::createDatabase(path, db::SchemaKind::Main);
        {
            db::Connection c;
            c.open(path);
            db::Transaction tx(c);
            db::Statement task = c.prepare(
                "INSERT INTO TA_Schedule (ProjectID, TaskName, Description, Status, ScheduleID, StartDate) "
                "VALUES ('P1', ?1, ?2, 'Scheduled', ?3, ?4)");
            const double today = std::floor(nowDayNumber()) + 0.4;
            for (int i = 1; i <= 20; ++i) {
                const QString description =
                    i == 1 ? QString(descriptionBytes, u'd') : QString("Quarterly round %1").arg(i);
                task.bind(1, QString("Task %1").arg(i)).bind(2, description).bind(3, i).bind(4, today + i % 3);
                task.run();
                task.reset();
            }
            tx.commit();
        }
        ctx.SettingsPath = dir.filePath("Settings.ini");
        ctx.Database.open(path);
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.TaskSchedule->LoadTasks();
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 0;
        ctx.Prefs.ShowTaskSchedule = true;
    }

    // One open of the window: made, shown, filled and painted.
    double openSeconds()
    {
        QElapsedTimer clock;
        clock.start();
        TTasksForm form(ctx);
        form.resize(1142, 800);
        form.show();
        form.RefreshTasks();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.grab());
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(form.TasksGrid->rowCount());
        return seconds;
    }
};

void BM_TasksOpenWithLongDescription(benchmark::State& state)
{
    LongTextTasks longText(qsizetype(state.range(0)));
    LongTextTasks shortText(40);
    double shortSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shortSeconds += shortText.openSeconds();
        state.ResumeTiming();
        state.SetIterationTime(longText.openSeconds());
    }
    state.counters["description_kb"] = double(state.range(0)) / 1024;
    state.counters["short_ms"] = benchmark::Counter(shortSeconds * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_TasksOpenWithLongDescription)
    ->Arg(1 << 20)
    ->Arg(50 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
