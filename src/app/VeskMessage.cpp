/*
 * Builds and shows the messages for failed operations. Database write failures of the kinds
 * writeFailureText knows get plain advice; anything else gets the generic box with the method name
 * and the exception text. FailureWords is a thread-local chain: while an instance lives, its "not
 * done" and "again" phrases replace the default ones. The show functions are noexcept and swallow
 * any exception from the prompt.
 */
#include "app/VeskMessage.h"

#include "app/MainDatabase.h"

#include "platform/ui/Prompt.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

QString classErrorText(const QString& method, const QString& message)
{
    return "Error in method " + method + "\n\n" + " MESSAGE: " + message;
}

namespace {
void show(const QString& method, const char* what) noexcept
{
    // A throw from the prompt is caught, so the noexcept function never terminates the program.
    try {
        Prompt::current().message(classErrorText(method, QString::fromUtf8(what)), kClassErrorCaption,
                                  Prompt::Icon::None);
    } catch (...) {
    }
}
}  // namespace

QString diskFullText(const QString& folder, const QString& notDone, const QString& again)
{
    return QString("The disk holding %1 is full.\n\n%2 Free some space on that disk, then %3.")
        .arg(QDir::toNativeSeparators(folder), notDone, again);
}

QString failedFolderText(const db::DbError& e)
{
    // The folder of the failing file, or the words "the database" when the error names no file.
    return e.file().isEmpty() ? QString("the database") : QFileInfo(e.file()).absolutePath();
}

namespace {
thread_local FailureWords* t_failureWords = nullptr;
}

FailureWords::FailureWords(QString notDone, QString again)
    : m_notDone(std::move(notDone)), m_again(std::move(again)), m_outer(t_failureWords)
{
    t_failureWords = this;
}

FailureWords::~FailureWords() { t_failureWords = m_outer; }

QString walKeptText(const db::DbError& e, const QString& reopen)
{
    const QString file = e.file().isEmpty() ? QString("The database") : QDir::toNativeSeparators(e.file());
    return QString("%1 keeps a write-ahead log (journal mode WAL), which another program set. Until it keeps a "
                   "rollback journal again, the writes that change it together with another database cannot be "
                   "made: deleting a sample, a station, a task or a project; linking stations and samples to a "
                   "task; saving a new station or a renamed one; and saving a sample that marks its task "
                   "collected, is renamed, or is new from a station or task editor.\n\nClose every other program "
                   "that uses the file, make sure you may write it and its folder, then %2: the program switches "
                   "it back.")
        .arg(file, reopen);
}

QString writeFailureText(const QString& method, const db::DbError& e)
{
    // Any other kind of error gives empty text, which sends ShowClassErrorMessage to the generic
    // box.
    if (!e.isReadOnly() && !e.isDiskFull() && !e.isFolderReadOnly() && !e.isBusy() && !e.keepsNoRollbackJournal())
        return {};
    // A failed write is rolled back whole; an editor keeps what was entered.
    const bool deleting = method.startsWith("Delete");
    QString notDone = deleting ? QString("Nothing was deleted.")
                               : QString("The record was not saved; your edits are still in the editor.");
    QString again = deleting ? QString("try again") : QString("save again");
    // The innermost live FailureWords overrides both phrases.
    if (t_failureWords) {
        notDone = t_failureWords->m_notDone;
        again = t_failureWords->m_again;
    }
    // Checked in this order, so an error that reports several kinds is told as the first of them.
    if (e.isDiskFull()) return diskFullText(failedFolderText(e), notDone, again);
    if (e.isFolderReadOnly())
        return QString("The folder %1 cannot be written: the database %2 keeps a journal file there while it is "
                       "changed. Make the folder writable and %3.\n\n%4")
            .arg(QDir::toNativeSeparators(failedFolderText(e)), QFileInfo(e.file()).fileName(), again, notDone);
    const QString file = e.file().isEmpty() ? QString("The database") : QDir::toNativeSeparators(e.file());
    if (e.keepsNoRollbackJournal()) {
        // The main database is switched back at start, and a project database when it is opened
        // again; so the advice differs by file name, compared without case.
        const bool main = QFileInfo(e.file()).fileName().compare(kMainDatabaseFile, Qt::CaseInsensitive) == 0;
        return walKeptText(e, main ? QString("start TAVO Rurir again") : QString("open the project again")) +
               "\n\n" + notDone;
    }
    if (e.isBusy())
        return QString("%1 is in use by another program, which holds it locked. Close that program (or wait until "
                       "it is done) and %2.\n\n%3")
            .arg(file, again, notDone);
    return QString("%1 is read-only: make it writable and %2.\n\n%3").arg(file, again, notDone);
}

void ShowClassErrorMessage(const QString& method, const db::DbError& e) noexcept
{
    try {
        // If building the plain text throws, the generic message is shown instead.
        if (const QString plain = writeFailureText(method, e); !plain.isEmpty()) {
            Prompt::current().message(plain, kApplicationTitle, Prompt::Icon::Warning);
            return;
        }
    } catch (...) {
    }
    show(method, e.what());
}
void ShowClassErrorMessage(const QString& method, const std::exception& e) noexcept
{
    // A database failure caught as any exception is told as one.
    if (const auto* failure = dynamic_cast<const db::DbError*>(&e)) return ShowClassErrorMessage(method, *failure);
    show(method, e.what());
}

}  // namespace tavo
