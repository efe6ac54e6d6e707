#include "platform/ui/SaveFileChoice.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

QString replaceFileQuestion(const QString& path)
{
    return QString("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path));
}

QString askFileToSave(Prompt& prompt, const QString& caption, const QString& folder, const QString& filter,
                      const std::function<QString(const QString& chosen)>& finalName,
                      const std::function<bool(const QString& name)>& refused,
                      const std::function<QString(const QString& name)>& question)
{
    QString start = folder;
    for (;;) {
        const QString chosen = prompt.saveFileName(caption, start, filter);
        if (chosen.isEmpty()) return {};
        const QString name = finalName ? finalName(chosen) : chosen;
        if (refused && refused(name)) return {};
        const QFileInfo at(name);
        const QString ask = question               ? question(name)
                            : at.exists() || at.isSymLink() ? replaceFileQuestion(name)
                                                            : QString();
        if (ask.isEmpty() || prompt.yesNo(ask, caption, Prompt::Icon::Warning)) return name;
        start = name;  // No: the dialog again, at the name given
    }
}

}  // namespace tavo
