-- Project database: samples with their detail and media tables, and the lab
-- analyses. Rows are kept in insertion order (rowid); a key may have several
-- rows, so the indexes are plain ones.

CREATE TABLE "TA_Sample" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "MediaType" TEXT,
    "PermitRequired" YESNO,
    "SampleDate" DOUBLE,
    "EndDate" DOUBLE,
    "Collected" YESNO,
    "SampleNumber" TEXT,
    "Elevation" DOUBLE,
    "ElevUnits" TEXT,
    "XCoord" DOUBLE,
    "YCoord" DOUBLE,
    "Location" TEXT,
    "StationID" TEXT,
    "ScheduleID" INTEGER,
    "UWID" TEXT,
    "BoreholeName" TEXT,
    "CaptureMethod" TEXT,
    "Methodology" TEXT,
    "RiskSource" TEXT,
    "Weather" TEXT,
    "Additional" TEXT,
    "LabName" TEXT,
    "LabID" INTEGER,
    "Purpose" TEXT,
    "SampleType" TEXT,
    "SamplingCompanyID" INTEGER,
    "SamplingResult" TEXT,
    "Continuous" YESNO,
    "Variances" TEXT,
    "FieldComments" TEXT,
    "Extracted" YESNO,
    "Filtered" YESNO,
    "Filter" TEXT,
    "FilterSize" DOUBLE,
    "FilterUnits" TEXT,
    "COC" TEXT,
    "CoolerID" TEXT,
    "QCSequenceID" TEXT,
    "QCSampleCode" TEXT,
    "NumberComposites" INTEGER,
    "DateUploaded" DOUBLE,
    "Uploaded" YESNO
);
CREATE INDEX "TA_Sample_USID" ON "TA_Sample" ("USID");

CREATE TABLE "TA_SampleLabResultID" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "LabID" INTEGER,
    "LabSampleID" TEXT,
    "LabReferenceID" TEXT,
    "Parameters" TEXT,
    "Sequence" TEXT,
    "DateAnalysed" DOUBLE
);
CREATE INDEX "TA_SampleLabResultID_USID" ON "TA_SampleLabResultID" ("USID");

CREATE TABLE "TA_SampleDescriptors" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Level" INTEGER,
    "Descriptor" TEXT,
    "Description" TEXT,
    "DescriptorID" INTEGER
);
CREATE INDEX "TA_SampleDescriptors_USID" ON "TA_SampleDescriptors" ("USID");

CREATE TABLE "TA_SamplePhotos" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "ID" INTEGER,
    "FileName" TEXT
);
CREATE INDEX "TA_SamplePhotos_USID" ON "TA_SamplePhotos" ("USID");

CREATE TABLE "TA_SamplePersonnel" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "ID" INTEGER,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_SamplePersonnel_USID" ON "TA_SamplePersonnel" ("USID");

CREATE TABLE "TA_SampleAccessRights" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Restricted" YESNO,
    "RestrictionType" TEXT,
    "RestrictionLevel" TEXT
);
CREATE INDEX "TA_SampleAccessRights_USID" ON "TA_SampleAccessRights" ("USID");

CREATE TABLE "TA_SampleAccessPersonnel" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "ID" INTEGER,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_SampleAccessPersonnel_USID" ON "TA_SampleAccessPersonnel" ("USID");

-- Media tables: one row per sample in the table of its medium. The list
-- columns (Mineralogy, SecElements, SecondaryElements) hold one item per line.

CREATE TABLE "TA_SampleSoil" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Depth" DOUBLE,
    "DepthUnits" TEXT,
    "SampleSize" DOUBLE,
    "SizeUnits" TEXT,
    "DryWeight" DOUBLE,
    "WetWeight" DOUBLE,
    "WeightUnits" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Color" TEXT,
    "Odour" TEXT,
    "SoilType" TEXT,
    "Porosity" TEXT,
    "Consistency" TEXT,
    "VOC" DOUBLE,
    "Recovery" TEXT,
    "Mineralogy" TEXT,
    "SecElements" TEXT
);
CREATE INDEX "TA_SampleSoil_USID" ON "TA_SampleSoil" ("USID");

CREATE TABLE "TA_SampleSurfaceWater" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "FluidType" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Color" TEXT,
    "Odour" TEXT,
    "Shine" YESNO,
    "SourceType" TEXT,
    "SourceName" TEXT,
    "DrainageBasin" TEXT,
    "FlowRateMethod" INTEGER,
    "PipeDiameter" DOUBLE,
    "PipeDiameterUnits" TEXT,
    "Width" DOUBLE,
    "WidthUnits" TEXT,
    "Depth" DOUBLE,
    "DepthUnits" TEXT,
    "Roughness" DOUBLE,
    "Velocity" DOUBLE,
    "VelocityUnits" TEXT,
    "FlowRate" DOUBLE,
    "FlowRateUnits" TEXT,
    "Freeboard" DOUBLE,
    "FreeboardUnits" TEXT,
    "Inflows" TEXT,
    "Outflows" TEXT,
    "SpecifyRelease" YESNO,
    "ReleaseDate" DOUBLE,
    "Containment" TEXT,
    "Treatment" TEXT
);
CREATE INDEX "TA_SampleSurfaceWater_USID" ON "TA_SampleSurfaceWater" ("USID");

CREATE TABLE "TA_SampleGroundWater" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "WaterDepth" DOUBLE,
    "DepthUnits" TEXT,
    "DepthCollected" DOUBLE,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Color" TEXT,
    "Odour" TEXT,
    "Shine" YESNO,
    "LNAPL" YESNO,
    "LNAPLDepth" DOUBLE,
    "MonitoringRound" TEXT,
    "MonitoringUnit" TEXT,
    "Methodology" TEXT
);
CREATE INDEX "TA_SampleGroundWater_USID" ON "TA_SampleGroundWater" ("USID");

CREATE TABLE "TA_SampleRock" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Depth" DOUBLE,
    "DepthUnits" TEXT,
    "SampleSize" DOUBLE,
    "SizeUnits" TEXT,
    "Weight" DOUBLE,
    "WeightUnits" TEXT,
    "RockType" TEXT,
    "Composition" TEXT,
    "Mineralogy" TEXT,
    "SecondaryElements" TEXT,
    "Inclusions" TEXT,
    "Color" TEXT,
    "Origin" TEXT,
    "Weathering" TEXT,
    "Texture" TEXT,
    "FracturesPresent" YESNO,
    "FractureSpacing" DOUBLE,
    "FractureSpacingUnits" TEXT,
    "FractureDescription" TEXT,
    "JointingPresent" YESNO,
    "JointingSpacing" DOUBLE,
    "JointingSpacingUnits" TEXT,
    "JointingDescription" TEXT
);
CREATE INDEX "TA_SampleRock_USID" ON "TA_SampleRock" ("USID");

CREATE TABLE "TA_SampleSolid" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "SolidType" TEXT,
    "DryWeight" DOUBLE,
    "WetWeight" DOUBLE,
    "WeightUnits" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Source" TEXT,
    "Containment" TEXT,
    "Treatment" TEXT,
    "Disposal" TEXT,
    "Color" TEXT,
    "Odour" TEXT,
    "Consistency" TEXT,
    "Mineralogy" TEXT,
    "SecElements" TEXT
);
CREATE INDEX "TA_SampleSolid_USID" ON "TA_SampleSolid" ("USID");

CREATE TABLE "TA_SampleBiological" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Type" INTEGER,
    "Class" TEXT,
    "Order" TEXT,
    "Family" TEXT,
    "Species" TEXT,
    "Weight" DOUBLE,
    "WeightUnits" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "Disinfectant" TEXT,
    "TideState" TEXT,
    "LifeStage" TEXT,
    "Gender" TEXT,
    "TissueType" TEXT,
    "SampleArea" DOUBLE,
    "AreaUnits" TEXT,
    "LowerSampleSize" DOUBLE,
    "UpperSampleSize" DOUBLE,
    "SizeUnits" TEXT,
    "LowerSampleWeight" DOUBLE,
    "UpperSampleWeight" DOUBLE,
    "Taxonomist" TEXT,
    "TaxonomicLevel" TEXT,
    "Info" TEXT
);
CREATE INDEX "TA_SampleBiological_USID" ON "TA_SampleBiological" ("USID");

CREATE TABLE "TA_SampleAir" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Type" TEXT,
    "Volume" DOUBLE,
    "VolumeUnits" TEXT,
    "FlowRate" DOUBLE,
    "FlowRateUnits" TEXT,
    "AmbientAir" TEXT,
    "SourceAir" TEXT,
    "AirQuality" TEXT
);
CREATE INDEX "TA_SampleAir_USID" ON "TA_SampleAir" ("USID");

CREATE TABLE "TA_SampleOther" (
    "ProjectID" TEXT,
    "USID" TEXT,
    "Pressure" DOUBLE,
    "PressureUnits" TEXT,
    "Temperature" DOUBLE,
    "TemperatureUnits" TEXT,
    "WindSpeed" DOUBLE,
    "WindSpeedUnits" TEXT,
    "Rainfall" DOUBLE,
    "RainfallUnits" TEXT,
    "Info" TEXT
);
CREATE INDEX "TA_SampleOther_USID" ON "TA_SampleOther" ("USID");

-- Lab analyses, keyed by LabSampleID.

CREATE TABLE "TA_Lab" (
    "ProjectID" TEXT,
    "LabID" INTEGER,
    "LabSampleID" TEXT,
    "SampleNumber" TEXT,
    "Matrix" TEXT,
    "USID" TEXT,
    "DateAnalysed" DOUBLE,
    "LabReferenceID" TEXT,
    "Parameters" TEXT,
    "RegID" INTEGER,
    "LimitID" INTEGER,
    "Sequence" TEXT,
    "Container" TEXT,
    "ContainerVolume" DOUBLE,
    "ContainerVolumeUnits" TEXT,
    "ArrivalTemperature" DOUBLE,
    "ArrivalTemperatureUnits" TEXT,
    "Preservative" TEXT,
    "COC" TEXT
);
CREATE INDEX "TA_Lab_LabSampleID" ON "TA_Lab" ("LabSampleID");

CREATE TABLE "TA_LabTracking" (
    "ProjectID" TEXT,
    "LabSampleID" TEXT,
    "DateShippedToLab" DOUBLE,
    "DateReceivedByLab" DOUBLE,
    "ShippingCompanyID" INTEGER,
    "ShippingTrackingID" TEXT,
    "DateAnalysisSent" DOUBLE,
    "DateAnalysisReceived" DOUBLE,
    "MethodSent" TEXT,
    "DateSampleStored" DOUBLE,
    "StorageLocation" TEXT,
    "StoragePeriodID" INTEGER,
    "Disposed" YESNO,
    "DateSampleDisposed" DOUBLE,
    "DisposalMethod" TEXT,
    "ExtractionDate" DOUBLE
);
CREATE INDEX "TA_LabTracking_LabSampleID" ON "TA_LabTracking" ("LabSampleID");

CREATE TABLE "TA_LabAccessRights" (
    "ProjectID" TEXT,
    "LabSampleID" TEXT,
    "Restricted" YESNO,
    "InheritFromSample" YESNO,
    "RestrictionType" TEXT,
    "RestrictionLevel" TEXT
);
CREATE INDEX "TA_LabAccessRights_LabSampleID" ON "TA_LabAccessRights" ("LabSampleID");

CREATE TABLE "TA_LabAccessPersonnel" (
    "ProjectID" TEXT,
    "LabSampleID" TEXT,
    "ID" INTEGER,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_LabAccessPersonnel_LabSampleID" ON "TA_LabAccessPersonnel" ("LabSampleID");
