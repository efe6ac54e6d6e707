// The program killed at each step of a polled file's handling, then started
// again and polled until the server is empty: every file is imported exactly
// once, and what the user changed between the runs is kept. The import
// writes its work and the record of imports in one transaction of a real
// main database; a file system shim steps the kill through every write,
// sync and removal of that database from the import on, and for FTP from
// the claim of the first file on (its record, written before its rename).

#include "exchange/IncomingJournal.h"
#include "exchange/IncomingPolls.h"
#include "exchange/ReceivedFiles.h"
#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "support/DyingFiles.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

using namespace tavo;

namespace {

enum class KillAt { FromTheClaim, AfterFetch, InsideTheImport, AfterTheCommit, BeforeTheDelete, AfterTheDelete };

const char* nameOf(KillAt k)
{
    switch (k) {
    case KillAt::FromTheClaim: return "from the claim on";
    case KillAt::AfterFetch: return "after the fetch";
    case KillAt::InsideTheImport: return "inside the import";
    case KillAt::AfterTheCommit: return "right after the commit";
    case KillAt::BeforeTheDelete: return "before the delete on the server";
    case KillAt::AfterTheDelete: return "after the delete on the server";
    }
    return "";
}

void putFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray scheduleMail(const QString& name, const QByteArray& content)
{
    return "From: office@example.org\nTo: field@example.org\nSubject: Schedule " + name.toUtf8() +
           "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: "
           "text/plain\n\nSee the file.\n--b1\nContent-Type: text/xml\nContent-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"" +
           name.toUtf8() + "\"\n\n" + content.toBase64() + "\n--b1--\n";
}

// The imports of one run: each file's content is a task, written (or
// replaced, counted) with its row of the record in one transaction. The kill
// lands in the handling of the first file.
IncomingImports killingImports(db::Connection& main, KillAt at, int step, const QString& first)
{
    auto firstFile = std::make_shared<bool>(false);
    IncomingImports i;
    i.settleMs = 300;
    i.schedule = [&main, at, step, first, firstFile](const IncomingFile& file) -> ExchangeResult {
        QFile f(file.path);
        if (!f.open(QIODevice::ReadOnly)) return {false, "unreadable"};
        const QString task = QString::fromUtf8(f.readAll());
        *firstFile = task == first;
        if (*firstFile && at == KillAt::AfterFetch) ::_exit(9);
        // From the claim on, up to the first import: the kill stepped through
        // the claim's record ends here (the import's steps are the next row's).
        if (at == KillAt::FromTheClaim) test::dieAtStep(0);
        // The steps of the first file's handling are counted: from its
        // import to the import of the next file.
        if (at == KillAt::InsideTheImport) test::dieAtStep(*firstFile ? step : 0);
        db::Transaction tx(main);
        main.execute("INSERT INTO Work (Name, Content, Imports) VALUES (?1, 'as the office sent it', 1) "
                     "ON CONFLICT (Name) DO UPDATE SET Content = excluded.Content, Imports = Imports + 1",
                     {task});
        recordWithImport(file.record).write(main);
        tx.commit();
        if (*firstFile && at == KillAt::AfterTheCommit) ::_exit(9);
        return {true, {}};
    };
    i.removing = [at, firstFile](const QString& what) {
        if (!*firstFile) return;
        if (!what.isEmpty() && at == KillAt::BeforeTheDelete) ::_exit(9);
        if (what.isEmpty() && at == KillAt::AfterTheDelete) ::_exit(9);
    };
    recordIn(i, main);
    return i;
}

struct Outcome {
    bool finished = false;  // the first run ended by itself
    QString fault;          // what went wrong, empty when nothing
};

// One row of the table, for the mailbox (box) or the FTP folder (root).
Outcome runRow(KillAt at, int step, test::Pop3Mailbox* box, const QString& root, int ftpPort)
{
    Outcome out;
    QTemporaryDir store, data;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QString mainPath = test::makeDatabase(data, db::SchemaKind::Main);
    {
        db::Connection c;
        c.open(mainPath);
        c.execute("CREATE TABLE Work (Name TEXT PRIMARY KEY, Content TEXT, Imports INTEGER)");
    }
    const QStringList tasks{"<schedule>1</schedule>", "<schedule>2</schedule>"};
    const QString schedules = root + "/TAVO/Schedules";
    if (box) {
        box->deliver(scheduleMail("1_Schedule_1.xml", tasks[0].toUtf8()));
        box->deliver(scheduleMail("1_Schedule_2.xml", tasks[1].toUtf8()));
    } else {
        putFile(schedules + "/1_Schedule_1.xml", tasks[0].toUtf8());
        putFile(schedules + "/1_Schedule_2.xml", tasks[1].toUtf8());
    }
    net::FtpAccount ftp;
    ftp.host = "127.0.0.1";
    ftp.port = ftpPort;
    ftp.username = "field";
    ftp.password = "s3cret";
    const net::Pop3Account mailbox{"127.0.0.1", box ? box->port() : 0, "field", "s3cret"};
    const auto poll = [&](const IncomingImports& imports, PollMemory& memory) {
        if (box) pollMailbox(mailbox, "office@example.org", folders, imports, memory, {});
        else pollFtpFolder(ftp, FtpPoll::Schedules, 1, folders, imports, memory, {});
    };
    const auto serverHolds = [&] { return box ? box->count() : int(QDir(schedules).entryList(QDir::Files).size()); };

    const pid_t pid = ::fork();
    if (pid < 0) return {false, "no fork"};
    if (pid == 0) {
        test::installDyingVfs(0);
        db::Connection main;
        main.open(mainPath);
        PollMemory memory;
        if (at == KillAt::FromTheClaim) test::dieAtStep(step);
        poll(killingImports(main, at, step, tasks[0]), memory);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    // The next start, after the user changed what was imported.
    db::Connection main;
    main.open(mainPath);
    main.execute("UPDATE Work SET Content = 'changed by the user'");
    QStringList changed;
    {
        db::Statement st = main.prepare("SELECT Name FROM Work");
        while (st.step()) changed << st.text(0);
    }
    prepareIncomingAtStart(main, folders);
    for (int i = 0; i < 4 && serverHolds() > 0; ++i) {
        PollMemory memory;
        poll(killingImports(main, KillAt::AfterFetch, 0, {}), memory);
    }
    QStringList faults;
    if (serverHolds() != 0) faults << QString("the server still holds %1 files").arg(serverHolds());
    for (const QString& task : tasks) {
        db::Statement st = main.prepare("SELECT Content, Imports FROM Work WHERE Name = ?1");
        st.bind(1, task);
        if (!st.step()) {
            faults << task + " was never imported";
            continue;
        }
        if (st.integer(1) != 1) faults << task + QString(" was imported %1 times").arg(st.integer(1));
        if (changed.contains(task) && st.text(0) != "changed by the user") faults << task + ": the user's change is lost";
    }
    if (!QDir(folders.incoming).entryList(QDir::Files | QDir::Hidden).isEmpty()) faults << "Incoming is not empty";
    if (!QDir(folders.failed).entryList(QDir::Files).isEmpty()) faults << "Failed holds a copy";
    out.fault = faults.join("; ");
    return out;
}

void runTable(test::Pop3Mailbox* box, const QString& root, int ftpPort)
{
    for (const KillAt at : {KillAt::FromTheClaim, KillAt::AfterFetch, KillAt::InsideTheImport,
                            KillAt::AfterTheCommit, KillAt::BeforeTheDelete, KillAt::AfterTheDelete}) {
        // A mailbox is claimed by its session: nothing to step through.
        if (box && at == KillAt::FromTheClaim) continue;
        // Inside the import (and from the claim to the import) the kill steps
        // through every write, sync and removal of the database, from the
        // first on, until the run ends by itself.
        const bool stepped = at == KillAt::InsideTheImport || at == KillAt::FromTheClaim;
        const int last = stepped ? 400 : 1;
        int steps = 0;
        for (int step = 1; step <= last; ++step) {
            SCOPED_TRACE(std::string(nameOf(at)) + ", step " + std::to_string(step));
            const Outcome o = runRow(at, step, box, root, ftpPort);
            EXPECT_EQ(o.fault, QString()) << o.fault.toStdString();
            steps = step;
            if (o.finished || !stepped) break;
        }
        if (stepped) EXPECT_GT(steps, 4);  // the commit takes several steps, each killed once
    }
}

TEST(PollKills, FtpEveryFileIsImportedOnceWhereverTheProgramWasKilled)
{
    QTemporaryDir root;
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    runTable(nullptr, root.path(), ftp.port());
}

TEST(PollKills, MailEveryFileIsImportedOnceWhereverTheProgramWasKilled)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    runTable(&box, {}, 0);
}

}  // namespace
