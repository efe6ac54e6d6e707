#pragma once
// The error box of the data classes: which method failed and why.

#include "platform/db/Db.h"

#include <QString>

#include <exception>

namespace tavo {

inline constexpr const char* kClassErrorCaption = "Transecta Class Error";

// "Error in method " + method + "\n\n" + " MESSAGE: " + message
QString classErrorText(const QString& method, const QString& message);

// "The disk holding <folder> is full." with what was not done (a sentence)
// and what to do once there is room ("save again").
QString diskFullText(const QString& folder, const QString& notDone, const QString& again);

// The folder of the file a database failure concerns ("the database" when
// it names none), as a message shows it.
QString failedFolderText(const db::DbError& e);

// What to tell when the database file could not be written for a cause the
// user can mend: the file is read-only, its folder cannot be written, the
// disk holding it is full, another program holds it, or another program
// switched it to a journal that a write over two files cannot use. It names
// the file (the folder of a full disk or a read-only folder), says that
// nothing was written and what to do. Empty for any other failure.
QString writeFailureText(const QString& method, const db::DbError& e);

// While one lives, a write failure that writeFailureText tells is told with
// the words of the command around it ("Nothing was deleted.", "try again"),
// not those of the data class whose write failed inside it (a save's "your
// edits are still in the editor", where no editor may be open).
class FailureWords {
public:
    FailureWords(QString notDone, QString again);
    ~FailureWords();
    FailureWords(const FailureWords&) = delete;
    FailureWords& operator=(const FailureWords&) = delete;

private:
    friend QString writeFailureText(const QString& method, const db::DbError& e);
    QString m_notDone, m_again;
    FailureWords* m_outer;
};

// What a refused link or unlink did: nothing (FailureWords of the links).
inline const QString kLinkNotChanged = QStringLiteral("Nothing was linked or unlinked; the records are as they were.");

// What a database that another program switched to WAL, and that could not
// be switched back, means for the user and what to do; reopen says how the
// program comes to switch it back ("open the project again").
QString walKeptText(const db::DbError& e, const QString& reopen);

// Shows the box (OK, no icon) under "Transecta Class Error"; a failure that
// writeFailureText tells is shown in its words instead, with a warning icon. The database
// overload is used for database failures, the other for everything else (a
// database failure reaching it is told as by the first); both show the same box.
void ShowClassErrorMessage(const QString& method, const db::DbError& e) noexcept;
void ShowClassErrorMessage(const QString& method, const std::exception& e) noexcept;

}  // namespace tavo
