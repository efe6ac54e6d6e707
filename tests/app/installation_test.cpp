// Preparing an installation and opening the main database: what is made, and
// what is refused and reported instead.

#include "app/Installation.h"
#include "app/MainDatabase.h"
#include "platform/fs/Paths.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tavo;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// alike here; exists() tells them apart where that matters.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, and Truncate makes a shorter text replace a longer one
    // entirely.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

std::int64_t count(db::Connection& c, const QString& table)
{
    // The table name is quoted as an identifier; std::get throws if the count does not come back
    // as a 64-bit integer.
    return std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM " + db::quoteIdent(table)));
}

}  // namespace

TEST(PrepareInstallation, AConfiguredFolderThatIsMissingIsReportedAndNothingIsMade)
{
    test::TempHome home;
    const QString settings = settingsFilePath();
    // A first prepare gives a working installation, whose settings and exact bytes serve as the
    // good reference.
    ASSERT_TRUE(prepareInstallation(settings).ok);
    const SPrefs good = LoadSettingsFile(settings);
    const QByteArray whole = readAll(settings);

    struct Case {
        const char* name;
        QByteArray text;   // the settings file
        QString key;       // the folder reported
        QString folder;
    };
    // The file is cut inside the Database value, keeping "Database=" and half the folder's length.
    // A 40-character folder keeps its first 20.
    const QByteArray cut = whole.left(whole.indexOf("Database=") + int(qstrlen("Database=")) + good.Database.size() / 2);
    // The folder expected in the message is whatever follows the 9 characters of "Database=" in
    // the cut text, trimmed.
    const QString cutFolder = QString::fromUtf8(cut.mid(cut.indexOf("Database=") + 9)).trimmed();
    QByteArray wrongStore = whole;
    // "-typo" is appended to the Datastore value, naming a folder that does not exist.
    wrongStore.replace(("Datastore=" + good.Datastore).toUtf8(), ("Datastore=" + good.Datastore + "-typo").toUtf8());
    const Case cases[] = {
        {"cut inside the Database line", cut, "Database", cutFolder},
        {"cut right after Database=", whole.left(whole.indexOf("Database=") + 9), "Database", ""},
        {"Datastore mistyped", wrongStore, "Datastore", good.Datastore + "-typo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeAll(settings, k.text);
        const PrepareReport r = prepareInstallation(settings);
        EXPECT_FALSE(r.ok);
        // With a folder missing, prepare must make nothing at all, not even the other folder or
        // files.
        EXPECT_TRUE(r.created.isEmpty()) << r.created.join('\n').toStdString();
        ASSERT_EQ(r.messages.size(), 1);
        // The whole message must match what missingDataFolderText builds from the key, the folder
        // and the settings path.
        EXPECT_EQ(r.messages[0], missingDataFolderText(k.key, k.folder, settings));
        EXPECT_TRUE(r.messages[0].contains("[Directories]"));
        // An empty folder name has no path to check, so only named folders are tested for not
        // having been made.
        if (!k.folder.isEmpty()) EXPECT_FALSE(QFileInfo::exists(k.folder));
        EXPECT_EQ(readAll(settings), k.text);  // the file is left for the user to mend
    }
    // Mended, it prepares again and finds the data where they were.
    writeAll(settings, whole);
    // With the original bytes restored, prepare succeeds again with the data already in place, and
    // its messages must not mention a password.
    const PrepareReport again = prepareInstallation(settings);
    EXPECT_TRUE(again.ok) << again.messages.join('\n').toStdString();
    EXPECT_FALSE(again.messages.join('\n').contains("password"));
}

TEST(PrepareInstallation, PreferencesTakeOverOnlyFoldersThatServe)
{
    QTemporaryDir dir;
    SPrefs stored;
    // The stored folders are never made; the "unchanged" case still expects them to pass, since
    // stored values are not checked again.
    stored.Database = dir.filePath("gone-db");  // as stored: not checked again
    stored.Datastore = dir.filePath("gone-store");
    const QString withDb = dir.filePath("data");
    const QString emptyFolder = dir.filePath("empty");
    QDir().mkpath(emptyFolder);
    // An empty file under the main database's name is enough to make "data" count as holding it.
    writeAll(joinPath(withDb, kMainDatabaseFile), "");

    struct Case {
        const char* name;
        QString database, datastore;
        QString problemStartsWith;  // empty: taken over
    };
    const Case cases[] = {
        {"unchanged", stored.Database, stored.Datastore, ""},
        {"a database folder that holds the main database", withDb, emptyFolder, ""},
        {"a mistyped database folder", withDb + "x", stored.Datastore, "The Database folder does not exist"},
        {"an empty database folder", "", stored.Datastore, "The Database folder does not exist"},
        {"a folder without the main database", emptyFolder, stored.Datastore,
         "The Database folder holds no main database"},
        {"a mistyped datastore folder", stored.Database, emptyFolder + "x", "The Datastore folder does not exist"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // An empty result means both folders are taken over; otherwise the reason is compared by
        // its start only.
        const QString why = dataFolderProblem(stored, k.database, k.datastore);
        if (k.problemStartsWith.isEmpty())
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        else
            EXPECT_TRUE(why.startsWith(k.problemStartsWith)) << why.toStdString();
    }
}

class MainDatabaseTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(kMainDatabaseFile); }
    QTemporaryDir dir;
    db::Connection c;
};

TEST_F(MainDatabaseTest, AnEmptyFileIsRebuiltWithItsStarterLists)
{
    // A zero-byte file is rebuilt rather than refused, and r.rebuilt reports it.
    writeAll(path(), "");
    MainDatabaseOpen r = openMainDatabase(c, path());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(c.userVersion(), db::latestSchemaVersion(db::SchemaKind::Main));
    EXPECT_GT(count(c, "LKP_Color"), 0);
    EXPECT_GT(count(c, "LKP_Parameters"), 0);
    // The colour count is kept to show that a second open adds no starter rows again.
    const auto colours = count(c, "LKP_Color");
    c.close();
    // Opened again it is a main database like any other: nothing added twice.
    r = openMainDatabase(c, path());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.rebuilt);
    EXPECT_EQ(count(c, "LKP_Color"), colours);
}

TEST_F(MainDatabaseTest, ADatabaseThatCannotServeIsRefusedWithWhatToDo)
{
    QTemporaryDir other;
    // A valid main database built elsewhere, copied in by the cases that need a readable file.
    const QString made = test::makeDatabase(other, db::SchemaKind::Main, "made.db");
    // holder lives outside the cases so that its lock is still held while the last case opens the
    // file; it is closed after the loop.
    db::Connection holder;  // another program, holding the file locked
    struct Case {
        const char* name;
        std::function<void()> make;
        QString says;
    };
    const Case cases[] = {
        {"no folder", [&] { QDir(dir.path()).removeRecursively(); }, "does not exist"},
        {"no file", [&] { QFile::remove(path()); }, "There is no main database in that folder"},
        {"random bytes",
         [&] {
             QByteArray junk(8192, '\0');
             // Fixed byte values that are not a database, the same on every run.
             for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919 + 13) % 251);
             writeAll(path(), junk);
         },
         "not a database the program can read"},
        {"a table missing",
         [&] {
             QFile::remove(path());
             QFile::copy(made, path());
             db::Connection d;
             d.open(path());
             d.execute("DROP TABLE LKP_Personnel");
             // Two tables are dropped, and the message must list both in this order.
             d.execute("DROP TABLE TA_Schedule");
         },
         "lacks these tables of the program: LKP_Personnel, TA_Schedule."},
        {"locked by another program",
         [&] {
             QFile::remove(path());
             QFile::copy(made, path());
             holder.open(path());
             // BEGIN EXCLUSIVE keeps the lock, so the open cannot use the file.
             holder.execute("BEGIN EXCLUSIVE");
         },
         "Another program is using the database"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The first case removes the folder, so every later case makes it again before arranging
        // its file.
        if (QString(k.name) != "no folder") QDir().mkpath(dir.path());
        k.make();
        // The bytes before the open, to show that a refused open changes nothing.
        const QByteArray before = readAll(path());
        const MainDatabaseOpen r = openMainDatabase(c, path());
        EXPECT_FALSE(r.ok);
        // A refused open must leave the connection closed.
        EXPECT_FALSE(c.isOpen());
        // The message names the file by its absolute path with native separators.
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(QFileInfo(path()).absoluteFilePath())))
            << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(k.says)) << r.message.toStdString();
        EXPECT_EQ(readAll(path()), before);  // nothing made or changed
        // No file is created: one exists afterwards only when it had bytes before.
        EXPECT_EQ(QFileInfo::exists(path()), !before.isEmpty());
    }
    holder.close();
}

// Another tool switched the file to WAL, which a write together with a
// project cannot use: the open switches it back; where another program has
// it open, the user is told what to do, and the database opens all the same.
TEST_F(MainDatabaseTest, AFileSwitchedToWalGoesBackOrTheUserIsToldWhatToDo)
{
    test::makeDatabase(dir, db::SchemaKind::Main, kMainDatabaseFile);
    const auto switchToWal = [&] {
        db::Connection other;
        other.open(path());
        // WAL mode stays with the file after this connection closes at the end of the lambda.
        other.execScript("PRAGMA journal_mode = WAL");
    };
    const auto mode = [&] { return std::get<QString>(*c.scalar("PRAGMA journal_mode")); };
    switchToWal();
    MainDatabaseOpen r = openMainDatabase(c, path());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    // With no other user, the open switches the file back to delete mode without a warning.
    EXPECT_EQ(mode(), "delete");
    c.close();

    switchToWal();
    {
        // While another reader holds the file, the switch back cannot happen. The open still
        // succeeds, the file stays in WAL, and the warning names the file, the mode and what to
        // do.
        test::OtherReader reader(path());
        ASSERT_TRUE(reader.held());
        r = openMainDatabase(c, path());
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(mode(), "wal");
        EXPECT_TRUE(r.warning.contains(QDir::toNativeSeparators(path()))) << r.warning.toStdString();
        EXPECT_TRUE(r.warning.contains("journal mode WAL")) << r.warning.toStdString();
        EXPECT_TRUE(r.warning.contains("Close every other program that uses the file")) << r.warning.toStdString();
        c.close();
    }
    // Once the reader is gone, the next open switches back with no warning.
    r = openMainDatabase(c, path());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warning.isEmpty());
    EXPECT_EQ(mode(), "delete");
}

TEST(PrepareInstallation, AnEmptyMainDatabaseGetsItsStarterLists)
{
    test::TempHome home;
    const QString settings = settingsFilePath();
    ASSERT_TRUE(prepareInstallation(settings).ok);
    const QString mainDb = joinPath(LoadSettingsFile(settings).Database, kMainDatabaseFile);
    // The prepared main database is emptied to zero bytes before preparing again.
    writeAll(mainDb, "");
    const PrepareReport r = prepareInstallation(settings);
    ASSERT_TRUE(r.ok) << r.messages.join('\n').toStdString();
    // The report of what was made says that the file was empty.
    EXPECT_TRUE(r.created.join('\n').contains("the file was empty"));
    db::Connection c;
    c.open(mainDb);
    EXPECT_GT(count(c, "LKP_Color"), 0);
    // Exactly one personnel row, the first administrator, is made again along with the starter
    // lists.
    EXPECT_EQ(count(c, "LKP_Personnel"), 1);  // and a first administrator again
}
