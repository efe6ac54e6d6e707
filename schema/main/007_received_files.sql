-- What the polls fetched from the office's FTP folders and mailbox and what
-- became of it: a file imported is written here in its import's own
-- transaction, a file whose content was refused once it was refused. Where
-- it came from (kind, account, folder, the FTP name or the mail's unique ID),
-- what the server told of it (size and time, "Stamp") and its content's
-- checksum decide at each poll whether a file still on its server is the one
-- imported. Gone is set once its server no longer holds it.
CREATE TABLE "ReceivedFiles" (
    "ReceivedFileID" INTEGER PRIMARY KEY,
    "Kind" TEXT NOT NULL CHECK ("Kind" IN ('ftp', 'mail')),
    "Server" TEXT NOT NULL,
    "Folder" TEXT NOT NULL DEFAULT '',
    "Name" TEXT NOT NULL,
    "Size" INTEGER NOT NULL DEFAULT 0,
    "Stamp" TEXT NOT NULL DEFAULT '',
    "Sha256" TEXT NOT NULL DEFAULT '',
    "Outcome" TEXT NOT NULL CHECK ("Outcome" IN ('imported', 'refused')),
    "Gone" INTEGER NOT NULL DEFAULT 0,
    "Recorded" TEXT NOT NULL
);
CREATE INDEX "ReceivedFilesBySource" ON "ReceivedFiles" ("Kind", "Server", "Folder", "Name", "Gone");
