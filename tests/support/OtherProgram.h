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

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

}  // namespace tavo::test
