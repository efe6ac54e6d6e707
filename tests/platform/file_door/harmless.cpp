// Calls that look at files, or write into what is no file, which the check
// of the built objects must not take for a road (see check_symbols.py).
// Built, never linked into anything, never run.

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {
extern const char* const kWords[];
const char* const kWords[] = {"open", "remove", "rename", "zip_close"};
}  // namespace

qint64 fileDoorHarmless(const QString& path, int fd)
{
    qint64 n = QFileInfo(path).size() + (QFileInfo::exists(path) ? 1 : 0);
    n += QDir(path).entryList().size() + (QDir(path).exists() ? 1 : 0);
    char block[16];
    n += ::read(fd, block, sizeof block) + ::write(fd, block, 1);  // into a descriptor given
    if (std::FILE* f = ::fdopen(fd, "w")) std::fclose(f);
    QBuffer buffer;
    if (buffer.open(QIODevice::WriteOnly)) n += buffer.write("x");  // memory
    QString text = path;
    text.remove('x');
    std::vector<int> v{1, 2, 3};
    v.erase(std::remove(v.begin(), v.end(), 2), v.end());
    return n + text.size() + qint64(v.size()) + qint64(kWords[0][0]);
}
