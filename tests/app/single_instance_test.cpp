// One program per settings folder: a second one is told and ends.

#include "app/SingleInstance.h"
#include "support/OtherProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>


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

TEST(SingleInstance, ASecondProgramOnTheSameDatabaseFolderIsRefusedNamingTheFolderHostAndProcessUntilTheFirstDies)
{
    QTemporaryDir home;
    const QString database = home.filePath("Database");
    ASSERT_TRUE(QDir().mkpath(database));
    // A second settings folder may reach the folder by another name.
    const QString sameByLink = home.filePath("shared");
    ASSERT_TRUE(QFile::link(database, sameByLink));

    test::OtherProgram first(database);
    ASSERT_TRUE(first.holds());
    for (const QString& folder : {database, sameByLink}) {
        QString message;
        EXPECT_FALSE(DatabaseFolderLock::claim(folder, &message));
        EXPECT_TRUE(message.contains(folder)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString("process %1").arg(first.pid()))) << message.toStdString();
        EXPECT_TRUE(message.contains("host " + QSysInfo::machineHostName())) << message.toStdString();
        QString held;
        EXPECT_FALSE(holdDatabaseFolder(folder, &held));
        EXPECT_EQ(held, message);
    }

    // Killed, it leaves no lasting lock: the folder is free at once.
    first.end();
    QString message;
    EXPECT_TRUE(holdDatabaseFolder(sameByLink, &message)) << message.toStdString();
    // Held by this program, it stays held and is no obstacle to itself.
    EXPECT_TRUE(holdDatabaseFolder(database, &message));
    EXPECT_FALSE(test::OtherProgram(database).holds());
    // A folder that does not exist has nothing to protect.
    EXPECT_TRUE(holdDatabaseFolder(home.filePath("missing"), &message));
}

}  // namespace
