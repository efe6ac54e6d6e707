// The write gate held by the compiler: every write primitive of a sample,
// station, task or lab analysis takes the admission that only the gate makes
// inside a transaction, so a road that does not ask the gate does not
// compile. The checks below are made when this file compiles: each write
// called without the admission is ill-formed, the same call with it is
// well-formed (so that the first check proves something), and nothing but
// the gate can make, copy or move an admission. The command-line test
// (tests/data/admission/) compiles a road without the admission and expects
// the compiler to refuse it.

#include "data/LabResult.h"
#include "data/RecordLinks.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskEditing.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace tavo;

namespace {

// Saves and deletes of the records themselves.
template <class R>
concept SavesWithoutAdmission = requires(R& r) { r.Save(); };
template <class R>
concept SavesWithAdmission = requires(R& r, const WriteAdmission& a) { r.Save(a); };
template <class R>
concept DeletesWithoutAdmission = requires(R& r) { r.DeleteFromDatabase(); };
template <class R>
concept DeletesWithAdmission = requires(R& r, const WriteAdmission& a) { r.DeleteFromDatabase(a); };

static_assert(!SavesWithoutAdmission<Sample> && SavesWithAdmission<Sample>);
static_assert(!SavesWithoutAdmission<Station> && SavesWithAdmission<Station>);
static_assert(!SavesWithoutAdmission<Task> && SavesWithAdmission<Task>);
static_assert(!SavesWithoutAdmission<LabResult> && SavesWithAdmission<LabResult>);
static_assert(!DeletesWithoutAdmission<Sample> && DeletesWithAdmission<Sample>);
static_assert(!DeletesWithoutAdmission<Station> && DeletesWithAdmission<Station>);
static_assert(!DeletesWithoutAdmission<LabResult> && DeletesWithAdmission<LabResult>);

template <class T>
concept DeletesTaskWithoutAdmission = requires(T& t) { t.DeleteFromTables(); };
template <class T>
concept DeletesTaskWithAdmission = requires(T& t, const WriteAdmission& a) { t.DeleteFromTables(a); };
static_assert(!DeletesTaskWithoutAdmission<Task> && DeletesTaskWithAdmission<Task>);

// The parts a save may write, one by one.
template <class S>
concept SavesPartsWithoutAdmission = requires(S& s) {
    s.SaveDescription();
} || requires(S& s) { s.SaveAccessRights(); } || requires(S& s) { s.SaveSampleSoil(); } ||
    requires(S& s, int id) { s.SaveScheduleID(id); };
static_assert(!SavesPartsWithoutAdmission<Sample>);
template <class L>
concept SavesLabPartsWithoutAdmission =
    requires(L& l) { l.SaveLab(); } || requires(L& l) { l.SaveLabTracking(); } ||
    requires(L& l) { l.SaveLabAccessRights(); };
static_assert(!SavesLabPartsWithoutAdmission<LabResult>);
template <class T>
concept SavesStatusWithoutAdmission = requires(T& t, const QString& s) { t.SaveStatus(s); };
static_assert(!SavesStatusWithoutAdmission<Task>);

// The lists' deletes.
template <class L>
concept ListDeletesWithoutAdmission = requires(L& l, const QString& k) { l.DeleteSample(k); } ||
                                      requires(L& l, const QString& k) { l.DeleteStation(k); } ||
                                      requires(L& l, const QString& k) { l.DeleteTask(k); } ||
                                      requires(L& l, const QString& k) { l.DeleteLabResult(k); } ||
                                      requires(L& l, const std::vector<QString>& k) { l.DeleteLabResults(k); } ||
                                      requires(L& l, const std::vector<QString>& k) { l.DeleteLabRows(k); };
static_assert(!ListDeletesWithoutAdmission<SampleList> && !ListDeletesWithoutAdmission<StationList> &&
              !ListDeletesWithoutAdmission<TaskList> && !ListDeletesWithoutAdmission<LabResultList>);
template <class L>
concept DeletesSampleWithAdmission = requires(L& l, const WriteAdmission& a) { l.DeleteSample(a, QString()); };
static_assert(DeletesSampleWithAdmission<SampleList>);

// The links' own writes, and the tasks' lists.
static_assert(!std::is_invocable_v<decltype(&relinkStoredSample), db::Connection&, const QString&, const QString&,
                                   const QString&, const QString&>);
static_assert(std::is_invocable_v<decltype(&relinkStoredSample), const WriteAdmission&, db::Connection&,
                                  const QString&, const QString&, const QString&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&unlistSampleFromStations), db::Connection&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&unlinkSamplesFromStation), db::Connection&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&untaskRecords), db::Connection&, int>);
static_assert(!std::is_invocable_v<decltype(&unlistAnalysis), db::Connection&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&deleteProjectTasks), db::Connection&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&renameListedRecord), db::Connection&, const QString&, bool,
                                   const QString&, const QString&>);
static_assert(!std::is_invocable_v<decltype(&listNewSampleOfTask), TaskList*, int, const Sample&>);
static_assert(!std::is_constructible_v<TaskListEdit, TaskList*, int>);
static_assert(std::is_constructible_v<TaskListEdit, const WriteAdmission&, TaskList*, int>);

// Only the gate makes an admission: it has no constructor that a road could
// call without the gate's key, the key's type cannot be named outside the
// gate (nor made, copied or cast from bytes there), and an admission can be
// neither copied nor moved out of the scope of the transaction that made
// it.
static_assert(!std::is_default_constructible_v<WriteAdmission>);
static_assert(!std::is_constructible_v<WriteAdmission, const Writer&, db::Connection*, db::Connection*,
                                       db::TransactionId, std::vector<GatedRecord>>);
template <class A>
concept NamesItsKey = requires { typename A::Key; };
static_assert(!NamesItsKey<WriteAdmission>);
// A key reached without its name (through a conversion that deduces it)
// still cannot be made of bytes: it is no trivially copyable type.
struct KeyOfBits {
    template <class K>
        requires std::is_trivially_copyable_v<K>
    operator K() const;
};
static_assert(!std::is_constructible_v<WriteAdmission, KeyOfBits, const Writer&, db::Connection*, db::Connection*,
                                       db::TransactionId, std::vector<GatedRecord>>);
static_assert(!std::is_copy_constructible_v<WriteAdmission> && !std::is_move_constructible_v<WriteAdmission>);
static_assert(!std::is_copy_assignable_v<WriteAdmission> && !std::is_move_assignable_v<WriteAdmission>);

// The gate asks for the transaction itself.
template <class G>
concept AdmitsWithoutTransaction = requires(const Writer& w, db::Connection* c) {
    G::admit(w, c, c, std::vector<GatedRecord>{});
};
static_assert(!AdmitsWithoutTransaction<WriteGate>);

TEST(WriteAdmission, TheCompilerRefusesEveryWriteWithoutIt)
{
    // The checks above are the test; this case names them in the report.
    SUCCEED();
}

}  // namespace
