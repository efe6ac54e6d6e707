// The FTP layer against a real FTP server on 127.0.0.1.

#include "platform/net/Ftp.h"

#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavo {
namespace {

using net::FtpAccount;
using net::FtpResult;
using Failure = FtpResult::Failure;

// Missing parent folders are made first. A failed open is a fatal failure that ends only this
// helper, so the test goes on and fails at its later checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file reads as empty, so it compares unequal to any non-empty expected
// content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are built in declaration order, so server already exists when ftp takes server.path() as
// its login folder for the user field with password s3cret.
class FtpTest : public ::testing::Test {
protected:
    QTemporaryDir server;  // the account's login folder
    QTemporaryDir local;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    const QStringList projects{"..", "TAVO", "Projects"};

    // A different password lets a test provoke a refused login.
    FtpAccount account(const QString& password = "s3cret") const
    {
        FtpAccount a;
        a.host = "127.0.0.1";
        a.port = ftp.port();
        a.username = "field";
        a.password = password;
        a.connectTimeoutMs = 5000;
        a.transferTimeoutMs = 20000;
        return a;
    }
    // Port 0 means the local server did not start, and its error output is shown.
    void SetUp() override { ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString(); }
};

TEST_F(FtpTest, UploadListDownloadDeleteRoundTrip)
{
    // Bytes that a text-mode transfer would change, and more than one buffer.
    QByteArray payload;
    // For example, i = 0 gives '\n', i = 7 gives '\r' and i = 1 gives 'b', so both line-end bytes
    // are spread through all 300000 bytes.
    for (int i = 0; i < 300000; ++i) payload += char(i % 251 == 0 ? '\n' : (i % 7 == 0 ? '\r' : 'a' + i % 26));
    const QString source = local.filePath("out.xml");
    writeFile(source, payload);

    // The folders are made on the first upload; ".." at the top stays there.
    ASSERT_TRUE(net::ftpUpload(account(), projects, "Project_A.xml", source)) ;
    EXPECT_EQ(readFile(server.filePath("TAVO/Projects/Project_A.xml")), payload);
    writeFile(server.filePath("TAVO/Projects/5_Project_b.XML"), "x");
    writeFile(server.filePath("TAVO/Projects/notes.txt"), "x");
    QDir().mkpath(server.filePath("TAVO/Projects/Personnel"));

    QStringList names;
    ASSERT_TRUE(net::ftpList(account(), projects, "*.xml", names));
    EXPECT_EQ(names, QStringList{"Project_A.xml"});  // the pattern is case-sensitive
    // The pattern * returns the folder and the .txt file too, as well as the upper-case .XML that
    // the pattern before it left out.
    ASSERT_TRUE(net::ftpList(account(), projects, "*", names));
    // The list is sorted because the order of the server's listing is not relied on.
    names.sort();
    EXPECT_EQ(names, QStringList({"5_Project_b.XML", "Personnel", "Project_A.xml", "notes.txt"}));

    bool exists = false;
    ASSERT_TRUE(net::ftpExists(account(), projects, "Project_A.xml", exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(net::ftpExists(account(), projects, "Project_Z.xml", exists));
    EXPECT_FALSE(exists);

    const QString copy = local.filePath("in/copy.xml");
    QDir().mkpath(local.filePath("in"));
    ASSERT_TRUE(net::ftpDownload(account(), projects, "Project_A.xml", copy));
    EXPECT_EQ(readFile(copy), payload);
    // Hidden files included, only the target is in the folder, so the download leaves no partial
    // file beside it.
    EXPECT_EQ(QDir(local.filePath("in")).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.xml"});

    ASSERT_TRUE(net::ftpDelete(account(), projects, "Project_A.xml"));
    EXPECT_FALSE(QFile::exists(server.filePath("TAVO/Projects/Project_A.xml")));
    // Deleting a file that is already gone is a NotFound failure, not a success.
    const FtpResult again = net::ftpDelete(account(), projects, "Project_A.xml");
    EXPECT_EQ(again.failure, Failure::NotFound);
}

TEST_F(FtpTest, FailuresAreToldAndLeaveNothingBehind)
{
    const QString source = local.filePath("out.xml");
    writeFile(source, "<project/>");

    // A refused login: told as such, without the password.
    const FtpResult login = net::ftpUpload(account("wrong-pass"), projects, "Project_A.xml", source);
    EXPECT_EQ(login.failure, Failure::Login);
    EXPECT_FALSE(login.error.contains("wrong-pass"));
    EXPECT_FALSE(QFile::exists(server.filePath("TAVO/Projects/Project_A.xml")));

    // Nobody listening.
    FtpAccount closed = account();
    closed.port = test::closedPort();
    EXPECT_EQ(net::ftpUpload(closed, projects, "Project_A.xml", source).failure, Failure::Connect);
    // names starts out non-empty, to show that a failed list clears it.
    QStringList names{"stale"};
    EXPECT_EQ(net::ftpList(closed, projects, "*.xml", names).failure, Failure::Connect);
    EXPECT_TRUE(names.isEmpty());

    // A missing file or folder.
    const QString target = local.filePath("in.xml");
    EXPECT_EQ(net::ftpDownload(account(), projects, "Missing.xml", target).failure, Failure::NotFound);
    EXPECT_FALSE(QFile::exists(target));
    // No hidden file whose name starts with .in.xml is left from the failed download.
    EXPECT_TRUE(QDir(local.path()).entryList({".in.xml*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(net::ftpList(account(), {"..", "TAVO", "Nowhere"}, "*", names).failure, Failure::NotFound);

    // A download stopped by its caller leaves no file.
    writeFile(server.filePath("TAVO/Projects/Big.xml"), QByteArray(2 << 20, 'x'));
    // The progress function returns true only while no bytes have arrived, so the download is
    // stopped at its first report that has data.
    const FtpResult stopped =
        net::ftpDownload(account(), projects, "Big.xml", target, [](qint64 done, qint64) { return done == 0; });
    EXPECT_EQ(stopped.failure, Failure::Cancelled);
    EXPECT_FALSE(QFile::exists(target));

    // TLS asked for and the server offers none: refused, never sent in plain.
    FtpAccount tls = account();
    tls.useTLS = true;
    EXPECT_FALSE(net::ftpUpload(tls, projects, "Plain.xml", source));
    EXPECT_FALSE(QFile::exists(server.filePath("TAVO/Projects/Plain.xml")));

    // A local file that cannot be read.
    EXPECT_EQ(net::ftpUpload(account(), projects, "A.xml", local.filePath("none.xml")).failure, Failure::Local);
}

// A file exported again replaces the one before, also on a server that
// refuses to rename onto a file that exists; no ".part" file is left.
TEST(FtpUploadAgain, ReplacesTheFileAlsoWhereARenameCannotOverwrite)
{
    // The empty mode runs the server as it is. "keep" is passed as an extra server argument for
    // the case described above, where a rename cannot overwrite an existing file.
    for (const QString mode : {"", "keep"}) {
        SCOPED_TRACE(mode.toStdString());
        QTemporaryDir server, local;
        QStringList args{server.path(), "field", "s3cret"};
        if (!mode.isEmpty()) args << mode;
        test::LocalServer ftp{"../app/ftp_server.py", args};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        FtpAccount a;
        a.host = "127.0.0.1";
        a.port = ftp.port();
        a.username = "field";
        a.password = "s3cret";
        a.connectTimeoutMs = 5000;
        const QString source = local.filePath("out.xml");
        const QString stored = server.filePath("TAVO/Projects/Project_A.xml");
        // The second content is longer and the third shorter than the one before, so a leftover
        // tail or a file that was not replaced would fail the comparison.
        for (const QByteArray content : {QByteArray("<first/>"), QByteArray("<second, longer/>"), QByteArray("<3/>")}) {
            writeFile(source, content);
            const FtpResult r = net::ftpUpload(a, {"..", "TAVO", "Projects"}, "Project_A.xml", source);
            ASSERT_TRUE(r) << r.error.toStdString();
            EXPECT_EQ(readFile(stored), content);
        }
        // Hidden files included, the folder holds only the stored file, so no .part or other
        // temporary file remains.
        EXPECT_EQ(QDir(server.filePath("TAVO/Projects")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Project_A.xml"});
    }
}

TEST_F(FtpTest, OutsideNamesAreRefusedBeforeAnythingIsSent)
{
    const QString source = local.filePath("out.xml");
    writeFile(source, "<project/>");
    // Each case is a folder list and a name. They cover names that lead out of the folder or
    // contain a separator, an empty name, a line break that would start a second FTP command, a
    // slash or line break inside a folder, and an empty or "." folder.
    const struct {
        QStringList folder;
        QString name;
    } cases[] = {
        {{"TAVO"}, "../escape.xml"}, {{"TAVO"}, ".."},         {{"TAVO"}, "a/b.xml"},   {{"TAVO"}, "a\\b.xml"},
        {{"TAVO"}, "x\r\nDELE y"},   {{"TAVO"}, ""},           {{"TAVO/x"}, "a.xml"},   {{"TA\nVO"}, "a.xml"},
        {{""}, "a.xml"},             {{"."}, "a.xml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::ftpUpload(account(), c.folder, c.name, source).failure, Failure::Refused)
            << c.folder.join('|').toStdString() << " " << c.name.toStdString();
        // The same names are refused for deletion too.
        EXPECT_EQ(net::ftpDelete(account(), c.folder, c.name).failure, Failure::Refused);
    }
    FtpAccount noHost = account();
    noHost.host = "";
    EXPECT_EQ(net::ftpUpload(noHost, projects, "a.xml", source).failure, Failure::Refused);
    // A host with a path part is refused, just as an empty one is.
    noHost.host = "127.0.0.1/evil";
    EXPECT_EQ(net::ftpUpload(noHost, projects, "a.xml", source).failure, Failure::Refused);
    // No refused call created anything on the server, not even the folders.
    EXPECT_EQ(QDir(server.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace tavo
