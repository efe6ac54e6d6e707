#include "editors/sample/SampleSave.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/RightsChange.h"
#include "data/Sample.h"
#include "data/SampleTables.h"
#include "data/ChangedMeanwhileRefusal.h"
#include "data/Schedule.h"
#include "data/WriteGate.h"
#include "app/VeskMessage.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/MediaSheetRows.h"
#include "editors/sample/SampleEditing.h"
#include "platform/text/DayNumber.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

bool marksCollected(const SAMPLESPACE::TSampleData& data, bool collectedTicked)
{
    return !data.Collected.value_or(false) && collectedTicked && data.ScheduleID >= 1;
}

namespace {
// The caption of a column among rows that show the fields of a table.
template <class R, class F>
QString captionAmong(const grid::SheetRows<R>& rows, const db::FieldList<F>& fields, const QString& column)
{
    for (const db::Field<F>& f : fields)
        if (column == QLatin1String(f.column))
            return std::visit(
                [&](auto m) {
                    using T = std::remove_reference_t<decltype(std::declval<F&>().*m)>;
                    return grid::sheetCaptionOfMember(rows, static_cast<T R::*>(m));
                },
                f.member);
    return {};
}

template <class R>
QString mediaCaption(const store::MediaTable<R>& table, const grid::SheetRows<R>& rows, const QString& column)
{
    for (const auto& list : table.lists)
        if (column == QLatin1String(list.first)) return column == "Mineralogy" ? "Minerals" : "Secondary Elements";
    return captionAmong(rows, table.fields, column);
}
}  // namespace

QString sampleChangeCaption(const QString& table, const QString& column)
{
    // The Information tab and the header of the editor.
    static const std::pair<const char*, const char*> kSampleColumns[] = {
        {"SampleNumber", "Sample Number"},
        {"MediaType", "Media Type"},
        {"SampleType", "Sample Type"},
        {"Continuous", "Continuous"},
        {"PermitRequired", "Required for Permit"},
        {"XCoord", "X Coordinate"},
        {"YCoord", "Y Coordinate"},
        {"ElevUnits", "Elevation units"},
        {"CaptureMethod", "Collection Method"},
        {"SamplingResult", "Sampling Result"},
        {"SamplingCompanyID", "Sampling Company"},
        {"RiskSource", "Sources of Environmental Risk"},
        {"FieldComments", "Rurir Comments"},
        {"Additional", "Additional Comments"},
        {"NumberComposites", "Number of Composites"},
        {"SampleDate", "Sample Date"},
        {"EndDate", "End Date"},
        {"Uploaded", "Sample Uploaded"},
        {"DateUploaded", "Date Uploaded"},
        {"UWID", "Associated Boring/Well"},
        {"BoreholeName", "Associated Boring/Well"},
        {"StationID", "Station"},
        {"ScheduleID", "Task"},
        {"LabID", "Laboratory"},
        {"LabName", "Laboratory"},
    };
    static const std::pair<const char*, const char*> kTables[] = {
        {"TA_SampleLabResultID", "list of lab analyses"},
        {"TA_SampleDescriptors", "descriptors"},
        {"TA_SamplePhotos", "photos"},
        {"TA_SamplePersonnel", "sampling personnel"},
        {"TA_SampleAccessPersonnel", "personnel with access"},
        {"TA_SampleAccessRights", "access rights"},
    };
    if (column.isEmpty()) {
        for (const auto& [name, caption] : kTables)
            if (table == QLatin1String(name)) return QString::fromLatin1(caption);
        return table;
    }
    QString caption;
    if (table == "TA_Sample") {
        for (const auto& [name, shown] : kSampleColumns)
            if (column == QLatin1String(name)) return QString::fromLatin1(shown);
        caption = captionAmong(sampleLabRows(), store::sampleFields(), column);
    } else if (table == "TA_SampleAccessRights") {
        caption = column == "Restricted" ? QStringLiteral("Restricted") : QStringLiteral("Restriction");
    } else if (table == store::soilTable().table) {
        caption = mediaCaption(store::soilTable(), media::soilRows(), column);
    } else if (table == store::rockTable().table) {
        caption = mediaCaption(store::rockTable(), media::rockRows(), column);
        if (caption.isEmpty()) caption = mediaCaption(store::rockTable(), media::rockFractureRows(), column);
        if (caption.isEmpty()) caption = mediaCaption(store::rockTable(), media::rockJointingRows(), column);
    } else if (table == store::surfaceWaterTable().table) {
        caption = column == "FluidType" ? QStringLiteral("Fluid Type")
                                        : mediaCaption(store::surfaceWaterTable(), media::surfaceWaterRows(), column);
        if (caption.isEmpty()) caption = mediaCaption(store::surfaceWaterTable(), media::flowRows(), column);
    } else if (table == store::groundWaterTable().table) {
        caption = mediaCaption(store::groundWaterTable(), media::groundWaterRows(), column);
    } else if (table == store::solidTable().table) {
        caption = column == "SolidType" ? QStringLiteral("Solid Type")
                                        : mediaCaption(store::solidTable(), media::solidRows(), column);
    } else if (table == store::biologicalTable().table) {
        caption = mediaCaption(store::biologicalTable(), media::biologicalRows(), column);
    } else if (table == store::airTable().table) {
        caption = mediaCaption(store::airTable(), media::airRows(), column);
    } else if (table == store::otherTable().table) {
        caption = mediaCaption(store::otherTable(), media::otherRows(), column);
    }
    return caption.isEmpty() ? column : caption;
}


SampleStoreResult storeSample(Project& project, db::Connection& projectDatabase, db::Connection& mainDatabase,
                              Schedule* schedule,
                              SampleStoreRequest request)
{
    SampleStoreResult result;
    SAMPLESPACE::TSampleData data = std::move(request.Data);
    // What the editor read is of this sample only.
    if (request.AsRead && (request.AsRead->Kind != GatedKind::Sample || request.AsRead->Key != data.USID))
        request.AsRead = nullptr;
    const bool collectedNow = marksCollected(data, request.CollectedTicked);
    // The box is the user's answer for a new sample; for a stored one only a
    // box changed from what was shown changes what is stored (none stays none).
    if (!request.Current || request.CollectedTicked != data.Collected.value_or(false))
        data.Collected = request.CollectedTicked;

    std::shared_ptr<Task> task;
    if (collectedNow && schedule) task = schedule->GetTaskList().FindTask(QString::number(data.ScheduleID));

    // One transaction over the sample's database and, when the task changes
    // or a new sample is linked, the main database too: the task, the sample
    // and the link are stored together or not at all.
    const bool linking = !request.Current && request.LinkSide;
    std::optional<SAMPLESPACE::TSampleData> sampleBefore;
    if (request.Current) sampleBefore = request.Current->GetData();
    // What the user changed is judged against what the editor read.
    const SAMPLESPACE::TSampleData* asRead =
        request.DataAsRead && request.DataAsRead->USID == data.USID ? request.DataAsRead
        : sampleBefore                                              ? &*sampleBefore
                                                                    : nullptr;
    // A new number follows into the tasks' lists that copy it.
    const bool renamed = asRead && asRead->SampleNumber != data.SampleNumber;
    const bool bothDatabases = task || linking || renamed;
    // The rights are written only when the user changed them: judged against
    // what the editor read, else against the sample's object.
    const bool rightsChanged =
        !request.Current || rightsChangedByUser(data.AccessRights, request.AsRead, asRead->AccessRights);
    SampleWrite parts;
    parts.Rights = rightsChanged;
    // A stored sample: what changed from the read, row by row and column by
    // column; a row listed meanwhile (another window's analysis) stays.
    if (request.Current) parts.AsRead = asRead;
    bool written = false;
    std::vector<db::Clash> clashes;
    std::optional<WriteAdmission::Restamp> followed;
    try {
        std::vector<db::Connection*> projectSide{&projectDatabase};
        db::JointTransaction tx(bothDatabases ? mainDatabase : projectDatabase,
                                bothDatabases ? projectSide : std::vector<db::Connection*>{});
        // The records this save changes, as stored now: the sample (a new
        // one is not stored yet), the task it marks collected, and for a
        // new sample linked where it was made the station and the task
        // whose lists gain it. A renamed sample's number in the tasks'
        // lists is part of its own write.
        std::vector<GatedRecord> changes{request.AsRead ? gatedAsRead(*request.AsRead) : gatedSample(data.USID)};
        if (task) changes.push_back(gatedTask(data.ScheduleID));
        if (linking) {
            if (!data.StationID.isEmpty() && data.StationID != "0") changes.push_back(gatedStation(data.StationID));
            if (data.ScheduleID != 0) changes.push_back(gatedTask(data.ScheduleID));
            for (RecordStamp* s : request.LinkAsRead)
                if (s) changes.push_back(gatedAsRead(*s));
        }
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, {request.PersonnelID, request.AccessLevel}, &projectDatabase,
                             bothDatabases ? &mainDatabase : nullptr, changes);
        if (admitted && task) {
            written = task->SaveStatus(*admitted, "Sample Collected");
        } else {
            written = admitted.has_value();
        }
        // The new sample is written from a copy and joins the list only once
        // it is stored; an existing one gets its old data back on failure.
        if (written && request.Current) {
            request.Current->SetData(data);
            written = request.Current->Save(*admitted, parts);
        } else if (written) {
            Sample fresh(projectDatabase, project.Header, data);
            written = fresh.Save(*admitted) && (!linking || request.LinkSide(*admitted, fresh));
        }
        if (written && renamed)
            renameListedRecord(*admitted, mainDatabase, project.Header.ProjectID, false, data.USID,
                               data.SampleNumber);
        if (written) {
            std::vector<RecordStamp*> follow{request.AsRead};
            if (linking) follow.insert(follow.end(), request.LinkAsRead.begin(), request.LinkAsRead.end());
            followed.emplace(admitted->restamp(follow));
            tx.commit();
        }
    } catch (const db::ChangedMeanwhileError& e) {
        clashes = e.clashes();
        written = false;
    } catch (const std::exception& e) {
        ShowClassErrorMessage("SaveSample()", e);
        written = false;
    }
    if (!written) {
        if (sampleBefore) request.Current->SetData(*sampleBefore);
        // Told now that the transaction has ended.
        if (!clashes.empty())
            tellChangedMeanwhile(projectDatabase, GatedKind::Sample, data.USID, data.SampleNumber,
                                 {request.PersonnelID, request.AccessLevel}, std::move(clashes), sampleChangeCaption);
        return result;
    }
    if (followed) followed->apply();
    if (task) {
        SAMPLESPACE::TTaskData d = task->GetData();
        d.Status = "Sample Collected";
        task->SetData(std::move(d));
    }

    if (renamed && schedule)
        renameListedInTasks(&schedule->GetTaskList(), project.Header.ProjectID, false, data.USID, data.SampleNumber);
    SampleList& list = project.GetSampleList();
    if (request.Current) {
        result.Stored = request.Current;
    } else {
        result.Stored = list.AddSample(data);
    }
    result.Ok = true;

    if (task && schedule) {
        // The people of the task are told: its details are read when they
        // were not yet.
        if (!task->DetailsLoaded()) task->LoadDetails();
        const auto texts = collectionEventTexts(data, request.SubMediaType, task->GetData().Personnel);
        // A collection without a date entered happened as far as anyone
        // knows when it was saved: its notifications are timed from then.
        result.Failures = schedule->RaiseTaskEvent(data.ScheduleID, data.SampleDate.value_or(nowDayNumber()),
                                                   "Sample Collected",
                                                   texts.ShortText, texts.Details);
        result.EventRaised = true;
    }
    return result;
}

}  // namespace tavo
