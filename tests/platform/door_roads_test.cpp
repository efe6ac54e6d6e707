// Roads that ran around the file door from inside it: a device the door
// handed out for reading, closed and opened again for writing; SQL text that
// makes another file through a database connection (ATTACH DATABASE,
// VACUUM INTO). Each is refused and changes no file; a joint transaction,
// which attaches its own files, still writes both.

#include "platform/db/Db.h"
#include "platform/fs/FileReading.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

namespace tavo {
namespace {

TEST(DoorRoads, ADeviceHandedOutForReadingCannotBeOpenedAgainForWriting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's notes\n");
    }
    const std::unique_ptr<QIODevice> device = openForReading(path);
    ASSERT_TRUE(device);
    device->close();
    const QIODevice::OpenMode modes[] = {QIODevice::WriteOnly | QIODevice::Truncate, QIODevice::ReadWrite,
                                         QIODevice::Append, QIODevice::WriteOnly};
    for (const QIODevice::OpenMode mode : modes) {
        EXPECT_FALSE(device->open(mode));
        if (device->isOpen()) device->write("replaced");
        device->close();
    }
    EXPECT_TRUE(device->open(QIODevice::ReadOnly));
    EXPECT_EQ(device->readAll(), QByteArray("the user's notes\n"));
}

TEST(DoorRoads, NoSqlTextMakesOrOpensAnotherFileThroughAConnection)
{
    QTemporaryDir dir;
    db::Connection c;
    c.open(dir.filePath("a.db"), db::Connection::Mode::ReadWriteCreate);
    c.execScript("CREATE TABLE T (V TEXT); INSERT INTO T VALUES ('a');");
    EXPECT_THROW(c.execute("ATTACH DATABASE ?1 AS other", {dir.filePath("made.db")}), db::DbError);
    EXPECT_THROW(c.execute("VACUUM INTO ?1", {dir.filePath("copy.db")}), db::DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath("made.db")));
    EXPECT_FALSE(QFile::exists(dir.filePath("copy.db")));

    // A joint transaction attaches its own files, and only while it lasts.
    db::Connection b;
    b.open(dir.filePath("b.db"), db::Connection::Mode::ReadWriteCreate);
    b.execScript("CREATE TABLE U (V TEXT);");
    {
        db::JointTransaction tx(c, {&b});
        c.execute("INSERT INTO T VALUES ('joint')");
        b.execute("INSERT INTO U VALUES ('joint')");
        EXPECT_THROW(c.execute("ATTACH DATABASE ?1 AS other", {dir.filePath("made.db")}), db::DbError);
        tx.commit();
    }
    EXPECT_EQ(std::get<std::int64_t>(*b.scalar("SELECT count(*) FROM U")), 1);
    EXPECT_THROW(c.execute("ATTACH DATABASE ?1 AS other", {dir.filePath("made.db")}), db::DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath("made.db")));
}

}  // namespace
}  // namespace tavo
