#include "platform/gui/PlainText.h"

#include "platform/text/ShownText.h"

#include <QTextDocument>

namespace tavo {

QString plainToolTip(const QString& text)
{
    const QString shown = shownText(text);
    return Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpacePre) : shown;
}

QString plainWindowTitle(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

}  // namespace tavo
