#pragma once
// Which samples the sample picker offers.

#include "data/SampleSpaceCommon.h"
#include "editors/sample/SampleEditing.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class Sample;
class SampleList;

// The samples of the list that the access rule opens to the user, judged on
// their stored rights (a sample without a stored restriction is open), in
// list order.
std::vector<std::shared_ptr<Sample>> pickableSamples(const SampleList& samples,
                                                     const QHash<QString, SAMPLESPACE::SAccessRights>& storedRights,
                                                     int personnelID, int accessLevel);
// The same, the samples that the user may not open being decided already
// (the project open's ClosedRecords).
struct ClosedRecords;
std::vector<std::shared_ptr<Sample>> pickableSamples(const SampleList& samples, const ClosedRecords& closed);
// What a command says instead of opening the picker on nothing to pick;
// nullopt while there is a sample to pick.
std::optional<EditorMessage> noSamplesToPick(std::size_t pickable);

}  // namespace tavo
