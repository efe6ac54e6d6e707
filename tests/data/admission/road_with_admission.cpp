// A road that asks the write gate: it compiles.
#include "data/Sample.h"
#include "data/WriteGate.h"

namespace tavo {
bool roadThatAsks(db::Transaction& tx, Sample& sample, const Writer& writer)
{
    const std::optional<WriteAdmission> admitted =
        WriteGate::admit(tx, writer, &sample.Database(), nullptr, {gatedSample(sample.GetUSID())});
    return admitted && sample.Save(*admitted);
}
}  // namespace tavo
