#include "platform/gui/ReadOnlyLook.h"

#include "platform/gui/grid/GridView.h"

#include <QPalette>
#include <QWidget>

namespace tavo {

void showAsReadOnly(QWidget* w, bool on)
{
    if (!on) {
        w->setPalette(QPalette());
        return;
    }
    // Every role a style may draw such a field with, the focused and the
    // selected text included: a style that draws a focused drop-down's text
    // in the highlight's text colour never puts white on the pale yellow.
    QPalette p = w->palette();
    const QColor text(Qt::black), selection(0x99, 0xC9, 0xEF);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole r : {QPalette::Base, QPalette::Button, QPalette::Window})
            p.setColor(g, r, grid::infoBackground());
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                      QPalette::HighlightedText})
            p.setColor(g, r, text);
        p.setColor(g, QPalette::Highlight, selection);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, grid::infoBackground());
    p.setColor(QPalette::Disabled, QPalette::Button, grid::infoBackground());
    w->setPalette(p);
}

}  // namespace tavo
