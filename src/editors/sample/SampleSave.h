#pragma once
// Storing a sample from its editor: the sample and, when a task's sample has
// just been marked collected, the task's new status, written together; the
// task event raised only after both were written.

#include "data/SampleData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

class Project;
class Sample;
class Schedule;
class WriteAdmission;
struct RecordStamp;
namespace db {
class Connection;
}

struct SampleStoreRequest {
    // The gathered record; its Collected still holds the state last stored
    // (none for a new sample).
    SAMPLESPACE::TSampleData Data;
    bool CollectedTicked = false;
    // The fluid or solid type, named in the event's details.
    QString SubMediaType;
    // The sample the editor updates; null for a new one.
    std::shared_ptr<Sample> Current;
    // Who saves: marking a task's sample collected changes the task, which
    // the user must be allowed to open.
    int PersonnelID = -1;
    int AccessLevel = -1;
    // What the editor read of the sample (its rights and links as stored
    // then; a new sample's: not stored). The save is refused when the sample
    // as stored differs, and the stamp follows the save. Null: the sample is
    // judged as it is stored only, and its rights are written when they
    // differ from the sample's object.
    RecordStamp* AsRead = nullptr;
    // For a new sample made in a station's or task's editor: the other side
    // of its link to that record (the station's list of samples, the task's
    // list), written after the sample inside the same transaction over both
    // databases, with the same admission; false (told) rolls the sample back
    // too. LinkAsRead: what that editor read of its station or task, judged
    // and followed as AsRead is.
    std::function<bool(const WriteAdmission& admission, const Sample& made)> LinkSide;
    std::vector<RecordStamp*> LinkAsRead;
    // The record as the editor read it (as stored when it opened, or as its
    // last save left it): the save writes what Data changes from it and
    // nothing else. Null: the sample's object is what was read.
    const SAMPLESPACE::TSampleData* DataAsRead = nullptr;
};

struct SampleStoreResult {
    bool Ok = false;
    std::shared_ptr<Sample> Stored;  // the sample in the project's list after a save
    bool EventRaised = false;
    QStringList Failures;  // the event's notifications that could not be sent
};

// True when this save marks a task's sample collected: the record was not
// collected, the box is ticked and the sample belongs to a task.
bool marksCollected(const SAMPLESPACE::TSampleData& data, bool collectedTicked);

// What the sample editor calls a column of a sample's table, as a refusal
// names it ("Weather", "Depth units"), or a table of the sample ("list of
// lab analyses"); the column's own name when the editor shows none.
QString sampleChangeCaption(const QString& table, const QString& column);

// Writes the sample (TA_Sample and its detail tables) and, when the save marks
// a task's sample collected and the schedule has that task, the task's status
// "Sample Collected": the task in the main database and the sample in the
// project database, each in a transaction that commits only when both writes
// succeeded. Then a new sample joins the project's list and the event is
// raised with the texts of collectionEventTexts. A failure has been shown by
// the store (error box), leaves list, task and database as they were, and
// gives Ok false. Everything is asked of the write gate inside the write's
// transaction: the sample, the task it marks collected (whose Status alone
// is written), the station and task a new sample is linked to; one closed to
// the user, or changed since its editor read it, refuses the whole save. The
// sample's access rights are written only when the user changed them. A new
// sample's LinkSide is written with it, in the same transaction. An existing
// sample is written as the change from what its editor read (DataAsRead):
// columns and rows the user did not change are not written, and one another
// writer changed too refuses the whole save, told once it is rolled back
// ("Changed Meanwhile", naming the field and what it holds now).
SampleStoreResult storeSample(Project& project, db::Connection& projectDatabase, db::Connection& mainDatabase,
                              Schedule* schedule,
                              SampleStoreRequest request);

}  // namespace tavo
