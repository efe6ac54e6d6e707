/*
 * Builds the program's folder paths from the XDG base-directory variables or home-folder
 * fallbacks, and checks names that come from outside before they become paths. joinPath turns
 * backslashes into slashes and feeds pathInside, which cleans the result and refuses any path that
 * leaves its folder. ensurePrivateFolder makes the missing folders with mode 0700, and
 * systemUserName asks the password database first.
 */
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tavo {

namespace {
// The variable counts only when it is set, non-empty and absolute; otherwise the fallback is
// placed below the home folder. For example, with XDG_DATA_HOME unset and home /home/a, the result
// is /home/a/.local/share.
QString envOr(const char* name, const QString& fallbackBelowHome)
{
    const char* v = std::getenv(name);
    if (v && *v && QDir::isAbsolutePath(QString::fromLocal8Bit(v))) return QDir::cleanPath(QString::fromLocal8Bit(v));
    return QDir::cleanPath(QDir::homePath() + "/" + fallbackBelowHome);
}
}  // namespace

QString configHome() { return envOr("XDG_CONFIG_HOME", ".config"); }
QString dataHome() { return envOr("XDG_DATA_HOME", ".local/share"); }
QString settingsFolder() { return configHome() + "/VESK/TAVO-Rurir"; }
QString settingsFilePath() { return settingsFolder() + "/Settings.ini"; }
QString defaultDatabaseFolder() { return dataHome() + "/VESK/TAVO_Lab/Database"; }
QString defaultDatastoreFolder() { return dataHome() + "/VESK/TAVO_Lab/Datastore"; }

QString joinPath(const QString& folder, const QString& relative)
{
    QString r = relative;
    r.replace('\\', '/');
    QString f = folder;
    f.replace('\\', '/');
    if (f.isEmpty()) return r;
    // Exactly one slash ends up between the parts: the folder gets a trailing one and the relative
    // part loses its leading ones, so "a/" and "//b" give "a/b".
    if (!f.endsWith('/')) f += '/';
    while (r.startsWith('/')) r = r.mid(1);
    return f + r;
}

bool ensurePrivateFolder(const QString& folder)
{
    QString f = QDir::cleanPath(folder);
    if (QFileInfo(f).isDir()) return true;
    // Make each missing parent with mode 0700.
    std::vector<QString> missing;
    QString p = f;
    // Collects every missing path, deepest first, until an existing one or the root stops the walk
    // (at the root, path() returns the path itself). For /h/a/b/c with /h/a present, missing holds
    // /h/a/b/c, then /h/a/b.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        missing.push_back(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p) break;
        p = parent;
    }
    // Made outermost first, so each mkdir finds its parent. A failing mkdir is accepted when the
    // path is a folder by then.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->toLocal8Bit().constData(), 0700) != 0 && !QFileInfo(*it).isDir()) return false;
    }
    return QFileInfo(f).isDir();
}

std::optional<QString> safeBaseName(const QString& outsideName)
{
    QString n = outsideName;
    n.replace('\\', '/');
    const int slash = n.lastIndexOf('/');
    if (slash >= 0) n = n.mid(slash + 1);
    if (n.isEmpty() || n == "." || n == "..") return std::nullopt;
    for (QChar c : n)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    return n;
}

std::optional<QString> pathInside(const QString& folder, const QString& name)
{
    if (name.isEmpty()) return std::nullopt;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(joinPath(base, name));
    // cleanPath resolves ".." before the check, so "../x" in /d becomes /x and is refused. "."
    // cleans to /d itself and is refused too. "a/../b" gives /d/b, and "/etc" gives /d/etc because
    // joinPath drops leading slashes.
    if (!full.startsWith(base + "/") || full == base) return std::nullopt;
    return full;
}

QString systemUserName()
{
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // The reentrant lookup fills a buffer owned here. If it fails or finds no entry, $USER is
    // used, and an empty string when that is unset too.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    const char* u = std::getenv("USER");
    return u ? QString::fromLocal8Bit(u) : QString();
}

}  // namespace tavo
