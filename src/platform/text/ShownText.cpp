#include "platform/text/ShownText.h"

#include <algorithm>

namespace tavo {

QString shownText(const QString& text)
{
    // Only the part that could be shown is looked at, however long the text.
    const qsizetype end = std::min(text.size(), kShownTextChars);
    qsizetype cut = end;
    qsizetype lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\n' && ++lines > kShownTextLines) {
            cut = i;
            break;
        }
    }
    if (cut == text.size()) return text;
    if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

}  // namespace tavo
