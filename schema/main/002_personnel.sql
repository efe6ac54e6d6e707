-- Main database: the personnel list. Password holds a salted hash.
CREATE TABLE "LKP_Personnel" (
    "PersonnelID" INTEGER,
    "Username" TEXT,
    "Password" TEXT,
    "Type" INTEGER,
    "FirstName" TEXT,
    "LastName" TEXT,
    "Department" TEXT,
    "Title" TEXT,
    "Email" TEXT,
    "PhoneNumber" TEXT,
    "CellNumber" TEXT,
    "CountryCode" TEXT,
    "Office" TEXT,
    "Notes" TEXT,
    "Accreditation" TEXT
);
CREATE INDEX "LKP_Personnel_PersonnelID" ON "LKP_Personnel" ("PersonnelID");
