#pragma once
// How the program keeps files and folders of its own: its folders inside a
// data folder (Incoming, Failed, Other, .sends), its files there (the
// record of incoming files, the record of imports, the lock files) and the
// temporaries an export writes beside its target.
//
// The folders the user names (a data folder, the folder chosen for an
// export) are followed as named. What the program keeps inside them is
// opened relative to the opened folder and never through a link: a link, a
// dangling link, a folder or anything else in the place of one of its own
// files (or a file in the place of one of its folders) is refused with a
// sentence that says so, and nothing is read, written or removed through
// it. New files are private (0600), new folders too (0700). A whole file is
// written through a temporary beside it and renamed over it. The program
// removes a file only when it made it itself and it is still the file it
// made (by its identity on disk), never because of its name or content;
// what a stopped run made is found through a mark (OwnMark) that names it
// before it exists.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

class QIODevice;

namespace tavo {

class OwnMark;

// Which file on disk an entry is: it stays the same across a rename, and a
// file put in its place under the same name is another one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A plain file (never a link) found in a kept folder.
struct KeptEntry {
    QString name;
    FileIdentity identity;
    qint64 size = 0;
};

// One open folder: a data folder or a folder chosen by the user (followed as
// named), or one of the program's own folders inside it (never followed).
class KeptFolder {
public:
    // The folder at path, as the user named it (a link to it is followed).
    // Made, private, with its missing parents when make is set.
    static KeptFolder at(const QString& path, bool make);
    // The program's own folder name inside this one, never followed. Made
    // (0700) when missing and make is set; a link, a dangling link or a file
    // in its place is refused.
    KeptFolder sub(const QString& name, bool make) const;

    KeptFolder() = default;
    ~KeptFolder();
    KeptFolder(KeptFolder&& other) noexcept;
    KeptFolder& operator=(KeptFolder&& other) noexcept;
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;

    // Open and usable; otherwise problem() says why, as a sentence.
    bool ok() const { return m_fd >= 0; }
    explicit operator bool() const { return ok(); }
    const QString& problem() const { return m_problem; }
    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }
    QString filePath(const QString& name) const;
    // Which folder on disk it is (nullopt when not open).
    std::optional<FileIdentity> identity() const { return identityOfOpen(m_fd); }
    static std::optional<FileIdentity> identityOfOpen(int fd);
    // A descriptor of its own on the folder (for a lock held on it), or -1.
    int duplicate() const;
    // Opens the program's own file name in it with flags (O_CREAT makes it
    // with mode), never through a link: a descriptor, or -1 with errno set
    // (ELOOP for a link in its place). For a lock file.
    int openOwn(const QString& name, int flags, int mode) const;

    // What stands at name in this folder: nothing, a plain file, or something
    // else, told as a refusal (empty when name is missing or a plain file).
    bool exists(const QString& name) const;
    QString refusal(const QString& name) const;
    std::optional<KeptEntry> entry(const QString& name) const;
    // The identity of whatever stands at name (a link itself, not its target).
    std::optional<FileIdentity> identityOf(const QString& name) const;

    // Appends bytes to the plain file name, made (0600) when missing; never
    // through a link. False, with problem set, when refused or not written.
    bool append(const QString& name, const QByteArray& bytes, QString* problem) const;
    // Replaces the plain file name whole with bytes (0600), through a
    // temporary beside it: a stop leaves the old file or the new one.
    bool write(const QString& name, const QByteArray& bytes, QString* problem) const;
    // The content of the plain file name; nullopt (problem set) when it is
    // missing (problem empty), not a plain file, larger than maxBytes or
    // unreadable.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes, QString* problem) const;
    // A new empty private file named prefix + six random letters + suffix,
    // never one that exists (a dangling link counts as existing). With a
    // mark, the file is named in it before it exists, so that no kill leaves
    // it unmarked.
    std::optional<KeptEntry> create(const QString& prefix, const QString& suffix, QString* problem,
                                    OwnMark* mark = nullptr) const;
    // A new empty private file under exactly name; nullopt with *taken set
    // when something (a dangling link included) stands there already, or
    // with problem set when nothing can be made.
    std::optional<KeptEntry> createNamed(const QString& name, bool* taken, QString* problem) const;
    // The same, with the file's path and identity handed to beforeNamed
    // before it takes its name (where the file system can make a file
    // without a name; elsewhere right after), for a mark to name it first;
    // false from beforeNamed makes nothing.
    using BeforeNamed = std::function<bool(const QString& path, const FileIdentity& identity)>;
    std::optional<KeptEntry> createNamed(const QString& name, bool* taken, QString* problem,
                                         const BeforeNamed& beforeNamed) const;
    // The plain file given, opened for writing from its start while it is
    // still that file (never through a link): a descriptor to close, or -1
    // with problem set.
    int openToWrite(const KeptEntry& file, QString* problem) const;
    // Writes bytes into the plain file given (opened as openToWrite does),
    // made durable unless sync is off (a temporary that its work puts in
    // place later). A failure names shownAs (the user's file that a
    // temporary stands for) when given, else the file, and the cause.
    bool fill(const KeptEntry& file, const QByteArray& bytes, QString* problem, bool sync = true,
              const QString& shownAs = {}) const;
    // Copies the file at sourcePath (read as named) into the plain file
    // given, made durable; messages as fill's.
    bool fillFrom(const KeptEntry& file, const QString& sourcePath, QString* problem,
                  const QString& shownAs = {}) const;
    // A new private folder named prefix + six random letters + suffix; with
    // a mark, named in it before it is made.
    std::optional<QString> createFolder(const QString& prefix, const QString& suffix, QString* problem,
                                        OwnMark* mark = nullptr) const;

    // The plain files in it (links and folders left out), by name.
    std::vector<KeptEntry> files() const;
    // The folders in it (links left out), by name.
    std::vector<QString> folders() const;

    // The permissions a file put in place by a rename gets: its own
    // (private, 0600); those of the plain file it replaces (a user's 0644
    // document stays 0644), else its own; or those of the plain file it
    // replaces, else those a new file of this process gets (its umask).
    enum class Mode { Private, OfReplaced, OfReplacedOrUsual };

    // Renames the plain file at name to toName in folder to, replacing
    // nothing: false when toName is taken. With replacing set, a plain file
    // (or link) at toName is replaced instead, and a file it replaces gives
    // its mode.
    bool move(const KeptEntry& file, const KeptFolder& to, const QString& toName, QString* problem,
              bool replacing = false) const;
    // Renames the plain file at name over toName in this folder (a rename
    // replaces a name and follows nothing). With Mode::OfReplaced the file
    // takes the permissions of the plain file it replaces (a user's 0644
    // document stays 0644); a new name keeps the file's own.
    bool replace(const QString& name, const QString& toName, QString* problem, Mode mode = Mode::Private) const;
    // A second name for the plain file name, refusing a taken one.
    bool link(const QString& name, const QString& newName, QString* problem) const;
    // A second name for the plain file given, new, named prefix + six
    // random letters + suffix, and named in the mark before it is given;
    // the name, or nullopt with problem set.
    std::optional<QString> linkNew(const KeptEntry& file, const QString& prefix, const QString& suffix,
                                   OwnMark& mark, QString* problem) const;
    // Removes the file only while it is still the one given (same identity,
    // a plain file).
    bool remove(const KeptEntry& file) const;
    // Removes name only while it is still the identity given (a plain file,
    // or a socket or other entry that a program the program started made),
    // never a link or a folder. False with errno set when it stays.
    bool removeIdentified(const QString& name, const FileIdentity& identity) const;
    // Removes the folder name made by the program: the plain files in it and
    // then the folder; links in it are removed as names, never followed.
    // With identity, only while the folder is still that one.
    bool removeFolder(const QString& name, std::optional<FileIdentity> identity = std::nullopt) const;

private:
    KeptFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    static KeptFolder refused(QString path, QString problem);
    int m_fd = -1;
    QString m_path;
    QString m_problem;
};

// The identity of the plain file at path, not following a link.
std::optional<FileIdentity> plainFileIdentity(const QString& path);

// A sentence telling that what stands at path is not what the program keeps
// there (a link, a folder, a file), with what the program does: nothing
// through it.
QString keptRefusalText(const QString& path, const QString& what);

// One thing a mark names: a file, a folder, or an entry that a program the
// program started made (a socket), by path and identity. A file is named
// before it exists: where the file system can make a file without a name,
// with its identity; elsewhere by its path alone (made() false) until it is
// made, and then with its identity.
struct MarkedItem {
    enum class Kind { File, Folder, Other };
    QString path;
    FileIdentity identity;
    Kind kind = Kind::File;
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
    static std::unique_ptr<OwnMark> make(const KeptFolder& registerFolder, QString* problem,
                                         const QString& kind = {});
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

// A temporary beside a file of a kept folder: made new and private under
// "." + name + "." + six letters + suffix, named in a mark in the register
// of temporaries (see temporaryMarks) before it exists, and removed when it
// goes unless it was put in place; a kill leaves it marked for the next
// start.
class KeptTemporary {
public:
    static std::unique_ptr<KeptTemporary> make(const KeptFolder& folder, const QString& name, const QString& suffix,
                                               QString* problem);
    ~KeptTemporary();
    KeptTemporary(const KeptTemporary&) = delete;
    KeptTemporary& operator=(const KeptTemporary&) = delete;
    const KeptEntry& entry() const { return m_entry; }
    QString path() const { return m_folder.filePath(m_entry.name); }
    // The file it stands for, as messages name it.
    QString target() const { return m_folder.filePath(m_name); }
    // Writes bytes into it; a failure names the file it stands for.
    bool fill(const QByteArray& bytes, QString* problem, bool sync = true) const;
    // Opens it for writing from its start (a descriptor to close), or -1
    // with problem set to the cause, for a message naming the file it stands
    // for (never the temporary).
    int openToWrite(QString* problem) const;
    // Renames it over name in its folder, synced with the folder; false
    // with problem set. With Mode::OfReplaced a plain file it replaces gives
    // it its mode.
    bool place(const QString& name, QString* problem, KeptFolder::Mode mode = KeptFolder::Mode::Private);

private:
    KeptTemporary(const KeptFolder& folder, QString name, KeptEntry entry, std::unique_ptr<OwnMark> mark);
    const KeptFolder& m_folder;
    QString m_name;
    KeptEntry m_entry;
    std::unique_ptr<OwnMark> m_mark;
    bool m_placed = false;
};

// A private working folder of the program's own in the system's temporary
// folder (for the office program's profile, pages to print, converted
// documents): named prefix + six letters, named in a mark in the register
// of temporaries before it is made, and removed with everything in it
// (links in it as names) when it goes, only while it is still the folder
// made. Whatever else its work makes outside it (a socket of a program it
// started) can be named in its mark too, and goes with it.
class KeptWorkFolder {
public:
    static std::unique_ptr<KeptWorkFolder> make(const QString& prefix, QString* problem);
    ~KeptWorkFolder();
    KeptWorkFolder(const KeptWorkFolder&) = delete;
    KeptWorkFolder& operator=(const KeptWorkFolder&) = delete;
    QString path() const { return m_parent.filePath(m_name); }
    // The folder, opened (never through a link).
    const KeptFolder& folder() const { return m_folder; }
    // Writes a whole new file of the work into the folder; false with
    // problem set (naming the cause, and the system's temporary folder).
    bool write(const QString& name, const QByteArray& bytes, QString* problem) const;
    // Names in the mark a file or socket that a program started for the
    // work made outside the folder, found at path now (never a link).
    bool alsoMark(const QString& path);
    // Removes what alsoMark named, while still the same, and drops it.
    void removeAlsoMarked(const QString& path);
    // Removes the folder now: empty when it is gone, or a sentence naming
    // what stays (marked for the next start).
    QString remove();

private:
    KeptWorkFolder(KeptFolder parent, QString name, FileIdentity identity, KeptFolder folder,
                   std::unique_ptr<OwnMark> mark);
    KeptFolder m_parent;
    QString m_name;
    FileIdentity m_identity;
    KeptFolder m_folder;
    std::unique_ptr<OwnMark> m_mark;
    bool m_removed = false;
};

// The register of the temporaries that the program writes beside a file
// (an export, a page of a document set, a kept file written whole, a
// download) and of its working folders: "Exports" in the settings folder,
// opened as the program's own folder (never through a link). A start
// removes what its marks held by no one name.
QString temporaryMarksFolder();
KeptFolder temporaryMarks(bool make);

// ------------------------------------------------------------------ locks

// A lock of the program's own: a plain file in a folder, never a link,
// locked through the system (flock), which lets it go when its holder ends
// in any way, so a lock never outlives its program. The folder itself is
// locked too where the system allows it, so that a lock file removed while
// held lets no second program in, and so that a folder where no lock file
// can be made (read-only) is still held.
class KeptLock {
public:
    // Why a lock was not taken.
    struct Refusal {
        bool heldByOther = false;  // a living program holds it
        QString pid, host;         // the holder, when it could be told
        QString cause;             // otherwise: why no lock could be taken, as words
        int error = 0;             // and the system's error number, when there was one
    };
    // Takes the lock name in folder (opened as the user named it); holder
    // is written into the file for a refused program's message. Null with
    // refusal set when it cannot be taken.
    static std::unique_ptr<KeptLock> take(const QString& folder, const QString& name, const QByteArray& holder,
                                          Refusal* refusal);
    ~KeptLock();
    KeptLock(const KeptLock&) = delete;
    KeptLock& operator=(const KeptLock&) = delete;
    // Whether it still holds: its lock file (and folder, when locked) are
    // still the ones locked, not removed or made again since.
    bool holds() const;
    const QString& folder() const { return m_folder; }

private:
    KeptLock(QString folder, QString name, int fd, int folderFd)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_fd(fd), m_folderFd(folderFd)
    {
    }
    QString m_folder;
    QString m_name;
    int m_fd;        // the lock file, or -1 when only the folder is locked
    int m_folderFd;  // -1 when the folder itself is not locked by this lock
};

// ----------------------------------------------------------- reading files

// Reading is done here too, so that no code outside this door opens a file
// by a road that could also write it.

// The whole file at path (followed as named; a Qt resource ":/..." too);
// nullopt with problem set when it is missing, no file, larger than
// maxBytes or unreadable.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* problem = nullptr);
// The file at path opened for reading only (a Qt resource too); null with
// problem set when it cannot be.
std::unique_ptr<QIODevice> openForReading(const QString& path, QString* problem = nullptr);
// A descriptor of the file at path opened for reading only; flags may add
// O_NOFOLLOW, O_NONBLOCK, O_NOCTTY or O_DIRECTORY, nothing that writes. -1
// with errno set.
int openToRead(const QString& path, int flags = 0);
// A descriptor of the existing plain file at path, for reading or also for
// writing; never made, never truncated, never through a link (for a file
// that the program made through this door and writes itself, as the
// remembered login's stream does). -1 with errno set.
int openExistingFile(const QString& path, bool writing);
// The null device, for the standard streams of a program the program starts.
int openNullDevice();

}  // namespace tavo
