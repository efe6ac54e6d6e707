/*
 * Narrows a SampleList to the samples the user may open, keeping list order. Both pickableSamples
 * overloads share samplesNotClosed and differ only in how a USID is judged closed. noSamplesToPick
 * turns an empty result into the message shown in place of the picker.
 */
#include "editors/sample/SamplePicker.h"

#include "data/AccessRule.h"
#include "data/ClosedRecords.h"
#include "data/SampleList.h"

namespace tavo {

namespace {
template <class Closed>
std::vector<std::shared_ptr<Sample>> samplesNotClosed(const SampleList& samples, Closed closed)
{
    std::vector<std::shared_ptr<Sample>> out;
    for (int i = 0; i < int(samples.GetCount()); ++i) {
        std::shared_ptr<Sample> s = samples.GetSample(i);
        // Null entries are skipped along with closed ones.
        if (!s || closed(s->GetUSID())) continue;
        out.push_back(std::move(s));
    }
    return out;
}
}  // namespace

std::vector<std::shared_ptr<Sample>> pickableSamples(const SampleList& samples,
                                                     const QHash<QString, SAMPLESPACE::SAccessRights>& storedRights,
                                                     int personnelID, int accessLevel)
{
    return samplesNotClosed(samples, [&](const QString& usid) {
        const auto it = storedRights.constFind(usid);
        // A USID with no stored rights counts as open; it is closed only when its stored rights
        // exist and accessAllowed refuses this user.
        return it != storedRights.cend() && !accessAllowed(*it, personnelID, accessLevel);
    });
}

std::vector<std::shared_ptr<Sample>> pickableSamples(const SampleList& samples, const ClosedRecords& closed)
{
    return samplesNotClosed(samples, [&](const QString& usid) { return closed.sample(usid); });
}

std::optional<EditorMessage> noSamplesToPick(std::size_t pickable)
{
    if (pickable > 0) return std::nullopt;
    return EditorMessage{"There are no samples to open.", "No Samples"};
}

}  // namespace tavo
