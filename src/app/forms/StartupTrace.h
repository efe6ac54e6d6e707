#pragma once
// Marks of the program's start for measuring it: when TAVO_STARTUP_TRACE
// names a file, each mark appends a line "<name> <monotonic clock in
// nanoseconds>" to it. Without the variable nothing is written.

#include <functional>

class QWidget;

namespace tavo::startup {

// Appends the mark to the trace file, if there is one.
void mark(const char* name);

// Runs done once, after the top-level widget's window has first been
// exposed and painted (its first frame is on screen). A window that the
// platform never exposes runs it after a grace period all the same.
void whenFirstPainted(QWidget* topLevel, std::function<void()> done);

}  // namespace tavo::startup
