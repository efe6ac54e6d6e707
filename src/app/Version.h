#pragma once

#include <QString>

namespace tavo {

// "%i.%02i" of a major and minor number: 3, 0 gives "3.00"; 2, 12 "2.12".
QString formatVersion(int major, int minor);
// The running program's version text, from the build's project version.
QString ReadProgramVersion();

}  // namespace tavo
