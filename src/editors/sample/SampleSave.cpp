#include "editors/sample/SampleSave.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/RightsChange.h"
#include "data/Sample.h"
#include "data/Schedule.h"
#include "data/WriteGate.h"
#include "app/VeskMessage.h"
#include "editors/sample/SampleEditing.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

bool marksCollected(const SAMPLESPACE::TSampleData& data, bool collectedTicked)
{
    return !data.Collected && collectedTicked && data.ScheduleID >= 1;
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
    data.Collected = request.CollectedTicked;

    std::shared_ptr<Task> task;
    if (collectedNow && schedule) task = schedule->GetTaskList().FindTask(QString::number(data.ScheduleID));

    // One transaction over the sample's database and, when the task changes
    // or a new sample is linked, the main database too: the task, the sample
    // and the link are stored together or not at all.
    const bool linking = !request.Current && request.LinkSide;
    std::optional<SAMPLESPACE::TSampleData> sampleBefore;
    if (request.Current) sampleBefore = request.Current->GetData();
    // A new number follows into the tasks' lists that copy it.
    const bool renamed = sampleBefore && sampleBefore->SampleNumber != data.SampleNumber;
    const bool bothDatabases = task || linking || renamed;
    // The rights are written only when the user changed them: judged against
    // what the editor read, else against the sample's object.
    const bool rightsChanged =
        !request.Current || rightsChangedByUser(data.AccessRights, request.AsRead, sampleBefore->AccessRights);
    SampleWrite parts;
    parts.Rights = rightsChanged;
    // The list of analyses is written only when the user changed it, and
    // then as a change of the list as read: one listed meanwhile stays.
    if (sampleBefore) {
        parts.Analyses = data.LabResultIDs != sampleBefore->LabResultIDs;
        parts.AnalysesAsRead = &sampleBefore->LabResultIDs;
    }
    bool written = false;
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
    } catch (const std::exception& e) {
        ShowClassErrorMessage("SaveSample()", e);
        written = false;
    }
    if (!written) {
        if (sampleBefore) request.Current->SetData(*sampleBefore);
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
        result.Failures = schedule->RaiseTaskEvent(data.ScheduleID, data.SampleDate, "Sample Collected",
                                                   texts.ShortText, texts.Details);
        result.EventRaised = true;
    }
    return result;
}

}  // namespace tavo
