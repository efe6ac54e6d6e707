#pragma once
// The layout text of a grid window, as settings files store it:
// "NumCol" n "#" widths "#" order "#" visible ":" Width "," Height "," Top "," Left

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace tavo {

struct ViewLayout {
    QList<int> widths;
    QList<int> order;
    QList<bool> visible;
    int width = 0, height = 0, top = 0, left = 0;
};
QString buildLayoutText(const QList<int>& columnWidths, int width, int height, int top, int left);
// The same text with the layout's own column order and visibility.
QString buildLayoutText(const ViewLayout& layout);
// True when a window should restore from the text: not empty, holds "NumCol" and ":".
bool layoutTextUsable(const QString& text);
// The column state: the part between "NumCol" and ":".
QString layoutColumnState(const QString& text);
// The whole layout, or nullopt when the text is malformed.
std::optional<ViewLayout> parseLayoutText(const QString& text);

// What a window restores from its layout text, read in the order a list
// window applies it: the window numbers one by one, each only when it is
// there and a whole number, then the column state. The first number that is
// not a whole number ends the reading: the numbers before it are kept, the
// column state is not, and error holds the conversion message to show.
struct LayoutRestore {
    bool found = false;  // the text holds "NumCol": hidden columns are looked for
    std::optional<int> width, height, top, left;
    std::optional<ViewLayout> columns;  // widths, order and flags (no window part)
    QString error;
};
LayoutRestore readLayoutText(const QString& text);
// The window's rectangle with the numbers the restore read put in place.
QRect restoredGeometry(const QRect& current, const LayoutRestore& r);

}  // namespace tavo
