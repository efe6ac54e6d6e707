/*
 * Turns clashes, changes another writer stored over what this editor read, into the words of a
 * save's refusal. Each clash becomes a short phrase, repeats are dropped, and
 * changedMeanwhileSentence builds the sentence from what is left.
 */
#include "data/SavedChanges.h"

#include "platform/text/Numbers.h"

namespace tavo::store {

QString clashValueText(const db::Value& v)
{
    if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("empty");
    // An empty text reads "empty" just as NULL does, so a cleared value and a missing one are
    // shown alike.
    if (const auto* s = std::get_if<QString>(&v)) return s->isEmpty() ? QStringLiteral("empty") : u'"' + *s + u'"';
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v)) return shownNumberText(*d);
    return QStringLiteral("other data");
}

QString clashText(const db::Clash& clash, const std::function<QString(const QString&)>& name)
{
    const auto named = [&](const QString& s) {
        // Either no name function or an empty answer from it falls back to the raw column or table
        // name.
        const QString n = name ? name(s) : QString();
        return n.isEmpty() ? s : n;
    };
    // A column marks a field clash; otherwise a row of 0 or more marks a detail row; with neither,
    // the record itself is gone.
    if (!clash.Column.isEmpty()) return named(clash.Column) + " (now " + clashValueText(clash.Stored) + ")";
    if (clash.Row >= 0) return "a row of its " + named(clash.Table) + " that you changed or removed";
    return QStringLiteral("it was deleted");
}

QString changedMeanwhileText(GatedKind kind, const QString& shownName, const std::vector<db::Clash>& clashes,
                             const std::function<QString(const QString&)>& name)
{
    QStringList parts;
    for (const db::Clash& c : clashes) {
        const QString part = clashText(c, name);
        // Two changed rows of the same table give the same phrase and are told once, in the order
        // first seen.
        if (!parts.contains(part)) parts << part;
    }
    return changedMeanwhileSentence(kind, shownName, parts);
}

}  // namespace tavo::store
