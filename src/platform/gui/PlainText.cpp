#include "platform/gui/PlainText.h"

#include "platform/text/ShownText.h"

#include <QStringList>
#include <QTextDocument>

namespace tavo {

namespace {

// A line longer than this is wrapped in a tooltip; shorter ones keep to one
// line whatever they hold ("/" included, where a wrapping layout may break).
constexpr qsizetype kToolTipLineChars = 80;

bool hasLongLine(const QString& text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (end - start > kToolTipLineChars) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

QString plainToolTip(const QString& text)
{
    const QString shown = shownText(text);
    const bool wrap = hasLongLine(shown);
    if (!wrap && !Qt::mightBeRichText(shown)) return shown;
    // Qt lays a rich tooltip out with word wrap, which breaks even a short
    // line at "/": a short text keeps its lines as they are, and only a
    // long one wraps, at its blanks.
    QString escaped = shown.toHtmlEscaped();
    escaped.replace('\n', "<br>");
    return QString("<p style='white-space:%1'>%2</p>").arg(wrap ? "pre-wrap" : "pre", escaped);
}

QString plainWindowTitle(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

}  // namespace tavo
