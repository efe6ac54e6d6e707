#pragma once
// Texts that a user typed or a file brought are shown as they stand, never
// read as markup. Labels and message boxes take them with Qt::PlainText; a
// tooltip has no such setting (Qt reads it as rich text whenever it looks
// like markup), so it is handed the text through plainToolTip, and a window
// title through plainWindowTitle.

#include <QString>

namespace tavo {

// The tooltip that shows text as it stands: text itself when Qt would show it
// as plain text anyway, otherwise text escaped into a paragraph that keeps its
// blanks and line breaks. A short text keeps to its own lines; one with a
// line of more than 80 characters wraps there. A screenful of it at most
// (shownText).
QString plainToolTip(const QString& text);

// The window title that shows text as it stands: Qt takes "[*]" in a title
// as the place of the unsaved-changes mark and drops it; doubled, it is shown.
QString plainWindowTitle(const QString& text);

}  // namespace tavo
