/*
 * Supports the lab analyses of a sample. It assigns new lab sample IDs and looks up laboratories
 * and shipping companies. It describes the rows of the lab form's grids and moves their texts to
 * and from a TLabData. It saves an analysis inside a database transaction that a WriteGate must
 * first admit, then raises a "Shipped to Lab" task event. It offers to delete analyses added while
 * editing, and maps the sample editor's list lines to stored lab result IDs and back. The writing
 * functions share the project's LabResultList and its database connection. Each checks the gate
 * inside its transaction, and updates in-memory lists only after the commit.
 */
#include "editors/sample/LabAnalysis.h"

#include "app/VeskMessage.h"
#include "data/RightsChange.h"
#include "data/Identifiers.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/RecordLinks.h"
#include "data/WriteGate.h"
#include "data/SaveChain.h"
#include "data/ChangedMeanwhileRefusal.h"
#include "data/LabTables.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "lists/ListEditing.h"
#include "platform/db/Db.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Prompt.h"

#include <algorithm>

// The descriptions name only the fields a row uses; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavo {

using grid::SheetKind;
using grid::kSheetValueColumn;

// ------------------------------------------------------------ identifiers

std::vector<QString> labSampleIDsInUse(const LabResultList& analyses, db::Connection& projectDatabase)
{
    // Gathers the IDs of the analyses already in the list, then every LabSampleID the database
    // reports, so a new ID avoids both. An ID present in both places is listed twice.
    std::vector<QString> ids;
    ids.reserve(size_t(analyses.GetCount()));
    for (int i = 0; i < analyses.GetCount(); ++i) ids.push_back(analyses.GetLabResult(i)->GetLabSampleID());
    for (QString& id : identifiersInDatabase(projectDatabase, QStringLiteral("LabSampleID"))) ids.push_back(std::move(id));
    return ids;
}

QString newLabSampleID(int personnelID, const LabResultList& analyses, db::Connection& projectDatabase)
{
    // saveLabAnalysis wraps this call in a catch for db::DbError and gives up the save when it
    // fails.
    return nextLabSampleID(personnelID, labSampleIDsInUse(analyses, projectDatabase));
}

// ------------------------------------------------------------ look-ups

int lastCompanyWithID(const TLaboratories& companies, int companyID)
{
    // Scans from the end, so when the list repeats an ID the last entry wins. An empty list or an
    // unknown ID gives -1.
    for (int i = int(companies.size()) - 1; i >= 0; --i)
        if (companies[size_t(i)].CompanyID == companyID) return i;
    return -1;
}

// Exact, case-sensitive name match, again preferring the last entry. Callers read -1 as "no such
// company".
int lastCompanyNamed(const TLaboratories& companies, const QString& name)
{
    for (int i = int(companies.size()) - 1; i >= 0; --i)
        if (companies[size_t(i)].CompanyName == name) return i;
    return -1;
}

int defaultLaboratoryIndex(const TLaboratories& laboratories, int requested, int settingsDefaultLabID)
{
    // -1 means "use the default laboratory from the settings", looked up by ID. Any other value is
    // kept only if it indexes the list: with 2 laboratories, 3 and -5 both give -1.
    if (requested == -1) return lastCompanyWithID(laboratories, settingsDefaultLabID);
    return requested >= 0 && size_t(requested) < laboratories.size() ? requested : -1;
}

QString laboratoryChoiceText(const SCompanies& laboratory)
{
    return companyNameAndCity(laboratory.CompanyName, laboratory.City);
}

QString matrixForMedia(const QString& mediaType)
{
    // Only these four exact spellings pass through unchanged. Any other media type, including an
    // empty one, gives "Water".
    for (const char* m : {"Soil", "Rock", "Solid", "Fluid"})
        if (mediaType == QLatin1String(m)) return mediaType;
    return "Water";
}

QString laboratoryNote(const TLaboratories& laboratories, int selectedIndex, std::optional<int> storedLabID)
{
    // The checks run in order: empty list, valid selection (no note), then a stored ID missing
    // from the list. A stored ID that is in the list but not selected falls through to "No
    // laboratory is chosen."
    if (laboratories.empty())
        return "The laboratories list is empty: add laboratories to the list to choose one.";
    if (selectedIndex >= 0 && size_t(selectedIndex) < laboratories.size()) return {};
    if (storedLabID && lastCompanyWithID(laboratories, *storedLabID) < 0)
        return QString("The laboratory stored here (ID %1) is not in the laboratories list; it is kept until "
                       "you choose another.")
            .arg(*storedLabID);
    return "No laboratory is chosen.";
}

// ------------------------------------------------------------ the lab analysis form

const grid::SheetRows<TLabData>& labInfoRows()
{
    // Built once, on the first call. The two Number rows pair a value member with a units member
    // and that row's unit choices.
    static const grid::SheetRows<TLabData> rows = {
        {.Caption = "Matrix:", .Kind = SheetKind::Choice, .Value = &TLabData::Matrix, .Items = matrixItems()},
        {.Caption = "Lab Reference ID:", .Value = &TLabData::LabReferenceID},
        {.Caption = "Sequence #:", .Value = &TLabData::Sequence},
        {.Caption = "COC #:", .Value = &TLabData::COC},
        {.Caption = "Container:", .Value = &TLabData::Container},
        {.Caption = "Container Size:", .Kind = SheetKind::Number, .Value = &TLabData::ContainerVolume,
         .Units = &TLabData::ContainerVolumeUnits, .UnitItems = containerSizeUnits()},
        {.Caption = "Preservative:", .Value = &TLabData::Preservative},
        {.Caption = "Arrival Temperature:", .Kind = SheetKind::Number, .Value = &TLabData::ArrivalTemperature,
         .Units = &TLabData::ArrivalTemperatureUnits, .UnitItems = {"Celsius", "Fahrenheit"}},
    };
    return rows;
}

// kShippedRow and kShippingCompanyRow index rows of this grid, so reordering these rows must keep
// those constants in step. The company row names no member; its text is set and read by
// fillLabGrids and gatherLabGrids.
const grid::SheetRows<STracking>& labTrackingRows()
{
    // The shipping company is shown and stored by name (the fill and the
    // gather below); its choices and the methods' come from the lists.
    static const grid::SheetRows<STracking> rows = {
        {.Caption = "Date Shipped to Lab:", .Kind = SheetKind::Date, .Value = &STracking::DateShippedToLab},
        {.Caption = "Shipping Company:", .Kind = SheetKind::Choice},
        {.Caption = "Shipping Method:", .Kind = SheetKind::Choice, .Value = &STracking::MethodSent},
        {.Caption = "Tracking ID:", .Value = &STracking::ShippingTrackingID},
    };
    return rows;
}

const grid::SheetRows<SAMPLESPACE::TSampleData>& sampleLabRows()
{
    using R = SAMPLESPACE::TSampleData;
    // ShownBy refers to the Filtered row by its caption, so renaming "Filtered:" must change both
    // ShownBy entries too.
    static const grid::SheetRows<R> rows = {
        {.Caption = "Cooler ID:", .Value = &R::CoolerID},
        {.Caption = "COC Number:", .Value = &R::COC},
        {.Caption = "QC Sequence ID:", .Value = &R::QCSequenceID},
        {.Caption = "QC Sample Type:", .Kind = SheetKind::Choice, .Value = &R::QCSampleCode, .Lookup = "QCSampleTypes"},
        {.Caption = "Extracted:", .Kind = SheetKind::YesNo, .Value = &R::Extracted},
        {.Caption = "Filtered:", .Kind = SheetKind::YesNo, .Value = &R::Filtered},
        // While the sample is not filtered the filter rows are hidden; their
        // texts stay and are stored.
        {.Caption = "Filter:", .Kind = SheetKind::Choice, .Value = &R::Filter, .Lookup = "Filters",
         .ShownBy = "Filtered:", .ShownText = "No", .ShownUnless = true},
        {.Caption = "Filter Size:", .Kind = SheetKind::Number, .Value = &R::FilterSize, .Units = &R::FilterUnits,
         .UnitItems = {"inches", "microns", "miilimeters"}, .ShownBy = "Filtered:", .ShownText = "No",
         .ShownUnless = true},
    };
    return rows;
}

namespace {
// The shipping company as the Tracking grid shows it: by name, empty for none
// and for an ID the list lacks.
QString shippingCompanyText(const TLaboratories& shippingCompanies, const STracking& tracking)
{
    // No ID, or an ID the list lacks, both show as an empty cell. gatherLabGrids relies on this
    // same text to tell whether the user changed the company.
    const std::optional<int>& id = tracking.ShippingCompanyID;
    const int ship = id ? lastCompanyWithID(shippingCompanies, *id) : -1;
    return ship < 0 ? QString() : shippingCompanies[size_t(ship)].CompanyName;
}
}  // namespace

void fillLabGrids(grid::GridModel& info, grid::GridModel& tracking, const TLabData& data,
                  const TLaboratories& shippingCompanies)
{
    // The generic fill writes the info grid from data and the tracking grid from data.Tracking.
    // The company cell is then overwritten with the company's name.
    grid::fillSheet(info, labInfoRows(), data);
    grid::fillSheet(tracking, labTrackingRows(), data.Tracking);
    tracking.setText(kShippingCompanyRow, kSheetValueColumn, shippingCompanyText(shippingCompanies, data.Tracking));
}

std::optional<LabGridError> gatherLabGrids(const grid::GridModel& info, const grid::GridModel& tracking,
                                           const TLaboratories& shippingCompanies, TLabData& data)
{
    const auto empty = [](const grid::GridModel& m, int row) { return m.text(row, kSheetValueColumn).trimmed().isEmpty(); };
    // All gathering goes into a copy, so data stays untouched if either grid fails. LabGridError's
    // flag says which grid failed: false for the info grid, true for tracking.
    TLabData out = data;
    if (auto e = grid::gatherSheet(info, labInfoRows(), out)) return LabGridError{false, *e};
    if (auto e = grid::gatherSheet(tracking, labTrackingRows(), out.Tracking)) return LabGridError{true, *e};
    // An empty shipped-date cell keeps the stored date rather than clearing it.
    if (empty(tracking, kShippedRow)) out.Tracking.DateShippedToLab = data.Tracking.DateShippedToLab;
    // The company is written only when another one is shown than the fill
    // showed: a stored ID the list lacks stays, and none stays none.
    const QString company = tracking.text(kShippingCompanyRow, kSheetValueColumn);
    // Example: a stored ID of 7 that is not in the list shows as empty. If the cell is still
    // empty, ID 7 stays. If a name is chosen, the last company with that name supplies the ID. A
    // name matching no company clears the ID.
    if (company != shippingCompanyText(shippingCompanies, data.Tracking)) {
        const int ship = lastCompanyNamed(shippingCompanies, company);
        out.Tracking.ShippingCompanyID =
            ship < 0 ? std::optional<int>() : std::optional<int>(shippingCompanies[size_t(ship)].CompanyID);
    }
    // data is replaced only after both grids have gathered without error.
    data = std::move(out);
    return std::nullopt;
}

void storeLabAccessRights(const LabAccessEntries& entries, SLabAccessRights& rights)
{
    // Inherit, Restricted and Personnel are always overwritten. An empty Type or Level leaves the
    // stored restriction type or level as it was.
    rights.InheritFromSample = entries.InheritFromSample;
    rights.Restricted = entries.Restricted;
    if (!entries.Type.isEmpty()) rights.RestrictionType = entries.Type;
    if (!entries.Level.isEmpty()) rights.RestrictionLevel = entries.Level;
    rights.Personnel = entries.Personnel;
}

// ------------------------------------------------------------ saving

EventTexts shippedToLabTexts(const ShippedToLabFacts& f)
{
    // Each item starts on a new CRLF line with a leading space. Details repeats ShortText, then
    // adds the shipping and container lines.
    EventTexts t;
    t.ShortText = "\r\n Sample Number: " + f.SampleNumber + "\r\n Date Shipped: " + shortDateText(f.DateShipped) +
                  "\r\n Parameter Group: " + f.Parameters + "\r\n Lab: " + f.Laboratory;
    t.Details = t.ShortText + "\r\n COC: " + f.COC + "\r\n\r\n Shipping Method: " + f.ShippingMethod +
                "\r\n Shipping Company: " + f.ShippingCompany + "\r\n Tracking ID: " + f.TrackingID +
                "\r\n\r\n Container: " + f.ContainerSize + " " + f.SizeUnits + " " + f.Container +
                "\r\n Preservative: " + f.Preservative;
    return t;
}

QString labChangeCaption(const QString& table, const QString& column)
{
    // Column captions are looked up in any table. Example: "LabID" becomes "Laboratory" wherever
    // it appears. Both restriction columns share the caption "Restriction".
    static const std::pair<const char*, const char*> kColumns[] = {
        {"LabID", "Laboratory"},           {"Parameters", "Parameters"},
        {"ShippingCompanyID", "Shipping Company"}, {"Restricted", "Restricted"},
        {"InheritFromSample", "Inherit from Sample"}, {"RestrictionType", "Restriction"},
        {"RestrictionLevel", "Restriction"},
    };
    static const std::pair<const char*, const char*> kTables[] = {
        {"TA_LabAccessPersonnel", "personnel with access"}, {"TA_LabTracking", "tracking"},
        {"TA_LabAccessRights", "access rights"},
    };
    // An empty column means the change is to a whole table. It is named from kTables, or by the
    // table's own name.
    if (column.isEmpty()) {
        for (const auto& [name, caption] : kTables)
            if (table == QLatin1String(name)) return QString::fromLatin1(caption);
        return table;
    }
    for (const auto& [name, caption] : kColumns)
        if (column == QLatin1String(name)) return QString::fromLatin1(caption);
    QString caption;
    // Finds the store field for the column and visits its member variant to ask the grid rows for
    // that member's caption. Empty when the column is not among the fields.
    const auto among = [&](const auto& rows, const auto& fields) {
        for (const auto& f : fields)
            if (column == QLatin1String(f.column))
                return std::visit([&](auto m) { return grid::sheetCaptionOfMember(rows, m); }, f.member);
        return QString();
    };
    // Only TA_Lab and TA_LabTracking have grid rows. Columns of other tables, and columns the rows
    // lack, fall back to the column name.
    if (table == "TA_Lab") caption = among(labInfoRows(), store::labFields());
    else if (table == "TA_LabTracking") caption = among(labTrackingRows(), store::labTrackingFields());
    return caption.isEmpty() ? column : caption;
}

LabSaveResult saveLabAnalysis(Project& project, Schedule* schedule, LabSaveRequest request)
{
    LabResultList& list = project.GetLabResultList();
    LabSaveResult result;
    TLabData& d = request.Data;
    // A new analysis gets its ID before anything else. A failure to read the IDs shows the error
    // and returns a result with Ok still false.
    if (request.IsNew) {
        try {
            d.LabSampleID = newLabSampleID(request.PersonnelID, list, list.Database());
        } catch (const db::DbError& e) {
            ShowClassErrorMessage("SaveLab()", e);
            return result;
        }
    }
    // Saving an existing analysis needs its current object; without one nothing is written.
    if (!request.IsNew && !request.Current) return result;
    // before is what the in-memory analysis held. It is restored on a failed write, and it is the
    // baseline when the form's read does not match.
    const TLabData before = request.IsNew ? TLabData{} : request.Current->GetData();
    // What the user changed is judged against what the form read of the
    // analysis as stored; without such a read it is written whole.
    const TLabData* stored =
        request.DataAsRead && request.DataAsRead->LabSampleID == d.LabSampleID ? request.DataAsRead : nullptr;
    const TLabData& dataAsRead = stored ? *stored : before;
    // The rights are written only when the user changed them.
    LabWrite parts;
    // The record stamp as read is likewise used only when its key is this analysis's ID.
    const RecordStamp* asRead =
        request.AsRead && request.AsRead->Key == d.LabSampleID ? request.AsRead : nullptr;
    // A new analysis always writes its rights. An existing one writes them only when
    // rightsChangedByUser finds a change against what was read.
    parts.Rights = request.IsNew || rightsChangedByUser(d.AccessRights, asRead, dataAsRead.AccessRights);
    // parts.AsRead stays null for a new analysis, or when the read did not match; the analysis is
    // then written whole.
    if (!request.IsNew) parts.AsRead = stored;
    bool written = false;
    std::vector<db::Clash> clashes;
    try {
        db::Transaction tx(list.Database());
        GatedRecord analysis = gatedAnalysis(d.LabSampleID);
        // With a matching stamp, the gate judges the analysis from the stamp as read rather than
        // from its ID alone. The sample's record is gated together with it.
        if (request.AsRead && request.AsRead->Key == d.LabSampleID) analysis = gatedAsRead(*request.AsRead);
        const std::optional<WriteAdmission> admitted = WriteGate::admit(
            tx, {request.PersonnelID, request.AccessLevel}, &list.Database(), nullptr, {gatedSample(d.USID), analysis});
        if (admitted) {
            if (request.IsNew) {
                // Written first; only a written analysis joins the list.
                LabResult pending(&list, d);
                written = pending.Save(*admitted);
            } else {
                // The current object takes the new data before Save, which is why a failed write
                // restores before into it below.
                request.Current->SetData(d);
                written = request.Current->Save(*admitted, parts);
            }
        }
        if (written) {
            // The restamp is worked out before the commit but applied only after it, so stamps
            // advance only for a committed write.
            const WriteAdmission::Restamp followed = admitted->restamp({request.AsRead});
            tx.commit();
            followed.apply();
        }
    } catch (const db::ChangedMeanwhileError& e) {
        // Clashes are kept and reported after the try block, once the transaction object has gone
        // out of scope.
        clashes = e.clashes();
        written = false;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveLab()", e);
        written = false;
    }
    if (!written) {
        // Whatever failed, refused or clashed, the in-memory analysis goes back to before.
        if (!request.IsNew) request.Current->SetData(before);
        // Told now that the transaction has ended.
        if (!clashes.empty())
            tellChangedMeanwhile(list.Database(), GatedKind::Analysis, d.LabSampleID,
                                 d.Parameters.isEmpty() ? d.LabSampleID : d.Parameters,
                                 {request.PersonnelID, request.AccessLevel}, std::move(clashes), labChangeCaption);
        return result;
    }
    if (request.IsNew) {
        // Rows are already committed here. If the list does not take the new analysis, Stored is
        // null and Ok stays false.
        result.Stored = list.AddLabResult(d);
        if (!result.Stored) return result;
    } else {
        result.Stored = request.Current;
    }
    result.Ok = true;
    result.LabSampleID = d.LabSampleID;

    // Ok is already true, so a missing schedule, or the caller not asking for the event, still
    // reports a successful save without an event.
    if (!request.RaiseShipped || !schedule) return result;
    const std::shared_ptr<Sample> sample = project.GetSampleList().FindSample(d.USID);
    // A sample that is not found, or has a schedule ID below 1, has no task to raise the event on.
    if (!sample || sample->GetScheduleID() < 1) return result;
    ShippedToLabFacts facts = request.Facts;
    facts.SampleNumber = sample->GetSampleNumber();
    // With no shipped date, 0 is passed as the event's date.
    facts.DateShipped = d.Tracking.DateShippedToLab.value_or(0);
    const EventTexts texts = shippedToLabTexts(facts);
    // EventRaised is set once the call returns, whatever Failures holds.
    result.Failures = schedule->RaiseTaskEvent(sample->GetScheduleID(), facts.DateShipped, "Shipped to Lab",
                                               texts.ShortText, texts.Details);
    result.EventRaised = true;
    return result;
}

// ------------------------------------------------------------ analyses the sample was never saved with


CloseDiscard analysesAddedInEditing(LabResultList& analyses, const QString& usid, const std::vector<QString>& added,
                                    bool newSample, const Writer& writer)
{
    // Nothing was added in this editing, so an empty CloseDiscard offers nothing.
    if (added.empty()) return {};
    std::vector<StoredAnalysis> open, closed;
    db::Connection& c = analyses.Database();
    try {
        // Inside one read transaction, each of the sample's stored unlisted analyses that this
        // editing added is sorted by whether the gate would let the writer change it.
        db::ReadTransaction read(c);
        for (StoredAnalysis& a : analyses.StoredUnlisted(usid)) {
            // Only those added in this editing: an unlisted analysis left from
            // an earlier one is the opening's question, not this editor's.
            if (std::find(added.begin(), added.end(), a.LabSampleID) == added.end()) continue;
            const bool mayChange =
                !WriteGate::refusal(writer, &c, nullptr, {gatedSample(usid), gatedAnalysis(a.LabSampleID)});
            (mayChange ? open : closed).push_back(std::move(a));
        }
    } catch (const db::DbError&) {
        // A read failure returns an empty CloseDiscard, so nothing is offered for deletion.
        return {};
    }
    if (open.empty() && closed.empty()) return {};
    std::vector<QString> ids;
    // The sample is gated along with every open analysis, since the deletion is gated again when
    // Discard runs.
    std::vector<GatedRecord> changes{gatedSample(usid)};
    for (const StoredAnalysis& a : open) {
        ids.push_back(a.LabSampleID);
        changes.push_back(gatedAnalysis(a.LabSampleID));
    }
    const QString where = newSample ? QStringLiteral("saved for this new sample")
                                    : QStringLiteral("added to this sample since it was last saved");
    CloseDiscard d;
    // Example with three open analyses of a new sample: "No also deletes the 3 lab analyses saved
    // for this new sample: …".
    if (open.size() == 1)
        d.What = "No also deletes the lab analysis " + where + ": " + namedAnalyses(open) + ".";
    else if (!open.empty())
        d.What = QString("No also deletes the %1 lab analyses %2: %3.").arg(open.size()).arg(where, namedAnalyses(open));
    // One closed to the user since it was saved is kept, and said so.
    QString kept;
    if (!closed.empty()) {
        QStringList names;
        // Each closed analysis's name passes through restrictedRecordText before it is shown.
        for (const StoredAnalysis& a : closed) names << restrictedRecordText(namedAnalyses({a}));
        kept = closed.size() == 1 ? "The lab analysis " + where +
                                        " is kept, because you no longer have access rights to it: " +
                                        names.front() + "."
                                  : QString("The %1 lab analyses %2 are kept, because you no longer have access "
                                            "rights to them: %3.")
                                        .arg(closed.size())
                                        .arg(where, names.join(", "));
        // Kept analyses are reported after the deletion text, separated by a blank line.
        d.What = d.What.isEmpty() ? kept : d.What + "\n\n" + kept;
    }
    // analyses is captured by reference, so the LabResultList must outlive this CloseDiscard. ids,
    // changes, writer and kept are copied. It returns true only when every open analysis was
    // deleted and none was kept.
    d.Discard = [&analyses, ids, changes, writer, kept] {
        // With no open analyses there is nothing to delete, so the deletion counts as done.
        bool deleted = true;
        if (!ids.empty()) {
            deleted = false;
            db::Connection& db = analyses.Database();
            WriteRefusal refused;
            try {
                // Asked again where the rows go: one closed meanwhile keeps
                // them all.
                db::Transaction tx(db);
                const std::optional<WriteAdmission> admitted =
                    WriteGate::admit(tx, writer, &db, nullptr, changes, &refused);
                // The rows are deleted only after the gate admits every record, and the commit
                // happens only if the deletion reports success.
                if (admitted && analyses.DeleteLabRows(*admitted, ids)) {
                    tx.commit();
                    deleted = true;
                }
            } catch (const db::DbError& e) {
                ShowClassErrorMessage("DeleteLabResults()", e);
            }
            // The list forgets the analyses only after a committed deletion. Otherwise the user is
            // told why, when the gate gave a reason.
            if (deleted)
                analyses.Forget(ids);
            else
                Prompt::current().message(
                    (refused.Text.isEmpty() ? QString() : refused.Text + "\n\n") +
                        "The lab analyses of this sample stay in the project; the next time the project is opened "
                        "you are asked about them again.",
                    "Not Deleted", Prompt::Icon::Warning);
        }
        if (!kept.isEmpty()) Prompt::current().message(kept, "Not Deleted", Prompt::Icon::Information);
        return deleted && kept.isEmpty();
    };
    return d;
}

// ------------------------------------------------------------ the sample editor's lab analyses list

QStringList LabLine::texts() const
{
    // The order of these eleven texts is the one fromTexts reads back by position.
    return {Laboratory, LabReferenceID, Parameters, Sequence, DateShipped, ID, Container, ContainerSize, SizeUnits,
            Preservative, LabID};
}

LabLine LabLine::fromTexts(const QStringList& t)
{
    // value() gives an empty string past the end. Example: a list of five texts leaves Container
    // through LabID empty.
    return {t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5),
            t.value(6), t.value(7), t.value(8), t.value(9), t.value(10)};
}

namespace {
// Takes the last laboratory with the ID; none, or an unknown ID, gives an empty name.
QString laboratoryName(const TLaboratories& laboratories, std::optional<int> labID)
{
    const int i = labID ? lastCompanyWithID(laboratories, *labID) : -1;
    return i < 0 ? QString() : laboratories[size_t(i)].CompanyName;
}
QString shippedText(std::optional<double> day) { return day ? storedDateText(*day) : QString(); }
// A laboratory's ID as a line keeps it: empty for none.
QString labIDText(std::optional<int> labID) { return labID ? QString::number(*labID) : QString(); }
// Empty or non-numeric text gives nullopt. "0" gives 0, which laboratoryOfRequest treats as no
// stored laboratory.
std::optional<int> labIDOfText(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}
}  // namespace

namespace {
// An entry matching both parameter and sequence wins. Otherwise the first with the same parameter
// is used, and null when none matches. Example: requests (pH, 2) and (pH, 1) looked up as (pH, 1)
// return the second.
const SAMPLESPACE::STaskParameter* requestFor(const std::vector<SAMPLESPACE::STaskParameter>& requested,
                                             const QString& parameter, const QString& sequence)
{
    const SAMPLESPACE::STaskParameter* byName = nullptr;
    for (const auto& p : requested) {
        if (p.Parameter != parameter) continue;
        if (p.Sequence == sequence) return &p;
        if (!byName) byName = &p;
    }
    return byName;
}

void takeContainer(LabLine& l, const SAMPLESPACE::STaskParameter& p)
{
    l.Container = p.Container;
    // A container volume that is absent or zero shows as an empty size.
    l.ContainerSize = p.ContainerVolume && *p.ContainerVolume != 0 ? shownNumberText(*p.ContainerVolume) : QString();
    l.SizeUnits = p.ContainerVolumeUnits;
    l.Preservative = p.Preservative;
}
}  // namespace

std::vector<SAMPLESPACE::STaskParameter> requestedAnalyses(Project* project, Schedule* schedule,
                                                           const QString& stationID, std::int64_t scheduleID)
{
    std::vector<SAMPLESPACE::STaskParameter> out;
    // Station parameters come first, then the task's. An empty station ID, "0", or a schedule ID
    // of 0 or less skips that source. Details are loaded on demand. Duplicates between the two
    // sources are kept.
    if (project && !stationID.isEmpty() && stationID != "0")
        if (const auto station = project->GetStationList().FindStation(stationID))
            if (station->DetailsLoaded() || station->LoadDetails())
                for (const auto& p : station->GetData().Parameters) out.push_back(p);
    if (schedule && scheduleID > 0)
        if (const auto task = schedule->GetTaskList().FindTask(QString::number(scheduleID)))
            if (task->DetailsLoaded() || task->LoadDetails())
                for (const auto& p : task->GetData().Parameters) out.push_back(p);
    return out;
}

std::vector<LabLine> labLinesOf(const std::vector<SAMPLESPACE::SLabResultID>& stored,
                                const TLaboratories& laboratories,
                                const std::function<std::optional<double>(const QString&)>& shippedDate,
                                const std::vector<SAMPLESPACE::STaskParameter>& requested)
{
    std::vector<LabLine> lines;
    for (const auto& s : stored) {
        LabLine l;
        l.Laboratory = laboratoryName(laboratories, s.LabID);
        l.LabID = labIDText(s.LabID);
        l.LabReferenceID = s.LabReferenceID;
        l.Parameters = s.Parameters;
        l.Sequence = s.Sequence;
        // A stored LabSampleID of "0" marks a requested analysis not yet created; it shows as an
        // empty ID.
        l.ID = s.LabSampleID == "0" ? QString() : s.LabSampleID;
        // The shipped date is asked for only for lines that name an analysis, and only when a date
        // function is given.
        if (!l.ID.isEmpty() && shippedDate) l.DateShipped = shippedText(shippedDate(l.ID));
        if (l.ID.isEmpty())
            if (const auto* p = requestFor(requested, s.Parameters, s.Sequence)) takeContainer(l, *p);
        lines.push_back(l);
    }
    return lines;
}

std::vector<LabLine> requestLines(const std::vector<SAMPLESPACE::STaskParameter>& requests)
{
    std::vector<LabLine> lines;
    for (const auto& p : requests) {
        LabLine l;
        l.Parameters = p.Parameter;
        l.Sequence = p.Sequence;
        takeContainer(l, p);
        // Lines that blank() reports as empty are dropped, so a request that sets nothing visible
        // adds no line.
        if (!l.blank()) lines.push_back(l);
    }
    return lines;
}

std::vector<SAMPLESPACE::SLabResultID> storedRequests(const std::vector<SAMPLESPACE::STaskParameter>& requests,
                                                      std::optional<int> labID)
{
    // No as-read rows are passed, so every request becomes a new row with LabSampleID "0"; each
    // then takes the given laboratory ID.
    std::vector<SAMPLESPACE::SLabResultID> out = storedLabResultIDs(requestLines(requests));
    for (auto& r : out) r.LabID = labID;
    return out;
}

LabLine analysisLine(const TLabData& data, const TLaboratories& laboratories, const LabLine& before)
{
    LabLine l = before;
    // An ID the list lacks keeps the laboratory name the line already showed. The other fields are
    // overwritten from the analysis.
    if (const QString name = laboratoryName(laboratories, data.LabID); !name.isEmpty()) l.Laboratory = name;
    l.LabID = labIDText(data.LabID);
    l.LabReferenceID = data.LabReferenceID;
    l.Parameters = data.Parameters;
    l.Sequence = data.Sequence;
    l.DateShipped = shippedText(data.Tracking.DateShippedToLab);
    l.ID = data.LabSampleID;
    return l;
}

int lineForNewAnalysis(const std::vector<LabLine>& lines)
{
    // Only a blank last line is reused for a new analysis; otherwise -1.
    return !lines.empty() && lines.back().blank() ? int(lines.size()) - 1 : -1;
}

std::vector<SAMPLESPACE::SLabResultID> storedLabResultIDs(const std::vector<LabLine>& lines,
                                                          const std::vector<SAMPLESPACE::SLabResultID>& asRead)
{
    // What a line shows of a stored row.
    const auto shows = [](const LabLine& l, const SAMPLESPACE::SLabResultID& r) {
        return l.LabID == labIDText(r.LabID) && l.LabReferenceID == r.LabReferenceID && l.Parameters == r.Parameters &&
               l.Sequence == r.Sequence && l.ID == (r.LabSampleID == "0" ? QString() : r.LabSampleID);
    };
    // Each as-read row can match one line only, so two identical lines with one matching row keep
    // that row once. The second line is built anew.
    std::vector<bool> taken(asRead.size(), false);
    std::vector<SAMPLESPACE::SLabResultID> out;
    for (const LabLine& l : lines) {
        if (l.blank()) continue;
        // A line left as it was read is the row as read, whole.
        bool kept = false;
        for (size_t i = 0; i < asRead.size() && !kept; ++i)
            if (!taken[i] && shows(l, asRead[i])) {
                taken[i] = kept = true;
                // The matched row is kept whole, including fields the line does not show.
                out.push_back(asRead[i]);
            }
        if (kept) continue;
        SAMPLESPACE::SLabResultID id;
        id.LabID = labIDOfText(l.LabID);
        // An empty ID is stored as "0", the reverse of labLinesOf.
        id.LabSampleID = l.ID.isEmpty() ? QStringLiteral("0") : l.ID;
        id.Parameters = l.Parameters;
        id.LabReferenceID = l.LabReferenceID;
        id.Sequence = l.Sequence;
        // The line keeps no date of analysis: an analysis's stays.
        if (!l.ID.isEmpty())
            for (const auto& r : asRead)
                if (r.LabSampleID == l.ID) {
                    id.DateAnalysed = r.DateAnalysed;
                    break;
                }
        out.push_back(id);
    }
    return out;
}

LabPresets presetsOfRequest(const LabLine& request, const QString& mediaType)
{
    LabPresets p;
    // The matrix follows the sample's media type, and the rest comes from the request line.
    p.Matrix = matrixForMedia(mediaType);
    p.Parameters = request.Parameters;
    p.Sequence = request.Sequence;
    p.Container = request.Container;
    p.ContainerSize = request.ContainerSize;
    p.SizeUnits = request.SizeUnits;
    p.Preservative = request.Preservative;
    return p;
}

int laboratoryOfRequest(const LabLine& request, const TLaboratories& laboratories, int sampleLabIndex)
{
    bool stored = false;
    const int labID = request.LabID.toInt(&stored);
    // A stored, non-zero ID found in the list wins. Example: LabID "12" absent from the list, or
    // text "0", falls back to sampleLabIndex.
    if (stored && labID != 0)
        if (const int i = lastCompanyWithID(laboratories, labID); i >= 0) return i;
    return sampleLabIndex;
}

EditorMessage missingAnalysisMessage(const QString& labSampleID)
{
    return {QString("The lab analysis %1 is not in this project: it was deleted, or the sample's list came from "
                    "elsewhere. Nothing was opened; delete the line or add the analysis again.")
                .arg(labSampleID),
            "Lab Analysis Not Found"};
}

QString deleteAnalysisQuestion(const LabLine& line)
{
    return "Are you sure you want to delete the lab analysis, Reference ID: " + line.LabReferenceID +
           ", Parameters: " + line.Parameters + "?";
}

bool deleteListedAnalysis(Project& project, const QString& labSampleID, const Writer& writer)
{
    LabResultList& analyses = project.GetLabResultList();
    // If the analysis is neither in the list nor readable, usid is empty.
    const LabResult* analysis = analyses.FindOrReadLabResult(labSampleID);
    const QString usid = analysis ? analysis->GetData().USID : QString();
    db::Connection& c = analyses.Database();
    try {
        db::Transaction tx(c);
        // The analysis, and the samples whose lists name it (its own, as a
        // rule) as stored now.
        std::vector<GatedRecord> changes{gatedSample(usid), gatedAnalysis(labSampleID)};
        // Every other sample whose stored list names the analysis is gated too, because
        // unlistAnalysis changes those lists as well.
        for (const QString& listing : samplesListingAnalysis(c, labSampleID))
            if (listing != usid) changes.push_back(gatedSample(listing));
        const std::optional<WriteAdmission> admitted = WriteGate::admit(tx, writer, &c, nullptr, changes);
        // A refusal, or any failed step, returns before the commit.
        if (!admitted) return false;
        if (!analyses.DeleteLabRows(*admitted, {labSampleID})) return false;
        if (!unlistAnalysis(*admitted, c, labSampleID)) return false;
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteLabResult()", e);
        return false;
    }
    // In-memory state changes only after the commit. The owning sample's loaded list drops the ID,
    // and SetData runs only when a row was actually removed.
    analyses.Forget({labSampleID});
    if (const auto sample = project.GetSampleList().FindSample(usid); sample && sample->DetailsLoaded()) {
        SAMPLESPACE::TSampleData d = sample->GetData();
        if (std::erase_if(d.LabResultIDs, [&](const auto& r) { return r.LabSampleID == labSampleID; }) > 0)
            sample->SetData(std::move(d));
    }
    return true;
}

}  // namespace tavo
