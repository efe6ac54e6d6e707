#pragma once
// XML attachments of incoming mail, written into the data-store folder for
// the mail poll to import.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavo {

class AppContext;
class KeptFolder;
struct FileIdentity;

// True for an attachment this handler writes: its upper-cased name holds ".XML".
bool isXmlAttachmentName(const QString& fileName);

struct SavedAttachment {
    bool Handled = false;  // false: not an XML attachment, left to the mail reader
    QString Path;          // the file written; empty when nothing was written
    QString Error;         // why nothing was written
    bool saved() const { return !Path.isEmpty(); }
};

// Writes an XML attachment into folder under its base name (the part after
// the last "/" or "\"). A name that is empty, starts with "." (a hidden
// file), holds a control character or is longer than 255 bytes is refused. An existing file is never
// replaced: the attachment then gets the first free name "<name> (2).<ext>",
// "<name> (3).<ext>", …. The folder is created (0700) when missing. A write
// that fails leaves no file behind.
SavedAttachment saveXmlAttachment(const QString& folder, const QString& fileName, const QByteArray& body);
// The same into a folder opened before (a link put in its place since is
// never followed). made, when given, is told each file made before it takes
// its name (see KeptFolder::createNamed); false refuses the file.
SavedAttachment saveXmlAttachment(const KeptFolder& folder, const QString& fileName, const QByteArray& body,
                                  const std::function<bool(const QString& path, const FileIdentity& identity)>& made =
                                      {});

// The mail reader's attachment event: an XML attachment is written into the
// data-store folder and LastAttachmentPath names the file written, or is
// emptied when nothing was (so the poll never imports an earlier file again).
SavedAttachment clMailMessageSaveAttachment(AppContext& context, const QString& fileName, const QByteArray& body);

}  // namespace tavo
