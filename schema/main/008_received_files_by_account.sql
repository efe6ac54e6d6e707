-- The record of imports kept by account, as the server knows it: the user,
-- the host in lower case, the port, and the address the server answered at,
-- so that one server under another spelling of its name is one server. A
-- row of an earlier version ("user@host" in one column) keeps its user and
-- host, in lower case, and agrees with any port (0).
--
-- Besides: the name an FTP file was renamed to when the poll claimed it
-- ("Claim"); outcomes for a file claimed and not yet imported, for an import
-- an earlier version left unconfirmed ("pending"), and for a mail that is not
-- for this installation ("ignored"); a refused file's copy in Failed
-- ("Kept"), so that a start needs nothing from that folder; a mail's subject.
CREATE TABLE "ReceivedFilesByAccount" (
    "ReceivedFileID" INTEGER PRIMARY KEY,
    "Kind" TEXT NOT NULL CHECK ("Kind" IN ('ftp', 'mail')),
    "User" TEXT NOT NULL,
    "Host" TEXT NOT NULL,
    "Port" INTEGER NOT NULL DEFAULT 0,
    "Address" TEXT NOT NULL DEFAULT '',
    "Folder" TEXT NOT NULL DEFAULT '',
    "Name" TEXT NOT NULL,
    "Claim" TEXT NOT NULL DEFAULT '',
    "Size" INTEGER NOT NULL DEFAULT 0,
    "Stamp" TEXT NOT NULL DEFAULT '',
    "Sha256" TEXT NOT NULL DEFAULT '',
    "Outcome" TEXT NOT NULL CHECK ("Outcome" IN ('imported', 'refused', 'claimed', 'pending', 'ignored')),
    "Kept" TEXT NOT NULL DEFAULT '',
    "Subject" TEXT NOT NULL DEFAULT '',
    "Gone" INTEGER NOT NULL DEFAULT 0,
    "Recorded" TEXT NOT NULL
);
-- "user@host": the user is what stands before the last "@" (rtrim with every
-- other character of the text leaves the text up to that "@").
INSERT INTO "ReceivedFilesByAccount" ("ReceivedFileID", "Kind", "User", "Host", "Port", "Address", "Folder", "Name",
                                      "Size", "Stamp", "Sha256", "Outcome", "Gone", "Recorded")
SELECT "ReceivedFileID", "Kind",
       CASE WHEN instr("Server", '@') > 0
            THEN substr(rtrim("Server", replace("Server", '@', '')), 1,
                        length(rtrim("Server", replace("Server", '@', ''))) - 1)
            ELSE '' END,
       rtrim(lower(CASE WHEN instr("Server", '@') > 0
                        THEN substr("Server", length(rtrim("Server", replace("Server", '@', ''))) + 1)
                        ELSE "Server" END), '.'),
       0, '', "Folder", "Name", "Size", "Stamp", "Sha256", "Outcome", "Gone", "Recorded"
FROM "ReceivedFiles";
DROP TABLE "ReceivedFiles";
ALTER TABLE "ReceivedFilesByAccount" RENAME TO "ReceivedFiles";
CREATE INDEX "ReceivedFilesByPlace" ON "ReceivedFiles" ("Kind", "User", "Folder", "Gone");
CREATE INDEX "ReceivedFilesByContent" ON "ReceivedFiles" ("Sha256", "Outcome");
