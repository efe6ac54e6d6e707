#pragma once
// A set of document pages saved under one chosen name, written whole or not
// at all: every page goes first to a temporary of its own beside its target,
// and only when all are written are they renamed into place.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/fs/KeptFiles.h"

#include <memory>
#include <vector>

namespace tavo::documents {

// The files of a set of pageCount pages saved under saveFile: the chosen
// file itself, then the name with 1, 2, ... before the extension ext.
QStringList pageSetFiles(const QString& saveFile, const QString& ext, int pageCount);

// The further pages of a set saved earlier under saveFile: name1, name2, ...
// (before the extension ext) for as long as they exist. These are what the
// user is asked about before a new set replaces the chosen file.
QStringList earlierSetPages(const QString& saveFile, const QString& ext);

// Paths as a message lists them, one a line: at most max, then "and N more".
QString pathListText(const QStringList& paths, int max = 10);

// The question asked before a set is saved over the chosen file while pages
// of an earlier set lie beside it (earlier): Yes replaces the whole set.
QString replaceSetQuestion(const QString& chosen, const QStringList& earlier);

// Why nothing can be saved at file: its folder is missing, is no folder, or
// cannot be written. Empty when the folder takes files.
QString saveFolderProblem(const QString& file);

// What a saved run that ended before its pages were put in place tells:
// nothing was saved, and what became of the chosen file.
QString nothingSavedText(const QString& chosen, const QString& why);

class PageSetWriter {
public:
    // targets: the set's files in page order; replacing: files of an earlier
    // set under the same name that the user confirmed replacing.
    PageSetWriter(QStringList targets, QStringList replacing);
    ~PageSetWriter();
    PageSetWriter(const PageSetWriter&) = delete;
    PageSetWriter& operator=(const PageSetWriter&) = delete;

    // A new, empty temporary beside page's target for the page to be written
    // into; empty with *error set when none can be made. Each temporary is
    // named in the set's mark before it exists, so that those a kill leaves
    // are removed at the next start (see temporaryMarks).
    QString temporaryFor(int page, QString* error);
    // Writes the page's bytes into a new temporary beside its target; false
    // with *error naming the target (never the temporary) and the cause.
    bool writePage(int page, const QByteArray& bytes, QString* error);
    // A new private working folder in the system's temporary folder, named
    // prefix + six letters, marked as the program's own and removed with
    // the set; empty with *error set when none can be made.
    QString workFolder(const QString& prefix, QString* error);
    // Writes a page to print into the working folder under name: its path,
    // or empty with *error naming the cause.
    QString writeWorkPage(const QString& name, const QByteArray& bytes, QString* error);
    // Removes every temporary and the working folder now, before a failure
    // or a stop is told: empty when all are gone, or a sentence naming the
    // pages whose temporaries could not be removed (left marked for the
    // next start).
    QString discard();
    // Renames every page's temporary over its target (a file it replaces
    // gives it its mode), then removes the pages of the earlier set that the
    // new one does not replace. False with *error set when a page could not
    // be put in place; the pages put in place before it are named in the
    // error.
    bool commit(QString* error);

private:
    bool marked(QString* error);
    QStringList removeTemporaries();
    QStringList m_targets;
    QStringList m_replacing;
    std::vector<QString> m_temporaries;  // by page; empty: none made
    std::vector<FileIdentity> m_identities;  // of each temporary, as made
    std::unique_ptr<KeptWorkFolder> m_work;  // the working folder, when made
    std::unique_ptr<OwnMark> m_mark;
};

}  // namespace tavo::documents
