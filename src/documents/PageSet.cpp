#include "documents/PageSet.h"

#include "documents/DocumentFiles.h"
#include "platform/fs/KeptFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tavo::documents {

QStringList pageSetFiles(const QString& saveFile, const QString& ext, int pageCount)
{
    QStringList out{saveFile};
    for (int p = 1; p < pageCount; ++p) out << numberedFileName(saveFile, ext, p);
    return out;
}

QStringList earlierSetPages(const QString& saveFile, const QString& ext)
{
    QStringList out;
    for (int p = 1;; ++p) {
        const QString page = numberedFileName(saveFile, ext, p);
        const QFileInfo info(page);
        if (!info.exists() && !info.isSymLink()) break;
        out << page;
    }
    return out;
}

QString pathListText(const QStringList& paths, int max)
{
    QStringList shown;
    for (qsizetype i = 0; i < paths.size() && i < max; ++i) shown << QDir::toNativeSeparators(paths[i]);
    if (paths.size() > max) shown << QString("and %1 more").arg(paths.size() - max);
    return shown.join("\n");
}

QString replaceSetQuestion(const QString& chosen, const QStringList& earlier)
{
    return "Beside " + QDir::toNativeSeparators(chosen) + " lie further pages of a set saved under that name:\n" +
           pathListText(earlier) +
           "\n\nReplace the whole set? The new pages take their places, and the pages the new set does not need "
           "are removed. No saves nothing.";
}

QString saveFolderProblem(const QString& file)
{
    const QFileInfo folder(QFileInfo(file).absolutePath());
    const QString name = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists()) return "Nothing was saved: the folder " + name + " does not exist.";
    if (!folder.isDir()) return "Nothing was saved: " + name + " is not a folder.";
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return "Nothing was saved: the folder " + name +
               " cannot be written to (it is read-only, or you have no right to write there).";
    return {};
}

QString nothingSavedText(const QString& chosen, const QString& why)
{
    const QString kept = QFileInfo::exists(chosen) ? QDir::toNativeSeparators(chosen) + " is kept as it was"
                                                   : QDir::toNativeSeparators(chosen) + " was not made";
    return why + " Nothing was saved: " + kept + ", and no page of the set was written.";
}

namespace {

// The folder of a page's file, opened as the user named it.
KeptFolder folderOf(const QString& file) { return KeptFolder::at(QFileInfo(file).absolutePath(), false); }

// Removes the plain file named name in folder, whatever it holds now (a
// page writer may have replaced the temporary with a file of its own); a
// link or a folder in its place stays.
void removePlainFile(const KeptFolder& folder, const QString& name)
{
    if (const auto now = folder.entry(name)) folder.remove(*now);
}

}  // namespace

PageSetWriter::PageSetWriter(QStringList targets, QStringList replacing)
    : m_targets(std::move(targets)), m_replacing(std::move(replacing)), m_temporaries(size_t(m_targets.size()))
{
}

PageSetWriter::~PageSetWriter() { removeTemporaries(); }

QString PageSetWriter::temporaryFor(int page, QString* error)
{
    if (page < 0 || page >= m_targets.size()) {
        if (error) *error = "No page " + QString::number(page + 1) + " in the set.";
        return {};
    }
    const QFileInfo target(m_targets[page]);
    const KeptFolder folder = folderOf(m_targets[page]);
    // Hidden, beside the target, made afresh (never an existing file or link).
    QString why;
    const auto made = folder ? folder.create("." + target.fileName() + ".", QString(), &why) : std::nullopt;
    if (!made) {
        if (error)
            *error = "Cannot write in the folder " + QDir::toNativeSeparators(target.absolutePath()) + ": " +
                     (folder ? why : folder.problem());
        return {};
    }
    QString& kept = m_temporaries[size_t(page)];
    if (!kept.isEmpty()) removePlainFile(folder, kept);
    kept = made->name;
    return folder.filePath(made->name);
}

void PageSetWriter::removeTemporaries()
{
    for (qsizetype p = 0; p < m_targets.size(); ++p) {
        QString& t = m_temporaries[size_t(p)];
        if (t.isEmpty()) continue;
        if (const KeptFolder folder = folderOf(m_targets[p])) removePlainFile(folder, t);
        t.clear();
    }
}

bool PageSetWriter::commit(QString* error)
{
    QStringList placed;
    for (qsizetype p = 0; p < m_targets.size(); ++p) {
        QString& t = m_temporaries[size_t(p)];
        const KeptFolder folder = folderOf(m_targets[p]);
        QString why = t.isEmpty() ? QString("no page was written") : folder.problem();
        if (t.isEmpty() || !folder || !folder.replace(t, QFileInfo(m_targets[p]).fileName(), &why)) {
            if (error) {
                *error = "The page " + QDir::toNativeSeparators(m_targets[p]) + " could not be put in place: " + why;
                if (!error->endsWith('.')) *error += '.';
                if (!placed.isEmpty()) *error += "\n\nThese pages were saved before it:\n" + pathListText(placed);
            }
            removeTemporaries();
            return false;
        }
        t.clear();
        placed << m_targets[p];
    }
    // The earlier set's pages past the new set's end go: the user confirmed
    // replacing that set. Only plain files; a link or a folder stays.
    for (const QString& old : m_replacing) {
        if (m_targets.contains(old)) continue;
        if (const KeptFolder folder = folderOf(old)) removePlainFile(folder, QFileInfo(old).fileName());
    }
    return true;
}

}  // namespace tavo::documents
