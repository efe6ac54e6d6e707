// One program per settings folder: a second one is told and ends.

#include "app/SingleInstance.h"
#include "support/OtherProgram.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/stat.h>


#include <sys/wait.h>
#include <unistd.h>

using namespace tavo;

namespace {

// The claim a second program would make, run in a child process: its exit
// code is 0 when it got the folder, 1 when it was refused with a message.
int claimInAnotherProcess(const QString& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        QString message;
        const auto lock = InstanceLock::claim(folder, &message);
        _exit(lock ? 0 : (message.contains("already running") ? 1 : 2));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A link in the lock file's place, to a file of the user's elsewhere.
void linkToAFileOfTheUsers(const QString&, const QString& lock, const QString& elsewhere)
{
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's text\n");
    f.close();
    ASSERT_TRUE(QFile::link(elsewhere, lock));
}

TEST(SingleInstance, ASecondProgramOnTheSameSettingsIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir home;
    const QString folder = home.filePath("VESK/TAVO-Rurir");
    QString message;
    auto first = InstanceLock::claim(folder, &message);
    ASSERT_TRUE(first);
    EXPECT_TRUE(message.isEmpty());

    EXPECT_EQ(claimInAnotherProcess(folder), 1);
    QString second;
    EXPECT_FALSE(InstanceLock::claim(folder, &second));
    EXPECT_TRUE(second.contains(folder)) << second.toStdString();

    // Another settings folder is another installation.
    EXPECT_EQ(claimInAnotherProcess(home.filePath("other")), 0);

    first.reset();
    EXPECT_EQ(claimInAnotherProcess(folder), 0);
    // A program that ended without releasing (the child above) leaves no
    // lasting lock.
    EXPECT_TRUE(InstanceLock::claim(folder, nullptr));
}

// "Already running" only while a living program holds the settings lock,
// as the system tells through the lock itself; a lock that cannot be taken
// is told with its cause, and what stands in its place is never followed.
TEST(SingleInstance, OnlyALivingProgramIsAlreadyRunningAndALockNotTakenIsToldWithItsCause)
{
    const struct {
        const char* what;
        std::function<void(const QString& folder, const QString& lock, const QString& elsewhere)> make;
        bool claimed;
        const char* told;  // part of the refusal
    } cases[] = {
        {"left by a program that was killed, in a folder that is now read-only",
         [](const QString&, const QString& lock, const QString&) {
             QFile f(lock);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("16799\nTAVO Rurir\nfieldhost\n");
         },
         true, ""},
        {"a folder", [](const QString&, const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkpath(lock)); },
         false, "Is a directory"},
        {"a link to a file elsewhere",
         linkToAFileOfTheUsers,
         false, "a link is in its place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString folder = home.filePath("VESK/TAVO-Rurir");
        const QString lock = folder + "/TAVO-Rurir.lock", elsewhere = home.filePath("elsewhere.txt");
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make(folder, lock, elsewhere);
        test::Unwritable readOnly(folder);
        if (c.claimed) ASSERT_TRUE(readOnly.made());
        QString message;
        auto held = InstanceLock::claim(folder, &message);
        EXPECT_EQ(bool(held), c.claimed) << message.toStdString();
        if (c.claimed) {
            // Held now, as a second program is told.
            EXPECT_EQ(claimInAnotherProcess(folder), 1);
        } else {
            EXPECT_FALSE(message.contains("already running")) << message.toStdString();
            EXPECT_TRUE(message.contains(lock)) << message.toStdString();
            EXPECT_TRUE(message.contains(c.told)) << message.toStdString();
            EXPECT_FALSE(message.contains("process 0")) << message.toStdString();
        }
        readOnly.release();
        QFile after(elsewhere);
        if (after.exists()) {
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), "the user's text\n");
        }
    }

    // A living holder is named by its process.
    QTemporaryDir home;
    const QString folder = home.filePath("VESK/TAVO-Rurir");
    test::OtherProgram holder([folder] { return InstanceLock::claim(folder, nullptr).release() != nullptr; });
    ASSERT_TRUE(holder.holds());
    QString message;
    EXPECT_FALSE(InstanceLock::claim(folder, &message));
    EXPECT_TRUE(message.contains("already running")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString("process %1").arg(holder.pid()))) << message.toStdString();
    holder.end();
    EXPECT_TRUE(InstanceLock::claim(folder, &message)) << message.toStdString();
}

// Going back: the earlier release claims the settings folder with Qt's lock
// file, which reads "process, program, host" and takes a lock whose process
// is gone. It is refused while this program runs, and starts once this one
// has ended, normally or killed.
TEST(SingleInstance, TheEarlierReleaseStartsOnceThisProgramHasEnded)
{
    QTemporaryDir home;
    const QString folder = home.filePath("VESK/TAVO-Rurir");
    const QString path = folder + "/" + kSettingsLockFile;
    const auto earlierStarts = [&] {
        QLockFile earlier(path);
        earlier.setStaleLockTime(0);  // as that release set it
        const bool locked = earlier.tryLock(0);
        if (locked) earlier.unlock();  // which removes the file
        return locked;
    };
    {
        auto held = InstanceLock::claim(folder, nullptr);
        ASSERT_TRUE(held);
        EXPECT_FALSE(earlierStarts());
        qint64 pid = 0;
        QString host, program;
        QLockFile read(path);
        ASSERT_TRUE(read.getLockInfo(&pid, &host, &program));
        EXPECT_EQ(pid, qint64(::getpid()));
        EXPECT_EQ(host, QSysInfo::machineHostName());
    }
    // A program that ended normally.
    const pid_t ended = fork();
    if (ended == 0) {
        { auto lock = InstanceLock::claim(folder, nullptr); }
        _exit(0);
    }
    int status = 0;
    waitpid(ended, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(earlierStarts());
    test::OtherProgram killed([folder] { return InstanceLock::claim(folder, nullptr).release() != nullptr; });
    ASSERT_TRUE(killed.holds());
    EXPECT_FALSE(earlierStarts());
    killed.end();
    EXPECT_TRUE(earlierStarts());
    // And this release starts after the earlier one.
    QLockFile earlier(path);
    earlier.setStaleLockTime(0);
    ASSERT_TRUE(earlier.tryLock(0));
    QString message;
    EXPECT_FALSE(InstanceLock::claim(folder, &message));
    EXPECT_TRUE(message.contains("already running")) << message.toStdString();
    earlier.unlock();
    EXPECT_TRUE(InstanceLock::claim(folder, &message)) << message.toStdString();
}

// Each data folder, whichever settings folder names it: the Database folder
// and the Datastore are claimed alike, each on its own.
class DataFolderClaim : public ::testing::TestWithParam<DataFolder> {
protected:
    QString word() const { return GetParam() == DataFolder::Database ? "Database folder" : "Datastore"; }
};

TEST_P(DataFolderClaim, ASecondProgramIsRefusedNamingTheFolderHostAndProcessUntilTheFirstDies)
{
    const DataFolder kind = GetParam();
    QTemporaryDir home;
    const QString folder = home.filePath("Data");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A second settings folder may reach the folder by another name.
    const QString sameByLink = home.filePath("shared");
    ASSERT_TRUE(QFile::link(folder, sameByLink));

    test::OtherProgram first(folder, kind);
    ASSERT_TRUE(first.holds());
    for (const QString& name : {folder, sameByLink}) {
        QString message;
        EXPECT_FALSE(DataFolderLock::claim(kind, name, &message));
        EXPECT_TRUE(message.contains("The " + word() + "\n  " + name)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString("process %1").arg(first.pid()))) << message.toStdString();
        EXPECT_TRUE(message.contains("host " + QSysInfo::machineHostName())) << message.toStdString();
        QString held;
        EXPECT_FALSE(holdDataFolder(kind, name, &held));
        EXPECT_EQ(held, message);
    }
    // Held as one kind, the folder is kept from other programs as the other
    // kind too: the folder's own lock covers both.
    const DataFolder other = kind == DataFolder::Database ? DataFolder::Datastore : DataFolder::Database;
    EXPECT_FALSE(DataFolderLock::claim(other, folder, nullptr));

    // Killed, it leaves no lasting lock: the folder is free at once.
    first.end();
    QString message;
    EXPECT_TRUE(holdDataFolder(kind, sameByLink, &message)) << message.toStdString();
    // Held by this program, it stays held and is no obstacle to itself, nor
    // to the same folder taken as the other kind.
    EXPECT_TRUE(holdDataFolder(kind, folder, &message));
    EXPECT_TRUE(holdDataFolder(other, folder, &message)) << message.toStdString();
    EXPECT_FALSE(test::OtherProgram(folder, kind).holds());
    EXPECT_FALSE(test::OtherProgram(folder, other).holds());
    // A folder that does not exist has nothing to protect.
    EXPECT_TRUE(holdDataFolder(kind, home.filePath("missing"), &message));
}

// The lock file is the program's own state: whatever is found in its place,
// the claim never writes through it, and a folder is never held by two
// programs.
TEST_P(DataFolderClaim, WhatIsFoundInTheLockFilesPlaceIsNeverFollowedAndNeverLetsTwoProgramsIn)
{
    const DataFolder kind = GetParam();
    struct Case {
        const char* what;
        std::function<void(const QString& folder, const QString& lock, const QString& elsewhere)> make;
        bool claimed;           // this program gets the folder
        const char* told;       // part of the refusal
    };
    const Case cases[] = {
        {"missing", [](const QString&, const QString&, const QString&) {}, true, ""},
        {"left by a program that was killed",
         [kind](const QString& folder, const QString&, const QString&) { test::OtherProgram(folder, kind).end(); },
         true, ""},
        {"a link to a file elsewhere",
         linkToAFileOfTheUsers,
         false, "a link is in its place"},
        {"a link to nothing",
         [](const QString&, const QString& lock, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere, lock));
         },
         false, "a link is in its place"},
        {"a folder", [](const QString&, const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkpath(lock)); },
         false, "Is a directory"},
        {"a named pipe",
         [](const QString&, const QString& lock, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
         },
         false, "no plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString folder = home.filePath("Data"), elsewhere = home.filePath("elsewhere.txt");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString lock = dataFolderLockPath(kind, folder);
        c.make(folder, lock, elsewhere);
        QFile before(elsewhere);
        const QByteArray was = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray("(none)");
        before.close();

        QString message;
        auto held = DataFolderLock::claim(kind, folder, &message);
        EXPECT_EQ(bool(held), c.claimed) << message.toStdString();
        if (c.claimed) {
            // The file names this process, and a second program is refused.
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().startsWith(QByteArray::number(qint64(::getpid())) + '\n'));
            EXPECT_FALSE(test::OtherProgram(folder, kind).holds());
        } else {
            EXPECT_TRUE(message.contains(lock)) << message.toStdString();
            EXPECT_TRUE(message.contains(c.told)) << message.toStdString();
            // Refused, it holds nothing: another program is not kept out by it.
            EXPECT_TRUE(test::OtherProgram(folder, DataFolder(int(kind) ^ 1)).holds());
        }
        // Nothing outside the folder was written or made.
        QFile after(elsewhere);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("(none)"), was);
    }
}

TEST_P(DataFolderClaim, ALockFileRemovedOrMadeUnwritableWhileHeldLetsNoSecondProgramIn)
{
    const DataFolder kind = GetParam();
    QTemporaryDir home;
    const QString folder = home.filePath("Data");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lock = dataFolderLockPath(kind, folder);
    {
        test::OtherProgram first(folder, kind);
        ASSERT_TRUE(first.holds());
        ASSERT_TRUE(QFile::remove(lock));
        QString message;
        EXPECT_FALSE(DataFolderLock::claim(kind, folder, &message));
        EXPECT_TRUE(message.contains("is in use by another TAVO Rurir program")) << message.toStdString();
    }
    // A lock file that cannot be written still serves: it is locked as it is.
    QFile(lock).open(QIODevice::WriteOnly);
    test::Unwritable readOnly(lock);
    ASSERT_TRUE(readOnly.made());
    {
        test::OtherProgram first(folder, kind);
        ASSERT_TRUE(first.holds());
        EXPECT_FALSE(DataFolderLock::claim(kind, folder, nullptr));
    }
    EXPECT_TRUE(DataFolderLock::claim(kind, folder, nullptr));
    readOnly.release();

    // A folder where no lock file can be made is refused, saying why.
    const QString closed = home.filePath("Closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    test::Unwritable noWrites(closed);
    ASSERT_TRUE(noWrites.made());
    QString message;
    EXPECT_FALSE(DataFolderLock::claim(kind, closed, &message));
    EXPECT_TRUE(message.contains("cannot claim the " + word())) << message.toStdString();
    EXPECT_TRUE(message.contains(dataFolderLockPath(kind, closed))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, DataFolderClaim,
                         ::testing::Values(DataFolder::Database, DataFolder::Datastore),
                         [](const auto& info) {
                             return std::string(info.param == DataFolder::Database ? "DatabaseFolder" : "Datastore");
                         });

}  // namespace
