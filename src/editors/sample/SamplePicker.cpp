#include "editors/sample/SamplePicker.h"

#include "data/AccessRule.h"
#include "data/SampleList.h"

namespace tavo {

std::vector<std::shared_ptr<Sample>> pickableSamples(const SampleList& samples,
                                                     const QHash<QString, SAMPLESPACE::SAccessRights>& storedRights,
                                                     int personnelID, int accessLevel)
{
    std::vector<std::shared_ptr<Sample>> out;
    for (int i = 0; i < int(samples.GetCount()); ++i) {
        std::shared_ptr<Sample> s = samples.GetSample(i);
        if (!s) continue;
        const auto it = storedRights.constFind(s->GetUSID());
        if (it != storedRights.cend() && !accessAllowed(*it, personnelID, accessLevel)) continue;
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<EditorMessage> noSamplesToPick(std::size_t pickable)
{
    if (pickable > 0) return std::nullopt;
    return EditorMessage{"There are no samples to open.", "No Samples"};
}

}  // namespace tavo
