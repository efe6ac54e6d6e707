#include "documents/LabelFit.h"

#include "documents/People.h"
#include "platform/office/TextMeasure.h"

#include <algorithm>
#include <optional>

namespace tavo::documents {

using Box = office::WordDocument::TextBox;

QStringList peopleLabelLines(const QStringList& people, int shown, bool packed, double width, double size, bool bold,
                             const QString& firstLine)
{
    shown = std::clamp(shown, 0, static_cast<int>(people.size()));
    QStringList items = people.mid(0, shown);
    if (shown < people.size()) items << QString("and %1 more").arg(people.size() - shown);
    const QString separator = peopleSeparator(people);
    const QString end = separator.trimmed();  // what ends a line that another follows
    QStringList lines;
    for (const QString& item : items) {
        if (packed && !lines.isEmpty()) {
            const QString joined = lines.back() + separator + item;
            const QString before = lines.size() == 1 ? firstLine : QString();
            if (office::textWidth(QString(before + joined + end), size, bold) <= width) {
                lines.back() = joined;
                continue;
            }
        }
        lines << item;
    }
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) lines[k] = lineEndedBy(lines[k], end);
    return lines;
}

namespace {

// The height of a paragraph's lines at scale: as it sets them (exactly, or
// at least), scaled with its text, or as its text's size makes them.
double pitch(const Box::Paragraph& p, double scale)
{
    using office::WordDocument;
    if (p.exactLine > 0) return WordDocument::scaledLine(p.exactLine, p.size, scale);
    const double own = office::lineHeight(WordDocument::scaledSize(p.size, scale)) * p.lineFactor;
    return p.leastLine > 0 ? std::max(own, WordDocument::scaledLine(p.leastLine, p.size, scale)) : own;
}

// The height a paragraph's text takes at scale.
double heightOf(const Box::Paragraph& p, const QString& text, double scale, double width)
{
    const double size = office::WordDocument::scaledSize(p.size, scale);
    const int lines = office::wrappedLines(text, std::max(1.0, width - p.indent), size, {.bold = p.bold});
    const double line = pitch(p, scale);
    // A picture stands on one of its lines, which it makes taller.
    return p.before + lines * line + std::max(0.0, p.pictures - line) + p.after;
}

bool hasText(const QString& text)
{
    for (QChar c : text)
        if (!c.isSpace()) return true;
    return false;
}

}  // namespace

LabelFit fitLabel(const Box& box, const QStringList& givenPeople)
{
    const QChar mark(kPeopleMark);
    qsizetype peopleParagraph = -1;
    for (size_t k = 0; k < box.paragraphs.size() && peopleParagraph < 0; ++k)
        if (box.paragraphs[k].text.contains(mark)) peopleParagraph = qsizetype(k);
    const QStringList people = peopleParagraph >= 0 ? givenPeople : QStringList();
    const Box::Paragraph* pp = peopleParagraph >= 0 ? &box.paragraphs[size_t(peopleParagraph)] : nullptr;
    // The text before the people on their first line.
    const QString firstLine = pp ? pp->text.left(pp->text.indexOf(mark)).section(u'\n', -1) : QString();

    const auto linesAt = [&](double scale, bool packed, int shown) {
        if (!pp) return QStringList();
        const double size = office::WordDocument::scaledSize(pp->size, scale);
        return peopleLabelLines(people, shown, packed, std::max(1.0, box.width - pp->indent), size, pp->bold,
                                firstLine);
    };
    const auto height = [&](double scale, const QString& peopleText) {
        double h = 0;
        for (const Box::Paragraph& p : box.paragraphs) {
            QString text = p.text;
            text.replace(mark, peopleText);
            h += heightOf(p, text, scale, box.width);
        }
        return h;
    };
    const int all = static_cast<int>(people.size());
    if (box.height <= 0) return {1, linesAt(1, false, all).join(u'\n'), {}, false};

    // The sizes tried: the box's smallest text from its own size down to the
    // floor by half points, the other texts in proportion.
    double smallest = 0;
    for (const Box::Paragraph& p : box.paragraphs)
        if (hasText(p.text) && (smallest == 0 || p.size < smallest)) smallest = p.size;
    std::vector<double> scales{1.0};
    for (double s = smallest - 0.5; smallest > 0 && s >= kReadableFloor - 1e-9; s -= 0.5)
        scales.push_back(s / smallest);

    const auto tryFit = [&](double scale, bool packed, int shown) -> std::optional<QString> {
        const QString text = linesAt(scale, packed, shown).join(u'\n');
        if (height(scale, text) <= box.height + 0.01) return text;
        return std::nullopt;
    };
    for (const bool packed : {false, true}) {
        if (packed && all < 2) break;
        for (const double s : scales)
            if (const auto text = tryFit(s, packed, all)) return {s, *text, {}, false};
    }
    // At the floor, the people the box's lines take.
    const double floor = scales.back();
    for (int shown = all - 1; shown >= 0; --shown)
        if (const auto text = tryFit(floor, true, shown)) return {floor, *text, people.mid(shown), false};
    // Not even its other text fits whole.
    return {floor, linesAt(floor, true, 0).join(u'\n'), people, true};
}

}  // namespace tavo::documents
