#pragma once
// The rules of lab analyses that need no screen: the LabSampleID of a new
// analysis, the laboratory and shipping-company look-ups, the grids of the
// lab analysis form described once, the lines of the sample editor's lab
// analyses list, and the save of one analysis with its "Shipped to Lab"
// task event.

#include "data/LabData.h"
#include "data/SampleData.h"
#include "data/WriteGate.h"
#include "data/StationTaskRecords.h"
#include "editors/EditorClose.h"
#include "editors/sample/SampleEditing.h"
#include "lists/LookupRecords.h"
#include "platform/grid/SheetRows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

class LabResult;
class LabResultList;
class Project;
class Schedule;
namespace db {
class Connection;
}

// ------------------------------------------------------------ identifiers

// Every LabSampleID in use in the project: the analyses of the list and
// every LabSampleID any table of the project database holds (the analyses'
// rows and the requests stored with the samples alike). Throws db::DbError
// when a table cannot be read.
std::vector<QString> labSampleIDsInUse(const LabResultList& analyses, db::Connection& projectDatabase);
// The LabSampleID of a new analysis made by personnelID (nextLabSampleID over
// the identifiers in use).
QString newLabSampleID(int personnelID, const LabResultList& analyses, db::Connection& projectDatabase);

// ------------------------------------------------------------ look-ups

// The position of the last company with the CompanyID, or with the name;
// -1 when none has it.
int lastCompanyWithID(const TLaboratories& companies, int companyID);
int lastCompanyNamed(const TLaboratories& companies, const QString& name);
// The laboratory preselected for a new analysis or sample: requested when it
// is a position of the list; for -1 the last laboratory with the settings'
// default CompanyID; else (or when none has it) -1, nothing selected.
int defaultLaboratoryIndex(const TLaboratories& laboratories, int requested, int settingsDefaultLabID);
// "Name, City", as the laboratory drop-downs show a chosen laboratory.
QString laboratoryChoiceText(const SCompanies& laboratory);
// The Matrix a new analysis of a sample of this media starts with: "Soil",
// "Rock", "Solid" and "Fluid" give themselves, anything else "Water".
QString matrixForMedia(const QString& mediaType);
// What a laboratory drop-down says beside it when nothing can be chosen or
// the stored laboratory is not in the list; empty when all is well.
QString laboratoryNote(const TLaboratories& laboratories, int selectedIndex, std::optional<int> storedLabID);

// ------------------------------------------------------------ the lab analysis form

inline const QStringList& matrixItems()
{
    static const QStringList items = {"Water", "Soil", "Rock", "Fluid", "Solid"};
    return items;
}
inline const QStringList& containerSizeUnits()
{
    static const QStringList items = {"cc", "L", "mL", "oz", "pint"};
    return items;
}

// The Information grid: Matrix, Lab Reference ID, Sequence #, COC #,
// Container, Container Size (units beside it), Preservative, Arrival
// Temperature (units beside it).
enum LabInfoRow { kLabMatrixRow, kLabReferenceRow, kLabSequenceRow, kLabCOCRow, kLabContainerRow, kLabSizeRow,
                  kLabPreservativeRow, kLabTemperatureRow };
const grid::SheetRows<TLabData>& labInfoRows();
// The Tracking grid: Date Shipped to Lab, Shipping Company (by name),
// Shipping Method, Tracking ID.
enum LabTrackingRow { kShippedRow, kShippingCompanyRow, kShippingMethodRow, kTrackingIDRow };
const grid::SheetRows<STracking>& labTrackingRows();

// The two grids of the form from an analysis.
void fillLabGrids(grid::GridModel& info, grid::GridModel& tracking, const TLabData& data,
                  const TLaboratories& shippingCompanies);
// The two grids back into data. An empty Date Shipped to Lab keeps the
// stored value; units are taken only when chosen; the shipping company, when
// another is shown than data's, is the CompanyID of the last company of that
// name (empty for none). A number that does not read leaves data unchanged
// and gives its row and message.
struct LabGridError {
    bool Tracking = false;  // the row is one of the Tracking grid
    grid::SheetError Error;
};
std::optional<LabGridError> gatherLabGrids(const grid::GridModel& info, const grid::GridModel& tracking,
                                           const TLaboratories& shippingCompanies, TLabData& data);

// The restriction as the Access Rights tab holds it: texts of the combos,
// empty when nothing is chosen.
struct LabAccessEntries {
    bool InheritFromSample = true;
    bool Restricted = false;
    QString Type;
    QString Level;
    std::vector<SPersonnel> Personnel;
};
// Into the record: a combo with nothing chosen keeps the stored text (a
// level text of older data that the combo does not offer among them).
void storeLabAccessRights(const LabAccessEntries& entries, SLabAccessRights& rights);

// The sample editor's grid of the facts the laboratory needs: Cooler ID,
// COC Number, QC Sequence ID, QC Sample Type, Extracted, Filtered, and, while
// Filtered is not "No", Filter and Filter Size (units beside it).
const grid::SheetRows<SAMPLESPACE::TSampleData>& sampleLabRows();

// ------------------------------------------------------------ saving

// The facts the "Shipped to Lab" notification tells, as the form shows them.
struct ShippedToLabFacts {
    QString SampleNumber;
    double DateShipped = 0;
    QString Parameters;
    QString Laboratory;  // the laboratory as its drop-down shows it
    QString COC;
    QString ShippingMethod;
    QString ShippingCompany;
    QString TrackingID;
    QString ContainerSize;
    QString SizeUnits;
    QString Container;
    QString Preservative;
};
struct EventTexts {
    QString ShortText;
    QString Details;
};
EventTexts shippedToLabTexts(const ShippedToLabFacts& facts);

struct LabSaveRequest {
    // The gathered analysis; for a new one the save gives it its LabSampleID.
    TLabData Data;
    bool IsNew = false;
    // The analysis updated (its details loaded); null for a new one.
    LabResult* Current = nullptr;
    // The analysis as the form read it (as stored when it opened, or as its
    // last save left it): the save writes what Data changes from it and
    // nothing else. Null: the analysis is written whole.
    const TLabData* DataAsRead = nullptr;
    // Who saves: the analysis and its sample must be open to the user as
    // stored at the save.
    int PersonnelID = -1;
    int AccessLevel = -1;
    // What the form read of the analysis (its rights and sample as stored
    // then): an analysis stored otherwise now refuses the save with words
    // naming what changed; the stamp follows the save. Null: judged as
    // stored only.
    RecordStamp* AsRead = nullptr;
    // The shipping date was changed through its picker since the last raise,
    // and the cell is not empty: the save raises "Shipped to Lab".
    bool RaiseShipped = false;
    ShippedToLabFacts Facts;  // SampleNumber is taken from the project's sample
};
struct LabSaveResult {
    bool Ok = false;
    LabResult* Stored = nullptr;  // the analysis in the project's list
    QString LabSampleID;
    bool EventRaised = false;
    QStringList Failures;  // notifications that could not be sent
};
// What the lab analysis form calls a column of an analysis's tables, as a
// refusal names it ("Tracking ID", "Laboratory"); the column's own name when
// the form shows none.
QString labChangeCaption(const QString& table, const QString& column);

// Writes the analysis in one transaction (a new one with a new LabSampleID,
// joining the project's list only once written), through the write gate: its
// sample and the analysis itself (its own restriction, or its sample's while
// it inherits) as stored then must be open to the user, or nothing is
// written ("No Access Rights"). Its access rights are written only when the
// user changed them (rightsChangedByUser). A failure has been shown by
// the store and leaves list and database as they were. A stored analysis is
// written as the change from what its form read (DataAsRead); one another
// writer changed too refuses the save, told once it is rolled back ("Changed
// Meanwhile", naming the field and what it holds now). Only after the write,
// and when asked to, the "Shipped to Lab" event of the sample's task is
// raised; a sample without a task (or not stored yet) raises nothing.
LabSaveResult saveLabAnalysis(Project& project, Schedule* schedule, LabSaveRequest request);

// ------------------------------------------------------------ analyses the sample was never saved with

// What closing a sample's editor without saving takes along: the analyses
// added in this editing (added: their LabSampleIDs; the lab analysis form
// writes each at once) that the sample, stored or not, does not list yet.
// Without the sample's save nothing would show them again, so they go with
// the unsaved edits, through the write gate like every other write: only
// those that writer may change (the analysis and its sample open to writer
// as stored). What names them for the close question, as saved for a new
// sample (newSample) or added to a stored one, and tells that any closed to
// the writer since is kept (named "(restricted)"); Discard deletes the others
// in one transaction, asking the gate again (a refusal or a failure told,
// with the note that the next opening of the project asks about them), and
// tells what it kept. Nothing when every added analysis is listed (the
// sample was saved with it) or deleted; nothing either when the tables
// cannot be read (the opening's check finds them).
CloseDiscard analysesAddedInEditing(LabResultList& analyses, const QString& usid, const std::vector<QString>& added,
                                    bool newSample, const Writer& writer);

// ------------------------------------------------------------ the sample editor's lab analyses list

// One line of the list: an analysis (ID set), a request of the station or
// task not made into an analysis yet (ID empty), or blank (every cell empty).
struct LabLine {
    QString Laboratory;
    QString LabReferenceID;
    QString Parameters;
    QString Sequence;
    QString DateShipped;
    QString ID;
    QString Container;
    QString ContainerSize;
    QString SizeUnits;
    QString Preservative;
    QString LabID;  // the CompanyID of the laboratory, kept whatever its name

    QStringList texts() const;
    static LabLine fromTexts(const QStringList& texts);
    bool blank() const { return texts().join(QString()).isEmpty(); }
    bool request() const { return !blank() && ID.isEmpty(); }
    bool operator==(const LabLine&) const = default;
};

// The lines of a sample's stored list; a stored LabSampleID "0" is a request
// still waiting for its analysis. shippedDate gives the date an analysis was
// shipped (none when not, or when the analysis is unknown). The stored list
// keeps no container details: a request takes its container, size, units and
// preservative again from the first of requested with its parameter and
// sequence, else with its parameter (none found: the four stay empty).
std::vector<LabLine> labLinesOf(const std::vector<SAMPLESPACE::SLabResultID>& stored,
                                const TLaboratories& laboratories,
                                const std::function<std::optional<double>(const QString& labSampleID)>& shippedDate,
                                const std::vector<SAMPLESPACE::STaskParameter>& requested = {});
// The analyses asked for where the sample comes from: those of its station,
// then those of its task (either may be missing). A station or task whose
// details cannot be read gives none.
std::vector<SAMPLESPACE::STaskParameter> requestedAnalyses(Project* project, Schedule* schedule,
                                                           const QString& stationID, std::int64_t scheduleID);
// The requested lines of a new sample: one per parameter of the station or task.
std::vector<LabLine> requestLines(const std::vector<SAMPLESPACE::STaskParameter>& requests);
// The sample's stored list for requests not made into analyses yet, as the
// sample editor stores its requested lines, each keeping the laboratory it
// was asked of (labID; empty for none).
std::vector<SAMPLESPACE::SLabResultID> storedRequests(const std::vector<SAMPLESPACE::STaskParameter>& requests,
                                                      std::optional<int> labID = std::nullopt);
// The line of an analysis (the hidden container columns of a request kept).
LabLine analysisLine(const TLabData& data, const TLaboratories& laboratories, const LabLine& before = {});
// Where Add puts a new analysis: the last line when it is blank, else -1
// (a new line at the end). A request is never taken.
int lineForNewAnalysis(const std::vector<LabLine>& lines);
// The sample's stored list: every line that is not blank, in order, with
// the LabID the line keeps (empty for none) and "0" for a request's
// LabSampleID. A line that still shows a row of asRead (the list as read) is
// that row whole, what the line does not show included; a changed line of an
// analysis keeps its row's date of analysis.
std::vector<SAMPLESPACE::SLabResultID> storedLabResultIDs(const std::vector<LabLine>& lines,
                                                          const std::vector<SAMPLESPACE::SLabResultID>& asRead = {});
// The presets a request gives the analysis made from it (no COC: a
// request carries none).
struct LabPresets {
    QString Matrix, Parameters, Sequence, Container, ContainerSize, SizeUnits, Preservative;
};
LabPresets presetsOfRequest(const LabLine& request, const QString& mediaType);
// The laboratory (a position of laboratories) an analysis made from a
// request starts with: the one the request keeps, when it is in the list,
// else sampleLabIndex, the sample's.
int laboratoryOfRequest(const LabLine& request, const TLaboratories& laboratories, int sampleLabIndex);

// Opening a line whose ID names no analysis of the project.
EditorMessage missingAnalysisMessage(const QString& labSampleID);
// The question before a delete.
QString deleteAnalysisQuestion(const LabLine& line);
// Deletes a stored analysis from the sample editor's list at once: its rows
// and the line of the sample's stored list (TA_SampleLabResultID) that names
// it, in one transaction, so the sample closed without saving does not name
// it again; then the analysis leaves the project's list and the project's
// copy of its sample forgets that line. A failure is shown as the delete
// error, rolls everything back and gives false. The delete passes the write
// gate: the sample and the analysis as stored then must be open to writer.
bool deleteListedAnalysis(Project& project, const QString& labSampleID, const Writer& writer);

}  // namespace tavo
