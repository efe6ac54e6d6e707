// Each kind of road that writes, renames, removes or opens a file, taken
// once, for the check of the built objects to find (see check_symbols.py).
// Built, never linked into anything, never run.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>

#include <pugixml.hpp>

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The name a library opened on demand is asked for.
extern const char* const kOnDemandNames[];
const char* const kOnDemandNames[] = {"zip_open"};

}  // namespace

const char* fileDoorRoads(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());  // the system's
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("x");  // Qt's file
    file.QFileDevice::setPermissions(QFileDevice::ReadOwner);  // Qt's file device
    QDir().mkpath(path);  // Qt's folders
    QSaveFile save(path);  // Qt's writing classes
    QImage(1, 1, QImage::Format_RGB32).save(path);  // Qt's saves
    std::ofstream out(path.toStdString());  // the C++ library's streams
    pugi::xml_document().save_file("x.xml");  // the XML library's save
    if (FILE* shell = ::popen("cp a b", "r")) ::pclose(shell);  // a shell's command
    ::syscall(SYS_unlinkat, AT_FDCWD, "x", 0);  // the system's call by number
    QProcess::execute("cp", {"a", "b"});  // Qt's shell-less command that waits
    return kOnDemandNames[0];  // a library opened on demand
}
