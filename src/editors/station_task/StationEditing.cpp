#include "editors/station_task/StationEditing.h"

#include "data/AccessRule.h"
#include "data/Project.h"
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

#include <algorithm>

namespace tavo {

QString proposedAnalysisSequence(const std::vector<SAMPLESPACE::STaskParameter>& listed)
{
    const bool onlyAnEmptyRow = listed.size() == 1 && listed.front() == SAMPLESPACE::STaskParameter{};
    return QString::number(onlyAnEmptyRow ? 1 : int(listed.size()) + 1);
}

int newStationLabID(const TLaboratories& laboratories, int defaultLabID)
{
    if (laboratories.empty()) return 0;
    const int i = lastCompanyWithID(laboratories, defaultLabID);
    return laboratories[size_t(std::max(i, 0))].CompanyID;
}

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

StationRow choice(const char* caption, QString TStationData::*member, const char* lookup)
{
    return {.Caption = caption, .Kind = SheetKind::Choice, .Value = member, .Lookup = lookup};
}

// The media that have sub-media, and the list each takes them from.
const char* subMediaList(const QString& media)
{
    if (media == "Fluid") return "SampleFluidTypes";
    if (media == "Solid") return "SampleSolidTypes";
    if (media == "Other") return "SampleOtherTypes";
    return nullptr;
}

}  // namespace

const grid::SheetRows<TStationData>& stationInfoSheet()
{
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
    static const QStringList media = {"Air",  "Biological", "Fluid", "Groundwater", "Other",
                                      "Rock", "Soil",       "Solid", "Surface water"};
    return media;
}

const grid::SheetRows<TStationData>& stationDefaultsSheet()
{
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

std::optional<QStringList> stationSubMediaChoices(const TAVOLists& lists, const QString& media)
{
    const char* list = subMediaList(media);
    if (!list) return std::nullopt;
    return media::lookupItems(lists, list);
}

QString stationNumberText(double value) { return shownNumberText(value); }

void fillStationInfo(grid::GridModel& model, const TStationData& d, const TLaboratories& contractors)
{
    grid::fillSheet(model, stationInfoSheet(), d);
    // Contractors may share a name: each choice carries its company's ID.
    grid::CellEditor choices{grid::CellKind::Combo, {}};
    for (const SCompanies& c : contractors) {
        choices.Items << c.CompanyName;
        choices.ItemData << c.CompanyID;
    }
    model.setCellEditor(kInfoContractor, grid::kSheetValueColumn, choices);
    model.setChoice(kInfoContractor, grid::kSheetValueColumn, d.ContractorID);
}

void fillStationDefaults(grid::GridModel& model, const TStationData& d)
{
    grid::fillSheet(model, stationDefaultsSheet(), d);
    if (!subMediaList(d.MediaType)) model.setText(kDefaultSubMedia, grid::kSheetValueColumn, QString());
}

StationGatherResult gatherStationInfo(const grid::GridModel& model, TStationData& data)
{
    TStationData d = data;
    if (const auto e = grid::gatherSheet(model, stationInfoSheet(), d)) return {false, e->Message, e->Row};
    const QVariant contractor = model.choice(kInfoContractor, grid::kSheetValueColumn);
    d.ContractorID = contractor.isNull() ? 0 : contractor.toInt();
    data = std::move(d);
    return {true, {}};
}

StationGatherResult gatherStationDefaults(const grid::GridModel& model, TStationData& data)
{
    TStationData d = data;
    if (const auto e = grid::gatherSheet(model, stationDefaultsSheet(), d)) return {false, e->Message, e->Row};
    data = std::move(d);
    return {true, {}};
}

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
    fillStationInfo(model, data, contractors);  // the stored contractor, while its name is kept
    for (int r = 0; r < kStationInfoRows; ++r)
        if (!model.setText(r, grid::kSheetValueColumn, t[size_t(r)]))
            return {false, "'" + t[size_t(r)] + "' is not a valid date (" + QString(kStationInfoHeaders[size_t(r)]).chopped(1) + ").", r};
    return gatherStationInfo(model, data);
}

std::optional<double> readCoordinate(const QString& text) { return readNumber(text); }

QString coordinateText(double value) { return fixedText(value, 4); }

std::optional<double> coordinateOfEdit(const QString& text, double stored)
{
    if (text == coordinateText(stored)) return stored;
    return readCoordinate(text);
}

QString newStationID(int personnelID, const StationList& stations) { return stations.NewStationID(personnelID); }

StationSampleDefaults sampleDefaultsFromStation(const SAMPLESPACE::TStationData& d, const TLaboratories& labs)
{
    StationSampleDefaults s;
    s.StationID = d.StationID;
    s.XCoord = d.XCoord;
    s.YCoord = d.YCoord;
    s.PermitRequired = d.PermitRequired.value_or(false);
    if (d.Elevation && (*d.Elevation != 0 || !d.ElevUnits.isEmpty())) s.Elevation = *d.Elevation;
    s.ElevUnits = d.ElevUnits;
    s.MediaType = d.MediaType;
    s.SubMediaType = d.SubMediaType;
    s.Methodology = d.Methodology;
    s.Variances = d.Variances;
    s.CaptureMethod = d.CaptureMethod;
    for (size_t i = 0; i < labs.size(); ++i)
        if (d.LabID != 0 && labs[i].CompanyID == d.LabID) {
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
    std::erase_if(s.AccessRights.Personnel, [](const SAMPLESPACE::SPersonnel& p) { return !namesPerson(p.FirstName, p.LastName); });
    s.Requests = d.Parameters;
    return s;
}

std::vector<QString> listedSampleUSIDs(const SAMPLESPACE::TStationData& data, const SampleList& samples)
{
    std::vector<QString> out;
    for (const QString& usid : data.USIDs)
        if (samples.FindSample(usid) && std::find(out.begin(), out.end(), usid) == out.end()) out.push_back(usid);
    return out;
}

std::vector<QString> closedSampleUSIDs(const std::vector<QString>& usids, const SampleList& samples, int personnelID,
                                       int accessLevel)
{
    std::vector<QString> closed;
    for (const QString& usid : usids)
        if (const std::shared_ptr<Sample> s = samples.FindSample(usid))
            if (sampleAccess(*s, personnelID, accessLevel) != RecordAccess::Open) closed.push_back(usid);
    return closed;
}

std::vector<int> closedScheduleIDs(const std::vector<int>& ids, const TaskList& tasks, int personnelID,
                                   int accessLevel)
{
    std::vector<int> closed;
    for (int id : ids)
        if (const std::shared_ptr<Task> t = tasks.FindTask(QString::number(id)))
            if (taskAccess(*t, personnelID, accessLevel) != RecordAccess::Open) closed.push_back(id);
    return closed;
}

bool addUSID(std::vector<QString>& usids, const QString& usid)
{
    if (usid.isEmpty() || std::find(usids.begin(), usids.end(), usid) != usids.end()) return false;
    usids.push_back(usid);
    return true;
}

bool removeUSID(std::vector<QString>& usids, const QString& usid)
{
    const auto it = std::find(usids.begin(), usids.end(), usid);
    if (it == usids.end()) return false;
    usids.erase(it);
    return true;
}

LinkQuestion linkQuestion(const QString& sampleStationID, const QString& stationID)
{
    if (sampleStationID.isEmpty() || sampleStationID == "0" || sampleStationID == stationID) return LinkQuestion::None;
    return LinkQuestion::MoveFromOtherStation;
}

QString stationMailBody(const QString& projectID, const SAMPLESPACE::TStationData& data)
{
    QString b = "The following station has been collected and is attached to this email:\n";
    b += "\n   Project ID: " + projectID;
    b += "\n   Station Name: " + data.Name;
    b += "\n   Station Type: " + data.Type;
    b += "\n   Date Created: " + shortDateText(data.DateCreated);
    b += "\n\n\nThis message contains confidential information intended for a specific individual and purpose. ";
    b += "If you are not the intended recipient, you should delete this message and are hereby notified that any "
         "disclosure, ";
    b += "copying, or distribution of this message, or the taking of any action based on it, is strictly prohibited.";
    return b;
}

const SCompanies* selectedLaboratory(const TLaboratories& laboratories, int labIndex)
{
    if (labIndex < 0 || labIndex >= static_cast<int>(laboratories.size()))
        return nullptr;
    return &laboratories[static_cast<std::size_t>(labIndex)];
}

QString stationPersonnelText(const std::vector<StationPersonRow>& people)
{
    QStringList names;
    for (const auto& p : people)
        if (const QString name = personName(p.FirstName, p.LastName); !name.isEmpty()) names << name;
    return names.join(", ");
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
    in.PersonnelText = stationPersonnelText(people);
    in.StationNames = {stationName};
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
    if (!samples.IsLoaded()) samples.Load();
    QStringList out;
    for (int i = 0; i < samples.GetCount(); ++i)
        if (const std::shared_ptr<Sample> s = samples.GetSample(i)) out << s->GetSampleNumber();
    return out;
}

void addExistingSampleMedia(StationDocumentInput& in, const QStringList& usids, SampleList* samples)
{
    if (in.ExistingSamples.isEmpty()) return;
    for (qsizetype i = 0; i < in.ExistingSamples.size(); ++i) {
        const std::shared_ptr<Sample> s = samples && i < usids.size() ? samples->FindSample(usids[i]) : nullptr;
        const QString medium = s ? s->GetMediaType() : QString();
        QString sub;
        std::vector<SAMPLESPACE::SLabResultID> requests;
        std::vector<StationPersonRow> people;
        if (s && (s->DetailsLoaded() || s->LoadDetails())) {
            const SAMPLESPACE::TSampleData d = s->GetData();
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
        in.ExistingPersonnel << stationPersonnelText(people);
        in.ExistingRequests.push_back(std::move(requests));
    }
}

StationSampleNaming readBackSampleNaming(const StationSampleNaming& old, bool includeExisting,
                                         bool addStationName, bool incrementAcross,
                                         const QString& samplesPerStationText, const QString& startText,
                                         const QString& prefix)
{
    const std::optional<int> start = readWholeNumberIn(startText, 0, documents::kMaxStartingSampleNumber);
    const std::optional<int> samplesPerStation =
        readWholeNumberIn(samplesPerStationText, 1, documents::kMaxSamplesPerStation);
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

bool relinkStoredSample(db::Connection& c, const QString& projectID, const QString& usid, const QString& stationID,
                        const QString& fromStationID)
{
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] {
        c.execute("UPDATE \"TA_Sample\" SET \"StationID\" = ?1 WHERE \"USID\" = ?2", {stationID, usid});
    }}};
    if (linkQuestion(fromStationID, stationID) == LinkQuestion::MoveFromOtherStation)
        steps.push_back({"SaveStationUSIDs()", [&] {
            c.execute("DELETE FROM \"TA_StationUSIDs\" WHERE \"StationID\" = ?1 AND \"USID\" = ?2", {fromStationID, usid});
        }});
    if (!stationID.isEmpty() && stationID != "0")
        steps.push_back({"SaveStationUSIDs()", [&] {
            const auto listed = c.scalar(
                "SELECT count(*) FROM \"TA_StationUSIDs\" WHERE \"StationID\" = ?1 AND \"USID\" = ?2", {stationID, usid});
            if (listed && std::get<std::int64_t>(*listed) > 0) return;
            c.execute("INSERT INTO \"TA_StationUSIDs\" (\"ProjectID\", \"StationID\", \"USID\") VALUES (?1, ?2, ?3)",
                      {projectID, stationID, usid});
        }});
    return store::runSaveChain(c, steps);
}

void relistSample(Project& project, const QString& usid, const QString& stationID, const QString& fromStationID)
{
    if (const std::shared_ptr<Sample> sample = project.Samples.FindSample(usid)) sample->SetStationID(stationID);
    const auto relist = [&](const QString& id, bool add) {
        if (id.isEmpty() || id == "0") return;
        // A station whose lists were never read reads the stored one later.
        const std::shared_ptr<Station> station = project.Stations.FindStation(id);
        if (!station || !station->DetailsLoaded()) return;
        SAMPLESPACE::TStationData d = station->GetData();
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
    changes.push_back(gatedSample(usid));
    if (linkQuestion(fromStationID, stationID) == LinkQuestion::MoveFromOtherStation)
        changes.push_back(gatedStation(fromStationID));
    if (!stationID.isEmpty() && stationID != "0") changes.push_back(gatedStation(stationID));
}

}  // namespace

bool relinkSample(Project& project, db::Connection& c, const QString& usid, const QString& stationID,
                  const QString& fromStationID, const Writer& writer)
{
    if (!project.Samples.FindSample(usid)) return false;
    try {
        db::Transaction tx(c);
        std::vector<GatedRecord> changes;
        addRelinked(changes, usid, stationID, fromStationID);
        if (!admitWrite(writer, &c, nullptr, changes)) return false;
        if (!relinkStoredSample(c, project.Header.ProjectID, usid, stationID, fromStationID)) return false;
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveSample()", e);
        return false;
    }
    relistSample(project, usid, stationID, fromStationID);
    return true;
}

void LinksWhileNew::add(const QString& usid, const QString& earlier)
{
    for (const auto& e : Earlier)
        if (e.first == usid) return;
    Earlier.emplace_back(usid, earlier);
}

void LinksWhileNew::forget(const QString& usid)
{
    std::erase_if(Earlier, [&](const auto& e) { return e.first == usid; });
}

bool storeLinksOfNewStation(db::Connection& c, const QString& projectID, const QString& stationID,
                            const std::vector<QString>& listed, const LinksWhileNew& links)
{
    for (const auto& [usid, earlier] : links.Earlier)
        if (std::find(listed.begin(), listed.end(), usid) != listed.end() &&
            !relinkStoredSample(c, projectID, usid, stationID, earlier))
            return false;
    return true;
}

bool storeNewStation(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                     const QString& projectID, Station& station, const LinksWhileNew& links, int scheduleID,
                     const Writer& writer)
{
    const SAMPLESPACE::TStationData d = station.GetData();
    const bool listsTask =
        scheduleID != 0 && std::find(d.ScheduleIDs.begin(), d.ScheduleIDs.end(), scheduleID) != d.ScheduleIDs.end();
    std::optional<TaskListEdit> task;
    bool stored = false;
    try {
        db::JointTransaction whole(mainDatabase, {&projectDatabase});
        std::vector<GatedRecord> changes{gatedStation(d.StationID)};
        for (const auto& [usid, earlier] : links.Earlier)
            if (std::find(d.USIDs.begin(), d.USIDs.end(), usid) != d.USIDs.end())
                addRelinked(changes, usid, d.StationID, earlier);
        if (listsTask) changes.push_back(gatedTask(scheduleID));
        stored = admitWrite(writer, &projectDatabase, &mainDatabase, changes) && station.Save() &&
                 storeLinksOfNewStation(projectDatabase, projectID, d.StationID, d.USIDs, links);
        if (stored && listsTask) {
            task.emplace(tasks, scheduleID);
            stored = task->add(taskEntryOf(station));
        }
        if (stored) whole.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveStation()", e);
        stored = false;
    }
    if (stored && task) task->keep();
    return stored;
}

bool linkNewSampleOfStation(db::Connection& projectDatabase, const QString& projectID, TaskList* tasks,
                            const QString& stationID, int scheduleID, const Sample& made)
{
    return relinkStoredSample(projectDatabase, projectID, made.GetUSID(), stationID, "0") &&
           listNewSampleOfTask(tasks, scheduleID, made);
}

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

bool storeStationEdit(db::Connection& projectDatabase, db::Connection& mainDatabase, TaskList* tasks,
                      const QString& projectID, Station& station, SAMPLESPACE::TStationData changed,
                      const Writer& writer)
{
    const SAMPLESPACE::TStationData before = station.GetData();
    const bool renamed = before.Name != changed.Name;
    const QString id = changed.StationID, name = changed.Name;
    station.SetData(std::move(changed));
    bool saved = false;
    try {
        std::vector<db::Connection*> projectSide{&projectDatabase};
        db::JointTransaction tx(renamed ? mainDatabase : projectDatabase,
                                renamed ? projectSide : std::vector<db::Connection*>{});
        // The renamed station's own name in the tasks' lists is part of
        // its write: only the station is asked.
        saved = admitWrite(writer, &projectDatabase, nullptr, {gatedStation(id)}) && station.Save();
        if (saved && renamed) renameListedRecord(mainDatabase, projectID, true, id, name);
        if (saved) tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveStation()", e);
        saved = false;
    }
    if (!saved) {
        station.SetData(before);
        return false;
    }
    if (renamed) renameListedInTasks(tasks, projectID, true, id, name);
    return true;
}

}  // namespace tavo
