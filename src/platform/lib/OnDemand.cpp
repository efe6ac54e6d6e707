/*
 * Opens shared libraries with dlopen the first time a name is asked for and keeps every result,
 * success or failure, in one map for the whole program, guarded by a mutex. available() reports
 * whether the library opened. function() looks up a symbol and ends the program when the symbol or
 * the library is missing.
 */
#include "platform/lib/OnDemand.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace tavo::ondemand {

namespace {

struct Opened {
    void* handle = nullptr;
    QString error;
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

// Opened once for the program's life; never closed (the functions handed
// out stay valid).
const Opened& open(const char* library)
{
    // Failed opens are stored too, so a missing library is tried only once and the same message is
    // reused later.
    static std::map<std::string, Opened> opened;
    const std::lock_guard<std::mutex> guard(lock());
    auto found = opened.find(library);
    if (found == opened.end()) {
        Opened o;
        o.handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!o.handle) {
            const char* why = dlerror();
            o.error = QString("The library %1 could not be loaded: %2")
                          .arg(QString::fromLocal8Bit(library), why ? QString::fromLocal8Bit(why) : QString("not found"));
        }
        // Returning a reference into the map is sound because std::map elements do not move when
        // other entries are added.
        found = opened.emplace(library, o).first;
    }
    return found->second;
}

}  // namespace

bool available(const char* library, QString* error)
{
    const Opened& o = open(library);
    if (!o.handle && error) *error = o.error;
    return o.handle != nullptr;
}

void* function(const char* library, const char* name)
{
    const Opened& o = open(library);
    void* f = o.handle ? dlsym(o.handle, name) : nullptr;
    if (!f) {
        const QString why = o.handle ? QString("%1 has no function %2").arg(library, name) : o.error;
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        // Writes the reason to stderr, then ends the process.
        std::abort();
    }
    return f;
}

}  // namespace tavo::ondemand
