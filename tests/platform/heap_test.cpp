#include "platform/mem/Heap.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>

namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

// A reservation grows the free top of the heap without keeping anything in
// use; the heap stays usable; closing gives the room back.
TEST(Heap, ReserveGrowsTheFreeTopAndReleaseGivesItBack)
{
    if (tavo::test::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's heap";
    tavo::mem::TuneHeap();
    tavo::mem::TuneHeap();  // a second call changes nothing
    const auto before = mallinfo2();
    tavo::mem::ReserveHeap(200 * kMB);
    const auto reserved = mallinfo2();
    EXPECT_GE(reserved.keepcost, 200 * kMB);
    EXPECT_LT(reserved.uordblks, before.uordblks + kMB);

    // Small blocks come out of the reserved room and go back.
    std::vector<void*> blocks;
    for (int i = 0; i < 100000; ++i) {
        blocks.push_back(std::malloc(std::size_t(16 + i % 200)));
        ASSERT_NE(blocks.back(), nullptr);
        static_cast<char*>(blocks.back())[0] = char(i);
    }
    for (void* p : blocks) std::free(p);
    EXPECT_GE(mallinfo2().keepcost, 150 * kMB);

    tavo::mem::ReleaseHeap();
    EXPECT_LT(mallinfo2().keepcost, 64 * kMB);
}

}  // namespace
#endif
