#include "platform/db/Db.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"
#include "platform/db/SuperJournals.h"
#include "support/DyingFiles.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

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

// A packed row (what the list loads keep) unpacks to what reading the row
// into the record gives, whatever each value is stored as: NULLs, numbers in
// text members and texts in number members, long and non-ASCII texts (past
// any earlier row's length), blobs with zero bytes.
TEST(DbRows, PackedRowsUnpackToWhatTheRowReads)
{
    struct All {
        QString Text;
        int Int = 0;
        double Real = 0;
        bool Flag = false;
        std::int64_t Big = 0;
        OptionalReal MaybeReal;
        OptionalInteger MaybeInt;
        OptionalFlag MaybeFlag;
        QByteArray Blob;
    };
    const FieldList<All> fields = {{"Text", &All::Text},           {"Int", &All::Int},
                                   {"Real", &All::Real},           {"Flag", &All::Flag},
                                   {"Big", &All::Big},             {"MaybeReal", &All::MaybeReal},
                                   {"MaybeInt", &All::MaybeInt},   {"MaybeFlag", &All::MaybeFlag},
                                   {"Blob", &All::Blob}};
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath("p.db"), Connection::Mode::ReadWriteCreate);
    // Columns without a type keep each value as it was given.
    c.execScript("CREATE TABLE R (Text, Int, Real, Flag, Big, MaybeReal, MaybeInt, MaybeFlag, Blob);");
    const QString longText = QString("Grundwasser \u00e4\u00f6\u00fc \u6c34 ").repeated(4000);
    const struct {
        std::vector<Value> values;
        QString text;
        int integer;
        double real;
        bool flag;
        std::int64_t big;
        std::optional<double> maybeReal;
        std::optional<int> maybeInt;
        std::optional<bool> maybeFlag;
    } rows[] = {
        {{Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()},
         "", 0, 0.0, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {{std::int64_t(42), 7.9, QString("2.5"), std::int64_t(2), std::int64_t(1) << 40, 0.0, std::int64_t(-3),
          std::int64_t(0), QByteArray("a\0b", 3)},
         "42", 7, 2.5, true, std::int64_t(1) << 40, 0.0, -3, false},
        {{0.1, QString("12"), std::int64_t(3), 0.5, -1.9, QString("1e3"), 4.2, QString("1"), QByteArray()},
         "0.1", 12, 3.0, false, -1, 1000.0, 4, true},
        {{longText, std::int64_t(1), 1.25, std::int64_t(0), std::int64_t(5), Value(), Value(), Value(),
          QByteArray(70000, 'x')},
         longText, 1, 1.25, false, 5, std::nullopt, std::nullopt, std::nullopt},
        {{QString("short again"), Value(), Value(), Value(), Value(), 2.0, Value(), std::int64_t(1), Value()},
         "short again", 0, 0.0, false, 0, 2.0, std::nullopt, true},
    };
    for (const auto& row : rows) c.execute("INSERT INTO R VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)", row.values);

    Statement st = c.prepare("SELECT * FROM R ORDER BY rowid");
    const std::vector<int> pos = columnPositions(st, fields);
    std::string scratch;  // kept from row to row, as the list loads keep it
    std::size_t i = 0;
    while (st.step()) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, std::size(rows));
        All read, unpacked;
        readFields(st, read, fields, pos);
        unpackFields(packFields(st, fields, pos, scratch), unpacked, fields);
        for (const All& r : {read, unpacked}) {
            EXPECT_EQ(r.Text, rows[i].text);
            EXPECT_EQ(r.Int, rows[i].integer);
            EXPECT_DOUBLE_EQ(r.Real, rows[i].real);
            EXPECT_EQ(r.Flag, rows[i].flag);
            EXPECT_EQ(r.Big, rows[i].big);
            EXPECT_EQ(r.MaybeReal, rows[i].maybeReal);
            EXPECT_EQ(r.MaybeInt, rows[i].maybeInt);
            EXPECT_EQ(r.MaybeFlag, rows[i].maybeFlag);
        }
        EXPECT_EQ(unpacked.Blob, read.Blob);
        EXPECT_EQ(read.Blob, std::get_if<QByteArray>(&rows[i].values[8]) ? std::get<QByteArray>(rows[i].values[8])
                                                                          : QByteArray());
        ++i;
    }
    EXPECT_EQ(i, std::size(rows));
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

// The tables that a file of each schema number must hold are the tables that
// running the scripts up to that number makes, read without running them.
TEST(DbSchema, EachNumbersTablesAreThoseItsScriptsMake)
{
    QTemporaryDir dir;
    for (SchemaKind k : {SchemaKind::Main, SchemaKind::Project}) {
        Connection c;
        c.open(dir.filePath(schemaFolderName(k) + ".db"), Connection::Mode::ReadWriteCreate);
        for (const auto& [number, path] : schemaScripts(k)) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            c.execScript(QString::fromUtf8(f.readAll()));
            QStringList made;
            for (const QString& t : c.tableNames()) made << t;
            made.sort(Qt::CaseInsensitive);
            EXPECT_FALSE(made.isEmpty());
            EXPECT_EQ(schemaTables(k, number), made) << path.toStdString();
        }
        EXPECT_EQ(schemaTables(k), schemaTables(k, latestSchemaVersion(k)));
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

TEST_F(DbTest, CachedStatementsAreResetAfterAnErrorOrAStopPartWay)
{
    c.execScript("CREATE UNIQUE INDEX TKey ON T (Key)");
    const QString insert = "INSERT INTO T (Key, Count) VALUES (?1, ?2)";
    c.execute(insert, {QString("a"), std::int64_t(1)});
    // The second insert of the same key fails; the statement goes back to the
    // cache reset and unbound, so the next use binds afresh and succeeds.
    EXPECT_THROW(c.execute(insert, {QString("a"), std::int64_t(2)}), DbError);
    {
        Statement st = c.cached(insert);
        EXPECT_TRUE(st.isCached());
        st.bind(1, QString("b"));  // Count left unbound: NULL, not the 2 of the failed use
        st.run();
    }
    EXPECT_EQ(count("Key = 'b' AND Count IS NULL"), 1);
    // Each text is prepared once, however often it runs.
    const std::size_t cached = c.cachedCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(count("Key = 'b' AND Count IS NULL"), 1);
    EXPECT_EQ(c.cachedCount(), cached);

    // A read left part-way holds no lock once it is back in the cache: a
    // second connection can write, and the next use starts from the first row.
    for (const char* k : {"c", "d", "e"}) c.execute(insert, {QString(k), std::int64_t(3)});
    const QString select = "SELECT Key FROM T ORDER BY rowid";
    {
        Statement st = c.cached(select);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0), "a");
    }
    Connection other;
    other.open(path);
    EXPECT_NO_THROW(other.execute("DELETE FROM T WHERE Key = 'e'"));
    Statement again = c.cached(select);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.text(0), "a");
    int rows = 1;
    while (again.step()) ++rows;
    EXPECT_EQ(rows, 4);
}

TEST_F(DbTest, CachedStatementsInUseTwiceAfterASchemaChangeOrPastTheirConnection)
{
    const QString select = "SELECT * FROM T WHERE Key = ?1 ORDER BY rowid";
    for (const char* k : {"x", "y"}) c.execute("INSERT INTO T (Key, Name, Count) VALUES (?1, 'n', 7)", {QString(k)});
    {
        // Two uses of one text at once: the second gets a statement of its own.
        Statement outer = c.cached(select);
        outer.bind(1, QString("x"));
        Statement inner = c.cached(select);
        EXPECT_FALSE(inner.isCached());
        inner.bind(1, QString("y"));
        ASSERT_TRUE(outer.step());
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(outer.text(0), "x");
        EXPECT_EQ(inner.text(0), "y");
    }
    auto readKeyed = [&] {
        Statement st = c.cached(select);
        st.bind(1, QString("x"));
        return readAll(st, kRecFields);
    };
    ASSERT_EQ(readKeyed().size(), 1u);
    EXPECT_EQ(readKeyed().front().Count, 7);  // positions kept from the first use
    // A column added in front moves every position: they are looked up again.
    c.execScript("CREATE TABLE T2 AS SELECT 'extra' AS Lead, * FROM T; DROP TABLE T; ALTER TABLE T2 RENAME TO T;");
    const auto after = readKeyed();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().Key, "x");
    EXPECT_EQ(after.front().Name, "n");
    EXPECT_EQ(after.front().Count, 7);

    // A statement still in use when its connection closes stays usable until it ends.
    Statement late = c.cached(select);
    c.close();
    EXPECT_EQ(c.cachedCount(), 0u);
    late.bind(1, QString("x"));
    EXPECT_TRUE(late.step());
}

TEST_F(DbTest, ReadTransactionKeepsWhatSavepointsInsideCommitAndNestsAsNothing)
{
    c.execute("INSERT INTO T (Key) VALUES ('first')");
    {
        ReadTransaction read(c);
        EXPECT_EQ(c.transactionDepth(), 1);
        EXPECT_EQ(count(), 1);
        {
            Transaction write(c);  // a savepoint now
            c.execute("INSERT INTO T (Key) VALUES ('kept')");
            write.commit();
        }
        {
            Transaction undone(c);
            c.execute("INSERT INTO T (Key) VALUES ('undone')");
        }
        ReadTransaction nested(c);
        EXPECT_EQ(c.transactionDepth(), 1);
    }
    EXPECT_EQ(c.transactionDepth(), 0);
    Connection other;
    other.open(path);
    EXPECT_EQ(std::get<std::int64_t>(*other.scalar("SELECT count(*) FROM T WHERE Key IN ('first', 'kept')")), 2);
    EXPECT_EQ(std::get<std::int64_t>(*other.scalar("SELECT count(*) FROM T")), 2);
    {
        // Inside a write transaction it does nothing, and the rollback still rolls back.
        Transaction write(c);
        c.execute("INSERT INTO T (Key) VALUES ('rolled back')");
        {
            ReadTransaction read(c);
            EXPECT_EQ(c.transactionDepth(), 1);
        }
    }
    EXPECT_EQ(count(), 2);
}

}  // namespace


// ------------------------------------------------------------ joint transactions

namespace {

// Two database files: a.db with table T, b.db with table U; each holds one
// row "old".
class JointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        aPath = dir.filePath("a.db");
        bPath = dir.filePath("b.db");
        make(aPath, "T");
        make(bPath, "U");
        a.open(aPath);
        b.open(bPath);
    }
    static void make(const QString& path, const char* table)
    {
        Connection c;
        c.open(path, Connection::Mode::ReadWriteCreate);
        c.execScript(QString("CREATE TABLE \"%1\" (\"V\" TEXT); INSERT INTO \"%1\" VALUES ('old');").arg(table));
    }
    // The values of a table as a fresh connection reads them.
    static QString values(const QString& path, const char* table)
    {
        Connection c;
        c.open(path);
        QStringList out;
        Statement st = c.prepare(QString("SELECT \"V\" FROM \"%1\" ORDER BY rowid").arg(table));
        while (st.step()) out << st.text(0);
        return out.join(",");
    }
    static int attached(Connection& c)
    {
        int n = 0;
        Statement st = c.prepare("PRAGMA database_list");
        while (st.step()) ++n;
        return n;
    }
    QTemporaryDir dir;
    QString aPath, bPath;
    Connection a, b;
};

TEST_F(JointTest, WritesThroughEitherConnectionCommitTogetherOrNotAtAll)
{
    {
        JointTransaction tx(a, {&b});
        a.execute("UPDATE T SET V = 'new'");
        b.execute("UPDATE U SET V = 'new'");  // its unqualified name, on a's handle
        {
            // A Transaction on either is a savepoint of the one transaction.
            Transaction inner(b);
            b.execute("INSERT INTO U VALUES ('dropped')");
        }
        EXPECT_EQ(b.transactionDepth(), 1);
        EXPECT_TRUE(b.hasTable("U"));
        EXPECT_FALSE(b.hasTable("T"));
        EXPECT_EQ(b.tableColumns("U").size(), 1u);
        EXPECT_EQ(b.qualified("U"), "\"tavo_joint1\".\"U\"");
        // Not committed: nobody else sees it.
        EXPECT_EQ(values(bPath, "U"), "old");
    }
    EXPECT_EQ(values(aPath, "T"), "old");
    EXPECT_EQ(values(bPath, "U"), "old");
    EXPECT_EQ(attached(a), 1);

    {
        JointTransaction tx(a, {&b, &b, &a});  // each once, the first not twice
        a.execute("UPDATE T SET V = 'new'");
        b.execute("UPDATE U SET V = 'new'");
        tx.commit();
    }
    EXPECT_EQ(values(aPath, "T"), "new");
    EXPECT_EQ(values(bPath, "U"), "new");
    // Each connection is on its own handle again.
    EXPECT_EQ(attached(a), 1);
    EXPECT_EQ(b.qualified("U"), "\"main\".\"U\"");
    Transaction own(b);
    b.execute("UPDATE U SET V = 'own'");
    own.commit();
    EXPECT_EQ(values(bPath, "U"), "own");
}

TEST_F(JointTest, ARefusedCommitLeavesBothFilesAsTheyWere)
{
    for (const QString& held : {aPath, bPath}) {
        SCOPED_TRACE(held.toStdString());
        Connection reader;
        reader.open(held, Connection::Mode::ReadOnly);
        reader.execScript("BEGIN; SELECT count(*) FROM sqlite_master;");
        JointTransaction tx(a, {&b});
        a.execute("UPDATE T SET V = 'new'");
        b.execute("UPDATE U SET V = 'new'");
        EXPECT_THROW(tx.commit(), DbError);
        reader.execScript("ROLLBACK");
        tx.rollback();
        EXPECT_EQ(values(aPath, "T"), "old");
        EXPECT_EQ(values(bPath, "U"), "old");
    }
    EXPECT_EQ(attached(a), 1);
}

// A file that cannot be written stops the commit of both, and the failure
// names that file, not the first one's.
TEST_F(JointTest, AnUnwritableFileIsNamedAndLeavesBothAsTheyWere)
{
    for (const QString& held : {bPath, aPath}) {
        SCOPED_TRACE(held.toStdString());
        tavo::test::Unwritable unwritable(held);
        ASSERT_TRUE(unwritable.made());
        // Refused at the write (a file attached read-only) or at the commit
        // (one open for writing before).
        try {
            JointTransaction tx(a, {&b});
            a.execute("UPDATE T SET V = 'new'");
            b.execute("UPDATE U SET V = 'new'");
            tx.commit();
            ADD_FAILURE() << "committed";
        } catch (const DbError& e) {
            EXPECT_EQ(QFileInfo(e.file()).fileName(), QFileInfo(held).fileName()) << e.what();
            EXPECT_TRUE(e.isReadOnly()) << e.what();
        }
        unwritable.release();
        EXPECT_EQ(values(aPath, "T"), "old");
        EXPECT_EQ(values(bPath, "U"), "old");
    }
}

TEST_F(JointTest, TwoFilesWithTheSameTablesNameThemQualified)
{
    const QString cPath = dir.filePath("c.db");
    make(cPath, "U");
    Connection c;
    c.open(cPath);
    {
        JointTransaction tx(a, {&b, &c});
        c.execute("UPDATE " + c.qualified("U") + " SET V = 'c'");
        b.execute("UPDATE " + b.qualified("U") + " SET V = 'b'");
        tx.commit();
    }
    EXPECT_EQ(values(bPath, "U"), "b");
    EXPECT_EQ(values(cPath, "U"), "c");
}

// Where two joined files have a table of the same name, an unqualified name
// of the later one would find the earlier one's table: it is refused, and
// nothing of the write reaches either file.
TEST_F(JointTest, AStatementThatWouldReachAnotherFilesTableOfTheSameNameIsRefused)
{
    const QString cPath = dir.filePath("c.db");
    make(cPath, "U");
    Connection c;
    c.open(cPath);
    {
        JointTransaction tx(a, {&b, &c});
        b.execute("UPDATE U SET V = 'b'");  // its own: b is attached first
        EXPECT_THROW(c.execute("UPDATE U SET V = 'c'"), DbError);
        EXPECT_THROW(c.scalar("SELECT V FROM U"), DbError);
        // Nor does a connection name another file's table of its own name.
        EXPECT_THROW(b.execute("UPDATE " + c.qualified("U") + " SET V = 'b'"), DbError);
        // A name only one file has stays free to every connection.
        EXPECT_NO_THROW(c.execute("UPDATE T SET V = 'new'"));
        c.execute("UPDATE " + c.qualified("U") + " SET V = 'c'");
        tx.commit();
    }
    EXPECT_EQ(values(aPath, "T"), "new");
    EXPECT_EQ(values(bPath, "U"), "b");
    EXPECT_EQ(values(cPath, "U"), "c");
    // Alone again, each connection reads its own table by its plain name.
    EXPECT_EQ(std::get<QString>(*c.scalar("SELECT V FROM U")), "c");
}

// A statement under way holds its files: the first's would keep the others
// attached after the commit, a joined one that outlives the transaction
// would too. Neither leaves a file attached for the next joint write to
// reach unnoticed.
TEST_F(JointTest, AStatementUnderWayNeverLeavesAFileAttachedUnnoticed)
{
    {
        Statement reading = a.prepare("SELECT V FROM T");
        ASSERT_TRUE(reading.step());
        EXPECT_THROW(JointTransaction(a, {&b}), DbError);
        EXPECT_EQ(attached(a), 1);
    }
    std::optional<Statement> outliving;
    {
        JointTransaction tx(a, {&b});
        b.execute("UPDATE U SET V = 'new'");
        outliving = b.prepare("SELECT V FROM U");
        ASSERT_TRUE(outliving->step());
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(values(bPath, "U"), "old");
    // The file stays attached while the read lives, and says so.
    EXPECT_THROW(JointTransaction(a, {&b}), DbError);
    EXPECT_EQ(attached(a), 2);
    outliving.reset();
    {
        JointTransaction tx(a, {&b});
        b.execute("UPDATE U SET V = 'new'");
        outliving = b.prepare("SELECT V FROM U");
        ASSERT_TRUE(outliving->step());
        try {
            tx.rollback();
            ADD_FAILURE() << "rolled back with the file left attached";
        } catch (const DbError& e) {
            EXPECT_EQ(QFileInfo(e.file()).fileName(), "b.db") << e.what();
        }
    }
    // Another file joined meanwhile never takes the attached one's place.
    const QString cPath = dir.filePath("c.db");
    make(cPath, "U");
    Connection c;
    c.open(cPath);
    EXPECT_THROW(JointTransaction(a, {&c}), DbError);
    outliving.reset();
    {
        JointTransaction tx(a, {&c});
        c.execute("UPDATE U SET V = 'c'");
        tx.commit();
    }
    EXPECT_EQ(values(bPath, "U"), "old");
    EXPECT_EQ(values(cPath, "U"), "c");
    EXPECT_EQ(attached(a), 1);
}

TEST_F(JointTest, AConnectionBusyWithItsOwnWorkIsNotJoined)
{
    Statement reading = b.prepare("SELECT V FROM U");
    ASSERT_TRUE(reading.step());
    EXPECT_THROW(JointTransaction(a, {&b}), DbError);
    reading.reset();
    {
        Transaction own(b);
        EXPECT_THROW(JointTransaction(a, {&b}), DbError);
    }
    {
        // Nor joins a write already under way on the first.
        Transaction first(a);
        EXPECT_THROW(JointTransaction(a, {&b}), DbError);
    }
    EXPECT_EQ(attached(a), 1);
    JointTransaction tx(a, {&b});
    b.execute("UPDATE U SET V = 'new'");
    tx.commit();
    EXPECT_EQ(values(bPath, "U"), "new");
}

TEST_F(JointTest, AFileWithoutARollbackJournalIsRefused)
{
    b.execScript("PRAGMA journal_mode = WAL");
    EXPECT_THROW(JointTransaction(a, {&b}), DbError);
    EXPECT_EQ(attached(a), 1);
}

// A process that adds "+" to both files' rows in one joint write and dies
// at the given step of it; true when it finished first.
bool jointWriteFinished(int steps, const QString& aPath, const QString& bPath)
{
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        tavo::test::installDyingVfs(steps);
        Connection x, y;
        x.open(aPath);
        y.open(bPath);
        JointTransaction tx(x, {&y});
        x.execute("UPDATE T SET V = V || '+'");
        y.execute("UPDATE U SET V = V || '+'");
        tx.commit();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(JointTest, AProcessKilledAtAnyStepOfTheCommitLeavesBothFilesAsTheyWereOrBothAsMeant)
{
    a.close();
    b.close();
    int finishedAt = 0;
    int killedOnceCommitted = 0;  // kills after the commit point, before the end
    for (int steps = 1; steps < 200 && finishedAt == 0; ++steps) {
        SCOPED_TRACE(steps);
        if (jointWriteFinished(steps, aPath, bPath)) finishedAt = steps;
        // What the next opening of each file finds, after SQLite's own
        // rollback of a hot journal.
        const QString t = values(aPath, "T"), u = values(bPath, "U");
        EXPECT_EQ(t.count('+'), u.count('+')) << t.toStdString() << " / " << u.toStdString();
        if (t.count('+') > 0 && finishedAt == 0) ++killedOnceCommitted;
    }
    EXPECT_GT(finishedAt, 4);  // the write takes several steps, each killed once
    EXPECT_GT(killedOnceCommitted, 0);
}

// A kill early in the commit leaves a super-journal that no journal names
// yet; the start's sweep removes it, and only it: one that a hot journal
// names stays until SQLite rolls that journal back, so that both files end
// as they were or both as meant. A kill before SQLite wrote the first name
// into it leaves it empty: that file names nothing, is never read, and,
// known by no content, stays.
TEST_F(JointTest, AStartRemovesASuperJournalThatNoHotJournalNames)
{
    a.close();
    b.close();
    const auto superJournals = [&] {
        QStringList named;
        for (const QString& name : QDir(dir.path()).entryList({"a.db-mj*"}, QDir::Files))
            if (QFileInfo(dir.filePath(name)).size() > 0) named << name;
        return named;
    };
    int finishedAt = 0, removed = 0, keptForSQLite = 0;
    for (int steps = 1; steps < 200 && finishedAt == 0; ++steps) {
        SCOPED_TRACE(steps);
        if (jointWriteFinished(steps, aPath, bPath)) finishedAt = steps;
        const QStringList left = superJournals();
        const QStringList gone = removeStaleSuperJournals(dir.path());
        removed += int(gone.size());
        keptForSQLite += int(left.size() - gone.size());
        // The files as the next opening finds them: never one without the other.
        const QString t = values(aPath, "T"), u = values(bPath, "U");
        EXPECT_EQ(t.count('+'), u.count('+')) << t.toStdString() << " / " << u.toStdString();
        // What SQLite's rollback kept for a journal that it then found not
        // hot goes at the start after.
        removed += int(removeStaleSuperJournals(dir.path()).size());
        EXPECT_EQ(superJournals(), QStringList());
    }
    EXPECT_GT(finishedAt, 4);
    EXPECT_GT(removed, 0);
    EXPECT_GT(keptForSQLite, 0);
}

// The sweep leaves alone what is not a super-journal by its name, and one that
// a journal still names.
TEST_F(JointTest, TheSweepRemovesNoFileThatMayStillBeNeeded)
{
    const QString sj = dir.filePath("a.db-mj0A1B2C93D");
    const QString journal = dir.filePath("b.db-journal");
    {
        QFile f(sj);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFile::encodeName(journal) + '\0');
    }
    // A journal whose end names it, as SQLite writes it: the name, its
    // length, its checksum and the journal's magic number.
    const QByteArray name = QFile::encodeName(sj);
    QByteArray tail = name;
    quint32 sum = 0;
    for (char c : name) sum += quint32(static_cast<unsigned char>(c));
    for (quint32 v : {quint32(name.size()), sum})
        for (int shift = 24; shift >= 0; shift -= 8) tail.append(char((v >> shift) & 0xff));
    tail.append(QByteArray::fromHex("d9d505f920a163d7"));
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Hot: its header begins with the magic number.
        f.write((QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0')) + tail);
    }
    const QString lookalike = dir.filePath("a.db-mjnotours");
    QFile(lookalike).open(QIODevice::WriteOnly);
    EXPECT_EQ(removeStaleSuperJournals(dir.path()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(sj));
    // Once the journal is gone (rolled back), nothing names it.
    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_EQ(removeStaleSuperJournals(dir.path()), QStringList{sj});
    EXPECT_FALSE(QFileInfo::exists(sj));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
}

}  // namespace
