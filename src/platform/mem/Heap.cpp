#include "platform/mem/Heap.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>
#define TAVO_HEAP_TUNING 1
#endif

namespace tavo::mem {

#ifdef TAVO_HEAP_TUNING

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The heap grows by this much beyond each request, and blocks up to this size
// come from the heap rather than from mappings of their own.
constexpr std::size_t kStep = std::size_t(32) << 20;
// The most that one reservation asks for.
constexpr std::size_t kMaxReserve = std::size_t(1) << 30;

std::mutex g_lock;
bool g_tuned = false;
std::uintptr_t g_advisedEnd = 0;

std::uintptr_t alignUp(std::uintptr_t a) { return (a + kHugePage - 1) & ~(kHugePage - 1); }
std::uintptr_t alignDown(std::uintptr_t a) { return a & ~(kHugePage - 1); }
std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// Advises the heap grown since the last call, from `from` on (whole huge
// pages only: the partly used page at the old end stays as it is).
void adviseGrown(std::uintptr_t from)
{
    // Whatever was advised above the end the heap had was given back since
    // (a trim of any kind), and its advice with it.
    g_advisedEnd = std::min(g_advisedEnd, from);
    const std::uintptr_t a = alignUp(std::max(from, g_advisedEnd));
    const std::uintptr_t b = alignDown(heapEnd());
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
    g_advisedEnd = std::max(g_advisedEnd, b);
}

// Grows the heap's free top to at least `bytes`, by taking blocks at the top
// and freeing them again; nothing of it is touched beyond the block headers.
void growTop(std::size_t bytes)
{
    std::vector<void*> taken;
    taken.reserve(bytes / (kStep / 2) + 2);
    std::size_t got = 0;
    const std::size_t piece = kStep / 2;
    while (got < bytes) {
        void* p = std::malloc(piece);
        if (!p) break;
        taken.push_back(p);
        got += piece;
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) std::free(*it);
}

}  // namespace

void TuneHeap()
{
    std::lock_guard lock(g_lock);
    if (g_tuned) return;
    const std::uintptr_t before = heapEnd();
    // Fixed settings also stop the C library from moving its mapping
    // threshold up and down with the program's frees.
    if (::mallopt(M_MMAP_THRESHOLD, int(kStep)) != 1 || ::mallopt(M_TOP_PAD, int(kStep)) != 1) return;
    // Freed memory stays until ReleaseHeap: a project reopened, or the next
    // import, reuses pages already faulted in.
    ::mallopt(M_TRIM_THRESHOLD, int(kMaxReserve + kStep));
    g_tuned = true;
    growTop(kStep);
    adviseGrown(before);
}

void ReserveHeap(std::size_t bytes)
{
    std::lock_guard lock(g_lock);
    if (!g_tuned) return;
    bytes = std::min(bytes, kMaxReserve);
    const std::uintptr_t before = heapEnd();
    // The blocks taken come out of the free top first, so the whole amount
    // is taken.
    if (mallinfo2().keepcost < bytes) growTop(bytes);
    adviseGrown(before);
}

void ReleaseHeap()
{
    std::lock_guard lock(g_lock);
    if (!g_tuned) return;
    ::malloc_trim(kStep);
    g_advisedEnd = std::min(g_advisedEnd, alignDown(heapEnd()));
}

#else

void TuneHeap() {}
void ReserveHeap(std::size_t) {}
void ReleaseHeap() {}

#endif

}  // namespace tavo::mem
