#pragma once
// Whether another program holds a database file: asked of the system through
// SQLite's own locks on it, never guessed from names or device numbers.

#include "platform/db/Db.h"

#include <QString>

namespace tavo::db {

// What the system answers for SQLite's lock bytes of a file (its pending,
// reserved and shared bytes, at 0x40000000): whether a lock that another
// process holds there (a reader or a writer, with a lock of SQLite's or any
// other on those bytes) stands.
struct LockHolder {
    enum class Answer {
        None,   // no other process holds a lock there (or there is no file)
        Held,   // another process holds one
        Unsure  // the system could not be asked: take the file as held
    };
    Answer answer = Answer::Unsure;
    // The holder's process id, when the system names one (0 otherwise).
    long pid = 0;
    // Unsure: why the system could not be asked.
    QString why;

    bool free() const { return answer == Answer::None; }
};

// Asks the system whether another process holds a lock on SQLite's lock
// bytes of the file at path. The question goes through a descriptor of this
// process on that file, so that the locks this process holds itself (its own
// connections' readers and writers) are never taken for another program's,
// nor hide one behind them: SQLite's descriptor when this process has the
// file open, so that no descriptor of it is ever closed here (closing one
// would drop every lock this process holds on the file); otherwise a
// descriptor of its own, opened only while this process has none on the
// file and so holds no lock that closing it could drop. The answer is the
// same on every file system: the lock itself is asked, not a list matched by
// device numbers.
LockHolder lockHolder(const QString& path);

// A database file held for this program alone while this lives: a connection
// of its own takes SQLite's exclusive lock on it, so that no other program
// reads or writes it meanwhile, whatever it does with the file's name. A file
// that another program switched to WAL, where that lock keeps no reader out,
// is switched back to a rollback journal first. Taking the lock rolls back
// what a write of another program that died left in a hot journal, as any
// opening of the file does. Throws DbError naming the file and the cause
// when it cannot be held: another program reads or writes it (isBusy), it
// keeps a write-ahead log that cannot be switched back
// (keepsNoRollbackJournal), it is no database (SQLITE_NOTADB), or it cannot
// be opened.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    // Lets the file go.
    void release() noexcept;

private:
    Connection m_file;
};

}  // namespace tavo::db
