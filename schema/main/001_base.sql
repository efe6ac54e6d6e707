-- Main database: the list of projects.
CREATE TABLE "Projects" (
    "ProjectID" TEXT,
    "ProjectName" TEXT,
    "Password" TEXT,
    "ClientID" TEXT,
    "Client" TEXT,
    "Status" TEXT,
    "Address" TEXT,
    "City" TEXT,
    "State_Province" TEXT,
    "Country" TEXT,
    "Postal_Code" TEXT,
    "MinX" DOUBLE,
    "MaxX" DOUBLE,
    "MinY" DOUBLE,
    "MaxY" DOUBLE,
    "LocalMinX" DOUBLE,
    "LocalMaxX" DOUBLE,
    "LocalMinY" DOUBLE,
    "LocalMaxY" DOUBLE,
    "DateCreated" DATETIME,
    "DateModified" DATETIME,
    "LocalUnits" INTEGER,
    "MapUnits" INTEGER
);
CREATE INDEX "Projects_ProjectID" ON "Projects" ("ProjectID");
