#pragma once
// A process that dies (_exit(9), as a kill would end it) at a chosen step of
// the next removal that sets what it removes aside (KeptFolder's removals):
// the system's rename and unlink, as the program calls them, are taken here
// for the test program that uses this, and pass through unless armed.

namespace tavo::test {

enum class RemovalStep {
    BeforeAside,   // the aside name is in the mark; the rename is not made
    AfterAside,    // set aside, not yet compared
    BeforeUnlink,  // set aside and compared; the first unlink is not made
};

// Armed in this process from now (a forked child, as a rule).
void dieInRemoval(RemovalStep step);

// Runs work in a forked child armed at step; true when the child died
// there (and not before, nor by finishing).
bool runDyingInRemoval(RemovalStep step, void (*work)(void*), void* context);

}  // namespace tavo::test
