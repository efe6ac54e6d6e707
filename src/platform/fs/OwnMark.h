#pragma once
// Marks of work under way, through which a start finds and settles what a
// stopped run made.

#include "platform/fs/KeptFolder.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// One thing a mark names: a file, a folder, or an entry that a program the
// program started made (a socket), by path and identity. A file is named
// before it exists: where the file system can make a file without a name,
// with its identity; elsewhere by its path alone (made() false) until it is
// made, and then with its identity.
//
// A removal names what it sets aside under its aside name (path) before the
// rename, with from: the path it is set aside from. Such an item is the
// program's own only while it is still the identity named; anything else at
// its path is another program's file, which goes back to from.
struct MarkedItem {
    enum class Kind { File, Folder, Other };
    QString path;
    FileIdentity identity;
    Kind kind = Kind::File;
    QString from;
    bool made() const { return identity.inode != 0; }
};

// A mark of work under way: a small file in a register folder of the
// program's own, held (locked) while its owner lives and naming the files
// that the work made. Each change is written whole as a new file that is
// put in place of the old one, so a kill leaves the old mark or the new
// one, never a part. A mark held by no one is the trace of a run that
// stopped: a start settles what it names (see settleLeftMarks).
class OwnMark {
public:
    // A new mark in register, of the work's kind (empty for a temporary);
    // null with problem set when none can be made.
    // With items, it names them from its first writing on.
    static std::unique_ptr<OwnMark> make(const KeptFolder& registerFolder, QString* problem,
                                         const QString& kind = {}, std::vector<MarkedItem> items = {});
    // The mark goes when what it names is gone (a file the work could not
    // remove keeps it, for a later start to remove).
    ~OwnMark();
    OwnMark(const OwnMark&) = delete;
    OwnMark& operator=(const OwnMark&) = delete;
    // A note of the work's own, for the start that settles it.
    bool note(const QString& key, const QString& value);
    // Adds a file that the work made or is about to make; a folder of its
    // own goes with everything in it. False when the mark cannot be written.
    bool add(const QString& path, const FileIdentity& identity, bool folder = false);
    bool add(const MarkedItem& item);
    // The file is done with (renamed into place or removed): no longer named.
    bool drop(const QString& path);
    bool drop(const QStringList& paths);
    const std::vector<MarkedItem>& items() const { return m_made; }
    // Why the last change could not be written.
    const QString& problem() const { return m_problem; }

private:
    OwnMark(int registerFd, KeptEntry entry, int fd, QString kind)
        : m_registerFd(registerFd), m_entry(std::move(entry)), m_fd(fd), m_kind(std::move(kind))
    {
    }
    bool save();
    int m_registerFd;  // the register folder, opened for the mark's life
    KeptEntry m_entry;
    int m_fd;          // the mark, locked
    QString m_kind;
    QJsonObject m_notes;
    std::vector<MarkedItem> m_made;
    QString m_problem;
};

// A mark that no living program holds, as read.
struct LeftMark {
    QString kind;
    QJsonObject notes;
    std::vector<MarkedItem> items;
    QString note(const QString& key) const { return notes.value(key).toString(); }
};

// What became of one thing a left mark names.
enum class MarkedOutcome {
    Gone,     // not there, or another file now stands there: nothing of the work's is left
    Removed,  // removed now
    Left,     // cannot be reached (its folder is missing or closed) or cannot be removed: the mark keeps it
};
// Removes one thing a left mark names, only while it is still the one made
// (never through a link; a file or folder named before it was made goes
// only while empty, as nothing was put in it before it was named whole).
// What a removal set aside (an item with from) is removed while it is still
// the one named, which finishes the removal; another program's file found
// under the aside name goes back to from (or, when that name is taken, to a
// visible name beside it), which undoes it.
MarkedOutcome removeMarkedItem(const MarkedItem& item);
// Whether the item stands at its place as made: true; false when it is
// gone or another file stands there; nullopt when its folder cannot be
// reached.
std::optional<bool> markedItemStands(const MarkedItem& item);

// Settles each mark in register that no living program holds: settle gets
// the mark and returns the items still left; the mark is removed when none
// is, and otherwise written again naming those, for a later start. A mark
// that cannot be read names nothing and goes. Returns the count of marks
// settled whole.
using MarkSettler = std::function<std::vector<MarkedItem>(const LeftMark& mark)>;
int settleLeftMarks(const KeptFolder& registerFolder, const MarkSettler& settle);

// Removes what marks held by no one name (see OwnMark), and those marks.
// Returns the count of files and folders removed.
int removeMarkedLeftovers(const KeptFolder& registerFolder);

// What is done with a plain file that a mark held by no one names, still
// the file made, in its folder (opened): true when it is done with, false
// to keep it named for a later start.
using LeftoverHandler = std::function<bool(const KeptFolder& folder, const KeptEntry& file)>;
// As removeMarkedLeftovers, with each named plain file handed to handle
// instead of removed (folders are removed); a mark goes once all it names
// is done with. Returns the count of files handled and folders removed.
int handleMarkedLeftovers(const KeptFolder& registerFolder, const LeftoverHandler& handle);

}  // namespace tavo
