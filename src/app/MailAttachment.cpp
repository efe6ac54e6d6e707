#include "app/MailAttachment.h"

#include "app/AppContext.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"


namespace tavo {

namespace {
constexpr int kMaxNameBytes = 255;
constexpr int kMaxCopies = 999;

// "<name> (n).<ext>" for "<name>.<ext>"; the extension is the last suffix.
QString numberedName(const QString& base, int n)
{
    const int dot = base.lastIndexOf('.');
    if (dot <= 0) return QString("%1 (%2)").arg(base).arg(n);
    return QString("%1 (%2)%3").arg(base.left(dot)).arg(n).arg(base.mid(dot));
}
}  // namespace

bool isXmlAttachmentName(const QString& fileName) { return fileName.toUpper().contains(".XML"); }

SavedAttachment saveXmlAttachment(const QString& folder, const QString& fileName, const QByteArray& body)
{
    if (!isXmlAttachmentName(fileName)) return {};
    // The folder as named; it is made when missing.
    return saveXmlAttachment(KeptFolder::at(folder, true), fileName, body);
}

SavedAttachment saveXmlAttachment(const KeptFolder& folder, const QString& fileName, const QByteArray& body,
                                  const std::function<bool(const QString&, const FileIdentity&)>& made)
{
    SavedAttachment r;
    if (!isXmlAttachmentName(fileName)) return r;
    r.Handled = true;
    const auto base = safeBaseName(fileName);
    // A name starting with "." would make a hidden file.
    if (!base || base->startsWith('.') || base->toUtf8().size() > kMaxNameBytes) {
        r.Error = QString("The attachment name \"%1\" cannot be used as a file name; the attachment was not saved.")
                      .arg(fileName.left(300));
        return r;
    }
    if (!folder) {
        r.Error = QString("%1 The attachment %2 was not saved.").arg(folder.problem(), *base);
        return r;
    }
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = n == 1 ? *base : numberedName(*base, n);
        if (name.toUtf8().size() > kMaxNameBytes) break;
        const auto path = pathInside(folder.path(), name);
        if (!path) break;
        // Made new, inside the folder as opened: any existing entry, a
        // dangling link included, is left alone, and a link put in the
        // folder's place is never followed.
        bool taken = false;
        QString why;
        // Told to made (which marks it) before it takes its name.
        const auto file = folder.createNamed(name, &taken, &why, made);
        if (!file) {
            if (taken) continue;
            r.Error = QString("The attachment %1 cannot be written to %2: %3").arg(*base, *path, why);
            return r;
        }
        if (!folder.fill(*file, body, &why)) {
            r.Error = QString("The attachment %1 cannot be written to %2: %3").arg(*base, *path, why);
            folder.remove(*file);
            return r;
        }
        r.Path = *path;
        return r;
    }
    r.Error = QString("No free file name for the attachment %1 in %2; it was not saved.").arg(*base, folder.path());
    return r;
}

SavedAttachment clMailMessageSaveAttachment(AppContext& context, const QString& fileName, const QByteArray& body)
{
    SavedAttachment r = saveXmlAttachment(context.Prefs.Datastore, fileName, body);
    if (r.Handled) context.LastAttachmentPath = r.Path;
    return r;
}

}  // namespace tavo
