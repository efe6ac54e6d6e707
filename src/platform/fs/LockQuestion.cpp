/*
 * Asks the kernel whether another process holds a lock on a byte range, using F_GETLK, and turns
 * its reply into a LockAnswer.
 */
#include "platform/fs/LockQuestion.h"

#include "platform/fs/FsDetail.h"

#include <cerrno>

#include <fcntl.h>

namespace tavo {

LockAnswer askLockHolder(int fd, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;  // conflicts with any lock there, a reader's too
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    LockAnswer out;
    // On failure held stays Unsure, which callers take as held.
    if (::fcntl(fd, F_GETLK, &fl) != 0) {
        out.why = "the lock could not be asked: " + fs_detail::systemError(errno);
        return out;
    }
    if (fl.l_type == F_UNLCK) {
        out.held = LockAnswer::Held::No;
        return out;
    }
    out.held = LockAnswer::Held::Yes;
    // A holder that reports no positive process id gives 0.
    out.pid = fl.l_pid > 0 ? long(fl.l_pid) : 0;
    out.start = fl.l_start;
    return out;
}

}  // namespace tavo
