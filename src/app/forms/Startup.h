#pragma once
// The program's start: application object, prompt, main window, event loop.

namespace tavo {

// The entry point's work: application object, title, main window and the
// long-lived windows, then the message loop.
int runApplication(int argc, char** argv);

}  // namespace tavo
