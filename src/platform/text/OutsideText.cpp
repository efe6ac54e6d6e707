/*
 * Quotes outside text for messages. quotedOutsideText walks at most maxChars UTF-16 units, writes
 * each control character as a \xNN escape, and adds "…" when the text was longer.
 * quotedOutsideBytes decodes UTF-8 first and then hands the text on. quotedOutsideByte escapes a
 * single byte outside printable ASCII.
 */
#include "platform/text/OutsideText.h"

#include <algorithm>

namespace tavo {

namespace {
// \xNN of a code below 256.
std::string escape(unsigned code)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Code 10 gives '\\', 'x', kHex[0], kHex[10], that is \x0A; only the low eight bits are used.
    return {'\\', 'x', kHex[(code >> 4) & 15], kHex[code & 15]};
}
}  // namespace

QString quotedOutsideText(const QString& text, qsizetype maxChars)
{
    QString out;
    // A negative maxChars counts as 0, so a non-empty text then becomes just "…".
    const qsizetype shown = std::min(text.size(), std::max<qsizetype>(maxChars, 0));
    out.reserve(shown + 8);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control) out += QString::fromLatin1(escape(c.unicode()));
        else out += c;
    }
    if (shown < text.size()) {
        // A pair of surrogates is not split by the cut.
        if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
        out += QChar(0x2026);
    }
    return out;
}

QString quotedOutsideBytes(const std::string& utf8, qsizetype maxChars)
{
    return quotedOutsideText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), maxChars);
}

std::string quotedOutsideByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x20 && b < 0x7F) return std::string(1, byte);
    return escape(b);
}

}  // namespace tavo
