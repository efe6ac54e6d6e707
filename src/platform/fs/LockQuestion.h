#pragma once
// Whether another process holds a lock on a file, asked of the kernel
// through the lock itself: the one question that the program asks of every
// lock it keeps (a database's, the settings', a data folder's), the same on
// every file system, since nothing is matched by name or device number.

#include <QString>

#include <sys/types.h>

namespace tavo {

struct LockAnswer {
    enum class Held {
        No,     // no other process holds a lock there
        Yes,    // another process holds one
        Unsure  // the kernel could not be asked: take it as held
    };
    Held held = Held::Unsure;
    // The holder's process id, when the kernel names one (0 otherwise: a
    // lock of an open file description names no process).
    long pid = 0;
    // Where the lock found begins: a lock of the program's own that names
    // its holder to the kernel stands at the holder's process id (KeptLock).
    off_t start = 0;
    // Unsure: why the kernel could not be asked.
    QString why;
};

// Asks the kernel, through the descriptor fd of this process, whether
// another process holds a lock (a reader's or a writer's) on the bytes
// [start, start + length) of its file, length 0 meaning to the end and
// beyond. The question is process-owned (F_GETLK): the locks of this process
// itself do not count.
LockAnswer askLockHolder(int fd, off_t start, off_t length);

}  // namespace tavo
