#pragma once
// The rules of the station editor that need no screen: reading the typed texts
// of the Information tab back into a station record, the StationID of a new
// station, what a sample created from a station starts with, and which samples
// a station lists.

#include "data/RecordLinks.h"
#include "data/SampleData.h"
#include "data/StationTaskRecords.h"
#include "data/WriteGate.h"
#include "lists/LookupRecords.h"
#include "lists/SPersonnel.h"
#include "platform/grid/SheetRows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tavo {

class LabResultList;
class SampleList;
class Station;
class StationList;
class TaskList;
class TAVOLists;
namespace db {
class Connection;
}

// Saves an existing station with the changes its user made: what changed
// differs from dataAsRead (what the editor read of the station when it
// opened, or last saved), and only that is written, each column and row
// compared with what is stored now; a new name follows into the copies
// that the project's tasks keep in their lists, in one transaction over
// both databases. Nothing changed: nothing is written (and nothing asked).
// A failure (told) leaves the station with its earlier data and both
// databases as they were; so does a station closed to the writer as stored
// at the save, or changed in the database since its editor read it
// (asRead: its rights and links as stored then; followed by the save), the
// write gate's refusals, and a field the user changed that another writer
// changed too since dataAsRead (told, after the transaction, by the field's
// name and what it holds now). The station's access rights are written
// only when the user changed them; its lists of samples and tasks, which
// Link, Unlink and Create store at once on both sides, are not written by
// the save. Without dataAsRead, the station's object stands for what was
// read.
bool storeStationEdit(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                      const QString& projectID, Station& station, SAMPLESPACE::TStationData changed,
                      const Writer& writer, RecordStamp* asRead = nullptr,
                      const SAMPLESPACE::TStationData* dataAsRead = nullptr);
// Whether an editor's save of edited over dataAsRead writes anything (the
// rule storeStationEdit follows).
bool stationEditChanged(const SAMPLESPACE::TStationData& dataAsRead, const SAMPLESPACE::TStationData& edited,
                        const RecordStamp* asRead);
// A station's column or table as its editor names it ("Station Type",
// "Contractor", "Personnel"), for the words of a refused save.
QString stationColumnCaption(const QString& column);

// The twenty rows of the Information tab, in their order on the tab.
inline constexpr int kStationInfoRows = 20;
extern const std::array<const char*, kStationInfoRows> kStationInfoHeaders;
enum StationInfoRow {
    kInfoDescription, kInfoPermit, kInfoType, kInfoPurpose, kInfoDateCreated, kInfoElevation, kInfoElevMethod,
    kInfoElevDatum, kInfoAltX, kInfoAltY, kInfoSurveyMethod, kInfoAccuracy, kInfoSurveyDatum, kInfoDataSource,
    kInfoSourceScale, kInfoReferencePoint, kInfoWithinBoundary, kInfoConstruction, kInfoDecommissioning,
    kInfoContractor
};
using StationInfoTexts = std::array<QString, kStationInfoRows>;

// The Information tab as a caption-and-value sheet: one row per field with
// its cell editor (pick lists from the named lookup lists, "No"/"Yes", a date
// editor, memos, numbers). The contractor row offers the contractors' names
// and is filled and read by ContractorID apart from the sheet.
const grid::SheetRows<SAMPLESPACE::TStationData>& stationInfoSheet();
// The Sampling Defaults grid: media, sub-media (its choices follow the
// media, stationSubMediaChoices), collection method and variances.
enum StationDefaultRow { kDefaultMedia, kDefaultSubMedia, kDefaultCaptureMethod, kDefaultVariances };
const grid::SheetRows<SAMPLESPACE::TStationData>& stationDefaultsSheet();
// The media a station offers, in their order.
const QStringList& stationMediaTypes();
// The sub-media choices of a media: the fluid, solid or other types by name;
// nullopt for a media that has none (its sub-media row stays empty and
// cannot be edited).
std::optional<QStringList> stationSubMediaChoices(const TAVOLists& lists, const QString& media);

// A number as the tab shows it (the general float text, the user's decimal
// separator).
QString stationNumberText(double value);

// The Information sheet of a grid model (set up with the sheet's rows) from
// the record; the contractor row offers the contractors, each carrying its
// CompanyID, and holds the one with the record's ContractorID (shown empty
// when none has it).
void fillStationInfo(grid::GridModel& model, const SAMPLESPACE::TStationData& data,
                     const TLaboratories& contractors);
// The Sampling Defaults sheet from the record: the sub-media only for a
// media that has sub-media.
void fillStationDefaults(grid::GridModel& model, const SAMPLESPACE::TStationData& data);

// Reads a sheet back into data: all or nothing. A number that does not read
// gives the message naming its row; an empty number reads as 0; a cell that
// still shows the stored value keeps it whole (digits, time of day). The
// ContractorID is the ID of the contractor chosen (GridModel::choice), 0 for
// none.
struct StationGatherResult {
    bool ok = false;
    QString problem;  // the message for the user when !ok
    int row = -1;     // the row that holds the problem
};
StationGatherResult gatherStationInfo(const grid::GridModel& model, SAMPLESPACE::TStationData& data);
StationGatherResult gatherStationDefaults(const grid::GridModel& model, SAMPLESPACE::TStationData& data);

// The record's fields as the Information tab's texts, and the texts read
// back, as through the tab (a date text that is no date is refused; a
// contractor's name keeps the record's contractor while it is its name, else
// it is the first contractor of that name).
StationInfoTexts stationInfoTexts(const SAMPLESPACE::TStationData& data, const TLaboratories& contractors);
StationGatherResult gatherStationInfo(const StationInfoTexts& texts, const TLaboratories& contractors,
                                      SAMPLESPACE::TStationData& data);
// The X or Y coordinate edit's text, read in the user's locale (readNumber);
// nullopt when it is empty (a station keeps its place), no number or could
// be two.
std::optional<double> readCoordinate(const QString& text);
// The coordinate edits show four decimals in the user's form ("250,0000"
// under a comma locale). An edit that still shows the stored coordinate
// stands for it to its last digit; any other text is read as typed.
// A station without the coordinate shows an empty edit.
QString coordinateText(std::optional<double> value);
std::optional<double> coordinateOfEdit(const QString& text, std::optional<double> stored);
// What a save stores of an edit: Ok false for a text that is no number and
// for an emptied edit of a stored coordinate (a station keeps its place); a
// station stored without the coordinate keeps none while its edit stays
// empty.
struct CoordinateEdit {
    bool Ok = false;
    std::optional<double> Value;
};
CoordinateEdit storedCoordinateOfEdit(const QString& text, std::optional<double> stored);

// The StationID of a new station created by personnelID: "<PersonnelID>_<n>"
// with n one more than the largest number after "_" among the project's
// StationIDs, whoever made them.
QString newStationID(int personnelID, const StationList& stations);

// What a sample created from a station (or from a task, which hands its
// defaults the same way with StationID "0") starts with.
struct StationSampleDefaults {
    QString StationID;
    std::int64_t ScheduleID = 0;  // the task the sample belongs to; 0: none
    std::optional<double> XCoord;  // none: the station has no place
    std::optional<double> YCoord;
    std::optional<bool> PermitRequired;  // as the station holds it: empty when never answered
    std::optional<double> Elevation;  // none: the elevation stays empty
    QString ElevUnits;
    double StartDate = 0;  // the planned date (day number); 0: none
    QString MediaType;
    QString SubMediaType;
    QString Methodology;
    QString Variances;
    QString CaptureMethod;
    int LabIndex = -1;  // position in the laboratories list; -1: the default laboratory
    std::vector<SPersonnel> Personnel;
    SAMPLESPACE::SAccessRights AccessRights;
    std::vector<SAMPLESPACE::STaskParameter> Requests;
};
// The sequence number proposed for a new lab analysis: one more than the
// analyses listed (a single row without a parameter is no analysis).
QString proposedAnalysisSequence(const std::vector<SAMPLESPACE::STaskParameter>& listed);

// The laboratory of a new station: the last one whose ID is the settings'
// default laboratory, the first listed when none is, none with none listed.
std::optional<int> newStationLabID(const TLaboratories& laboratories, int defaultLabID);

// The station's record gives the defaults, coordinates to their last digit.
// A person, of the personnel or of the access rights, is handed on only when
// he has a last name. The laboratory is looked up by the record's
// LabID; none found gives -1. The elevation is handed on while it is not 0
// or has units; ScheduleID and StartDate are the caller's.
StationSampleDefaults sampleDefaultsFromStation(const SAMPLESPACE::TStationData& data,
                                                const TLaboratories& laboratories);

// The USIDs of data that name a sample of the project, in the record's order,
// each once.
std::vector<QString> listedSampleUSIDs(const SAMPLESPACE::TStationData& data, const SampleList& samples);

// The USIDs among usids whose sample the user may not open (judged on the
// sample's stored rights; one that cannot be read counts as closed). The
// Samples tab lists them by number only.
std::vector<QString> closedSampleUSIDs(const std::vector<QString>& usids, const SampleList& samples, int personnelID,
                                       int accessLevel);
// The same for the station's tasks: the ScheduleIDs among ids whose task the
// user may not open. The Tasks tab lists them by name only.
std::vector<std::int64_t> closedScheduleIDs(const std::vector<std::int64_t>& ids, const TaskList& tasks, int personnelID,
                                   int accessLevel);

// Adds usid to the list unless it is there; false when it was.
bool addUSID(std::vector<QString>& usids, const QString& usid);
// Removes usid from the list; false when it was not there.
bool removeUSID(std::vector<QString>& usids, const QString& usid);

// What linking a sample to stationID asks: nothing for a sample without a
// station or already of this one, a question for a sample of another station.
enum class LinkQuestion { None, MoveFromOtherStation };
LinkQuestion linkQuestion(const QString& sampleStationID, const QString& stationID);

// What the labels and chain-of-custody dialogs are handed by a station
// editor, taken from the editor as it stands on screen (saved or not).
struct StationDocumentInput {
    QString MediaText;
    QString SubMediaText;
    QStringList Personnel;  // each person "First Last", in the grid's order
    QStringList StationNames;
    QStringList ExistingSamples;
    // Each existing sample's own medium, its fluid or solid type, the
    // analyses requested for it and the date it was collected (as the
    // documents write it; empty when it has none), in the order of
    // ExistingSamples.
    QStringList ExistingMedia;
    QStringList ExistingSubMedia;
    std::vector<std::vector<SAMPLESPACE::SLabResultID>> ExistingRequests;
    QStringList ExistingDates;
    // Each existing sample's time of collection (as the time fields show it;
    // empty when its record holds none), the people who sampled it, and the
    // preservative stored with each requested analysis (by request; empty
    // while the request has no analysis or it holds none), in the same
    // order.
    QStringList ExistingTimes;
    std::vector<QStringList> ExistingPersonnel;
    std::vector<QStringList> ExistingPreservatives;
    int LabID = -1;  // -1 and an empty LabName: no laboratory selected
    QString LabName;
};
// Fills the existing samples' media, requested analyses, collection dates
// and times and sampling people from the samples of usids (in the order of
// ExistingSamples); a fluid's or solid's type, the requests and the people
// are read from the sample's details, the preservative of each request from
// its analysis among analyses. An empty USID (a sample the user may not
// open) hands on no medium, request, date, time or people. Nothing while no
// existing sample is handed over.
void addExistingSampleMedia(StationDocumentInput& in, const QStringList& usids, SampleList* samples,
                            LabResultList* analyses = nullptr);
// The name (sample number) of every sample of the project, whatever station
// or task it belongs to, closed ones included: the names that no new sample
// of a labels or chain-of-custody run may take. The list is read first when
// it is not yet (database errors pass to the caller).
QStringList projectSampleNames(SampleList& samples);
// One row of the Personnel tab: first and last name.
struct StationPersonRow {
    QString FirstName;
    QString LastName;
};
// The laboratory at labIndex of laboratories; nullptr for -1 or any index
// outside the list (an empty list included).
const SCompanies* selectedLaboratory(const TLaboratories& laboratories, int labIndex);
// Every person as first name, a blank and last name, in order; a row that
// names no one is left out. Each stays one person, whatever it holds.
QStringList stationPeople(const std::vector<StationPersonRow>& people);
// The dialogs' input. The existing samples are handed over only while the
// samples grid is enabled (a new station has none to offer).
StationDocumentInput stationDocumentInput(const QString& stationName, const QString& mediaText,
                                          const QString& subMediaText,
                                          const std::vector<StationPersonRow>& people,
                                          const QStringList& sampleNumbers, bool samplesEnabled,
                                          const TLaboratories& laboratories, int labIndex);

// The sample-naming options the two dialogs share while one editor is open.
struct StationSampleNaming {
    bool IncludeExistingSamples = false;
    bool AddStationName = false;
    bool IncrementAcrossStations = false;
    int SamplesPerStation = 1;
    int StartingSampleNumber = 1;
    QString SamplePrefix;
};
// Reads the options back after OK, all or nothing: a starting number or a
// number per station that the one number reader does not read as a whole
// number within its bounds keeps every old option.
StationSampleNaming readBackSampleNaming(const StationSampleNaming& old, bool includeExisting,
                                         bool addStationName, bool incrementAcross,
                                         const QString& samplesPerStationText, const QString& startText,
                                         const QString& prefix);

// The notice text sent with a station.
QString stationMailBody(const QString& projectID, const SAMPLESPACE::TStationData& data);

}  // namespace tavo

namespace tavo::db {
class Connection;
}
namespace tavo {
class Project;
class Sample;
// The same as a Link or Unlink of a station editor, through the write gate
// (the sample, the station it leaves and the one it joins, each open to the
// writer as stored inside the write's transaction, or nothing is written),
// and then the project's objects agree with what was stored: the sample's
// data (as GetData returns it) and the lists of both stations. The station
// the sample leaves is the one the user was shown, fromStationID (the
// sample's as sampleAsRead holds it, when given: what was read of the sample
// when it was picked): when the sample is stored at another station now, or
// changed since it was read, the relink is refused with words naming what
// changed. stationAsRead: what the editor read of its own station, judged
// and followed likewise.
bool relinkSample(Project& project, db::Connection& projectDatabase, const QString& usid, const QString& stationID,
                  const QString& fromStationID, const Writer& writer, const RecordStamp* sampleAsRead = nullptr,
                  RecordStamp* stationAsRead = nullptr);


// The project's objects after a sample left fromStationID for stationID
// (what relinkSample does after the stored lists were written).
void relistSample(Project& project, const QString& usid, const QString& stationID, const QString& fromStationID);

// The samples linked in the editor of a station that is not stored yet, each
// with the StationID it had before ("0" for none). Such a link writes
// nothing: the new station's save stores the links with the station, in its
// transaction (storeLinksOfNewStation), and then shows them in the project's
// objects (showLinksOfNewStation). Closing the editor without saving leaves
// every sample as it was.
struct LinksWhileNew {
    std::vector<std::pair<QString, QString>> Earlier;  // USID, earlier StationID; first link kept
    // What was read of each linked sample when it was picked (by USID); its
    // link is refused at the save when the sample changed since.
    std::vector<RecordStamp> AsRead;
    void add(const QString& usid, const QString& earlier, std::optional<RecordStamp> asRead = std::nullopt);
    void forget(const QString& usid);
    const RecordStamp* asRead(const QString& usid) const;
};
// Each linked sample the new station lists takes its StationID and leaves the
// stored list of the station it had before, as a link in a stored station
// does; false (the failure shown) when a write failed. Links of samples the
// station no longer lists are passed by.
bool storeLinksOfNewStation(const WriteAdmission& admission, db::Connection& projectDatabase, const QString& projectID,
                            const QString& stationID, const std::vector<QString>& listed, const LinksWhileNew& links);
// A new station's first save: the station, the samples linked to it while it
// was new (storeLinksOfNewStation) and, when the station names the task
// that made it (scheduleID, 0: none), that task's list, in one transaction
// over both databases, through the write gate (every linked sample, the
// station it leaves and the task, as stored then). The station must be in
// the project's list already; a failure (told) stores nothing of it.
// asRead, when given, receives what is stored of the station once it is
// (its stamp, read inside the write); taskAsRead, what the editor of the task
// read of it, is judged and followed.
bool storeNewStation(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                     const QString& projectID, Station& station, const LinksWhileNew& links, std::int64_t scheduleID,
                     const Writer& writer, std::optional<RecordStamp>* asRead = nullptr,
                     RecordStamp* taskAsRead = nullptr);
// What a sample made in a station's editor stores with its first save
// (SampleStoreRequest::LinkSide, inside the sample's gated transaction): the
// station's stored list names it, and the task that opened the editor
// (scheduleID, 0: none) lists it.
bool linkNewSampleOfStation(const WriteAdmission& admission, db::Connection& projectDatabase,
                            const QString& projectID, TaskList* tasks, const QString& stationID, std::int64_t scheduleID,
                            const Sample& made);
// After the station and its links were stored: the project's objects follow,
// and the links are forgotten.
void showLinksOfNewStation(Project& project, const QString& stationID, const std::vector<QString>& listed,
                           LinksWhileNew& links);
}  // namespace tavo
