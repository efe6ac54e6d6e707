#include "lists/TAVOLists.h"

#include "lists/PeopleOnFile.h"

#include "app/VeskMessage.h"
#include "platform/db/RowMap.h"
#include "platform/ui/Prompt.h"

#include <QSet>

#include <QStringList>

#include <functional>

namespace tavo {

namespace {

using db::Field;
using db::FieldList;

// ------------------------------------------------------------ the columns

const FieldList<SPersonnel>& personnelFields()
{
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
    static const FieldList<SContainer> f = {
        {"Parameter", &SContainer::Parameter},       {"Volume", &SContainer::Volume},
        {"VolumeUnits", &SContainer::VolumeUnits},   {"Container", &SContainer::Container},
        {"Preservative", &SContainer::Preservative}, {"HoldingTime", &SContainer::HoldingTime},
    };
    return f;
}

FieldList<SMediaType> mediaTypeFields(const char* typeColumn)
{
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
    static const FieldList<SEquipment> f = {{"EquipmentName", &SEquipment::EquipmentName},
                                            {"Description", &SEquipment::Description},
                                            {"Category", &SEquipment::Category},
                                            {"Supplier", &SEquipment::Supplier}};
    return f;
}

// The columns of a descriptor run besides LookupValue.
const FieldList<SLabResultDescriptors>& labResultDescriptorFields()
{
    static const FieldList<SLabResultDescriptors> f = {{"Descriptor", &SLabResultDescriptors::Descriptor},
                                                       {"Type", &SLabResultDescriptors::Type}};
    return f;
}

const FieldList<SSampleDescriptors>& sampleDescriptorFields()
{
    static const FieldList<SSampleDescriptors> f = {{"MediaType", &SSampleDescriptors::MediaType},
                                                    {"Level", &SSampleDescriptors::Level},
                                                    {"Descriptor", &SSampleDescriptors::Descriptor},
                                                    {"Type", &SSampleDescriptors::Type}};
    return f;
}

// ------------------------------------------------------------ the frame

QString methodText(const QString& table) { return table + "::LoadMain()"; }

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
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
        opened();
        std::vector<int> pos;
        pos.reserve(size_t(columns.size()));
        for (const QString& col : columns) {
            const int i = st.columnIndex(col);
            if (i < 0) throw db::DbError(db::missingColumnText(table, col).toStdString());
            pos.push_back(i);
        }
        while (st.step()) row(st, pos);
        if (finished) finished();
        notWhole.remove(table);
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(methodText(table), e);
    } catch (const std::exception& e) {
        ShowClassErrorMessage(methodText(table), e);
    }
    notWhole.insert(table);
    return false;
}

// Rewrites a whole table in one transaction: every row deleted, then
// writeRows inserts the list. A failure rolls back and shows the error box.
// A list that is not whole is refused: it would delete the rows it lacks.
bool rewriteTable(db::Connection& c, NotWhole& notWhole, const QString& table, const std::function<void()>& writeRows)
{
    if (notWhole.contains(table)) {
        Prompt::current().message(notWholeListText(table), "Not Saved", Prompt::Icon::Warning);
        return false;
    }
    try {
        db::Transaction tx(c);
        c.execute("DELETE FROM " + db::quoteIdent(table));
        writeRows();
        tx.commit();
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(methodText(table), e);
    } catch (const std::exception& e) {
        ShowClassErrorMessage(methodText(table), e);
    }
    return false;
}

template <class R>
bool loadRecords(db::Connection& c, NotWhole& notWhole, const QString& table, const FieldList<R>& fields, std::vector<R>& list)
{
    R scratch{};
    return loadRows(
        c, notWhole, table, columnsOf(fields), [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            db::readFields(st, scratch, fields, pos);
            list.push_back(scratch);
        });
}

// positionColumn, when given, is written first with the element's position + 1.
template <class R>
bool saveRecords(db::Connection& c, NotWhole& notWhole, const QString& table, const FieldList<R>& fields, const std::vector<R>& list,
                 const char* positionColumn = nullptr)
{
    return rewriteTable(c, notWhole, table, [&] {
        const QStringList extra = positionColumn ? QStringList{QString::fromLatin1(positionColumn)} : QStringList{};
        db::Statement ins = c.prepare(db::insertSql(table, fields, extra));
        for (size_t i = 0; i < list.size(); ++i) {
            ins.reset();
            if (positionColumn)
                db::bindFields(ins, list[i], fields, {db::Value(std::int64_t(i + 1))});
            else
                db::bindFields(ins, list[i], fields);
            ins.run();
        }
    });
}

bool loadTexts(db::Connection& c, NotWhole& notWhole, const QString& table, const QString& valueColumn, TStrings& list)
{
    return loadRows(
        c, notWhole, table, {valueColumn}, [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) { list.push_back(st.text(pos[0])); });
}

// Writes ID = position + 1 and the value, so the IDs run 1 to n in list order.
bool saveTexts(db::Connection& c, NotWhole& notWhole, const QString& table, const QString& valueColumn, const QString& idColumn,
               const TStrings& list)
{
    return rewriteTable(c, notWhole, table, [&] {
        db::Statement ins = c.prepare("INSERT INTO " + db::quoteIdent(table) + " (" + db::quoteIdent(idColumn) +
                                      "," + db::quoteIdent(valueColumn) + ") VALUES (?1,?2)");
        for (size_t i = 0; i < list.size(); ++i) {
            ins.reset();
            ins.bind(1, std::int64_t(i + 1)).bind(2, list[i]);
            ins.run();
        }
    });
}

// Consecutive rows with the same Descriptor make one record: its type-1 rows
// give the LookupValues in row order, its last row the other fields. Only the
// descriptor text is compared; a row with an empty descriptor closes the run
// before it and joins the next row's record.
template <class R>
bool loadDescriptorRuns(db::Connection& c, NotWhole& notWhole, const QString& table, const FieldList<R>& fields, std::vector<R>& list)
{
    QStringList columns = columnsOf(fields);
    const int descriptorAt = int(columns.indexOf("Descriptor"));
    columns << "LookupValue";
    R run{};
    QString previous;
    bool anyRow = false;
    std::vector<int> fieldPos;
    return loadRows(
        c, notWhole, table, columns, [&] { list.clear(); },
        [&](const db::Statement& st, const std::vector<int>& pos) {
            anyRow = true;
            if (!previous.isEmpty() && st.text(pos[size_t(descriptorAt)]) != previous) {
                list.push_back(run);
                run.LookupValues.clear();
            }
            fieldPos.assign(pos.begin(), pos.end() - 1);
            db::readFields(st, run, fields, fieldPos);
            if (run.Type == 1) run.LookupValues.push_back(st.text(pos.back()));
            previous = run.Descriptor;
        },
        [&] {
            if (anyRow) list.push_back(run);
        });
}

template <class T, class Pred>
T* findFirst(std::vector<T>& v, Pred pred)
{
    for (T& x : v)
        if (pred(x)) return &x;
    return nullptr;
}

SSpeciesFamily newFamily(const QString& family, const QString& species)
{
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
            const QString species = st.text(pos[0]);
            const QString cls = st.text(pos[1]);
            const QString order = st.text(pos[2]);
            const QString family = st.text(pos[3]);
            SSpeciesClass* c = findFirst(tree, [&](const SSpeciesClass& x) { return x.Class == cls; });
            if (!c) {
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

struct TextListColumns {
    const char* member;
    const char* idColumn;
};

#define TAVO_TEXT_LIST_ID(Member, Value, Id) {#Member, Id},
constexpr TextListColumns kTextListColumns[] = {TAVO_TEXT_LISTS(TAVO_TEXT_LIST_ID)};
#undef TAVO_TEXT_LIST_ID

const char* textIdColumn(const char* member)
{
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
static_assert(std::size(kClearedForImport) == 50);

bool clearedForImport(const char* member)
{
    for (const char* m : kClearedForImport)
        if (qstrcmp(m, member) == 0) return true;
    return false;
}

QString tableOf(const char* member) { return "LKP_" + QString::fromLatin1(member); }

}  // namespace

#define TAVO_DEFINE_TEXT_LIST(Member, Value, Id)                                                               \
    bool TAVOLists::Load##Member() { return loadTexts(m_db, m_notWhole, tableOf(#Member), Value, Member); }                \
    bool TAVOLists::Save##Member() { return saveTexts(m_db, m_notWhole, tableOf(#Member), Value, Id, Member); }
TAVO_TEXT_LISTS(TAVO_DEFINE_TEXT_LIST)
#undef TAVO_DEFINE_TEXT_LIST

// ------------------------------------------------------------ the record lists

bool TAVOLists::LoadShippingCompanies()
{
    return loadRecords(m_db, m_notWhole, "LKP_ShippingCompanies", companyFields(), ShippingCompanies);
}
bool TAVOLists::SaveShippingCompanies()
{
    return saveRecords(m_db, m_notWhole, "LKP_ShippingCompanies", companyFields(), ShippingCompanies);
}
bool TAVOLists::LoadContractors()
{
    return loadRecords(m_db, m_notWhole, "LKP_Contractors", companyFields(), Contractors);
}
bool TAVOLists::SaveContractors()
{
    return saveRecords(m_db, m_notWhole, "LKP_Contractors", companyFields(), Contractors);
}
bool TAVOLists::LoadLaboratories()
{
    return loadRecords(m_db, m_notWhole, "LKP_Laboratories", laboratoryFields(), Laboratories);
}
bool TAVOLists::SaveLaboratories()
{
    return saveRecords(m_db, m_notWhole, "LKP_Laboratories", laboratoryFields(), Laboratories);
}

namespace {
// The access rule learns who is on file from the list as read or stored.
bool tellPeopleOnFile(bool ok, const TPersonnel& people)
{
    if (!ok) return false;
    QSet<int> ids;
    for (const SPersonnel& p : people) ids.insert(p.PersonnelID);
    setPeopleOnFile(ids);
    return true;
}

const char* const kRetiredPersonnelIDs = "RetiredPersonnelIDs";

// The PersonnelIDs of a column of the main database (none when the table is
// missing).
QSet<int> storedPersonnelIDs(db::Connection& c, const char* table)
{
    QSet<int> ids;
    if (!c.hasTable(QString::fromLatin1(table))) return ids;
    db::Statement st = c.prepare("SELECT \"PersonnelID\" FROM " + db::quoteIdent(QString::fromLatin1(table)));
    while (st.step())
        if (!st.isNull(0)) ids.insert(st.integer(0));
    return ids;
}
}  // namespace

bool TAVOLists::LoadPersonnel()
{
    if (!tellPeopleOnFile(loadRecords(m_db, m_notWhole, "LKP_Personnel", personnelFields(), Personnel), Personnel))
        return false;
    try {
        QSet<int> given = storedPersonnelIDs(m_db, kRetiredPersonnelIDs);
        for (const SPersonnel& p : Personnel) given.insert(p.PersonnelID);
        GivenPersonnelIDs = std::move(given);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadPersonnel()", e);
        return false;
    }
    return true;
}

bool TAVOLists::SavePersonnel()
{
    QSet<int> onList;
    for (const SPersonnel& p : Personnel) onList.insert(p.PersonnelID);
    QSet<int> given = GivenPersonnelIDs;
    try {
        db::Transaction tx(m_db);
        // Whoever is stored now and leaves the list keeps his ID retired.
        const QSet<int> leaving = storedPersonnelIDs(m_db, "LKP_Personnel") - onList;
        const QSet<int> retired = storedPersonnelIDs(m_db, kRetiredPersonnelIDs);
        if (!saveRecords(m_db, m_notWhole, "LKP_Personnel", personnelFields(), Personnel)) return false;  // told
        for (int id : leaving) {
            if (retired.contains(id)) continue;
            m_db.execute("INSERT INTO " + db::quoteIdent(QString::fromLatin1(kRetiredPersonnelIDs)) +
                             " (\"PersonnelID\") VALUES (?1)",
                         {std::int64_t(id)});
        }
        tx.commit();
        given += leaving + retired + onList;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SavePersonnel()", e);
        return false;
    }
    GivenPersonnelIDs = std::move(given);
    return tellPeopleOnFile(true, Personnel);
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
bool TAVOLists::SaveParameters()
{
    return saveRecords(m_db, m_notWhole, "LKP_Parameters", parameterFields(), Parameters);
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
            for (SParameters& p : Parameters) {
                if (p.Group != group.Group) continue;
                if (p.Position == 0) {
                    p.Position = int(group.Members.size()) + 1;
                    group.Members.push_back(p);
                } else if (p.Position > 0) {
                    const size_t at = size_t(p.Position);
                    if (group.Members.size() < at) group.Members.resize(at);
                    group.Members[at - 1] = p;
                }
            }
            ParameterGroups.push_back(std::move(group));
        });
}

bool TAVOLists::SaveParameterGroups()
{
    return rewriteTable(m_db, m_notWhole, "LKP_ParameterGroups", [&] {
        db::Statement ins =
            m_db.prepare("INSERT INTO \"LKP_ParameterGroups\" (\"GroupID\",\"Group\") VALUES (?1,?2)");
        for (size_t i = 0; i < ParameterGroups.size(); ++i) {
            ins.reset();
            ins.bind(1, std::int64_t(i + 1)).bind(2, ParameterGroups[i].Group);
            ins.run();
        }
    });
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
bool TAVOLists::SaveContainers()
{
    return saveRecords(m_db, m_notWhole, "LKP_Containers", containerFields(), Containers, "ContainerID");
}

bool TAVOLists::LoadSampleFluidTypes()
{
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
bool TAVOLists::SaveEquipment()
{
    return saveRecords(m_db, m_notWhole, "LKP_Equipment", equipmentFields(), Equipment, "EquipmentID");
}

bool TAVOLists::LoadAnimalSpecies() { return loadSpeciesTree(m_db, m_notWhole, "LKP_AnimalSpecies", AnimalSpecies); }
bool TAVOLists::LoadPlantSpecies() { return loadSpeciesTree(m_db, m_notWhole, "LKP_PlantSpecies", PlantSpecies); }

// ------------------------------------------------------------ the whole cache

void TAVOLists::LoadAll()
{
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
    static_assert(std::size(kLoadOrder) == 55);
    for (auto load : kLoadOrder) (this->*load)();
}

void TAVOLists::ClearTables()
{
    db::Transaction tx(m_db);
    for (const char* member : kClearedForImport) ClearTable(tableOf(member));
    tx.commit();
}

void TAVOLists::ClearTable(const QString& table) { m_db.execute("DELETE FROM " + db::quoteIdent(table)); }

const std::vector<LookupListInfo>& TAVOLists::ListInfos()
{
    using L = TAVOLists;
#define TAVO_RECORD(Member, Save, Id, ByPosition) \
    LookupListInfo{#Member, &L::Load##Member, Save, Id, ByPosition, clearedForImport(#Member)}
#define TAVO_LOAD_ONLY(Member) TAVO_RECORD(Member, nullptr, nullptr, false)
#define TAVO_TEXT(Member) TAVO_RECORD(Member, &L::Save##Member, textIdColumn(#Member), true)
    static const std::vector<LookupListInfo> infos = {
        TAVO_RECORD(ShippingCompanies, &L::SaveShippingCompanies, "CompanyID", false),
        TAVO_TEXT(ShippingMethods),
        TAVO_RECORD(Personnel, &L::SavePersonnel, "PersonnelID", false),
        TAVO_LOAD_ONLY(CountryCodes),
        TAVO_LOAD_ONLY(RegLimits),
        TAVO_LOAD_ONLY(Regulations),
        TAVO_LOAD_ONLY(ParameterCriteriaLimits),
        TAVO_RECORD(Parameters, &L::SaveParameters, "ParameterID", false),
        TAVO_RECORD(ParameterGroups, &L::SaveParameterGroups, "GroupID", true),
        TAVO_TEXT(StorageLocations),
        TAVO_LOAD_ONLY(StoragePeriods),
        TAVO_TEXT(DisposalMethods),
        TAVO_LOAD_ONLY(LabResultDescriptors),
        TAVO_LOAD_ONLY(AnalysisMethods),
        TAVO_LOAD_ONLY(PrepMethods),
        TAVO_RECORD(Containers, &L::SaveContainers, "ContainerID", true),
        TAVO_RECORD(Contractors, &L::SaveContractors, "CompanyID", false),
        TAVO_RECORD(Laboratories, &L::SaveLaboratories, "LabID", false),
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
        TAVO_RECORD(Equipment, &L::SaveEquipment, "EquipmentID", true),
    };
#undef TAVO_TEXT
#undef TAVO_LOAD_ONLY
#undef TAVO_RECORD
    return infos;
}

QString notWholeListText(const QString& table)
{
    return QString("The list %1 was not read completely when it was loaded (the error was shown then), so it is "
                   "not saved: writing it back would delete the rows that could not be read. Nothing was "
                   "changed. Mend the table, then start the program again.")
        .arg(table);
}

}  // namespace tavo
