/*
 * Names the files of a multi-page set, words the messages about saving it, and writes a set whole
 * or not at all. PageSetWriter records, for each page, the name and file identity of a temporary
 * it made beside the target. writePage fills a fresh temporary; commit renames each one over its
 * target in page order, then removes leftover pages of the earlier set. discard, also run by the
 * destructor, removes remaining temporaries and the working folder. A temporary is removed only
 * while its entry still has the identity recorded when it was made.
 */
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
    // The chosen file is page 0 and the numbers start at 1: pageCount 3 gives the name, its 1 and
    // its 2; a pageCount of 1 or less gives the chosen file alone.
    QStringList out{saveFile};
    for (int p = 1; p < pageCount; ++p) out << numberedFileName(saveFile, ext, p);
    return out;
}

QStringList earlierSetPages(const QString& saveFile, const QString& ext)
{
    QStringList out;
    // Stops at the first missing number: with pages 1, 2 and 4 present, only 1 and 2 are listed.
    for (int p = 1;; ++p) {
        const QString page = numberedFileName(saveFile, ext, p);
        const QFileInfo info(page);
        // exists() follows links, so a link whose target is gone is caught by isSymLink and still
        // counts as a page.
        if (!info.exists() && !info.isSymLink()) break;
        out << page;
    }
    return out;
}

QString pathListText(const QStringList& paths, int max)
{
    QStringList shown;
    for (qsizetype i = 0; i < paths.size() && i < max; ++i) shown << QDir::toNativeSeparators(paths[i]);
    // With 12 paths and max 10: ten lines, then "and 2 more".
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
    // A relative file name is judged against the current directory, since the folder is taken from
    // the absolute path.
    const QFileInfo folder(QFileInfo(file).absolutePath());
    const QString name = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists()) return "Nothing was saved: the folder " + name + " does not exist.";
    if (!folder.isDir()) return "Nothing was saved: " + name + " is not a folder.";
    // Making an entry in a folder needs both write and search rights on it.
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return "Nothing was saved: the folder " + name +
               " cannot be written to (it is read-only, or you have no right to write there).";
    return {};
}

QString nothingSavedText(const QString& chosen, const QString& why)
{
    // Checked when the text is made, so it tells whether the chosen file exists at that moment.
    const QString kept = QFileInfo::exists(chosen) ? QDir::toNativeSeparators(chosen) + " is kept as it was"
                                                   : QDir::toNativeSeparators(chosen) + " was not made";
    return why + " Nothing was saved: " + kept + ", and no page of the set was written.";
}

namespace {

// The folder of a page's file, opened as the user named it.
KeptFolder folderOf(const QString& file) { return KeptFolder::at(QFileInfo(file).absolutePath(), false); }

}  // namespace

// One temporary slot and one identity per target, so a page index is valid for both vectors.
PageSetWriter::PageSetWriter(QStringList targets, QStringList replacing)
    : m_targets(std::move(targets)),
      m_replacing(std::move(replacing)),
      m_temporaries(size_t(m_targets.size())),
      m_identities(size_t(m_targets.size()))
{
}

// A writer dropped without commit leaves no temporaries behind; after a successful commit the
// names are cleared, and only the working folder remains to go.
PageSetWriter::~PageSetWriter() { discard(); }

bool PageSetWriter::marked(QString* error)
{
    // The mark is made once and shared by every temporary; a failure leaves it null, so the next
    // call tries again.
    if (m_mark) return true;
    QString why;
    m_mark = OwnMark::make(temporaryMarks(true), &why);
    if (!m_mark && error) *error = "The temporary pages cannot be marked as the program's own: " + why;
    return m_mark != nullptr;
}

QString PageSetWriter::temporaryFor(int page, QString* error)
{
    // Pages count from 0; the message counts from 1.
    if (page < 0 || page >= m_targets.size()) {
        if (error) *error = "No page " + QString::number(page + 1) + " in the set.";
        return {};
    }
    if (!marked(error)) return {};
    const QFileInfo target(m_targets[page]);
    const KeptFolder folder = folderOf(m_targets[page]);
    // Hidden, beside the target, made afresh (never an existing file or
    // link), and named in the mark before it exists.
    QString why;
    // The name starts with a dot and the target's name, which hides it beside the target.
    const auto made = folder ? folder.create("." + target.fileName() + ".", QString(), &why, m_mark.get())
                             : std::nullopt;
    if (!made) {
        if (error)
            *error = "Nothing can be written in the folder " + QDir::toNativeSeparators(target.absolutePath()) + ": " +
                     (!folder ? folder.problem() : why);
        return {};
    }
    QString& kept = m_temporaries[size_t(page)];
    // A page made again: its earlier temporary is removed only while it is still that file, and is
    // dropped from the mark either way.
    if (!kept.isEmpty()) {
        if (const auto now = folder.entry(kept); now && now->identity == m_identities[size_t(page)]) folder.remove(*now);
        m_mark->drop(folder.filePath(kept));
    }
    kept = made->name;
    m_identities[size_t(page)] = made->identity;
    return folder.filePath(made->name);
}

bool PageSetWriter::writePage(int page, const QByteArray& bytes, QString* error)
{
    // Each call makes a fresh temporary, so writing a page twice replaces the first temporary.
    if (temporaryFor(page, error).isEmpty()) return false;
    // Not synced: the pages are put in place together, and a page set cut
    // short is removed whole.
    const KeptFolder folder = folderOf(m_targets[page]);
    // The target is passed so that an error names it rather than the temporary.
    return folder.fill({m_temporaries[size_t(page)], m_identities[size_t(page)], 0}, bytes, error, false,
                       m_targets[page]);
}

QString PageSetWriter::workFolder(const QString& prefix, QString* error)
{
    // Made once; later calls return the same path and ignore prefix.
    if (!m_work) {
        QString why;
        m_work = KeptWorkFolder::make(prefix, &why);
        if (!m_work) {
            if (error) *error = "Cannot make a temporary folder: " + why;
            return {};
        }
    }
    return m_work->path();
}

QString PageSetWriter::writeWorkPage(const QString& name, const QByteArray& bytes, QString* error)
{
    // workFolder must have succeeded first.
    if (!m_work) {
        if (error) *error = "No temporary folder was made for the pages.";
        return {};
    }
    if (!m_work->write(name, bytes, error)) return {};
    return m_work->folder().filePath(name);
}

QStringList PageSetWriter::removeTemporaries()
{
    QStringList left;
    for (qsizetype p = 0; p < m_targets.size(); ++p) {
        QString& t = m_temporaries[size_t(p)];
        if (t.isEmpty()) continue;
        const KeptFolder folder = folderOf(m_targets[p]);
        // Only the file made for the page, while it is still that file; one
        // that cannot be removed stays named in the mark for the next start.
        const auto now = folder.entry(t);
        // A temporary that is gone, or replaced by another file, is skipped unnamed; only a failed
        // removal is reported. The name is cleared either way, so a second call does nothing.
        if (now && now->identity == m_identities[size_t(p)] && !folder.remove(*now)) left << m_targets[p];
        t.clear();
    }
    return left;
}

QString PageSetWriter::discard()
{
    const QStringList left = removeTemporaries();
    QString told;
    if (m_work) {
        told = m_work->remove();
        m_work.reset();
    }
    // The text starts with a space so that callers can append it to a sentence.
    if (!left.isEmpty())
        told = QString(" The temporary files of %1 %2 could not be removed:\n%3\nThey are removed when the "
                       "program next starts.%4")
                   .arg(left.size())
                   .arg(left.size() == 1 ? "page" : "pages", pathListText(left),
                        told.isEmpty() ? QString() : " " + told);
    else if (!told.isEmpty())
        told = " " + told;
    return told;
}

bool PageSetWriter::commit(QString* error)
{
    QStringList placed;
    for (qsizetype p = 0; p < m_targets.size(); ++p) {
        QString& t = m_temporaries[size_t(p)];
        const KeptFolder folder = folderOf(m_targets[p]);
        QString why = t.isEmpty() ? QString("no page was written") : folder.problem();
        // A page that replaces a file of the user's keeps that file's mode.
        if (t.isEmpty() || !folder ||
            !folder.replace(t, QFileInfo(m_targets[p]).fileName(), &why, KeptFolder::Mode::OfReplaced)) {
            if (error) {
                *error = "The page " + QDir::toNativeSeparators(m_targets[p]) + " could not be put in place: " + why;
                if (!error->endsWith('.')) *error += '.';
                if (!placed.isEmpty()) *error += "\n\nThese pages were saved before it:\n" + pathListText(placed);
                *error += discard();
            }
            // Runs too when error is null; after the call above it finds nothing left, as the
            // names are cleared and the working folder reset.
            discard();
            return false;
        }
        // Cleared so that discard and the destructor leave the placed file alone.
        t.clear();
        placed << m_targets[p];
    }
    // The earlier set's pages past the new set's end go: the user confirmed
    // replacing that set. Only plain files; a link or a folder stays.
    for (const QString& old : m_replacing) {
        // Pages the new set just placed are kept: an earlier set with numbers 1 to 4, replaced by
        // three pages (the name, 1 and 2), loses only 3 and 4.
        if (m_targets.contains(old)) continue;
        if (const KeptFolder folder = folderOf(old))
            if (const auto now = folder.entry(QFileInfo(old).fileName())) folder.remove(*now);
    }
    return true;
}

}  // namespace tavo::documents
