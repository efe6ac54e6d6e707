/*
 * Checks project IDs and names before they become file names, builds project file paths, and runs
 * the open project's life cycle. Load opens and migrates the project database, then fills the four
 * lists in one read transaction; Unload undoes all of it when a step fails.
 * CheckAnalysesWithoutSample runs after Load and passes each deletion through the write gate
 * twice: once to filter what may be shown, and again inside the deleting transaction. The
 * project's attributes are written to PRJ_Attributes through a field list that maps each column to
 * an AttributesRow member.
 */
#include "data/Project.h"

#include "data/WriteGate.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "platform/db/RowMap.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "platform/mem/Heap.h"
#include "platform/ui/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavo {

namespace {
// What is wrong with one part of a project file name; empty when nothing.
QString namePartProblem(const QString& text)
{
    // A separator would let the name reach outside the Projects folder.
    if (text.contains('/') || text.contains('\\')) return "a folder separator (\"/\" or \"\\\")";
    if (text.contains("..")) return "\"..\"";
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return "a control character";
    // "_PN_" joins ID and name in the file name, so inside either part it would make the split
    // ambiguous.
    if (text.contains("_PN_")) return "\"_PN_\"";
    return {};
}
// What another system cannot hold in a file name; empty when nothing.
QString portableNameProblem(const QString& text)
{
    // The first of the seven characters found is the one named in the message.
    for (QChar c : QStringLiteral("<>:\"|?*"))
        if (text.contains(c)) return QString("\"%1\", which a file name cannot hold on every system").arg(c);
    if (text.endsWith(' ') || text.endsWith('.'))
        return "a blank or a dot at its end, which some systems drop from a file name";
    // This matches a device name on its own or followed by blanks and an extension, so "nul",
    // "COM3.txt" and "LPT1 .log" are all refused, but "CONSOLE" is not.
    static const QRegularExpression device("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$",
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(text).hasMatch()) return "a device name, which some systems do not take as a file name";
    return {};
}

}  // namespace

// The checks shared with existing projects run first, so their message wins; the ID is checked
// before the name, and only the first problem found is reported.
QString NewProjectNameProblem(const QString& projectID, const QString& projectName)
{
    if (QString p = ProjectNameProblem(projectID, projectName); !p.isEmpty()) return p;
    if (const QString p = portableNameProblem(projectID); !p.isEmpty())
        return QString("The project number \"%1\" cannot be used: it holds %2.").arg(projectID, p);
    if (const QString p = portableNameProblem(projectName); !p.isEmpty())
        return QString("The project name \"%1\" cannot be used: it holds %2.").arg(projectName, p);
    return {};
}

QString ProjectNameProblem(const QString& projectID, const QString& projectName)
{
    // Only the ID must be present; an empty name passes here.
    if (projectID.isEmpty()) return "The project number has not been specified.";
    if (const QString p = namePartProblem(projectID); !p.isEmpty())
        return QString("The project number \"%1\" cannot be used: it holds %2.").arg(projectID, p);
    // The length below counts UTF-8 bytes, so a non-ASCII letter counts as more than one: ID "A1"
    // with name "Site" gives "A1_PN_Site.db", 13 bytes.
    if (const QString p = namePartProblem(projectName); !p.isEmpty())
        return QString("The project name \"%1\" cannot be used: it holds %2.").arg(projectName, p);
    // The longest file name of the disk, in bytes, with room for the
    // temporary suffix of a new file.
    if ((projectID + "_PN_" + projectName + ".db").toUtf8().size() > 200)
        return "The project number and name are too long for a file name.";
    return {};
}

QString ProjectsFolder(const QString& databaseFolder) { return joinPath(databaseFolder, "Projects"); }

std::optional<QString> ProjectDatabasePath(const QString& databaseFolder, const QString& projectID,
                                           const QString& projectName)
{
    // An unusable ID or name gives no path at all, so no caller can build a file name that
    // ProjectNameProblem would refuse.
    if (!ProjectNameProblem(projectID, projectName).isEmpty()) return std::nullopt;
    return pathInside(ProjectsFolder(databaseFolder), projectID + "_PN_" + projectName + ".db");
}

// Header is declared before Samples and Stations, so it is already set when they are given it.
// Nothing is opened here; Load does that.
Project::Project(db::Connection& projectDatabase, const QString& databaseFolder, const TAVO_Project& header)
    : Header(header),
      Samples(projectDatabase, Header),
      Stations(projectDatabase, Header.ProjectID),
      LabResults(projectDatabase),
      Boreholes(projectDatabase),
      m_db(projectDatabase),
      m_databaseFolder(databaseFolder)
{
}

Project::~Project() = default;

// Every failure path of Load comes through here, leaving the connection closed, the closed-records
// cache empty and every list reset.
void Project::Unload()
{
    m_db.close();
    m_closed.clear();
    LabResults.Reset();
    Samples.Reset();
    Stations.Reset();
    Boreholes.Reset();
}

bool Project::Load()
{
    m_closed.clear();  // a connection opened again counts its changes from nought
    const auto path = ProjectDatabasePath(m_databaseFolder, Header.ProjectID, Header.ProjectName);
    // Before anything is shown, the connection and lists are dropped, so no earlier project stays
    // loaded behind the message.
    if (!path) {
        Unload();
        Prompt::current().message(QString("The project \"%1\" cannot be opened: its ProjectID or name cannot be "
                                          "part of a file name.")
                                      .arg(Header.ProjectID),
                                  kApplicationTitle, Prompt::Icon::Error);
        return false;
    }
    // A symlink whose target is gone still counts as present here, and openAndMigrate is left to
    // report it.
    if (const QFileInfo file(*path); !file.exists() && !file.isSymLink()) {
        // A start puts back or names what a stopped deletion set aside; a
        // file gone for another reason is told as such.
        Unload();
        Prompt::current().message(QString("The project %1 cannot be opened: its database is missing. No file is "
                                          "at\n%2\n\nIf it was moved or renamed, put it back there (close the "
                                          "program first) and open the project again.")
                                      .arg(Header.ProjectID, QDir::toNativeSeparators(*path)),
                                  kApplicationTitle, Prompt::Icon::Error);
        return false;
    }
    try {
        db::openAndMigrate(m_db, *path, db::SchemaKind::Project);
        try {
            // Only the keepsNoRollbackJournal kind of failure is turned into a warning. Any other
            // DbError is rethrown to the outer catch, which unloads.
            m_db.keepRollbackJournal();
        } catch (const db::DbError& e) {
            if (!e.keepsNoRollbackJournal()) throw;
            // The project opens; what it cannot write is told now, once.
            Prompt::current().message(walKeptText(e, "open the project again") + "\n\n(" +
                                          QString::fromUtf8(e.what()) + ")",
                                      kApplicationTitle, Prompt::Icon::Warning);
        }
        // The lists take about as much memory as the file holds.
        mem::ReserveHeap(std::size_t(QFileInfo(*path).size()));
        // The lists, in this order, each read once per project, in one read
        // transaction.
        db::ReadTransaction read(m_db);
        // The read transaction lasts until the end of the try block, so all four lists see the
        // same state of the file.
        LabResults.Load();
        Samples.Load();
        Stations.Load();
        Boreholes.Load();
    } catch (const db::DbError& e) {
        // This covers failures to open, to migrate the schema and to load any of the lists alike.
        Unload();
        Prompt::current().message(QString("The project database could not be opened.\n\n%1\n\n%2")
                                      .arg(*path, QString::fromUtf8(e.what())),
                                  kApplicationTitle, Prompt::Icon::Error);
        return false;
    }
    return true;
}

void Project::CheckAnalysesWithoutSample(int personnelID, int accessLevel)
{
    // A user who may not change records gets neither a question nor a change.
    if (!mayChangeRecords(accessLevel)) return;
    const Writer writer{personnelID, accessLevel};
    std::vector<StoredAnalysis> left;
    try {
        db::ReadTransaction read(m_db);
        // Each analysis is moved into left only when the gate raises no refusal for it and, if it
        // names one, for its sample. Refused analyses are dropped silently.
        for (StoredAnalysis& a : LabResults.StoredUnlisted()) {
            // Only what the user may change is named or changed.
            std::vector<GatedRecord> changes{gatedAnalysis(a.LabSampleID)};
            if (!a.USID.isEmpty()) changes.push_back(gatedSample(a.USID));
            if (!WriteGate::refusal(writer, &m_db, nullptr, changes)) left.push_back(std::move(a));
        }
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("CheckAnalysesWithoutSample()", e);
        return;
    }
    // No question is asked when nothing qualifies.
    if (left.empty()) return;
    const QString named = namedAnalyses(left, true);
    // The singular and plural texts differ only in number and pronouns; both name the analyses in
    // named.
    const QString question =
        left.size() == 1
            ? "1 lab analysis of this project is listed by no saved sample: " + named +
                  ".\n\nIt was saved while the editor of its sample was open, and the program ended before the "
                  "sample was saved with it; or its sample was deleted. No sample shows it.\n\nDelete it now? No "
                  "keeps it; no other sample will take it."
            : QString::number(left.size()) + " lab analyses of this project are listed by no saved sample: " +
                  named +
                  ".\n\nThey were saved while the editor of their sample was open, and the program ended before "
                  "the sample was saved with them; or their sample was deleted. No sample shows them.\n\nDelete "
                  "them now? No keeps them; no other sample will take them.";
    // Answering No leaves everything as stored.
    if (!Prompt::current().yesNo(question, "Lab Analyses Without Sample", Prompt::Icon::Warning)) return;
    std::vector<QString> ids;
    std::vector<GatedRecord> changes;
    // The gate list is rebuilt from left with the same pairing as above: each analysis, plus its
    // sample when it names one.
    for (const StoredAnalysis& a : left) {
        ids.push_back(a.LabSampleID);
        changes.push_back(gatedAnalysis(a.LabSampleID));
        if (!a.USID.isEmpty()) changes.push_back(gatedSample(a.USID));
    }
    // Asked again where the rows are deleted: one closed while the question
    // waited refuses the whole delete, everything stays, and the user is
    // told so once the transaction has ended.
    std::optional<WriteRefusal> refused;
    try {
        db::Transaction tx(m_db);
        WriteRefusal why;
        // This second admission runs inside the write transaction, so a record closed while the
        // question waited is caught before any row is deleted.
        const std::optional<WriteAdmission> admitted = WriteGate::admit(tx, writer, &m_db, nullptr, changes, &why);
        if (!admitted) refused = why;
        else if (!LabResults.DeleteLabRows(*admitted, ids)) return;  // told; everything stays
        else tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteLabResults()", e);
        return;
    }
    // The refusal is shown only after the transaction scope has closed.
    if (refused) {
        Prompt::current().message(refused->Text + (left.size() == 1 ? " The lab analysis was not deleted; nothing was changed."
                                                                    : " None of the lab analyses was deleted; nothing was changed."),
                                  refused->Caption);
        return;
    }
    // The in-memory list drops the analyses only after the delete has been committed.
    LabResults.Forget(ids);
}

namespace {

// One PRJ_Attributes row, in the order the columns are written.
struct AttributesRow {
    // ProjectID is also the key that upsertFirst matches the row on.
    QString ProjectID, ProjectName;
    int LocalUnits = 0;
    double LocalXMin = 0, LocalXMax = 0, LocalYMin = 0, LocalYMax = 0;
    int MapUnits = 0;
    double MapXMin = 0, MapXMax = 0, MapYMin = 0, MapYMax = 0;
    QString ClientID, Client, Status;
    double DateCreated = 0, DateModified = 0;
    QString ProjectTemplate, MapTemplate, SectionTemplate, ViewTemplate, BoreholeTemplate;
    QString Address, City, State_Province, Country, Postal_Code;
    QString ParentNode1, ParentNode2;
};

// The list is built once, on the first call. Each entry ties a PRJ_Attributes column to the member
// written into it, in the order written.
const db::FieldList<AttributesRow>& attributesFields()
{
    using R = AttributesRow;
    static const db::FieldList<R> f = {
        {"ProjectID", &R::ProjectID},
        {"ProjectName", &R::ProjectName},
        {"LocalUnits", &R::LocalUnits},
        {"LocalXMin", &R::LocalXMin},
        {"LocalXMax", &R::LocalXMax},
        {"LocalYMin", &R::LocalYMin},
        {"LocalYMax", &R::LocalYMax},
        {"MapUnits", &R::MapUnits},
        {"MapXMin", &R::MapXMin},
        {"MapXMax", &R::MapXMax},
        {"MapYMin", &R::MapYMin},
        {"MapYMax", &R::MapYMax},
        {"ClientID", &R::ClientID},
        {"Client", &R::Client},
        {"Status", &R::Status},
        {"DateCreated", &R::DateCreated},
        {"DateModified", &R::DateModified},
        {"ProjectTemplate", &R::ProjectTemplate},
        {"MapTemplate", &R::MapTemplate},
        {"SectionTemplate", &R::SectionTemplate},
        {"ViewTemplate", &R::ViewTemplate},
        {"BoreholeTemplate", &R::BoreholeTemplate},
        {"Address", &R::Address},
        {"City", &R::City},
        {"State_Province", &R::State_Province},
        {"Country", &R::Country},
        {"Postal_Code", &R::Postal_Code},
        {"ParentNode1", &R::ParentNode1},
        {"ParentNode2", &R::ParentNode2},
    };
    return f;
}

// The template and parent-node columns are always written empty.
AttributesRow attributesOf(const TAVO_Project& h)
{
    // The header's Password and SpatialReferenceCode are not part of this row, and the template
    // and parent-node members keep their default empty values.
    AttributesRow r;
    r.ProjectID = h.ProjectID;
    r.ProjectName = h.ProjectName;
    r.LocalUnits = h.LocalUnits;
    // The header's LocalMinX-style names map onto the table's LocalXMin-style columns, and MinX
    // and the others onto the Map* columns.
    r.LocalXMin = h.LocalMinX;
    r.LocalXMax = h.LocalMaxX;
    r.LocalYMin = h.LocalMinY;
    r.LocalYMax = h.LocalMaxY;
    r.MapUnits = h.MapUnits;
    r.MapXMin = h.MinX;
    r.MapXMax = h.MaxX;
    r.MapYMin = h.MinY;
    r.MapYMax = h.MaxY;
    r.ClientID = h.ClientID;
    r.Client = h.Client;
    r.Status = h.Status;
    r.DateCreated = h.DateCreated;
    r.DateModified = h.DateModified;
    r.Address = h.Address;
    r.City = h.City;
    r.State_Province = h.State_Province;
    r.Country = h.Country;
    r.Postal_Code = h.Postal_Code;
    return r;
}

}  // namespace

void Project::WriteProjectAttributes(db::Connection& projectDatabase, const TAVO_Project& header)
{
    // Updates the first row with this ProjectID or inserts one. Being static, it can write to a
    // connection other than m_db.
    db::upsertFirst(projectDatabase, "PRJ_Attributes", "ProjectID", header.ProjectID, attributesOf(header),
                    attributesFields());
}

bool Project::SaveProjectAttributes()
{
    try {
        db::Transaction tx(m_db);
        WriteProjectAttributes(m_db, Header);
        // A DbError thrown by the write skips the commit, so a failed save changes nothing.
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveProjectAttributes()", e);
        return false;
    }
    return true;
}

}  // namespace tavo
