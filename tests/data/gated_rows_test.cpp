// Every write primitive of a gated table asks a live admission of the
// gate's own for the rows it writes: the row writer of a record's rows
// (store::rewriteByKey), and the generic writers of the database layer
// (db::deleteWhere, db::upsertFirst, and the writers of what a user changed,
// db::writeChangedFields and db::writeChangedRows) handed such a table. Each is refused,
// with nothing written, with an admission for another record, with one
// whose transaction ended, and with none; the admission of the record
// itself writes (so the refusals prove something).

#include "data/KeyedRows.h"
#include "data/WriteGate.h"
#include "platform/db/Changes.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <string_view>
#include <memory>

using namespace tavo;

namespace {

struct Numbered {
    QString SampleNumber;
};
const db::FieldList<Numbered>& numberedFields()
{
    static const db::FieldList<Numbered> f = {{"SampleNumber", &Numbered::SampleNumber}};
    return f;
}
struct Rights {
    bool Restricted = false;
    QString RestrictionType, RestrictionLevel;
};
const db::FieldList<Rights>& rightsFields()
{
    static const db::FieldList<Rights> f = {{"Restricted", &Rights::Restricted},
                                            {"RestrictionType", &Rights::RestrictionType},
                                            {"RestrictionLevel", &Rights::RestrictionLevel}};
    return f;
}

class GatedRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.open(test::makeDatabase(dir, db::SchemaKind::Main));
        project.open(test::makeDatabase(dir, db::SchemaKind::Project));
        project.execute("INSERT INTO TA_Sample (ProjectID, USID, SampleNumber) VALUES ('P-1', 'A', 'SA-A'), "
                        "('P-1', 'B', 'SA-B')");
        // B is closed to all but Administrators.
        project.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, RestrictionType, "
                        "RestrictionLevel) VALUES ('P-1', 'B', 1, 'Level', 'Administrator')");
        project.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID) VALUES ('P-1', 'B', '-1_1')");
        main.execute("INSERT INTO TA_Schedule (ProjectID, ScheduleID, TaskName) VALUES ('P-1', 1, 'T1'), "
                     "('P-1', 2, 'T2')");
        main.execute("INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID) VALUES ('P-1', 2, 0, 'S')");
    }

    QStringList stored()
    {
        return test::dumpTables(project, {"TA_Sample", "TA_SampleAccessRights", "TA_SampleLabResultID"}) +
               test::dumpTables(main, {"TA_Schedule", "TA_ScheduleStations"});
    }

    // An Administrator's admission of records, in a transaction of the
    // database that holds them (the main one for tasks).
    std::optional<WriteAdmission> admit(db::Transaction& tx, bool task, const QString& key)
    {
        return task ? WriteGate::admit(tx, {1, 0}, nullptr, &main, {gatedTask(key.toInt())})
                    : WriteGate::admit(tx, {1, 0}, &project, nullptr, {gatedSample(key)});
    }

    QTemporaryDir dir;
    db::Connection main, project;
};

// The writes of B's rows and of task 2's, each through its primitive.
struct Primitive {
    const char* what;
    bool task;  // of task 2 (else of sample B)
    std::function<void(db::Connection& c, const WriteAdmission* admission)> write;
};
const std::vector<Primitive>& primitives()
{
    static const std::vector<Primitive> p = {
        {"rewriteByKey of a sample's rights", false,
         [](db::Connection& c, const WriteAdmission* a) {
             store::rewriteByKey(*a, c, "TA_SampleAccessRights", "USID", QString("B"), {"ProjectID", "USID"},
                                 {QString("P-1"), QString("B")}, std::vector<Rights>{}, rightsFields());
         }},
        {"deleteWhere of a sample's rights", false,
         [](db::Connection& c, const WriteAdmission*) {
             db::deleteWhere(c, "TA_SampleAccessRights", "USID", QString("B"));
         }},
        {"deleteWhere of a sample's requests, by the analysis they name", false,
         [](db::Connection& c, const WriteAdmission*) {
             db::deleteWhere(c, "ta_samplelabresultid", "LabSampleID", QString("-1_1"));
         }},
        {"upsertFirst of a sample", false,
         [](db::Connection& c, const WriteAdmission*) {
             db::upsertFirst(c, "TA_Sample", "USID", QString("B"), Numbered{"SA-X"}, numberedFields());
         }},
        {"writeChangedFields of a sample", false,
         [](db::Connection& c, const WriteAdmission*) {
             db::writeChangedFields(c, "TA_Sample", "USID", QString("B"), Numbered{"SA-B"}, true, Numbered{"SA-X"},
                                    numberedFields());
         }},
        {"writeChangedRows of a sample's rights", false,
         [](db::Connection& c, const WriteAdmission*) {
             db::writeChangedRows(c, "TA_SampleAccessRights", "USID", QString("B"),
                                  std::vector<Rights>{{true, "Level", "Administrator"}}, std::vector<Rights>{},
                                  rightsFields(), db::RowOrder::Kept);
         }},
        {"deleteWhere of a task's list", true,
         [](db::Connection& c, const WriteAdmission*) {
             db::deleteWhere(c, "TA_ScheduleStations", "ScheduleID", std::int64_t(2));
         }},
    };
    return p;
}

TEST_F(GatedRows, EachPrimitiveWritesOnlyWithALiveAdmissionOfItsRecord)
{
    for (const Primitive& p : primitives()) {
        SCOPED_TRACE(p.what);
        db::Connection& c = p.task ? main : project;
        const QString own = p.task ? "2" : "B", other = p.task ? "1" : "A";
        const QStringList before = stored();
        {
            // For another record.
            db::Transaction tx(c);
            const std::optional<WriteAdmission> forOther = admit(tx, p.task, other);
            ASSERT_TRUE(forOther);
            EXPECT_THROW(p.write(c, &*forOther), db::DbError);
            tx.commit();
        }
        EXPECT_EQ(stored(), before);
        {
            // Kept past its transaction, used in the next one.
            auto first = std::make_unique<db::Transaction>(c);
            const std::optional<WriteAdmission> dead = admit(*first, p.task, own);
            ASSERT_TRUE(dead);
            first->commit();
            first.reset();
            db::Transaction next(c);
            EXPECT_THROW(p.write(c, &*dead), db::DbError);
            next.commit();
        }
        EXPECT_EQ(stored(), before);
        if (!std::string_view(p.what).starts_with("rewriteByKey")) {
            // None (the row writer of a record's rows cannot even be called
            // without one: the compiler refuses).
            db::Transaction tx(c);
            EXPECT_THROW(p.write(c, nullptr), db::DbError);
            tx.commit();
        }
        EXPECT_EQ(stored(), before);
        {
            // The record's own admission writes.
            db::Transaction tx(c);
            const std::optional<WriteAdmission> admitted = admit(tx, p.task, own);
            ASSERT_TRUE(admitted);
            EXPECT_NO_THROW(p.write(c, &*admitted));
            tx.rollback();
        }
        EXPECT_EQ(stored(), before);
    }
}

// The gate knows its admissions by a token it drew, not by where they
// stand: one made of another admission's bytes at another place writes
// nothing, and a table of no record needs none.
TEST_F(GatedRows, AnAdmissionsBytesElsewhereAreNoAdmission)
{
    db::Transaction tx(project);
    const std::optional<WriteAdmission> own = admit(tx, false, "B");
    ASSERT_TRUE(own);
    alignas(WriteAdmission) unsigned char copy[sizeof(WriteAdmission)];
    std::memcpy(copy, &*own, sizeof copy);
    const auto* forged = reinterpret_cast<const WriteAdmission*>(copy);
    EXPECT_THROW(forged->require(project, GatedKind::Sample, "B"), db::DbError);
    EXPECT_NO_THROW(own->require(project, GatedKind::Sample, "B"));
    EXPECT_NO_THROW(db::deleteWhere(project, "PRJ_Attributes", "ProjectID", QString("P-1")));
    tx.rollback();
}

}  // namespace
