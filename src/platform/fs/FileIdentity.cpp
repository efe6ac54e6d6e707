/*
 * Identifies a regular file by its device and inode numbers.
 */
#include "platform/fs/FileIdentity.h"

#include "platform/fs/FsDetail.h"

#include <sys/stat.h>

namespace tavo {

using namespace fs_detail;

std::optional<FileIdentity> plainFileIdentity(const QString& path)
{
    struct stat st {};
    // lstat, not stat: a symbolic link yields nullopt, never its target's identity.
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace tavo
