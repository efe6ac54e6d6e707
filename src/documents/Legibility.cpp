/*
 * Finds the texts a document prints that hold characters no installed face holds, and words the
 * question asked about them. addPeopleTexts names each crew member by their place; unshownTexts
 * keeps each distinct text once, with the kinds of unshown characters that unshownKinds finds in
 * it; unshownTextsQuestion turns the result into one message. Every text in that message goes
 * through shownHere, so the message's own window can show it.
 */
#include "documents/Legibility.h"

#include "platform/office/InstalledFaces.h"

#include <QChar>

#include <algorithm>

namespace tavo::documents {

namespace {

// What no face holds in text, each kind once: the letters of each script,
// then the emoji and symbols together, then other characters by code.
QStringList unshownKinds(const QString& text)
{
    // Each group keeps the order of first sight, and the contains checks add each kind once, so a
    // text of many Tibetan letters yields "Tibetan letters" a single time.
    QStringList scripts, symbols, others;
    for (const char32_t c : text.toUcs4()) {
        if (!office::isUnshown(c)) continue;
        // At least four hex digits, zero-padded and upper-cased: 0x41 gives "U+0041", 0x1F30A
        // gives "U+1F30A".
        const QString code = QString("U+%1").arg(uint(c), 4, 16, QChar('0')).toUpper();
        switch (office::characterKind(c)) {
        case office::CharacterKind::Letter: {
            const QString name = office::scriptName(c);
            // When scriptName gives a code rather than a name, the phrase is built around the code
            // instead of putting "letters" after it.
            const QString kind = name.startsWith("U+") ? "letters of the script of " + name : name + " letters";
            if (!scripts.contains(kind)) scripts << kind;
            break;
        }
        case office::CharacterKind::Symbol:
            if (!symbols.contains(code)) symbols << code;
            break;
        case office::CharacterKind::Other:
            if (!others.contains(code)) others << code;
            break;
        }
    }
    QStringList kinds = scripts;
    // One symbol reads "an emoji or symbol (U+1F30A)"; several read "emoji or symbols (U+1F30A,
    // U+2603)".
    if (symbols.size() == 1) kinds << "an emoji or symbol (" + symbols[0] + ")";
    else if (!symbols.isEmpty()) kinds << "emoji or symbols (" + symbols.join(", ") + ")";
    if (others.size() == 1) kinds << "the character " + others[0];
    else if (!others.isEmpty()) kinds << "the characters " + others.join(", ");
    return kinds;
}

QString joinedKinds(const QStringList& kinds)
{
    // An empty list gives an empty string and one kind stands alone; three give "A, B and C".
    if (kinds.size() <= 1) return kinds.value(0);
    return kinds.mid(0, kinds.size() - 1).join(", ") + " and " + kinds.back();
}

}  // namespace

void addPeopleTexts(std::vector<DocumentText>& out, const QStringList& people, const QString& sample)
{
    const QString of = sample.isEmpty() ? QString() : " of sample \"" + shownHere(sample) + "\"";
    // Places count from 1, so people[0] is "Person 1 of the crew".
    for (qsizetype i = 0; i < people.size(); ++i)
        out.push_back({people[i], "Person " + QString::number(i + 1) + " of the crew" + of, true});
}

std::vector<UnshownText> unshownTexts(const std::vector<DocumentText>& texts)
{
    std::vector<UnshownText> people, others;
    for (const DocumentText& t : texts) {
        if (t.text.isEmpty()) continue;
        // People and other texts are gathered apart so that people come first in the result, each
        // list keeping the input's order.
        std::vector<UnshownText>& out = t.person ? people : others;
        // A repeat is sought only within the same list, and the first occurrence keeps its "what".
        if (std::any_of(out.begin(), out.end(), [&](const UnshownText& u) { return u.text == t.text; })) continue;
        if (QStringList kinds = unshownKinds(t.text); !kinds.isEmpty())
            out.push_back({t.text, t.what, t.person, std::move(kinds)});
    }
    people.insert(people.end(), others.begin(), others.end());
    return people;
}

QString shownHere(const QString& text)
{
    // The mark of what is left out, itself shown.
    const QString gap = office::installedFaceHolds(0x2026) ? QString(QChar(0x2026)) : QStringLiteral("...");
    QString out, blanks;
    bool left = false;  // out ends in a stretch left out (and blanks)
    bool any = false;   // something drawn is shown
    for (const char32_t c : text.toUcs4()) {
        // Spaces wait in blanks and are written only before the next shown character or gap.
        // Trailing spaces are therefore dropped, and spaces between unshown words fold into one
        // gap: with X and Y unshown, "Ana X Y Bo" becomes "Ana … Bo".
        if (QChar::category(c) == QChar::Separator_Space) {
            blanks += QString::fromUcs4(&c, 1);
            continue;
        }
        // Marks of layout and controls are no letters to show.
        if (office::isLayoutMark(c)) continue;
        if (office::isUnshown(c)) {
            // Words left out one after another are one stretch.
            if (!left) out += blanks + gap;
            blanks.clear();
            left = true;
            continue;
        }
        out += blanks + QString::fromUcs4(&c, 1);
        blanks.clear();
        left = false;
        any = true;
    }
    // Empty when only gaps were written, so a caller can say none of the letters can be shown.
    return any ? out.trimmed() : QString();
}

QString unshownTextsQuestion(const std::vector<UnshownText>& texts, const QString& document)
{
    // Only texts that are not people count toward this limit; every person is always listed.
    constexpr qsizetype kOthersNamed = 10;
    QStringList lines;
    qsizetype others = 0, othersLeft = 0;
    for (const UnshownText& t : texts) {
        // From the eleventh such text on, texts are only counted, for the closing "and N more
        // texts".
        if (!t.person && others++ >= kOthersNamed) {
            ++othersLeft;
            continue;
        }
        const QString shown = shownHere(t.text);
        lines << t.what + (shown.isEmpty() ? " (none of its letters can be shown here)" : " (\"" + shown + "\")") +
                     ": " + joinedKinds(t.kinds);
    }
    if (othersLeft > 0) lines << "and " + QString::number(othersLeft) + " more texts";
    return "No font installed on this computer holds the letters of these names and texts: the " + document +
           " would show them as empty boxes, or leave them out.\n\n" + lines.join("\n") +
           "\n\nInstall a font that holds them to print them.";
}

}  // namespace tavo::documents
