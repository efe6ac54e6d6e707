/*
 * Fills each lookup list of TAVOLists from its LKP_ table and writes the editable ones back. Every
 * load goes through loadRows, which reads the table in rowid order through a FieldList column map
 * and records in m_notWhole the tables whose last load failed. Every save goes through
 * writeListChanges, which writes the difference between the list as read and as edited in one
 * transaction and names the rows another writer changed meanwhile; a saver that succeeds reloads
 * its list. The one-column lists are generated from TAVO_TEXT_LISTS, and personnel saves also
 * retire removed IDs and update the people-on-file registry.
 */
#include "lists/TAVOLists.h"

#include "lists/PeopleOnFile.h"

#include "app/VeskMessage.h"
#include "platform/db/Changes.h"
#include "platform/db/RowMap.h"
#include "platform/text/OutsideText.h"
#include "platform/text/PersonName.h"
#include "platform/ui/Prompt.h"

#include <QSet>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <type_traits>

namespace tavo {

namespace {

using db::Field;
using db::FieldList;

// ------------------------------------------------------------ the columns

const FieldList<SPersonnel>& personnelFields()
{
    // Built once, on the first call; the personnel load and SavePersonnel share this map, so a
    // column added here is read and written alike. The order of the entries is the order columnsOf
    // lists the columns, which loadRows checks and hands back as positions.
    static const FieldList<SPersonnel> f = {
        {"PersonnelID", &SPersonnel::PersonnelID}, {"Username", &SPersonnel::Username},
        {"Password", &SPersonnel::Password},       {"Type", &SPersonnel::Type},
        {"FirstName", &SPersonnel::FirstName},     {"LastName", &SPersonnel::LastName},
        {"Department", &SPersonnel::Department},   {"Title", &SPersonnel::Title},
        {"Email", &SPersonnel::Email},             {"PhoneNumber", &SPersonnel::PhoneNumber},
        {"CellNumber", &SPersonnel::CellNumber},   {"CountryCode", &SPersonnel::CountryCode},
        {"Office", &SPersonnel::Office},           {"Notes", &SPersonnel::Notes},
        {"Accreditation", &SPersonnel::Accreditation},
    };
    return f;
}

// Returns a fresh map that differs between tables only in its first column, the ID. That column
// must stay first: saveCompanies takes fields.front().column as the ID column whose stored values
// it reads.
FieldList<SCompanies> makeCompanyFields(const char* idColumn)
{
    return {
        {idColumn, &SCompanies::CompanyID},         {"CompanyName", &SCompanies::CompanyName},
        {"PhoneNumber1", &SCompanies::PhoneNumber1}, {"PhoneNumber2", &SCompanies::PhoneNumber2},
        {"Email", &SCompanies::Email},               {"ContactName", &SCompanies::ContactName},
        {"AccountNumber", &SCompanies::AccountNumber}, {"Street1", &SCompanies::Street1},
        {"Street2", &SCompanies::Street2},           {"City", &SCompanies::City},
        {"State", &SCompanies::State},               {"Country", &SCompanies::Country},
        {"PostalCode", &SCompanies::PostalCode},     {"CountryCode", &SCompanies::CountryCode},
    };
}

// Shipping companies and contractors.
const FieldList<SCompanies>& companyFields()
{
    static const FieldList<SCompanies> f = makeCompanyFields("CompanyID");
    return f;
}

// Laboratories keep their ID in the column LabID.
const FieldList<SCompanies>& laboratoryFields()
{
    // The same columns as companyFields, except that CompanyID is read from and written to LabID.
    static const FieldList<SCompanies> f = makeCompanyFields("LabID");
    return f;
}

const FieldList<SCountryCode>& countryCodeFields()
{
    static const FieldList<SCountryCode> f = {{"Country", &SCountryCode::Country}, {"Code", &SCountryCode::Code}};
    return f;
}

const FieldList<SRegulations>& regulationFields()
{
    static const FieldList<SRegulations> f = {
        {"RegID", &SRegulations::RegID},           {"Organization", &SRegulations::Organization},
        {"State", &SRegulations::State},           {"Country", &SRegulations::Country},
        {"DateIssued", &SRegulations::DateIssued}, {"Type", &SRegulations::Type},
        {"Description", &SRegulations::Description},
    };
    return f;
}

const FieldList<SRegLimits>& regLimitFields()
{
    static const FieldList<SRegLimits> f = {
        {"RegID", &SRegLimits::RegID},   {"LimitID", &SRegLimits::LimitID},         {"Matrix", &SRegLimits::Matrix},
        {"Description", &SRegLimits::Description}, {"SoilTexture", &SRegLimits::SoilTexture},
        {"Depths", &SRegLimits::Depths}, {"Zoning", &SRegLimits::Zoning},
    };
    return f;
}

const FieldList<SParameterCriteriaLimits>& criteriaLimitFields()
{
    using R = SParameterCriteriaLimits;
    static const FieldList<R> f = {
        {"RegID", &R::RegID},         {"LimitID", &R::LimitID},       {"ParameterID", &R::ParameterID},
        {"CASRegistryNumber", &R::CASRegistryNumber}, {"Parameter", &R::Parameter},
        {"CriteriaLimit", &R::CriteriaLimit}, {"LimitUnits", &R::LimitUnits},
    };
    return f;
}

// Position has no column.
const FieldList<SParameters>& parameterFields()
{
    // readFields leaves Position untouched, so every loaded parameter keeps the 0 of the reused
    // scratch record in loadRecords.
    static const FieldList<SParameters> f = {
        {"ParameterID", &SParameters::ParameterID},
        {"Parameter", &SParameters::Parameter},
        {"CASRegistryNumber", &SParameters::CASRegistryNumber},
        {"Group", &SParameters::Group},
    };
    return f;
}

const FieldList<SStoragePeriods>& storagePeriodFields()
{
    static const FieldList<SStoragePeriods> f = {{"PeriodID", &SStoragePeriods::PeriodID},
                                                 {"StoragePeriod", &SStoragePeriods::StoragePeriod},
                                                 {"Units", &SStoragePeriods::Units}};
    return f;
}

const FieldList<SMethod>& methodFields()
{
    static const FieldList<SMethod> f = {{"Code", &SMethod::Code}, {"Method", &SMethod::Method}};
    return f;
}

const FieldList<SContainer>& containerFields()
{
    // Shared by LoadContainers and SaveContainers; the ContainerID column that numbers added rows
    // is not in the map but passed to ListWrite as numberColumn.
    static const FieldList<SContainer> f = {
        {"Parameter", &SContainer::Parameter},       {"Volume", &SContainer::Volume},
        {"VolumeUnits", &SContainer::VolumeUnits},   {"Container", &SContainer::Container},
        {"Preservative", &SContainer::Preservative}, {"HoldingTime", &SContainer::HoldingTime},
    };
    return f;
}

FieldList<SMediaType> mediaTypeFields(const char* typeColumn)
{
    // Built fresh on each call; each media-type loader keeps its own static copy, one per type
    // column (FluidType, SolidType, SampleOtherType).
    return {{typeColumn, &SMediaType::TypeName}, {"Abbreviation", &SMediaType::Abbreviation}};
}

const FieldList<SMethodologies>& methodologyFields()
{
    static const FieldList<SMethodologies> f = {{"MethodName", &SMethodologies::MethodName},
                                                {"Description", &SMethodologies::Description},
                                                {"Accreditation", &SMethodologies::Accreditation}};
    return f;
}

const FieldList<SEquipment>& equipmentFields()
{
    // Used by LoadEquipment and SaveEquipment; EquipmentID is kept out of the map and only numbers
    // added rows.
    static const FieldList<SEquipment> f = {{"EquipmentName", &SEquipment::EquipmentName},
                                            {"Description", &SEquipment::Description},
                                            {"Category", &SEquipment::Category},
                                            {"Supplier", &SEquipment::Supplier}};
    return f;
}

// The columns of a descriptor run besides LookupValue.
const FieldList<SLabResultDescriptors>& labResultDescriptorFields()
{
    // Descriptor must be in the map: loadDescriptorRuns looks up its position to tell where a run
    // ends.
    static const FieldList<SLabResultDescriptors> f = {{"Descriptor", &SLabResultDescriptors::Descriptor},
                                                       {"Type", &SLabResultDescriptors::Type}};
    return f;
}

const FieldList<SSampleDescriptors>& sampleDescriptorFields()
{
    // Level and MediaType are read from each row like the other fields, so the record keeps those
    // of its run's last row.
    static const FieldList<SSampleDescriptors> f = {{"MediaType", &SSampleDescriptors::MediaType},
                                                    {"Level", &SSampleDescriptors::Level},
                                                    {"Descriptor", &SSampleDescriptors::Descriptor},
                                                    {"Type", &SSampleDescriptors::Type}};
    return f;
}

// ------------------------------------------------------------ the frame

QString methodText(const QString& table) { return table + "::LoadMain()"; }

// The column names in map order, so the positions loadRows returns line up index for index with
// the map's entries.
template <class R>
QStringList columnsOf(const FieldList<R>& fields)
{
    QStringList cols;
    for (const auto& f : fields) cols << QString::fromLatin1(f.column);
    return cols;
}

// The tables whose last load failed part-way.
using NotWhole = QSet<QString>;

using RowReader = std::function<void(const db::Statement&, const std::vector<int>&)>;

// Reads a whole table in table order. opened() runs once the query is
// prepared (so a table that cannot be read leaves the list as it was), then
// every column named must exist, then row() runs per row with the positions
// of those columns, then finished(). A failure shows the class error box and
// marks the table's list not whole; a load that succeeds marks it whole.
bool loadRows(db::Connection& c, NotWhole& notWhole, const QString& table, const QStringList& columns,
              const std::function<void()>& opened, const RowReader& row,
              const std::function<void()>& finished = {})
{
    try {
        // rowid order makes the list follow the order the rows were stored in, which the
        // descriptor runs, the species tree's order of first appearance and the group numbering
        // rely on; quoteIdent quotes the table name.
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
        // opened() runs before the column check, so a table that lacks a column ends with its list
        // emptied, not as it was, and is marked not whole.
        opened();
        // The positions are looked up once; every row reader indexes pos by the order of the
        // columns it asked for.
        std::vector<int> pos;
        pos.reserve(size_t(columns.size()));
        for (const QString& col : columns) {
            const int i = st.columnIndex(col);
            // A missing column is reported like any database error, by the handler below.
            if (i < 0) throw db::DbError(db::missingColumnText(table, col).toStdString());
            pos.push_back(i);
        }
        while (st.step()) row(st, pos);
        if (finished) finished();
        // A load that succeeds takes the table off the not-whole set, so writeListChanges will
        // save changes to it again.
        notWhole.remove(table);
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(methodText(table), e);
    } catch (const std::exception& e) {
        // Any other standard exception, such as one thrown by a row reader, ends the same way.
        ShowClassErrorMessage(methodText(table), e);
    }
    // Reached only after a failure: the table stays marked until a later load of it succeeds.
    notWhole.insert(table);
    return false;
}

template <class R>
bool loadRecords(db::Connection& c, NotWhole& notWhole, const QString& table, const FieldList<R>& fields, std::vector<R>& list)
{
    // One record reused for every row: readFields overwrites only the mapped members, so members
    // without a column (SParameters::Position) keep their default, and each push_back stores a
    // copy.
    R scratch{};
    return loadRows(
        c, notWhole, table, columnsOf(fields), [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            db::readFields(st, scratch, fields, pos);
            list.push_back(scratch);
        });
}

// A one-column list: the value column is the only one required, and the list holds one text per
// row in rowid order.
bool loadTexts(db::Connection& c, NotWhole& notWhole, const QString& table, const QString& valueColumn, TStrings& list)
{
    return loadRows(
        c, notWhole, table, {valueColumn}, [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) { list.push_back(st.text(pos[0])); });
}

// ------------------------------------------------------------ the savers

// How a list is written back: its table and columns, the column that numbers
// its rows when the records hold no ID, what tells one record from another
// when they hold one, and how a refusal names a row.
template <class R>
struct ListWrite {
    QString table;
    // A reference, not a copy: every caller passes a map that outlives the ListWrite, a
    // function-static one or one its own caller holds.
    const FieldList<R>& fields;
    // When set, each row the writer numbers gets the next number after the table's largest in this
    // column; used by the lists whose records hold no ID.
    const char* numberColumn = nullptr;
    // Empty for lists without an ID: the writer then gets no key and removedButStored is not run.
    std::function<bool(const R&, const R&)> sameRecord = {};
    // Names a row of asRead in the changed-meanwhile message; when empty, the clashes contribute
    // one empty name.
    std::function<QString(const R&)> rowName = {};
};

// A name of the user's as a refusal quotes it.
QString quotedName(const QString& name) { return u'"' + quotedOutsideText(name, 80) + u'"'; }

// No value, or a maximum that is negative or neither integer nor real, gives 0; a real is
// truncated. Example: a largest of 41 makes the first new row 42, and a stored 7.9 counts as 7.
std::int64_t largestNumber(db::Connection& c, const QString& table, const QString& column)
{
    const auto v = c.scalar("SELECT max(" + db::quoteIdent(column) + ") FROM " + db::quoteIdent(table));
    if (!v) return 0;
    if (const auto* i = std::get_if<std::int64_t>(&*v)) return std::max<std::int64_t>(*i, 0);
    if (const auto* d = std::get_if<double>(&*v)) return std::max<std::int64_t>(std::int64_t(*d), 0);
    return 0;
}

// A record the user removed (none of its key is left in edited) that is
// still stored after the write was changed by another writer since it was
// read (the row as read was not there to delete): a clash, as a change the
// user made to a row another writer changed.
template <class R>
std::vector<db::Clash> removedButStored(db::Connection& c, const ListWrite<R>& list, const std::vector<R>& asRead,
                                        const std::vector<R>& edited)
{
    // A record of rows matches r when sameRecord calls them the same; a linear scan, so the check
    // costs asRead times edited comparisons.
    const auto holds = [&](const std::vector<R>& rows, const R& r) {
        return std::any_of(rows.begin(), rows.end(), [&](const R& x) { return list.sameRecord(r, x); });
    };
    // Indexes into asRead: a clash carries its row this way, and writeListChanges maps it back to
    // asRead to name it.
    std::vector<int> removed;
    for (int i = 0; i < int(asRead.size()); ++i)
        if (!holds(edited, asRead[std::size_t(i)])) removed.push_back(i);
    // Nothing removed: the table is not read again.
    if (removed.empty()) return {};
    // Runs in the caller's transaction after writeChangedRows, so a removed record still present
    // here is one that write did not delete.
    db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(list.table));
    const std::vector<R> stored = db::readAll(st, list.fields);
    std::vector<db::Clash> clashes;
    for (int i : removed)
        if (holds(stored, asRead[std::size_t(i)])) clashes.push_back(db::Clash::gone(list.table, i));
    return clashes;
}

// Writes what the user changed between asRead and edited (see the savers in
// the header), in one transaction. beforeWrite may mend the edited rows
// inside the transaction (an ID taken meanwhile); afterWrite writes what goes
// with the change (a retired ID). A clash rolls everything back and is told
// once the transaction ended; a failure shows the class error box.
template <class R>
bool writeListChanges(db::Connection& c, const NotWhole& notWhole, const ListWrite<R>& list,
                      const std::vector<R>& asRead, std::vector<R> edited,
                      const std::type_identity_t<std::function<void(std::vector<R>&)>>& beforeWrite = {},
                      const std::type_identity_t<std::function<void(const std::vector<R>&)>>& afterWrite = {})
{
    // Saved as read (a list dialog's OK with no change): nothing to write.
    if (db::sameRows(asRead, edited, list.fields)) return true;
    // Refused before any transaction opens, so nothing is written; the refusal is shown here, not
    // by the caller.
    if (notWhole.contains(list.table)) {
        Prompt::current().message(notWholeListText(list.table), "Not Saved", Prompt::Icon::Warning);
        return false;
    }
    std::vector<db::Clash> clashes;
    try {
        // Everything up to commit() runs in this transaction: the ID checks of beforeWrite, the
        // write, the removal check and afterWrite.
        db::Transaction tx(c);
        // edited is this function's own copy, so the IDs mended here change what is written, not
        // the caller's list.
        if (beforeWrite) beforeWrite(edited);
        QStringList extraColumns;
        std::function<std::vector<db::Value>(const R&)> numbered;
        std::int64_t next = 0;
        // Lists numbered by a column add it as an extra column, starting from the largest number
        // the table holds inside this transaction.
        if (list.numberColumn) {
            extraColumns << QString::fromLatin1(list.numberColumn);
            next = largestNumber(c, list.table, extraColumns.front());
            // Each call pre-increments next: with a largest of 41, the rows numbered get 42, 43
            // and so on. The lambda refers to next, which lives until the write ends.
            numbered = [&next](const R&) { return std::vector<db::Value>{db::Value(++next)}; };
        }
        // throwIfClashes turns the clashes writeChangedRows reports into an exception, so commit()
        // is not reached.
        db::throwIfClashes(db::writeChangedRows(c, list.table, QString(), db::Value(), asRead, edited, list.fields,
                                                db::RowOrder::Free, extraColumns, {}, list.sameRecord, numbered));
        // Only lists that tell records apart by a key are checked for removed rows still stored;
        // it runs after the write so that the rows the write deleted are gone.
        if (list.sameRecord) db::throwIfClashes(removedButStored(c, list, asRead, edited));
        // Runs after the rows are written and before the commit, so what it writes is committed
        // only together with them.
        if (afterWrite) afterWrite(edited);
        tx.commit();
        return true;
    } catch (const db::ChangedMeanwhileError& e) {
        // Copied out so the message can be built from asRead after the try block.
        clashes = e.clashes();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(methodText(list.table), e);
        // A database or other failure is shown at once and reported as not saved; no clash message
        // follows.
        return false;
    } catch (const std::exception& e) {
        ShowClassErrorMessage(methodText(list.table), e);
        return false;
    }
    // The transaction has ended: the rows another writer overtook are named.
    QStringList rows;
    for (const db::Clash& clash : clashes) {
        // Rows outside asRead cannot be named and are left out of the message.
        if (clash.Row < 0 || clash.Row >= int(asRead.size())) continue;
        const R& row = asRead[std::size_t(clash.Row)];
        const QString name = list.rowName ? list.rowName(row) : QString();
        // Each name once: two clashes on rows of the same name give one entry.
        if (!rows.contains(name)) rows << name;
    }
    // With no row named, the message says "a row".
    Prompt::current().message(listChangedMeanwhileText(list.table, rows), kListChangedMeanwhileCaption,
                              Prompt::Icon::Warning);
    return false;
}

// The IDs an integer column of a table holds (PersonnelIDs, CompanyIDs);
// none when the table is missing.
QSet<int> storedIDs(db::Connection& c, const QString& table, const QString& column)
{
    QSet<int> ids;
    // A missing table gives no IDs rather than a failed query; rows whose column is NULL add
    // nothing.
    if (!c.hasTable(table)) return ids;
    db::Statement st = c.prepare("SELECT " + db::quoteIdent(column) + " FROM " + db::quoteIdent(table));
    while (st.step())
        if (!st.isNull(0)) ids.insert(st.integer(0));
    return ids;
}

// Records the user added (an ID no record as read holds) whose ID is taken
// by now, or given twice, get the next ID after the largest of floor, the
// taken ones and the list's own.
template <class R>
void giveFreeIDs(std::vector<R>& edited, const std::vector<R>& asRead, int R::*id, const QSet<int>& taken, int floor)
{
    // IDs as read are never changed, even when they repeat in edited.
    QSet<int> read;
    for (const R& r : asRead) read.insert(r.*id);
    // largest starts above everything taken and everything edited, so each ++largest is a number
    // no stored, taken or listed record has.
    int largest = floor;
    for (int t : taken) largest = std::max(largest, t);
    for (const R& r : edited) largest = std::max(largest, r.*id);
    QSet<int> added;
    for (R& r : edited) {
        if (read.contains(r.*id)) continue;
        // Example: asRead 1, 2, 3; taken 1, 2, 3, 5; floor 1; edited 1, 2, 3, 4, 4, 5. largest is
        // 5. The first 4 is free and kept; the second is already added and becomes 6; 5 is taken
        // and becomes 7.
        if (taken.contains(r.*id) || added.contains(r.*id)) r.*id = ++largest;
        // The number kept or given is recorded, so a later added record with it is renumbered too.
        added.insert(r.*id);
    }
}

template <class R>
std::function<bool(const R&, const R&)> sameID(int R::*id)
{
    // Identity is the ID alone: a record whose other fields all changed is still the same record.
    return [id](const R& a, const R& b) { return a.*id == b.*id; };
}

// A row of a one-column list: compared by its value (the lists keep no ID).
struct TextRow {
    // The single member the one-column FieldLists map; each Save of a text list builds its own map
    // naming its value column.
    QString Text;
};

// Wraps the texts one to one, in order, so row indexes into asRead stay the indexes clashes carry.
std::vector<TextRow> textRows(const TStrings& list)
{
    std::vector<TextRow> rows;
    rows.reserve(list.size());
    for (const QString& s : list) rows.push_back(TextRow{s});
    return rows;
}

// An empty text is named in words, since quoting it would show nothing.
QString itemName(const QString& item) { return item.isEmpty() ? QString("an empty item") : quotedName(item); }

bool saveTextChanges(db::Connection& c, const NotWhole& notWhole, const QString& table,
                     const FieldList<TextRow>& fields, const char* idColumn, const TStrings& asRead,
                     const TStrings& edited)
{
    // No sameRecord: texts carry no ID, so the removed-row check is skipped and idColumn numbers
    // added rows.
    const ListWrite<TextRow> list{table, fields, idColumn, {}, [](const TextRow& r) { return itemName(r.Text); }};
    return writeListChanges(c, notWhole, list, textRows(asRead), textRows(edited));
}

// Consecutive rows with the same Descriptor make one record: its type-1 rows
// give the LookupValues in row order, its last row the other fields. Only the
// descriptor text is compared; a row with an empty descriptor closes the run
// before it and joins the next row's record.
template <class R>
bool loadDescriptorRuns(db::Connection& c, NotWhole& notWhole, const QString& table, const FieldList<R>& fields, std::vector<R>& list)
{
    QStringList columns = columnsOf(fields);
    // LookupValue is appended after the map's columns, so this index is also valid in fieldPos.
    const int descriptorAt = int(columns.indexOf("Descriptor"));
    // LookupValue comes last, so pos.back() is its position and dropping the last position leaves
    // those of the map.
    columns << "LookupValue";
    // run collects the record being built; previous is the descriptor of the last row read, empty
    // before the first row.
    R run{};
    QString previous;
    bool anyRow = false;
    std::vector<int> fieldPos;
    return loadRows(
        c, notWhole, table, columns, [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            anyRow = true;
            // Worked example: rows A, empty, A. Row 1 starts A. Row 2 differs, so A is stored and
            // row 2 is read into run; previous becomes empty. Row 3 then closes nothing and
            // overwrites run with A; the end stores it, giving two records A.
            if (!previous.isEmpty() && st.text(pos[size_t(descriptorAt)]) != previous) {
                list.push_back(run);
                // Only the lookup values are reset; the other fields are overwritten by the next
                // readFields, since every mapped field is read per row.
                run.LookupValues.clear();
            }
            fieldPos.assign(pos.begin(), pos.end() - 1);
            db::readFields(st, run, fields, fieldPos);
            // Type is this row's, read just above, so only type-1 rows add a value; the record
            // ends with its last row's Type.
            if (run.Type == 1) run.LookupValues.push_back(st.text(pos.back()));
            previous = run.Descriptor;
        },
        [&] {
            // anyRow keeps an empty table from yielding one default record.
            if (anyRow) list.push_back(run);
        });
}

template <class T, class Pred>
T* findFirst(std::vector<T>& v, Pred pred)
{
    // Returns a pointer into v, valid only until v grows; loadSpeciesTree only grows a vector
    // after it no longer needs a pointer into it.
    for (T& x : v)
        if (pred(x)) return &x;
    return nullptr;
}

SSpeciesFamily newFamily(const QString& family, const QString& species)
{
    // A family created with its first species, for a row that opens a new branch of the tree.
    return SSpeciesFamily{{SSpecies{species}}, family};
}

SSpeciesOrder newOrder(const QString& order, const QString& family, const QString& species)
{
    return SSpeciesOrder{order, {newFamily(family, species)}};
}

// Places each row in a class / order / family / species tree. Names are
// compared whole and exactly; children keep the order of first appearance.
bool loadSpeciesTree(db::Connection& c, NotWhole& notWhole, const QString& table, TAnimalSpecies& tree)
{
    return loadRows(
        c, notWhole, table, {"Species", "Class", "Order", "Family"}, [&] { tree.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            // pos follows the order of the columns asked for: Species, Class, Order, Family.
            const QString species = st.text(pos[0]);
            const QString cls = st.text(pos[1]);
            const QString order = st.text(pos[2]);
            const QString family = st.text(pos[3]);
            SSpeciesClass* c = findFirst(tree, [&](const SSpeciesClass& x) { return x.Class == cls; });
            if (!c) {
                // A new class is created with the whole path of its first row; the same holds one
                // level down for a new order or family.
                tree.push_back(SSpeciesClass{cls, {newOrder(order, family, species)}});
                return;
            }
            SSpeciesOrder* o = findFirst(c->Orders, [&](const SSpeciesOrder& x) { return x.Order == order; });
            if (!o) {
                c->Orders.push_back(newOrder(order, family, species));
                return;
            }
            SSpeciesFamily* f = findFirst(o->Families, [&](const SSpeciesFamily& x) { return x.Family == family; });
            if (!f) {
                o->Families.push_back(newFamily(family, species));
                return;
            }
            // Species are not merged: a species named again under the same family is listed again.
            f->SpeciesList.push_back(SSpecies{species});
        });
}

// ------------------------------------------------------------ the one-column lists

// Member, value column, ID column.
#define TAVO_TEXT_LISTS(X)                                   \
    X(ShippingMethods, "Method", "MethodID")                 \
    X(StorageLocations, "Location", "LocationID")            \
    X(DisposalMethods, "DisposalMethod", "MethodID")         \
    X(CaptureMethods, "CaptureMethod", "MethodID")           \
    X(SampleTypes, "SampleType", "TypeID")                   \
    X(SamplingResults, "SamplingResult", "ResultID")         \
    X(QCSampleTypes, "QCSampleType", "TypeID")               \
    X(Color, "Color", "ColorID")                             \
    X(RockTypes, "RockType", "TypeID")                       \
    X(RockComposition, "Composition", "CompositionID")       \
    X(RockWeathering, "Weathering", "WeatheringID")          \
    X(RockTexture, "Texture", "TextureID")                   \
    X(Odour, "Odour", "OdourID")                             \
    X(Filters, "Filter", "FilterID")                         \
    X(SoilTypes, "SoilType", "TypeID")                       \
    X(SoilPorosity, "Porosity", "PorosityID")                \
    X(SoilConsistency, "Consistency", "ConsistencyID")       \
    X(AirSampleTypes, "AirSampleType", "TypeID")             \
    X(WaterSourceTypes, "WaterSource", "TypeID")             \
    X(TissueTypes, "TissueType", "TypeID")                   \
    X(LifeStages, "LifeStage", "StageID")                    \
    X(TideStates, "TideState", "StateID")                    \
    X(Disinfectants, "Disinfectant", "DisinfectantID")       \
    X(RockMineralogy, "Mineralogy", "MineralID")             \
    X(SchedulePriority, "Priority", "PriorityID")            \
    X(StationTypes, "Type", "TypeID")                        \
    X(SurveyMethods, "Method", "MethodID")                   \
    X(ReferencePoints, "ReferencePoint", "PointID")          \
    X(SurveyDatums, "Datum", "DatumID")                      \
    X(ElevMethods, "Method", "MethodID")                     \
    X(ElevDatums, "Datum", "DatumID")                        \
    X(SourceScales, "Scale", "ScaleID")

// Pairs a text list's member name with the column that numbers its rows.
struct TextListColumns {
    const char* member;
    const char* idColumn;
};

#define TAVO_TEXT_LIST_ID(Member, Value, Id) {#Member, Id},
// Built from TAVO_TEXT_LISTS, so each text list's ID column is written once, there, and shared by
// its saver and its ListInfos entry.
constexpr TextListColumns kTextListColumns[] = {TAVO_TEXT_LISTS(TAVO_TEXT_LIST_ID)};
#undef TAVO_TEXT_LIST_ID

const char* textIdColumn(const char* member)
{
    // Exact byte comparison of member names; nullptr for a member TAVO_TEXT_LISTS does not name.
    for (const auto& t : kTextListColumns)
        if (qstrcmp(t.member, member) == 0) return t.idColumn;
    return nullptr;
}

// The tables a list import replaces, in the order they are emptied.
constexpr const char* kClearedForImport[] = {
    "Containers",       "ShippingCompanies", "ShippingMethods",    "CountryCodes",     "StorageLocations",
    "StoragePeriods",   "DisposalMethods",   "Parameters",         "ParameterGroups",  "LabResultDescriptors",
    "AnalysisMethods",  "PrepMethods",       "Laboratories",       "SampleFluidTypes", "SampleSolidTypes",
    "SampleDescriptors", "CaptureMethods",   "SampleTypes",        "SamplingResults",  "Methodologies",
    "QCSampleTypes",    "Color",             "Odour",              "RockTypes",        "RockWeathering",
    "RockTexture",      "RockComposition",   "Filters",            "SoilConsistency",  "SoilPorosity",
    "SoilTypes",        "AirSampleTypes",    "AnimalSpecies",      "PlantSpecies",     "WaterSourceTypes",
    "Disinfectants",    "TideStates",        "LifeStages",         "TissueTypes",      "RockMineralogy",
    "SchedulePriority", "StationTypes",      "SurveyMethods",      "ReferencePoints",  "SurveyDatums",
    "ElevMethods",      "ElevDatums",        "SourceScales",       "SampleOtherTypes", "Equipment",
};
// Guards the count: a table added to or taken from this array has to change the number too.
static_assert(std::size(kClearedForImport) == 50);

// Tells ListInfos whether a list's table is among those emptied before an import.
bool clearedForImport(const char* member)
{
    for (const char* m : kClearedForImport)
        if (qstrcmp(m, member) == 0) return true;
    return false;
}

// Every list's table is LKP_ followed by its member name, e.g. RockTypes is read from
// LKP_RockTypes.
QString tableOf(const char* member) { return "LKP_" + QString::fromLatin1(member); }

}  // namespace

// Per text list: the loader reads the value column; the saver builds its one-column map once,
// writes through saveTextChanges with the list's ID column, and reloads only after a successful
// save, returning the save's result whatever the reload gives.
#define TAVO_DEFINE_TEXT_LIST(Member, Value, Id)                                                                \
    bool TAVOLists::Load##Member() { return loadTexts(m_db, m_notWhole, tableOf(#Member), Value, Member); }     \
    bool TAVOLists::Save##Member(const TStrings& asRead, const TStrings& edited)                                 \
    {                                                                                                           \
        static const FieldList<TextRow> fields = {{Value, &TextRow::Text}};                                    \
        const bool saved = saveTextChanges(m_db, m_notWhole, tableOf(#Member), fields, Id, asRead, edited);     \
        if (saved) Load##Member();                                                                              \
        return saved;                                                                                           \
    }
// Expands to one loader and one saver for each entry of TAVO_TEXT_LISTS.
TAVO_TEXT_LISTS(TAVO_DEFINE_TEXT_LIST)
#undef TAVO_DEFINE_TEXT_LIST

// ------------------------------------------------------------ the record lists

namespace {
// A company is told apart by its ID; a refusal names it by its name.
ListWrite<SCompanies> companyWrite(const QString& table, const FieldList<SCompanies>& fields)
{
    // No number column: companies carry their own IDs. A company without a name is named by its
    // ID, e.g. the company 12.
    return {table, fields, nullptr, sameID(&SCompanies::CompanyID), [](const SCompanies& c) {
                return c.CompanyName.isEmpty() ? QString("the company %1").arg(c.CompanyID) : quotedName(c.CompanyName);
            }};
}

// A company added keeps the ID the editor showed while no stored row has it.
bool saveCompanies(db::Connection& c, const NotWhole& notWhole, const QString& table,
                   const FieldList<SCompanies>& fields, const TLaboratories& asRead, const TLaboratories& edited)
{
    // The map's first column is the ID column (CompanyID or LabID) whose stored values count as
    // taken.
    const QString idColumn = QString::fromLatin1(fields.front().column);
    return writeListChanges(c, notWhole, companyWrite(table, fields), asRead, edited, [&](TLaboratories& rows) {
        // Runs inside the write's transaction. Example: asRead holds ID 1 and another writer
        // stored 4 meanwhile; an added company showing 4 gets 5, and one showing 2 keeps 2.
        giveFreeIDs(rows, asRead, &SCompanies::CompanyID, storedIDs(c, table, idColumn), 1);
    });
}
}  // namespace

bool TAVOLists::LoadShippingCompanies()
{
    return loadRecords(m_db, m_notWhole, "LKP_ShippingCompanies", companyFields(), ShippingCompanies);
}
bool TAVOLists::SaveShippingCompanies(const TLaboratories& asRead, const TLaboratories& edited)
{
    const bool saved = saveCompanies(m_db, m_notWhole, "LKP_ShippingCompanies", companyFields(), asRead, edited);
    // Reloaded only after a save, so the list then holds the stored rows; the reload's own result
    // is not returned.
    if (saved) LoadShippingCompanies();
    return saved;
}
bool TAVOLists::LoadContractors()
{
    return loadRecords(m_db, m_notWhole, "LKP_Contractors", companyFields(), Contractors);
}
bool TAVOLists::SaveContractors(const TLaboratories& asRead, const TLaboratories& edited)
{
    const bool saved = saveCompanies(m_db, m_notWhole, "LKP_Contractors", companyFields(), asRead, edited);
    if (saved) LoadContractors();
    return saved;
}
bool TAVOLists::LoadLaboratories()
{
    return loadRecords(m_db, m_notWhole, "LKP_Laboratories", laboratoryFields(), Laboratories);
}
bool TAVOLists::SaveLaboratories(const TLaboratories& asRead, const TLaboratories& edited)
{
    const bool saved = saveCompanies(m_db, m_notWhole, "LKP_Laboratories", laboratoryFields(), asRead, edited);
    if (saved) LoadLaboratories();
    return saved;
}

namespace {
// The access rule learns who is on file from the list as read or stored.
bool tellPeopleOnFile(bool ok, const TPersonnel& people)
{
    // A failed load leaves the registry as it was, neither told nor forgotten.
    if (!ok) return false;
    QSet<int> ids;
    for (const SPersonnel& p : people) ids.insert(p.PersonnelID);
    setPeopleOnFile(ids);
    return true;
}

// A table of PersonnelIDs of people since removed; storedIDs reads it as empty when it is missing.
const char* const kRetiredPersonnelIDs = "RetiredPersonnelIDs";

QSet<int> storedPersonnelIDs(db::Connection& c, const char* table)
{
    return storedIDs(c, QString::fromLatin1(table), "PersonnelID");
}

QSet<int> personnelIDsOf(const TPersonnel& people)
{
    QSet<int> ids;
    for (const SPersonnel& p : people) ids.insert(p.PersonnelID);
    return ids;
}

QString personWord(const SPersonnel& p)
{
    // Falls back to the ID when the name is empty after trimming, e.g. the person 7.
    const QString name = personName(p.FirstName, p.LastName).trimmed();
    return name.isEmpty() ? QString("the person %1").arg(p.PersonnelID) : quotedName(name);
}
}  // namespace

bool TAVOLists::LoadPersonnel()
{
    // The registry is told only when the personnel list was read whole.
    if (!tellPeopleOnFile(loadRecords(m_db, m_notWhole, "LKP_Personnel", personnelFields(), Personnel), Personnel))
        return false;
    try {
        // Given IDs are the retired ones plus everyone listed now; a DbError from reading the
        // retired IDs is caught below.
        QSet<int> given = storedPersonnelIDs(m_db, kRetiredPersonnelIDs);
        for (const SPersonnel& p : Personnel) given.insert(p.PersonnelID);
        GivenPersonnelIDs = std::move(given);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadPersonnel()", e);
        // Personnel and the registry are already updated here; only GivenPersonnelIDs keeps its
        // old value.
        return false;
    }
    return true;
}

bool TAVOLists::SavePersonnel(const TPersonnel& asRead, const TPersonnel& edited,
                              const std::function<QSet<int>()>& namedByRecords)
{
    // People are told apart by PersonnelID and named by personWord in a clash message.
    const ListWrite<SPersonnel> list{"LKP_Personnel", personnelFields(), nullptr, sameID(&SPersonnel::PersonnelID),
                                     personWord};
    const QString retiredTable = QString::fromLatin1(kRetiredPersonnelIDs);
    const QSet<int> read = personnelIDsOf(asRead);
    const auto freeIDs = [&](TPersonnel& people) {
        // Who is stored or retired now, and who the records name, is asked
        // here, inside the transaction that stores the new people.
        if (personnelIDsOf(people).subtract(read).isEmpty()) return;
        // Taken: everyone stored, every retired ID and the IDs the records name. Example: stored
        // 1, 2; retired 3; records name 9; a new person showing 3 gets 10.
        QSet<int> taken = storedPersonnelIDs(m_db, "LKP_Personnel") + storedPersonnelIDs(m_db, kRetiredPersonnelIDs);
        if (namedByRecords) taken += namedByRecords();
        giveFreeIDs(people, asRead, &SPersonnel::PersonnelID, taken, 1);
    };
    const auto retire = [&](const TPersonnel& people) {
        // The people the user removed keep their IDs retired.
        const QSet<int> retired = storedPersonnelIDs(m_db, kRetiredPersonnelIDs);
        // Removed: the IDs as read that no edited person holds.
        const QSet<int> removed = QSet<int>(read).subtract(personnelIDsOf(people));
        for (int id : removed) {
            // An ID already retired is not inserted twice.
            if (retired.contains(id)) continue;
            // The ID is bound as parameter ?1, not spliced into the text.
            m_db.execute("INSERT INTO " + db::quoteIdent(retiredTable) + " (\"PersonnelID\") VALUES (?1)",
                         {std::int64_t(id)});
        }
    };
    // An unchanged list returns before the transaction opens, so neither lambda runs.
    const bool saved = writeListChanges(m_db, m_notWhole, list, asRead, edited, freeIDs, retire);
    // Reloading also refreshes GivenPersonnelIDs with the new retirements and tells the registry
    // the new list.
    if (saved) LoadPersonnel();
    return saved;
}

bool TAVOLists::LoadCountryCodes()
{
    return loadRecords(m_db, m_notWhole, "LKP_CountryCodes", countryCodeFields(), CountryCodes);
}
bool TAVOLists::LoadRegLimits() { return loadRecords(m_db, m_notWhole, "LKP_RegLimits", regLimitFields(), RegLimits); }
bool TAVOLists::LoadRegulations()
{
    return loadRecords(m_db, m_notWhole, "LKP_Regulations", regulationFields(), Regulations);
}
bool TAVOLists::LoadParameterCriteriaLimits()
{
    return loadRecords(m_db, m_notWhole, "LKP_ParameterCriteriaLimits", criteriaLimitFields(), ParameterCriteriaLimits);
}

// Every parameter starts with Position 0: no column sets it.
bool TAVOLists::LoadParameters()
{
    return loadRecords(m_db, m_notWhole, "LKP_Parameters", parameterFields(), Parameters);
}
bool TAVOLists::SaveParameters(const TParameters& asRead, const TParameters& edited)
{
    const ListWrite<SParameters> list{"LKP_Parameters", parameterFields(), nullptr, sameID(&SParameters::ParameterID),
                                      [](const SParameters& p) {
                                          // A parameter without a name is named by its ID.
                                          return p.Parameter.isEmpty() ? QString("the parameter %1").arg(p.ParameterID)
                                                                       : quotedName(p.Parameter);
                                      }};
    const bool saved = writeListChanges(m_db, m_notWhole, list, asRead, edited, [&](TParameters& rows) {
        // Floor 0, where companies and personnel use 1, so the smallest number given is 1 rather
        // than 2.
        giveFreeIDs(rows, asRead, &SParameters::ParameterID, storedIDs(m_db, "LKP_Parameters", "ParameterID"), 0);
    });
    // Both are reloaded: a reload of Parameters resets every Position to 0, and only the groups
    // load sets them again.
    if (saved) LoadParametersAndGroups();
    return saved;
}

// The first row of a group name numbers the group's parameters 1 to n in
// Parameters order and writes those positions into the Parameters list; a
// later row of the same name finds them set and gets the same members at the
// same places.
bool TAVOLists::LoadParameterGroups()
{
    return loadRows(
        m_db, m_notWhole, "LKP_ParameterGroups", {"Group"}, [&] { ParameterGroups.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            SParameterGroup group;
            group.Group = st.text(pos[0]);
            // Example: Parameters P1 (Metals), P2 (VOC), P3 (Metals), all at Position 0. The row
            // Metals gives P1 Position 1 and P3 Position 2, and Members P1, P3; a second row
            // Metals finds both placed and rebuilds the same Members.
            for (SParameters& p : Parameters) {
                // Group names compare exactly; a parameter whose group has no row keeps Position
                // 0.
                if (p.Group != group.Group) continue;
                // The Position is set before the copy is pushed, so the member copy and the
                // Parameters entry agree.
                if (p.Position == 0) {
                    p.Position = int(group.Members.size()) + 1;
                    group.Members.push_back(p);
                } else if (p.Position > 0) {
                    const size_t at = size_t(p.Position);
                    // resize pads with default records up to this Position; a negative Position
                    // falls through both branches and is skipped.
                    if (group.Members.size() < at) group.Members.resize(at);
                    group.Members[at - 1] = p;
                }
            }
            ParameterGroups.push_back(std::move(group));
        });
}

bool TAVOLists::SaveParameterGroups(const TParameterGroups& asRead, const TParameterGroups& edited)
{
    // A group is its name: the members are not stored with it.
    static const FieldList<SParameterGroup> fields = {{"Group", &SParameterGroup::Group}};
    // Groups carry no ID: GroupID numbers added rows and no removed-row check runs; only the name
    // is compared and written.
    const ListWrite<SParameterGroup> list{"LKP_ParameterGroups", fields, "GroupID", {},
                                          [](const SParameterGroup& g) { return itemName(g.Group); }};
    const bool saved = writeListChanges(m_db, m_notWhole, list, asRead, edited);
    // Both are reloaded, so Members and Positions are rebuilt from the stored groups.
    if (saved) LoadParametersAndGroups();
    return saved;
}

bool TAVOLists::LoadParametersAndGroups()
{
    // Parameters first, since its load resets the Positions the groups load then numbers; both
    // loads run even when the first fails, and the result is true only when both succeed.
    const bool parameters = LoadParameters();
    return LoadParameterGroups() && parameters;
}

bool TAVOLists::LoadStoragePeriods()
{
    return loadRecords(m_db, m_notWhole, "LKP_StoragePeriods", storagePeriodFields(), StoragePeriods);
}

bool TAVOLists::LoadLabResultDescriptors()
{
    return loadDescriptorRuns(m_db, m_notWhole, "LKP_LabResultDescriptors", labResultDescriptorFields(), LabResultDescriptors);
}
bool TAVOLists::LoadSampleDescriptors()
{
    return loadDescriptorRuns(m_db, m_notWhole, "LKP_SampleDescriptors", sampleDescriptorFields(), SampleDescriptors);
}

bool TAVOLists::LoadAnalysisMethods()
{
    return loadRecords(m_db, m_notWhole, "LKP_AnalysisMethods", methodFields(), AnalysisMethods);
}
bool TAVOLists::LoadPrepMethods()
{
    return loadRecords(m_db, m_notWhole, "LKP_PrepMethods", methodFields(), PrepMethods);
}

bool TAVOLists::LoadContainers()
{
    return loadRecords(m_db, m_notWhole, "LKP_Containers", containerFields(), Containers);
}
bool TAVOLists::SaveContainers(const TContainers& asRead, const TContainers& edited)
{
    // Containers carry no ID: ContainerID numbers added rows. A container is named by its
    // parameter with the container in brackets, the parameter in words when empty.
    const ListWrite<SContainer> list{"LKP_Containers", containerFields(), "ContainerID", {}, [](const SContainer& c) {
                                         return itemName(c.Parameter) + " (" + quotedName(c.Container) + ")";
                                     }};
    const bool saved = writeListChanges(m_db, m_notWhole, list, asRead, edited);
    if (saved) LoadContainers();
    return saved;
}

bool TAVOLists::LoadSampleFluidTypes()
{
    // The map is built on the first load and kept; the other media-type loaders differ only in the
    // type column.
    static const auto fields = mediaTypeFields("FluidType");
    return loadRecords(m_db, m_notWhole, "LKP_SampleFluidTypes", fields, SampleFluidTypes);
}
bool TAVOLists::LoadSampleSolidTypes()
{
    static const auto fields = mediaTypeFields("SolidType");
    return loadRecords(m_db, m_notWhole, "LKP_SampleSolidTypes", fields, SampleSolidTypes);
}
bool TAVOLists::LoadSampleOtherTypes()
{
    static const auto fields = mediaTypeFields("SampleOtherType");
    return loadRecords(m_db, m_notWhole, "LKP_SampleOtherTypes", fields, SampleOtherTypes);
}

bool TAVOLists::LoadMethodologies()
{
    return loadRecords(m_db, m_notWhole, "LKP_Methodologies", methodologyFields(), Methodologies);
}

bool TAVOLists::LoadEquipment() { return loadRecords(m_db, m_notWhole, "LKP_Equipment", equipmentFields(), Equipment); }
bool TAVOLists::SaveEquipment(const TEquipment& asRead, const TEquipment& edited)
{
    // Equipment carries no ID: EquipmentID numbers added rows, and an item is named by its
    // EquipmentName.
    const ListWrite<SEquipment> list{"LKP_Equipment", equipmentFields(), "EquipmentID", {},
                                     [](const SEquipment& e) { return itemName(e.EquipmentName); }};
    const bool saved = writeListChanges(m_db, m_notWhole, list, asRead, edited);
    if (saved) LoadEquipment();
    return saved;
}

bool TAVOLists::LoadAnimalSpecies() { return loadSpeciesTree(m_db, m_notWhole, "LKP_AnimalSpecies", AnimalSpecies); }
bool TAVOLists::LoadPlantSpecies() { return loadSpeciesTree(m_db, m_notWhole, "LKP_PlantSpecies", PlantSpecies); }

// ------------------------------------------------------------ the whole cache

void TAVOLists::LoadAll()
{
    // Parameters come before ParameterGroups, since the groups load numbers the parameters already
    // read.
    static constexpr bool (TAVOLists::*kLoadOrder[])() = {
        &TAVOLists::LoadShippingCompanies,    &TAVOLists::LoadShippingMethods,  &TAVOLists::LoadPersonnel,
        &TAVOLists::LoadCountryCodes,         &TAVOLists::LoadRegulations,      &TAVOLists::LoadRegLimits,
        &TAVOLists::LoadParameterCriteriaLimits, &TAVOLists::LoadParameters,    &TAVOLists::LoadParameterGroups,
        &TAVOLists::LoadStorageLocations,     &TAVOLists::LoadStoragePeriods,   &TAVOLists::LoadDisposalMethods,
        &TAVOLists::LoadLabResultDescriptors, &TAVOLists::LoadAnalysisMethods,  &TAVOLists::LoadPrepMethods,
        &TAVOLists::LoadContainers,           &TAVOLists::LoadContractors,      &TAVOLists::LoadLaboratories,
        &TAVOLists::LoadSampleFluidTypes,     &TAVOLists::LoadSampleSolidTypes, &TAVOLists::LoadSampleDescriptors,
        &TAVOLists::LoadCaptureMethods,       &TAVOLists::LoadSampleTypes,      &TAVOLists::LoadSamplingResults,
        &TAVOLists::LoadMethodologies,        &TAVOLists::LoadQCSampleTypes,    &TAVOLists::LoadColor,
        &TAVOLists::LoadRockTypes,            &TAVOLists::LoadRockComposition,  &TAVOLists::LoadRockWeathering,
        &TAVOLists::LoadRockTexture,          &TAVOLists::LoadOdour,            &TAVOLists::LoadFilters,
        &TAVOLists::LoadSoilTypes,            &TAVOLists::LoadSoilPorosity,     &TAVOLists::LoadSoilConsistency,
        &TAVOLists::LoadAirSampleTypes,       &TAVOLists::LoadAnimalSpecies,    &TAVOLists::LoadPlantSpecies,
        &TAVOLists::LoadWaterSourceTypes,     &TAVOLists::LoadTissueTypes,      &TAVOLists::LoadLifeStages,
        &TAVOLists::LoadTideStates,           &TAVOLists::LoadDisinfectants,    &TAVOLists::LoadRockMineralogy,
        &TAVOLists::LoadSchedulePriority,     &TAVOLists::LoadStationTypes,     &TAVOLists::LoadSurveyMethods,
        &TAVOLists::LoadReferencePoints,      &TAVOLists::LoadSurveyDatums,     &TAVOLists::LoadElevMethods,
        &TAVOLists::LoadElevDatums,           &TAVOLists::LoadSourceScales,     &TAVOLists::LoadEquipment,
        &TAVOLists::LoadSampleOtherTypes,
    };
    // Guards the count: a list added to the cache needs its loader here and this number raised.
    static_assert(std::size(kLoadOrder) == 55);
    // Results are ignored: each failing load has shown its error and left its table marked not
    // whole, and the rest still load.
    for (auto load : kLoadOrder) (this->*load)();
}

void TAVOLists::ClearTables()
{
    // One transaction: an exception from any DELETE leaves commit() unreached. Only the tables
    // kClearedForImport names are emptied; LKP_Personnel, LKP_Contractors and the regulation
    // tables are not among them.
    db::Transaction tx(m_db);
    for (const char* member : kClearedForImport) ClearTable(tableOf(member));
    tx.commit();
}

// Deletes every row and keeps the table; the name is quoted.
void TAVOLists::ClearTable(const QString& table) { m_db.execute("DELETE FROM " + db::quoteIdent(table)); }

const std::vector<LookupListInfo>& TAVOLists::ListInfos()
{
    using L = TAVOLists;
// Each entry: the member name, its loader, whether it has a saver, its ID column, the ByPosition
// flag as given, and whether an import empties its table.
#define TAVO_RECORD(Member, Saved, Id, ByPosition) \
    LookupListInfo{#Member, &L::Load##Member, Saved, Id, ByPosition, clearedForImport(#Member)}
// Lists without a saver: no ID column, ByPosition false.
#define TAVO_LOAD_ONLY(Member) TAVO_RECORD(Member, false, nullptr, false)
// Text lists have a saver, ByPosition true, and the ID column kTextListColumns records for them.
#define TAVO_TEXT(Member) TAVO_RECORD(Member, true, textIdColumn(#Member), true)
    // Saved is true exactly for the lists this file gives a saver.
    static const std::vector<LookupListInfo> infos = {
        TAVO_RECORD(ShippingCompanies, true, "CompanyID", false),
        TAVO_TEXT(ShippingMethods),
        TAVO_RECORD(Personnel, true, "PersonnelID", false),
        TAVO_LOAD_ONLY(CountryCodes),
        TAVO_LOAD_ONLY(RegLimits),
        TAVO_LOAD_ONLY(Regulations),
        TAVO_LOAD_ONLY(ParameterCriteriaLimits),
        TAVO_RECORD(Parameters, true, "ParameterID", false),
        TAVO_RECORD(ParameterGroups, true, "GroupID", true),
        TAVO_TEXT(StorageLocations),
        TAVO_LOAD_ONLY(StoragePeriods),
        TAVO_TEXT(DisposalMethods),
        TAVO_LOAD_ONLY(LabResultDescriptors),
        TAVO_LOAD_ONLY(AnalysisMethods),
        TAVO_LOAD_ONLY(PrepMethods),
        TAVO_RECORD(Containers, true, "ContainerID", true),
        TAVO_RECORD(Contractors, true, "CompanyID", false),
        TAVO_RECORD(Laboratories, true, "LabID", false),
        TAVO_LOAD_ONLY(SampleFluidTypes),
        TAVO_LOAD_ONLY(SampleSolidTypes),
        TAVO_LOAD_ONLY(SampleDescriptors),
        TAVO_TEXT(CaptureMethods),
        TAVO_TEXT(SampleTypes),
        TAVO_TEXT(SamplingResults),
        TAVO_LOAD_ONLY(Methodologies),
        TAVO_TEXT(QCSampleTypes),
        TAVO_TEXT(Color),
        TAVO_TEXT(RockTypes),
        TAVO_TEXT(RockComposition),
        TAVO_TEXT(RockWeathering),
        TAVO_TEXT(RockTexture),
        TAVO_TEXT(Odour),
        TAVO_TEXT(Filters),
        TAVO_TEXT(SoilTypes),
        TAVO_TEXT(SoilPorosity),
        TAVO_TEXT(SoilConsistency),
        TAVO_TEXT(AirSampleTypes),
        TAVO_LOAD_ONLY(AnimalSpecies),
        TAVO_LOAD_ONLY(PlantSpecies),
        TAVO_TEXT(WaterSourceTypes),
        TAVO_TEXT(TissueTypes),
        TAVO_TEXT(LifeStages),
        TAVO_TEXT(TideStates),
        TAVO_TEXT(Disinfectants),
        TAVO_TEXT(RockMineralogy),
        TAVO_TEXT(SchedulePriority),
        TAVO_TEXT(StationTypes),
        TAVO_TEXT(SurveyMethods),
        TAVO_TEXT(ReferencePoints),
        TAVO_TEXT(SurveyDatums),
        TAVO_TEXT(ElevMethods),
        TAVO_TEXT(ElevDatums),
        TAVO_TEXT(SourceScales),
        TAVO_LOAD_ONLY(SampleOtherTypes),
        TAVO_RECORD(Equipment, true, "EquipmentID", true),
    };
#undef TAVO_TEXT
#undef TAVO_LOAD_ONLY
#undef TAVO_RECORD
    return infos;
}

QString notWholeListText(const QString& table)
{
    return QString("The list %1 was not read completely when it was loaded (the error was shown then), so a "
                   "change to it is not saved: it could not be told from the rows that could not be read. "
                   "Nothing was changed. Mend the table, then start the program again.")
        .arg(table);
}

QString listChangedMeanwhileText(const QString& table, const QStringList& rows)
{
    // "LKP_RockMineralogy" is the list "Rock Mineralogy".
    QString name = table.startsWith("LKP_") ? table.mid(4) : table;
    // Walks backwards so an inserted space never shifts a letter still to be visited. A word
    // starts at a capital after a small letter, or at the last capital of a run when a small
    // letter follows: QCSampleTypes gives QC Sample Types.
    for (qsizetype i = name.size() - 1; i > 0; --i) {
        const bool wordStarts = name[i].isUpper() && (name[i - 1].isLower() ||
                                                      (i + 1 < name.size() && name[i + 1].isLower() && name[i - 1].isUpper()));
        if (wordStarts) name.insert(i, u' ');
    }
    // Names joined with commas and a final "and": three rows read A, B and C; one row gives its
    // own name; none gives "a row". The verb follows: "were" for more than one.
    const QString listed = rows.size() > 1 ? rows.mid(0, rows.size() - 1).join(", ") + " and " + rows.back()
                                           : rows.value(0, QString("a row"));
    return "The list " + name +
           " was changed in the database since it was read here (by another user or another program): " + listed +
           (rows.size() > 1 ? " were" : " was") +
           " changed or removed there. Nothing was changed. Open the list again to see it as it is stored now, "
           "then make your change again.";
}

}  // namespace tavo
