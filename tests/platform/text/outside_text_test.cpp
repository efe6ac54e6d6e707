// Outside text quoted in messages: control characters as escapes, long
// texts cut.

#include "platform/text/OutsideText.h"

#include <gtest/gtest.h>

using namespace tavo;

TEST(OutsideText, ControlCharactersAreEscapedAndLongTextsCut)
{
    // Each case pairs a text and a cut length with its quoted form: the control characters here,
    // DEL and U+0085 among them, become \x with two upper-case hex digits.
    const struct {
        QString text;
        qsizetype max;
        QString shown;
    } cases[] = {
        {"plain, é and 日本", 200, "plain, é and 日本"},
        {QString("a") + QChar(0) + "b", 200, "a\\x00b"},
        {"tab\there\r\nnext", 200, "tab\\x09here\\x0D\\x0Anext"},
        {QString("del") + QChar(0x7F) + QChar(0x85), 200, "del\\x7F\\x85"},
        {"abcdef", 3, "abc…"},
        {"abc", 3, "abc"},
        // A cut never splits a surrogate pair.
        {QString("ab") + QString::fromUcs4(U"😀") + "c", 3, "ab…"},
    };
    // A text of exactly max characters, such as "abc" with 3, gets no ellipsis.
    for (const auto& c : cases) EXPECT_EQ(quotedOutsideText(c.text, c.max), c.shown) << c.text.toStdString();
    EXPECT_EQ(quotedOutsideBytes(std::string("x\0y", 3)), "x\\x00y");
    // With no length given the cut is kQuotedTextChars, so 500 characters give that many plus one
    // ellipsis.
    EXPECT_EQ(quotedOutsideText(QString(500, u'x')).size(), kQuotedTextChars + 1);
    EXPECT_EQ(quotedOutsideByte('<'), "<");
    EXPECT_EQ(quotedOutsideByte('\0'), "\\x00");
    // A byte above 0x7F is escaped rather than read as a character.
    EXPECT_EQ(quotedOutsideByte('\xC3'), "\\xC3");
}
