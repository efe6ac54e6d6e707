-- Main database: the scheduled tasks of every project. TA_Schedule and
-- TA_ScheduleStations are written by the program; the other tables come only
-- from schedule files sent by the office.
-- Free text is declared TEXT, never MEMO: SQLite gives MEMO numeric affinity,
-- which would turn a text such as "00123" into the number 123.

CREATE TABLE "TA_Schedule" (
    "Task" LONG,
    "ProjectID" TEXT,
    "TaskName" TEXT,
    "Description" TEXT,
    "Status" TEXT,
    "PermitRequired" YESNO,
    "ScheduleID" LONG,
    "Reoccurring" YESNO,
    "Reoccurrence" TEXT,
    "AllDayEvent" YESNO,
    "StartDate" DATETIME,
    "Priority" TEXT,
    "Methodology" TEXT,
    "Variances" TEXT,
    "MediaType" TEXT,
    "SubMediaType" TEXT,
    "CaptureMethod" TEXT,
    "LabName" TEXT,
    "LabID" LONG
);
CREATE INDEX "TA_Schedule_ScheduleID" ON "TA_Schedule" ("ScheduleID");

CREATE TABLE "TA_SchedulePersonnel" (
    "ScheduleID" LONG,
    "ID" LONG,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_SchedulePersonnel_ScheduleID" ON "TA_SchedulePersonnel" ("ScheduleID");

CREATE TABLE "TA_ScheduleStations" (
    "ProjectID" TEXT,
    "ScheduleID" LONG,
    "Type" LONG,
    "ID" TEXT,
    "StationName" TEXT,
    "XCoord" DOUBLE,
    "YCoord" DOUBLE,
    "Media" TEXT,
    "DateCollected" DATETIME
);
CREATE INDEX "TA_ScheduleStations_ScheduleID" ON "TA_ScheduleStations" ("ScheduleID");

CREATE TABLE "TA_ScheduleParameters" (
    "ScheduleID" LONG,
    "Parameter" TEXT,
    "Sequence" TEXT,
    "Container" TEXT,
    "ContainerVolume" DOUBLE,
    "ContainerVolumeUnits" TEXT,
    "Preservative" TEXT
);
CREATE INDEX "TA_ScheduleParameters_ScheduleID" ON "TA_ScheduleParameters" ("ScheduleID");

CREATE TABLE "TA_ScheduleEquipment" (
    "ScheduleID" LONG,
    "Equipment" TEXT,
    "Quantity" LONG
);
CREATE INDEX "TA_ScheduleEquipment_ScheduleID" ON "TA_ScheduleEquipment" ("ScheduleID");

CREATE TABLE "TA_ScheduleNotification" (
    "ScheduleID" LONG,
    "NotificationID" LONG,
    "Type" TEXT,
    "Event" TEXT,
    "Timing" TEXT,
    "Personnel" TEXT
);
CREATE INDEX "TA_ScheduleNotification_ScheduleID" ON "TA_ScheduleNotification" ("ScheduleID");

CREATE TABLE "TA_ScheduleAccessRights" (
    "ScheduleID" LONG,
    "Restricted" YESNO,
    "RestrictionType" TEXT,
    "RestrictionLevel" TEXT
);
CREATE INDEX "TA_ScheduleAccessRights_ScheduleID" ON "TA_ScheduleAccessRights" ("ScheduleID");

CREATE TABLE "TA_ScheduleAccessPersonnel" (
    "ScheduleID" LONG,
    "ID" LONG,
    "FirstName" TEXT,
    "LastName" TEXT
);
CREATE INDEX "TA_ScheduleAccessPersonnel_ScheduleID" ON "TA_ScheduleAccessPersonnel" ("ScheduleID");
