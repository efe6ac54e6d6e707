/*
 * Turns the row a picker chooses from a borehole list into that borehole, or null when nothing is
 * picked.
 */
#include "editors/BoreholeLink.h"

#include "data/Borehole.h"

namespace tavo {

const TAVOBorehole* pickBorehole(const BoreholeList& list, const BoreholePicker& pick)
{
    if (!pick || list.GetCount() == 0) return nullptr;
    const auto index = pick(list);
    return index ? list.GetBorehole(*index) : nullptr;
}

}  // namespace tavo
