#pragma once
// What the exchange command units use of the main window beyond what every
// command unit has (MainShell): the task timer they hold still while they
// work, whether the window is closing, the status line the polls write to,
// and the import of an exchange file's table block. The main window
// implements it; the units know nothing else of it.

#include "exchange/ExchangeMail.h"
#include "exchange/ReceivedFiles.h"
#include "exchange/TableExchange.h"
#include "workspace/forms/MainShell.h"

#include <QString>

namespace tavo {

class WriteAdmission;

// What an import of an exchange file's table block came to.
struct TableImportOutcome {
    bool ok = false;
    QString error;           // why nothing was imported
    bool cancelled = false;  // the user stopped it
    bool local = false;      // failed for a reason of this installation, not of the file
    explicit operator bool() const { return ok; }
};

class ExchangeShell : public MainShell {
public:
    // Stops the task timer; true when it was running.
    virtual bool pauseTaskTimer() = 0;
    // Runs the task timer again at the TaskInterval of the preferences (0
    // stops it).
    virtual void StartTaskTimer() = 0;
    // The window is closing: no poll starts and the timer stays off.
    virtual bool isClosing() const = 0;
    // Something besides PollGate holds the polls back now (an import under
    // way, an editor waiting for a pick on the map): no poll starts, and a
    // running one leaves its files for the next tick.
    virtual bool pollsWait() const = 0;
    // Shows text in the status line for timeoutMs.
    virtual void showStatus(const QString& text, int timeoutMs) = 0;

    // Imports the table block of an exchange file of that kind (the project
    // kind into the open project database, the others into the main
    // database), mode 0 replacing and mode 3 appending rows, all or nothing.
    // With a caption, the progress window shows meanwhile with that caption
    // and explanation, and its Cancel stops the import.
    // A schedule file is imported only with the write gate's admission of
    // its task (admission), made inside the import's transaction.
    virtual TableImportOutcome ImportTableData(const QString& fileName, ImportKind kind, int mode,
                                               const QString& caption = {}, const QString& explanation = {},
                                               const WriteAdmission* admission = nullptr) = 0;
    // File > Import > Project's import without its messages (the polls'),
    // writing record with the project's registration. from names the file
    // and where it came from, for the question asked when its ID is in use.
    virtual ExchangeResult ImportProject(const QString& path, const RecordWithImport& record,
                                         const QString& from) = 0;

protected:
    ~ExchangeShell() = default;
};

}  // namespace tavo
