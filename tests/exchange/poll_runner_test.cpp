// The polls' own thread: what they hand on runs on the thread that started
// them, one run at a time, and a stop ends a run at once, against a silent
// local server.

#include "exchange/PollRunner.h"
#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace tavo;

namespace {

class PollRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "poll_runner_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    // Runs the event loop until the runner's run has ended (or ms passed).
    static bool waitForEnd(PollRunner& runner, int ms)
    {
        if (!runner.running()) return true;
        QEventLoop loop;
        QObject::connect(&runner, &PollRunner::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return !runner.running();
    }
};

TEST_F(PollRunnerTest, ImportsAndRecordsRunOnTheStartingThreadOneRunAtATime)
{
    PollRunner runner;
    QThread* const home = QThread::currentThread();
    std::atomic<bool> workedElsewhere{false};
    QThread* importedOn = nullptr;
    QStringList lines;
    ExchangeResult handedBack;
    IncomingImports imports;
    imports.schedule = [&](const IncomingFile& file) {
        const QString& path = file.path;
        importedOn = QThread::currentThread();
        return ExchangeResult{path == "a.xml", "read " + path};
    };
    // A refusal is told on the starting thread too, and the run does not wait for it.
    QThread* refusedOn = nullptr;
    QString refusal;
    imports.refused = [&](MailRoute, const QString& file, const QString& why, const QString& next) {
        refusedOn = QThread::currentThread();
        refusal = file + ": " + why + " " + next;
    };
    const auto work = [&](const IncomingImports& i, const IncomingRecord& record, const net::TransferProgress& going) {
        workedElsewhere = QThread::currentThread() != home && going(0, 0);
        handedBack = i.schedule(IncomingFile{"a.xml", {}, {}});
        if (i.refused) i.refused(MailRoute::Project, "b.xml", "Broken.", "It waits.");
        record("done");
    };
    ASSERT_TRUE(runner.start(work, imports, [&](const QString& l) { lines << l; }));
    EXPECT_TRUE(runner.running());
    EXPECT_FALSE(runner.start(work, imports, {}));  // one run at a time
    ASSERT_TRUE(waitForEnd(runner, 10000));
    EXPECT_TRUE(workedElsewhere);
    EXPECT_EQ(importedOn, home);
    EXPECT_TRUE(handedBack.ok);
    EXPECT_EQ(handedBack.text, "read a.xml");
    EXPECT_EQ(lines, QStringList({"done"}));
    EXPECT_EQ(refusedOn, home);
    EXPECT_EQ(refusal, "b.xml: Broken. It waits.");
    EXPECT_TRUE(runner.start(work, imports, {}));  // the next one may start
    ASSERT_TRUE(waitForEnd(runner, 10000));
}

// A stop while the run waits for a silent mailbox, or for an import that
// has not begun, returns at once; the import never runs and the run's
// result is "not imported now" (cancelled), so its file waits.
TEST_F(PollRunnerTest, AStopEndsTheRunAtOnceAndNoPendingImportRuns)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    net::Pop3Account mailbox;
    mailbox.host = "127.0.0.1";
    mailbox.port = silent.port();
    test::TempHome home;
    const IncomingFolders folders = IncomingFolders::of(home.file("store"));

    for (const bool atTheServer : {true, false}) {
        SCOPED_TRACE(atTheServer ? "waiting for the server" : "waiting for the import");
        PollRunner runner;
        bool imported = false;
        std::atomic<bool> asked{false};
        ExchangeResult result;
        IncomingImports imports;
        imports.schedule = [&](const IncomingFile&) {
            imported = true;
            return ExchangeResult{true, {}};
        };
        PollMemory memory;
        ASSERT_TRUE(runner.start(
            [&](const IncomingImports& i, const IncomingRecord& record, const net::TransferProgress& going) {
                if (atTheServer) {
                    pollMailbox(mailbox, "office@example.org", folders, i, memory, record, going);
                } else {
                    asked = true;
                    result = i.schedule(IncomingFile{"a.xml", {}, {}});
                }
            },
            imports, {}));
        // The loop does not turn here: a queued import cannot have run.
        QThread::msleep(400);
        QElapsedTimer clock;
        clock.start();
        runner.stop();
        // A stopped session is left within a second or two; the server's own
        // time-out is 10 s.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(runner.running());
        QCoreApplication::processEvents();
        EXPECT_FALSE(imported);
        if (!atTheServer) {
            EXPECT_TRUE(asked);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.cancelled);
        }
    }
}

// A stop (an exit) while the server is slow to carry out the deletion of a
// file just imported lets the deletion finish, within its bound, while the
// thread's events are handled; the poll's lines are recorded by then, and
// the next run finds nothing to import again.
TEST_F(PollRunnerTest, AStopLetsTheRemovalOfAnImportedFileFinishWhileEventsAreHandled)
{
    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    ASSERT_TRUE(QDir().mkpath(schedules));
    {
        QFile f(schedules + "/1_Schedule_101.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<schedule>101</schedule>");
    }
    const QString asked = store.filePath("delete-asked");
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", "slowdelete", asked}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    net::FtpAccount account;
    account.host = "127.0.0.1";
    account.port = ftp.port();
    account.username = "field";
    account.password = "s3cret";
    // The data store is made and claimed by the start, never by a poll.
    ASSERT_TRUE(QDir().mkpath(store.filePath("store")));
    const IncomingFolders folders = IncomingFolders::of(store.filePath("store"));

    int imported = 0;
    db::Connection main;
    main.open(test::makeDatabase(store, db::SchemaKind::Main));
    IncomingImports imports;
    imports.schedule = [&](const IncomingFile& file) {
        ++imported;
        recordReceived(main, file.record);
        return ExchangeResult{true, {}};
    };
    recordIn(imports, main);
    QStringList lines;
    PollMemory memory;
    PollRunner runner;
    ASSERT_TRUE(runner.start(
        [&](const IncomingImports& i, const IncomingRecord& record, const net::TransferProgress& going) {
            pollFtpFolder(account, FtpPoll::Schedules, 1, folders, i, memory, record, going);
        },
        imports, [&](const QString& l) { lines << l; }));
    // The loop turns (so the import runs) until the server has the deletion.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(asked) && runner.running() && clock.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(QFileInfo::exists(asked)) << lines.join('\n').toStdString();
    bool handled = false;
    QTimer::singleShot(50, [&] { handled = true; });
    runner.stop(std::chrono::seconds(60));
    EXPECT_FALSE(runner.running());
    EXPECT_TRUE(handled);
    EXPECT_EQ(imported, 1);
    EXPECT_FALSE(QFileInfo::exists(schedules + "/1_Schedule_101.xml"));
    EXPECT_EQ(lines, QStringList({"FTP poll: TAVO/Schedules/1_Schedule_101.xml was imported."}));

    // The next start imports nothing again.
    PollMemory fresh;
    pollFtpFolder(account, FtpPoll::Schedules, 1, folders, imports, fresh, {});
    EXPECT_EQ(imported, 1);
}

}  // namespace
