#include "documents/SampleNames.h"

#include "platform/text/Numbers.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace tavo::documents {

namespace {
// The text in front of the number of a station's names.
QString namePrefix(const SampleNameRule& rule, const QString& station)
{
    QString prefix = rule.prefix;
    if (rule.addStation) {
        // The station's name goes only where the marker stands.
        const qsizetype at = prefix.indexOf(QLatin1String(kStationMarker));
        if (at >= 0) prefix.replace(at, QLatin1String(kStationMarker).size(), station);
    }
    return prefix;
}

// The first number of station i's names as the rule gives them.
qint64 ruleBase(const SampleNameRule& rule, int i)
{
    return rule.start + (rule.increment ? static_cast<qint64>(i) * rule.perStation : 0);
}

// "A", "A and B", "A, B and C", "A, B, C, D, E and 7 more".
QString joinedNames(const QStringList& names)
{
    constexpr qsizetype kShown = 5;
    if (names.size() <= 1) return names.value(0);
    if (names.size() <= kShown) return names.mid(0, names.size() - 1).join(", ") + " and " + names.last();
    return names.mid(0, kShown).join(", ") + " and " + QString::number(names.size() - kShown) + " more";
}
}  // namespace

QString sampleName(const SampleNameRule& rule, const QString& station, int i, int j)
{
    return namePrefix(rule, station) + QString::number(ruleBase(rule, i) + j);
}

QStringList runSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& existing)
{
    QStringList out;
    for (int i = 0; i < stations.size(); ++i)
        for (int j = 0; j < rule.perStation; ++j) out << sampleName(rule, stations[i], i, j);
    out += existing;
    return out;
}

NewSampleNames newSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken)
{
    const QSet<QString> project(taken.begin(), taken.end());
    NewSampleNames out;
    out.perStation = std::max(rule.perStation, 0);
    const auto ruleNames = [&](int i) {
        QStringList names;
        const QString prefix = namePrefix(rule, stations[i]);
        const qint64 base = ruleBase(rule, i);
        for (qint64 n = base; n < base + out.perStation; ++n) names << prefix + QString::number(n);
        return names;
    };
    // Which stations move: those of which a name the rule gives is a
    // sample's of the project, or the rule gave to a station before (the
    // first keeps it). Every other station keeps the rule's names, which no
    // moved station may take.
    QSet<QString> reserved = project, given, told;
    out.stationMoved.reserve(stations.size());
    for (int i = 0; i < stations.size(); ++i) {
        bool moves = false;
        for (const QString& name : ruleNames(i)) {
            const bool ofProject = project.contains(name), repeated = given.contains(name);
            if (!ofProject && !repeated) continue;
            moves = true;
            if (told.contains(name)) continue;
            told.insert(name);
            (ofProject ? out.takenNames : out.repeatedNames) << name;
        }
        for (const QString& name : ruleNames(i)) given.insert(name);
        out.stationMoved << moves;
        if (!moves)
            for (const QString& name : ruleNames(i)) reserved.insert(name);
    }
    // Each station in order; one that moves takes the first perStation free
    // numbers in a row from the rule's own, each number looked at once.
    for (int i = 0; i < stations.size(); ++i) {
        if (!out.stationMoved[i]) {
            out.names += ruleNames(i);
            continue;
        }
        out.moved = true;
        const QString prefix = namePrefix(rule, stations[i]);
        const qint64 base = ruleBase(rule, i);
        qint64 first = base;
        for (qint64 n = base; n - first < out.perStation; ++n)
            if (reserved.contains(prefix + QString::number(n))) first = n + 1;
        for (qint64 n = first; n < first + out.perStation; ++n) {
            const QString name = prefix + QString::number(n);
            reserved.insert(name);
            out.names << name;
        }
    }
    return out;
}

QString numberingMovedText(const NewSampleNames& names, const QStringList& stations)
{
    QStringList why;
    if (!names.takenNames.isEmpty())
        why << joinedNames(names.takenNames) +
                   (names.takenNames.size() == 1 ? " is the name of a sample of the project"
                                                 : " are names of samples of the project");
    if (!names.repeatedNames.isEmpty())
        why << joinedNames(names.repeatedNames) + " would be given to two stations of this run";
    const int k = names.perStation;
    qsizetype named = 0;  // stations whose names are all there
    while (named < stations.size() && k > 0 && (named + 1) * k <= names.names.size()) ++named;
    // Every station while they fit in the question; else the ones that
    // moved, as many as fit, and the others counted.
    const bool all = named <= kMovedNamesListedStations;
    QStringList lines;
    qsizetype others = 0, othersMoved = 0;
    for (qsizetype i = 0; i < named; ++i) {
        const bool moved = names.stationMoved.value(i, true);
        if (!all && (!moved || lines.size() >= kMovedNamesListedStations)) {
            ++others;
            if (moved) ++othersMoved;
            continue;
        }
        const QString first = names.names[i * k], last = names.names[(i + 1) * k - 1];
        const QString station = stations[i].trimmed().isEmpty() ? QString("(no name)") : stations[i];
        lines << station + ": " + (k == 1 ? first : first + " to " + last);
    }
    if (others > 0)
        lines << (othersMoved == 0
                      ? QString("The other %1 stations keep the names the starting number gives them.")
                            .arg(QLocale().toString(others))
                      : QString("%1 more stations, %2 of them moved on as well.")
                            .arg(QLocale().toString(others), QLocale().toString(othersMoved)));
    return "Not every name that the starting number gives is free: " + why.join("; ") +
           ". The numbers move on only as far as needed, and the new samples " +
           (all ? QString("are named:\n") : QString("of the stations whose numbers moved are named:\n")) +
           lines.join("\n");
}

QString toggleStationMarker(const QString& prefix, bool ticked)
{
    if (ticked) return prefix + QLatin1String(kStationMarker);
    QString out = prefix;
    const qsizetype at = out.indexOf(QLatin1String(kStationMarker));
    if (at >= 0) out.remove(at, QLatin1String(kStationMarker).size());
    return out;
}

QString checkSampleNumbers(const QString& startText, const QString& perStationText)
{
    // Typed as the user's locale writes numbers: "1.500" is 1500 under de_DE.
    if (!readWholeNumberIn(startText, 0, kMaxStartingSampleNumber))
        return refusedWholeNumberText(kStartingSampleNumberField, startText, 0, kMaxStartingSampleNumber);
    if (!readWholeNumberIn(perStationText, 1, kMaxSamplesPerStation))
        return refusedWholeNumberText(kSamplesPerStationField, perStationText, 1, kMaxSamplesPerStation);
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
