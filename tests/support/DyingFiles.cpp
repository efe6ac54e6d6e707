/*
 * Wraps SQLite's default file system so that each write, truncation, sync or removal counts down
 * one shared step counter. When the counter reaches zero, the process either exits with status 9
 * or, if a pipe pair is set, signals and waits before taking that step. installDyingVfs records
 * the real default and registers the wrapper as the new default, so it must run before the
 * databases under test are opened. dieAtStep and pauseAtStep restart the count later. Each opened
 * file owns a real file allocated from SQLite's heap, and every method forwards to it.
 */
#include "support/DyingFiles.h"

#include <sqlite3.h>

#include <cstring>

#include <unistd.h>

namespace tavo::test {

namespace {

// base must stay first: SQLite hands back a pointer to base, which the functions below cast to the
// whole DyingFile.
struct DyingFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_vfs* g_realVfs = nullptr;
// Decremented before the test, so 3 fires on the third counted step; a start of 0 or less goes
// negative and never reaches zero.
int g_stepsLeft = 0;
// A negative g_told means the step ends the process; otherwise both are pipe descriptors.
int g_told = -1, g_resume = -1;
void step()
{
    if (--g_stepsLeft != 0) return;
    // _exit skips destructors, atexit handlers and stdio flushing.
    if (g_told < 0) ::_exit(9);
    char c = 1;
    // A failed pipe ends the process just as a die would, with the same status.
    if (::write(g_told, &c, 1) != 1 || ::read(g_resume, &c, 1) != 1) ::_exit(9);
}
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<DyingFile*>(f)->real; }
int dClose(sqlite3_file* f)
{
    // pMethods on the real file is null when the real open never set it, since dOpen zeroes that
    // memory first; only then is xClose skipped.
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    sqlite3_free(realOf(f));
    return rc;
}
// Reads, size queries, locks and controls pass straight through and are not counted as steps.
int dRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), p, n, o); }
int dWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    // The count comes before the write, so dying here leaves this write undone.
    step();
    return realOf(f)->pMethods->xWrite(realOf(f), p, n, o);
}
int dTruncate(sqlite3_file* f, sqlite3_int64 n)
{
    step();
    return realOf(f)->pMethods->xTruncate(realOf(f), n);
}
int dSync(sqlite3_file* f, int flags)
{
    step();
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int dSize(sqlite3_file* f, sqlite3_int64* n) { return realOf(f)->pMethods->xFileSize(realOf(f), n); }
int dLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int dUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int dCheck(sqlite3_file* f, int* r) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r); }
int dControl(sqlite3_file* f, int op, void* a) { return realOf(f)->pMethods->xFileControl(realOf(f), op, a); }
int dSector(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int dCaps(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// Version 1 lists only these thirteen entries.
const sqlite3_io_methods kDyingMethods = {1,     dClose, dRead,  dWrite,   dTruncate, dSync,   dSize,
                                          dLock, dUnlock, dCheck, dControl, dSector,   dCaps};
int dOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
{
    auto* d = reinterpret_cast<DyingFile*>(f);
    // Zeroed so that a failed real open leaves pMethods null for dClose to see.
    d->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_realVfs->szOsFile));
    std::memset(d->real, 0, size_t(g_realVfs->szOsFile));
    const int rc = g_realVfs->xOpen(g_realVfs, name, d->real, flags, out);
    d->base.pMethods = &kDyingMethods;  // xClose frees the real file either way
    return rc;
}
int dDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // A removal counts as a step like a write.
    step();
    return g_realVfs->xDelete(g_realVfs, name, syncDir);
}
int dAccess(sqlite3_vfs*, const char* n, int f, int* r) { return g_realVfs->xAccess(g_realVfs, n, f, r); }
int dFullPath(sqlite3_vfs*, const char* n, int size, char* out) { return g_realVfs->xFullPathname(g_realVfs, n, size, out); }
int dRandom(sqlite3_vfs*, int n, char* out) { return g_realVfs->xRandomness(g_realVfs, n, out); }
int dSleep(sqlite3_vfs*, int us) { return g_realVfs->xSleep(g_realVfs, us); }
int dTime(sqlite3_vfs*, double* t) { return g_realVfs->xCurrentTime(g_realVfs, t); }
int dError(sqlite3_vfs*, int n, char* out) { return g_realVfs->xGetLastError(g_realVfs, n, out); }

}  // namespace

void dieAtStep(int steps)
{
    g_stepsLeft = steps;
    g_told = g_resume = -1;
}

void pauseAtStep(int steps, int told, int resume)
{
    g_stepsLeft = steps;
    g_told = told;
    g_resume = resume;
}

void installDyingVfs(int steps)
{
    // Static because SQLite keeps the pointer after registration; a second call rewrites and
    // re-registers the same struct.
    static sqlite3_vfs vfs{};
    g_realVfs = sqlite3_vfs_find(nullptr);
    // Version 1 means SQLite reads none of the later entries, which stay zero.
    vfs.iVersion = 1;
    // SQLite allocates this many bytes per file: the wrapper only, since dOpen allocates the real
    // file separately.
    vfs.szOsFile = int(sizeof(DyingFile));
    vfs.mxPathname = g_realVfs->mxPathname;
    vfs.zName = "dying";
    vfs.xOpen = dOpen;
    vfs.xDelete = dDelete;
    vfs.xAccess = dAccess;
    vfs.xFullPathname = dFullPath;
    vfs.xRandomness = dRandom;
    vfs.xSleep = dSleep;
    vfs.xCurrentTime = dTime;
    vfs.xGetLastError = dError;
    g_stepsLeft = steps;
    // The 1 makes it the default, so opens that name no VFS go through it.
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace tavo::test
