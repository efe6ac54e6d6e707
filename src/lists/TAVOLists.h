#pragma once
// The lookup-list cache: one list per LKP_ table of the main database, each
// named after its table (member Color holds LKP_Color). Readers index the
// members directly; editors change a list in memory and write it back with
// its saver, or throw their changes away with its loader.
//
// Loaders empty their list and refill it from the table, in table order.
// Savers rewrite the whole table from the list in one transaction. Both report
// a failure in the class error box ("Error in method LKP_<Member>::LoadMain()")
// and return false; a failed save leaves the table and the list as they were.

#include "lists/LookupRecords.h"
#include "lists/SPersonnel.h"
#include "platform/db/Db.h"

#include <QSet>
#include <QString>

#include <vector>

namespace tavo {

class TAVOLists;

// What the program knows of one list: its member name (the table is "LKP_" +
// member), loader, saver and the column the saver numbers.
struct LookupListInfo {
    const char* Member;
    bool (TAVOLists::*Load)();
    bool (TAVOLists::*Save)();  // nullptr: the list has no saver
    const char* IdColumn;       // the ID column a saver writes; nullptr when none
    bool IdFromPosition;        // true: the saver writes position + 1; false: the stored ID
    bool ClearedForImport;      // emptied by ClearTables before a list import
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

    // Savers. Personnel, Parameters and the three company lists write the IDs
    // their records hold; every other saver numbers its rows 1 to n in list
    // order. SavePersonnel writes the Password field as held (a hash); the
    // PersonnelID of everybody stored before and missing from the list now
    // is retired in the same transaction, so that no later person gets it.
    bool SaveShippingCompanies();
    bool SaveShippingMethods();
    bool SavePersonnel();
    bool SaveParameters();
    // Writes the group names only; members are rebuilt at each load.
    bool SaveParameterGroups();
    bool SaveStorageLocations();
    bool SaveDisposalMethods();
    bool SaveContainers();
    bool SaveContractors();
    bool SaveLaboratories();
    bool SaveCaptureMethods();
    bool SaveSampleTypes();
    bool SaveSamplingResults();
    bool SaveQCSampleTypes();
    bool SaveColor();
    bool SaveRockTypes();
    bool SaveRockComposition();
    bool SaveRockWeathering();
    bool SaveRockTexture();
    bool SaveOdour();
    bool SaveFilters();
    bool SaveSoilTypes();
    bool SaveSoilPorosity();
    bool SaveSoilConsistency();
    bool SaveAirSampleTypes();
    bool SaveWaterSourceTypes();
    bool SaveTissueTypes();
    bool SaveLifeStages();
    bool SaveTideStates();
    bool SaveDisinfectants();
    bool SaveRockMineralogy();
    bool SaveSchedulePriority();
    bool SaveStationTypes();
    bool SaveSurveyMethods();
    bool SaveReferencePoints();
    bool SaveSurveyDatums();
    bool SaveElevMethods();
    bool SaveElevDatums();
    bool SaveSourceScales();
    bool SaveEquipment();

    // False when the list's last load failed part-way: the list keeps the
    // rows read before the failure, and its saver refuses to write it back
    // (and says why) until a load reads the whole table. table: "LKP_" + member.
    bool IsWhole(const QString& table) const { return !m_notWhole.contains(table); }

private:
    db::Connection& m_db;
    QSet<QString> m_notWhole;
};

// Why a list that is not whole is not saved.
QString notWholeListText(const QString& table);

}  // namespace tavo
