#pragma once
// Text from outside the program (a file's contents, a name read from it)
// quoted in a message. A control character would cut the message short (a
// NUL), break its lines or show as nothing: each is written as its escape
// (\x00, \x0A). A very long text is cut, so that the message stays readable.

#include <QString>

#include <string>

namespace tavo {

// How many characters of an outside text a message quotes at most.
constexpr qsizetype kQuotedTextChars = 200;

// The text with its control characters escaped, cut after maxChars
// characters with "…" when it is longer.
QString quotedOutsideText(const QString& text, qsizetype maxChars = kQuotedTextChars);
// The same for UTF-8 bytes (bytes that are no UTF-8 show as U+FFFD).
QString quotedOutsideBytes(const std::string& utf8, qsizetype maxChars = kQuotedTextChars);
// One byte of a file: printable ASCII as it is, any other as \xNN.
std::string quotedOutsideByte(char byte);

}  // namespace tavo
