#pragma once
// Sample names of the chain-of-custody and label runs: a prefix with an
// optional station marker, then a number.

#include "data/StationTaskRecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo::documents {

inline constexpr const char* kStationMarker = "[Stn]";

struct SampleNameRule {
    QString prefix;
    bool addStation = false;  // "Add station name"
    bool increment = false;   // "Increment sample number across stations"
    qint64 start = 1;         // "Starting Sample Number"
    int perStation = 1;       // "Number of Samples/Station"
};

// The name of sample j (from 0) of station i (from 0). With "Add station
// name", the first marker of the prefix becomes the station name; a prefix
// without a marker takes the station name at its end.
QString sampleName(const SampleNameRule& rule, const QString& station, int i, int j);

// Every name of a run in order: perStation names for each station, then the
// existing samples.
QStringList runSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& existing);

// The rule with its start moved past the existing names: when a name among
// taken is one that the rule makes for a station of the run (its prefix,
// then a whole number at or above the start), the new samples are numbered
// from one past the largest such number, so that no new name equals an
// existing one. Otherwise the rule as it is.
SampleNameRule pastExistingNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken);

// The names of a run's new samples, perStation for each station in order.
// None equals a name among taken (every sample of the project, whatever
// station or task it belongs to, or none) nor another name of the run: the
// start moves past the taken names as pastExistingNames does, and a station
// whose names the run has made already (two stations without their names in
// the prefix, numbered from the same start) numbers on past them. moved
// tells that the names are not the ones the rule gives as it stands.
struct NewSampleNames {
    QStringList names;
    bool moved = false;
};
NewSampleNames newSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken);

// What the dialogs say before a run whose numbering moved: the names the
// rule would have given are taken, and the names the new samples get
// instead (all of a short list, the first two and the last of a long one).
QString numberingMovedText(const QStringList& names);

// The prefix after "Add station name" is ticked (marker appended) or
// unticked (first marker removed).
QString toggleStationMarker(const QString& prefix, bool ticked);

// A whole number written in plain decimal (blanks around it allowed), or nothing.
std::optional<qint64> parseWholeNumber(const QString& text);

// Checks the sample-number options before a run: the message to show, or empty.
QString checkSampleNumbers(const QString& startText, int perStation);

// The three columns a run prints of a station's or task's parameters, one
// entry per parameter: sequence numbers, analyses and preservatives.
void splitParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters, QStringList& sequences,
                     QStringList& analyses, QStringList& preservatives);

}  // namespace tavo::documents
