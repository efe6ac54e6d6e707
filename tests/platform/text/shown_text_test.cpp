// A long stored text is handed to a view only as far as a screen shows it.

#include "platform/text/ShownText.h"

#include <gtest/gtest.h>

using namespace tavo;

TEST(ShownText, AScreenfulAtMostWithTheCutMarked)
{
    const QString lines100 = QString("line\n").repeated(kShownTextLines - 1) + "last";
    const QString ellipsis(QChar(0x2026));
    const struct {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"empty", "", ""},
        {"short", "Sample the east well", "Sample the east well"},
        {"exactly the characters shown", QString(kShownTextChars, u'x'), QString(kShownTextChars, u'x')},
        {"one character more", QString(kShownTextChars + 1, u'x'), QString(kShownTextChars, u'x') + ellipsis},
        {"exactly the lines shown", lines100, lines100},
        {"one line more", lines100 + "\nmore", lines100 + ellipsis},
        {"many short lines", QString("a\n").repeated(5000),
         QString("a\n").repeated(kShownTextLines - 1) + "a" + ellipsis},
        // The pair of surrogates that the cut would split goes whole.
        {"a pair at the cut", QString(kShownTextChars - 1, u'x') + QString::fromUcs4(U"😀") + "y",
         QString(kShownTextChars - 1, u'x') + ellipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.what;
}

// Fifty megabytes are cut at once: only the shown part is looked at.
TEST(ShownText, AHugeTextIsCutWithoutBeingRead)
{
    const QString huge(50 * 1024 * 1024, u'd');
    const QString shown = shownText(huge);
    EXPECT_EQ(shown.size(), kShownTextChars + 1);
    EXPECT_TRUE(shown.startsWith("ddd"));
    // A text that fits is the same string, not a copy.
    const QString small = "Quarterly groundwater";
    EXPECT_TRUE(shownText(small).isSharedWith(small));
}
