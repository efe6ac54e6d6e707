#pragma once
// A file that cannot be written, for tests of what a refused write tells.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::test {

// A file (or folder) made unwritable as a user would for the life of the
// object: its write permission taken away, or for root, whom permissions do
// not stop, the immutable attribute set. A folder keeps its other rights, so
// the files in it can still be opened.
class Unwritable {
public:
    explicit Unwritable(const QString& path) : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        m_folder = ::stat(m_path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (::geteuid() != 0) {
            m_made = ::chmod(m_path.constData(), m_folder ? 0555 : 0444) == 0;
            return;
        }
        m_made = setImmutable(true);
    }
    ~Unwritable() { release(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool made() const { return m_made; }
    void release()
    {
        if (!m_made) return;
        if (::geteuid() != 0)
            ::chmod(m_path.constData(), m_folder ? 0700 : 0600);
        else
            setImmutable(false);
        m_made = false;
    }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QByteArray m_path;
    bool m_folder = false;
    bool m_made = false;
};

}  // namespace tavo::test
