#pragma once
// Linking an editor's record to a boring or well of the open project.

#include <functional>
#include <optional>

namespace tavo {

class BoreholeList;
struct TAVOBorehole;

using BoreholePicker = std::function<std::optional<int>(const BoreholeList&)>;

// The borehole the user picks from the list, or null when there is nothing to
// pick from, no picker, the pick was cancelled or names no row.
const TAVOBorehole* pickBorehole(const BoreholeList& list, const BoreholePicker& pick);

}  // namespace tavo
