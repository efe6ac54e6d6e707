/*
 * Replaces renameat2 and unlinkat to end the process at a chosen moment of a removal that first
 * renames a file to a name starting ".removing" and then unlinks. dieInRemoval arms the step in
 * atomics the two wrappers read. runDyingInRemoval forks, arms it in the child, runs the work
 * there and reports whether the child exited with status 9. The real calls come from
 * dlsym(RTLD_NEXT), so other renames and unlinks act as usual.
 */
#include "support/DyingRemovals.h"

#include <atomic>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo::test {

namespace {

std::atomic<int> g_armed{-1};      // the step, or -1
// BeforeUnlink fires only once this is set, so an unlink with no earlier aside rename is let
// through.
std::atomic<bool> g_setAside{false};  // a rename to an aside name was made

bool asideName(const char* path)
{
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    // 9 is the length of ".removing"; only the last path part is compared, so "/d/.removing-x"
    // matches and ".removing/x" does not.
    return std::strncmp(base, ".removing", 9) == 0;
}

void die() { ::_exit(9); }

}  // namespace

void dieInRemoval(RemovalStep step)
{
    g_setAside = false;
    g_armed = int(step);
}

bool runDyingInRemoval(RemovalStep step, void (*work)(void*), void* context)
{
    const pid_t child = ::fork();
    if (child == 0) {
        dieInRemoval(step);
        work(context);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    // A clean exit 0, reached when the armed step never came, or any other end gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

}  // namespace tavo::test

using namespace tavo::test;

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    using Real = int (*)(int, const char*, int, const char*, unsigned int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
    const int armed = g_armed.load();
    // Only a rename from an ordinary name to an aside name counts; moving an aside name to another
    // aside name does not.
    const bool toAside = armed >= 0 && asideName(newpath) && !asideName(oldpath);
    if (toAside && armed == int(RemovalStep::BeforeAside)) die();
    const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
    if (toAside && r == 0) {
        if (armed == int(RemovalStep::AfterAside)) die();
        g_setAside = true;
    }
    return r;
}

extern "C" int unlinkat(int dirfd, const char* pathname, int flags)
{
    using Real = int (*)(int, const char*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlinkat"));
    // Any unlinkat after the aside rename fires, whatever path it names.
    if (g_armed.load() == int(RemovalStep::BeforeUnlink) && g_setAside.load()) die();
    return real(dirfd, pathname, flags);
}
