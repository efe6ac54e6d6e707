/*
 * Helpers that the sample editor calls around its widgets, with no widget state of their own. The
 * save checks return the first message that stops a save. The collected grid gets its shape from
 * collectedLayout, collectedRows and collectedLabels, its cells from collectedValuesOf, and its
 * edits written back through applyCollectedDates. applyCollectedDates calls collectedValuesOf
 * again to tell untouched dates from edited ones, and both compare times through timeText, as the
 * grid shows them. Descriptor rows carry their lookup position as DescriptorID, which
 * lookupDescriptorOf checks against the Descriptor text, while the event and mail functions only
 * build strings from a TSampleData.
 */
#include "editors/sample/SampleEditing.h"

#include "app/AccessLevels.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/text/PersonName.h"

#include <cmath>

namespace tavo {

const QStringList& sampleMediaNames()
{
    // Kept in alphabetical order so the drop-down needs no sorting; the function-local static is
    // built once, on the first call.
    static const QStringList names = {"Air",  "Biological", "Fluid", "Groundwater",  "Other",
                                      "Rock", "Soil",       "Solid", "Surface water"};
    return names;
}

// ------------------------------------------------------------ save checks

std::optional<EditorMessage> sampleEntryProblem(const SampleEntries& e)
{
    // The access check comes first, so a guest is told of it before any entry problem.
    if (!mayChangeRecords(e.UserLevel))
        return EditorMessage{"A guest user can look at samples but cannot save them.", "Not Saved"};
    // An empty number and a new sample's clashing number share one message; USIDTaken is ignored
    // for a sample that is already stored.
    const EditorMessage usid{"The Unique Sample ID must be unique and can not be empty.",
                             "USID not Specified Correctly"};
    if (e.SampleNumber.isEmpty()) return usid;
    if (e.IsNew && e.USIDTaken) return usid;
    if (!e.MediaSelected) return EditorMessage{"A Media Type must be selected.", "No Media Type Selected"};
    return std::nullopt;
}

EditorMessage accessRightsMessage(const QString& problem) { return {problem, "Access Rights"}; }

EditorMessage missingCollectionDateMessage()
{
    return {"The sample belongs to a task: enter the date it was collected before saving it as collected.",
            "No Collection Date"};
}

QString badCellMessage(const QString& rowHeader, const QString& kind)
{
    QString header = rowHeader;
    // Strips one trailing colon from the caption: for example, row "Velocity:" with kind "a
    // number" gives "Velocity" must hold a number.
    if (header.endsWith(':')) header.chop(1);
    return "\"" + header + "\" must hold " + kind + ".";
}

// ------------------------------------------------------------ collected grid

CollectedLayout collectedLayout(const QString& continuous, const QString& specifyTime)
{
    // Only the exact text "No" selects single or no-time, so an empty or any other text leads to
    // the continuous, timed layout.
    const bool single = continuous == "No";
    const bool noTime = specifyTime == "No";
    if (single) return noTime ? CollectedLayout::SingleNoTime : CollectedLayout::SingleWithTime;
    return noTime ? CollectedLayout::ContinuousNoTime : CollectedLayout::ContinuousWithTime;
}

CollectedRows collectedRows(CollectedLayout layout)
{
    switch (layout) {
    // Indices follow the CollectedRows order Date, EndDate, SpecifyTime, StartTime, EndTime;
    // SingleNoTime puts the date at 0 and Specify Time at 1, with the other three absent.
    case CollectedLayout::SingleNoTime: return {0, kNoRow, 1, kNoRow, kNoRow};
    case CollectedLayout::SingleWithTime: return {0, kNoRow, 1, 2, kNoRow};
    case CollectedLayout::ContinuousNoTime: return {0, 1, 2, kNoRow, kNoRow};
    // This case breaks out so that the return after the switch also serves any value outside the
    // enum.
    case CollectedLayout::ContinuousWithTime: break;
    }
    return {0, 1, 2, 3, 4};
}

QStringList collectedLabels(CollectedLayout layout)
{
    switch (layout) {
    // Each list matches the collectedRows of the same layout, index by index.
    case CollectedLayout::SingleNoTime: return {"Sample Date:", "Specify Time:"};
    case CollectedLayout::SingleWithTime: return {"Sample Date:", "Specify Time:", "Sample Time:"};
    case CollectedLayout::ContinuousNoTime: return {"Start Date:", "End Date:", "Specify Time:"};
    case CollectedLayout::ContinuousWithTime: break;
    }
    return {"Start Date:", "End Date:", "Specify Time:", "Start Time:", "End Time:"};
}

// A whole day number counts as a date with no time; any fractional part counts as a time.
bool hasTimeOfDay(double day) { return day != std::floor(day); }

namespace {

QDateTime combine(const QDate& date, const QTime& time) { return QDateTime(date, time); }

}  // namespace

CollectedValues collectedValuesOf(std::optional<double> sampleDate, std::optional<double> endDate, bool continuous)
{
    CollectedValues v;
    // Whether there is a time is decided from the start alone; the end's time is shown only when
    // the start has one.
    const bool timed = sampleDate && hasTimeOfDay(*sampleDate);
    if (sampleDate && dayNumberIsDate(*sampleDate)) v.Date = dateOfDayNumber(*sampleDate);
    v.SpecifyTime = timed ? "Yes" : "No";
    if (timed) v.StartTime = timeOfDayNumber(*sampleDate);
    // An end date is filled in only for a continuous sample whose stored end is a date.
    if (continuous && endDate && dayNumberIsDate(*endDate)) {
        v.EndDate = dateOfDayNumber(*endDate);
        if (timed) v.EndTime = timeOfDayNumber(*endDate);
    }
    return v;
}

// An unset Continuous counts as continuous.
bool continuousSample(std::optional<bool> continuous) { return continuous.value_or(true); }

namespace {
// Two times as the grid shows them.
bool sameShownTime(const std::optional<QTime>& a, const std::optional<QTime>& b)
{
    // Comparing the rendered text means times that differ only in milliseconds count as the same.
    return a.has_value() == b.has_value() && (!a || timeText(*a) == timeText(*b));
}
}  // namespace

void applyCollectedDates(SAMPLESPACE::TSampleData& data, bool continuous, const CollectedValues& v)
{
    // Without a date nothing is written, so an emptied date cell leaves both stored dates as they
    // were.
    if (!v.Date) return;
    // The stored values are rendered as the grid would show them, so a side the user left
    // untouched keeps its exact stored day number instead of one rebuilt from the shown text.
    const CollectedValues shown = collectedValuesOf(data.SampleDate, data.EndDate, continuous);
    const bool startShown = v.Date == shown.Date && v.SpecifyTime == shown.SpecifyTime &&
                            sameShownTime(v.StartTime, shown.StartTime);
    // A single sample has no end of its own, so its end side always counts as shown.
    const bool endShown = !continuous || (v.EndDate == shown.EndDate && sameShownTime(v.EndTime, shown.EndTime));
    if (startShown && endShown) return;
    const bool noTime = v.SpecifyTime == "No";
    if (!startShown) {
        // No time wanted, or none typed: the date at midnight.
        data.SampleDate = noTime || !v.StartTime ? toDayNumber(*v.Date) : toDayNumber(combine(*v.Date, *v.StartTime));
        // A changed single sample's end is kept equal to its new start.
        if (!continuous) data.EndDate = data.SampleDate;
    }
    // Also returns when only the start changed, so the stored end of a continuous sample stays.
    if (!continuous || endShown) return;
    // Without times, the end becomes the bare end date. With times, it is written only when the
    // start time, end date and end time are all present; otherwise the stored end stays.
    if (noTime) {
        if (v.EndDate) data.EndDate = toDayNumber(*v.EndDate);
    } else if (v.StartTime && v.EndDate && v.EndTime) {
        data.EndDate = toDayNumber(combine(*v.EndDate, *v.EndTime));
    }
}

std::optional<QTime> parseTimeText(const QString& text)
{
    // The text is trimmed first; "H:mm:ss" is tried before "H:mm", so "10:30:15" keeps its
    // seconds, and a one-digit hour such as "9:05" is accepted.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const char* format : {"H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid()) return time;
    }
    return std::nullopt;
}

// Seconds are shown only when they are nonzero: 10:30:00 shows as "10:30" and 10:30:15 as
// "10:30:15".
QString timeText(const QTime& time) { return time.toString(time.second() ? "HH:mm:ss" : "HH:mm"); }

// ------------------------------------------------------------ sampling personnel

std::vector<SAMPLESPACE::SPersonnel> samplingPersonnelOf(const std::vector<SAMPLESPACE::SPersonnel>& rows)
{
    std::vector<SAMPLESPACE::SPersonnel> out;
    for (const SAMPLESPACE::SPersonnel& p : rows)
        if (namesPerson(p.FirstName, p.LastName)) out.push_back(p);
    return out;
}

// ------------------------------------------------------------ descriptors

std::vector<SAMPLESPACE::SDescriptors> descriptorRowsFor(const QString& mediaType,
                                                         const std::vector<SSampleDescriptors>& lookup,
                                                         const std::vector<SAMPLESPACE::SDescriptors>& previous)
{
    std::vector<SAMPLESPACE::SDescriptors> rows;
    // Walks the whole lookup, so DescriptorID is the entry's position in the full list; for
    // example, the third entry overall gets 2 even when it is the medium's first.
    for (size_t i = 0; i < lookup.size(); ++i) {
        const SSampleDescriptors& entry = lookup[i];
        if (entry.MediaType != mediaType) continue;
        // The Description starts empty unless a previous row supplies one.
        SAMPLESPACE::SDescriptors row{entry.Level, entry.Descriptor, {}, int(i)};
        // A previous row is reused only when both the ID and the text match, so an entry renamed
        // in the list starts empty; the first match wins.
        for (const auto& old : previous)
            if (old.DescriptorID == row.DescriptorID && old.Descriptor == row.Descriptor) {
                row.Description = old.Description;
                break;
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

const SSampleDescriptors* lookupDescriptorOf(const SAMPLESPACE::SDescriptors& row,
                                             const std::vector<SSampleDescriptors>& lookup)
{
    // A negative or out-of-range position is rejected before the list is indexed.
    if (row.DescriptorID < 0 || size_t(row.DescriptorID) >= lookup.size()) return nullptr;
    const SSampleDescriptors& entry = lookup[size_t(row.DescriptorID)];
    // The text must still match, so an entry that has moved or been renamed since the save yields
    // nullptr.
    return entry.Descriptor == row.Descriptor ? &entry : nullptr;
}

// ------------------------------------------------------------ event and mail texts

CollectionEventTexts collectionEventTexts(const SAMPLESPACE::TSampleData& data, const QString& subMediaType,
                                          const std::vector<SAMPLESPACE::SPersonnel>& taskPersonnel)
{
    CollectionEventTexts t;
    // Each line starts with "\r" as its separator; ShortText is also the opening of Details.
    t.ShortText = "\r Sample Number: " + data.SampleNumber + "\r Date Collected: " + storedDateText(data.SampleDate);
    QString d = t.ShortText;
    // A missing coordinate leaves its label followed by an empty value.
    d += "\r X-Coordinate: " + (data.XCoord ? shownNumberText(*data.XCoord) : QString());
    d += "\r Y-Coordinate: " + (data.YCoord ? shownNumberText(*data.YCoord) : QString());
    d += "\r Media Type: " + data.MediaType;
    // A sub-media line is added only for Fluid and Solid.
    if (data.MediaType == "Fluid" || data.MediaType == "Solid") d += "\r Sub-media Type: " + subMediaType;
    d += "\r\r Method of Capture: " + data.CaptureMethod;
    d += "\r Methodology: " + data.Methodology;
    d += "\r Variances: " + data.Variances;
    // The task's people as the sample's save keeps them: a blank row is no one.
    if (const auto people = samplingPersonnelOf(taskPersonnel); !people.empty()) {
        d += "\r\r Sampling Personnel";
        for (const auto& p : people) d += "\r    " + personName(p.FirstName, p.LastName);
    }
    // The analyses heading is added only when there are lab result rows, while the Lab line is
    // added either way.
    if (!data.LabResultIDs.empty()) {
        d += "\r\r Parameters to be Analysed";
        for (const auto& r : data.LabResultIDs) d += "\r    " + r.Parameters;
    }
    d += "\r Lab: " + data.LabName;
    t.Details = d;
    return t;
}

QString sampleMailSubject(const QString& projectID) { return "Sample attached for Project " + projectID; }

QString sampleMailBody(const QString& projectID, const SAMPLESPACE::TSampleData& data)
{
    QString b = "The following sample has been collected and is attached to this email:\n";
    b += "\n   Project ID: " + projectID;
    b += "\n   Sample Number: " + data.SampleNumber;
    b += "\n   Sample Media: " + data.MediaType;
    // A date only where one is stored: a collected sample may have none yet.
    if (data.Collected.value_or(false))
        b += "\n   Collected: Yes\n   Date Collected: " + storedDateText(data.SampleDate);
    else b += "\n   Collected: No";
    b += "\n\n\nThis message contains confidential information intended for a specific individual and purpose. ";
    b += "If you are not the intended recipient, you should delete this message and are hereby notified that any "
         "disclosure, ";
    b += "copying, or distribution of this message, or the taking of any action based on it, is strictly prohibited.";
    return b;
}

}  // namespace tavo
