#pragma once
// The names of new samples, whether a chain-of-custody or label run prints
// them or Populate stores them: a prefix with an optional station marker,
// then a number.

#include "data/StationTaskRecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo::documents {

inline constexpr const char* kStationMarker = "[Stn]";
// The two number fields of the rule, with their bounds.
inline constexpr const char* kStartingSampleNumberField = "Starting Sample Number";
inline constexpr int kMaxStartingSampleNumber = 999999999;
inline constexpr const char* kSamplesPerStationField = "Number of Samples/Station";
inline constexpr int kMaxSamplesPerStation = 1000;

struct SampleNameRule {
    QString prefix;
    bool addStation = false;  // "Add station name"
    bool increment = false;   // "Increment sample number across stations"
    qint64 start = 1;         // "Starting Sample Number"
    int perStation = 1;       // "Number of Samples/Station"
};

// The name of sample j (from 0) of station i (from 0) as the rule gives it.
// With "Add station name", the first marker of the prefix becomes the
// station name; a prefix without a marker stays as it is. The number is the
// start + j, and + i * perStation more with "Increment".
QString sampleName(const SampleNameRule& rule, const QString& station, int i, int j);

// Every name of a run as the rule gives it, in order: perStation names for
// each station, then the existing samples.
QStringList runSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& existing);

// The names of a run's new samples: the one naming rule of every new sample,
// whether a chain-of-custody or label run prints it or Populate stores it.
// perStation names for each station in order, each station's numbers one
// after another. None equals a name among taken (every sample of the
// project, whatever station or task it belongs to, or none, closed ones
// included) nor another name of the run. A station whose names the rule
// gives are free (no sample's, none given by the rule to a station before
// it) keeps them; one whose names are not moves its numbers on only as far
// as needed, to the first run of perStation numbers that are free and that
// the rule gives to no station keeping its names.
struct NewSampleNames {
    QStringList names;
    int perStation = 1;
    // The names are not the ones the rule gives as it stands.
    bool moved = false;
    // For each station, in order: its names are not the rule's.
    QList<bool> stationMoved;
    // The rule's names that samples of the project have already, and those
    // that it gives to two stations of the run, in the order met.
    QStringList takenNames;
    QStringList repeatedNames;
};
NewSampleNames newSampleNames(const SampleNameRule& rule, const QStringList& stations, const QStringList& taken);

// What is said before a run whose numbering moved: which of the rule's
// names collided, and each station's first and last new name. A run of
// more stations than a question can show lists the stations whose names
// moved (as many as it can show) and counts the others.
inline constexpr int kMovedNamesListedStations = 15;
QString numberingMovedText(const NewSampleNames& names, const QStringList& stations);

// The prefix after "Add station name" is ticked (marker appended) or
// unticked (first marker removed).
QString toggleStationMarker(const QString& prefix, bool ticked);

// Checks the sample-number options before a run, as typed: the refusal to
// show (the field named), or empty.
QString checkSampleNumbers(const QString& startText, const QString& perStationText);

// The three columns a run prints of a station's or task's parameters, one
// entry per parameter: sequence numbers, analyses and preservatives.
void splitParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters, QStringList& sequences,
                     QStringList& analyses, QStringList& preservatives);

}  // namespace tavo::documents
