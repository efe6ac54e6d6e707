#pragma once
// For tests of forms (which link the widgets): the one application object.

#include <QApplication>

namespace tavo::test {

// Creates the application object on first use; it lives to the end of the test program.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tavo-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

}  // namespace tavo::test
