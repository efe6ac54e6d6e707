#pragma once
// A folder on a file system of the test's own, for tests of what differs
// between file systems: a btrfs image on a loop device (whose files stat()
// shows with another device number than the system's list of locks), or an
// overlay. Mounting needs root and the tools (mkfs.btrfs, a loop device);
// where the system allows none, made() is false and the test skips.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

namespace tavo::test {

class MountedFolder {
public:
    enum class Kind { Btrfs, Overlay };

    explicit MountedFolder(Kind kind)
    {
        if (::geteuid() != 0 || !m_dir.isValid()) {
            m_why = "mounting a file system needs root";
            return;
        }
        m_mountPoint = m_dir.filePath("mnt");
        QDir().mkpath(m_mountPoint);
        if (kind == Kind::Btrfs) {
            const QString image = m_dir.filePath("btrfs.img");
            if (!run("truncate", {"-s", "128M", image}) || !run("mkfs.btrfs", {"-q", image}) ||
                !run("mount", {"-o", "loop", image, m_mountPoint}))
                return;
        } else {
            for (const char* d : {"lower", "upper", "work"}) QDir().mkpath(m_dir.filePath(d));
            const QString options = QString("lowerdir=%1,upperdir=%2,workdir=%3")
                                        .arg(m_dir.filePath("lower"), m_dir.filePath("upper"), m_dir.filePath("work"));
            if (!run("mount", {"-t", "overlay", "overlay", "-o", options, m_mountPoint})) return;
        }
        m_made = true;
    }
    ~MountedFolder()
    {
        // Lazily, so that a file still open there cannot keep it mounted; the
        // loop device goes with the mount.
        if (m_made) ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool made() const { return m_made; }
    // Why it could not be made.
    const QString& why() const { return m_why; }
    QString path() const { return m_mountPoint; }
    QString filePath(const QString& name) const { return m_mountPoint + "/" + name; }
    static const char* name(Kind kind) { return kind == Kind::Btrfs ? "btrfs" : "overlay"; }

private:
    bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(10000)) {
            m_why = program + " is not installed";
            return false;
        }
        p.waitForFinished(120000);
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        m_why = program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }

    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_why;
    bool m_made = false;
};

}  // namespace tavo::test
