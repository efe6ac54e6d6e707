// The Tasks window offscreen: a refresh of its grid and week planner over a
// main database of 2,000 tasks, a quarter of them recurring (half daily, half
// weekly, started months ago, no end), each with personnel, parameters, a
// station, equipment, a notification and access rights. Measured beside a
// raw SQLite read of the eight task tables ("raw_ms").

#include "app/AppContext.h"
#include "data/Schedule.h"
#include "editors/station_task/forms/TasksForm.h"
#include "platform/db/Schema.h"
#include "platform/gui/grid/GridView.h"
#include "platform/gui/planner/WeekPlanner.h"
#include "platform/text/DayNumber.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>

using namespace tavo;

namespace {

// Tasks are numbered 1 to 2000; every fourth one recurs, every eighth daily and the other
// recurring ones weekly on Monday and Wednesday, giving 250 of each.
constexpr int kTasks = 2000;

// Holds one offscreen application, a main database filled before the AppContext opens it, the
// loaded schedule, and the Tasks form shown at 1142 by 800 with the current-only checkbox cleared.
struct TasksFixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TTasksForm> form;

    TasksFixture()
    {
        // These are static because QApplication keeps argc and argv by reference for its whole
        // life; the offscreen platform is set before the application is created.
        static int argc = 1;
        static char name[] = "bench-tasks";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        // On XDG platforms this points the settings and data locations into the temporary folder,
        // so the form does not touch the user's own files.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        path = dir.filePath("tavo_field.db");
        db::createDatabase(path, db::SchemaKind::Main);
        fill();
        ctx = std::make_unique<AppContext>();
        ctx->SettingsPath = dir.filePath("Settings.ini");
        ctx->Database.open(path);
        ctx->TaskSchedule = std::make_unique<Schedule>(ctx->Database);
        ctx->TaskSchedule->LoadTasks();
        // PersonnelID 4 matches the first of the two personnel rows that every task gets.
        ctx->PersonnelID = 4;
        ctx->AccessLevel = 1;
        ctx->Prefs.ShowTaskSchedule = true;
        form = std::make_unique<TTasksForm>(*ctx);
        form->resize(1142, 800);
        form->show();  // the planner starts at today
        form->ShowCurrentCheckBox->setChecked(false);
    }

    void fill()
    {
        db::Connection c;
        c.open(path);
        db::Transaction tx(c);
        db::Statement task = c.prepare(
            "INSERT INTO TA_Schedule (Task, ProjectID, TaskName, Description, Status, ScheduleID, Reoccurring, "
            "Reoccurrence, AllDayEvent, StartDate, Priority, MediaType) VALUES (?1, ?2, ?3, ?4, ?5, ?1, ?6, ?7, 0, ?8, "
            "'High', 'Soil')");
        db::Statement person = c.prepare("INSERT INTO TA_SchedulePersonnel VALUES (?1, ?2, 'Ann', 'Field')");
        db::Statement parameter =
            c.prepare("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter, Sequence) VALUES (?1, ?2, '1')");
        db::Statement station = c.prepare(
            "INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID, StationName) VALUES (?2, ?1, 0, ?3, 'W')");
        db::Statement equipment = c.prepare("INSERT INTO TA_ScheduleEquipment VALUES (?1, 'Bailer', 2)");
        db::Statement notice =
            c.prepare("INSERT INTO TA_ScheduleNotification VALUES (?1, 1, 'Email', 'Sample Collected', '0', 'Ann')");
        db::Statement rights = c.prepare("INSERT INTO TA_ScheduleAccessRights VALUES (?1, ?2, 'Level', ?3)");
        const double today = std::floor(nowDayNumber());
        for (int i = 1; i <= kTasks; ++i) {
            const bool recurring = i % 4 == 0;
            const QString rule = !recurring ? QString() : i % 8 == 0 ? "RRULE:FREQ=DAILY" : "RRULE:FREQ=WEEKLY;BYDAY=MO,WE";
            // The Task and ScheduleID columns both take ?1; projects cycle from P0 to P4, and
            // every seventh task carries the late status.
            task.bind(1, i).bind(2, QString("P%1").arg(i % 5)).bind(3, QString("Task %1").arg(i));
            task.bind(4, QString("Quarterly round %1").arg(i)).bind(5, QString(i % 7 == 0 ? "Late; Non-compliant" : "Scheduled"));
            // Start dates run from 200 days before today's midnight to 39 days after, at 0.4 of a
            // day; for example, task 8 starts 192 days ago.
            task.bind(6, recurring).bind(7, rule).bind(8, today - 200 + i % 240 + 0.4);
            task.run();
            task.reset();
            for (int k = 0; k < 2; ++k) {
                person.bind(1, i).bind(2, 4 + k);
                person.run();
                person.reset();
            }
            for (const char* p : {"pH", "Lead", "Nitrate"}) {
                parameter.bind(1, i).bind(2, QString(p));
                parameter.run();
                parameter.reset();
            }
            station.bind(1, i).bind(2, QString("P%1").arg(i % 5)).bind(3, QString("4_%1").arg(i));
            station.run();
            station.reset();
            for (db::Statement* s : {&equipment, &notice}) {
                s->bind(1, i);
                s->run();
                s->reset();
            }
            // Every tenth task is restricted to the Administrator level; the rest get flag 0 and
            // an empty name.
            const bool restricted = i % 10 == 0;
            rights.bind(1, i).bind(2, restricted).bind(3, QString(restricted ? "Administrator" : ""));
            rights.run();
            rights.reset();
        }
        tx.commit();
    }

    static TasksFixture& instance()
    {
        // Kept to the end of the program: widgets outlive no application object.
        static auto* made = new TasksFixture;
        return *made;
    }
};

// The raw read of the tables a refresh reads.
double rawReadSeconds(const QString& path)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // Every column of the eight tables is fetched as text; only the reads are timed, not opening
    // the file.
    for (const char* table : {"TA_Schedule", "TA_SchedulePersonnel", "TA_ScheduleStations", "TA_ScheduleParameters",
                              "TA_ScheduleEquipment", "TA_ScheduleNotification", "TA_ScheduleAccessRights",
                              "TA_ScheduleAccessPersonnel"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, (std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        sqlite3_finalize(st);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(h);
    return s;
}

// The refresh the timer and the commands run: grid rows, layout and planner.
void BM_TasksRefresh(benchmark::State& state)
{
    TasksFixture& f = TasksFixture::instance();
    double raw = 0;
    for (auto _ : state) {
        f.form->RefreshTasks();
        // Processing events inside the timed region makes the layout and painting queued by the
        // refresh count toward the time.
        QApplication::processEvents();
        // The raw read runs with the timer paused, and raw_ms below averages it over the
        // iterations.
        state.PauseTiming();
        raw += rawReadSeconds(f.path);
        state.ResumeTiming();
    }
    // These counters describe the state left by the last refresh.
    state.counters["rows"] = f.form->TasksGrid->rowCount();
    state.counters["items"] = double(f.form->WeekPlanner->items().size());
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000, benchmark::Counter::kAvgIterations);
}

// The planner alone, as a move by a day or a calendar click fills it.
void BM_TasksWeekPlannerFill(benchmark::State& state)
{
    TasksFixture& f = TasksFixture::instance();
    // Moving forward a day on each iteration gives every fill a range the previous one did not
    // show.
    QDate day = QDate::currentDate();
    for (auto _ : state) {
        day = day.addDays(1);
        f.form->FillWeekPlanner(day);
        QApplication::processEvents();
    }
    state.counters["items"] = double(f.form->WeekPlanner->items().size());
}

}  // namespace

// Both run ten times against the same static fixture, so the fill benchmark starts from whatever
// form state the refresh benchmark left behind.
BENCHMARK(BM_TasksRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TasksWeekPlannerFill)->Unit(benchmark::kMillisecond)->Iterations(10);
