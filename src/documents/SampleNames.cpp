#include "documents/SampleNames.h"

#include "platform/text/Numbers.h"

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

SampleNameRule pastExistingNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken)
{
    std::optional<qint64> largest;
    for (const QString& station : stations) {
        const QString prefix = namePrefix(rule, station);
        for (const QString& name : taken) {
            if (!name.startsWith(prefix)) continue;
            const QString digits = name.mid(prefix.size());
            // Only a number as the rule writes it: digits, no sign, no leading zero.
            if (digits.isEmpty() || digits.size() > 18 || (digits.size() > 1 && digits[0] == u'0')) continue;
            if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                continue;
            const qint64 n = digits.toLongLong();
            if (n >= rule.start && (!largest || n > *largest)) largest = n;
        }
    }
    SampleNameRule out = rule;
    if (largest) out.start = *largest + 1;
    return out;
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
