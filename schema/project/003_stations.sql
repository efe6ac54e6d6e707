-- Project database: sampling stations, the project's attributes and its
-- borings and wells.
-- Free text is declared TEXT, never MEMO: SQLite gives MEMO numeric affinity,
-- which would turn a text such as "00123" into the number 123.

CREATE TABLE "TA_Station" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "PermitRequired" YESNO,
    "AllDayEvent" YESNO,
    "SampleDate" DATETIME,
    "Methodology" TEXT,
    "Variances" TEXT,
    "MediaType" TEXT,
    "SubMediaType" TEXT,
    "XCoord" DOUBLE,
    "YCoord" DOUBLE,
    "Name" TEXT,
    "UWID" TEXT,
    "BoreholeName" TEXT,
    "CaptureMethod" TEXT,
    "LabName" TEXT,
    "LabID" LONG,
    "Description" TEXT,
    "Type" TEXT,
    "Purpose" TEXT,
    "WithinBoundary" YESNO,
    "Elevation" DOUBLE,
    "ElevUnits" TEXT,
    "AltXCoord" DOUBLE,
    "AltYCoord" DOUBLE,
    "AltCoordType" TEXT,
    "DateCreated" DATETIME,
    "ContractorID" LONG,
    "SurveyMethod" TEXT,
    "DataSource" TEXT,
    "HorzAccuracy" DOUBLE,
    "HorzAccuracyUnits" TEXT,
    "HorzDatum" TEXT,
    "SourceScale" TEXT,
    "ReferencePoint" TEXT,
    "ElevMethod" TEXT,
    "ElevDatum" TEXT,
    "Construction" TEXT,
    "Decommissioning" TEXT,
    "DateUploaded" DATETIME,
    "Uploaded" YESNO
);
CREATE INDEX "TA_Station_StationID" ON "TA_Station" ("StationID");

CREATE TABLE "TA_StationPersonnel" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "ID" LONG,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_StationPersonnel_StationID" ON "TA_StationPersonnel" ("StationID");

CREATE TABLE "TA_StationParameters" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "Parameter" TEXT,
    "Sequence" TEXT,
    "Container" TEXT,
    "ContainerVolume" DOUBLE,
    "ContainerVolumeUnits" TEXT,
    "Preservative" TEXT
);
CREATE INDEX "TA_StationParameters_StationID" ON "TA_StationParameters" ("StationID");

CREATE TABLE "TA_StationEquipment" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "Equipment" TEXT,
    "Quantity" LONG
);
CREATE INDEX "TA_StationEquipment_StationID" ON "TA_StationEquipment" ("StationID");

CREATE TABLE "TA_StationUSIDs" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "USID" TEXT
);
CREATE INDEX "TA_StationUSIDs_StationID" ON "TA_StationUSIDs" ("StationID");

CREATE TABLE "TA_StationScheduleIDs" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "ScheduleID" LONG
);
CREATE INDEX "TA_StationScheduleIDs_StationID" ON "TA_StationScheduleIDs" ("StationID");

CREATE TABLE "TA_StationAccessRights" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "Restricted" YESNO,
    "RestrictionType" TEXT,
    "RestrictionLevel" TEXT
);
CREATE INDEX "TA_StationAccessRights_StationID" ON "TA_StationAccessRights" ("StationID");

CREATE TABLE "TA_StationAccessPersonnel" (
    "ProjectID" TEXT,
    "StationID" TEXT,
    "ID" LONG,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_StationAccessPersonnel_StationID" ON "TA_StationAccessPersonnel" ("StationID");

-- One row per project, written when the project is created.
CREATE TABLE "PRJ_Attributes" (
    "ProjectID" TEXT,
    "ProjectName" TEXT,
    "LocalUnits" INTEGER,
    "LocalXMin" DOUBLE,
    "LocalXMax" DOUBLE,
    "LocalYMin" DOUBLE,
    "LocalYMax" DOUBLE,
    "MapUnits" INTEGER,
    "MapXMin" DOUBLE,
    "MapXMax" DOUBLE,
    "MapYMin" DOUBLE,
    "MapYMax" DOUBLE,
    "ClientID" TEXT,
    "Client" TEXT,
    "Status" TEXT,
    "DateCreated" DATETIME,
    "DateModified" DATETIME,
    "ProjectTemplate" TEXT,
    "MapTemplate" TEXT,
    "SectionTemplate" TEXT,
    "ViewTemplate" TEXT,
    "BoreholeTemplate" TEXT,
    "Address" TEXT,
    "City" TEXT,
    "State_Province" TEXT,
    "Country" TEXT,
    "Postal_Code" TEXT,
    "ParentNode1" TEXT,
    "ParentNode2" TEXT
);
CREATE INDEX "PRJ_Attributes_ProjectID" ON "PRJ_Attributes" ("ProjectID");

-- Borings and wells; read only by this program.
CREATE TABLE "Log_Borehole" (
    "BoreholeID" TEXT,
    "BoreholeName" TEXT,
    "StartDepth" DOUBLE,
    "Depth" DOUBLE,
    "DepthUnits" INTEGER,
    "Elevation" DOUBLE,
    "ElevUnits" INTEGER,
    "MapXCoord" DOUBLE,
    "MapYCoord" DOUBLE,
    "XCoord" DOUBLE,
    "YCoord" DOUBLE,
    "WellSymbol" INTEGER,
    "WellStatus" TEXT
);
CREATE INDEX "Log_Borehole_BoreholeID" ON "Log_Borehole" ("BoreholeID");
