#include "documents/People.h"

namespace tavo::documents {

QString peopleSeparator(const QStringList& people)
{
    for (const QString& p : people)
        if (p.contains(u',')) return QStringLiteral("; ");
    return QStringLiteral(", ");
}

QString peopleText(const QStringList& people) { return people.join(peopleSeparator(people)); }

QStringList distinctPeople(const QStringList& people)
{
    QStringList out;
    for (const QString& p : people)
        if (!out.contains(p)) out << p;
    return out;
}

}  // namespace tavo::documents
