// A road that casts a byte into the gate's key: the compiler refuses it.
#include "data/Sample.h"
#include "data/WriteGate.h"

#include <bit>

namespace tavo {
bool roadWithAKeyOfBits(db::Transaction& tx, Sample& sample, db::Connection& c)
{
    const WriteAdmission forged(std::bit_cast<WriteAdmission::Key>(char{0}), Writer{1, 0}, &c, nullptr, tx.id(),
                                {gatedSample(sample.GetUSID())});
    return sample.Save(forged);
}
}  // namespace tavo
