#pragma once
// The wait cursor for the length of a blocking call: set on construction,
// restored on destruction, so a call that throws does not leave it behind.

#include <QApplication>

namespace tavo {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tavo
