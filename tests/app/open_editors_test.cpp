// The register of records open in an editor, and the holds that keep a
// record registered: a hold may outlive its register (an editor still
// waiting when the program ends).

#include "app/OpenEditors.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavo {
namespace {

TEST(OpenEditorsTest, AHoldKeepsItsRecordOpenUntilReleasedOrMoved)
{
    OpenEditors editors;
    int fronted = 0;
    OpenEditors::Hold first = editors.hold(RecordKind::Task, "5", [&] { ++fronted; });
    EXPECT_TRUE(editors.isOpen(RecordKind::Task, "5"));
    EXPECT_FALSE(editors.isOpen(RecordKind::Sample, "5"));
    // A second editor of the record holds nothing and brings the first forward.
    OpenEditors::Hold second = editors.hold(RecordKind::Task, "5", [] {});
    EXPECT_TRUE(editors.bringToFront(RecordKind::Task, "5"));
    EXPECT_EQ(fronted, 1);
    second.release();
    EXPECT_TRUE(editors.isOpen(RecordKind::Task, "5"));

    OpenEditors::Hold moved = std::move(first);
    first.release();
    EXPECT_TRUE(editors.isOpen(RecordKind::Task, "5"));
    moved.release();
    EXPECT_FALSE(editors.isOpen(RecordKind::Task, "5"));
    EXPECT_FALSE(editors.bringToFront(RecordKind::Task, "5"));
}

TEST(OpenEditorsTest, AHoldThatOutlivesItsRegisterReleasesNothing)
{
    // Released by hand, by being moved onto, and by its own end, each after
    // the register is gone.
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        auto editors = std::make_unique<OpenEditors>();
        auto kept = std::make_unique<OpenEditors::Hold>(editors->hold(RecordKind::Task, "5", [] {}));
        OpenEditors::Hold other = editors->hold(RecordKind::Station, "1_1", [] {});
        ASSERT_TRUE(editors->isOpen(RecordKind::Task, "5"));
        editors.reset();
        if (road == 0) kept->release();
        if (road == 1) *kept = std::move(other);
        kept.reset();
        // A register made afterwards is not touched by the old holds.
        OpenEditors fresh;
        OpenEditors::Hold again = fresh.hold(RecordKind::Task, "5", [] {});
        EXPECT_TRUE(fresh.isOpen(RecordKind::Task, "5"));
        other.release();
        EXPECT_TRUE(fresh.isOpen(RecordKind::Task, "5"));
    }
}

}  // namespace
}  // namespace tavo
