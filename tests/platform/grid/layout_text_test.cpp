#include "platform/grid/LayoutText.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// A list window reads its window numbers first, each as far as the text has
// it, then the column state; the first piece that is not a whole number stops
// the reading, keeps what came before and is reported.
TEST(LayoutRestoreText, PartialAndBadTextsApplyWhatCameBeforeTheFault)
{
    struct Case {
        const char* text;
        bool found;
        std::optional<int> width, height, top, left;
        bool columns;
        const char* error;
    };
    const Case cases[] = {
        {"", false, {}, {}, {}, {}, false, ""},
        {"garbage:1,2,3,4", false, {}, {}, {}, {}, false, ""},
        {"NumCol2#10,0#0,1#1,1", true, {}, {}, {}, {}, false, ""},  // no ":" restores no size, no widths
        {"NumCol2#10,20#0,1#1,1:900,600,20,10", true, 900, 600, 20, 10, true, ""},
        {"NumCol2#10,20#0,1#1,1:900,600,20,10,99", true, 900, 600, 20, 10, true, ""},
        {"NumCol2#10,20#0,1#1,1:900,600", true, 900, {}, {}, {}, true, ""},  // Height needs its comma
        {"NumCol2#10,20#0,1#1,1:900,6x0,20,10", true, 900, {}, {}, {}, false, "'6x0' is not a valid integer value"},
        {"NumCol2#10,20#0,1#1,1:900,600,20,", true, 900, 600, 20, {}, false, "'' is not a valid integer value"},
        {"NumCol2#10,2y#0,1#1,1:900,600,20,10", true, 900, 600, 20, 10, false, "'2y' is not a valid integer value"},
        {"NumCol2#10,20#0,1:900,600,20,10", true, 900, 600, 20, 10, false, ""},  // three lists: no widths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LayoutRestore r = readLayoutText(QString::fromLatin1(c.text));
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.columns.has_value(), c.columns);
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
    }

    const LayoutRestore whole = readLayoutText("NumCol3#120,0,80#0,1,2#1,1,1:900,600,20,10");
    ASSERT_TRUE(whole.columns);
    EXPECT_EQ(whole.columns->widths, QList<int>({120, 0, 80}));
    const QRect g = restoredGeometry(QRect(5, 6, 70, 80), whole);
    EXPECT_EQ(g, QRect(10, 20, 900, 600));
    EXPECT_EQ(restoredGeometry(QRect(5, 6, 70, 80), readLayoutText("NumCol0###:900,6x0")), QRect(5, 6, 900, 80));
}

}  // namespace
