#include "app/MailAttachment.h"

#include "app/AppContext.h"
#include "platform/fs/Paths.h"

#include <QFile>
#include <QFileInfo>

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
    if (!ensurePrivateFolder(folder)) {
        r.Error = QString("The data-store folder %1 cannot be created; the attachment %2 was not saved.")
                      .arg(folder, *base);
        return r;
    }
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = n == 1 ? *base : numberedName(*base, n);
        if (name.toUtf8().size() > kMaxNameBytes) break;
        const auto path = pathInside(folder, name);
        if (!path) break;
        QFile file(*path);
        // NewOnly refuses any existing entry, a dangling link included.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(*path) || QFileInfo(*path).isSymLink()) continue;
            r.Error = QString("The attachment %1 cannot be written to %2: %3").arg(*base, *path, file.errorString());
            return r;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(body) != body.size() || !file.flush()) {
            r.Error = QString("The attachment %1 cannot be written to %2: %3").arg(*base, *path, file.errorString());
            file.close();
            file.remove();
            return r;
        }
        file.close();
        r.Path = *path;
        return r;
    }
    r.Error = QString("No free file name for the attachment %1 in %2; it was not saved.").arg(*base, folder);
    return r;
}

SavedAttachment clMailMessageSaveAttachment(AppContext& context, const QString& fileName, const QByteArray& body)
{
    SavedAttachment r = saveXmlAttachment(context.Prefs.Datastore, fileName, body);
    if (r.Handled) context.LastAttachmentPath = r.Path;
    return r;
}

}  // namespace tavo
