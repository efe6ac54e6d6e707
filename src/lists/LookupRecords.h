#pragma once
// The records of the lookup lists (one per row of an LKP_ table, or per run
// of rows for the grouped lists) and the list types built from them. Plain
// value records: a copy shares nothing.

#include "lists/SPersonnel.h"

#include <QString>

#include <vector>

namespace tavo {

// A list of texts, one per row of a one-column table.
using TStrings = std::vector<QString>;

// A shipping company, contractor or laboratory. A laboratory's ID is held in
// CompanyID too, although its table calls the column LabID.
struct SCompanies {
    int CompanyID = 0;
    QString CompanyName;
    QString PhoneNumber1;
    QString PhoneNumber2;
    QString Email;
    QString ContactName;
    QString AccountNumber;
    QString Street1;
    QString Street2;
    QString City;
    QString State;
    QString Country;
    QString PostalCode;
    int CountryCode = 0;  // a dialling code
    bool operator==(const SCompanies&) const = default;
};

struct SCountryCode {
    QString Country;
    int Code = 0;  // the dialling code
    bool operator==(const SCountryCode&) const = default;
};

struct SRegulations {
    int RegID = 0;
    QString Organization;
    QString State;
    QString Country;
    QString DateIssued;
    QString Type;
    QString Description;
    bool operator==(const SRegulations&) const = default;
};

struct SRegLimits {
    int RegID = 0;
    int LimitID = 0;
    QString Matrix;
    QString Description;
    QString SoilTexture;
    QString Depths;
    QString Zoning;
    bool operator==(const SRegLimits&) const = default;
};

struct SParameterCriteriaLimits {
    int RegID = 0;
    int LimitID = 0;
    int ParameterID = 0;
    QString CASRegistryNumber;
    QString Parameter;
    double CriteriaLimit = 0;
    QString LimitUnits;
    bool operator==(const SParameterCriteriaLimits&) const = default;
};

struct SParameters {
    int ParameterID = 0;
    QString CASRegistryNumber;
    QString Parameter;  // the parameter's name
    QString Group;      // the name of its parameter group
    // Place in its group counted from 1; 0 when not placed. Never stored:
    // every load of the parameters starts it at 0 and the load of the groups
    // sets it.
    int Position = 0;
    bool operator==(const SParameters&) const = default;
};

struct SParameterGroup {
    QString Group;
    // Copies of the group's parameters, the one with Position p at index
    // p - 1. Built at each load; never stored.
    std::vector<SParameters> Members;
    bool operator==(const SParameterGroup&) const = default;
};

struct SStoragePeriods {
    int PeriodID = 0;
    double StoragePeriod = 0;
    QString Units;
    bool operator==(const SStoragePeriods&) const = default;
};

// One run of rows of LKP_LabResultDescriptors.
struct SLabResultDescriptors {
    int Type = 0;  // 1: the rows carry lookup values
    QString Descriptor;
    TStrings LookupValues;
    bool operator==(const SLabResultDescriptors&) const = default;
};

// An analysis or preparation method.
struct SMethod {
    QString Code;
    QString Method;
    bool operator==(const SMethod&) const = default;
};

// The container rule of one parameter.
struct SContainer {
    QString Parameter;
    double Volume = 0;
    QString VolumeUnits;
    QString Container;
    QString Preservative;
    QString HoldingTime;
    bool operator==(const SContainer&) const = default;
};

// A fluid, solid or other sample type.
struct SMediaType {
    QString TypeName;
    QString Abbreviation;
    bool operator==(const SMediaType&) const = default;
};

// One run of rows of LKP_SampleDescriptors.
struct SSampleDescriptors {
    QString MediaType;
    int Level = 0;
    int Type = 0;  // 0 text, 1 list of lookup values, 2 Yes/No, 3 float, 4 integer, 5 date, 6 time
    QString Descriptor;
    TStrings LookupValues;
    bool operator==(const SSampleDescriptors&) const = default;
};

struct SMethodologies {
    QString MethodName;
    QString Description;
    QString Accreditation;
    bool operator==(const SMethodologies&) const = default;
};

// An item of the equipment list (not the equipment reference of a station or
// task, SAMPLESPACE::SEquipment).
struct SEquipment {
    QString EquipmentName;
    QString Description;
    QString Category;
    QString Supplier;
    bool operator==(const SEquipment&) const = default;
};

// The species trees: class, order, family, species.
struct SSpecies {
    QString Species;
    bool operator==(const SSpecies&) const = default;
};

struct SSpeciesFamily {
    std::vector<SSpecies> SpeciesList;
    QString Family;
    bool operator==(const SSpeciesFamily&) const = default;
};

struct SSpeciesOrder {
    QString Order;
    std::vector<SSpeciesFamily> Families;
    bool operator==(const SSpeciesOrder&) const = default;
};

struct SSpeciesClass {
    QString Class;
    std::vector<SSpeciesOrder> Orders;
    bool operator==(const SSpeciesClass&) const = default;
};

using TPersonnel = std::vector<SPersonnel>;
using TLaboratories = std::vector<SCompanies>;
using TCountryCodes = std::vector<SCountryCode>;
using TRegLimits = std::vector<SRegLimits>;
using TRegulations = std::vector<SRegulations>;
using TParameterCriteriaLimits = std::vector<SParameterCriteriaLimits>;
using TParameters = std::vector<SParameters>;
using TParameterGroups = std::vector<SParameterGroup>;
using TStoragePeriods = std::vector<SStoragePeriods>;
using TLabResultDescriptors = std::vector<SLabResultDescriptors>;
using TAnalysisMethods = std::vector<SMethod>;
using TContainers = std::vector<SContainer>;
using TSampleFluidTypes = std::vector<SMediaType>;
using TSampleDescriptors = std::vector<SSampleDescriptors>;
using TMethodologies = std::vector<SMethodologies>;
using TAnimalSpecies = std::vector<SSpeciesClass>;
using TEquipment = std::vector<SEquipment>;

}  // namespace tavo
