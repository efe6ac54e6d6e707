#pragma once
// The task timer's polls run on a thread of their own, so that the window
// paints and answers while a server is waited for. The poll thread does the
// network work only: what a poll hands on (its imports, the lines it
// records, its questions to the record of imports, whether a project file
// waits) runs on the thread that made the runner, the GUI thread, where the
// databases are used; the poll thread waits for each import's result and
// each answer of the record. One run at a time.
//
//     PollRunner runner;
//     runner.start([](const IncomingImports& imports, const IncomingRecord& record,
//                     const net::TransferProgress& going) {
//         pollMailbox(account, office, folders, imports, memory, record, going);
//     }, guiImports, guiRecord);
//     ...
//     runner.stop();  // closing: the run ends at once

#include "exchange/IncomingPolls.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <thread>

namespace tavo {

class PollRunner : public QObject {
    Q_OBJECT
public:
    // What one run does on the poll thread, with the imports and the record
    // handed through to the runner's thread, and the progress function to
    // give its transfers (false once the run is being stopped).
    using Work = std::function<void(const IncomingImports& imports, const IncomingRecord& record,
                                    const net::TransferProgress& going)>;

    explicit PollRunner(QObject* parent = nullptr);
    ~PollRunner() override;  // stops a running poll

    // Starts work on a thread of its own; false, and nothing started, while
    // a run is under way. finished() follows on this object's thread.
    bool start(Work work, IncomingImports imports, IncomingRecord record);
    bool running() const { return m_running; }

    // Ends a running poll: its transfer is dropped (within about a second
    // on a mailbox, 50 ms on FTP), an import not yet begun does not run, and
    // the poll thread is waited for. No finished() follows. The removal of a
    // file already imported (which follows the imports' finishing) goes on
    // for finishFor at most; meanwhile this thread's events other than the
    // user's input are handled, so the window paints and the poll's last
    // lines are recorded. With no time it ends at once.
    void stop(std::chrono::milliseconds finishFor = std::chrono::milliseconds(0));

    // What a run shares with its thread (its stop).
    struct Shared;

signals:
    void finished();

private:
    void ended(unsigned run);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_running = false;
    bool m_stopping = false;
    unsigned m_run = 0;
};

}  // namespace tavo
