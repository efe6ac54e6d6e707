#pragma once
// A process that dies at a chosen write, truncation, sync or removal of a
// SQLite file: a file system shim, installed as SQLite's default in a forked
// child, ends it there with _exit(9), as a kill would.

namespace tavo::test {

// Installs the shim; the process dies at the steps-th step from now (never
// while steps is 0 or less).
void installDyingVfs(int steps);
// Counts again from now: the process dies at the steps-th step.
void dieAtStep(int steps);

}  // namespace tavo::test
