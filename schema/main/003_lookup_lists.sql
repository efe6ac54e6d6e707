-- Main database: the lookup lists, one table per list (LKP_Personnel is in
-- 002). Lists that the program numbers itself on save carry their ID column
-- first. Lists that only the office fills (through the list import) carry the
-- columns the program reads; those without an ID column of their own are kept
-- in table order.
-- IDs are plain columns, not keys: a saved list may hold duplicate IDs.

-- Companies: shipping companies, contractors and laboratories.
CREATE TABLE "LKP_ShippingCompanies" (
    "CompanyID" INTEGER,
    "CompanyName" TEXT,
    "PhoneNumber1" TEXT,
    "PhoneNumber2" TEXT,
    "Email" TEXT,
    "ContactName" TEXT,
    "AccountNumber" TEXT,
    "Street1" TEXT,
    "Street2" TEXT,
    "City" TEXT,
    "State" TEXT,
    "Country" TEXT,
    "PostalCode" TEXT,
    "CountryCode" INTEGER
);
CREATE TABLE "LKP_Contractors" (
    "CompanyID" INTEGER,
    "CompanyName" TEXT,
    "PhoneNumber1" TEXT,
    "PhoneNumber2" TEXT,
    "Email" TEXT,
    "ContactName" TEXT,
    "AccountNumber" TEXT,
    "Street1" TEXT,
    "Street2" TEXT,
    "City" TEXT,
    "State" TEXT,
    "Country" TEXT,
    "PostalCode" TEXT,
    "CountryCode" INTEGER
);
CREATE TABLE "LKP_Laboratories" (
    "LabID" INTEGER,
    "CompanyName" TEXT,
    "PhoneNumber1" TEXT,
    "PhoneNumber2" TEXT,
    "Email" TEXT,
    "ContactName" TEXT,
    "AccountNumber" TEXT,
    "Street1" TEXT,
    "Street2" TEXT,
    "City" TEXT,
    "State" TEXT,
    "Country" TEXT,
    "PostalCode" TEXT,
    "CountryCode" INTEGER
);

-- Telephone dialling codes.
CREATE TABLE "LKP_CountryCodes" (
    "Country" TEXT,
    "Code" INTEGER
);

-- Regulations, their limit sets and the criteria limits of parameters.
-- DateIssued is read as text, so it is kept as text.
CREATE TABLE "LKP_Regulations" (
    "RegID" INTEGER,
    "Organization" TEXT,
    "State" TEXT,
    "Country" TEXT,
    "DateIssued" TEXT,
    "Type" TEXT,
    "Description" TEXT
);
CREATE TABLE "LKP_RegLimits" (
    "RegID" INTEGER,
    "LimitID" INTEGER,
    "Matrix" TEXT,
    "Description" TEXT,
    "SoilTexture" TEXT,
    "Depths" TEXT,
    "Zoning" TEXT
);
CREATE TABLE "LKP_ParameterCriteriaLimits" (
    "RegID" INTEGER,
    "LimitID" INTEGER,
    "ParameterID" INTEGER,
    "CASRegistryNumber" TEXT,
    "Parameter" TEXT,
    "CriteriaLimit" DOUBLE,
    "LimitUnits" TEXT
);

-- Analysis parameters and their groups.
CREATE TABLE "LKP_Parameters" (
    "ParameterID" INTEGER,
    "Parameter" TEXT,
    "CASRegistryNumber" TEXT,
    "Group" TEXT
);
CREATE TABLE "LKP_ParameterGroups" (
    "GroupID" INTEGER,
    "Group" TEXT
);

-- Shipping, storage and disposal of samples.
CREATE TABLE "LKP_ShippingMethods" (
    "MethodID" INTEGER,
    "Method" TEXT
);
CREATE TABLE "LKP_StorageLocations" (
    "LocationID" INTEGER,
    "Location" TEXT
);
CREATE TABLE "LKP_StoragePeriods" (
    "PeriodID" INTEGER,
    "StoragePeriod" DOUBLE,
    "Units" TEXT
);
CREATE TABLE "LKP_DisposalMethods" (
    "MethodID" INTEGER,
    "DisposalMethod" TEXT
);

-- Descriptors: one row per lookup value; rows of one descriptor stand
-- together. Type 1 rows carry a LookupValue.
CREATE TABLE "LKP_LabResultDescriptors" (
    "Descriptor" TEXT,
    "Type" INTEGER,
    "LookupValue" TEXT
);
CREATE TABLE "LKP_SampleDescriptors" (
    "MediaType" TEXT,
    "Level" INTEGER,
    "Descriptor" TEXT,
    "Type" INTEGER,
    "LookupValue" TEXT
);

-- Analysis and preparation methods.
CREATE TABLE "LKP_AnalysisMethods" (
    "Code" TEXT,
    "Method" TEXT
);
CREATE TABLE "LKP_PrepMethods" (
    "Code" TEXT,
    "Method" TEXT
);

-- Sample containers per parameter.
CREATE TABLE "LKP_Containers" (
    "ContainerID" INTEGER,
    "Parameter" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Container" TEXT,
    "Preservative" TEXT,
    "HoldingTime" TEXT
);

-- Sub-types of the media Fluid, Solid and Other.
CREATE TABLE "LKP_SampleFluidTypes" (
    "FluidType" TEXT,
    "Abbreviation" TEXT
);
CREATE TABLE "LKP_SampleSolidTypes" (
    "SolidType" TEXT,
    "Abbreviation" TEXT
);
CREATE TABLE "LKP_SampleOtherTypes" (
    "SampleOtherType" TEXT,
    "Abbreviation" TEXT
);

-- Sampling methodologies and equipment.
CREATE TABLE "LKP_Methodologies" (
    "MethodName" TEXT,
    "Description" TEXT,
    "Accreditation" TEXT
);
CREATE TABLE "LKP_Equipment" (
    "EquipmentID" INTEGER,
    "EquipmentName" TEXT,
    "Description" TEXT,
    "Category" TEXT,
    "Supplier" TEXT
);

-- Species, one row per species with its class, order and family.
CREATE TABLE "LKP_AnimalSpecies" (
    "Species" TEXT,
    "Class" TEXT,
    "Order" TEXT,
    "Family" TEXT
);
CREATE TABLE "LKP_PlantSpecies" (
    "Species" TEXT,
    "Class" TEXT,
    "Order" TEXT,
    "Family" TEXT
);

-- One-column lists: an ID (renumbered 1 to n on every save) and a value.
CREATE TABLE "LKP_CaptureMethods" ("MethodID" INTEGER, "CaptureMethod" TEXT);
CREATE TABLE "LKP_SampleTypes" ("TypeID" INTEGER, "SampleType" TEXT);
CREATE TABLE "LKP_SamplingResults" ("ResultID" INTEGER, "SamplingResult" TEXT);
CREATE TABLE "LKP_QCSampleTypes" ("TypeID" INTEGER, "QCSampleType" TEXT);
CREATE TABLE "LKP_Color" ("ColorID" INTEGER, "Color" TEXT);
CREATE TABLE "LKP_RockTypes" ("TypeID" INTEGER, "RockType" TEXT);
CREATE TABLE "LKP_RockComposition" ("CompositionID" INTEGER, "Composition" TEXT);
CREATE TABLE "LKP_RockWeathering" ("WeatheringID" INTEGER, "Weathering" TEXT);
CREATE TABLE "LKP_RockTexture" ("TextureID" INTEGER, "Texture" TEXT);
CREATE TABLE "LKP_Odour" ("OdourID" INTEGER, "Odour" TEXT);
CREATE TABLE "LKP_Filters" ("FilterID" INTEGER, "Filter" TEXT);
CREATE TABLE "LKP_SoilTypes" ("TypeID" INTEGER, "SoilType" TEXT);
CREATE TABLE "LKP_SoilPorosity" ("PorosityID" INTEGER, "Porosity" TEXT);
CREATE TABLE "LKP_SoilConsistency" ("ConsistencyID" INTEGER, "Consistency" TEXT);
CREATE TABLE "LKP_AirSampleTypes" ("TypeID" INTEGER, "AirSampleType" TEXT);
CREATE TABLE "LKP_WaterSourceTypes" ("TypeID" INTEGER, "WaterSource" TEXT);
CREATE TABLE "LKP_TissueTypes" ("TypeID" INTEGER, "TissueType" TEXT);
CREATE TABLE "LKP_LifeStages" ("StageID" INTEGER, "LifeStage" TEXT);
CREATE TABLE "LKP_TideStates" ("StateID" INTEGER, "TideState" TEXT);
CREATE TABLE "LKP_Disinfectants" ("DisinfectantID" INTEGER, "Disinfectant" TEXT);
CREATE TABLE "LKP_RockMineralogy" ("MineralID" INTEGER, "Mineralogy" TEXT);
CREATE TABLE "LKP_SchedulePriority" ("PriorityID" INTEGER, "Priority" TEXT);
CREATE TABLE "LKP_StationTypes" ("TypeID" INTEGER, "Type" TEXT);
CREATE TABLE "LKP_SurveyMethods" ("MethodID" INTEGER, "Method" TEXT);
CREATE TABLE "LKP_ReferencePoints" ("PointID" INTEGER, "ReferencePoint" TEXT);
CREATE TABLE "LKP_SurveyDatums" ("DatumID" INTEGER, "Datum" TEXT);
CREATE TABLE "LKP_ElevMethods" ("MethodID" INTEGER, "Method" TEXT);
CREATE TABLE "LKP_ElevDatums" ("DatumID" INTEGER, "Datum" TEXT);
CREATE TABLE "LKP_SourceScales" ("ScaleID" INTEGER, "Scale" TEXT);
