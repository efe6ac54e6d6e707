// What an export or a send killed part-way leaves goes at the next export
// or start, found through its mark; nothing else is touched.

#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"

#include "app/Settings.h"
#include "exchange/IncomingJournal.h"
#include "platform/fs/KeptFiles.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {
namespace {

struct FolderFile {
    const char* name;
    QByteArray content;
};

const QByteArray kPartial = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><ProjectID>P1</Proj";

// Files of the user's that have the names and contents an export's
// temporaries once had: none of them is the program's.
const FolderFile kFolder[] = {
    {".P1.xml.UzbonM", ""},
    {".P1.xml.UzbonM.11G07D", kPartial},
    {".Sample_1_4.xml.a1B2c3", kPartial + "ect>\n"},
    {".notes.xml.backup", "<?xml version=\"1.0\"?><notes/>"},
    {".report.xml.old001", ""},
    {"P2.xml", "<?xml version=\"1.0\"?><old/>"},
};

TEST(ExportLeftovers, AnExportRemovesOnlyTheTemporaryThatAKilledExportMade)
{
    QTemporaryDir office, dir;
    test::TempHome home;
    for (const FolderFile& f : kFolder) {
        QFile file(office.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
    }
    db::Connection project;
    project.open(test::makeDatabase(dir, db::SchemaKind::Project));
    TAVO_Project header;
    header.ProjectID = "P1";
    header.ProjectName = "North Pit";
    const QString target = office.filePath("P1.xml");

    // An export killed while it writes leaves its temporary beside the target.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        saveStreamedExchangeFile(target, [](int fd) {
            (void)!::write(fd, kPartial.constData(), size_t(kPartial.size()));
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    QStringList all = QDir(office.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(all.size(), int(std::size(kFolder)) + 1);

    // The next export removes that one, and nothing of the user's.
    ASSERT_TRUE(ExportProject(project, header, target, ProjectExporter{1, 0}));
    for (const FolderFile& f : kFolder) EXPECT_TRUE(QFileInfo::exists(office.filePath(f.name))) << f.name;
    all = QDir(office.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(all.size(), int(std::size(kFolder)) + 1) << all.join(", ").toStdString();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("North Pit"));
    EXPECT_EQ(removeExportLeftovers(), 0);
}

// A start removes the local copy of a send that was killed part-way, found
// through that send's own mark, and nothing else in the Other folder: files
// that the user keeps there stay, whatever their names and contents (copies
// of a real export among them).
TEST(ExportLeftovers, AStartRemovesOnlyTheCopiesOfKilledSends)
{
    QTemporaryDir store, dir, ftpRoot;
    test::TempHome home;
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    SPrefs prefs;
    prefs.Datastore = store.path();
    prefs.ServiceEmail = "office@example.com";
    prefs.IncomingUsername = "field@example.com";
    prefs.SmtpHost = "127.0.0.1";
    prefs.SmtpPort = test::closedPort();
    prefs.FTPServer = "127.0.0.1";
    prefs.FTPPort = ftp.port();
    prefs.FTPUsername = "field";
    prefs.FTPPassword = "s3cret";
    db::Connection project;
    project.open(test::makeDatabase(dir, db::SchemaKind::Project));
    const auto header = [](const char* id) {
        TAVO_Project h;
        h.ProjectID = id;
        h.ProjectName = "North Pit";
        return h;
    };

    // The user's own files, put there while no send had ever run.
    const QString other = store.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(ExportProject(project, header("Keep"), other + "/Project_Keep.xml", ProjectExporter{1, 0}));
    ASSERT_TRUE(QFile::copy(other + "/Project_Keep.xml", other + "/Project_P-9 backup.xml"));
    const FolderFile mine[] = {
        {"Sample_mine.xml", kPartial + "ect>\n"},
        {"Station_empty.xml", ""},
        {"Project_P1.xml.bak", kPartial},
        {"Project_P1.xml", "the user's own copy"},  // the name a send travels under
    };
    for (const FolderFile& f : mine) {
        QFile file(QDir(other).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
    }
    const QStringList before = QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(removeSendLeftovers(store.path()), 0);
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);

    // Sends killed while their files travel (a process of their own, ended
    // with SIGKILL from the transfer's progress).
    for (const char* id : {"P1", "P2"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SendProject(project, header(id), ProjectExporter{1, 0}, prefs, Delivery::Ftp, [](qint64, qint64) {
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // Each killed send left its copy in a folder of its own in ".sends";
    // the user's files in Other are as they were.
    const QString marks = store.filePath(".sends");
    const auto copies = [&] { return QDir(marks).entryList({"*.d"}, QDir::Dirs | QDir::Hidden).size(); };
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    EXPECT_EQ(removeSendLeftovers(store.path()), 2);
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    EXPECT_EQ(removeSendLeftovers(store.path()), 0);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// An export over a file of the user's keeps that file's mode; a new file is
// private.
TEST(ExportLeftovers, AReplacedFileOfTheUsersKeepsItsMode)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString mine = dir.filePath("P1.xml");
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0644), 0);
    const auto write = [](int fd) { return ::write(fd, "<x/>\n", 5) == 5; };
    ASSERT_TRUE(saveStreamedExchangeFile(mine, write));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_TRUE(saveStreamedExchangeFile(dir.filePath("P2.xml"), write));
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("P2.xml")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace tavo
