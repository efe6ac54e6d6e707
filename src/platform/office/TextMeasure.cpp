#include "platform/office/TextMeasure.h"

#include "platform/office/FontWidths.h"
#include "platform/office/InstalledFaces.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace tavo::office {

namespace {

// A character the faces do not hold: wider than any letter they hold, as a
// face that the renderer falls back to may set it.
constexpr int kUnknownAdvance = 1200;

// The wider of the table's (the forms' face and its usual substitutes) and
// the installed face's that will set it (a substitute the system's settings
// name, however wide).
int advance(char32_t c, bool bold)
{
    if (c == 0x2011) c = U'-';  // a hyphen that holds its line together
    if (isVariationSelector(c)) return 0;  // not written (faceStretches)
    const int w = std::max(fontAdvance(c, bold), installedAdvance(c, bold));
    return w >= 0 ? w : kUnknownAdvance;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

double textWidth(QStringView text, double size, bool bold)
{
    long long units = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        units += advance(c, bold);
    }
    return double(units) * size / 1000.0;
}

int wrappedLines(const QString& text, double width, double size, const WrapRules& rules)
{
    int lines = 0;
    // Places a piece of a word on the line, with a break before it when the
    // line has something on it and no room left; a piece wider than the box
    // fills lines of its own, broken where it must.
    double x = 0;
    const auto place = [&](double w) {
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        // A word broken between characters wastes up to a character at the
        // end of each line it fills: a twentieth of the line is counted.
        while (w > width && width > 0) {
            ++lines;
            w -= width * 0.95;
        }
        x += w;
    };
    for (const QStringView paragraph : QStringView(text).split(u'\n')) {
        ++lines;
        x = 0;
        qsizetype i = 0;
        while (i < paragraph.size()) {
            qsizetype j = i;
            const bool blank = isBlank(paragraph[i]);
            while (j < paragraph.size() && isBlank(paragraph[j]) == blank) {
                ++j;
                if (!blank && rules.breakAfterHyphen && paragraph[j - 1] == u'-') break;
            }
            const QStringView piece = paragraph.mid(i, j - i);
            i = j;
            const double w = textWidth(piece, size, rules.bold);
            if (blank) {
                x += w;  // blanks at a line's end take no room of the next
                continue;
            }
            if (w <= width || rules.breakAfterHyphen) {
                place(w);
                continue;
            }
            // A word too wide for a line: the renderer breaks it after its
            // hyphens first.
            qsizetype a = 0;
            for (qsizetype k = 0; k < piece.size(); ++k)
                if (piece[k] == u'-' || k + 1 == piece.size()) {
                    place(textWidth(piece.mid(a, k + 1 - a), size, rules.bold));
                    a = k + 1;
                }
        }
    }
    return lines;
}

double lineHeight(double size) { return std::ceil(size * kTallestLineHeight * 20.0 - 1e-9) / 20.0; }

}  // namespace tavo::office
