#pragma once
// What the office sends: File > Import > TAVO List Data (from a file, from
// FTP) and the task timer's polls of the exchange mailbox and FTP folders.
// Made once by the main window, whose child it is.

#include "exchange/IncomingPolls.h"

#include <QObject>

namespace tavo {

class ExchangeShell;

class TIncomingCommands : public QObject {
    Q_OBJECT
public:
    explicit TIncomingCommands(ExchangeShell& main);

    void Import_TAVOLists_XMLExecute();
    void Import_TAVOLists_FTPExecute();

    // The task timer's tick: the mailbox, the FTP schedules folder and the
    // FTP projects folder, in this order. A poll whose server setting is
    // empty does nothing (one of blanks is tried, and its refusal
    // recorded); one that may not start now (see PollGate) waits for the
    // next tick. Each switches the task timer off while it works.
    void TaskTimerTimer();
    void CheckIncomingMail();
    void CheckFtpSchedules();
    void CheckFtpProjects();

    // Whether a poll may start now.
    PollGate Gate() const;
    bool PollRunning() const { return m_polling; }

    // What the polls left behind in this run, and the last line they recorded
    // (also in the status line and the data store's Incoming.log).
    PollMemory Memory;
    QString LastRecord;

private:
    template <typename F>
    void poll(F&& work);
    void record(const QString& line);
    IncomingImports imports();
    ExchangeResult importSchedule(const QString& path);
    ExchangeResult importProject(const QString& path);
    ExchangeResult importMailedLists(const QString& path);

    ExchangeShell& m_main;
    bool m_polling = false;
};

}  // namespace tavo
