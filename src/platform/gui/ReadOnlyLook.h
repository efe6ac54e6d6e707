#pragma once
// The look of a field that shows a value the user cannot change there: the
// pale yellow of read-only grid cells with dark text, focused or not,
// selected or not, whatever the style or the system's colours.

class QWidget;

namespace tavo {

// Gives w that look (on), or the look of its window again (off).
void showAsReadOnly(QWidget* w, bool on = true);

}  // namespace tavo
