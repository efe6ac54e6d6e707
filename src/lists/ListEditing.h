#pragma once
// What the lookup-list editors and pickers compute: new numbers, sorting,
// rebuilding a list from grid rows, the list and saver of each kind, and the
// personnel fields with their password rule. The dialogs only show it.

#include "lists/LookupRecords.h"
#include "lists/SPersonnel.h"
#include "lists/TAVOLists.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace tavo {

// Index of the last element that pred accepts; -1 when none.
template <class T, class Pred>
int lastIndexWhere(const std::vector<T>& list, Pred pred)
{
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (pred(list[size_t(i)])) return i;
    return -1;
}

// Removes an element by exchanging it with the last one and dropping the
// last: the other elements keep their places. (The order of a list is no
// change of it: its saver writes the rows removed, changed and added.)
template <class T>
void removeBySwappingLast(std::vector<T>& list, int index)
{
    if (index < 0 || index >= int(list.size())) return;
    std::swap(list[size_t(index)], list.back());
    list.pop_back();
}

// A grid cell that should hold a number and does not ("'abc' is not a valid
// floating point value").
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Guests save no list; nobody logged in saves none either.
bool maySaveLists(int accessLevel);

// ------------------------------------------------------------ companies
// Modes: 0 laboratories, 1 shipping companies, 2 contractors.

// The mode's list; nullptr for another mode.
TLaboratories* companyList(TAVOLists& lists, int mode);
// "Laboriatories", "Shipping Companies", "Contractors"; empty for another mode.
QString companyListCaption(int mode);
// Writes what the editor changed between asRead and edited (TAVOLists'
// savers); false for another mode.
bool saveCompanyList(TAVOLists& lists, int mode, const TLaboratories& asRead, const TLaboratories& edited);
bool loadCompanyList(TAVOLists& lists, int mode);
// 1 + the larger of 1 and the largest CompanyID.
int nextCompanyID(const TLaboratories& list);
// By CompanyName, ordinal comparison of UTF-16 code units.
void sortCompaniesByName(TLaboratories& list);
// A company as every drop-down and field shows it: "name, city", or the name
// alone when the company has no city.
QString companyNameAndCity(const QString& name, const QString& city);
// The drop-down's cells: name, city, ID, and the text the box shows
// (companyNameAndCity).
QStringList companyComboCells(const SCompanies& c);

// ------------------------------------------------------------ containers

// The units a container's size is given in, as the drop-down offers them.
const QStringList& containerUnits();
// Parameter, Container, Size, Units, Preservative, Holding Time.
QStringList containerRowTexts(const SContainer& c);
// One entry per row, in row order. A row that still reads as a container of
// shown (the list as the grid was filled from it; each taken once) is that
// container as read, its size to the last digit. Throws ConversionError for
// a Size cell of another row that is not a number (an empty one included).
TContainers containersFromRows(const std::vector<QStringList>& rows, const TContainers& shown = {});
// The last row whose Parameter equals name ignoring letter case; -1 when none.
int containerRowForParameter(const std::vector<QString>& parameters, const QString& name);

// ------------------------------------------------------------ equipment

// Category, Name, Description, Supplier.
QStringList equipmentRowTexts(const SEquipment& e);
// One entry per row with a name, in row order. A row that still reads as an
// entry of shown (each taken once) is that entry as read, with or without a
// name: a row nobody touched is no change.
TEquipment equipmentFromRows(const std::vector<QStringList>& rows, const TEquipment& shown = {});

// ------------------------------------------------------------ parameters

struct ParameterRow {
    int ParameterID = 0;
    QString Parameter;
    QString CASRegistryNumber;
};

// 1 + the larger of 0 and the largest ParameterID, over all groups and the
// IDs of rows shown but not yet stored (so two new rows never share a number).
int nextParameterID(const TParameters& list, const std::vector<int>& shownIDs = {});
// The parameters whose Group equals group exactly, in list order.
std::vector<ParameterRow> parametersOfGroup(const TParameters& list, const QString& group);
// Keeps the parameters of the other groups in their order and appends rows
// as the group's parameters (Position 0).
void storeGroupParameters(TParameters& list, const QString& group, const std::vector<ParameterRow>& rows);
// Takes the rows of a group into the list without moving its stored
// parameters: each keeps its place with its row's texts, a parameter whose
// row is gone leaves the list, a row not yet in the list is appended.
void keepGroupEdits(TParameters& list, const QString& group, const std::vector<ParameterRow>& rows);
// True when a parameter with this ID is in the list.
bool hasParameter(const TParameters& list, int parameterID);
// Moves the first parameter with this ID to another group; false when none has it.
bool moveParameterToGroup(TParameters& list, int parameterID, const QString& group);

// ------------------------------------------------------------ personnel

// 1 + the larger of 1 and the largest PersonnelID on the list or given
// before (TAVOLists::GivenPersonnelIDs, a removed person's included): an ID
// is never given to another person.
int nextPersonnelID(const TPersonnel& list, const QSet<int>& given = {});
// The person's name: the first and last names that are there (personName).
QString personnelItemText(const SPersonnel& p);
// What the personnel panel edits of a person, besides ID and password.
struct PersonnelFields {
    QString Username;
    int Type = 2;
    QString FirstName, LastName, Title, Department, Office, PhoneNumber, CellNumber, CountryCode, Email,
        Accreditation;
    QString NotesText;  // the memo's text, lines separated by "\n"
};
PersonnelFields personnelFields(const SPersonnel& p);
// Writes the fields into p. The password: an empty text keeps p's stored
// hash; any other text is stored as its salted hash, never in the clear.
void storePersonnelFields(SPersonnel& p, const PersonnelFields& f, const QString& newPassword);
// The memo's text for a Notes value and back: every line stored followed by CR LF.
QString memoTextOfNotes(const QString& notes);
QString notesOfMemoText(const QString& memo);
// Only an administrator changes the personnel list.
bool mayEditPersonnel(int accessLevel);

// The list keeps someone who may manage the program: a person of the
// Administrator level with a user name. Removing or demoting the last one
// would leave nobody to log in as one.
bool hasAdministrator(const TPersonnel& list);
// Told when a change would leave the list without an administrator.
inline constexpr const char* kLastAdministratorText =
    "The last administrator cannot be removed or given another level: nobody could then manage the program.\n\n"
    "Make another person an administrator first.";

// Why username cannot be given to the person personnelID: another person of
// the list already has it (compared as the login compares, sameUsername).
// Empty when it is free, empty, or the one already stored for that person.
QString usernameClash(const TPersonnel& list, int personnelID, const QString& username);
// The user name typed for the person personnelID as it is stored: without
// the blanks before and after it, which nobody sees and the login would not
// match. The name already stored for that person stays as it is while it is
// shown unchanged.
QString enteredUsername(const TPersonnel& list, int personnelID, const QString& typed);
// Why the user name typed for personnelID cannot be stored: it is nothing but
// blanks, or another person has it already (usernameClash on the name as
// entered). Empty when it can; an empty field (no user name) can.
QString usernameRefusal(const TPersonnel& list, int personnelID, const QString& typed);
// The user names that more than one person of the list has (stored or
// imported so), each once, in list order, with the names of their holders:
// "power1" (Pat Power, Pat Power). Empty when every user name is one person's.
QStringList sharedUsernames(const TPersonnel& list);

// The text with every character the phone fields refuse taken out (typed or
// pasted alike).
QString phoneCharactersOnly(const QString& text);
// Characters a phone field takes: the digits, "-" and the space.
bool isPhoneCharacter(QChar c);

// ------------------------------------------------------------ types lists

struct TypesListKind {
    int Kind;
    const char* Caption;
    TStrings TAVOLists::*List;  // nullptr for the parameter groups (kind 17)
    bool (TAVOLists::*Load)();
    // nullptr for the parameter groups (TAVOLists::SaveParameterGroups)
    bool (TAVOLists::*Save)(const TStrings& asRead, const TStrings& edited);
};
inline constexpr int kParameterGroupsKind = 17;
// The kind's entry; nullptr for a code that names no list.
const TypesListKind* typesListKind(int kind);
// The caption for a kind: its list's name, "Types" for a code that names none.
QString typesListCaption(int kind);
// The items of a kind's list, in list order (kind 17: the group names).
QStringList typesListItems(const TAVOLists& lists, int kind);
// Reads the kind's list again from its table (kind 17: the parameters and
// their groups); false for a code that names no list or a failed read.
bool loadTypesList(TAVOLists& lists, int kind);
// Writes what the editor changed between the items as read and the items
// now (kind 17: the group names), compared by their texts, through the
// kind's saver. False for a code that names no list, or when the save failed
// or was refused (told by the saver).
bool saveTypesList(TAVOLists& lists, int kind, const QStringList& asRead, const QStringList& items);

}  // namespace tavo
