/*
 * Reads a layout text and applies it to a window frame's geometry and a table's column widths,
 * then shows any read error from it as an error message under the given caption.
 */
#include "platform/gui/grid/WindowLayout.h"

#include "platform/grid/LayoutText.h"
#include "platform/ui/Prompt.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>

namespace tavo {

void restoreWindowLayout(const QString& text, QWidget* frame, QTableView* table, const QString& caption)
{
    const LayoutRestore r = readLayoutText(text);
    if (frame) frame->setGeometry(restoredGeometry(frame->geometry(), r));
    if (r.columns && table && table->model()) {
        const int n = table->model()->columnCount();
        // Widths past the model's column count are dropped.
        for (int i = 0; i < r.columns->widths.size() && i < n; ++i) table->setColumnWidth(i, r.columns->widths[i]);
    }
    if (!r.error.isEmpty()) Prompt::current().message(r.error, caption, Prompt::Icon::Error);
}

}  // namespace tavo
