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

#include "platform/fs/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

class OwnMark;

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
    // The removals below set what they remove aside under a new hidden name
    // of the program's own, drawn at random, compare it there and remove it;
    // the aside name is first written in mark (the work's own mark, which a
    // start settles) or, without one, in a mark of the removal's own in the
    // register of temporaries (KeptTemporary.h): a kill at any step leaves
    // nothing hidden for good, as the start that settles the mark finishes
    // the removal of the program's own and puts another program's file back
    // under its name (removeMarkedItem). Where no mark can be written (a full
    // disk), what is removed is compared and removed by name.
    //
    // Removes the file only while it is still the one given (same identity,
    // a plain file).
    bool remove(const KeptEntry& file, OwnMark* mark = nullptr) const;
    // Removes name only while it is still the identity given (a plain file,
    // or a socket or other entry that a program the program started made),
    // never a link or a folder. False with errno set when it stays.
    bool removeIdentified(const QString& name, const FileIdentity& identity, OwnMark* mark = nullptr) const;
    // Removes the folder name made by the program: the plain files in it and
    // then the folder; links in it are removed as names, never followed.
    // With identity, only while the folder is still that one.
    bool removeFolder(const QString& name, std::optional<FileIdentity> identity = std::nullopt,
                      OwnMark* mark = nullptr) const;

private:
    KeptFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    static KeptFolder refused(QString path, QString problem);
    int m_fd = -1;
    QString m_path;
    QString m_problem;
};

// A sentence telling that what stands at path is not what the program keeps
// there (a link, a folder, a file), with what the program does: nothing
// through it.
QString keptRefusalText(const QString& path, const QString& what);

}  // namespace tavo
