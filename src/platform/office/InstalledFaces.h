#pragma once
// The faces installed on this computer, as the office program finds them
// through fontconfig to set a form's text: which face sets a character of
// the forms' face (the face itself, a substitute the system's settings
// give for it, or the face it falls back to for letters the face lacks),
// and how wide that face sets it. fontconfig and FreeType are opened when
// first asked (platform/lib/OnDemand.h); where either cannot be opened,
// nothing is known (-1, and every character counted as shown).

#include <QString>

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

// The first character of text that no installed face holds, or 0.
char32_t firstUnshown(const QString& text);

}  // namespace tavo::office
