#pragma once
// The faces installed on this computer, as the office program finds them
// through fontconfig to set a form's text: which face sets a character of
// the forms' face (the face itself, a substitute the system's settings
// give for it, or the face it falls back to for letters the face lacks),
// and how wide that face sets it. fontconfig and FreeType are opened when
// first asked (platform/lib/OnDemand.h); where either cannot be opened,
// nothing is known (-1, and every character counted as shown).

#include <QString>

#include <vector>

namespace tavo::office {

// The face the forms name.
inline constexpr const char* kFormsFace = "Arial";

// The advance of c in thousandths of the size in the installed face that
// sets it for the forms' face, regular or bold (rounded up); -1 when no
// installed face holds it or the faces cannot be asked.
int installedAdvance(char32_t c, bool bold);

// Whether some installed face holds c (true when the faces cannot be asked).
bool installedFaceHolds(char32_t c);

// The script of a character as a message names it ("Thai", "Han"), or its
// code ("U+1C5A") where it has no name here.
QString scriptName(char32_t c);

// Whether no face draws c: a blank, a mark of layout or a control.
bool isLayoutMark(char32_t c);
// Whether c is drawn and no installed face holds it.
bool isUnshown(char32_t c);

// What a character is, as a message names it: a letter (or mark or digit)
// of a script, an emoji or other symbol, or something else (a private
// character, one not assigned).
enum class CharacterKind { Letter, Symbol, Other };
CharacterKind characterKind(char32_t c);

// A variation selector (U+FE00..FE0F, U+E0100..E01EF): it asks for the text
// or the emoji look of the character before it, which the forms' faces do
// not tell apart. The forms leave it out: the office program would set it
// as a character of its own, whose place in the printed text takes the
// blank after it, joining its name to the next.
bool isVariationSelector(char32_t c);

// A text as the forms set it, in stretches of one face each: the stretches
// the forms' face sets (face empty), and those of characters it does not
// hold, each naming the installed face that holds them (the face they are
// measured in, InstalledFaces above), or the forms' face for characters no
// face holds. A character the reader sees as one (a letter with its marks,
// an emoji sequence) stays in one stretch; blanks between two stretches of
// one face go with them. Variation selectors are left out. Written as runs
// of their own, the office program sets each stretch in its face, and no
// character it must find another face for lands on a neighbour.
struct FaceStretch {
    QString text;
    QString face;
    bool operator==(const FaceStretch&) const = default;
};
std::vector<FaceStretch> faceStretches(const QString& text);

// The first character of text that no installed face holds, or 0.
char32_t firstUnshown(const QString& text);

}  // namespace tavo::office
