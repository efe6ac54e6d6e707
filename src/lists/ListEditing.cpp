/*
 * Provides the list-editing forms with shared helpers. A mode or kind number is mapped to a
 * TAVOLists list together with its caption, load and save. Grid rows are turned back into records,
 * so that unchanged rows keep their records as read. Free IDs are chosen, and parameters are
 * replaced or edited by group. Personnel are copied to and from form fields, with notes' line
 * endings converted. User names typed for a person are checked against the others.
 */
#include "lists/ListEditing.h"

#include "app/AccessLevels.h"
#include "app/Login.h"
#include "lists/TAVOLists.h"
#include "platform/text/Numbers.h"
#include "platform/text/PersonName.h"

#include <algorithm>
#include <optional>

namespace tavo {

bool maySaveLists(int accessLevel)
{
    // Saving a list needs the same access level as changing records.
    return mayChangeRecords(accessLevel);
}

// ------------------------------------------------------------ companies

TLaboratories* companyList(TAVOLists& lists, int mode)
{
    // Modes 0 to 2 pick one of three lists of the same type; any other mode gives nullptr here, an
    // empty caption below, and false from save and load.
    switch (mode) {
    case 0: return &lists.Laboratories;
    case 1: return &lists.ShippingCompanies;
    case 2: return &lists.Contractors;
    default: return nullptr;
    }
}

QString companyListCaption(int mode)
{
    switch (mode) {
    case 0: return "Laboriatories";
    case 1: return "Shipping Companies";
    case 2: return "Contractors";
    default: return {};
    }
}

bool saveCompanyList(TAVOLists& lists, int mode, const TLaboratories& asRead, const TLaboratories& edited)
{
    switch (mode) {
    case 0: return lists.SaveLaboratories(asRead, edited);
    case 1: return lists.SaveShippingCompanies(asRead, edited);
    case 2: return lists.SaveContractors(asRead, edited);
    default: return false;
    }
}

bool loadCompanyList(TAVOLists& lists, int mode)
{
    switch (mode) {
    case 0: return lists.LoadLaboratories();
    case 1: return lists.LoadShippingCompanies();
    case 2: return lists.LoadContractors();
    default: return false;
    }
}

int nextCompanyID(const TLaboratories& list)
{
    // The scan starts at 1, so an empty list gives 2; IDs 3 and 7 give 8.
    int largest = 1;
    for (const SCompanies& c : list) largest = std::max(largest, c.CompanyID);
    return largest + 1;
}

void sortCompaniesByName(TLaboratories& list)
{
    // The sort is stable, so companies with equal names keep their order; QString's < compares
    // case-sensitively.
    std::stable_sort(list.begin(), list.end(),
                     [](const SCompanies& a, const SCompanies& b) { return a.CompanyName < b.CompanyName; });
}

QString companyNameAndCity(const QString& name, const QString& city)
{
    return city.isEmpty() ? name : name + ", " + city;
}

QStringList companyComboCells(const SCompanies& c)
{
    // The cells are name, city, ID as text, and the name joined with the city, e.g. "North Lab,
    // Leeds", or just "North Lab" when the city is empty.
    return {c.CompanyName, c.City, QString::number(c.CompanyID), companyNameAndCity(c.CompanyName, c.City)};
}

// ------------------------------------------------------------ grid rows

namespace {
// The records of a grid's rows, in row order. A row that still reads as a
// record of shown (textsOf; each record taken once) is that record as read;
// any other row is made from its cells by fromCells (nothing: the row is
// left out).
template <class R, class TextsOf, class FromCells>
std::vector<R> recordsFromRows(const std::vector<QStringList>& rows, const std::vector<R>& shown, TextsOf textsOf,
                               FromCells fromCells)
{
    // Each shown record's texts are computed once up front, and taken marks the records already
    // matched.
    std::vector<QStringList> texts;
    texts.reserve(shown.size());
    for (const R& r : shown) texts.push_back(textsOf(r));
    std::vector<bool> taken(shown.size(), false);
    std::vector<R> out;
    for (const QStringList& row : rows) {
        size_t at = 0;
        while (at < texts.size() && (taken[at] || texts[at] != row)) ++at;
        if (at < texts.size()) {
            taken[at] = true;
            out.push_back(shown[at]);
            continue;
        }
        // A row shorter than the columns reads its missing cells as empty strings.
        const auto cell = [&row](int c) { return c < row.size() ? row[c] : QString(); };
        // Output follows row order; a row for which fromCells returns nothing is dropped.
        if (std::optional<R> made = fromCells(cell)) out.push_back(std::move(*made));
    }
    return out;
}
}  // namespace

// ------------------------------------------------------------ containers

const QStringList& containerUnits()
{
    static const QStringList units = {"mL", "L", "cc", "oz", "pint"};
    return units;
}

QStringList containerRowTexts(const SContainer& c)
{
    return {c.Parameter, c.Container, FloatToStr(c.Volume), c.VolumeUnits, c.Preservative, c.HoldingTime};
}

TContainers containersFromRows(const std::vector<QStringList>& rows, const TContainers& shown)
{
    return recordsFromRows(rows, shown, containerRowTexts, [](const auto& cell) -> std::optional<SContainer> {
        SContainer c;
        c.Parameter = cell(0);
        c.Container = cell(1);
        const auto volume = parseFloat(cell(2));
        // A new or edited container row whose volume does not parse throws, so no list is
        // returned; container rows are never dropped.
        if (!volume) throw ConversionError(QString("'%1' is not a valid floating point value").arg(cell(2)).toStdString());
        c.Volume = *volume;
        c.VolumeUnits = cell(3);
        c.Preservative = cell(4);
        c.HoldingTime = cell(5);
        return c;
    });
}

int containerRowForParameter(const std::vector<QString>& parameters, const QString& name)
{
    // The comparison ignores case, so "ph" and "pH" match.
    const QString wanted = name.toUpper();
    return lastIndexWhere(parameters, [&wanted](const QString& p) { return p.toUpper() == wanted; });
}

// ------------------------------------------------------------ equipment

QStringList equipmentRowTexts(const SEquipment& e) { return {e.Category, e.EquipmentName, e.Description, e.Supplier}; }

TEquipment equipmentFromRows(const std::vector<QStringList>& rows, const TEquipment& shown)
{
    return recordsFromRows(rows, shown, equipmentRowTexts, [](const auto& cell) -> std::optional<SEquipment> {
        // A new or edited row with an empty name cell is dropped, though an unchanged record is
        // kept as read.
        if (cell(1).isEmpty()) return std::nullopt;
        SEquipment e;
        e.Category = cell(0);
        e.EquipmentName = cell(1);
        e.Description = cell(2);
        e.Supplier = cell(3);
        return e;
    });
}

// ------------------------------------------------------------ parameters

int nextParameterID(const TParameters& list, const std::vector<int>& shownIDs)
{
    // IDs shown in the grid but not yet stored count too, so they are not given out twice; list
    // {4} with shown {9} gives 10, and both empty give 1.
    int largest = 0;
    for (const SParameters& p : list) largest = std::max(largest, p.ParameterID);
    for (int id : shownIDs) largest = std::max(largest, id);
    return largest + 1;
}

std::vector<ParameterRow> parametersOfGroup(const TParameters& list, const QString& group)
{
    std::vector<ParameterRow> out;
    // The group is compared exactly, and the parameters keep their order in the list.
    for (const SParameters& p : list)
        if (p.Group == group) out.push_back({p.ParameterID, p.Parameter, p.CASRegistryNumber});
    return out;
}

namespace {
// A parameter of the group from its row (Position 0).
SParameters parameterOf(const QString& group, const ParameterRow& r)
{
    SParameters p;
    p.Group = group;
    p.ParameterID = r.ParameterID;
    p.Parameter = r.Parameter;
    p.CASRegistryNumber = r.CASRegistryNumber;
    return p;
}
}  // namespace

void storeGroupParameters(TParameters& list, const QString& group, const std::vector<ParameterRow>& rows)
{
    // All of the group's parameters are removed and then appended from the rows, so the group ends
    // up at the end of the list in row order; other groups are untouched.
    std::erase_if(list, [&group](const SParameters& p) { return p.Group == group; });
    for (const ParameterRow& r : rows) list.push_back(parameterOf(group, r));
}

void keepGroupEdits(TParameters& list, const QString& group, const std::vector<ParameterRow>& rows)
{
    const auto rowOf = [&rows](int id) {
        return std::find_if(rows.begin(), rows.end(), [id](const ParameterRow& r) { return r.ParameterID == id; });
    };
    // Unlike storeGroupParameters, edits are kept in place: the group's parameters whose ID has no
    // row are removed first.
    std::erase_if(list, [&](const SParameters& p) { return p.Group == group && rowOf(p.ParameterID) == rows.end(); });
    for (SParameters& p : list) {
        if (p.Group != group) continue;
        // After the removal above, every remaining parameter of the group has a row, so r is never
        // rows.end().
        const auto r = rowOf(p.ParameterID);
        p.Parameter = r->Parameter;
        p.CASRegistryNumber = r->CASRegistryNumber;
    }
    // A row is appended only if no parameter of any group has its ID, so a row whose ID belongs to
    // another group's parameter leaves that parameter as it was.
    for (const ParameterRow& r : rows)
        if (!hasParameter(list, r.ParameterID)) list.push_back(parameterOf(group, r));
}

namespace {
TParameters::iterator findParameter(TParameters& list, int parameterID)
{
    return std::find_if(list.begin(), list.end(),
                        [parameterID](const SParameters& p) { return p.ParameterID == parameterID; });
}
}  // namespace

bool hasParameter(const TParameters& list, int parameterID)
{
    return std::any_of(list.begin(), list.end(),
                       [parameterID](const SParameters& p) { return p.ParameterID == parameterID; });
}

bool moveParameterToGroup(TParameters& list, int parameterID, const QString& group)
{
    const auto it = findParameter(list, parameterID);
    // Only the first parameter with the ID is moved; false means no parameter has it, and the list
    // is unchanged.
    if (it == list.end()) return false;
    it->Group = group;
    return true;
}

// ------------------------------------------------------------ personnel

int nextPersonnelID(const TPersonnel& list, const QSet<int>& given)
{
    // The scan starts at 1, so an empty list and an empty given set give 2; given holds IDs
    // already handed out but not stored.
    int largest = 1;
    for (const SPersonnel& p : list) largest = std::max(largest, p.PersonnelID);
    for (int id : given) largest = std::max(largest, id);
    return largest + 1;
}

QString personnelItemText(const SPersonnel& p) { return personName(p.FirstName, p.LastName); }

PersonnelFields personnelFields(const SPersonnel& p)
{
    PersonnelFields f;
    f.Username = p.Username;
    f.Type = p.Type;
    f.FirstName = p.FirstName;
    f.LastName = p.LastName;
    f.Title = p.Title;
    f.Department = p.Department;
    f.Office = p.Office;
    f.PhoneNumber = p.PhoneNumber;
    f.CellNumber = p.CellNumber;
    f.CountryCode = p.CountryCode;
    f.Email = p.Email;
    f.Accreditation = p.Accreditation;
    f.NotesText = memoTextOfNotes(p.Notes);
    return f;
}

void storePersonnelFields(SPersonnel& p, const PersonnelFields& f, const QString& newPassword)
{
    p.Username = f.Username;
    // An empty new password keeps the stored hash.
    if (!newPassword.isEmpty()) p.Password = hashPassword(newPassword);
    p.Type = f.Type;
    p.FirstName = f.FirstName;
    p.LastName = f.LastName;
    p.Title = f.Title;
    p.Department = f.Department;
    p.Office = f.Office;
    p.PhoneNumber = f.PhoneNumber;
    p.CellNumber = f.CellNumber;
    p.CountryCode = f.CountryCode;
    p.Email = f.Email;
    p.Accreditation = f.Accreditation;
    // Notes shown and left as they were keep their line endings; edited ones
    // are stored a line at a time, each line ending in CR LF.
    if (f.NotesText != memoTextOfNotes(p.Notes)) p.Notes = notesOfMemoText(f.NotesText);
}

QString memoTextOfNotes(const QString& notes)
{
    QString t = notes;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    // Only one trailing newline is dropped; "a\r\nb\r\n" becomes "a\nb", and a lone CR also
    // becomes a newline.
    if (t.endsWith('\n')) t.chop(1);
    return t;
}

QString notesOfMemoText(const QString& memo)
{
    // An empty memo stores empty notes rather than a lone CR LF; "a\nb" becomes "a\r\nb\r\n",
    // which memoTextOfNotes turns back into "a\nb".
    if (memo.isEmpty()) return {};
    QString out;
    for (const QString& line : memo.split('\n')) out += line + "\r\n";
    return out;
}

// Only the Administrator level may edit personnel.
bool mayEditPersonnel(int accessLevel) { return accessLevel == int(AccessLevel::Administrator); }

bool isPhoneCharacter(QChar c) { return (c >= '0' && c <= '9') || c == '-' || c == ' '; }

// Keeps digits, hyphens and spaces only; "(555) 123-4567" becomes "555 123-4567".
QString phoneCharactersOnly(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (isPhoneCharacter(c)) out += c;
    return out;
}

bool hasAdministrator(const TPersonnel& list)
{
    // An administrator with an empty user name does not count, as nobody can log in as them.
    return std::any_of(list.begin(), list.end(), [](const SPersonnel& p) {
        return p.Type == int(AccessLevel::Administrator) && !p.Username.isEmpty();
    });
}

QString usernameClash(const TPersonnel& list, int personnelID, const QString& username)
{
    // A person keeps the user name stored for them, even one that others
    // share already: such a list was stored or imported so, and is mended by
    // giving the others new names.
    for (const SPersonnel& p : list)
        if (p.PersonnelID == personnelID && p.Username == username) return {};
    // Only the first other holder of the name is reported; a holder whose name is blank is called
    // "another person".
    for (const SPersonnel& p : list) {
        if (p.PersonnelID == personnelID || !sameUsername(p.Username, username)) continue;
        const QString holder = personnelItemText(p).trimmed();
        return QString("The user name \"%1\" is already %2's. Each person logs in with a user name of their own: "
                       "choose another one.")
            .arg(username, holder.isEmpty() ? QString("another person") : holder);
    }
    return {};
}

QString enteredUsername(const TPersonnel& list, int personnelID, const QString& typed)
{
    // The exact stored name is kept as typed, surrounding blanks included; any other entry is
    // trimmed, so "ann " becomes "ann".
    for (const SPersonnel& p : list)
        if (p.PersonnelID == personnelID && p.Username == typed) return typed;
    return typed.trimmed();
}

QString usernameRefusal(const TPersonnel& list, int personnelID, const QString& typed)
{
    const QString name = enteredUsername(list, personnelID, typed);
    // Typing only blanks is refused here, while an empty field is passed on to usernameClash.
    if (name.isEmpty() && !typed.isEmpty())
        return "A user name cannot be made of blanks only: type the user name, or leave the field empty for a "
               "person who does not log in.";
    return usernameClash(list, personnelID, name);
}

QStringList sharedUsernames(const TPersonnel& list)
{
    QStringList out, seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const QString& name = list[i].Username;
        // seen compares exactly, so each spelling is handled once, at its first holder.
        if (name.isEmpty() || seen.contains(name)) continue;
        seen << name;
        QStringList holders;
        // Holders are gathered from i onward with sameUsername, and a name is reported, as "name"
        // (A, B), only when two or more people hold it.
        for (size_t j = i; j < list.size(); ++j)
            if (sameUsername(list[j].Username, name)) holders << personnelItemText(list[j]).trimmed();
        if (holders.size() > 1) out << QString("\"%1\" (%2)").arg(name, holders.join(", "));
    }
    return out;
}

// ------------------------------------------------------------ types lists

const TypesListKind* typesListKind(int kind)
{
    using L = TAVOLists;
    // The table is built once and maps each kind number to a caption, a list member, a load and a
    // save. Parameter Groups has null pointers, and the functions below handle it through
    // ParameterGroups and LoadParametersAndGroups instead.
    static const TypesListKind kinds[] = {
        {2, "Air Sample Types", &L::AirSampleTypes, &L::LoadAirSampleTypes, &L::SaveAirSampleTypes},
        {4, "Colors", &L::Color, &L::LoadColor, &L::SaveColor},
        {5, "Disposal Methods", &L::DisposalMethods, &L::LoadDisposalMethods, &L::SaveDisposalMethods},
        {7, "Rock Compositions", &L::RockComposition, &L::LoadRockComposition, &L::SaveRockComposition},
        {8, "Rock Mineralogies", &L::RockMineralogy, &L::LoadRockMineralogy, &L::SaveRockMineralogy},
        {9, "Rock Types", &L::RockTypes, &L::LoadRockTypes, &L::SaveRockTypes},
        {12, "Schedule Priorities", &L::SchedulePriority, &L::LoadSchedulePriority, &L::SaveSchedulePriority},
        {13, "Shipping Methods", &L::ShippingMethods, &L::LoadShippingMethods, &L::SaveShippingMethods},
        {14, "Storage Locations", &L::StorageLocations, &L::LoadStorageLocations, &L::SaveStorageLocations},
        {15, "Water Source Types", &L::WaterSourceTypes, &L::LoadWaterSourceTypes, &L::SaveWaterSourceTypes},
        {16, "Weathering", &L::RockWeathering, &L::LoadRockWeathering, &L::SaveRockWeathering},
        {17, "Parameter Groups", nullptr, nullptr, nullptr},
        {18, "Odours", &L::Odour, &L::LoadOdour, &L::SaveOdour},
        {19, "Rock Texture", &L::RockTexture, &L::LoadRockTexture, &L::SaveRockTexture},
        {20, "Soil Types", &L::SoilTypes, &L::LoadSoilTypes, &L::SaveSoilTypes},
        {21, "Soil Porosity", &L::SoilPorosity, &L::LoadSoilPorosity, &L::SaveSoilPorosity},
        {22, "Soil Consistency", &L::SoilConsistency, &L::LoadSoilConsistency, &L::SaveSoilConsistency},
        {24, "Capture Methods", &L::CaptureMethods, &L::LoadCaptureMethods, &L::SaveCaptureMethods},
        {25, "Station Types", &L::StationTypes, &L::LoadStationTypes, &L::SaveStationTypes},
        {26, "Survey Methods", &L::SurveyMethods, &L::LoadSurveyMethods, &L::SaveSurveyMethods},
        {27, "Reference Points", &L::ReferencePoints, &L::LoadReferencePoints, &L::SaveReferencePoints},
        {28, "Survey Datums", &L::SurveyDatums, &L::LoadSurveyDatums, &L::SaveSurveyDatums},
        {29, "Elevation Collection Methods", &L::ElevMethods, &L::LoadElevMethods, &L::SaveElevMethods},
        {30, "Elevation Datums", &L::ElevDatums, &L::LoadElevDatums, &L::SaveElevDatums},
        {31, "Source Scales", &L::SourceScales, &L::LoadSourceScales, &L::SaveSourceScales},
        {32, "Sample Types", &L::SampleTypes, &L::LoadSampleTypes, &L::SaveSampleTypes},
        {33, "Filters", &L::Filters, &L::LoadFilters, &L::SaveFilters},
        {34, "QC Sample Types", &L::QCSampleTypes, &L::LoadQCSampleTypes, &L::SaveQCSampleTypes},
        {35, "Sampling Results", &L::SamplingResults, &L::LoadSamplingResults, &L::SaveSamplingResults},
        {36, "Tissue Types", &L::TissueTypes, &L::LoadTissueTypes, &L::SaveTissueTypes},
        {37, "Life Stages", &L::LifeStages, &L::LoadLifeStages, &L::SaveLifeStages},
        {38, "Tide States", &L::TideStates, &L::LoadTideStates, &L::SaveTideStates},
        {39, "Disinfectants", &L::Disinfectants, &L::LoadDisinfectants, &L::SaveDisinfectants},
    };
    // A kind not in the table gives nullptr, so the caption falls back to "Types", the items are
    // empty, and load and save return false.
    for (const TypesListKind& k : kinds)
        if (k.Kind == kind) return &k;
    return nullptr;
}

QString typesListCaption(int kind)
{
    const TypesListKind* k = typesListKind(kind);
    return k ? QString::fromLatin1(k->Caption) : QString("Types");
}

QStringList typesListItems(const TAVOLists& lists, int kind)
{
    QStringList out;
    const TypesListKind* k = typesListKind(kind);
    if (!k) return out;
    if (!k->List) {
        for (const SParameterGroup& g : lists.ParameterGroups) out << g.Group;
        return out;
    }
    for (const QString& s : lists.*(k->List)) out << s;
    return out;
}

bool loadTypesList(TAVOLists& lists, int kind)
{
    const TypesListKind* k = typesListKind(kind);
    if (!k) return false;
    return k->Load ? (lists.*(k->Load))() : lists.LoadParametersAndGroups();
}

bool saveTypesList(TAVOLists& lists, int kind, const QStringList& asRead, const QStringList& items)
{
    const TypesListKind* k = typesListKind(kind);
    if (!k) return false;
    if (!k->Save) {
        // Each group name becomes an SParameterGroup with an empty second member; both the list as
        // read and the edited list are converted, so the save is given the two lists to compare.
        const auto groups = [](const QStringList& names) {
            TParameterGroups out;
            for (const QString& s : names) out.push_back(SParameterGroup{s, {}});
            return out;
        };
        return lists.SaveParameterGroups(groups(asRead), groups(items));
    }
    // Both QStringLists are copied into TStrings for the member save.
    return (lists.*(k->Save))(TStrings(asRead.begin(), asRead.end()), TStrings(items.begin(), items.end()));
}

}  // namespace tavo
