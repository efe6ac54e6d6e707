#pragma once
// Which file on disk a name stands for, as the program tells its own files
// apart from one put in their place.

#include <QString>

#include <optional>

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

// The identity of the plain file at path, not following a link.
std::optional<FileIdentity> plainFileIdentity(const QString& path);

}  // namespace tavo
