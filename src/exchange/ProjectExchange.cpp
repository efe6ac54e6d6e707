/*
 * Writes the open project database out as an XML project file and reads such files back into new
 * projects. Export builds the header elements in a small held document, then streams them and
 * every project table row by row inside one read transaction, after refusing any exporter to whom
 * a record is closed. Sending wraps that export in the shared exchange-file route. Import first
 * streams the file to keep only its header, settles a taken ProjectID through the caller's
 * resolver, then has CreateProjectDatabase run a fill step (tables) and a finish step (map
 * points). Lambdas record each step's error text, which then decides the failure message and
 * whether it counts as local.
 */
#include "exchange/ProjectExchange.h"

#include "data/ClosedRecords.h"
#include "data/Project.h"
#include "data/WriteGate.h"
#include "exchange/RecordExport.h"
#include "platform/db/Schema.h"
#include "workspace/ProjectFiles.h"
#include "platform/fs/Paths.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace tavo {

namespace {

using Element = VESKXmlParser::Element;

// The project tables, in the order the project file carries them.
const char* const kProjectTables[] = {
    "TA_Sample",           "TA_SampleLabResultID",      "TA_SampleAccessPersonnel", "TA_SampleAccessRights",
    "TA_SampleAir",        "TA_SampleDescriptors",      "TA_SampleBiological",      "TA_SampleGroundWater",
    "TA_SampleOther",      "TA_SamplePersonnel",        "TA_SamplePhotos",          "TA_SampleRock",
    "TA_SampleSoil",       "TA_SampleSolid",            "TA_SampleSurfaceWater",    "TA_Station",
    "TA_StationPersonnel", "TA_StationAccessPersonnel", "TA_StationAccessRights",   "TA_StationParameters",
    "TA_StationEquipment", "TA_StationUSIDs",           "PRJ_Attributes",           "TA_Lab",
    "TA_LabTracking",      "TA_LabAccessRights",        "TA_LabAccessPersonnel",
};

// The XML parser takes and gives std::string in UTF-8, so every header text passes through these
// two conversions.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The header elements in the order the file carries them, with their texts:
// numbers to their last digit, as the table block carries them.
std::vector<std::pair<const char*, QString>> headerTexts(const TAVO_Project& h)
{
    const auto exact = [](double v) { return QString::fromStdString(exactFloatText(v)); };
    // ExportProject writes the root's children in the order this list adds them, so this order is
    // the order of the file's header.
    return {
        {"name", h.ProjectName},
        {"id", h.ProjectID},
        {"easting", exact(h.LocalMinX)},
        {"northing", exact(h.LocalMinY)},
        {"eastextent", exact(h.LocalMaxX)},
        {"northextent", exact(h.LocalMaxY)},
        {"mapeasting", exact(h.MinX)},
        {"mapnorthing", exact(h.MinY)},
        {"mapeastextent", exact(h.MaxX)},
        {"mapnorthextent", exact(h.MaxY)},
        {"localunits", QString::number(h.LocalUnits)},
        {"mapunits", QString::number(h.MapUnits)},
        {"client", h.Client},
        {"clientid", h.ClientID},
        {"status", h.Status},
        {"spatialreferencecode", QString::number(h.SpatialReferenceCode)},
        {"datecreated", exact(h.DateCreated)},
        {"datemodified", exact(h.DateModified)},
        // Templates, address and parent nodes always travel empty.
        {"projecttemplate", {}},
        {"sectiontemplate", {}},
        {"maptemplate", {}},
        {"boreholetemplate", {}},
        {"viewtemplate", {}},
        {"address", {}},
        {"city", {}},
        {"state", {}},
        {"country", {}},
        {"postalcode", {}},
        {"parentnodea", {}},
        {"parentnodeb", {}},
    };
}

// The reason goes after a blank line; with no reason the step alone is the text, e.g. failed("The
// project ID is in use and no new one was given.", {}) is just that sentence.
ExchangeResult failed(const QString& step, const QString& why)
{
    return {false, why.isEmpty() ? step : step + "\n\n" + why};
}

}  // namespace

// ---------------------------------------------------------------- export

QString closedToExporterText(db::Connection& projectDatabase, const ProjectExporter& exporter)
{
    // When the rights could not be read (All), at least one station is counted, so the total is
    // never zero and the export is refused even with empty lists.
    const ClosedRecords closed = readClosedRecords(projectDatabase, exporter.PersonnelID, exporter.AccessLevel);
    qsizetype stations = closed.Stations.size(), samples = closed.Samples.size(), analyses = 0;
    if (closed.All) {
        stations = std::max<qsizetype>(1, stations);
    } else if (projectDatabase.hasTable("TA_LabAccessRights")) {
        // An analysis with rights of its own (one that inherits is closed
        // with its sample, counted already).
        db::Statement st = projectDatabase.prepare(
            "SELECT DISTINCT \"LabSampleID\" FROM \"TA_LabAccessRights\" WHERE \"LabSampleID\" IS NOT NULL");
        // Each distinct LabSampleID that has rows of its own in TA_LabAccessRights is checked
        // once.
        while (st.step()) {
            const QString id = st.text(0);
            bool inherits = true;
            {
                // Only the newest row, the highest rowid, decides whether the analysis inherits
                // from its sample.
                db::Statement r = projectDatabase.prepare("SELECT \"InheritFromSample\" FROM \"TA_LabAccessRights\" "
                                                          "WHERE \"LabSampleID\" = ?1 ORDER BY rowid DESC LIMIT 1");
                r.bind(1, id);
                // With no row at all the analysis counts as inheriting, so it is not counted here.
                inherits = !r.step() || r.boolean(0);
            }
            // Counted only when it keeps its own rights and those rights shut this exporter out.
            if (!inherits &&
                !accessAllowed(storedAnalysisRights(projectDatabase, id), exporter.PersonnelID, exporter.AccessLevel))
                ++analyses;
        }
    }
    const qsizetype total = stations + samples + analyses;
    // An empty text is the caller's sign that every record is open and the export may go on.
    if (total == 0) return {};
    // Picks the word by count: 1 gives "1 station", 3 gives "3 stations".
    const auto count = [](qsizetype n, const char* one, const char* many) {
        return QString::number(n) + " " + QString::fromLatin1(n == 1 ? one : many);
    };
    QStringList kinds;
    if (stations) kinds << count(stations, "station", "stations");
    if (samples) kinds << count(samples, "sample", "samples");
    if (analyses) kinds << count(analyses, "lab analysis", "lab analyses");
    // E.g. 1 station and 2 samples give "3 of its records (1 station, 2 samples) are closed to
    // you"; a single record takes "is" instead of "are".
    const QString what = closed.All ? QStringLiteral("Its records' access rights could not be read, so every record "
                                                     "counts as closed to you")
                                    : (total == 1 ? QStringLiteral("1 of its records (") + kinds.join(", ") +
                                                        ") is closed to you"
                                                  : QString::number(total) + " of its records (" + kinds.join(", ") +
                                                        ") are closed to you");
    return "The project cannot be exported by you. " + what +
           ", and a project file carries every record whole. It can be exported by an Administrator, or by a user "
           "who may open every record of the project. Nothing was written.";
}

ExchangeResult ExportProject(db::Connection& projectDatabase, const TAVO_Project& header, const QString& path,
                             const ProjectExporter& exporter)
{
    // The header is held; the tables go out row by row as they are read, so
    // a project of any size is written without holding it.
    VESKXmlParser heads;
    heads.SetExactTexts(true);
    Element* root = heads.OpenElement("project");
    // The tables block is added after every header element, so it is the root's last child, which
    // the writing loop below depends on.
    for (const auto& [name, text] : headerTexts(header)) root->AddChild(name)->SetText(utf8(text));
    Element* block = root->AddChild("tables");
    QString error;
    ExchangeResult r;
    // Everything that reads the database runs in this try, so a db::DbError from the transaction,
    // the refusal check or a table read ends as a failed result carrying its message.
    try {
        // One state of the database for the whole file.
        db::ReadTransaction read(projectDatabase);
        // Refused before anything is written when a record is closed to the
        // exporter, judged on the state the file would carry.
        if (const QString refused = closedToExporterText(projectDatabase, exporter); !refused.isEmpty()) {
            // The refusal is flagged local and returned before saveStreamedExchangeFile is called,
            // so no file is created at path.
            ExchangeResult no{false, refused};
            no.local = true;
            return no;
        }
        // The callback writes to the descriptor and returns false at the first failed write, which
        // the save takes as a failed document.
        r = saveStreamedExchangeFile(path, [&](int fd) {
            return heads.SaveStreamedTo(fd, [&](XmlStreamWriter& out) {
                // Opening writes only the start of an element; the loop writes every child but the
                // last (the tables block) whole, so header elements come out with their texts.
                if (!out.Open(*root)) return false;
                for (int i = 0; i + 1 < root->GetChildCount(); ++i)
                    if (!out.Write(*root->GetChild(unsigned(i)))) return false;
                if (!out.Open(*block)) return false;
                // Tables go out in kProjectTables order; ExportTable leaves its text in error when
                // it fails.
                for (const char* table : kProjectTables)
                    if (!ExportTable(projectDatabase, table, out, &error)) return false;
                // The two Closes end the tables block and then the project root, mirroring the two
                // Opens above.
                out.Close();
                out.Close();
                return true;
            });
        });
    } catch (const db::DbError& e) {
        // This DbError path returns without the local flag.
        return {false, QString::fromUtf8(e.what())};
    }
    // A full disk is told as such; the table that was being written when it
    // filled up is of no help.
    if (!r && !error.isEmpty() && !r.diskFull) return {false, error};
    // The save's own result, including its diskFull flag, reaches the caller when no table error
    // is to be told instead.
    return r;
}

QString withXmlExtension(const QString& chosen)
{
    // The check is case-sensitive and matches anywhere: "a.xml.bak" stays as it is, while "a.Xml"
    // becomes "a.Xml.xml".
    if (chosen.contains(".xml") || chosen.contains(".XML")) return chosen;
    // Blanks and dots at the end of the typed name go before the extension:
    // "new." is "new.xml", never "new..xml".
    QString name = chosen;
    // Trimming stops at the character after the last '/', so the folder part is never cut:
    // "/tmp/new. " becomes "/tmp/new.xml".
    const qsizetype base = name.lastIndexOf('/') + 1;
    while (name.size() > base && (name.back() == ' ' || name.back() == '.')) name.chop(1);
    // A name made only of dots and blanks keeps the chosen text whole: "/tmp/.." becomes
    // "/tmp/...xml".
    if (name.size() == base) name = chosen;
    return name + ".xml";
}

QString suggestedXmlPath(const QString& folder, const QString& name)
{
    QString base;
    // Each unsafe character is swapped one for one, so "A/B:1" becomes "A_B_1" before the ends are
    // trimmed.
    for (QChar c : name)
        base += (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c)) ? QChar('_')
                                                                                                      : c;
    while (!base.isEmpty() && (base.front() == ' ' || base.front() == '.')) base.remove(0, 1);
    while (!base.isEmpty() && (base.back() == ' ' || base.back() == '.')) base.chop(1);
    // E.g. a name of " . " trims to nothing, and the dialog starts in the folder alone.
    if (base.isEmpty()) return folder;
    return joinPath(folder, base + ".xml");
}

QString projectMailBody(const QString& projectID)
{
    return "The following project is attached to this email:\n"
           "\n   Project ID: " +
           projectID +
           "\n\n\nThis message contains confidential information intended for a specific individual and purpose. "
           "If you are not the intended recipient, you should delete this message and are hereby notified that any "
           "disclosure, "
           "copying, or distribution of this message, or the taking of any action based on it, is strictly "
           "prohibited.";
}

ExchangeResult SendProject(db::Connection& projectDatabase, const TAVO_Project& header, const ProjectExporter& exporter,
                           const SPrefs& prefs, Delivery delivery, const net::TransferProgress& progress,
                           const SendStage& told)
{
    // The ProjectID serves as both names of the exchange route and as the file's name, and the
    // writer is ExportProject, so a refusal for closed records comes back through this call.
    return sendExchangeFile(prefs, exchangeRoute(ExchangeKind::Project, header.ProjectID, header.ProjectID),
                            header.ProjectID, delivery, projectMailBody(header.ProjectID),
                            [&](const QString& path) { return ExportProject(projectDatabase, header, path, exporter); },
                            progress, told);
}

// ---------------------------------------------------------------- import

ExchangeResult ReadProjectHeader(const VESKXmlParser& document, TAVO_Project& h)
{
    // Index 0 is taken as the root; a document with no element fails here before any header field
    // is read.
    const Element* root = document.GetElement(0);
    if (!root) return {false, "The file holds no element."};
    if (root->GetName() != "project") return {false, "The file is not a project file."};

    // Only the first name of each kind of fault is kept; they are reported in this order: too
    // large, missing, not a number, not a date, empty ID.
    QString missing, tooLarge;
    std::size_t tooLargeBytes = 0;
    // A child that FindChild does not find yields no element; a required one is then noted as
    // missing, an optional one just reads as empty.
    const auto text = [&](const char* name, bool required) -> QString {
        const Element* e = root->GetChild(unsigned(root->FindChild(name)));
        if (!e) {
            if (required && missing.isEmpty()) missing = name;
            return {};
        }
        // A header value is a name, a code or a number: bounded as the
        // tables' values of that kind are.
        if (e->GetText().size() > kMaxValueBytes) {
            // The value is dropped and the first offending name and its byte count are kept for
            // the message.
            if (tooLarge.isEmpty()) tooLarge = name, tooLargeBytes = e->GetText().size();
            return {};
        }
        return fromUtf8(e->GetText());
    };
    QString bad;
    const auto real = [&](const char* name) {
        const QString t = text(name, true);
        const auto v = parseFloat(t);
        // A missing element also fails to parse, but it is reported as missing, so bad is only set
        // while nothing is missing yet; the field gets 0.
        if (!v && missing.isEmpty() && bad.isEmpty()) bad = name;
        return v.value_or(0);
    };
    const auto whole = [&](const char* name) {
        const QString t = text(name, true);
        const auto v = parseInteger(t);
        if (!v && missing.isEmpty() && bad.isEmpty()) bad = name;
        return v.value_or(0);
    };

    // The header is filled in a local copy and handed to h only after every check, so h stays
    // untouched on any failure.
    TAVO_Project r;
    r.ProjectID = text("id", true);
    r.ProjectName = text("name", true);
    r.LocalMinX = real("easting");
    r.LocalMinY = real("northing");
    r.LocalMaxX = real("eastextent");
    r.LocalMaxY = real("northextent");
    r.MinX = real("mapeasting");
    r.MinY = real("mapnorthing");
    r.MaxX = real("mapeastextent");
    r.MaxY = real("mapnorthextent");
    r.MapUnits = whole("mapunits");
    r.LocalUnits = whole("localunits");
    r.Client = text("client", true);
    r.ClientID = text("clientid", true);
    r.Status = text("status", true);
    r.SpatialReferenceCode = whole("spatialreferencecode");
    // Dates are day numbers of the calendar, whatever reads as a number.
    QString notDate;
    // A date is first read as a number; only when no earlier fault was found is its day number
    // checked against the calendar.
    const auto date = [&](const char* name) {
        const double d = real(name);
        if (bad.isEmpty() && missing.isEmpty() && notDate.isEmpty() && !dayNumberInCalendar(d)) notDate = name;
        return d;
    };
    r.DateCreated = date("datecreated");
    r.DateModified = date("datemodified");
    r.Address = text("address", false);
    r.City = text("city", false);
    r.State_Province = text("state", false);
    r.Country = text("country", false);
    r.Postal_Code = text("postalcode", false);
    // Sizes round up to whole KB: a value of 2049 bytes is told as 3 KB.
    if (!tooLarge.isEmpty())
        return {false, QString("The element \"%1\" of the project file is too large: %2 KB, where it holds at most "
                               "%3 KB.")
                           .arg(tooLarge)
                           .arg((tooLargeBytes + 1023) / 1024)
                           .arg(kMaxValueBytes / 1024)};
    if (!missing.isEmpty()) return {false, QString("The project file has no element \"%1\".").arg(missing)};
    if (!bad.isEmpty()) return {false, QString("The element \"%1\" of the project file is not a number.").arg(bad)};
    if (!notDate.isEmpty())
        return {false, QString("The element \"%1\" of the project file is not a date of the calendar (%2).")
                           .arg(notDate, calendarRangeText())};
    // An id element that is present but empty still fails.
    if (r.ProjectID.isEmpty()) return {false, "The project file has an empty project ID."};
    h = r;
    return {true, {}};
}

namespace {

// Keeps what the header needs of a streamed project file: the first root
// under its name, with a copy of each of its direct children (name and text,
// the first of each name); the tables block goes by.
class HeaderSink final : public VESKXmlParser::StreamSink {
public:
    // The sink builds the kept root inside the parser it is given, which must outlive it.
    explicit HeaderSink(VESKXmlParser& header) : m_Header(header) {}

    void Opened(const Element& e) override
    {
        // Every level-0 element is counted, but only the first is opened in the kept document; a
        // second root makes the count 2, and no later child is kept.
        if (e.GetLevel() == 0 && m_Roots++ == 0) m_Root = m_Header.OpenElement(e.GetName());
    }

    void Closed(const Element& e) override
    {
        // Children are copied when they close, when their text is complete; only the root's direct
        // children qualify.
        if (e.GetLevel() != 1 || m_Roots != 1 || !m_Root) return;
        // A repeated name is ignored, so the first element of each name wins.
        if (!m_Names.insert(e.GetName()).second) return;
        Element* child = m_Root->AddChild(e.GetName());
        // A child that cannot be added is turned into bad_alloc, which the reader's caller reports
        // as lack of memory.
        if (!child) throw std::bad_alloc();
        child->SetText(e.GetText());
    }

private:
    VESKXmlParser& m_Header;
    Element* m_Root = nullptr;
    int m_Roots = 0;
    std::unordered_set<std::string> m_Names;
};

}  // namespace

ExchangeResult ReadProjectFileHeader(const QString& path, TAVO_Project& header)
{
    // The kept document lives outside the try, so the header survives the reader's end.
    VESKXmlParser kept;
    try {
        VESKXmlParser reader;
        HeaderSink sink(kept);
        // A file that cannot be opened or read is flagged local; a malformed file, caught as a
        // parser error below, is not.
        if (!reader.Stream(QFile::encodeName(path).toStdString(), sink)) {
            ExchangeResult r = failed("Reading the file failed.", QString("Can not read %1.").arg(path));
            r.local = true;
            return r;
        }
    } catch (const VESKXmlParserError& e) {
        return failed("Reading the file failed.", readerErrorText(e));
    } catch (const std::bad_alloc&) {
        ExchangeResult r =
            failed("Reading the file failed.", QString("There is not enough memory to read %1.").arg(path));
        r.local = true;
        return r;
    }
    // The header's own reason is kept after the step's text.
    if (ExchangeResult r = ReadProjectHeader(kept, header); !r)
        return failed("Reading the project header failed.", r.text);
    return {true, {}};
}

ConflictAnswer checkConflictAnswer(const QString& id, const QString& name, const std::vector<TAVO_Project>& headers)
{
    // Emptiness is checked before taken IDs: an empty name with a taken ID is Incomplete, not
    // Taken.
    if (id.isEmpty() || name.isEmpty()) return ConflictAnswer::Incomplete;
    for (const TAVO_Project& h : headers)
        if (h.ProjectID == id) return ConflictAnswer::Taken;
    return ConflictAnswer::Accepted;
}

ExchangeResult ImportProject(db::Connection& mainDatabase, const QString& databaseFolder,
                             std::vector<TAVO_Project>& headers, const QString& path, const ProjectImportSteps& steps)
{
    // 1. Read the file through and its header; nothing is made before both
    // are sound. The tables are read again, entry by entry, once the
    // project database is made.
    TAVO_Project header;
    if (ExchangeResult r = ReadProjectFileHeader(path, header); !r) return r;

    // 2. A taken ID is made new through the conflict dialog.
    const auto taken = [&headers](const QString& id) {
        return std::any_of(headers.begin(), headers.end(), [&](const TAVO_Project& h) { return h.ProjectID == id; });
    };
    bool renamed = false;
    // Only a taken ID asks the resolver; with none given, or on Cancel, the import fails before
    // anything is made.
    if (taken(header.ProjectID)) {
        const auto answer = steps.resolveConflict ? steps.resolveConflict(header) : std::nullopt;
        if (!answer) return failed("The project ID is in use and no new one was given.", {});
        // The resolver's answer passes the same rule as the dialog's OK, so an empty or
        // still-taken ID is refused here too.
        if (checkConflictAnswer(answer->first, answer->second, headers) != ConflictAnswer::Accepted)
            return failed("The new project ID is empty or in use.", {});
        header.ProjectID = answer->first;
        header.ProjectName = answer->second;
        renamed = true;
    }
    // The check runs after any renaming, so the new ID and name are judged as well.
    if (const QString problem = ProjectNameProblem(header.ProjectID, header.ProjectName); !problem.isEmpty())
        return failed("Creating the project database failed.", problem);
    if (steps.tablesBegin) steps.tablesBegin();

    // 3. The project database with the file's tables (under the new
    // ProjectID), its Projects row, then the map points: the creation of a
    // project, which a failure at any step undoes, and which a run killed at
    // any moment leaves for the next start to finish or remove.
    QString tableError, shapesError;
    bool tableLocal = false;
    // A table failure keeps its text and local flag, then throws so that CreateProjectDatabase
    // undoes the project.
    const auto fill = [&](db::Connection& project) {
        TableImport import(mainDatabase, project, header.ProjectID);
        if (!import.ImportNewProject(QFile::encodeName(path).toStdString(), steps.progress)) {
            tableError = import.ErrorText();
            tableLocal = import.Local();
            throw std::runtime_error(tableError.toStdString());
        }
        // The file's PRJ_Attributes rows carry the old name; on renaming, every row is set to the
        // new one.
        if (renamed) project.execute("UPDATE \"PRJ_Attributes\" SET \"ProjectName\" = ?1", {header.ProjectName});
    };
    // The map step opens its own connection on the new database file; a DbError is turned into
    // text, and a non-empty returned text tells CreateProjectDatabase that the finish failed.
    const auto finish = [&](const QString& projectPath) -> QString {
        if (!steps.addShapes) return {};
        try {
            db::Connection project;
            project.open(projectPath);
            const ExchangeResult shapes = steps.addShapes(header, project);
            if (!shapes) shapesError = shapes.text.isEmpty() ? QString("The map layers refused.") : shapes.text;
        } catch (const db::DbError& e) {
            shapesError = QString::fromUtf8(e.what());
        }
        return shapesError;
    };
    // The record's write and undo run in the registering transaction, so a poll's record of this
    // import stands or falls with the project.
    const ProjectFileResult created =
        CreateProjectDatabase(mainDatabase, databaseFolder, header, fill, finish, steps.record.write, steps.record.undo);
    if (!created.Ok) {
        // The file's tables refused, or this installation could not make the
        // project (its folders, its databases, its map layers).
        ExchangeResult r = !tableError.isEmpty()  ? failed("Importing the project tables failed.", tableError)
                           : !shapesError.isEmpty() ? failed("Adding the project to the map failed.", shapesError)
                                                    : failed("Creating the project database failed.", created.Error);
        // A failure counts as local unless the tables refused, and even then when the table import
        // called its failure local.
        r.local = tableError.isEmpty() || tableLocal;
        return r;
    }
    // The header list grows only on success, keeping it in step with the Projects rows.
    headers.push_back(header);
    return {true, created.Notice};
}

}  // namespace tavo
