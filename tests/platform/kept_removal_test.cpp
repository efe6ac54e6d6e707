// What the program removes by identity, and who holds its locks. A file of
// the program's own is removed only while it is still the one made: a file
// that another program renames over its name at any moment (before, during
// or after the removal) is never removed, and nothing is left aside. The
// holder of a lock of the program's own (the settings' or a data folder's)
// is named by the kernel through the lock itself, on every file system the
// suite can mount, as a database's holder is.

#include "platform/fs/KeptFolder.h"
#include "platform/fs/KeptLock.h"
#include "platform/fs/KeptTemporary.h"
#include "platform/fs/OwnMark.h"
#include "support/DyingRemovals.h"
#include "support/MountedFolder.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {
namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void spin(int rounds)
{
    static volatile int sink = 0;  // a loop the compiler keeps
    for (int i = 0; i < rounds; ++i) sink = i;
}

// What stands hidden in a folder (a name the program gave to set something
// aside among them).
QStringList hiddenIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

TEST(KeptRemoval, AFileRenamedOverTheProgramsOwnAtAnyMomentIsNeverRemoved)
{
    test::TempHome home;  // the register of the removals' marks
    QTemporaryDir dir;
    const KeptFolder folder = KeptFolder::at(dir.path(), false);
    ASSERT_TRUE(folder);
    std::mt19937 random(98);
    int oursRemoved = 0, usersRemoved = 0;
    constexpr int kRounds = 4000;
    // The other program: one thread for every round, which renames its file
    // over the name when a round starts, after a delay of its own, racing
    // the removal.
    std::atomic<int> started{-1}, renamed{-1};
    std::atomic<int> theirDelay{0};
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round) {
            while (started.load() < round) {
            }
            if (started.load() >= kRounds) break;
            spin(theirDelay.load());
            ::renameat(folder.fd(), "user.tmp", folder.fd(), "own");
            renamed = round;
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        bool taken = false;
        QString problem;
        const std::optional<KeptEntry> own = folder.createNamed("own", &taken, &problem);
        ASSERT_TRUE(own) << problem.toStdString();
        const QByteArray users = "the user's notes, round " + QByteArray::number(round);
        {
            QFile user(dir.filePath("user.tmp"));
            ASSERT_TRUE(user.open(QIODevice::WriteOnly));
            user.write(users);
        }
        theirDelay = int(random() % 3000);
        const int ourDelay = int(random() % 3000);
        started = round;
        spin(ourDelay);
        const bool removed = folder.remove(*own);
        while (renamed.load() < round) {
        }
        // Whatever the order, the user's file stands under the name.
        const QByteArray now = contentOf(dir.filePath("own"));
        if (now != users) ++usersRemoved;
        if (removed) ++oursRemoved;
        EXPECT_EQ(now, users) << "round " << round << (removed ? ": the removal took the user's file" : "");
        EXPECT_EQ(hiddenIn(dir.path()), QStringList()) << "round " << round;
        QFile::remove(dir.filePath("own"));
        if (usersRemoved > 5) {
            started = kRounds;  // enough told: the other program stops
            break;
        }
    }
    other.join();
    EXPECT_EQ(usersRemoved, 0);
    // The race ran both ways: in some rounds the program's own file went
    // before the rename, in others the rename came first.
    std::cout << oursRemoved << " of " << kRounds << " rounds removed the program's file before the rename\n";
}

// A removal killed at each of its steps (before the rename aside, after
// it, before the unlink), of a file and of a working folder: the next
// settling of the marks leaves nothing hidden, removes what was the
// program's own, and the name can be made and removed again.
TEST(KeptRemoval, ARemovalKilledAtAnyStepLeavesNothingHiddenAndTheNameFree)
{
    test::TempHome home;
    const struct {
        const char* what;
        bool folder;
        test::RemovalStep step;
    } cases[] = {
        {"file, before the rename aside", false, test::RemovalStep::BeforeAside},
        {"file, after the rename aside", false, test::RemovalStep::AfterAside},
        {"file, before the unlink", false, test::RemovalStep::BeforeUnlink},
        {"folder, before the rename aside", true, test::RemovalStep::BeforeAside},
        {"folder, after the rename aside", true, test::RemovalStep::AfterAside},
        {"folder, before the unlink", true, test::RemovalStep::BeforeUnlink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const KeptFolder folder = KeptFolder::at(dir.path(), false);
        struct Work {
            const KeptFolder* folder;
            bool isFolder;
            FileIdentity identity;
        } work{&folder, c.folder, {}};
        const auto make = [&] {
            if (c.folder) {
                EXPECT_TRUE(QDir().mkpath(dir.filePath("own/inside")));
                QFile page(dir.filePath("own/inside/page.pdf"));
                EXPECT_TRUE(page.open(QIODevice::WriteOnly));
                page.write("a page");
            } else {
                bool taken = false;
                EXPECT_TRUE(folder.createNamed("own", &taken, nullptr));
            }
            work.identity = *folder.identityOf("own");
        };
        make();
        ASSERT_TRUE(test::runDyingInRemoval(
            c.step,
            [](void* w) {
                const auto& work = *static_cast<Work*>(w);
                if (work.isFolder) work.folder->removeFolder("own", work.identity);
                else work.folder->removeIdentified("own", work.identity);
            },
            &work));
        removeMarkedLeftovers(temporaryMarks(false));
        EXPECT_EQ(hiddenIn(dir.path()), QStringList());
        EXPECT_EQ(QDir(temporaryMarksFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (c.step == test::RemovalStep::BeforeAside) {
            // Never set aside: it stands as it was, and goes now.
            ASSERT_EQ(folder.identityOf("own"), work.identity);
            EXPECT_TRUE(c.folder ? folder.removeFolder("own", work.identity)
                                 : folder.removeIdentified("own", work.identity));
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("own")));
        // The name is free: made and removed again.
        make();
        EXPECT_TRUE(c.folder ? folder.removeFolder("own", work.identity) : folder.removeIdentified("own", work.identity));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("own")));
        EXPECT_EQ(hiddenIn(dir.path()), QStringList());
    }
}

// Another program's file found under the aside name of a removal a kill
// stopped (renamed there by it) is not the program's: the settling puts it
// back under the name it was set aside from, or beside it when that name is
// taken, never left hidden.
TEST(KeptRemoval, AnotherProgramsFileUnderAnAsideNameGoesBack)
{
    test::TempHome home;
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "its name taken" : "its name free");
        QTemporaryDir dir;
        const KeptFolder folder = KeptFolder::at(dir.path(), false);
        bool taken = false;
        const auto own = folder.createNamed("own", &taken, nullptr);
        ASSERT_TRUE(own);
        struct Work {
            const KeptFolder* folder;
            KeptEntry own;
        } work{&folder, *own};
        ASSERT_TRUE(test::runDyingInRemoval(
            test::RemovalStep::AfterAside, [](void* w) { static_cast<Work*>(w)->folder->remove(static_cast<Work*>(w)->own); },
            &work));
        const QStringList aside = hiddenIn(dir.path());
        ASSERT_EQ(aside.size(), 1);
        {
            QFile users(dir.filePath("users.txt"));
            ASSERT_TRUE(users.open(QIODevice::WriteOnly));
            users.write("the user's");
        }
        ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("users.txt")), QFile::encodeName(dir.filePath(aside[0]))), 0);
        if (nameTaken) {
            QFile other(dir.filePath("own"));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("another");
        }
        removeMarkedLeftovers(temporaryMarks(false));
        EXPECT_EQ(hiddenIn(dir.path()), QStringList());
        if (!nameTaken) {
            EXPECT_EQ(contentOf(dir.filePath("own")), "the user's");
        } else {
            EXPECT_EQ(contentOf(dir.filePath("own")), "another");
            const QStringList beside = QDir(dir.path()).entryList({"own.kept-*"}, QDir::Files);
            ASSERT_EQ(beside.size(), 1);
            EXPECT_EQ(contentOf(dir.filePath(beside[0])), "the user's");
        }
    }
}

void checkHolderIsNamed(const QString& folder)
{
    test::OtherProgram other([folder] {
        KeptLock::Refusal refusal;
        return KeptLock::take(folder, "held.lock", "written pid\nwritten host\n", &refusal).release() != nullptr;
    });
    ASSERT_TRUE(other.holds());
    KeptLock::Refusal refusal;
    EXPECT_EQ(KeptLock::take(folder, "held.lock", "me\n", &refusal), nullptr);
    EXPECT_TRUE(refusal.heldByOther);
    // Named by the kernel, not by what the holder wrote into the file.
    EXPECT_EQ(refusal.pid, QString::number(other.pid()));
}

// A holder in another process namespace (a container) numbers itself as
// this system does not show it: its own number (1 here) is never told as
// the holder; it is said to be unknown, or named as the system shows it.
TEST(KeptLocks, AHolderInAnotherProcessNamespaceIsNotNamedByItsOwnNumber)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(ready[0]);
        if (::unshare(CLONE_NEWPID) != 0) {
            const char no = 'u';
            (void)!::write(ready[1], &no, 1);
            ::_exit(0);
        }
        const pid_t inner = ::fork();  // process 1 of the new namespace
        if (inner == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // it ends with the test's child
            KeptLock::Refusal refusal;
            // It writes its own number, as the program's holder does.
            const QByteArray holder = "1\n" + QSysInfo::machineHostName().toUtf8() + "\n";
            const bool held = KeptLock::take(folder, "held.lock", holder, &refusal).release() != nullptr;
            const char told = held && ::getpid() == 1 ? '1' : '0';
            (void)!::write(ready[1], &told, 1);
            for (;;) ::pause();
        }
        ::waitpid(inner, nullptr, 0);
        ::_exit(0);
    }
    ::close(ready[1]);
    char told = '0';
    const bool read = ::read(ready[0], &told, 1) == 1;
    ::close(ready[0]);
    if (!read || told == 'u') {
        ::kill(outer, SIGKILL);
        ::waitpid(outer, nullptr, 0);
        GTEST_SKIP() << "no process namespace can be made here";
    }
    ASSERT_EQ(told, '1');
    KeptLock::Refusal refusal;
    EXPECT_EQ(KeptLock::take(folder, "held.lock", "me\n", &refusal), nullptr);
    EXPECT_TRUE(refusal.heldByOther);
    EXPECT_NE(refusal.pid, "1");
    // Its first process ends with the child that made it.
    ::kill(outer, SIGKILL);
    ::waitpid(outer, nullptr, 0);
}

TEST(KeptLocks, TheHolderIsNamedByTheKernelInTheTemporaryFolder)
{
    QTemporaryDir dir;
    checkHolderIsNamed(dir.path());
}

TEST(KeptLocks, TheHolderIsNamedByTheKernelOnABtrfsImage)
{
    test::MountedFolder mounted(test::MountedFolder::Kind::Btrfs);
    if (!mounted.made()) GTEST_SKIP() << "no btrfs image can be mounted here: " << mounted.why().toStdString();
    checkHolderIsNamed(mounted.path());
}

TEST(KeptLocks, TheHolderIsNamedByTheKernelOnAnOverlay)
{
    test::MountedFolder mounted(test::MountedFolder::Kind::Overlay);
    if (!mounted.made()) GTEST_SKIP() << "no overlay can be mounted here: " << mounted.why().toStdString();
    checkHolderIsNamed(mounted.path());
}

}  // namespace
}  // namespace tavo
