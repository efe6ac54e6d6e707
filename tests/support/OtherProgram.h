#pragma once
// Another program holding a data folder (the Database folder unless told
// otherwise): a child process that claims the folder as a starting program
// does and waits until it is ended (killed).

#include "app/SingleInstance.h"

#include <QString>

#include <sqlite3.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace tavo::test {

class OtherProgram {
public:
    explicit OtherProgram(const QString& folder, DataFolder kind = DataFolder::Database)
        : OtherProgram([folder, kind] {
              // Held for the child's life.
              return DataFolderLock::claim(kind, folder, nullptr).release() != nullptr;
          })
    {
    }
    // A program that makes claim (true when it holds what it claims) and
    // holds it until it is ended.
    explicit OtherProgram(const std::function<bool()>& claim)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            const bool holds = claim();
            const char held = holds ? '1' : '0';
            if (::write(ready[1], &held, 1) != 1 || !holds) _exit(1);
            for (;;) pause();
        }
        ::close(ready[1]);
        char held = '0';
        const bool told = ::read(ready[0], &held, 1) == 1;
        ::close(ready[0]);
        m_pid = pid;
        if (!told || held != '1') end();
    }
    ~OtherProgram() { end(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // True while it holds the folder.
    bool holds() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Kills it, as kill -9 does: the system lets go of its lock.
    void end()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Another program reading a database file for its life: a child process
// that holds a read transaction on it until it is killed.
class OtherReader {
public:
    explicit OtherReader(const QString& path)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            sqlite3* db = nullptr;
            const bool held =
                sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char c = held ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1 || !held) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = '0';
        m_held = ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
        m_pid = pid;
    }
    ~OtherReader()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    OtherReader(const OtherReader&) = delete;
    OtherReader& operator=(const OtherReader&) = delete;
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

// Another program in the middle of a write to a database file: a child
// process that has begun a write transaction (BEGIN IMMEDIATE and sql, so
// that its rollback journal is beside the file) and waits until it is told
// to commit, or is killed.
class OtherWriter {
public:
    OtherWriter(const QString& path, const QString& sql)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            sqlite3* db = nullptr;
            const QByteArray begin = ("BEGIN IMMEDIATE; " + sql + ";").toUtf8();
            const bool held = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                                  SQLITE_OK &&
                              sqlite3_exec(db, begin.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            char c = held ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1 || !held) ::_exit(1);
            if (::read(go[0], &c, 1) != 1) ::_exit(1);
            // Its COMMIT's result: 0 when it committed.
            const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            ::_exit(rc == SQLITE_OK ? 0 : 2);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = '0';
        m_held = ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
        m_go = go[1];
        m_pid = pid;
    }
    ~OtherWriter()
    {
        if (m_go >= 0) ::close(m_go);
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }
    // Lets it commit; true when its COMMIT succeeded.
    bool commit()
    {
        if (m_pid <= 0 || m_go < 0) return false;
        const char c = 1;
        const bool told = ::write(m_go, &c, 1) == 1;
        ::close(m_go);
        m_go = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_held = false;
};

}  // namespace tavo::test
