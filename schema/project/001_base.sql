-- Project database. The tables come with the scripts that follow; this one
-- marks the file as a project database.
CREATE TABLE "DB_Info" ("Kind" TEXT, "Created" DATETIME);
INSERT INTO "DB_Info" ("Kind", "Created") VALUES ('project', julianday('now') - 2415018.5);
