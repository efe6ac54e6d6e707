// A road that makes an admission of its own: the compiler refuses it.
#include "data/Sample.h"
#include "data/WriteGate.h"

namespace tavo {
bool roadWithItsOwnAdmission(db::Transaction& tx, Sample& sample, db::Connection& c)
{
    const WriteAdmission mine(WriteAdmission::Key{}, Writer{1, 0}, &c, nullptr, tx.id(),
                              {gatedSample(sample.GetUSID())});
    return sample.Save(mine);
}
}  // namespace tavo
