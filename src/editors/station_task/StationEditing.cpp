/*
 * Prepares station records for the station editor's grids and documents, and stores station edits
 * and sample-to-station links in the database. Two row tables, the info sheet and the defaults
 * sheet, drive filling a grid model from a TStationData and gathering it back; each gather works
 * on a copy and replaces the caller's data only when every row reads. Plain helpers derive sample
 * defaults, document input and USID lists from station data. Each storing function opens a
 * transaction, lists a GatedRecord for every record it touches, asks WriteGate::admit, writes,
 * takes a restamp, commits and only then applies the restamp. relinkSample updates the in-memory
 * lists after its commit, while storeStationEdit sets the station object first and restores it on
 * failure.
 */
#include "editors/station_task/StationEditing.h"

#include "data/AccessRule.h"
#include "data/ChangedMeanwhileRefusal.h"
#include "data/Project.h"
#include "data/RightsChange.h"
#include "data/SaveChain.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "editors/station_task/TaskEditing.h"
#include "app/VeskMessage.h"
#include "platform/db/Db.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/MediaSheetRows.h"
#include "editors/sample/SampleEditing.h"
#include "documents/DocumentDates.h"
#include "documents/SampleNames.h"
#include "lists/TAVOLists.h"
#include "platform/text/Numbers.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/PersonName.h"
#include "platform/ui/Prompt.h"

#include <algorithm>

namespace tavo {

// The next sequence number offered for a new analysis row is the row count plus one. A single
// default-constructed row counts as no rows. For example, three listed rows give "4", while one
// empty row or an empty list gives "1".
QString proposedAnalysisSequence(const std::vector<SAMPLESPACE::STaskParameter>& listed)
{
    const bool onlyAnEmptyRow = listed.size() == 1 && listed.front() == SAMPLESPACE::STaskParameter{};
    return QString::number(onlyAnEmptyRow ? 1 : int(listed.size()) + 1);
}

// Returns nullopt only when there are no laboratories. Otherwise it takes the index
// lastCompanyWithID gives for defaultLabID, clamps a negative index to 0 so the first laboratory
// is used, and returns that entry's CompanyID.
std::optional<int> newStationLabID(const TLaboratories& laboratories, int defaultLabID)
{
    if (laboratories.empty()) return std::nullopt;
    const int i = lastCompanyWithID(laboratories, defaultLabID);
    return laboratories[size_t(std::max(i, 0))].CompanyID;
}

// Indexed by the kInfo* constants. The order must match the rows of stationInfoSheet, because
// stationInfoTexts and the text form of gatherStationInfo pair row r with entry r. Error messages
// chop the trailing colon from these captions.
const std::array<const char*, kStationInfoRows> kStationInfoHeaders = {
    "Description:",         "Required for Permit:",   "Station Type:",          "Purpose:",
    "Date Created:",        "Elevation:",             "Elevation Method:",      "Elevation Datum:",
    "Alternate X-Coordinate:", "Alternate Y-Coordinate:", "Survey Method:",      "Survey Accuracy:",
    "Survey Datum:",        "Data Source:",           "Source Scale:",          "Reference Point:",
    "Within Site Boundary:", "Station Construction:", "Station Decommissioning:", "Contractor:"};

namespace {

using StationRow = grid::SheetRow<SAMPLESPACE::TStationData>;
using SAMPLESPACE::TStationData;
using grid::SheetKind;

// Builds a Choice row whose items come from the named lookup list and whose value is the given
// QString member.
StationRow choice(const char* caption, QString TStationData::*member, const char* lookup)
{
    return {.Caption = caption, .Kind = SheetKind::Choice, .Value = member, .Lookup = lookup};
}

// The media that have sub-media, and the list each takes them from.
const char* subMediaList(const QString& media)
{
    // Only these three media have sub-media. A nullptr return means "no sub-media", and the fill,
    // gather and choice functions below all test for it.
    if (media == "Fluid") return "SampleFluidTypes";
    if (media == "Solid") return "SampleSolidTypes";
    if (media == "Other") return "SampleOtherTypes";
    return nullptr;
}

}  // namespace

const grid::SheetRows<TStationData>& stationInfoSheet()
{
    // Built once on first use. Row index equals the kInfo* index, and the contractor row is last
    // and has no Value member.
    static const grid::SheetRows<TStationData> rows = {
        {.Caption = kStationInfoHeaders[kInfoDescription], .Kind = SheetKind::Memo, .Value = &TStationData::Description},
        {.Caption = kStationInfoHeaders[kInfoPermit], .Kind = SheetKind::YesNo, .Value = &TStationData::PermitRequired},
        choice(kStationInfoHeaders[kInfoType], &TStationData::Type, "StationTypes"),
        {.Caption = kStationInfoHeaders[kInfoPurpose], .Kind = SheetKind::Text, .Value = &TStationData::Purpose},
        {.Caption = kStationInfoHeaders[kInfoDateCreated], .Kind = SheetKind::Date, .Value = &TStationData::DateCreated},
        {.Caption = kStationInfoHeaders[kInfoElevation], .Kind = SheetKind::Number, .Value = &TStationData::Elevation},
        choice(kStationInfoHeaders[kInfoElevMethod], &TStationData::ElevMethod, "ElevMethods"),
        choice(kStationInfoHeaders[kInfoElevDatum], &TStationData::ElevDatum, "ElevDatums"),
        {.Caption = kStationInfoHeaders[kInfoAltX], .Kind = SheetKind::Number, .Value = &TStationData::AltXCoord},
        {.Caption = kStationInfoHeaders[kInfoAltY], .Kind = SheetKind::Number, .Value = &TStationData::AltYCoord},
        choice(kStationInfoHeaders[kInfoSurveyMethod], &TStationData::SurveyMethod, "SurveyMethods"),
        {.Caption = kStationInfoHeaders[kInfoAccuracy], .Kind = SheetKind::Number, .Value = &TStationData::HorzAccuracy},
        choice(kStationInfoHeaders[kInfoSurveyDatum], &TStationData::HorzDatum, "SurveyDatums"),
        {.Caption = kStationInfoHeaders[kInfoDataSource], .Kind = SheetKind::Text, .Value = &TStationData::DataSource},
        choice(kStationInfoHeaders[kInfoSourceScale], &TStationData::SourceScale, "SourceScales"),
        choice(kStationInfoHeaders[kInfoReferencePoint], &TStationData::ReferencePoint, "ReferencePoints"),
        {.Caption = kStationInfoHeaders[kInfoWithinBoundary], .Kind = SheetKind::YesNo,
         .Value = &TStationData::WithinBoundary},
        {.Caption = kStationInfoHeaders[kInfoConstruction], .Kind = SheetKind::Memo,
         .Value = &TStationData::Construction},
        {.Caption = kStationInfoHeaders[kInfoDecommissioning], .Kind = SheetKind::Memo,
         .Value = &TStationData::Decommissioning},
        // Filled and read by ContractorID.
        {.Caption = kStationInfoHeaders[kInfoContractor], .Kind = SheetKind::Choice, .Lookup = "Contractors"},
    };
    return rows;
}

const QStringList& stationMediaTypes()
{
    // Fluid, Solid and Other are the entries subMediaList maps to sub-media lists. The other media
    // have none.
    static const QStringList media = {"Air",  "Biological", "Fluid", "Groundwater", "Other",
                                      "Rock", "Soil",       "Solid", "Surface water"};
    return media;
}

const grid::SheetRows<TStationData>& stationDefaultsSheet()
{
    // The sub-media row has neither Lookup nor Items. Its choices come from
    // stationSubMediaChoices, which depends on the media row.
    static const grid::SheetRows<TStationData> rows = {
        {.Caption = "Media/Matrix Type:", .Kind = SheetKind::Choice, .Value = &TStationData::MediaType,
         .Items = stationMediaTypes()},
        // Its choices follow the media.
        {.Caption = "Sub-media Type:", .Kind = SheetKind::Choice, .Value = &TStationData::SubMediaType},
        choice("Collection Method:", &TStationData::CaptureMethod, "CaptureMethods"),
        {.Caption = "Variances:", .Kind = SheetKind::Memo, .Value = &TStationData::Variances},
    };
    return rows;
}

// A nullopt result separates "this media has no sub-media" from a lookup list that happens to read
// empty.
std::optional<QStringList> stationSubMediaChoices(const TAVOLists& lists, const QString& media)
{
    const char* list = subMediaList(media);
    if (!list) return std::nullopt;
    return media::lookupItems(lists, list);
}

QString stationNumberText(double value) { return shownNumberText(value); }

void fillStationInfo(grid::GridModel& model, const TStationData& d, const TLaboratories& contractors)
{
    // The generic fill leaves the contractor row without items, because that row has no Value
    // member. The steps below supply its items and current choice.
    grid::fillSheet(model, stationInfoSheet(), d);
    // Contractors may share a name: each choice carries its company's ID.
    grid::CellEditor choices{grid::CellKind::Combo, {}};
    for (const SCompanies& c : contractors) {
        choices.Items << c.CompanyName;
        choices.ItemData << c.CompanyID;
    }
    model.setCellEditor(kInfoContractor, grid::kSheetValueColumn, choices);
    // None stored: none chosen; one no longer listed is kept as it is.
    model.setChoice(kInfoContractor, grid::kSheetValueColumn,
                    d.ContractorID ? QVariant(*d.ContractorID) : QVariant());
}

void fillStationDefaults(grid::GridModel& model, const TStationData& d)
{
    grid::fillSheet(model, stationDefaultsSheet(), d);
    // Blanks the shown sub-media when the stored media has none, so a leftover value is not
    // displayed. gatherStationDefaults puts the stored value back while the media is unchanged.
    if (!subMediaList(d.MediaType)) model.setText(kDefaultSubMedia, grid::kSheetValueColumn, QString());
}

StationGatherResult gatherStationInfo(const grid::GridModel& model, TStationData& data)
{
    // Gathering into a copy means a row that fails to read leaves data untouched. The result
    // carries that row's message and index.
    TStationData d = data;
    if (const auto e = grid::gatherSheet(model, stationInfoSheet(), d)) return {false, e->Message, e->Row};
    const QVariant contractor = model.choice(kInfoContractor, grid::kSheetValueColumn);
    // A null choice stores no contractor. Otherwise the combo item's data, which is the company
    // ID, is stored.
    d.ContractorID = contractor.isNull() ? std::nullopt : std::optional<int>(contractor.toInt());
    data = std::move(d);
    return {true, {}};
}

StationGatherResult gatherStationDefaults(const grid::GridModel& model, TStationData& data)
{
    TStationData d = data;
    if (const auto e = grid::gatherSheet(model, stationDefaultsSheet(), d)) return {false, e->Message, e->Row};
    // A media without sub-media shows none; while the media is the one
    // stored, the sub-media stored with it stays as it is.
    if (!subMediaList(d.MediaType) && d.MediaType == data.MediaType) d.SubMediaType = data.SubMediaType;
    data = std::move(d);
    return {true, {}};
}

// Renders each row's shown text through a throwaway grid model, so the texts match what the editor
// grid would display. The text form of gatherStationInfo reads them back.
StationInfoTexts stationInfoTexts(const TStationData& d, const TLaboratories& contractors)
{
    grid::GridModel model;
    grid::setupSheet(model, stationInfoSheet());
    fillStationInfo(model, d, contractors);
    StationInfoTexts t;
    for (int r = 0; r < kStationInfoRows; ++r) t[size_t(r)] = model.text(r, grid::kSheetValueColumn);
    return t;
}

StationGatherResult gatherStationInfo(const StationInfoTexts& t, const TLaboratories& contractors,
                                      TStationData& data)
{
    grid::GridModel model;
    grid::setupSheet(model, stationInfoSheet());
    // Filling from data first gives the contractor row its items and current ID before the texts
    // are set over it.
    fillStationInfo(model, data, contractors);  // the stored contractor, while its name is kept
    // On the first text the model refuses, it returns failure with that row's caption, minus its
    // colon, and the row index. Otherwise it gathers from the model as the grid editor does.
    for (int r = 0; r < kStationInfoRows; ++r)
        if (!model.setText(r, grid::kSheetValueColumn, t[size_t(r)]))
            return {false, "'" + t[size_t(r)] + "' is not a valid date (" + QString(kStationInfoHeaders[size_t(r)]).chopped(1) + ").", r};
    return gatherStationInfo(model, data);
}

std::optional<double> readCoordinate(const QString& text) { return readNumber(text); }

// Shows four decimals, and an absent value shows as an empty text.
QString coordinateText(std::optional<double> value) { return value ? fixedText(*value, 4) : QString(); }

std::optional<double> coordinateOfEdit(const QString& text, std::optional<double> stored)
{
    // When the edit still shows exactly the stored value's text, the stored value is returned, so
    // precision beyond four decimals survives an untouched edit. For example, a stored 12.345678
    // shown with four decimals comes back as 12.345678, not as the rounded text.
    if (stored && text == coordinateText(stored)) return stored;
    return readCoordinate(text);
}

CoordinateEdit storedCoordinateOfEdit(const QString& text, std::optional<double> stored)
{
    // A station stored without the coordinate keeps none while the edit stays empty.
    if (!stored && text.trimmed().isEmpty()) return {true, std::nullopt};
    const std::optional<double> v = coordinateOfEdit(text, stored);
    // The flag is true when a value was read. It is false when the text does not read as a
    // coordinate.
    return {v.has_value(), v};
}

QString newStationID(int personnelID, const StationList& stations) { return stations.NewStationID(personnelID); }

// Copies the station fields that seed a new sample taken at this station.
StationSampleDefaults sampleDefaultsFromStation(const SAMPLESPACE::TStationData& d, const TLaboratories& labs)
{
    StationSampleDefaults s;
    s.StationID = d.StationID;
    s.XCoord = d.XCoord;
    s.YCoord = d.YCoord;
    s.PermitRequired = d.PermitRequired;
    // A stored elevation of 0 with no units is treated as unset. For example, 0 with empty
    // ElevUnits is not handed on, while 0 with units given is.
    if (d.Elevation && (*d.Elevation != 0 || !d.ElevUnits.isEmpty())) s.Elevation = *d.Elevation;
    s.ElevUnits = d.ElevUnits;
    s.MediaType = d.MediaType;
    s.SubMediaType = d.SubMediaType;
    s.Methodology = d.Methodology;
    s.Variances = d.Variances;
    s.CaptureMethod = d.CaptureMethod;
    // LabIndex becomes the position of the first laboratory whose CompanyID equals a nonzero
    // LabID. Without a match, it keeps StationSampleDefaults' own default.
    for (size_t i = 0; i < labs.size(); ++i)
        if (d.LabID && *d.LabID != 0 && labs[i].CompanyID == *d.LabID) {
            s.LabIndex = int(i);
            break;
        }
    // Every person with a name is handed on, to either list; a row whose
    // name parts are all blank is no person.
    for (const SAMPLESPACE::SPersonnel& p : d.Personnel) {
        if (!namesPerson(p.FirstName, p.LastName)) continue;
        SPersonnel person;
        person.PersonnelID = p.ID;
        person.FirstName = p.FirstName;
        person.LastName = p.LastName;
        s.Personnel.push_back(person);
    }
    s.AccessRights = d.AccessRights;
    // Access-rights personnel follow the same rule: rows with no name part filled are dropped.
    std::erase_if(s.AccessRights.Personnel, [](const SAMPLESPACE::SPersonnel& p) { return !namesPerson(p.FirstName, p.LastName); });
    s.Requests = d.Parameters;
    return s;
}

// Keeps each USID once, in first-seen order, and only when the sample list finds it. Unknown USIDs
// are dropped.
std::vector<QString> listedSampleUSIDs(const SAMPLESPACE::TStationData& data, const SampleList& samples)
{
    std::vector<QString> out;
    for (const QString& usid : data.USIDs)
        if (samples.FindSample(usid) && std::find(out.begin(), out.end(), usid) == out.end()) out.push_back(usid);
    return out;
}

// Lists the USIDs of found samples whose access for this user and level is anything but Open.
// USIDs the list cannot find are skipped, not counted as closed.
std::vector<QString> closedSampleUSIDs(const std::vector<QString>& usids, const SampleList& samples, int personnelID,
                                       int accessLevel)
{
    std::vector<QString> closed;
    for (const QString& usid : usids)
        if (const std::shared_ptr<Sample> s = samples.FindSample(usid))
            if (sampleAccess(*s, personnelID, accessLevel) != RecordAccess::Open) closed.push_back(usid);
    return closed;
}

// Tasks are looked up by the decimal text of their schedule ID. IDs not found are skipped, as with
// samples.
std::vector<std::int64_t> closedScheduleIDs(const std::vector<std::int64_t>& ids, const TaskList& tasks, int personnelID,
                                   int accessLevel)
{
    std::vector<std::int64_t> closed;
    for (std::int64_t id : ids)
        if (const std::shared_ptr<Task> t = tasks.FindTask(QString::number(id)))
            if (taskAccess(*t, personnelID, accessLevel) != RecordAccess::Open) closed.push_back(id);
    return closed;
}

// Refuses empty and duplicate USIDs. A true result means the list changed, and relistSample relies
// on that to decide whether to write the station's data back.
bool addUSID(std::vector<QString>& usids, const QString& usid)
{
    if (usid.isEmpty() || std::find(usids.begin(), usids.end(), usid) != usids.end()) return false;
    usids.push_back(usid);
    return true;
}

// Removes only the first occurrence and reports whether one was found.
bool removeUSID(std::vector<QString>& usids, const QString& usid)
{
    const auto it = std::find(usids.begin(), usids.end(), usid);
    if (it == usids.end()) return false;
    usids.erase(it);
    return true;
}

LinkQuestion linkQuestion(const QString& sampleStationID, const QString& stationID)
{
    // An empty station ID or "0" means the sample belongs to no station, so there is nothing to
    // move from. The same station also asks nothing.
    if (sampleStationID.isEmpty() || sampleStationID == "0" || sampleStationID == stationID) return LinkQuestion::None;
    return LinkQuestion::MoveFromOtherStation;
}

QString stationMailBody(const QString& projectID, const SAMPLESPACE::TStationData& data)
{
    QString b = "The following station has been collected and is attached to this email:\n";
    b += "\n   Project ID: " + projectID;
    b += "\n   Station Name: " + data.Name;
    b += "\n   Station Type: " + data.Type;
    // A station with no DateCreated passes day 0 to storedDateText.
    b += "\n   Date Created: " + storedDateText(data.DateCreated.value_or(0));
    b += "\n\n\nThis message contains confidential information intended for a specific individual and purpose. ";
    b += "If you are not the intended recipient, you should delete this message and are hereby notified that any "
         "disclosure, ";
    b += "copying, or distribution of this message, or the taking of any action based on it, is strictly prohibited.";
    return b;
}

const SCompanies* selectedLaboratory(const TLaboratories& laboratories, int labIndex)
{
    // Any index outside the list, including -1 for no selection, gives nullptr.
    if (labIndex < 0 || labIndex >= static_cast<int>(laboratories.size()))
        return nullptr;
    return &laboratories[static_cast<std::size_t>(labIndex)];
}

QStringList stationPeople(const std::vector<StationPersonRow>& people)
{
    QStringList names;
    // Names come from personName. People whose name renders empty are left out.
    for (const auto& p : people)
        if (const QString name = personName(p.FirstName, p.LastName); !name.isEmpty()) names << name;
    return names;
}

StationDocumentInput stationDocumentInput(const QString& stationName, const QString& mediaText,
                                          const QString& subMediaText,
                                          const std::vector<StationPersonRow>& people,
                                          const QStringList& sampleNumbers, bool samplesEnabled,
                                          const TLaboratories& laboratories, int labIndex)
{
    StationDocumentInput in;
    in.MediaText = mediaText;
    in.SubMediaText = subMediaText;
    in.Personnel = stationPeople(people);
    in.StationNames = {stationName};
    // Existing sample numbers are passed on only when samples are enabled. addExistingSampleMedia
    // then adds one entry per number to each parallel list.
    if (samplesEnabled)
        in.ExistingSamples = sampleNumbers;
    if (const SCompanies* lab = selectedLaboratory(laboratories, labIndex)) {
        in.LabID = lab->CompanyID;
        in.LabName = lab->CompanyName;
    }
    return in;
}

QStringList projectSampleNames(SampleList& samples)
{
    // Loads the list on first use, so this call can read the database.
    if (!samples.IsLoaded()) samples.Load();
    QStringList out;
    for (int i = 0; i < samples.GetCount(); ++i)
        if (const std::shared_ptr<Sample> s = samples.GetSample(i)) out << s->GetSampleNumber();
    return out;
}

void addExistingSampleMedia(StationDocumentInput& in, const QStringList& usids, SampleList* samples,
                            LabResultList* analyses)
{
    // Every pass appends exactly one entry to each Existing* list, so they stay parallel with
    // ExistingSamples even when a sample is missing or its details fail to load.
    if (in.ExistingSamples.isEmpty()) return;
    for (qsizetype i = 0; i < in.ExistingSamples.size(); ++i) {
        // The i-th USID is paired with the i-th sample number, so usids must be in the same order.
        // Missing samples or USIDs give blank entries.
        const std::shared_ptr<Sample> s = samples && i < usids.size() ? samples->FindSample(usids[i]) : nullptr;
        const QString medium = s ? s->GetMediaType() : QString();
        QString sub;
        std::vector<SAMPLESPACE::SLabResultID> requests;
        std::vector<StationPersonRow> people;
        if (s && (s->DetailsLoaded() || s->LoadDetails())) {
            const SAMPLESPACE::TSampleData d = s->GetData();
            // Only Fluid and Solid samples carry a sub-media, read from the fluid or solid part of
            // the sample data. Other media give a blank.
            if (medium == "Fluid" || medium == "Solid") sub = medium == "Fluid" ? d.SurfaceWater.FluidType : d.Solid.SolidType;
            requests = d.LabResultIDs;
            for (const SAMPLESPACE::SPersonnel& p : d.Description.Personnel) people.push_back({p.FirstName, p.LastName});
        }
        in.ExistingMedia << medium;
        in.ExistingSubMedia << sub;
        // A sample dated when it was collected carries its own date, and its
        // own time when one was given (a date at midnight has none).
        const bool dated = s && s->GetSampleDate() >= kFirstDateDay;
        in.ExistingDates << (dated ? documents::documentDateText(dateOfDayNumber(s->GetSampleDate())) : QString());
        in.ExistingTimes << (dated && hasTimeOfDay(s->GetSampleDate()) ? shownTimeText(s->GetSampleDate()) : QString());
        in.ExistingPersonnel.push_back(stationPeople(people));
        // The preservative that each request's analysis was given.
        QStringList preservatives;
        for (const SAMPLESPACE::SLabResultID& r : requests) {
            // A request without a lab sample ID, empty or "0", or one not found, still gets a
            // blank preservative, keeping preservatives aligned with requests.
            const LabResult* a = analyses && !r.LabSampleID.isEmpty() && r.LabSampleID != "0"
                                     ? analyses->FindLabResult(r.LabSampleID)
                                     : nullptr;
            preservatives << (a ? a->GetData().Preservative : QString());
        }
        in.ExistingPreservatives.push_back(preservatives);
        in.ExistingRequests.push_back(std::move(requests));
    }
}

StationSampleNaming readBackSampleNaming(const StationSampleNaming& old, bool includeExisting,
                                         bool addStationName, bool incrementAcross,
                                         const QString& samplesPerStationText, const QString& startText,
                                         const QString& prefix)
{
    // The starting number may run from 0, and the per-station count from 1, each up to its
    // document maximum.
    const std::optional<int> start = readWholeNumberIn(startText, 0, documents::kMaxStartingSampleNumber);
    const std::optional<int> samplesPerStation =
        readWholeNumberIn(samplesPerStationText, 1, documents::kMaxSamplesPerStation);
    // If either text fails to read in range, the old settings are returned whole, including the
    // flags and prefix just passed. For example, "0" samples per station keeps the old naming.
    if (!start || !samplesPerStation) return old;
    StationSampleNaming n;
    n.IncludeExistingSamples = includeExisting;
    n.AddStationName = addStationName;
    n.IncrementAcrossStations = incrementAcross;
    n.SamplesPerStation = *samplesPerStation;
    n.StartingSampleNumber = *start;
    n.SamplePrefix = prefix;
    return n;
}

}  // namespace tavo



namespace tavo {

// Mirrors a stored relink in memory only. It points the sample at its new station, drops the USID
// from the station it left and adds it to the one it joins. The database is not touched.
void relistSample(Project& project, const QString& usid, const QString& stationID, const QString& fromStationID)
{
    if (const std::shared_ptr<Sample> sample = project.Samples.FindSample(usid)) sample->SetStationID(stationID);
    const auto relist = [&](const QString& id, bool add) {
        // An empty ID or "0" is no station.
        if (id.isEmpty() || id == "0") return;
        // A station whose lists were never read reads the stored one later.
        const std::shared_ptr<Station> station = project.Stations.FindStation(id);
        if (!station || !station->DetailsLoaded()) return;
        SAMPLESPACE::TStationData d = station->GetData();
        // The station's data is written back only when the USID list actually changed.
        if (add ? addUSID(d.USIDs, usid) : removeUSID(d.USIDs, usid)) station->SetData(std::move(d));
    };
    if (linkQuestion(fromStationID, stationID) == LinkQuestion::MoveFromOtherStation) relist(fromStationID, false);
    relist(stationID, true);
}

namespace {

// The records a relink changes: the sample, the station it leaves and the
// one it joins.
void addRelinked(std::vector<GatedRecord>& changes, const QString& usid, const QString& stationID,
                 const QString& fromStationID)
{
    // The sample's record always goes first. Callers set the first record's AsRead (front(), or
    // changes[first]) on that basis.
    changes.push_back(gatedSample(usid));
    if (linkQuestion(fromStationID, stationID) == LinkQuestion::MoveFromOtherStation)
        changes.push_back(gatedStation(fromStationID));
    if (!stationID.isEmpty() && stationID != "0") changes.push_back(gatedStation(stationID));
}

}  // namespace

// Moves one sample to another station in a single gated transaction, then mirrors the move in
// memory. It returns false when the sample is not in the project's list, the gate refuses, the
// stored relink fails or the database throws.
bool relinkSample(Project& project, db::Connection& c, const QString& usid, const QString& stationID,
                  const QString& fromStationID, const Writer& writer, const RecordStamp* sampleAsRead,
                  RecordStamp* stationAsRead)
{
    if (!project.Samples.FindSample(usid)) return false;
    // No editor's save: the link alone was not made (or not undone).
    FailureWords words(kLinkNotChanged, QStringLiteral("try again"));
    // The station the user saw the sample at. A stamp read when the sample was picked takes
    // precedence over the passed fromStationID.
    const QString from = sampleAsRead ? sampleAsRead->StationID : fromStationID;
    try {
        db::Transaction tx(c);
        // The sample as the user was shown it: what was read of it when it
        // was picked, or as stored now at the station the user was shown.
        RecordStamp shown = sampleAsRead ? *sampleAsRead : readRecordStamp(c, GatedKind::Sample, usid);
        // Without a picked stamp, the stamp stored now is used, but its StationID is set to the
        // station the user was shown. A sample moved elsewhere since then is therefore judged as
        // changed.
        if (!sampleAsRead) shown.StationID = from;
        std::vector<GatedRecord> changes;
        addRelinked(changes, usid, stationID, from);
        changes.front().AsRead = &shown;
        // The editor's own station, judged on what it read.
        if (stationAsRead)
            for (GatedRecord& r : changes)
                if (r.Kind == GatedKind::Station && r.Key == stationAsRead->Key) r.AsRead = stationAsRead;
        const std::optional<WriteAdmission> admitted = WriteGate::admit(tx, writer, &c, nullptr, changes);
        if (!admitted) return false;
        if (!relinkStoredSample(*admitted, c, project.Header.ProjectID, usid, stationID, from)) return false;
        // The restamp is taken inside the transaction but applied only after commit, so a
        // rolled-back write leaves the stamps as they were.
        const WriteAdmission::Restamp followed = admitted->restamp({stationAsRead});
        tx.commit();
        followed.apply();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveSample()", e);
        return false;
    }
    // Reached only after a commit, so memory never shows a link the database lacks.
    relistSample(project, usid, stationID, from);
    return true;
}

// Only the first add per USID counts. Later adds are ignored, so the earlier station stays the one
// the sample had before it was first picked, and only that first read stamp is kept.
void LinksWhileNew::add(const QString& usid, const QString& earlier, std::optional<RecordStamp> read)
{
    for (const auto& e : Earlier)
        if (e.first == usid) return;
    Earlier.emplace_back(usid, earlier);
    if (read) AsRead.push_back(std::move(*read));
}

// Drops both the earlier station and the read stamp for the USID, so a later add starts afresh.
void LinksWhileNew::forget(const QString& usid)
{
    std::erase_if(Earlier, [&](const auto& e) { return e.first == usid; });
    std::erase_if(AsRead, [&](const RecordStamp& s) { return s.Key == usid; });
}

// Returns a pointer into AsRead, or nullptr when no stamp was kept for the USID.
const RecordStamp* LinksWhileNew::asRead(const QString& usid) const
{
    for (const RecordStamp& s : AsRead)
        if (s.Key == usid) return &s;
    return nullptr;
}

bool storeLinksOfNewStation(const WriteAdmission& admission, db::Connection& c, const QString& projectID,
                            const QString& stationID, const std::vector<QString>& listed, const LinksWhileNew& links)
{
    // Only samples the station still lists are relinked. Ones picked and then removed are left
    // alone. The first failing relink stops the loop and fails the save.
    for (const auto& [usid, earlier] : links.Earlier)
        if (std::find(listed.begin(), listed.end(), usid) != listed.end() &&
            !relinkStoredSample(admission, c, projectID, usid, stationID, earlier))
            return false;
    return true;
}

// Saves a new station, its sample links and its entry in the schedule's task in one joint
// transaction over the main and project databases. It returns whether everything was committed.
bool storeNewStation(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                     const QString& projectID, Station& station, const LinksWhileNew& links, std::int64_t scheduleID,
                     const Writer& writer, std::optional<RecordStamp>* asRead, RecordStamp* taskAsRead)
{
    const SAMPLESPACE::TStationData d = station.GetData();
    // The task is touched only for a nonzero schedule ID that the station actually lists.
    const bool listsTask =
        scheduleID != 0 && std::find(d.ScheduleIDs.begin(), d.ScheduleIDs.end(), scheduleID) != d.ScheduleIDs.end();
    std::optional<TaskListEdit> task;
    bool stored = false;
    try {
        db::JointTransaction whole(mainDatabase, {&projectDatabase});
        std::vector<GatedRecord> changes{gatedStation(d.StationID)};
        // Each linked sample as it was when it was picked: one moved or
        // changed since is refused with the words that name it.
        std::vector<RecordStamp> shown;
        // changes keep pointers into shown, so shown must never reallocate. Each entry of Earlier
        // pushes at most one stamp, so this reserve covers every push.
        shown.reserve(links.Earlier.size());
        for (const auto& [usid, earlier] : links.Earlier)
            if (std::find(d.USIDs.begin(), d.USIDs.end(), usid) != d.USIDs.end()) {
                const std::size_t first = changes.size();
                addRelinked(changes, usid, d.StationID, earlier);
                if (const RecordStamp* read = links.asRead(usid)) shown.push_back(*read);
                else {
                    // With no stamp kept from the pick, the stored stamp is read now and given the
                    // earlier station. The gate then refuses a sample that moved since it was
                    // picked.
                    shown.push_back(readRecordStamp(projectDatabase, GatedKind::Sample, usid));
                    shown.back().StationID = earlier;
                }
                changes[first].AsRead = &shown.back();
            }
        if (listsTask)
            changes.push_back(taskAsRead && taskAsRead->Key == QString::number(scheduleID) ? gatedAsRead(*taskAsRead)
                                                                                       : gatedTask(scheduleID));
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(whole, writer, &projectDatabase, &mainDatabase, changes);
        // The && chain stops at the first refusal or failed write, leaving stored false and the
        // transaction uncommitted.
        stored = admitted && station.Save(*admitted) &&
                 storeLinksOfNewStation(*admitted, projectDatabase, projectID, d.StationID, d.USIDs, links);
        if (stored && listsTask) {
            // The task edit is made under the same admission. keep() is reached only when
            // everything stored, after the commit.
            task.emplace(*admitted, tasks, scheduleID);
            stored = task->add(taskEntryOf(station));
        }
        if (stored) {
            std::optional<RecordStamp> fresh;
            // The station's new stamp is read inside the transaction but handed to the caller only
            // after commit and restamp.
            if (asRead) fresh = readRecordStamp(projectDatabase, GatedKind::Station, d.StationID);
            const WriteAdmission::Restamp followed = admitted->restamp({listsTask ? taskAsRead : nullptr});
            whole.commit();
            followed.apply();
            if (asRead) *asRead = std::move(fresh);
        }
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveStation()", e);
        stored = false;
    }
    if (stored && task) task->keep();
    return stored;
}

// A new sample joins from no station ("0"). It is then listed in the task, and that step runs only
// if the relink succeeded.
bool linkNewSampleOfStation(const WriteAdmission& admission, db::Connection& projectDatabase,
                            const QString& projectID, TaskList* tasks, const QString& stationID, std::int64_t scheduleID,
                            const Sample& made)
{
    return relinkStoredSample(admission, projectDatabase, projectID, made.GetUSID(), stationID, "0") &&
           listNewSampleOfTask(admission, tasks, scheduleID, made);
}

// Mirrors the committed links in memory for samples still listed. It then clears Earlier, but
// AsRead keeps its stamps.
void showLinksOfNewStation(Project& project, const QString& stationID, const std::vector<QString>& listed,
                           LinksWhileNew& links)
{
    for (const auto& [usid, earlier] : links.Earlier)
        if (std::find(listed.begin(), listed.end(), usid) != listed.end())
            relistSample(project, usid, stationID, earlier);
    links.Earlier.clear();
}

}  // namespace tavo

namespace tavo {

QString stationColumnCaption(const QString& column)
{
    // Maps stored column and table names to the captions used when telling the user about clashes.
    // Any name not listed is returned as it is.
    static const std::vector<std::pair<const char*, const char*>> captions = {
        {"Name", "Station Name"},
        {"XCoord", "X Coordinate"},
        {"YCoord", "Y Coordinate"},
        {"PermitRequired", "Required for Permit"},
        {"Type", "Station Type"},
        {"DateCreated", "Date Created"},
        {"ElevUnits", "Elevation units"},
        {"ElevMethod", "Elevation Method"},
        {"ElevDatum", "Elevation Datum"},
        {"AltXCoord", "Alternate X-Coordinate"},
        {"AltYCoord", "Alternate Y-Coordinate"},
        {"AltCoordType", "Alternate coordinate units"},
        {"SurveyMethod", "Survey Method"},
        {"HorzAccuracy", "Survey Accuracy"},
        {"HorzAccuracyUnits", "Survey Accuracy units"},
        {"HorzDatum", "Survey Datum"},
        {"DataSource", "Data Source"},
        {"SourceScale", "Source Scale"},
        {"ReferencePoint", "Reference Point"},
        {"WithinBoundary", "Within Site Boundary"},
        {"Construction", "Station Construction"},
        {"Decommissioning", "Station Decommissioning"},
        {"ContractorID", "Contractor"},
        {"MediaType", "Media/Matrix Type"},
        {"SubMediaType", "Sub-media Type"},
        {"CaptureMethod", "Collection Method"},
        {"LabID", "Laboratory"},
        {"LabName", "Laboratory"},
        {"UWID", "Associated Boring/Well"},
        {"BoreholeName", "Associated Boring/Well"},
        {"Uploaded", "Station Uploaded"},
        {"DateUploaded", "Date Uploaded"},
        {"AllDayEvent", "All Day"},
        {"SampleDate", "Sample Date"},
        {"TA_StationPersonnel", "Personnel"},
        {"TA_StationParameters", "Lab Analyses"},
        {"TA_StationEquipment", "Equipment"},
        {"TA_StationUSIDs", "Samples"},
        {"TA_StationScheduleIDs", "Tasks"},
        {"TA_StationAccessRights", "Access Rights"},
        {"TA_StationAccessPersonnel", "Access Rights' personnel"},
    };
    for (const auto& [name, caption] : captions)
        if (column == QLatin1String(name)) return QString::fromLatin1(caption);
    return column;
}

StationWrite stationEditParts(const SAMPLESPACE::TStationData& edited, const RecordStamp* asRead,
                              const SAMPLESPACE::TStationData& loaded)
{
    // The lists of samples and tasks are the links' own writes; the rights
    // are written only when the user changed who may open the station.
    StationWrite parts;
    // An edit never writes the sample or task lists.
    parts.USIDs = false;
    parts.ScheduleIDs = false;
    parts.Rights = rightsChangedByUser(edited.AccessRights, asRead, loaded.AccessRights);
    return parts;
}

bool stationEditChanged(const SAMPLESPACE::TStationData& dataAsRead, const SAMPLESPACE::TStationData& edited,
                        const RecordStamp* asRead)
{
    // Compares with the same parts a save would write, so "changed" here agrees with what
    // storeStationEdit would store.
    return stationEditChanges(dataAsRead, edited, stationEditParts(edited, asRead, dataAsRead));
}

// Stores an edited station, renaming it in the task lists when its name changed. On any failure
// the station object returns to its data from before the call, and clashes with another writer are
// told to the user.
bool storeStationEdit(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                      const QString& projectID, Station& station, SAMPLESPACE::TStationData changed,
                      const Writer& writer, RecordStamp* asRead, const SAMPLESPACE::TStationData* dataAsRead)
{
    const SAMPLESPACE::TStationData before = station.GetData();
    const SAMPLESPACE::TStationData& read = dataAsRead ? *dataAsRead : before;
    // A rename is judged against what the editor read, not the object's current data.
    const bool renamed = read.Name != changed.Name;
    const QString id = changed.StationID, name = changed.Name;
    // What the editor read is of this station only.
    if (asRead && (asRead->Kind != GatedKind::Station || asRead->Key != id)) asRead = nullptr;
    // What the user changed, judged against what the editor read (else the
    // station's object).
    const StationWrite parts = stationEditParts(changed, asRead, read);
    // The object keeps the links as stored.
    changed.USIDs = before.USIDs;
    changed.ScheduleIDs = before.ScheduleIDs;
    // Nothing changed: nothing is written, and nothing is asked.
    if (dataAsRead && !stationEditChanges(*dataAsRead, changed, parts)) {
        station.SetData(std::move(changed));
        return true;
    }
    // The rows are written over what the editor read, the links excepted.
    SAMPLESPACE::TStationData over = read;
    over.USIDs = before.USIDs;
    over.ScheduleIDs = before.ScheduleIDs;
    // The object takes the edit before the write. Every failure path below restores before.
    station.SetData(std::move(changed));
    bool saved = false;
    std::optional<WriteAdmission::Restamp> followed;
    std::vector<db::Clash> clashes;
    try {
        std::vector<db::Connection*> projectSide{&projectDatabase};
        // A rename also writes the main database's task lists, so the transaction is led by the
        // main database with the project database joined. Otherwise only the project database
        // takes part.
        db::JointTransaction tx(renamed ? mainDatabase : projectDatabase,
                                renamed ? projectSide : std::vector<db::Connection*>{});
        // The renamed station's own name in the tasks' lists is part of
        // its write: only the station is asked.
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, writer, &projectDatabase, renamed ? &mainDatabase : nullptr,
                             {asRead ? gatedAsReadButLists(*asRead) : gatedStation(id)});
        // With dataAsRead, only the edited parts are written over what the editor read. Without
        // it, nullptr is passed.
        saved = admitted && station.Save(*admitted, parts, dataAsRead ? &over : nullptr);
        if (saved && renamed) renameListedRecord(*admitted, mainDatabase, projectID, true, id, name);
        if (saved) {
            // The restamp is taken before commit and applied only once the save succeeded.
            followed.emplace(admitted->restamp({asRead}));
            tx.commit();
        }
    } catch (const db::ChangedMeanwhileError& e) {
        // Clashes are kept so they can be told after the transaction has ended.
        clashes = e.clashes();
        saved = false;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveStation()", e);
        saved = false;
    }
    if (!saved) {
        station.SetData(before);
        // Told once the transaction ended, naming what the user changed that
        // another writer changed too.
        if (!clashes.empty())
            tellChangedMeanwhile(projectDatabase, GatedKind::Station, id, read.Name.isEmpty() ? id : read.Name, writer,
                                 std::move(clashes), [](const QString& table, const QString& column) {
                                     return stationColumnCaption(column.isEmpty() ? table : column);
                                 });
        return false;
    }
    if (followed) followed->apply();
    // The in-memory task lists take the new name only after a successful save.
    if (renamed) renameListedInTasks(tasks, projectID, true, id, name);
    return true;
}

}  // namespace tavo
