// Waiting on a peer: a server that accepts and never answers is told in the
// user's words when the wait runs out, and a progress function that says
// stop ends the wait at once, with nothing sent and no part of a file left
// under its name on the server.

#include "platform/net/Ftp.h"
#include "platform/net/Http.h"
#include "platform/net/Smtp.h"

#include "support/LocalServers.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace tavo;
using namespace tavo::net;

namespace {

MailMessage simpleMessage()
{
    MailMessage m;
    m.from = "field@example.org";
    m.to = {"office@example.org"};
    m.subject = "Hello";
    m.body = "text";
    return m;
}

// A progress function that says stop once stopAfterMs have passed since it
// was first asked, and counts its calls; asked marks each call from the
// first to the one that says stop.
struct Stopper {
    QElapsedTimer clock;  // since the transfer was begun
    QElapsedTimer sinceFirst;
    qint64 stopAfterMs;
    int calls = 0;
    test::GapClock asked;
    explicit Stopper(qint64 ms) : stopAfterMs(ms) { clock.start(); }
    TransferProgress function()
    {
        return [this](qint64, qint64) {
            ++calls;
            if (!sinceFirst.isValid()) {
                sinceFirst.start();
                asked.restart();
            }
            asked.mark();
            const bool going = sinceFirst.elapsed() < stopAfterMs;
            if (!going) asked.stop();
            return going;
        };
    }
};

}  // namespace

TEST(Waiting, ASilentServerIsToldInWholeSecondsAndCanBeLeftAtOnce)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    const QString at = QString("127.0.0.1:%1").arg(silent.port());

    SmtpAccount mail;
    mail.host = "127.0.0.1";
    mail.port = silent.port();
    mail.connectTimeoutMs = 2000;
    mail.transferTimeoutMs = 10000;
    FtpAccount ftp;
    ftp.host = "127.0.0.1";
    ftp.port = silent.port();
    ftp.connectTimeoutMs = 2000;
    ftp.transferTimeoutMs = 10000;
    HttpOptions http;
    http.connectTimeoutMs = 2000;
    http.transferTimeoutMs = 2000;
    http.serverRole = "update server";
    const QByteArray url = ("http://" + at + "/version.txt").toUtf8();
    QTemporaryDir local;
    const QString source = local.filePath("Project_A.xml");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<project/>");
    }

    // The wait runs out: said with the server, its address and the seconds.
    const SendResult sent = sendMail(mail, simpleMessage());
    EXPECT_FALSE(sent.ok);
    EXPECT_FALSE(sent.cancelled);
    EXPECT_EQ(sent.error, "Can not send the message. The mail server at " + at + " did not answer within 2 s.");
    const FtpResult up = ftpUpload(ftp, {"TAVO"}, "Project_A.xml", source);
    EXPECT_EQ(up.failure, FtpResult::Failure::Connect);
    EXPECT_EQ(up.error, "Upload of Project_A.xml failed. The FTP server at " + at + " did not answer within 2 s.");
    // Watched by a progress window, the wait runs out the same way.
    Stopper never(60000);
    const SendResult watched = sendMail(mail, simpleMessage(), never.function());
    EXPECT_EQ(watched.error, sent.error);
    EXPECT_LT(never.clock.elapsed(), 3000);
    const HttpReply got = httpGet(url, http);
    EXPECT_EQ(got.error, "The update server at " + at + " did not answer within 2 s.");

    // Stopped 300 ms into the wait: each returns at once, cancelled, and the
    // progress function was asked all along although no byte moved (about
    // every 50 ms; a wait left to the library asks once a second).
    const struct {
        const char* name;
        std::function<bool(const TransferProgress&)> cancelled;
    } cases[] = {
        {"mail", [&](const TransferProgress& p) { return sendMail(mail, simpleMessage(), p).cancelled; }},
        {"ftp upload",
         [&](const TransferProgress& p) {
             return ftpUpload(ftp, {"TAVO"}, "Project_A.xml", source, p).failure == FtpResult::Failure::Cancelled;
         }},
        {"ftp list",
         [&](const TransferProgress& p) {
             QStringList names;
             return ftpList(ftp, {"TAVO"}, "*.xml", names, p).failure == FtpResult::Failure::Cancelled;
         }},
        {"http",
         [&](const TransferProgress& p) {
             HttpOptions o = http;
             o.progress = p;
             return httpGet(url, o).failure == HttpReply::Failure::Cancelled;
         }},
    };
    for (const auto& c : cases) {
        Stopper stop(300);
        EXPECT_TRUE(c.cancelled(stop.function())) << c.name;
        EXPECT_LT(stop.clock.elapsed(), 1500) << c.name;  // the time-outs are 2 s
        EXPECT_GE(stop.calls, 3) << c.name;
        EXPECT_LT(stop.asked.longestGapMs(), 500) << c.name;
    }
}

TEST(Waiting, AStoppedUploadLeavesNoPartOfTheFileUnderItsName)
{
    QTemporaryDir server, local;
    test::LocalServer ftpServer{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftpServer.port(), 0) << ftpServer.errors().toStdString();
    FtpAccount a;
    a.host = "127.0.0.1";
    a.port = ftpServer.port();
    a.username = "field";
    a.password = "s3cret";
    a.connectTimeoutMs = 5000;
    a.transferTimeoutMs = 60000;
    const QString first = local.filePath("first.xml"), big = local.filePath("big.xml");
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<project>whole</project>");
        QFile g(big);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) g.write(block);
    }
    const QString onServer = server.filePath("TAVO/Projects/Project_A.xml");
    ASSERT_TRUE(ftpUpload(a, {"..", "TAVO", "Projects"}, "Project_A.xml", first));
    QFile whole(onServer);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), "<project>whole</project>");
    whole.close();
    // Only the file itself is there: its temporary name went with the rename.
    EXPECT_EQ(QDir(server.filePath("TAVO/Projects")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Project_A.xml"});

    // A second upload stopped once bytes flow: the server keeps the whole
    // first file under the name, never a part of the second.
    const FtpResult r = ftpUpload(a, {"..", "TAVO", "Projects"}, "Project_A.xml", big,
                                  [](qint64 done, qint64) { return done < (4 << 20); });
    EXPECT_EQ(r.failure, FtpResult::Failure::Cancelled);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server sees the connection drop
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), "<project>whole</project>");
}

TEST(Waiting, AMessageStoppedWhileTheServerConfirmsItIsNotToldAsNotSent)
{
    // The server has the whole message and never confirms it.
    test::LocalServer mute{"mute_smtp_server.py", {}};
    ASSERT_NE(mute.port(), 0) << mute.errors().toStdString();
    SmtpAccount mail;
    mail.host = "127.0.0.1";
    mail.port = mute.port();
    mail.connectTimeoutMs = 2000;
    mail.transferTimeoutMs = 8000;

    // The window is asked all along the wait, so its Cancel takes effect
    // within about a second; what was stopped may have been sent.
    // (The library asks about once a second while it waits; a wait that
    // never asked would end only at the 8 s time-out.)
    Stopper stop(1500);
    const SendResult r = sendMail(mail, simpleMessage(), stop.function());
    EXPECT_LT(stop.clock.elapsed(), 7000);
    EXPECT_GE(stop.calls, 3);
    EXPECT_LT(stop.asked.longestGapMs(), 2500);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.error, QString("Stopped after the whole message had gone to the mail server at 127.0.0.1:%1, before "
                               "the server confirmed it: the message may have been sent.")
                           .arg(mute.port()));
}

TEST(Waiting, AnUploadStoppedWhileTheServerConfirmsItIsNotToldAsNotSent)
{
    // The server renames the complete file to its name and never says so.
    QTemporaryDir server, local;
    test::LocalServer mute{"../app/ftp_server.py", {server.path(), "field", "s3cret", "mute"}};
    ASSERT_NE(mute.port(), 0) << mute.errors().toStdString();
    FtpAccount a;
    a.host = "127.0.0.1";
    a.port = mute.port();
    a.username = "field";
    a.password = "s3cret";
    a.connectTimeoutMs = 8000;
    a.transferTimeoutMs = 30000;
    const QString source = local.filePath("Project_A.xml");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<project/>");
    }

    // What the server holds is looked at after the stop: the file under its
    // name and no part file, so the upload is told as done.
    Stopper stop(1500);
    const FtpResult r = ftpUpload(a, {"TAVO"}, "Project_A.xml", source, stop.function());
    EXPECT_LT(stop.clock.elapsed(), 7000);  // the time-outs are 8 s and more
    EXPECT_LT(stop.asked.longestGapMs(), 2500);
    EXPECT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(QDir(server.filePath("TAVO")).entryList(QDir::Files | QDir::Hidden), QStringList{"Project_A.xml"});
}

// An upload cancelled while its bytes flow takes its part file with it where
// the server lets it, and says that it was left where not.
TEST(Waiting, ACancelledUploadRemovesItsPartFileOrSaysItWasLeft)
{
    struct Case {
        const char* mode;
        bool partLeft;
        QString text;  // the start of the result's text
    } cases[] = {
        {"", false, "Upload of Big.xml was cancelled: the FTP server at 127.0.0.1:%1 holds nothing of it."},
        {"nodelete", true, "Upload of Big.xml was cancelled. Its part file \"Big.xml.part\" was left on the FTP "
                           "server at 127.0.0.1:%1: the server refused to delete it."},
    };
    QTemporaryDir local;
    const QString big = local.filePath("big.xml");
    {
        QFile g(big);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) g.write(block);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir server;
        QStringList args{server.path(), "field", "s3cret"};
        if (*c.mode) args << c.mode;
        test::LocalServer ftpServer{"../app/ftp_server.py", args};
        ASSERT_NE(ftpServer.port(), 0) << ftpServer.errors().toStdString();
        FtpAccount a;
        a.host = "127.0.0.1";
        a.port = ftpServer.port();
        a.username = "field";
        a.password = "s3cret";
        a.connectTimeoutMs = 5000;
        a.transferTimeoutMs = 60000;
        QElapsedTimer clock;
        clock.start();
        const FtpResult r = ftpUpload(a, {"Projects"}, "Big.xml", big, [](qint64 done, qint64) { return done < (4 << 20); });
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(r.failure, FtpResult::Failure::Cancelled);
        EXPECT_EQ(r.partLeft, c.partLeft);
        EXPECT_EQ(r.error, c.text.arg(ftpServer.port()));
        const QStringList held = QDir(server.filePath("Projects")).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(held, c.partLeft ? QStringList{"Big.xml.part"} : QStringList());
    }
}
