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
// what a stopped run made is found through a mark (OwnMark) written before
// the file is used.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace tavo {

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
    // never one that exists (a dangling link counts as existing).
    std::optional<KeptEntry> create(const QString& prefix, const QString& suffix, QString* problem) const;
    // A new empty private file under exactly name; nullopt with *taken set
    // when something (a dangling link included) stands there already, or
    // with problem set when nothing can be made.
    std::optional<KeptEntry> createNamed(const QString& name, bool* taken, QString* problem) const;
    // The plain file given, opened for writing from its start while it is
    // still that file (never through a link): a descriptor to close, or -1
    // with problem set.
    int openToWrite(const KeptEntry& file, QString* problem) const;
    // Writes bytes into the plain file given (opened as openToWrite does),
    // made durable unless sync is off (a temporary that its work puts in
    // place later).
    bool fill(const KeptEntry& file, const QByteArray& bytes, QString* problem, bool sync = true) const;
    // A new private folder named prefix + six random letters + suffix.
    std::optional<QString> createFolder(const QString& prefix, const QString& suffix, QString* problem) const;

    // The plain files in it (links and folders left out), by name.
    std::vector<KeptEntry> files() const;
    // The folders in it (links left out), by name.
    std::vector<QString> folders() const;

    // Renames the plain file at name to toName in folder to, replacing
    // nothing: false when toName is taken.
    bool move(const KeptEntry& file, const KeptFolder& to, const QString& toName, QString* problem) const;
    // Renames the plain file at name over toName in this folder (a rename
    // replaces a name and follows nothing).
    bool replace(const QString& name, const QString& toName, QString* problem) const;
    // A second name for the plain file name, refusing a taken one.
    bool link(const QString& name, const QString& newName, QString* problem) const;
    // Removes the file only while it is still the one given (same identity,
    // a plain file).
    bool remove(const KeptEntry& file) const;
    // Removes the folder name made by the program: the plain files in it and
    // then the folder; links in it are removed as names, never followed.
    bool removeFolder(const QString& name) const;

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

// A mark of work under way: a small file in a register folder of the
// program's own, held (locked) while its owner lives and naming the files
// that the work made (each by path and identity). A mark held by no one is
// the trace of a run that stopped: removeMarkedLeftovers removes the files
// it names that are still the files made, and the mark.
class OwnMark {
public:
    // A new mark in register; null with problem set when none can be made.
    static std::unique_ptr<OwnMark> make(const KeptFolder& registerFolder, QString* problem);
    ~OwnMark();
    OwnMark(const OwnMark&) = delete;
    OwnMark& operator=(const OwnMark&) = delete;
    // Adds a file that the work made; a folder of its own (made by the
    // work) goes with everything in it. False when the mark cannot be
    // written.
    bool add(const QString& path, const FileIdentity& identity, bool folder = false);
    // The file is done with (renamed into place or removed): no longer named.
    bool drop(const QString& path);
    // Why the last add or drop could not write the mark.
    const QString& problem() const { return m_problem; }

private:
    OwnMark(int registerFd, KeptEntry entry, int fd) : m_registerFd(registerFd), m_entry(std::move(entry)), m_fd(fd)
    {
    }
    bool save();
    struct Made {
        QString path;
        FileIdentity identity;
        bool folder = false;
    };
    int m_registerFd;  // the register folder, opened for the mark's life
    KeptEntry m_entry;
    int m_fd;
    std::vector<Made> m_made;
    QString m_problem;
};

// A temporary beside a file of a kept folder: made new and private under
// "." + name + "." + six letters + suffix, marked in the register of
// temporaries (see temporaryMarks) before it holds anything, and removed
// when it goes unless it was put in place; a kill leaves it marked for the
// next start.
class KeptTemporary {
public:
    static std::unique_ptr<KeptTemporary> make(const KeptFolder& folder, const QString& name, const QString& suffix,
                                               QString* problem);
    ~KeptTemporary();
    KeptTemporary(const KeptTemporary&) = delete;
    KeptTemporary& operator=(const KeptTemporary&) = delete;
    const KeptEntry& entry() const { return m_entry; }
    QString path() const { return m_folder.filePath(m_entry.name); }
    // Renames it over name in its folder, synced with the folder; false
    // with problem set.
    bool place(const QString& name, QString* problem);

private:
    KeptTemporary(const KeptFolder& folder, KeptEntry entry, std::unique_ptr<OwnMark> mark);
    const KeptFolder& m_folder;
    KeptEntry m_entry;
    std::unique_ptr<OwnMark> m_mark;
    bool m_placed = false;
};

// Removes what marks held by no one name (see OwnMark), and those marks.
// Returns the count of files and folders removed.
int removeMarkedLeftovers(const KeptFolder& registerFolder);

// What is done with a plain file that a mark held by no one names, still
// the file made, in its folder (opened): true when it is done with.
using LeftoverHandler = std::function<bool(const KeptFolder& folder, const KeptEntry& file)>;
// As removeMarkedLeftovers, with each named plain file handed to handle
// instead of removed (folders are removed); the marks go after. Returns the
// count of files handled and folders removed.
int handleMarkedLeftovers(const KeptFolder& registerFolder, const LeftoverHandler& handle);

// The register of the temporaries that the program writes beside a file
// (an export, a page of a document set, a kept file written whole, a
// download) and of its working folders: "Exports" in the settings folder,
// opened as the program's own folder (never through a link). A start
// removes what its marks held by no one name.
QString temporaryMarksFolder();
KeptFolder temporaryMarks(bool make);

}  // namespace tavo
