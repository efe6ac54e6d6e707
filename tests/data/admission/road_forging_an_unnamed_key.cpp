// A road that reaches the gate's key without its name (a conversion deduces
// its type) and casts bytes into it: the compiler refuses it.
#include "data/Sample.h"
#include "data/WriteGate.h"

#include <bit>

namespace tavo {
struct AnyKey {
    template <class K>
    operator K() const
    {
        struct Bytes {
            unsigned char b[sizeof(K)];
        };
        return std::bit_cast<K>(Bytes{});
    }
};
bool roadWithAnUnnamedKey(db::Transaction& tx, Sample& sample, db::Connection& c)
{
    const WriteAdmission forged(AnyKey{}, Writer{1, 0}, &c, nullptr, tx.id(), {gatedSample(sample.GetUSID())});
    return sample.Save(forged);
}
}  // namespace tavo
