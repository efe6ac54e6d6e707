// The record lists share one shape: int count, checked get by index and find
// by key (null, never an exception), a loaded flag only the list sets, and
// shared records that outlive a reload for whoever holds them.

#include "data/Borehole.h"
#include "data/LabResult.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <type_traits>

using namespace tavo;
using tavo::test::RecordingPrompt;

namespace {

// Returns the address of the record that a get or find call gives back. Some kinds return a raw
// pointer and others a smart pointer, so this lets one test compare record identity across all of
// them.
template <class P>
const void* address(const P& p)
{
    // Decided at compile time: a raw pointer is returned as it is, and anything else goes through
    // its get(). A null result gives a null address either way.
    if constexpr (std::is_pointer_v<P>)
        return p;
    else
        return p.get();
}

// One list kind: its database, its table and key column, and its calls.
struct SampleKind {
    using List = SampleList;
    static constexpr auto schema = db::SchemaKind::Project;
    static constexpr const char* table = "TA_Sample";
    static constexpr const char* key = "USID";
    // Sample lists are built from the connection and the project header. Every kind's make takes
    // the project ID as a third argument so the fixture can call all of them alike, but only
    // StationKind uses it.
    static std::unique_ptr<List> make(db::Connection& c, const TAVO_Project& h, const QString&)
    {
        return std::make_unique<List>(c, h);
    }
    static auto get(const List& l, int i) { return l.GetSample(i); }
    static auto find(const List& l, const QString& k) { return l.FindSample(k); }
};
// A station list is bound to the project ID string, not to the header, so its make passes that
// argument on.
struct StationKind {
    using List = StationList;
    static constexpr auto schema = db::SchemaKind::Project;
    static constexpr const char* table = "TA_Station";
    static constexpr const char* key = "StationID";
    static std::unique_ptr<List> make(db::Connection& c, const TAVO_Project&, const QString& projectID)
    {
        return std::make_unique<List>(c, projectID);
    }
    static auto get(const List& l, int i) { return l.GetStation(i); }
    static auto find(const List& l, const QString& k) { return l.FindStation(k); }
};
// TaskKind is the only kind built on a main-schema database. The four others open a project-schema
// database.
struct TaskKind {
    using List = TaskList;
    static constexpr auto schema = db::SchemaKind::Main;
    static constexpr const char* table = "TA_Schedule";
    static constexpr const char* key = "ScheduleID";
    static std::unique_ptr<List> make(db::Connection& c, const TAVO_Project&, const QString&)
    {
        return std::make_unique<List>(c);
    }
    static auto get(const List& l, int i) { return l.GetTask(i); }
    static auto find(const List& l, const QString& k) { return l.FindTask(k); }
};
struct LabKind {
    using List = LabResultList;
    static constexpr auto schema = db::SchemaKind::Project;
    static constexpr const char* table = "TA_Lab";
    static constexpr const char* key = "LabSampleID";
    static std::unique_ptr<List> make(db::Connection& c, const TAVO_Project&, const QString&)
    {
        return std::make_unique<List>(c);
    }
    static auto get(const List& l, int i) { return l.GetLabResult(i); }
    static auto find(const List& l, const QString& k) { return l.FindLabResult(k); }
};
struct BoreholeKind {
    using List = BoreholeList;
    static constexpr auto schema = db::SchemaKind::Project;
    static constexpr const char* table = "Log_Borehole";
    static constexpr const char* key = "BoreholeID";
    static std::unique_ptr<List> make(db::Connection& c, const TAVO_Project&, const QString&)
    {
        return std::make_unique<List>(c);
    }
    static auto get(const List& l, int i) { return l.GetBorehole(i); }
    static auto find(const List& l, const QString& k) { return l.FindBorehole(k); }
};

// Typed fixture: for each kind, SetUp makes a fresh temporary database of that kind's schema and
// an unloaded list over it. ProjectID is set before make, so the station list is built with "P-7".
template <class K>
class RecordListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        header.ProjectID = "P-7";
        db.open(test::makeDatabase(dir, K::schema));
        list = K::make(db, header, header.ProjectID);
    }
    // Inserts one row per key and fills only the key column. Table and column names come from the
    // kind and are quoted into the SQL, while the key is bound. A repeated key therefore becomes a
    // second row rather than an error.
    void insertKeys(const QStringList& keys)
    {
        for (const QString& k : keys)
            db.execute(QString("INSERT INTO \"%1\" (\"%2\") VALUES (?1)").arg(K::table, K::key), {k});
    }

    QTemporaryDir dir;
    db::Connection db;
    TAVO_Project header;
    RecordingPrompt prompt;
    std::unique_ptr<typename K::List> list;
};

using Kinds = ::testing::Types<SampleKind, StationKind, TaskKind, LabKind, BoreholeKind>;
// Each test below runs once for each of the five kinds listed above.
TYPED_TEST_SUITE(RecordListTest, Kinds);

TYPED_TEST(RecordListTest, CountIndexKeyAndLoadedFollowOneRule)
{
    using K = TypeParam;
    auto& list = *this->list;
    // A compile-time check that every kind reports its count as a plain int.
    static_assert(std::is_same_v<decltype(list.GetCount()), int>);
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(list.GetCount(), 0);
    // Before Load the list is empty, so index 0 is already out of range. The call must give a null
    // result, not throw.
    EXPECT_FALSE(K::get(list, 0));

    // Three rows, with the key "12" at indices 1 and 2, so a key lookup has to choose between two
    // matches.
    this->insertKeys({"11", "12", "12"});
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.IsLoaded());
    ASSERT_EQ(list.GetCount(), 3);
    // Three out-of-range indices: -1 is below zero, 3 equals the count, and 1000 is far past it.
    // Each must give null.
    for (int bad : {-1, 3, 1000}) EXPECT_FALSE(K::get(list, bad)) << bad;
    EXPECT_FALSE(K::find(list, "13"));
    EXPECT_EQ(list.IndexOf("12"), 1);  // the first of two rows with the key
    // Find gives back the very object that get(1) holds, not a copy, as the equal addresses show.
    EXPECT_EQ(address(K::find(list, "12")), address(K::get(list, 1)));
    EXPECT_EQ(list.IndexOf("13"), -1);

    ASSERT_TRUE(list.Load());  // loaded lists read nothing twice
    EXPECT_EQ(list.GetCount(), 3);
}

// Typed fixture reused for the three kinds whose held records are checked across a reload.
template <class K>
class SharedRecordListTest : public RecordListTest<K> {};
using SharedKinds = ::testing::Types<SampleKind, StationKind, TaskKind>;
TYPED_TEST_SUITE(SharedRecordListTest, SharedKinds);

// A record taken from the list before a reload must keep its data after the list builds new
// records.
TYPED_TEST(SharedRecordListTest, ARecordHeldAcrossAReloadStaysWhole)
{
    using K = TypeParam;
    {
        auto& list = *this->list;
        this->insertKeys({"21"});
        ASSERT_TRUE(list.Load());
        // held keeps its own reference to the first-loaded record while the list is rebuilt.
        auto held = K::get(list, 0);
        ASSERT_TRUE(held);
        // TaskKind is reloaded by calling Load again. The other kinds call Reset first, which must
        // clear the loaded flag and the count so that their next Load reads the table again.
        if constexpr (std::is_same_v<K, TaskKind>) {
            list.Load();  // the task list rebuilds itself
        } else {
            list.Reset();
            EXPECT_FALSE(list.IsLoaded());
            EXPECT_EQ(list.GetCount(), 0);
            ASSERT_TRUE(list.Load());
        }
        ASSERT_EQ(list.GetCount(), 1);
        auto fresh = K::find(list, "21");
        ASSERT_TRUE(fresh);
        // After the reload the list holds a new object for key "21": its address differs from the
        // held one, while the data of both is equal.
        EXPECT_NE(address(fresh), address(held));
        EXPECT_EQ(held->GetData(), fresh->GetData());  // the held one is intact
    }
}

}  // namespace
