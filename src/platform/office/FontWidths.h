#pragma once
// The advance widths of the faces that the forms are printed in: the face
// they name (Arial) and its usual substitutes, the widest of them for each
// character, and for the letters none of those holds (CJK) the face the
// system falls back to (scripts/make-font-widths.py).

namespace tavo::office {

// The advance of a character in thousandths of the font size, in the regular
// or bold face (rounded up; an Arabic letter in the widest of its joined
// forms); -1 for a character the faces do not hold.
int fontAdvance(char32_t c, bool bold);

// The height of a line as a share of the size in the tallest of the
// sans-serif faces that a form's text may be set in where the face it names
// is not installed (these faces, Nimbus Sans, Carlito): what a text whose
// lines its face spaces is measured by.
inline constexpr double kTallestLineHeight = 1.22;

}  // namespace tavo::office
