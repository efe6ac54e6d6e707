/*
 * Writes and reads the layout text of a grid window: column widths, order and visibility after
 * "NumCol", then Width, Height, Top and Left after the colon. parseLayoutText takes a text only
 * when every piece fits. readLayoutText reads the window numbers one at a time, so a bad piece
 * keeps those before it. restoredGeometry applies what that read found to a rectangle.
 */
#include "platform/grid/LayoutText.h"

#include "platform/text/Numbers.h"

#include <QStringList>

namespace tavo {

// Columns keep their own order and all are visible: widths {80,120} and window 640,480,10,20 give
// "NumCol2#80,120#0,1#1,1:640,480,10,20".
QString buildLayoutText(const QList<int>& w, int width, int height, int top, int left)
{
    ViewLayout l;
    l.widths = w;
    for (int i = 0; i < w.size(); ++i) {
        l.order << i;
        l.visible << true;
    }
    l.width = width;
    l.height = height;
    l.top = top;
    l.left = left;
    return buildLayoutText(l);
}

QString buildLayoutText(const ViewLayout& l)
{
    QStringList widths, order, visible;
    for (int x : l.widths) widths << QString::number(x);
    for (int x : l.order) order << QString::number(x);
    for (bool x : l.visible) visible << (x ? "1" : "0");
    // The three-string arg fills %2 to %4 at once; each chained arg after it fills the lowest
    // marker left, %5 to %8.
    return QString("NumCol%1#%2#%3#%4:%5,%6,%7,%8")
        .arg(l.widths.size())
        .arg(widths.join(','), order.join(','), visible.join(','))
        .arg(l.width)
        .arg(l.height)
        .arg(l.top)
        .arg(l.left);
}

bool layoutTextUsable(const QString& text)
{
    return !text.isEmpty() && text.contains("NumCol") && text.contains(':');
}

QString layoutColumnState(const QString& text)
{
    const int a = text.indexOf("NumCol");
    // The colon is looked for only after "NumCol"; the 6 characters skipped are "NumCol" itself.
    const int b = text.indexOf(':', a < 0 ? 0 : a);
    if (a < 0 || b < 0) return {};
    return text.mid(a + 6, b - a - 6);
}

namespace {

// The four lists of a column state, or nullopt when they do not fit together.
// badNumber receives the first piece that is not a whole number.
std::optional<ViewLayout> parseColumnState(const QString& cols, QString* badNumber = nullptr)
{
    const QStringList parts = cols.split('#');
    auto number = [badNumber](const QString& s) {
        auto v = parseInteger(s);
        if (!v && badNumber && badNumber->isNull()) *badNumber = s;
        return v;
    };
    // Every comma piece is still checked, so badNumber names the first piece that is not a whole
    // number even when the list count is wrong.
    if (parts.size() != 4) {
        for (const QString& p : parts)
            for (const QString& x : p.split(',', Qt::SkipEmptyParts)) number(x);
        return std::nullopt;
    }
    auto n = number(parts[0]);
    auto ints = [&number](const QString& s, int count) -> std::optional<QList<int>> {
        QList<int> out;
        // An empty list splits into one empty piece, which would not parse, so zero columns
        // require an empty text.
        if (count == 0) return s.isEmpty() ? std::optional<QList<int>>(out) : std::nullopt;
        bool ok = true;
        for (const QString& x : s.split(',')) {
            auto v = number(x);
            if (!v) ok = false;
            else out << *v;
        }
        if (!ok || out.size() != count) return std::nullopt;
        return out;
    };
    if (!n || *n < 0 || *n > 1000) return std::nullopt;
    ViewLayout l;
    // All three lists are read before any is judged, so badNumber sees pieces from each; each list
    // must hold exactly n entries.
    auto w = ints(parts[1], *n), o = ints(parts[2], *n), v = ints(parts[3], *n);
    if (!w || !o || !v) return std::nullopt;
    l.widths = *w;
    l.order = *o;
    for (int x : *v) l.visible << (x != 0);
    return l;
}

QString conversionError(const QString& piece) { return QString("'%1' is not a valid integer value").arg(piece); }

}  // namespace

std::optional<ViewLayout> parseLayoutText(const QString& text)
{
    if (!layoutTextUsable(text)) return std::nullopt;
    auto l = parseColumnState(layoutColumnState(text));
    if (!l) return std::nullopt;
    const QStringList geo = text.mid(text.indexOf(':', text.indexOf("NumCol")) + 1).split(',');
    if (geo.size() != 4) return std::nullopt;
    int g[4];
    for (int i = 0; i < 4; ++i) {
        auto x = parseInteger(geo[i]);
        if (!x) return std::nullopt;
        g[i] = *x;
    }
    l->width = g[0];
    l->height = g[1];
    l->top = g[2];
    l->left = g[3];
    return l;
}

LayoutRestore readLayoutText(const QString& text)
{
    LayoutRestore r;
    const int p = text.indexOf("NumCol");
    if (text.isEmpty() || p < 0) return r;
    r.found = true;
    const int c = text.indexOf(':');
    if (c < 0) return r;
    // Width, Height and Top each end at the next comma and count only when it
    // is there; Left runs from the third comma to a fourth or the end.
    const QString window = text.mid(c + 1);
    std::optional<int>* fields[] = {&r.width, &r.height, &r.top, &r.left};
    int from = 0;
    for (int i = 0; i < 4; ++i) {
        const int comma = window.indexOf(',', from);
        // ":800,600" keeps Width 800 but no Height, since 600 has no comma after it; anything past
        // a fourth comma is ignored.
        if (i < 3 && comma < 0) break;
        const QString piece = window.mid(from, comma < 0 ? -1 : comma - from);
        const auto v = parseInteger(piece);
        if (!v) {
            // Returning before the column state is read leaves columns unset.
            r.error = conversionError(piece);
            return r;
        }
        *fields[i] = *v;
        if (comma < 0) break;
        from = comma + 1;
    }
    QString bad;
    // A colon before "NumCol" gives an empty column state: nullopt, with no error.
    r.columns = parseColumnState(text.mid(p + 6, c > p ? c - p - 6 : 0), &bad);
    if (!bad.isNull()) {
        r.columns.reset();
        r.error = conversionError(bad);
    }
    return r;
}

QRect restoredGeometry(const QRect& current, const LayoutRestore& r)
{
    // Width and height resize from the top-left corner; moveTop and moveLeft keep the size.
    QRect g = current;
    if (r.width) g.setWidth(*r.width);
    if (r.height) g.setHeight(*r.height);
    if (r.top) g.moveTop(*r.top);
    if (r.left) g.moveLeft(*r.left);
    return g;
}

}  // namespace tavo
