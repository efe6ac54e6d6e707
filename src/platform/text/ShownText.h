#pragma once
// A stored text as far as a screen shows it. A grid cell, a planner item or a
// tooltip lays its text out whole, and a text of many megabytes (a
// description stored before the imports bounded their values, or written by
// another program) would take the window minutes and gigabytes to lay out.
// What they are handed is cut to a screenful; the stored value stays whole,
// and editors, copies and filters keep reading it whole.

#include <QString>

namespace tavo {

// At most this many characters, and this many lines, of a text are shown: more
// than the widest screen shows of one line, and than the tallest of lines.
constexpr qsizetype kShownTextChars = 4096;
constexpr qsizetype kShownTextLines = 100;

// The text itself when it fits; otherwise its first kShownTextChars
// characters or kShownTextLines lines, whichever ends first, with "…" after
// them. A pair of surrogates is never split. Costs nothing for a text that
// fits (the same string is returned, not copied).
QString shownText(const QString& text);

}  // namespace tavo
