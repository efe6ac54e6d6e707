/*
 * Asks for the name of a file to save and settles whether an existing file or link may be
 * replaced, and produces the texts of those questions. askFileToSave loops on the Prompt's save
 * dialog until it has a name that is accepted, refused or cancelled. It reopens the dialog after a
 * folder is in the way or the user answers No.
 */
#include "platform/ui/SaveFileChoice.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

QString replaceFileQuestion(const QString& path)
{
    const QFileInfo at(path);
    const QString shown = QDir::toNativeSeparators(path);
    // A link is checked first, so its question names where it leads rather than treating it as a
    // plain file.
    if (at.isSymLink())
        return QString("%1 is a link to %2.\nDo you want to replace the link with the new file? %2 itself is "
                       "left as it is.")
            .arg(shown, QDir::toNativeSeparators(at.symLinkTarget()));
    return QString("%1 already exists.\nDo you want to replace it?").arg(shown);
}

QString folderInTheWayText(const QString& path)
{
    return QString("%1 is a folder: the file cannot take its place.\n\nChoose another name.")
        .arg(QDir::toNativeSeparators(path));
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
        // A link to a folder is not treated as a folder here; it gets the replace question, which
        // replaces the link itself.
        if (!question && at.isDir() && !at.isSymLink()) {
            prompt.message(folderInTheWayText(name), caption, Prompt::Icon::Warning);
            // The dialog reopens in the folder that holds the one in the way.
            start = QFileInfo(name).absolutePath();
            continue;
        }
        // A link whose target is gone reports exists() false, so isSymLink() is checked as well to
        // still ask before replacing it.
        const QString ask = question               ? question(name)
                            : at.exists() || at.isSymLink() ? replaceFileQuestion(name)
                                                            : QString();
        if (ask.isEmpty() || prompt.yesNo(ask, caption, Prompt::Icon::Warning)) return name;
        start = name;  // No: the dialog again, at the name given
    }
}

}  // namespace tavo
