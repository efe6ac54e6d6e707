#include "documents/People.h"

namespace tavo::documents {

QString peopleSeparator(const QStringList& people)
{
    for (const QString& p : people)
        if (p.contains(u',')) return QStringLiteral("; ");
    return QStringLiteral(", ");
}

QString peopleText(const QStringList& people) { return people.join(peopleSeparator(people)); }

bool readsRightToLeft(const QString& text)
{
    bool rightToLeft = false;
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirL: return false;
        case QChar::DirR:
        case QChar::DirAL: rightToLeft = true; break;
        default: break;
        }
    }
    return rightToLeft;
}

QString lineEndedBy(const QString& line, const QString& end)
{
    // The mark after the separator makes it part of the right-to-left text
    // before it, at that text's end, in a paragraph set left to right.
    return readsRightToLeft(line) ? line + end + QChar(0x200F) : line + end;
}

QStringList distinctPeople(const QStringList& people)
{
    QStringList out;
    for (const QString& p : people)
        if (!out.contains(p)) out << p;
    return out;
}

}  // namespace tavo::documents
