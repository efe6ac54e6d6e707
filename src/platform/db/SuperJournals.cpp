#include "platform/db/SuperJournals.h"

#include "platform/db/LockHolder.h"
#include "platform/fs/KeptFiles.h"

#include <QRegularExpression>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::db {

namespace {

// The name SQLite gives a super-journal: the first file's name, "-mj", six
// hexadecimal digits, "9" and two more.
bool isSuperJournalName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^.+-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
    return pattern.match(name).hasMatch();
}

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

enum class Naming { None, It, Unknown };

// Whether the rollback journal at path is hot and names the super-journal.
// SQLite writes the name at the journal's end, before its length, a checksum
// and the journal's magic number; it takes a journal for hot (to be rolled
// back) only once its first bytes are written, and leaves one whose first
// byte is still zero alone. A journal that is missing names nothing; one
// that cannot be read may.
Naming journalNames(const QByteArray& journal, const QByteArray& superJournal, const FileIdentity& identity)
{
    const int fd = openToRead(QString::fromUtf8(journal), O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Naming::None : Naming::Unknown;
    Naming out = Naming::None;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out = Naming::Unknown;
    } else if (char first = 0; ::pread(fd, &first, 1, 0) != 1) {
        out = st.st_size == 0 ? Naming::None : Naming::Unknown;
    } else if (first != 0 && st.st_size >= 16) {
        static constexpr std::array<unsigned char, 8> kMagic{0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        std::array<unsigned char, 16> tail{};
        if (::pread(fd, tail.data(), tail.size(), st.st_size - 16) != 16) {
            out = Naming::Unknown;
        } else if (std::memcmp(tail.data() + 8, kMagic.data(), kMagic.size()) == 0) {
            const std::uint32_t length = bigEndian32(tail.data());
            std::uint32_t sum = bigEndian32(tail.data() + 4);
            if (length > 0 && qint64(length) <= st.st_size - 16 && length < 65536) {
                QByteArray name(int(length), '\0');
                if (::pread(fd, name.data(), length, st.st_size - 16 - length) != qint64(length)) {
                    out = Naming::Unknown;
                } else {
                    for (char c : name) sum -= std::uint32_t(static_cast<unsigned char>(c));
                    // A name whose checksum fails names nothing (SQLite's
                    // reading); one that holds matches by its text.
                    const int end = name.indexOf('\0');
                    if (end >= 0) name.truncate(end);
                    // SQLite names it by its full path, which may reach
                    // the folder by another way: the file decides.
                    if (sum == 0 && (name == superJournal || plainFileIdentity(QString::fromUtf8(name)) == identity))
                        out = Naming::It;
                }
            }
        }
    }
    ::close(fd);
    return out;
}

constexpr const char* kJournalSuffix = "-journal";
// A super-journal lists the journals of the files of one commit; far fewer
// than this many bytes.
constexpr qint64 kMaxSuperJournalBytes = 1 << 20;

// The journals a super-journal lists, or nullopt when the content is not one.
// SQLite writes the full path of each file's rollback journal
// ("<file>-journal"), each ended by a zero byte and written whole at once, so
// that a kill while it writes them leaves a shorter list, never a part of a
// name. Anything else (a file of the user's that only bears such a name, an
// empty file) is no super-journal.
std::optional<std::vector<QByteArray>> listedJournals(const QByteArray& content)
{
    if (content.isEmpty() || !content.endsWith('\0')) return std::nullopt;
    std::vector<QByteArray> out;
    for (const QByteArray& name : content.chopped(1).split('\0')) {
        if (!name.startsWith('/') || !name.endsWith(kJournalSuffix) ||
            name.size() <= qsizetype(std::strlen(kJournalSuffix)) + 1)
            return std::nullopt;
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        out.push_back(name);
    }
    return out;
}

}  // namespace

QStringList removeStaleSuperJournals(const QString& folder)
{
    QStringList removed;
    const KeptFolder kept = KeptFolder::at(folder, false);
    if (!kept) return removed;
    for (const KeptEntry& entry : kept.files()) {
        if (!isSuperJournalName(entry.name)) continue;
        const std::optional<QByteArray> content = kept.read(entry.name, kMaxSuperJournalBytes, nullptr);
        if (!content) continue;
        // Known by what it holds: the journals of the files of a commit.
        const std::optional<std::vector<QByteArray>> journals = listedJournals(*content);
        if (!journals) continue;
        const QByteArray self = kept.filePath(entry.name).toUtf8();
        // A commit of another program over the file it is named after, or
        // over a file it lists, may be under way: it holds that file's locks
        // until it ends. A lock that cannot be asked for counts as held.
        bool stale = lockHolder(kept.filePath(entry.name.left(entry.name.lastIndexOf("-mj")))).free();
        for (const QByteArray& journal : *journals) {
            if (!stale) break;
            if (journalNames(journal, self, entry.identity) != Naming::None ||
                !lockHolder(QString::fromUtf8(journal.chopped(int(std::strlen(kJournalSuffix))))).free())
                stale = false;
        }
        if (stale && kept.remove(entry)) removed << kept.filePath(entry.name);
    }
    return removed;
}

}  // namespace tavo::db
