#pragma once
// A process that dies (or pauses) at a chosen write, truncation, sync or
// removal of a SQLite file: a file system shim, installed as SQLite's default in a forked
// child, ends it there with _exit(9), as a kill would.

namespace tavo::test {

// Installs the shim; the process dies at the steps-th step from now (never
// while steps is 0 or less).
void installDyingVfs(int steps);
// Counts again from now: the process dies at the steps-th step.
void dieAtStep(int steps);
// Counts again from now: at the steps-th step the process, instead of dying,
// writes one byte to told and waits for one from resume before it takes
// that step, as a program that is slow at that moment would.
void pauseAtStep(int steps, int told, int resume);

}  // namespace tavo::test
