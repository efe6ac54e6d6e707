/*
 * Tests the save helpers that write only what a user changed since reading, using a second
 * connection on the same file as another writer. Each save runs writeChangedFields for one record
 * or writeChangedRows for a list, inside its own committed transaction. Both compare the rows as
 * read with the rows as edited through kFields, and the tests read the table back by rowid. A
 * returned Clash marks a column, or a row, whose stored value no longer matches what was read; the
 * tests then expect nothing of that save stored.
 */
#include "platform/db/Changes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo::db;

namespace {

// One row as the tests see it; the Optional fields keep a NULL column apart from an entered zero,
// and the defaulted == compares whole rows.
struct Rec {
    QString Name;
    OptionalReal Depth;
    OptionalInteger LabID;
    OptionalFlag Collected;
    QString Note;
    bool operator==(const Rec&) const = default;
};

Rec named(const QString& name)
{
    Rec r;
    r.Name = name;
    return r;
}

// Column name to member for each field read and written; Key is left out, since the save calls
// pass it separately as the column that picks the row set.
const FieldList<Rec> kFields = {{"Name", &Rec::Name},
                                {"Depth", &Rec::Depth},
                                {"LabID", &Rec::LabID},
                                {"Collected", &Rec::Collected},
                                {"Note", &Rec::Note}};

// Two connections on one file: the program's, and another writer's.
class ChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both connections open this one file, so a write through other is what c sees as another
        // writer's change.
        const QString path = dir.filePath("t.db");
        c.open(path, Connection::Mode::ReadWriteCreate);
        c.execScript("CREATE TABLE \"T\" (\"Key\" TEXT, \"Name\" TEXT, \"Depth\" DOUBLE, \"LabID\" LONG, "
                     "\"Collected\" YESNO, \"Note\" MEMO);");
        other.open(path);
    }
    std::vector<Rec> rows(const QString& key = "K")
    {
        Statement st = c.prepare("SELECT * FROM T WHERE Key = ?1 ORDER BY rowid");
        st.bind(1, key);
        return readAll(st, kFields);
    }
    // The raw column, to see NULL apart from 0.
    Value raw(const QString& column, int row = 0)
    {
        // The column name is pasted into the SQL text; with no row at the offset the string "no
        // row" comes back, which no stored NULL or number equals.
        Statement st = c.prepare("SELECT \"" + column + "\" FROM T WHERE Key = 'K' ORDER BY rowid LIMIT 1 OFFSET ?1");
        st.bind(1, row);
        return st.step() ? st.value(0) : Value(QString("no row"));
    }
    void insert(const QString& name, const QString& note = {}, const QString& key = "K")
    {
        // Written through other, so rows added here count as another writer's for any save that
        // read before them.
        other.execute("INSERT INTO T (Key, Name, Note) VALUES (?1, ?2, ?3)", {key, name, note});
    }
    std::vector<Clash> saveRows(const std::vector<Rec>& asRead, const std::vector<Rec>& edited, RowOrder order,
                                const std::function<bool(const Rec&, const Rec&)>& sameRecord = {})
    {
        Transaction tx(c);
        // The trailing {"Key"} and {"K"} give the column and value set on each row the save adds,
        // so new rows fall into the set rows() reads.
        auto clashes = writeChangedRows(c, "T", "Key", QString("K"), asRead, edited, kFields, order, {"Key"},
                                        {QString("K")}, sameRecord);
        tx.commit();
        return clashes;
    }
    std::vector<Clash> saveRecord(const Rec& asRead, const Rec& edited, bool wasStored = true)
    {
        Transaction tx(c);
        // wasStored false marks the record as never stored, so the helper adds it rather than look
        // for the row as read.
        auto clashes = writeChangedFields(c, "T", "Key", QString("K"), asRead, wasStored, edited, kFields, {"Key"},
                                          {QString("K")});
        tx.commit();
        return clashes;
    }
    static std::vector<QString> names(const std::vector<Rec>& rs)
    {
        std::vector<QString> n;
        for (const Rec& r : rs) n.push_back(r.Name);
        return n;
    }
    QTemporaryDir dir;
    Connection c, other;
};

TEST_F(ChangesTest, ARecordSaveWritesOnlyTheColumnsItsUserChanged)
{
    insert("A");  // Depth, LabID and Collected NULL, as another program stores them
    const Rec asRead = rows().front();

    // Saved unchanged: nothing written, NULL stays NULL.
    EXPECT_TRUE(saveRecord(asRead, asRead).empty());
    // Value() is NULL; comparing with it shows no write turned a NULL into 0 or "".
    EXPECT_EQ(raw("Depth"), Value());
    EXPECT_EQ(raw("LabID"), Value());
    EXPECT_EQ(raw("Collected"), Value());

    // Another writer changes Note; the user changes Depth only: both stay.
    other.execute("UPDATE T SET Note = 'theirs'");
    Rec mine = asRead;
    mine.Depth = 2.5;
    // Only Depth differs from asRead, so only Depth is written; Note, changed meanwhile, stays as
    // the other writer stored it.
    EXPECT_TRUE(saveRecord(asRead, mine).empty());
    EXPECT_EQ(raw("Depth"), Value(2.5));
    EXPECT_EQ(raw("Note"), Value(QString("theirs")));
    EXPECT_EQ(raw("LabID"), Value());

    // Emptied by the user: stored NULL, never 0.
    Rec emptied = rows().front();
    // Read again after the last save, so Depth 2.5 is what was read and clearing it is a change.
    const Rec read2 = emptied;
    emptied.Depth.reset();
    EXPECT_TRUE(saveRecord(read2, emptied).empty());
    EXPECT_EQ(raw("Depth"), Value());
}

TEST_F(ChangesTest, AColumnBothChangedIsAClashAndNothingIsWritten)
{
    insert("A", "read");
    const Rec asRead = rows().front();
    other.execute("UPDATE T SET Note = 'theirs'");
    Rec mine = asRead;
    mine.Note = "mine";
    mine.Name = "B";
    // Note was "read", is "theirs" now and "mine" in the edit, so it is the one clash; Name,
    // changed on this side only, is not written either.
    const auto clashes = saveRecord(asRead, mine);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].Column, "Note");
    EXPECT_EQ(clashes[0].Stored, Value(QString("theirs")));
    EXPECT_EQ(clashes[0].Mine, Value(QString("mine")));
    EXPECT_EQ(raw("Name"), Value(QString("A")));  // the other change of the save not written either

    // The same change made by both is no clash.
    mine.Note = "theirs";
    // With Note equal to what is stored, the only difference left is Name, which is now written.
    EXPECT_TRUE(saveRecord(asRead, mine).empty());
    EXPECT_EQ(raw("Name"), Value(QString("B")));
}

TEST_F(ChangesTest, ARecordGoneIsAClashAndANewOneTakesOnlyWhatWasEntered)
{
    Rec fresh;
    fresh.Name = "N";
    fresh.LabID = 0;  // entered as 0: stored as 0
    // An empty Rec as read with wasStored false: the new row takes Name and LabID, and every field
    // left unset stays NULL.
    EXPECT_TRUE(saveRecord(Rec{}, fresh, false).empty());
    EXPECT_EQ(raw("LabID"), Value(std::int64_t(0)));
    EXPECT_EQ(raw("Depth"), Value());
    EXPECT_EQ(raw("Note"), Value());  // never entered: not even ""

    const Rec asRead = rows().front();
    other.execute("DELETE FROM T");
    Rec mine = asRead;
    mine.Name = "M";
    // The row as read is gone, so one clash marked Gone comes back and the row is not put back.
    const auto clashes = saveRecord(asRead, mine);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_TRUE(clashes[0].Gone);
    EXPECT_TRUE(rows().empty());
}

TEST_F(ChangesTest, DetailRowsKeepAnotherWritersRowsAndTheUsersOrder)
{
    for (const char* n : {"a", "b", "c"}) insert(n);
    const std::vector<Rec> asRead = rows();
    insert("theirs");  // added by another writer meanwhile

    struct Case {
        const char* what;
        std::function<void(std::vector<Rec>&)> edit;
        std::vector<QString> after;
    };
    // In the middle case x goes right after a, and the other writer's row, stored after c when
    // read, ends up between a and x.
    const std::vector<Case> cases = {
        {"unchanged", [](std::vector<Rec>&) {}, {"a", "b", "c", "theirs"}},
        {"one changed in place", [](std::vector<Rec>& r) { r[1].Name = "B"; }, {"a", "B", "c", "theirs"}},
        {"one removed", [](std::vector<Rec>& r) { r.erase(r.begin() + 1); }, {"a", "c", "theirs"}},
        {"one added at the end", [](std::vector<Rec>& r) { r.push_back(named("d")); }, {"a", "b", "c", "theirs", "d"}},
        {"one added in the middle", [](std::vector<Rec>& r) { r.insert(r.begin() + 1, named("x")); },
         {"a", "theirs", "x", "b", "c"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts again from a, b, c and the other writer's row, so every edit is
        // measured against the same stored rows.
        c.execute("DELETE FROM T");
        for (const char* n : {"a", "b", "c", "theirs"}) insert(n);
        std::vector<Rec> mine = asRead;
        k.edit(mine);
        EXPECT_TRUE(saveRows(asRead, mine, RowOrder::Kept).empty());
        EXPECT_EQ(names(rows()), k.after);
    }
}

TEST_F(ChangesTest, ARowTheUserChangedThatAnotherWriterChangedIsAClash)
{
    c.execute("ALTER TABLE T ADD COLUMN Num INTEGER");
    for (const char* n : {"a", "b"}) insert(n);
    const std::vector<Rec> asRead = rows();
    other.execute("UPDATE T SET Note = 'theirs' WHERE Name = 'b'");
    std::vector<Rec> mine = asRead;
    mine[1].Name = "B";
    mine[0].Name = "A";
    // b changed on both sides, so the whole save is refused with one clash at index 1 of the rows
    // as read, marked Gone; a keeps its old name too.
    const auto clashes = saveRows(asRead, mine, RowOrder::Kept);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].Row, 1);
    EXPECT_TRUE(clashes[0].Gone);
    EXPECT_EQ(names(rows()), (std::vector<QString>{"a", "b"}));

    // Removing a row another writer removed too is what the user wanted.
    other.execute("DELETE FROM T WHERE Name = 'a'");
    // The edit keeps only b, so the user removed a; the other writer's delete of a ends the same,
    // so no clash.
    EXPECT_TRUE(saveRows(asRead, {asRead[1]}, RowOrder::Kept).empty());
    EXPECT_EQ(names(rows()), (std::vector<QString>{"b"}));
}

TEST_F(ChangesTest, AListInAnyOrderWritesOnlyTheRecordsItsUserChanged)
{
    // A list keyed by its name here; a list dialog sorts what it shows.
    for (const char* n : {"p1", "p2", "p3", "p4"}) insert(n, "n");
    const std::vector<Rec> asRead = rows();
    // With RowOrder::Free this predicate pairs each edited row with its row as read, here by name,
    // so position no longer matters.
    const auto sameName = [](const Rec& a, const Rec& b) { return a.Name == b.Name; };
    // Another writer: adds p5, changes p1, removes p4.
    insert("p5");
    other.execute("UPDATE T SET Note = 'theirs' WHERE Name = 'p1'");
    other.execute("DELETE FROM T WHERE Name = 'p4'");

    // Reversed order alone changes no field, so nothing is written and rows() still shows rowid
    // order.
    std::vector<Rec> mine(asRead.rbegin(), asRead.rend());  // shown sorted the other way: no change
    EXPECT_TRUE(saveRows(asRead, mine, RowOrder::Free, sameName).empty());
    mine[1].Note = "mine";  // p3
    EXPECT_TRUE(saveRows(asRead, mine, RowOrder::Free, sameName).empty());
    std::vector<Rec> now = rows();
    // p5 and the removal of p4 by the other writer stay; p1 keeps their Note and only p3 takes the
    // user's.
    EXPECT_EQ(names(now), (std::vector<QString>{"p1", "p2", "p3", "p5"}));
    EXPECT_EQ(now[0].Note, "theirs");
    EXPECT_EQ(now[2].Note, "mine");

    // p1 changed by the user too: refused, naming the row as read.
    std::vector<Rec> again = asRead;
    again[0].Note = "mine as well";
    const auto clashes = saveRows(asRead, again, RowOrder::Free, sameName);
    ASSERT_EQ(clashes.size(), 1u);
    // Row is the index in asRead, 0 for p1.
    EXPECT_EQ(clashes[0].Row, 0);
}

// A list that numbers its rows gives each row added its own number, after
// the largest stored, and leaves the numbers of the rows it keeps.
TEST_F(ChangesTest, RowsAddedCanEachTakeExtraValuesOfTheirOwn)
{
    c.execute("ALTER TABLE T ADD COLUMN Num INTEGER");
    for (const char* n : {"a", "b"}) insert(n);
    const std::vector<Rec> asRead = rows();
    // a is left out, so it is removed; c and d match no row as read and are added.
    std::vector<Rec> mine = {named("c"), asRead[1], named("d")};  // a removed, c and d added
    std::int64_t next = 10;
    Transaction tx(c);
    EXPECT_TRUE(writeChangedRows(c, "T", "Key", QString("K"), asRead, mine, kFields, RowOrder::Free, {"Key", "Num"},
                                 {}, {}, [&](const Rec&) { return std::vector<Value>{QString("K"), ++next}; })
                    .empty());
    tx.commit();
    EXPECT_EQ(names(rows()), (std::vector<QString>{"b", "c", "d"}));
    EXPECT_EQ(raw("Num", 0), Value());
    EXPECT_EQ(raw("Num", 1), Value(std::int64_t(11)));
    EXPECT_EQ(raw("Num", 2), Value(std::int64_t(12)));
}

TEST_F(ChangesTest, ALongListChangedInOneRowWritesThatRowOnly)
{
    {
        Transaction tx(other);
        // All 3000 inserts go through other in one of its transactions.
        for (int i = 0; i < 3000; ++i) insert(QString("r%1").arg(i));
        tx.commit();
    }
    const std::vector<Rec> asRead = rows();
    std::vector<Rec> mine = asRead;
    mine[1500].Note = "mine";
    mine.erase(mine.begin() + 10);
    mine.insert(mine.begin() + 2000, named("new"));
    other.execute("UPDATE T SET Note = 'theirs' WHERE Name = 'r2999'");
    EXPECT_TRUE(saveRows(asRead, mine, RowOrder::Kept).empty());
    // The user's rows in the user's order; the other writer's change kept.
    std::vector<QString> stored, shown;
    int theirs = 0;
    // Counts the other writer's changed row and lists the rest as name/note pairs in stored order.
    for (const Rec& r : rows())
        if (r.Note == "theirs") ++theirs;
        else stored.push_back(r.Name + "/" + r.Note);
    for (const Rec& r : mine)
        if (r.Name != "r2999") shown.push_back(r.Name + "/" + r.Note);
    EXPECT_EQ(theirs, 1);
    // Equal lists show the user's rows stored in the user's order, with r2999 left holding the
    // other writer's Note.
    EXPECT_EQ(stored, shown);
}

}  // namespace
