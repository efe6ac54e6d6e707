#include "platform/db/Db.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tavo::db;

namespace {

struct Rec {
    QString Key;
    QString Name;
    int Count = 0;
    double Value = 0;
    bool Flag = false;
};

const FieldList<Rec> kRecFields = {
    {"Key", &Rec::Key}, {"Name", &Rec::Name}, {"Count", &Rec::Count}, {"Value", &Rec::Value}, {"Flag", &Rec::Flag}};

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("t.db");
        c.open(path, Connection::Mode::ReadWriteCreate);
        c.execScript("CREATE TABLE \"T\" (\"Key\" TEXT, \"Name\" MEMO, \"Count\" INTEGER, \"Value\" DOUBLE, \"Flag\" YESNO);");
    }
    int count(const QString& where = "1")
    {
        return int(std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM T WHERE " + where)));
    }
    QTemporaryDir dir;
    QString path;
    Connection c;
};

TEST_F(DbTest, KeyWithApostropheSelectsOnlyItsOwnRows)
{
    for (const char* k : {"a'b", "a", "b", "a' OR '1'='1"}) c.execute("INSERT INTO T (Key) VALUES (?1)", {QString(k)});
    EXPECT_EQ(deleteWhere(c, "T", "Key", QString("a'b")), 1);
    EXPECT_EQ(count(), 3);
    Statement st = c.prepare("SELECT * FROM T WHERE Key = ?1");
    st.bind(1, QString("a' OR '1'='1"));
    int n = 0;
    while (st.step()) ++n;
    EXPECT_EQ(n, 1);
}

TEST_F(DbTest, TransactionRollsBackUnlessCommittedAndNestsAsSavepoints)
{
    {
        Transaction outer(c);
        c.execute("INSERT INTO T (Key) VALUES ('kept')");
        {
            Transaction inner(c);
            c.execute("INSERT INTO T (Key) VALUES ('dropped')");
        }  // inner rolled back
        outer.commit();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("Key = 'kept'"), 1);
    try {
        Transaction tx(c);
        c.execute("INSERT INTO T (Key) VALUES ('x')");
        c.execute("INSERT INTO Missing VALUES (1)");  // fails
        tx.commit();
        FAIL() << "no error";
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(c.transactionDepth(), 0);
}

TEST_F(DbTest, RowMapRoundTripAndUpsertUpdatesFirstRowOfKey)
{
    Rec r{"k1", "first", 7, 2.5, true};
    upsertFirst(c, "T", "Key", QString("k1"), r, kRecFields);
    r.Name = "second";
    upsertFirst(c, "T", "Key", QString("k1"), r, kRecFields);
    EXPECT_EQ(count(), 1);
    Statement st = c.prepare("SELECT * FROM T ORDER BY rowid");
    auto rows = readAll(st, kRecFields);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "second");
    EXPECT_EQ(rows[0].Count, 7);
    EXPECT_DOUBLE_EQ(rows[0].Value, 2.5);
    EXPECT_TRUE(rows[0].Flag);
}

TEST_F(DbTest, NullsReadAsEmptyAndZero)
{
    c.execute("INSERT INTO T (Key) VALUES ('n')");
    Statement st = c.prepare("SELECT * FROM T");
    auto rows = readAll(st, kRecFields);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "");
    EXPECT_EQ(rows[0].Count, 0);
    EXPECT_FALSE(rows[0].Flag);
}

TEST_F(DbTest, TableColumnsGiveTheDeclaredKinds)
{
    auto cols = c.tableColumns("T");
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[1].kind, FieldKind::Memo);
    EXPECT_EQ(cols[2].kind, FieldKind::Integer);
    EXPECT_EQ(cols[3].kind, FieldKind::Double);
    EXPECT_EQ(cols[4].kind, FieldKind::YesNo);
    EXPECT_TRUE(c.tableColumns("Nope").empty());
}

TEST(DbOpen, MissingFileIsAnErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("none.db");
    Connection c;
    EXPECT_THROW(c.open(p), DbError);
    EXPECT_FALSE(QFile::exists(p));
}

TEST(DbOpen, ForeignFileIsAnError)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("junk.db");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Connection c;
    EXPECT_THROW(c.open(p), DbError);
}

TEST(DbSchema, CreatedDatabasesArePrivateAndAtTheLatestVersion)
{
    QTemporaryDir dir;
    for (SchemaKind k : {SchemaKind::Main, SchemaKind::Project}) {
        const QString p = dir.filePath(schemaFolderName(k) + ".db");
        createDatabase(p, k);
        EXPECT_EQ(QFile::permissions(p) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
        Connection c;
        c.open(p);
        EXPECT_EQ(c.userVersion(), latestSchemaVersion(k));
        EXPECT_GE(latestSchemaVersion(k), 1);
        EXPECT_THROW(createDatabase(p, k), DbError);  // never replaces a file
    }
}

TEST(DbSchema, MigratesAnOlderDatabaseForward)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("old.db");
    {
        Connection c;
        c.open(p, Connection::Mode::ReadWriteCreate);
        // Version 1 only: what an older program left.
        QFile f(schemaScripts(SchemaKind::Main).front().second);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        c.execScript(QString::fromUtf8(f.readAll()));
        c.setUserVersion(1);
        c.execute("INSERT INTO Projects (ProjectID) VALUES ('P1')");
    }
    Connection c;
    openAndMigrate(c, p, SchemaKind::Main);
    EXPECT_EQ(c.userVersion(), latestSchemaVersion(SchemaKind::Main));
    EXPECT_EQ(std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM Projects")), 1);
}

}  // namespace
