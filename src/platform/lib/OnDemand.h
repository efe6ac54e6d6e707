#pragma once
// Libraries that only some commands need (mail, FTP and HTTP, office
// packages) are opened when first called, not when the program starts: the
// main window then paints without waiting for them and their own
// dependencies to load.
//
// A file that calls such a library includes the library's header, then
// names each function it calls through TAVO_ON_DEMAND:
//     #define curl_easy_init TAVO_ON_DEMAND(kCurlLibrary, curl_easy_init)
// Calls keep their form; the first call at each place looks the function up.

#include "platform/lib/Libraries.h"

#include <QString>

namespace tavo::ondemand {

// Opens the library of that file name (its SONAME) once. False, with the
// reason in error, when it cannot be opened.
bool available(const char* library, QString* error = nullptr);

// The address of a function of the library. A library or function that
// cannot be found ends the program with a message naming them: the call
// has no way on without it (available() lets a command refuse plainly
// before it gets that far).
void* function(const char* library, const char* name);

}  // namespace tavo::ondemand

// The function name of a library opened on demand, as a pointer of the type
// its header declares.
#define TAVO_ON_DEMAND(library, name)                                                                     \
    ([]() -> decltype(&::name) {                                                                          \
        static const auto f = reinterpret_cast<decltype(&::name)>(::tavo::ondemand::function(library, #name)); \
        return f;                                                                                         \
    }())
