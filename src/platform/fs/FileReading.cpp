#include "platform/fs/FileReading.h"

#include "platform/fs/FsDetail.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

using namespace fs_detail;

int openToRead(const QString& path, int flags)
{
    flags &= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_DIRECTORY;
    return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | flags);
}

namespace {

// A file that opens for reading only: the device handed out by the door
// cannot be closed and opened again for writing by whoever holds it.
class ReadOnlyFile : public QFile {
public:
    using QFile::QFile;
    bool open(OpenMode mode) override
    {
        if (mode & (QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate | QIODevice::NewOnly)) {
            setErrorString(QStringLiteral("opened by the program for reading only"));
            return false;
        }
        return QFile::open(mode);
    }
};

}  // namespace

std::unique_ptr<QIODevice> openForReading(const QString& path, QString* problem)
{
    auto file = std::make_unique<ReadOnlyFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        if (problem) *problem = QString("%1 cannot be read: %2.").arg(QDir::toNativeSeparators(path), file->errorString());
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* problem)
{
    if (problem) problem->clear();
    const auto device = openForReading(path, problem);
    if (!device) return std::nullopt;
    // /proc files tell no size: read up to the bound.
    QByteArray out = device->read(maxBytes + 1);
    if (out.size() > maxBytes) {
        if (problem) *problem = QString("%1 is too large.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return out;
}

int openExistingFile(const QString& path, bool writing)
{
    // O_NONBLOCK keeps a FIFO or device from hanging the open; it is
    // cleared once the file is known to be a plain one.
    const int fd = ::open(native(path).constData(),
                          (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    const int fl = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

int openNullDevice() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

}  // namespace tavo
