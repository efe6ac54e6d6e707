-- Main database: the PersonnelIDs of people removed from the personnel list.
-- An ID once given is never given to another person: records restricted to a
-- removed person must not pass to whoever comes next.
CREATE TABLE "RetiredPersonnelIDs" (
    "PersonnelID" INTEGER
);
