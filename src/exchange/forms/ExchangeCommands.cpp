/*
 * Binds the main window's project exchange commands to their availability rules and runs them. The
 * XML export writes the open project to a chosen file. The FTP and e-mail exports share
 * sendProject, which shows a TransferWindow while sending. Import takes a chosen file and runs
 * ImportProject, which the polls also call: it is refused while a project is open, pauses the task
 * timer until it returns, and shows the conflict dialog and a progress window as the import asks
 * for them. AddImportedProjectShapes decides which map-layer failures stop an import.
 */
#include "exchange/forms/ExchangeCommands.h"

#include "workspace/MapLayers.h"

#include "exchange/ExchangeCommandRules.h"
#include "exchange/forms/ExchangeShell.h"
#include "exchange/forms/ExportProjectForm.h"
#include "exchange/forms/ProjectConflictForm.h"
#include "platform/gui/TransferWindow.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/SaveFileChoice.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/MainListForm.h"

#include <QLabel>

#include <memory>

namespace tavo {

// The commands object is a child of the dialog parent, so it lives as long as that window.
TExchangeCommands::TExchangeCommands(ExchangeShell& main) : QObject(main.dialogParent()), m_main(main)
{
    setObjectName("ExchangeCommands");
    // Builds one availability check per command; each binding's closure keeps its own command and
    // judges the state it is given when asked.
    const auto rule = [](ExchangeCommand c) {
        return [c](const CommandState& s) { return exchangeCommandAvailability(c, s); };
    };
    // Both menu entries run nothing; they are bound only so that their rule enables or disables
    // them.
    m_main.bindCommand("ExportMenuAction", [] {}, rule(ExchangeCommand::ExportMenu));
    m_main.bindCommand("Export_ProjectXMLAction", [this] { Export_ProjectXMLActionExecute(); },
                       rule(ExchangeCommand::ExportProject));
    m_main.bindCommand("Export_ProjectFTPAction", [this] { Export_ProjectFTPActionExecute(); },
                       rule(ExchangeCommand::ExportProject));
    m_main.bindCommand("Export_ProjectEmailAction", [this] { Export_ProjectEmailActionExecute(); },
                       rule(ExchangeCommand::ExportProject));
    m_main.bindCommand("ImportMenuAction", [] {}, rule(ExchangeCommand::ImportMenu));
    m_main.bindCommand("Import_Project", [this] { Import_ProjectExecute(); }, rule(ExchangeCommand::ImportProject));
}

void TExchangeCommands::Export_ProjectXMLActionExecute()
{
    AppContext& c = m_main.Context();
    // Without an open project there is nothing to export, and the command returns silently.
    if (!c.ProjectOpen) return;
    // The name is final (".xml" added) before the user is asked whether a
    // file of that name is replaced.
    const QString path =
        askFileToSave(Prompt::current(), "Specify XML File",
                      suggestedXmlPath(c.Prefs.Datastore, c.CurrentHeader.ProjectID), "XML files (*.xml)",
                      withXmlExtension);
    // An empty path means no file was chosen, and nothing is exported.
    if (path.isEmpty()) return;
    ExchangeResult r;
    {
        // The wait cursor lasts only for the export, so it is gone before the result box shows.
        WaitCursor wait;
        r = ExportProject(c.ProjectDatabase, c.CurrentHeader, path, {c.PersonnelID, c.AccessLevel});
    }
    if (r)
        Prompt::current().message("The project has been exported.\n\nIt was written to " + path + ".",
                                  "Project Exported", Prompt::Icon::Information);
    else
        Prompt::current().message("Unable to export the project.\n\n" + r.text, "Export Failed",
                                  Prompt::Icon::Error);
}

void TExchangeCommands::sendProject(Delivery delivery)
{
    AppContext& c = m_main.Context();
    if (!c.ProjectOpen) return;
    ExchangeResult r;
    {
        // The transfer window lives in this inner block, so it is closed before any result box
        // shows.
        TransferWindow wait(m_main.dialogParent(), "Export Project",
                            delivery == Delivery::Ftp ? "The project is being uploaded to the FTP server."
                                                      : "The project is being sent by e-mail.");
        // The callback replaces the window's text with what the send is waiting for.
        r = SendProject(c.ProjectDatabase, c.CurrentHeader, {c.PersonnelID, c.AccessLevel}, c.Prefs, delivery, wait.progress(),
                        [&wait](const QString& waitingFor) {
                            wait.TextLabel->setText(waitingFor);
                            wait.adjustSize();  // the longer text shown whole
                        });
    }
    // The order matters. A cancel with nothing delivered is only told. A full success comes next.
    // A failed result with delivered set means the upload reached the server and only the notice
    // failed, so it gets a warning rather than an error.
    if (r.cancelled && !r.delivered)
        Prompt::current().message(kNothingSentText, "Export Cancelled", Prompt::Icon::Information);
    else if (r) Prompt::current().message("The project has been exported.", "Project Exported", Prompt::Icon::Information);
    else if (r.delivered)
        // The file is on the server; only the office's notice is missing.
        Prompt::current().message("The project has been uploaded to the FTP server.\n\n" + r.text,
                                  "Project Uploaded, Notice Not Sent", Prompt::Icon::Warning);
    else
        Prompt::current().message("Unable to export the project.\n\n" + r.text, "Export Failed",
                                  Prompt::Icon::Error);
}

void TExchangeCommands::Export_ProjectFTPActionExecute() { sendProject(Delivery::Ftp); }
void TExchangeCommands::Export_ProjectEmailActionExecute() { sendProject(Delivery::Mail); }

void TExchangeCommands::Import_ProjectExecute()
{
    AppContext& c = m_main.Context();
    const QString path = Prompt::current().openFileName("Open", c.Prefs.Datastore, "XML files (*.xml)");
    if (path.isEmpty()) return;
    // Called with no record and no origin, so the conflict dialog keeps its own explanation.
    const ExchangeResult r = ImportProject(path);
    if (r)
        Prompt::current().message("The project has been imported." + (r.text.isEmpty() ? QString() : "\n\n" + r.text),
                                  "Project Imported", Prompt::Icon::Information);
    else Prompt::current().message("Unable to import the specified file.\n\n" + r.text, "Invalid File");
}

ExchangeResult TExchangeCommands::ImportProject(const QString& path, const RecordWithImport& record,
                                                const QString& from)
{
    AppContext& c = m_main.Context();
    if (c.ProjectOpen) {
        // The refusal is flagged local: it comes from the project open here, not from the file.
        ExchangeResult open{false, "A project is open; close it before importing another."};
        open.local = true;
        return open;
    }
    // No poll starts while the import runs, whatever the progress window lets through.
    const bool timerWasOn = m_main.pauseTaskTimer();
    // Restarts the timer on every return path, but only when the timer was running before the
    // pause.
    struct RestartTimer {
        ExchangeShell& main;
        bool on;
        ~RestartTimer()
        {
            if (on) main.StartTaskTimer();
        }
    } restart{m_main, timerWasOn};

    // Created hidden. The import shows it through tablesBegin.
    auto progress = std::make_unique<TExportProjectForm>(m_main.dialogParent());
    progress->setWindowTitle("Importing Project");
    progress->ExplanationLabel->setText("The project data is being imported.");

    ProjectImportSteps steps;
    // Returns the new ID and name, or nullopt when the dialog is closed without being accepted.
    steps.resolveConflict = [this, &c, &from](const TAVO_Project& incoming) -> std::optional<std::pair<QString, QString>> {
        TProjectConflictForm dialog(c.ProjectHeaders, m_main.dialogParent());
        // Asked by a poll, with nobody having chosen the file: which file,
        // from where, and why it is asked.
        if (!from.isEmpty())
            dialog.setExplanation(QString("The project file %1 holds the project ID \"%2\", which is already in use "
                                          "here. Give the project a new ID and name to import it, or Cancel to leave "
                                          "it unimported.")
                                      .arg(from, incoming.ProjectID));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return std::make_pair(dialog.GetNewProjectID(), dialog.GetNewProjectName());
    };
    steps.addShapes = [&c](const TAVO_Project& header, db::Connection& project) {
        return AddImportedProjectShapes(c.Prefs.Database, header, project);
    };
    // The receiver is the window itself. After Cancel, its report returns false, which stops the
    // import.
    steps.progress = progress->OnProgress();
    steps.record = record;
    // The progress window shows once the header has been read and the ID settled.
    steps.tablesBegin = [&progress] { progress->show(); };
    ExchangeResult r = tavo::ImportProject(c.Database, c.Prefs.Database, c.ProjectHeaders, path, steps);
    // Closes the progress window before the project list reloads and before the caller shows any
    // message.
    progress.reset();
    // The list is reloaded only after a successful import, and only while the projects view is
    // showing.
    if (r && c.CurrentView == kViewProjects && m_main.listWindow()) m_main.listWindow()->Load(1);
    return r;
}

ExchangeResult TExchangeCommands::AddImportedProjectShapes(const QString& databaseFolder, const TAVO_Project& header,
                                                           db::Connection& projectDatabase)
{
    // There are three outcomes. Ok succeeds. A refused write fails with its text and stops the
    // import. Any other failure is shown as a warning, and success is still returned, so the
    // import goes on without those points.
    const MapResult r = addImportedProjectShapes(databaseFolder, header, projectDatabase);
    if (r.Ok) return {true, {}};
    if (r.WriteRefused) return {false, r.Text};
    Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Warning);
    return {true, {}};
}

}  // namespace tavo
