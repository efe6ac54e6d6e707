#pragma once
// Restoring a list window from its layout text.

#include <QString>

class QTableView;
class QWidget;

namespace tavo {

// Applies the window numbers of the text to frame (each one read), then the
// column widths to table. A number that is not a whole number stops there:
// the numbers before it stay applied, the widths are not, and the conversion
// message is shown with the caption.
void restoreWindowLayout(const QString& text, QWidget* frame, QTableView* table, const QString& caption);

}  // namespace tavo
