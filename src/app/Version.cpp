/*
 * Formats a major and minor number as version text, with the minor padded to two digits.
 */
#include "app/Version.h"

namespace tavo {

QString formatVersion(int major, int minor)
{
    return QString::asprintf("%i.%02i", major, minor);
}

QString ReadProgramVersion() { return formatVersion(TAVO_VERSION_MAJOR, TAVO_VERSION_MINOR); }

}  // namespace tavo
