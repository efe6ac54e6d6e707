#pragma once
// The advance widths of the sans-serif faces that the forms are printed in.

namespace tavo::office {

// The advance of a character in thousandths of the font size, in the regular
// or bold face (rounded up); -1 for a character the faces do not hold.
int fontAdvance(char32_t c, bool bold);

// The height of a line as a share of the size in the tallest of the
// sans-serif faces that a form's text may be set in where the face it names
// is not installed (these faces, Nimbus Sans, Carlito): what a text whose
// lines its face spaces is measured by.
inline constexpr double kTallestLineHeight = 1.22;

}  // namespace tavo::office
