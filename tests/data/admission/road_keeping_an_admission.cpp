// A road that keeps the gate's admission past the transaction that made it,
// to write with it later: the compiler refuses the copy and the move out of
// its scope (an admission kept where it was made is refused when it writes).
#include "data/Sample.h"
#include "data/WriteGate.h"

#include <optional>

namespace tavo {
bool roadKeepingAnAdmission(db::Connection& c, Sample& sample, const Writer& writer)
{
    std::optional<WriteAdmission> kept;
    {
        db::Transaction tx(c);
        std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, writer, &c, nullptr, {gatedSample(sample.GetUSID())});
        if (!admitted) return false;
        kept.emplace(*admitted);
        tx.commit();
    }
    db::Transaction later(c);
    return sample.Save(*kept) && (later.commit(), true);
}
}  // namespace tavo
