-- The checksum of the whole of what a server held of a received file: for a
-- mail, its full text as the mailbox gave it ("Whole"), so that a mail is the
-- one on record only while its text is, whatever unique ID the mailbox gives
-- it now. "Sha256" stays the checksum of the file the mail carried. Rows of
-- earlier versions know no full text (''), and are matched as they were.
ALTER TABLE "ReceivedFiles" ADD COLUMN "Whole" TEXT NOT NULL DEFAULT '';
CREATE INDEX "ReceivedFilesByWhole" ON "ReceivedFiles" ("Kind", "User", "Whole");
-- The FTP servers that were found not to rename files, by account as the
-- record of imports keeps it, so that this is told once, not at every start.
CREATE TABLE "FtpServersWithoutRename" (
    "User" TEXT NOT NULL,
    "Host" TEXT NOT NULL,
    "Port" INTEGER NOT NULL DEFAULT 0,
    "Address" TEXT NOT NULL DEFAULT '',
    "Recorded" TEXT NOT NULL
);
