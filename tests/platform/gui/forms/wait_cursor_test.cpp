// The wait cursor of a blocking call never outlives the call, even one that throws.

#include "platform/gui/WaitCursor.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavo;

TEST(WaitCursor, ShownDuringTheCallAndGoneAfterItReturnsOrThrows)
{
    test::ensureApplication();
    // The override cursor must start unset, so any cursor seen inside the call can only come from
    // the WaitCursor made there.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    const auto call = [](bool fail) {
        const WaitCursor wait;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        if (fail) throw std::runtime_error("server gone");
        return 1;
    };
    EXPECT_EQ(call(false), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // When the exception leaves the lambda its local WaitCursor is destroyed during unwinding, and
    // the cursor must be gone by then.
    EXPECT_THROW(call(true), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
