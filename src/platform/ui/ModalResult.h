#pragma once
// The results a modal form hands back to the code that ran it: none yet,
// OK (an editor: saved at least once) or Cancel.

namespace tavo {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

}  // namespace tavo
