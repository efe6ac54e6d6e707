#include "editors/sample/SampleSave.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Schedule.h"
#include "app/VeskMessage.h"
#include "editors/sample/SampleEditing.h"

#include <memory>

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
    const bool collectedNow = marksCollected(data, request.CollectedTicked);
    data.Collected = request.CollectedTicked;

    std::shared_ptr<Task> task;
    if (collectedNow && schedule) task = schedule->GetTaskList().FindTask(QString::number(data.ScheduleID));

    // The task first, inside a transaction of the main database that waits
    // for the sample (and the link a new sample makes); a failed write of
    // either rolls both back.
    const bool linking = !request.Current && request.LinkSide;
    std::unique_ptr<db::Transaction> taskTx;
    if (task || linking) taskTx = std::make_unique<db::Transaction>(mainDatabase);
    SAMPLESPACE::TTaskData taskBefore;
    if (task) {
        if (!mayOpenTask(*task, request.PersonnelID, request.AccessLevel)) return result;
        // The whole task, so that its save rewrites its stations as they are.
        if (!task->LoadDetails()) return result;
        taskBefore = task->GetData();
        SAMPLESPACE::TTaskData changed = taskBefore;
        changed.Status = "Sample Collected";
        task->SetData(changed);
        if (!task->Save()) {
            task->SetData(taskBefore);
            return result;
        }
    }

    bool written = false;
    SampleList& list = project.GetSampleList();
    {
        // The new sample is written from a copy and joins the list only once
        // it is stored; an existing one gets its old data back on failure.
        db::Transaction onProject(projectDatabase);
        if (request.Current) {
            const SAMPLESPACE::TSampleData before = request.Current->GetData();
            request.Current->SetData(data);
            written = request.Current->Save();
            if (!written) request.Current->SetData(before);
        } else {
            Sample fresh(projectDatabase, project.Header, data);
            written = fresh.Save() && (!linking || request.LinkSide(fresh));
        }
        if (written) {
            try {
                onProject.commit();
            } catch (const std::exception& e) {
                ShowClassErrorMessage("SaveSample()", e);
                written = false;
            }
        }
    }
    if (!written) {
        if (task) task->SetData(taskBefore);
        return result;  // the task's transaction rolls back with taskTx
    }
    if (taskTx) {
        try {
            taskTx->commit();
        } catch (const std::exception& e) {
            ShowClassErrorMessage("SaveTask()", e);
            if (task) task->SetData(taskBefore);
            return result;
        }
    }

    if (request.Current) {
        result.Stored = request.Current;
    } else {
        result.Stored = list.AddSample(data);
    }
    result.Ok = true;

    if (task && schedule) {
        const auto texts = collectionEventTexts(data, request.SubMediaType, task->GetData().Personnel);
        result.Failures = schedule->RaiseTaskEvent(data.ScheduleID, data.SampleDate, "Sample Collected",
                                                   texts.ShortText, texts.Details);
        result.EventRaised = true;
    }
    return result;
}

}  // namespace tavo
