// What the program removes by identity, and who holds its locks. A file of
// the program's own is removed only while it is still the one made: a file
// that another program renames over its name at any moment (before, during
// or after the removal) is never removed, and nothing is left aside. The
// holder of a lock of the program's own (the settings' or a data folder's)
// is named by the kernel through the lock itself, on every file system the
// suite can mount, as a database's holder is.

#include "platform/fs/KeptFolder.h"
#include "platform/fs/KeptLock.h"
#include "platform/fs/OwnMark.h"
#include "support/MountedFolder.h"
#include "support/OtherProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <thread>

#include <fcntl.h>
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
    for (volatile int i = 0; i < rounds; i = i + 1) {
    }
}

TEST(KeptRemoval, AFileRenamedOverTheProgramsOwnAtAnyMomentIsNeverRemoved)
{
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
        EXPECT_FALSE(QFile::exists(dir.filePath(".removing.own"))) << "round " << round;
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

// A removal stopped after it set the file aside (the process killed between
// the two steps) leaves the file under its aside name; a start settling the
// mark that names the file removes it there, while it is still the one made.
TEST(KeptRemoval, AFileLeftAsideByAStoppedRemovalGoesAtTheNextSettling)
{
    QTemporaryDir dir;
    const KeptFolder folder = KeptFolder::at(dir.path(), false);
    bool taken = false;
    const std::optional<KeptEntry> own = folder.createNamed("own", &taken, nullptr);
    ASSERT_TRUE(own);
    ASSERT_EQ(::renameat(folder.fd(), "own", folder.fd(), ".removing.own"), 0);
    MarkedItem item{dir.filePath("own"), own->identity, MarkedItem::Kind::File};
    EXPECT_EQ(removeMarkedItem(item), MarkedOutcome::Removed);
    EXPECT_FALSE(QFile::exists(dir.filePath(".removing.own")));
    // Another file under the aside name is not the one made: it stays. (The
    // one made lives on under another name, so the other cannot reuse its
    // identity.)
    const std::optional<KeptEntry> second = folder.createNamed("second", &taken, nullptr);
    ASSERT_TRUE(second);
    ASSERT_EQ(::renameat(folder.fd(), "second", folder.fd(), "moved"), 0);
    {
        QFile f(dir.filePath(".removing.second"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(removeMarkedItem({dir.filePath("second"), second->identity, MarkedItem::Kind::File}),
              MarkedOutcome::Gone);
    EXPECT_TRUE(QFile::exists(dir.filePath(".removing.second")));
    EXPECT_TRUE(QFile::exists(dir.filePath("moved")));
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
