#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace tavo {

// Reading is done here too, so that no code outside this door opens a file
// by a road that could also write it.

// The whole file at path (followed as named; a Qt resource ":/..." too);
// nullopt with problem set when it is missing, no file, larger than
// maxBytes or unreadable.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* problem = nullptr);
// The file at path opened for reading only (a Qt resource too); null with
// problem set when it cannot be. The device refuses to be opened again for
// writing.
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
