// A project created or exported onto a disk that fills up: the user is told
// that the disk holding the folder is full, never "Unknown error", and
// nothing half-made stays behind. The disk is a small file system of the
// test's own, mounted in a child process that has a mount namespace of its
// own; where the system allows none the test is skipped.

#include "workspace/ProjectFiles.h"

#include "app/Installation.h"
#include "app/VeskMessage.h"
#include "documents/PageSet.h"
#include "exchange/ProjectExchange.h"
#include "platform/db/Schema.h"
#include "platform/fs/KeptFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>

namespace tavo {
namespace {

constexpr int kNoSmallDisk = 77;

bool writeText(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return ok;
}

// A mount namespace of this process's own, with a small file system at
// folder; false when the system allows none.
bool mountSmallDisk(const QString& folder)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // An ordinary user gets one inside a user namespace.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", QString("0 %1 1").arg(uid).toUtf8().constData()) ||
            !writeText("/proc/self/gid_map", QString("0 %1 1").arg(gid).toUtf8().constData()))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=2m") == 0;
}

// Fills the disk of folder up to a few KB.
void fillUp(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + "/filler");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.constData(), size_t(block.size())) == block.size()) size += block.size();
    ::ftruncate(fd, size > 8192 ? size - 8192 : 0);
    ::close(fd);
}

// What work tells, run in a child process on a small disk at folder; nullopt
// when the system allows no such disk.
std::optional<QString> onSmallDisk(const QString& folder, const std::function<QString()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!mountSmallDisk(folder)) _exit(kNoSmallDisk);
        const QByteArray told = work().toUtf8();
        const bool sent = ::write(pipeFds[1], told.constData(), size_t(told.size())) == told.size();
        _exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSmallDisk) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return QString::fromUtf8(told);
}

TAVO_Project northPit()
{
    TAVO_Project h;
    h.ProjectID = "P1";
    h.ProjectName = "North Pit";
    h.Status = "Active";
    return h;
}

TEST(FullDisk, ACreatedOrExportedProjectOnAFullDiskIsToldAsSuchAndLeavesNothingBehind)
{
    QTemporaryDir disk, office;
    const QString source = test::makeDatabase(office, db::SchemaKind::Project, "source.db");
    const struct {
        const char* what;
        QString fullFolder;  // the folder the message names
        std::function<QString()> work;
    } cases[] = {
        {"a new project", disk.filePath("Database/Projects"),
         [&] {
             const QString database = disk.filePath("Database");
             QDir().mkpath(database + "/Projects");
             db::createDatabase(database + "/tavo_field.db", db::SchemaKind::Main);
             db::createDatabase(database + "/" + kBlankProjectFile, db::SchemaKind::Project);
             db::Connection main;
             main.open(database + "/tavo_field.db");
             fillUp(disk.path());
             const ProjectFileResult r = CreateProjectDatabase(main, database, northPit());
             const auto rows = std::get<std::int64_t>(*main.scalar("SELECT count(*) FROM Projects"));
             return r.Error + "\n|rows " + QString::number(rows) + "|left " +
                    QDir(database + "/Projects").entryList(QDir::Files | QDir::Hidden).join(",");
         }},
        {"an exported project", disk.path(),
         [&] {
             db::Connection project;
             project.open(source);
             test::fillTable(project, "TA_Sample", 200, "P1");
             fillUp(disk.path());
             const ExchangeResult r = ExportProject(project, northPit(), disk.filePath("P1.xml"), ProjectExporter{1, 0});
             return r.text + "\n|rows 0|left " +
                    QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter("P1").join(",");
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto told = onSmallDisk(disk.path(), k.work);
        if (!told) GTEST_SKIP() << "this system mounts no small file system for a test";
        EXPECT_TRUE(told->contains("The disk holding " + k.fullFolder + " is full.")) << told->toStdString();
        EXPECT_FALSE(told->contains("Unknown error")) << told->toStdString();
        EXPECT_TRUE(told->endsWith("|rows 0|left ")) << told->toStdString();
    }
}

// A write over two databases whose files lie on two disks, one of them
// full: the message names the folder on the disk that is full, whichever of
// the two it is.
TEST(FullDisk, AWriteOverTwoDatabasesNamesTheFolderOfTheFullDisk)
{
    for (const bool projectFull : {true, false}) {
        SCOPED_TRACE(projectFull ? "the project's disk full" : "the main database's disk full");
        QTemporaryDir top;
        const QString mainFolder = top.filePath("Database"), projectFolder = top.filePath("Projects");
        QDir().mkpath(mainFolder);
        QDir().mkpath(projectFolder);
        const QString full = projectFull ? projectFolder : mainFolder;
        const auto told = onSmallDisk(full, [&] {
            const QString mainPath = mainFolder + "/tavo_field.db", projectPath = projectFolder + "/P1_PN_North.db";
            db::createDatabase(mainPath, db::SchemaKind::Main);
            db::createDatabase(projectPath, db::SchemaKind::Project);
            db::Connection main, project;
            main.open(mainPath);
            project.open(projectPath);
            for (db::Connection* c : {&main, &project}) c->execScript("CREATE TABLE Filler (B BLOB)");
            fillUp(full);
            try {
                db::JointTransaction tx(main, {&project});
                for (db::Connection* c : {&main, &project})
                    c->execute("INSERT INTO " + c->qualified("Filler") + " (B) VALUES (zeroblob(262144))");
                tx.commit();
            } catch (const db::DbError& e) {
                const QString told = writeFailureText("SaveSample()", e);
                return told.isEmpty() ? QString("not told: %1 (%2, %3)").arg(e.what()).arg(e.code()).arg(e.file())
                                      : told;
            }
            return QString("written");
        });
        if (!told) GTEST_SKIP() << "this system mounts no small file system for a test";
        EXPECT_TRUE(told->startsWith("The disk holding " + full + " is full.")) << told->toStdString();
    }
}

// A write that fails for a full disk names the user's file and the cause,
// once, and never the hidden temporary it was written through.
TEST(FullDisk, AFailedWriteNamesTheUsersFileAndItsCauseNeverATemporary)
{
    QTemporaryDir disk;
    test::TempHome home;
    const QByteArray large(1 << 20, 'x');
    const struct {
        const char* what;
        const char* file;
        std::function<QString()> work;
    } cases[] = {
        {"a page of a saved set", "lab1.docx",
         [&] {
             fillUp(disk.path());
             documents::PageSetWriter set({disk.filePath("lab.docx"), disk.filePath("lab1.docx")}, {});
             QString error;
             if (!set.writePage(0, "small", &error)) return "the first page failed: " + error;
             set.writePage(1, large, &error);
             return documents::nothingSavedText(disk.filePath("lab.docx"), error);
         }},
        {"the settings", "Settings.ini",
         [&] {
             fillUp(disk.path());
             QString why;
             KeptFolder::at(disk.path(), false).write("Settings.ini", large, &why);
             return why;
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto told = onSmallDisk(disk.path(), k.work);
        if (!told) GTEST_SKIP() << "this system mounts no small file system for a test";
        EXPECT_TRUE(told->contains(disk.filePath(k.file) + " cannot be written: No space left on device."))
            << told->toStdString();
        EXPECT_FALSE(told->contains("/." + QString(k.file))) << told->toStdString();
        EXPECT_FALSE(told->contains("..")) << told->toStdString();
    }
}

}  // namespace
}  // namespace tavo
