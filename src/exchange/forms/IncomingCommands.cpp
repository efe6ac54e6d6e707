#include "exchange/forms/IncomingCommands.h"

#include "app/ScheduleImport.h"
#include "app/SingleInstance.h"
#include "data/Schedule.h"
#include "editors/station_task/forms/TasksForm.h"
#include "exchange/ExchangeCommandRules.h"
#include "exchange/ListImport.h"
#include "exchange/ProjectExchange.h"
#include "exchange/forms/ExchangeShell.h"
#include "exchange/forms/ExportProjectForm.h"
#include "lists/TAVOLists.h"
#include "platform/ui/Prompt.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tavo {

namespace {

const QStringList kListFolder{"TAVO"};

std::unique_ptr<TExportProjectForm> progressWindow(MainShell& main, const QString& caption, const QString& text)
{
    auto w = std::make_unique<TExportProjectForm>(main.dialogParent());
    w->setWindowTitle(caption);
    w->ExplanationLabel->setText(text);
    w->show();
    return w;
}

}  // namespace

TIncomingCommands::TIncomingCommands(ExchangeShell& main) : QObject(main.dialogParent()), m_main(main)
{
    setObjectName("IncomingCommands");
    const auto rule = [](const CommandState& s) { return exchangeCommandAvailability(ExchangeCommand::ImportLists, s); };
    m_main.bindCommand("Import_TAVOLists_XML", [this] { Import_TAVOLists_XMLExecute(); }, rule);
    m_main.bindCommand("Import_TAVOLists_FTP", [this] { Import_TAVOLists_FTPExecute(); }, rule);
    m_runner = new PollRunner(this);
    connect(m_runner, &PollRunner::finished, this, &TIncomingCommands::PollFinished);
}

TIncomingCommands::~TIncomingCommands() { m_runner->stop(); }

// ------------------------------------------------------------ list import

void TIncomingCommands::Import_TAVOLists_XMLExecute()
{
    AppContext& c = m_main.Context();
    if (!exchangeCommandAvailability(ExchangeCommand::ImportLists, m_main.CurrentCommandState()).Enabled || !c.Lists)
        return;
    if (!Prompt::current().yesNo("Importing predefined list data will delete the existing data, except for clients "
                                 "and regulations. Continue importing?",
                                 "Confirm Predefined List Import"))
        return;
    const QString file = Prompt::current().openFileName("Open", c.Prefs.Datastore, "XML files (*.xml)");
    if (file.isEmpty()) return;
    ExchangeResult r;
    poll([&] {
        auto progress = progressWindow(m_main, "Importing TAVO List Data", "The list data is being imported.");
        r = importListFile(c.Database, *c.Lists, file, true, progress->OnProgress());
    });
    if (r) Prompt::current().message(listImportDoneText(r), "Success", Prompt::Icon::Information);
    else if (r.cancelled) Prompt::current().message(r.text, "Import Cancelled", Prompt::Icon::Information);
    else Prompt::current().message("File does not contain valid TAVO List Data.\n\n" + r.text, "Invalid File");
}

void TIncomingCommands::Import_TAVOLists_FTPExecute()
{
    AppContext& c = m_main.Context();
    if (!exchangeCommandAvailability(ExchangeCommand::ImportLists, m_main.CurrentCommandState()).Enabled || !c.Lists)
        return;
    const net::FtpAccount account = ftpAccountOf(c.Prefs);
    const IncomingFolders folders = IncomingFolders::of(c.Prefs.Datastore);
    bool missing = false, cancelled = false;
    QString failure;
    ExchangeResult r;
    poll([&] {
        auto progress =
            progressWindow(m_main, "Downloading TAVO List Data", "The list data is being downloaded from FTP site.");
        // The window keeps painting while the server is waited for, and its
        // Cancel stops the download at once.
        const net::TransferProgress waiting = [&progress](qint64, qint64) {
            QApplication::processEvents();
            return !progress->Cancelled;
        };
        const auto stopped = [&progress, &cancelled] {
            cancelled = progress->Cancelled;
            return cancelled ? QString("The download was cancelled: nothing was imported.") : QString();
        };
        bool exists = false;
        if (const net::FtpResult e = net::ftpExists(account, kListFolder, kListFileName, exists, waiting); !e) {
            failure = stopped().isEmpty() ? "Unable to download the TAVO List Data.\n\n" + e.error : stopped();
            return;
        }
        if (!exists) {
            missing = true;
            return;
        }
        IncomingFetch fetch(folders);
        const QString local = fetch.reserve(kListFileName);
        if (local.isEmpty()) {
            failure = "No local copy of the TAVO List Data can be made" +
                      (fetch.problem().isEmpty() ? " in " + folders.incoming + "." : ": " + fetch.problem());
            return;
        }
        if (const net::FtpResult d = fetch.download(account, kListFolder, kListFileName, local, waiting); !d) {
            fetch.remove(local);
            failure = stopped().isEmpty() ? "Unable to download the TAVO List Data.\n\n" + d.error : stopped();
            return;
        }
        progress->setWindowTitle("Importing TAVO List Data");
        progress->ExplanationLabel->setText("The list data is being imported.");
        r = importListFile(c.Database, *c.Lists, local, false, progress->OnProgress());
        if (r) fetch.remove(local);
        else r.text += "\n\nThe downloaded file is " + keptAsText(keepAside(local, folders)) + ".";
    });
    if (missing) Prompt::current().message("There is no TAVO List data on the FTP server", "No Data");
    // A cancel the user asked for is no failure.
    else if (cancelled) Prompt::current().message(failure, "Download Cancelled", Prompt::Icon::Information);
    else if (!failure.isEmpty()) Prompt::current().message(failure, "Download Failed", Prompt::Icon::Error);
    else if (r) Prompt::current().message(listImportDoneText(r), "Success", Prompt::Icon::Information);
    else if (r.cancelled) Prompt::current().message(r.text, "Import Cancelled", Prompt::Icon::Information);
    else Prompt::current().message("File does not contain valid TAVO List Data.\n\n" + r.text, "Invalid File");
}

// ------------------------------------------------------------ polls

PollGate TIncomingCommands::Gate() const
{
    AppContext& c = m_main.Context();
    PollGate g;
    g.loggedIn = c.LoggedIn() && !m_main.isClosing();
    g.pollRunning = PollRunning();
    g.modalOpen = QApplication::activeModalWidget() != nullptr;
    g.transactionOpen = c.Database.transactionDepth() > 0 || c.ProjectDatabase.transactionDepth() > 0;
    return g;
}

bool TIncomingCommands::PollRunning() const { return m_polling || m_runner->running(); }

bool TIncomingCommands::mayImportNow() const
{
    PollGate g = Gate();
    g.pollRunning = m_polling;  // the run that asks is no obstacle; a list import of the user's is
    return pollMayStart(g) && !m_main.pollsWait();
}

template <typename F>
void TIncomingCommands::poll(F&& work)
{
    // No poll starts while this one runs, whatever its windows let through;
    // the timer runs again afterwards, when somebody is still logged in.
    const bool timerWasOn = m_main.pauseTaskTimer();
    m_polling = true;
    struct Done {
        TIncomingCommands& self;
        bool restart;
        ~Done()
        {
            self.m_polling = false;
            if (restart && self.m_main.Context().LoggedIn() && !self.m_main.isClosing()) self.m_main.StartTaskTimer();
        }
    } done{*this, timerWasOn};
    work();
}

void TIncomingCommands::record(const QString& line)
{
    LastRecord = line;
    const QString refused = appendIncomingLog(IncomingFolders::of(m_main.Context().Prefs.Datastore).log, line);
    // A record that cannot be kept is told with each line it misses.
    m_main.showStatus(refused.isEmpty() ? line : line + " — not recorded: " + refused, 120000);
}

IncomingImports TIncomingCommands::imports()
{
    IncomingImports i;
    i.schedule = [this](const IncomingFile& f) { return importSchedule(f); };
    i.project = [this](const IncomingFile& f) { return importProject(f); };
    i.lists = [this](const IncomingFile& f) { return importMailedLists(f); };
    // The polls decide by the main database's record of imports.
    recordIn(i, m_main.Context().Database);
    i.projectWaits = [this] { return m_main.Context().ProjectOpen; };
    // A project or list file that failed is told in a box (a schedule file
    // in the record only), once the poll knows what becomes of it.
    i.refused = [](MailRoute route, const QString& file, const QString& why, const QString& next) {
        if (route == MailRoute::Project)
            Prompt::current().message("Unable to import the project file: " + file + "\n\n" + why + "\n\n" + next,
                                      "Invalid File");
        else if (route == MailRoute::Lists)
            Prompt::current().message("Unable to import TAVO Lists file: " + file + "\n\n" + why + "\n\n" + next,
                                      "Invalid File");
    };
    // What an import has to say is told once its file is off the server.
    i.imported = [](MailRoute route, const QString& text) {
        if (route == MailRoute::Project)
            Prompt::current().message(text, "Project Imported", Prompt::Icon::Information);
        else if (route == MailRoute::Lists)
            Prompt::current().message(text, "Success", Prompt::Icon::Information);
    };
    // An FTP server on which two installations may both import a file is
    // told once in a box, with what to do.
    i.warning = [](const QString& text, const QString& caption) {
        Prompt::current().message(text, caption, Prompt::Icon::Warning);
    };
    i.removing = [this](const QString& what) {
        m_removing = what;
        if (m_stopping && !what.isEmpty())
            m_main.showStatus("Finishing the removal of " + what + " from the server", 0);
    };
    return i;
}

void TIncomingCommands::TaskTimerTimer() { startPolls(MailPoll | FtpSchedulesPoll | FtpProjectsPoll); }
void TIncomingCommands::CheckIncomingMail() { startPolls(MailPoll); }
void TIncomingCommands::CheckFtpSchedules() { startPolls(FtpSchedulesPoll); }
void TIncomingCommands::CheckFtpProjects() { startPolls(FtpProjectsPoll); }

void TIncomingCommands::StopPolls()
{
    // The removal of a file that was imported is finished first (bounded),
    // so that it is not imported again.
    m_stopping = true;
    if (!m_removing.isEmpty()) m_main.showStatus("Finishing the removal of " + m_removing + " from the server", 0);
    m_runner->stop(std::chrono::seconds(10));
    m_stopping = false;
    m_removing.clear();
}

bool TIncomingCommands::DeferClose()
{
    if (m_importing == 0) return false;
    m_closeAfterImport = true;
    m_main.showStatus("The program closes once the import of the file that a poll fetched has ended.", 0);
    return true;
}

void TIncomingCommands::startPolls(int kinds)
{
    const AppContext& c = m_main.Context();
    const SPrefs& p = c.Prefs;
    if (p.IncomingHost.isEmpty()) kinds &= ~MailPoll;
    if (p.FTPServer.isEmpty()) kinds &= ~(FtpSchedulesPoll | FtpProjectsPoll);
    if (!kinds || !pollMayStart(Gate()) || m_main.pollsWait()) return;
    // The polls work in the Datastore: a missing one is made and claimed
    // now, so that no second program imports beside this one.
    if (QString busy; !claimDataFolder(DataFolder::Datastore, p.Datastore, &busy)) {
        if (busy != LastRecord) record(busy);
        return;
    }
    // A record of imports kept beside the data by an earlier version is
    // taken into the main database before anything is polled.
    try {
        for (const QString& line : takeEarlierRecord(m_main.Context().Database, IncomingFolders::of(p.Datastore)))
            record(line);
    } catch (const db::DbError& e) {
        const QString line = "The polls wait: the earlier record of imports " + IncomingFolders::of(p.Datastore).journal +
                             " cannot be read into the database: " + QString::fromUtf8(e.what());
        if (line != LastRecord) record(line);
        return;
    }
    // The poll thread gets copies of the settings it needs; the memory of
    // what was left behind is its own until the run ends.
    const net::Pop3Account mailbox = pop3AccountOf(p);
    const net::FtpAccount ftp = ftpAccountOf(p);
    const QString office = p.ServiceEmail;
    const IncomingFolders folders = IncomingFolders::of(p.Datastore);
    const int personnelID = c.PersonnelID;
    PollMemory& memory = Memory;
    // What arrives while the program is busy, or a project or list file while
    // a project has been opened meanwhile, is imported at a later tick.
    const auto whenFree = [this](IncomingImport import, bool replacesProject) {
        return [this, import, replacesProject](const IncomingFile& file) {
            if (m_closeAfterImport || !mayImportNow() || (replacesProject && m_main.Context().ProjectOpen)) {
                ExchangeResult later{false, "The program is busy; the file waits for the next poll."};
                later.cancelled = true;
                return later;
            }
            // A close asked for meanwhile (from a window of the import)
            // waits for it, and is made once it has ended.
            struct Importing {
                TIncomingCommands& self;
                Importing(TIncomingCommands& s) : self(s) { ++self.m_importing; }
                ~Importing()
                {
                    if (--self.m_importing > 0 || !self.m_closeAfterImport) return;
                    QPointer<QWidget> window = self.m_main.dialogParent()->window();
                    QTimer::singleShot(0, window, [window] {
                        if (window) window->close();
                    });
                }
            } importing{*this};
            return import(file);
        };
    };
    IncomingImports now = imports();
    now.schedule = whenFree(now.schedule, false);
    now.project = whenFree(now.project, true);
    now.lists = whenFree(now.lists, true);
    m_runner->start(
        [=, &memory](const IncomingImports& imports, const IncomingRecord& record, const net::TransferProgress& going) {
            const auto stopped = [&] { return !going(0, 0); };
            if (kinds & MailPoll) pollMailbox(mailbox, office, folders, imports, memory, record, going);
            if ((kinds & FtpSchedulesPoll) && !stopped())
                pollFtpFolder(ftp, FtpPoll::Schedules, personnelID, folders, imports, memory, record, going);
            if ((kinds & FtpProjectsPoll) && !stopped())
                pollFtpFolder(ftp, FtpPoll::Projects, personnelID, folders, imports, memory, record, going);
        },
        now, [this](const QString& l) { record(l); });
}

// ------------------------------------------------------------ the imports

ExchangeResult TIncomingCommands::importSchedule(const IncomingFile& file)
{
    const QString& path = file.path;
    AppContext& c = m_main.Context();
    if (!c.TaskSchedule) return {false, "The tasks are not loaded."};
    QString why;
    bool local = false, tablesLocal = false;
    const bool ok = importScheduleFile(
                        c.Database, *c.TaskSchedule, path, {c.PersonnelID, c.AccessLevel},
                        [&](const WriteAdmission& admission, QString* error, bool* cancelled) {
                            const TableImportOutcome imported =
                                m_main.ImportTableData(path, ImportKind::Schedule, 3, {}, {}, &admission);
                            if (!imported) *error = imported.error, *cancelled = imported.cancelled;
                            tablesLocal = imported.local;
                            return imported.ok;
                        },
                        &why, &local, recordWithImport(file.record)) == ScheduleImportResult::Imported;
    if (ok && file.committed) file.committed();
    if (ok && m_main.tasksWindow()) m_main.tasksWindow()->RefreshTasks();
    ExchangeResult r{ok, why};
    r.local = !ok && (local || tablesLocal);
    return r;
}

ExchangeResult TIncomingCommands::importProject(const IncomingFile& file)
{
    const QString& path = file.path;
    const ExchangeResult r = m_main.ImportProject(
        path, recordWithImport(file.record), file.name.isEmpty() ? QString() : file.name + ", " + file.origin + ",");
    if (r) {
        if (file.committed) file.committed();
        // Named as the file names it, also when the import gave it a new name.
        TAVO_Project header;
        ReadProjectFileHeader(path, header);
        // Told by the poll once the file is removed from the server (see
        // imports()): no box holds the removal back.
        return {true, "The project: " + header.ProjectName + " has been imported."};
    }
    // A failure is told by the poll, which knows what becomes of the file.
    return r;
}

ExchangeResult TIncomingCommands::importMailedLists(const IncomingFile& file)
{
    const QString& path = file.path;
    AppContext& c = m_main.Context();
    if (!c.Lists) return {false, "The lookup lists are not loaded."};
    ExchangeResult r;
    {
        auto progress =
            progressWindow(m_main, "Importing TAVO List Data", "The list data is being imported from email.");
        r = importListFile(c.Database, *c.Lists, path, false, progress->OnProgress(), recordWithImport(file.record));
    }
    if (r && file.committed) file.committed();
    // A failure is told by the poll, which knows what becomes of the file;
    // a success too, once the file is removed from the server.
    if (r) r.text = listImportDoneText(r);
    return r;
}

}  // namespace tavo
