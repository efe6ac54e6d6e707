#pragma once
// The project file (root "project": the header and every project table) and
// its ways: written from the open project database to a file, to the
// exchange FTP server with a notice mail, or as a mail attachment; and read
// into a new project of this installation.

#include "exchange/ExchangeMail.h"
#include "exchange/ReceivedFiles.h"
#include "exchange/TableExchange.h"
#include "data/TAVO_Project.h"
#include "platform/db/Db.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavo {

// ---------------------------------------------------------------- export

// Who exports a project: a project file carries every record whole, so only
// a user who may open every record of the project exports it.
struct ProjectExporter {
    int PersonnelID = -1;
    int AccessLevel = -1;
};

// The refusal of an export by a user to whom records of the project are
// closed: how many, and who may export it. Empty when every record is open
// to the user. Read inside the export's read transaction. Throws db::DbError.
QString closedToExporterText(db::Connection& projectDatabase, const ProjectExporter& exporter);

// Writes the project file of header with every row of the project tables of
// projectDatabase, row by row as they are read (in one read transaction), so
// that a project of any size is written. A file already at path is replaced
// only when the whole document was written. Refused (nothing written, the
// words of closedToExporterText) when a record is closed to the exporter.
ExchangeResult ExportProject(db::Connection& projectDatabase, const TAVO_Project& header, const QString& path,
                             const ProjectExporter& exporter);

// The chosen file name, with ".xml" appended unless it holds ".xml" or ".XML";
// blanks and dots at the end of the name go before it is appended.
QString withXmlExtension(const QString& chosen);

// Where an export's save dialog starts: folder/<name>.xml, for the name of
// what is exported (the ProjectID, the station's or the sample's name), with
// each character a file name cannot hold on every system (< > : " / \ | ? *
// and control characters) made "_" and blanks and dots at its ends left out;
// the folder alone when nothing of the name is left.
QString suggestedXmlPath(const QString& folder, const QString& name);

// The body of the project mail (FTP notice and attachment mail alike).
QString projectMailBody(const QString& projectID);

// Writes the project file into the Other folder of the data store, sends it
// (FTP then notice mail, or mail attachment) and removes the local file,
// whatever happened. progress follows (and can stop) the transfer; told
// hears when it waits for the notice mail (see deliverExchangeFile).
ExchangeResult SendProject(db::Connection& projectDatabase, const TAVO_Project& header, const ProjectExporter& exporter,
                           const SPrefs& prefs, Delivery delivery, const net::TransferProgress& progress = {},
                           const SendStage& told = {});

// ---------------------------------------------------------------- import

// Reads the header of a project file document: the elements id to
// datemodified are required, address to postalcode optional. False (with
// text) for another root or a missing or unreadable element.
ExchangeResult ReadProjectHeader(const VESKXmlParser& document, TAVO_Project& header);

// The same for the project file at path, without holding its document: the
// file is read to its end element by element, and only the first root's name
// and the texts of its direct children are kept (the first of each name), so
// memory stays small whatever the size of the tables. False when the file
// cannot be read or is malformed ("Reading the file failed.") or when its
// header is not sound ("Reading the project header failed."), the step's text
// followed by the reason.
ExchangeResult ReadProjectFileHeader(const QString& path, TAVO_Project& header);

// The outcome of the project-ID conflict dialog: the new ID and name, or
// nullopt for Cancel.
using ProjectConflictResolver =
    std::function<std::optional<std::pair<QString, QString>>(const TAVO_Project& incoming)>;

// Adds the imported project's points to the map layers; undoes its own work
// when it fails.
using ProjectShapesHook = std::function<ExchangeResult(const TAVO_Project& header, db::Connection& projectDatabase)>;

struct ProjectImportSteps {
    ProjectConflictResolver resolveConflict;  // none: a taken ID fails
    std::function<void()> tablesBegin;        // runs once the ID is settled, before anything is made
    ProjectShapesHook addShapes;              // none: no map layers to fill
    TableImportProgress* progress = nullptr;
    // Written in the transaction that registers the project (a poll's
    // record of imports), and undone with it.
    RecordWithImport record;
};

// The project import: reads the header, makes the ID new through the
// resolver when it is taken, creates the project database from the blank
// template with the file's tables under the (new) ProjectID and its Projects
// row in mainDatabase (the project creation of New Project), adds the map
// points and appends the header to headers. The project is not opened. On failure
// nothing stays behind (no database file, no Projects row, no header) and
// the text says which step failed. On success the text is empty, or tells
// that an unfinished database of an interrupted earlier import under the
// same name was removed first.
ExchangeResult ImportProject(db::Connection& mainDatabase, const QString& databaseFolder,
                             std::vector<TAVO_Project>& headers, const QString& path,
                             const ProjectImportSteps& steps = {});

// The conflict dialog's OK rule.
enum class ConflictAnswer { Incomplete, Taken, Accepted };
ConflictAnswer checkConflictAnswer(const QString& id, const QString& name, const std::vector<TAVO_Project>& headers);

}  // namespace tavo
