#pragma once
// What the office sends: File > Import > TAVO List Data (from a file, from
// FTP) and the task timer's polls of the exchange mailbox and FTP folders.
// Made once by the main window, whose child it is.

#include "exchange/IncomingPolls.h"
#include "exchange/PollRunner.h"

#include <QObject>

namespace tavo {

class ExchangeShell;

class TIncomingCommands : public QObject {
    Q_OBJECT
public:
    explicit TIncomingCommands(ExchangeShell& main);
    ~TIncomingCommands() override;  // a running poll ends first

    void Import_TAVOLists_XMLExecute();
    void Import_TAVOLists_FTPExecute();

    // The task timer's tick: the mailbox, the FTP schedules folder and the
    // FTP projects folder, in this order, in one run on the poll thread (see
    // PollRunner), so that the window paints and answers meanwhile; each
    // returns at once. A poll whose server setting is empty does nothing
    // (one of blanks is tried, and its refusal recorded); one that may not
    // start now (see PollGate), as while another runs, waits for the next
    // tick. An import that arrives while the program is busy (a modal
    // window, a transaction, another import) waits for the next tick too.
    void TaskTimerTimer();
    void CheckIncomingMail();
    void CheckFtpSchedules();
    void CheckFtpProjects();
    // Ends a running poll (closing, logging out): at once, but for the
    // removal from its server of a file already imported, which is given a
    // few seconds while the window paints and the status line says what is
    // being finished.
    void StopPolls();
    // Asked as the window is about to close: true while a poll's import is
    // under way (the window's close waits for it, and the status line says
    // so); the window is closed again once that import has ended.
    bool DeferClose();

    // Whether a poll may start now.
    PollGate Gate() const;
    bool PollRunning() const;

signals:
    // A poll run ended by itself (not through StopPolls).
    void PollFinished();

public:

    // What the polls left behind in this run, and the last line they recorded
    // (also in the status line and the data store's Incoming.log).
    PollMemory Memory;
    QString LastRecord;

private:
    enum PollKind { MailPoll = 1, FtpSchedulesPoll = 2, FtpProjectsPoll = 4 };
    void startPolls(int kinds);
    bool mayImportNow() const;
    template <typename F>
    void poll(F&& work);
    void record(const QString& line);
    IncomingImports imports();
    // Each writes the file's row of the record of imports in its own
    // transaction, and tells the poll the moment it has committed.
    ExchangeResult importSchedule(const IncomingFile& file);
    ExchangeResult importProject(const IncomingFile& file);
    ExchangeResult importMailedLists(const IncomingFile& file);

    ExchangeShell& m_main;
    PollRunner* m_runner = nullptr;
    bool m_polling = false;
    int m_importing = 0;              // a poll's import under way (nested in its windows)
    bool m_closeAfterImport = false;  // the window's close waits for it
    bool m_stopping = false;
    QString m_removing;       // what the poll is removing from its server now
};

}  // namespace tavo
