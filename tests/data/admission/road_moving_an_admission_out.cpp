// A road that moves the gate's admission out of the scope of its
// transaction: the compiler refuses it.
#include "data/Sample.h"
#include "data/WriteGate.h"

#include <optional>
#include <utility>

namespace tavo {
std::optional<WriteAdmission> admissionToKeep(db::Connection& c, Sample& sample, const Writer& writer)
{
    db::Transaction tx(c);
    std::optional<WriteAdmission> admitted = WriteGate::admit(tx, writer, &c, nullptr, {gatedSample(sample.GetUSID())});
    tx.commit();
    return std::move(admitted);
}
}  // namespace tavo
