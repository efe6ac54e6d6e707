#pragma once
// Helpers that the files of platform/fs share among themselves; nothing
// outside platform/fs includes this header.

#include <QByteArray>
#include <QString>

namespace tavo::fs_detail {

QByteArray native(const QString& s);
QString systemError(int error);
// Six random letters and digits, for a new name.
QString randomPart();
// Writes all of bytes to fd, going on after an interruption.
bool writeAll(int fd, const QByteArray& bytes);
// Makes the names in a folder durable: after a rename, a new name or a
// removal, so that a power loss brings back neither the old file nor a lost
// new one.
bool syncFolder(int folderFd);
// A single name inside a folder: no separator, not "." or "..".
bool plainName(const QString& name);

// The name under which a file of the program's own is compared before it is
// removed (KeptFolder::remove): its own name behind a prefix, in its folder.
QString asideName(const QString& name);

// Gives the file open at fd (made without a name) the name in the folder;
// false with errno set.
bool nameUnnamed(int fd, int folderFd, const QString& name);

// A file made without a name in the folder (where the file system can), or
// -1.
int makeUnnamed(int folderFd, int flags);

}  // namespace tavo::fs_detail
