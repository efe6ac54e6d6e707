#pragma once
// How the process heap grows. Opening a project allocates some hundred
// thousand small blocks, tens of megabytes in all, and on a virtual machine
// most of a first load's time goes into the page faults of memory touched for
// the first time (one per 4 KB page). So the heap grows in large steps, is
// asked for as transparent huge pages (one fault maps 2 MB), and is kept
// when freed until the program gives it back itself (closing a project).
// Where the C library or the system lacks these settings, nothing changes.

#include <cstddef>

namespace tavo::mem {

// Sets the heap's growth and trim steps and advises the grown heap as huge
// pages. Call once at start-up, before the first large load.
void TuneHeap();

// Makes room at the top of the heap for about `bytes` more, advised as huge
// pages and not touched: call before a load that allocates about that much.
// Does nothing unless TuneHeap was called.
void ReserveHeap(std::size_t bytes);

// Gives the free heap back to the system (after a project is closed).
void ReleaseHeap();

}  // namespace tavo::mem
