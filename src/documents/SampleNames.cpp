#include "documents/SampleNames.h"

#include "platform/text/Numbers.h"

#include <QSet>

#include <algorithm>

namespace tavo::documents {

namespace {
// The text in front of the number of a station's names.
QString namePrefix(const SampleNameRule& rule, const QString& station)
{
    QString prefix = rule.prefix;
    if (rule.addStation) {
        const qsizetype at = prefix.indexOf(QLatin1String(kStationMarker));
        if (at < 0) prefix += station;
        else prefix.replace(at, QLatin1String(kStationMarker).size(), station);
    }
    return prefix;
}
}  // namespace

QString sampleName(const SampleNameRule& rule, const QString& station, int i, int j)
{
    const QString prefix = namePrefix(rule, station);
    qint64 number = rule.start + j;
    if (rule.increment) number += static_cast<qint64>(i) * rule.perStation;
    return prefix + QString::number(number);
}

QStringList runSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& existing)
{
    QStringList out;
    for (int i = 0; i < stations.size(); ++i)
        for (int j = 0; j < rule.perStation; ++j) out << sampleName(rule, stations[i], i, j);
    out += existing;
    return out;
}

namespace {
// The number of a name as the rule writes it after prefix: digits, no sign,
// no leading zero; none for any other name.
std::optional<qint64> numberAfter(const QString& prefix, const QString& name)
{
    if (!name.startsWith(prefix)) return std::nullopt;
    const QString digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 18 || (digits.size() > 1 && digits[0] == u'0')) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// The largest number at or above from that names among names carry after prefix.
template <class Names>
std::optional<qint64> largestNumber(const QString& prefix, const Names& names, qint64 from)
{
    std::optional<qint64> largest;
    for (const QString& name : names)
        if (const auto n = numberAfter(prefix, name); n && *n >= from && (!largest || *n > *largest)) largest = n;
    return largest;
}
}  // namespace

SampleNameRule pastExistingNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken)
{
    std::optional<qint64> largest;
    for (const QString& station : stations)
        if (const auto n = largestNumber(namePrefix(rule, station), taken, rule.start); n && (!largest || *n > *largest))
            largest = n;
    SampleNameRule out = rule;
    if (largest) out.start = *largest + 1;
    return out;
}

NewSampleNames newSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken)
{
    const SampleNameRule past = pastExistingNames(rule, stations, taken);
    QSet<QString> used(taken.begin(), taken.end());
    NewSampleNames out;
    for (int i = 0; i < stations.size(); ++i) {
        const QString prefix = namePrefix(past, stations[i]);
        qint64 base = past.start + (past.increment ? static_cast<qint64>(i) * past.perStation : 0);
        QStringList names;
        for (;;) {
            names.clear();
            for (int j = 0; j < past.perStation; ++j) names << prefix + QString::number(base + j);
            if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return used.contains(n); })) break;
            // Past every name of this prefix that is in use from here on; a
            // name of another prefix that happens to equal one moves it by one.
            base = std::max(base + 1, largestNumber(prefix, used, base).value_or(base) + 1);
        }
        for (const QString& n : names) used.insert(n);
        out.names += names;
    }
    out.moved = out.names != runSampleNames(rule, stations, {});
    return out;
}

QString numberingMovedText(const QStringList& names)
{
    const QString shown = names.size() <= 4 ? names.join(", ")
                                            : names.first() + ", " + names[1] + " ... " + names.last() + " (" +
                                                  QString::number(names.size()) + " names)";
    return "The sample numbers were moved: from the starting number on, the names would repeat names that samples "
           "of the project have already, or one another. The new samples are named " +
           shown + ".";
}

QString toggleStationMarker(const QString& prefix, bool ticked)
{
    if (ticked) return prefix + QLatin1String(kStationMarker);
    QString out = prefix;
    const qsizetype at = out.indexOf(QLatin1String(kStationMarker));
    if (at >= 0) out.remove(at, QLatin1String(kStationMarker).size());
    return out;
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (qsizetype k = 0; k < t.size(); ++k)
        if (!t[k].isDigit() && !(k == 0 && (t[k] == u'-' || t[k] == u'+'))) return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString checkSampleNumbers(const QString& startText, int perStation)
{
    // Typed as the user's locale writes numbers: "1.500" is 1500 under de_DE.
    const std::optional<int> start = readWholeNumber(startText);
    if (!start || *start < 0 || *start > 999999999)
        return "The starting sample number \"" + startText + "\" is not a whole number from 0 to 999999999.";
    if (perStation < 1 || perStation > 1000) return "The number of samples per station must be from 1 to 1000.";
    return {};
}

void splitParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters, QStringList& sequences,
                     QStringList& analyses, QStringList& preservatives)
{
    sequences.clear();
    analyses.clear();
    preservatives.clear();
    for (const auto& p : parameters) {
        sequences << p.Sequence;
        analyses << p.Parameter;
        preservatives << p.Preservative;
    }
}

}  // namespace tavo::documents
