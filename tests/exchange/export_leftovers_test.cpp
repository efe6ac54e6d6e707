// What an export killed part-way leaves beside its file goes at the next
// export into that folder; nothing else there is touched.

#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"

#include "app/Settings.h"
#include "exchange/IncomingJournal.h"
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
#include <unistd.h>

namespace tavo {
namespace {

struct FolderFile {
    const char* name;
    QByteArray content;
    bool leftover;  // removed by the next export
};

const QByteArray kPartial = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><ProjectID>P1</Proj";

const FolderFile kFolder[] = {
    // A killed export: its reserved name (empty) and the file it wrote.
    {".P1.xml.UzbonM", "", true},
    {".P1.xml.UzbonM.11G07D", kPartial, true},
    // Killed between the two renames: the reserved name holds the whole file.
    {".Sample_1_4.xml.a1B2c3", kPartial + "ect>\n", true},
    // Of another export whose reserved name is already gone.
    {".Old.XML.zzzzzz.000000", kPartial, true},
    // Not ours: other names, or contents no export writes.
    {"P1.xml", "<?xml version=\"1.0\"?><old/>", false},
    {".bashrc.backup", "", false},
    {".notes.xml.Backup", "my notes", false},
    {".P1.xml.Uzbon", "", false},
    {".P1.xml.UzbonM.11G07", kPartial, false},
    {".P1.xml.UzbonM~", "", false},
    {"P2.xml.UzbonM", "", false},
    {".P1.txt.UzbonM", "", false},
};

TEST(ExportLeftovers, TheNextExportIntoTheFolderRemovesOnlyWhatKilledExportsLeft)
{
    QTemporaryDir office, dir;
    for (const FolderFile& f : kFolder) {
        QFile file(office.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
    }
    // An export of another program under way into the same folder holds its
    // reserved name: its files stay.
    for (const auto& [name, content] : {std::pair{".P3.xml.Busy01", QByteArray()}, std::pair{".P3.xml.Busy01.Write1", kPartial}}) {
        QFile file(office.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const int busy = ::open(QFile::encodeName(office.filePath(".P3.xml.Busy01")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    db::Connection project;
    project.open(test::makeDatabase(dir, db::SchemaKind::Project));
    TAVO_Project header;
    header.ProjectID = "P1";
    header.ProjectName = "North Pit";
    const QString target = office.filePath("P1.xml");
    ASSERT_TRUE(ExportProject(project, header, target));

    for (const FolderFile& f : kFolder) {
        if (QString(f.name) == "P1.xml") continue;  // the export's own file
        EXPECT_NE(QFileInfo::exists(office.filePath(f.name)), f.leftover) << f.name;
    }
    EXPECT_TRUE(QFileInfo::exists(office.filePath(".P3.xml.Busy01")));
    EXPECT_TRUE(QFileInfo::exists(office.filePath(".P3.xml.Busy01.Write1")));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("North Pit"));

    // Once that export has ended, its files are leftovers too.
    ::close(busy);
    EXPECT_EQ(removeExportLeftovers(office.path()), 2);
    EXPECT_EQ(QDir(office.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.P3")).size(),
              0);
}

// A start removes the local copy of a send that was killed part-way, found
// through that send's own mark, and nothing else in the Other folder: files
// that the user keeps there stay, whatever their names and contents (copies
// of a real export among them), as does the copy of a send under way.
TEST(ExportLeftovers, AStartRemovesOnlyTheCopiesOfKilledSends)
{
    QTemporaryDir store, dir, ftpRoot;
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
    ASSERT_TRUE(ExportProject(project, header("Keep"), other + "/Project_Keep.xml"));
    ASSERT_TRUE(QFile::copy(other + "/Project_Keep.xml", other + "/Project_P-9 backup.xml"));
    const FolderFile mine[] = {
        {"Sample_mine.xml", kPartial + "ect>\n", false},
        {"Station_empty.xml", "", false},
        {"Project_P1.xml.bak", kPartial, false},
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
            SendProject(project, header(id), prefs, Delivery::Ftp, [](qint64, qint64) {
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_TRUE(QFileInfo::exists(other + "/Project_" + id + ".xml"));
    }
    // The user replaced one killed send's copy with a file of their own.
    {
        QFile file(other + "/Project_P2.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kPartial + "ect>\n<!-- mine -->\n");
    }
    // A send under way (of another program on the same data store) holds its mark.
    const QString marks = store.filePath(".sends");
    const QString busyMark = marks + "/busy01.send";
    {
        QFile file(busyMark);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"file\": \"Project_P3.xml\", \"sha256\": \"" + contentChecksum(kPartial).toLatin1() + "\"}");
        QFile copy(other + "/Project_P3.xml");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(kPartial);
    }
    const int busy = ::open(QFile::encodeName(busyMark).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(removeSendLeftovers(store.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(other + "/Project_P1.xml"));
    EXPECT_TRUE(QFileInfo::exists(other + "/Project_P2.xml"));
    EXPECT_TRUE(QFileInfo::exists(other + "/Project_P3.xml"));
    for (const QString& name : before) EXPECT_TRUE(QFileInfo::exists(other + "/" + name)) << name.toStdString();
    EXPECT_EQ(QDir(marks).entryList(QDir::Files | QDir::Hidden), QStringList({"busy01.send"}));
    // Once that send has ended, its copy goes too.
    ::close(busy);
    EXPECT_EQ(removeSendLeftovers(store.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(other + "/Project_P3.xml"));
    EXPECT_EQ(removeSendLeftovers(store.path()), 0);
}

}  // namespace
}  // namespace tavo
