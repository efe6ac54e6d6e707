#pragma once
// The lookup-list cache: one list per LKP_ table of the main database, each
// named after its table (member Color holds LKP_Color). Readers index the
// members directly; editors change a list in memory and write it back with
// its saver, or throw their changes away with its loader.
//
// Loaders empty their list and refill it from the table, in table order.
// Savers write what an editor's user changed between the list as the editor
// read it and the list as edited, and nothing else (see the savers below).
// Both report a failure in the class error box ("Error in method
// LKP_<Member>::LoadMain()") and return false; a failed save leaves the table
// and the list as they were.

#include "lists/LookupRecords.h"
#include "lists/SPersonnel.h"
#include "platform/db/Db.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavo {

class TAVOLists;

// What the program knows of one list: its member name (the table is "LKP_" +
// member), loader, whether it has a saver and the ID column the saver writes.
struct LookupListInfo {
    const char* Member;
    bool (TAVOLists::*Load)();
    bool HasSaver;
    const char* IdColumn;  // the ID column a saver writes; nullptr when none
    // true: the list holds no ID, and a row added gets the next number after
    // the largest stored; false: the ID is the record's own (its key).
    bool IdFromPosition;
    bool ClearedForImport;  // emptied by ClearTables before a list import
    QString table() const { return "LKP_" + QString::fromLatin1(Member); }
};

class TAVOLists {
public:
    explicit TAVOLists(db::Connection& database) : m_db(database) {}
    virtual ~TAVOLists() = default;
    TAVOLists(const TAVOLists&) = delete;
    TAVOLists& operator=(const TAVOLists&) = delete;

    // Runs every loader in the fixed order (the parameter groups after the
    // parameters). A failing list reports itself; the others still load.
    void LoadAll();

    // Empties the 50 tables of the lists an import replaces, in one
    // transaction (a savepoint inside the caller's); the personnel,
    // regulations, limits, criteria limits and contractors are kept. The lists
    // in memory are not touched. Throws db::DbError and empties nothing when
    // a table cannot be emptied.
    void ClearTables();
    // Empties one table; used by ClearTables.
    void ClearTable(const QString& table);

    // Every list, in declaration order.
    static const std::vector<LookupListInfo>& ListInfos();

    // The lists, in declaration order.
    TLaboratories ShippingCompanies;
    TStrings ShippingMethods;
    TPersonnel Personnel;
    // Every PersonnelID given so far: those on the list as last loaded or
    // saved, and those retired (RetiredPersonnelIDs) when their person left
    // it. None of them is given to a new person.
    QSet<int> GivenPersonnelIDs;
    TCountryCodes CountryCodes;
    TRegLimits RegLimits;
    TRegulations Regulations;
    TParameterCriteriaLimits ParameterCriteriaLimits;
    TParameters Parameters;
    TParameterGroups ParameterGroups;
    TStrings StorageLocations;
    TStoragePeriods StoragePeriods;
    TStrings DisposalMethods;
    TLabResultDescriptors LabResultDescriptors;
    TAnalysisMethods AnalysisMethods;
    TAnalysisMethods PrepMethods;
    TContainers Containers;
    TLaboratories Contractors;
    TLaboratories Laboratories;
    TSampleFluidTypes SampleFluidTypes;
    TSampleFluidTypes SampleSolidTypes;
    TSampleDescriptors SampleDescriptors;
    TStrings CaptureMethods;
    TStrings SampleTypes;
    TStrings SamplingResults;
    TMethodologies Methodologies;
    TStrings QCSampleTypes;
    TStrings Color;
    TStrings RockTypes;
    TStrings RockComposition;
    TStrings RockWeathering;
    TStrings RockTexture;
    TStrings Odour;
    TStrings Filters;
    TStrings SoilTypes;
    TStrings SoilPorosity;
    TStrings SoilConsistency;
    TStrings AirSampleTypes;
    TAnimalSpecies AnimalSpecies;
    TAnimalSpecies PlantSpecies;
    TStrings WaterSourceTypes;
    TStrings TissueTypes;
    TStrings LifeStages;
    TStrings TideStates;
    TStrings Disinfectants;
    TStrings RockMineralogy;
    TStrings SchedulePriority;
    TStrings StationTypes;
    TStrings SurveyMethods;
    TStrings ReferencePoints;
    TStrings SurveyDatums;
    TStrings ElevMethods;
    TStrings ElevDatums;
    TStrings SourceScales;
    TSampleFluidTypes SampleOtherTypes;
    TEquipment Equipment;

    // Loaders, one per list.
    bool LoadShippingCompanies();
    bool LoadShippingMethods();
    bool LoadPersonnel();
    bool LoadCountryCodes();
    bool LoadRegLimits();
    bool LoadRegulations();
    bool LoadParameterCriteriaLimits();
    bool LoadParameters();
    // Builds each group's members from the Parameters list and sets their
    // Position there; run it after LoadParameters.
    bool LoadParameterGroups();
    // The parameters, then their groups (so that the groups' members are
    // built from the parameters as stored).
    bool LoadParametersAndGroups();
    bool LoadStorageLocations();
    bool LoadStoragePeriods();
    bool LoadDisposalMethods();
    bool LoadLabResultDescriptors();
    bool LoadAnalysisMethods();
    bool LoadPrepMethods();
    bool LoadContainers();
    bool LoadContractors();
    bool LoadLaboratories();
    bool LoadSampleFluidTypes();
    bool LoadSampleSolidTypes();
    bool LoadSampleDescriptors();
    bool LoadCaptureMethods();
    bool LoadSampleTypes();
    bool LoadSamplingResults();
    bool LoadMethodologies();
    bool LoadQCSampleTypes();
    bool LoadColor();
    bool LoadRockTypes();
    bool LoadRockComposition();
    bool LoadRockWeathering();
    bool LoadRockTexture();
    bool LoadOdour();
    bool LoadFilters();
    bool LoadSoilTypes();
    bool LoadSoilPorosity();
    bool LoadSoilConsistency();
    bool LoadAirSampleTypes();
    bool LoadAnimalSpecies();
    bool LoadPlantSpecies();
    bool LoadWaterSourceTypes();
    bool LoadTissueTypes();
    bool LoadLifeStages();
    bool LoadTideStates();
    bool LoadDisinfectants();
    bool LoadRockMineralogy();
    bool LoadSchedulePriority();
    bool LoadStationTypes();
    bool LoadSurveyMethods();
    bool LoadReferencePoints();
    bool LoadSurveyDatums();
    bool LoadElevMethods();
    bool LoadElevDatums();
    bool LoadSourceScales();
    bool LoadSampleOtherTypes();
    bool LoadEquipment();

    // Savers. A list editor reads its list as stored when it opens (the
    // loader) and keeps that beside what its user makes of it; its OK hands
    // both here. Only what the user changed between the two is written, in
    // one transaction: a row added is inserted, a row changed is updated in
    // the columns changed, a row removed is deleted. Rows nobody changed, and
    // rows another writer added or changed meanwhile, stay as stored. Rows
    // are told apart by the ID where the list keeps one (PersonnelID, the
    // companies' CompanyID or LabID, ParameterID) and by their values
    // elsewhere; the order of a list means nothing (a list shown sorted is no
    // change). A row the user changed or removed that another writer changed
    // or removed since it was read refuses the whole save, naming the row
    // ("Changed Meanwhile", told once the transaction ended). A row added to
    // a list that holds no ID gets the next number after the largest stored
    // in the ID column; a record added with an ID that another row holds by
    // now gets the next free one. After a save the list is read again from
    // its table, so that the cache holds what is stored (a failure of that
    // read is told on its own: the save stands). True when the change is
    // stored (nothing to write included).
    bool SaveShippingCompanies(const TLaboratories& asRead, const TLaboratories& edited);
    bool SaveShippingMethods(const TStrings& asRead, const TStrings& edited);
    // The personnel: the Password field is written as held (a hash). A
    // person the user removed has his PersonnelID retired in the same
    // transaction. A person added keeps the PersonnelID the editor gave him
    // while nobody has it by then: stored, retired, or named by a record
    // (namedByRecords, asked inside the transaction); else he gets the next
    // after all of those. An ID is never given to two people.
    bool SavePersonnel(const TPersonnel& asRead, const TPersonnel& edited,
                       const std::function<QSet<int>()>& namedByRecords = {});
    // The groups are read again with the parameters, so their members follow.
    bool SaveParameters(const TParameters& asRead, const TParameters& edited);
    // Writes the group names only (members are rebuilt at each load; the
    // parameters are read again with the groups).
    bool SaveParameterGroups(const TParameterGroups& asRead, const TParameterGroups& edited);
    bool SaveStorageLocations(const TStrings& asRead, const TStrings& edited);
    bool SaveDisposalMethods(const TStrings& asRead, const TStrings& edited);
    bool SaveContainers(const TContainers& asRead, const TContainers& edited);
    bool SaveContractors(const TLaboratories& asRead, const TLaboratories& edited);
    bool SaveLaboratories(const TLaboratories& asRead, const TLaboratories& edited);
    bool SaveCaptureMethods(const TStrings& asRead, const TStrings& edited);
    bool SaveSampleTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveSamplingResults(const TStrings& asRead, const TStrings& edited);
    bool SaveQCSampleTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveColor(const TStrings& asRead, const TStrings& edited);
    bool SaveRockTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveRockComposition(const TStrings& asRead, const TStrings& edited);
    bool SaveRockWeathering(const TStrings& asRead, const TStrings& edited);
    bool SaveRockTexture(const TStrings& asRead, const TStrings& edited);
    bool SaveOdour(const TStrings& asRead, const TStrings& edited);
    bool SaveFilters(const TStrings& asRead, const TStrings& edited);
    bool SaveSoilTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveSoilPorosity(const TStrings& asRead, const TStrings& edited);
    bool SaveSoilConsistency(const TStrings& asRead, const TStrings& edited);
    bool SaveAirSampleTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveWaterSourceTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveTissueTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveLifeStages(const TStrings& asRead, const TStrings& edited);
    bool SaveTideStates(const TStrings& asRead, const TStrings& edited);
    bool SaveDisinfectants(const TStrings& asRead, const TStrings& edited);
    bool SaveRockMineralogy(const TStrings& asRead, const TStrings& edited);
    bool SaveSchedulePriority(const TStrings& asRead, const TStrings& edited);
    bool SaveStationTypes(const TStrings& asRead, const TStrings& edited);
    bool SaveSurveyMethods(const TStrings& asRead, const TStrings& edited);
    bool SaveReferencePoints(const TStrings& asRead, const TStrings& edited);
    bool SaveSurveyDatums(const TStrings& asRead, const TStrings& edited);
    bool SaveElevMethods(const TStrings& asRead, const TStrings& edited);
    bool SaveElevDatums(const TStrings& asRead, const TStrings& edited);
    bool SaveSourceScales(const TStrings& asRead, const TStrings& edited);
    bool SaveEquipment(const TEquipment& asRead, const TEquipment& edited);

    // False when the list's last load failed part-way: the list keeps the
    // rows read before the failure, and its saver refuses a change made to it
    // (and says why) until a load reads the whole table. table: "LKP_" + member.
    bool IsWhole(const QString& table) const { return !m_notWhole.contains(table); }

private:
    db::Connection& m_db;
    QSet<QString> m_notWhole;
};

// Why a list that is not whole is not saved.
QString notWholeListText(const QString& table);

// The refusal of a list save whose rows another writer changed or removed
// since they were read: the list's name ("Rock Mineralogy") and each row as
// the user knows it ("\"Kim Field\"").
QString listChangedMeanwhileText(const QString& table, const QStringList& rows);
inline constexpr const char* kListChangedMeanwhileCaption = "Changed Meanwhile";

}  // namespace tavo
