#include "platform/ui/SaveFileChoice.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

QString replaceFileQuestion(const QString& path)
{
    return QString("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path));
}

QString askFileToSave(Prompt& prompt, const QString& caption, const QString& folder, const QString& filter,
                      const std::function<QString(const QString& chosen)>& finalName)
{
    QString start = folder;
    for (;;) {
        const QString chosen = prompt.saveFileName(caption, start, filter);
        if (chosen.isEmpty()) return {};
        const QString name = finalName ? finalName(chosen) : chosen;
        const QFileInfo at(name);
        if (!at.exists() && !at.isSymLink()) return name;
        if (prompt.yesNo(replaceFileQuestion(name), caption, Prompt::Icon::Warning)) return name;
        start = name;  // No: the dialog again, at the name given
    }
}

}  // namespace tavo
