#pragma once
// What the sample editor computes, apart from its widgets: the entry checks
// of a save and their messages, the layouts of the collected grid and the
// dates read from it, the descriptor rows of a medium, the texts of the
// "Sample Collected" event and of the exchange mail, and the file name of an
// XML export.

#include "data/SampleData.h"
#include "lists/LookupRecords.h"
#include "platform/text/DateText.h"  // shortDateText: dates as the editors show them

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <optional>
#include <vector>

namespace tavo {

// The media drop-down's items, sorted.
const QStringList& sampleMediaNames();

// ------------------------------------------------------------ save checks

// A message box that ends a save.
struct EditorMessage {
    QString Text;
    QString Caption;
    bool operator==(const EditorMessage&) const = default;
};

struct SampleEntries {
    QString SampleNumber;
    bool IsNew = false;
    bool USIDTaken = false;       // a new sample's USID is already in the project
    bool MediaSelected = false;   // the media drop-down has a selection
    int UserLevel = -1;           // the logged-in user's access level
};

// The first entry that stops a save, in the order: the user may save at all
// (guests and nobody logged in may not), the sample number, a new sample's
// USID, the media. Nothing when the entries can be saved.
std::optional<EditorMessage> sampleEntryProblem(const SampleEntries& e);

// The refusal of a restriction that cannot be stored (see accessRightsProblem).
EditorMessage accessRightsMessage(const QString& problem);
// The refusal of a collected task sample without a collection date.
EditorMessage missingCollectionDateMessage();

// The text shown in place of a conversion error of a grid cell.
QString badCellMessage(const QString& rowHeader, const QString& kind);

// ------------------------------------------------------------ collected grid

enum class CollectedLayout { SingleNoTime, SingleWithTime, ContinuousNoTime, ContinuousWithTime };

// The layout that the "Continuous:" and "Specify Time:" texts call for:
// single when continuous is "No", without time when specifyTime is "No".
CollectedLayout collectedLayout(const QString& continuous, const QString& specifyTime);

// Rows of each value in a layout; kNoRow for a value the layout lacks.
inline constexpr int kNoRow = 9999;
struct CollectedRows {
    int Date = 0, EndDate = 1, SpecifyTime = 2, StartTime = 3, EndTime = 4;
    bool operator==(const CollectedRows&) const = default;
};
CollectedRows collectedRows(CollectedLayout layout);
// The labels of column 0, one per row of the layout.
QStringList collectedLabels(CollectedLayout layout);

// The values of the collected grid, as read from its cells.
struct CollectedValues {
    std::optional<QDate> Date;
    std::optional<QDate> EndDate;
    QString SpecifyTime;  // "No" or "Yes"
    std::optional<QTime> StartTime;
    std::optional<QTime> EndTime;
};

// Whether a stored collection date carries a time of day: one at midnight
// was saved without a time.
bool hasTimeOfDay(double day);
// The values of a sample date and end date as the grid shows them: a date
// only where one is stored (a time with no date shows its time alone).
CollectedValues collectedValuesOf(std::optional<double> sampleDate, std::optional<double> endDate, bool continuous);
// Whether a sample with this Continuous is laid out and stored as a
// continuous one: anything but "No" is, an empty answer too.
bool continuousSample(std::optional<bool> continuous);

// Writes the dates of the collected grid into SampleDate and EndDate. Dates
// the grid still shows as collectedValuesOf shows them stay as stored, to
// their last digit. A changed single sample's EndDate follows its SampleDate;
// a continuous sample's end needs its date (and its time when times are
// given); values that are missing keep the fields as they were.
void applyCollectedDates(SAMPLESPACE::TSampleData& data, bool continuous, const CollectedValues& v);

// A time cell's text ("10:30" or "10:30:15"); nullopt when it is not a time.
std::optional<QTime> parseTimeText(const QString& text);
QString timeText(const QTime& time);

// ------------------------------------------------------------ sampling personnel

// The sampling personnel stored from the rows of the Description tab's grid:
// every row that names a person (namesPerson: a first name only, a last name
// only or both), in order, whatever its ID (0 for none); a row whose name
// parts are all blank is left out.
std::vector<SAMPLESPACE::SPersonnel> samplingPersonnelOf(const std::vector<SAMPLESPACE::SPersonnel>& rows);

// ------------------------------------------------------------ descriptors

// The descriptor rows of a medium from the lookup list (DescriptorID the
// position in the list). A row of previous with the same DescriptorID and
// Descriptor keeps its Description, so choosing the same medium again keeps
// what was typed.
std::vector<SAMPLESPACE::SDescriptors> descriptorRowsFor(const QString& mediaType,
                                                         const std::vector<SSampleDescriptors>& lookup,
                                                         const std::vector<SAMPLESPACE::SDescriptors>& previous);

// The lookup entry a stored descriptor row stands for: its position must be
// in the list and name the same descriptor; nullptr otherwise (the list
// changed since the sample was saved).
const SSampleDescriptors* lookupDescriptorOf(const SAMPLESPACE::SDescriptors& row,
                                             const std::vector<SSampleDescriptors>& lookup);

// ------------------------------------------------------------ event and mail texts

struct CollectionEventTexts {
    QString ShortText;
    QString Details;
};

// The short text and the details of the "Sample Collected" event.
// subMediaType is the fluid or solid type (used for those media only);
// taskPersonnel the sampling personnel of the task.
CollectionEventTexts collectionEventTexts(const SAMPLESPACE::TSampleData& data, const QString& subMediaType,
                                          const std::vector<SAMPLESPACE::SPersonnel>& taskPersonnel);

QString sampleMailSubject(const QString& projectID);
QString sampleMailBody(const QString& projectID, const SAMPLESPACE::TSampleData& data);

}  // namespace tavo
