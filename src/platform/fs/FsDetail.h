#pragma once
// Helpers that the files of platform/fs share among themselves; nothing
// outside platform/fs includes this header.

#include "platform/fs/FileIdentity.h"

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

// A new name under which a file or folder of the program's own is set aside
// in its folder to be compared before it is removed (KeptFolder::remove):
// hidden, of the program's own and drawn at random, so that no other program
// can guess it and none gives it (kAsidePrefix and sixteen letters or
// digits). It is written in a mark before the rename, so that a start
// finishes or undoes a removal that a kill stopped.
inline constexpr const char* kAsidePrefix = ".removing-";
QString newAsideName();
// Puts what a removal set aside at aside (another program's file, found there
// in place of the program's own) back under its name; when a further file
// has taken that name meanwhile, under a visible name beside it
// ("<name>.kept-XXXXXX"), never left hidden. False when it stays.
bool giveBack(int folderFd, const QString& aside, const QString& name);
// Removes the program's own file name from one of its private folders (a
// register of marks) while it is still the file of identity; false when it
// stays.
bool unlinkIfSame(int folderFd, const QString& name, const FileIdentity& identity);

// Gives the file open at fd (made without a name) the name in the folder;
// false with errno set.
bool nameUnnamed(int fd, int folderFd, const QString& name);

// A file made without a name in the folder (where the file system can), or
// -1.
int makeUnnamed(int folderFd, int flags);

}  // namespace tavo::fs_detail
