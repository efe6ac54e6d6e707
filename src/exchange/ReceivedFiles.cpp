/*
 * Keeps the main database's record of fetched files (ReceivedFiles) and of FTP servers that do not
 * rename (FtpServersWithoutRename). It writes rows, finds them by account and folder, marks them
 * gone, moves claims and records refused copies. Accounts are matched the same way twice: in C++
 * by ReceivedAccount::holds and in SQL by kOfAccount, both over hosts and addresses that
 * ReceivedAccount::of has put into one spelling. The SQL fragments share numbered parameters: ?1
 * to ?6 come from accountValues, and each query appends its own from ?7 on. takeOldJournal reads
 * an earlier journal and its rewrites, merges their entries by file and content, writes them in
 * one transaction, then renames the files aside.
 */
#include "exchange/ReceivedFiles.h"

#include "exchange/IncomingJournal.h"
#include "platform/db/Db.h"
#include "platform/fs/KeptFiles.h"
#include "platform/net/Transfer.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <map>

#include <arpa/inet.h>

namespace tavo {

namespace {

// An address as one text whatever its spelling: IPv6 in its shortest form,
// an IPv4 address mapped into IPv6 as IPv4, and every loopback address (this
// machine, by any family) as 127.0.0.1. Anything else (a name) as it is.
QString canonicalAddress(const QString& text)
{
    // Characters outside Latin-1 become '?', so such a name never parses as an address and is
    // returned as given.
    const QByteArray t = text.toLatin1();
    in_addr v4{};
    in6_addr v6{};
    char out[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, t.constData(), &v4) == 1) {
        if ((ntohl(v4.s_addr) >> 24) == 127) return QStringLiteral("127.0.0.1");
        // Printed back through inet_ntop so that one address always gives one text; if printing
        // fails, the input stays.
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? QString::fromLatin1(out) : text;
    }
    // Neither family parses, as with a host name: the text comes back unchanged, and an empty text
    // stays empty.
    if (inet_pton(AF_INET6, t.constData(), &v6) != 1) return text;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return QStringLiteral("127.0.0.1");
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4.s_addr, v6.s6_addr + 12, 4);
        return canonicalAddress(QString::fromLatin1(inet_ntop(AF_INET, &v4, out, sizeof out)));
    }
    // The shortest form: 2001:db8:0:0::1 gives 2001:db8::1.
    return inet_ntop(AF_INET6, &v6, out, sizeof out) ? QString::fromLatin1(out) : text;
}

}  // namespace

// The steps run in order: trim and lower case, drop final dots, strip brackets, then map localhost
// or canonicalise. "Example.COM." gives "example.com" and "[::1]" gives 127.0.0.1. The user is
// kept exactly as given.
ReceivedAccount ReceivedAccount::of(const QString& user, const QString& host, int port, const QString& address)
{
    ReceivedAccount a;
    a.user = user;
    a.host = host.trimmed().toLower();
    while (a.host.endsWith('.')) a.host.chop(1);
    // An address in brackets (IPv6) is the address itself.
    if (a.host.startsWith('[') && a.host.endsWith(']')) a.host = a.host.mid(1, a.host.size() - 2);
    // The machine itself by its name is its loopback address.
    a.host = a.host == "localhost" ? QStringLiteral("127.0.0.1") : canonicalAddress(a.host);
    a.port = port;
    // The address gets the same spelling as the host, so holds can compare one against the other
    // across fields.
    a.address = canonicalAddress(address);
    return a;
}

// The user must match exactly, case included. A port of 0 on either side agrees with any port.
// Then it is enough that host matches host, address matches address, or one side's address matches
// the other's host.
bool ReceivedAccount::holds(const ReceivedAccount& recorded) const
{
    if (recorded.user != user) return false;
    // Example: a recorded port 0 from an earlier version passes against port 21.
    if (recorded.port != 0 && port != 0 && recorded.port != port) return false;
    return recorded.host == host || (!address.isEmpty() && recorded.address == address) ||
           (!address.isEmpty() && recorded.host == address) || (!recorded.address.isEmpty() && recorded.address == host);
}

QString ReceivedAccount::text() const
{
    // A port of 0, as in rows of earlier versions, gives only "user@host".
    return port > 0 ? user + "@" + net::hostPortText(host, port) : user + "@" + host;
}

namespace {

// Every kind but Mail is written as "ftp"; rowOf reads these two texts back.
QString kindText(ReceivedFile::Kind k) { return k == ReceivedFile::Kind::Mail ? "mail" : "ftp"; }

QString outcomeText(ReceivedFile::Outcome o)
{
    switch (o) {
    case ReceivedFile::Outcome::Imported: return "imported";
    case ReceivedFile::Outcome::Refused: return "refused";
    case ReceivedFile::Outcome::Claimed: return "claimed";
    case ReceivedFile::Outcome::Pending: return "pending";
    case ReceivedFile::Outcome::Ignored: return "ignored";
    }
    // Reached only for a value outside the enumerators.
    return "imported";
}

ReceivedFile::Outcome outcomeOf(const QString& text)
{
    // Imported is not in the list: "imported" and any unknown text both read as Imported.
    for (const auto o : {ReceivedFile::Outcome::Refused, ReceivedFile::Outcome::Claimed,
                         ReceivedFile::Outcome::Pending, ReceivedFile::Outcome::Ignored})
        if (text == outcomeText(o)) return o;
    return ReceivedFile::Outcome::Imported;
}

// This order is the column order that rowOf reads by index 0 to 14, and that recordReceived fills.
const char* const kColumns = "\"Kind\", \"User\", \"Host\", \"Port\", \"Address\", \"Folder\", \"Name\", \"Claim\", "
                             "\"Size\", \"Stamp\", \"Sha256\", \"Outcome\", \"Kept\", \"Subject\", \"Whole\"";

// Expects a statement that selected kColumns, in that order.
ReceivedFile rowOf(db::Statement& st)
{
    ReceivedFile f;
    f.kind = st.text(0) == "mail" ? ReceivedFile::Kind::Mail : ReceivedFile::Kind::Ftp;
    f.account.user = st.text(1);
    f.account.host = st.text(2);
    f.account.port = int(st.int64(3));
    f.account.address = st.text(4);
    f.folder = st.text(5);
    f.name = st.text(6);
    f.claim = st.text(7);
    f.size = st.int64(8);
    f.stamp = st.text(9);
    f.sha256 = st.text(10);
    f.outcome = outcomeOf(st.text(11));
    f.kept = st.text(12);
    f.subject = st.text(13);
    f.whole = st.text(14);
    return f;
}

// The rows of one account's folder, as SQL: the account's user and folder,
// any port or its own, and its host or its address (see ReceivedAccount::holds).
const char* const kOfAccount = "\"Kind\" = ?1 AND \"User\" = ?2 AND \"Folder\" = ?3 AND (\"Port\" = 0 OR ?4 = 0 OR "
                               "\"Port\" = ?4) AND (\"Host\" = ?5 OR (?6 <> '' AND (\"Address\" = ?6 OR \"Host\" = "
                               "?6)) OR (\"Address\" <> '' AND \"Address\" = ?5))";

std::vector<db::Value> accountValues(const ReceivedFile& f)
{
    // The order must match ?1 to ?6 of kOfAccount: kind, user, folder, port, host, address.
    return {kindText(f.kind), f.account.user, f.folder, std::int64_t(f.account.port), f.account.host,
            f.account.address};
}

// The rows at the place of file: its claim, or its unclaimed name.
QString atPlace(const ReceivedFile& f) { return f.claim.isEmpty() ? "\"Name\" = ?7 AND \"Claim\" = ''" : "\"Claim\" = ?7"; }

}  // namespace

void recordReceived(db::Connection& mainDatabase, const ReceivedFile& f)
{
    db::Transaction tx(mainDatabase);
    // Whole, the last of kColumns, takes ?16 because the value list appends it after the time
    // (?15) that goes to Recorded. A new row always starts with Gone 0.
    mainDatabase.execute(QString("INSERT INTO \"ReceivedFiles\" (%1, \"Gone\", \"Recorded\") "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?16, 0, ?15)")
                             .arg(kColumns),
                         {kindText(f.kind), f.account.user, f.account.host, std::int64_t(f.account.port),
                          f.account.address, f.folder, f.name, f.claim, std::int64_t(f.size), f.stamp, f.sha256,
                          outcomeText(f.outcome), f.kept, f.subject,
                          QDateTime::currentDateTimeUtc().toString(Qt::ISODate), f.whole});
    tx.commit();
}

bool recordWithoutRename(db::Connection& mainDatabase, const ReceivedAccount& account)
{
    db::Transaction tx(mainDatabase);
    // Selects by user only; host, port and address are then matched by holds, so another spelling
    // of the same server counts as on record.
    db::Statement st = mainDatabase.prepare("SELECT \"User\", \"Host\", \"Port\", \"Address\" FROM "
                                            "\"FtpServersWithoutRename\" WHERE \"User\" = ?1");
    st.bind(1, account.user);
    while (st.step()) {
        ReceivedAccount known;
        known.user = st.text(0);
        known.host = st.text(1);
        known.port = int(st.int64(2));
        known.address = st.text(3);
        // Returns before inserting, without commit.
        if (account.holds(known)) return false;
    }
    mainDatabase.execute("INSERT INTO \"FtpServersWithoutRename\" (\"User\", \"Host\", \"Port\", \"Address\", "
                         "\"Recorded\") VALUES (?1, ?2, ?3, ?4, ?5)",
                         {account.user, account.host, std::int64_t(account.port), account.address,
                          QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    tx.commit();
    return true;
}

RecordWithImport recordWithImport(const ReceivedFile& file)
{
    RecordWithImport r;
    // Each lambda holds its own copy of file, so the caller's object need not outlive it.
    r.write = [file](db::Connection& main) { recordReceived(main, file); };
    r.undo = [file](db::Connection& main) {
        std::vector<db::Value> values = accountValues(file);
        values.push_back(file.place());
        values.push_back(file.sha256);
        // Deletes only the newest row at the file's place with that content that is imported and
        // not gone. Earlier imports of the same file stay on record.
        main.execute(QString("DELETE FROM \"ReceivedFiles\" WHERE \"ReceivedFileID\" = (SELECT max(\"ReceivedFileID\") "
                             "FROM \"ReceivedFiles\" WHERE %1 AND %2 AND \"Sha256\" = ?8 AND \"Outcome\" = "
                             "'imported' AND \"Gone\" = 0)")
                         .arg(kOfAccount, atPlace(file)),
                     values);
    };
    return r;
}

std::vector<ReceivedFile> receivedStillThere(db::Connection& mainDatabase, const ReceivedFile& where)
{
    std::vector<ReceivedFile> out;
    // Ordered by ReceivedFileID, so the oldest row comes first.
    db::Statement st = mainDatabase.prepare(
        QString("SELECT %1 FROM \"ReceivedFiles\" WHERE %2 AND \"Gone\" = 0 ORDER BY \"ReceivedFileID\"")
            .arg(kColumns, kOfAccount));
    st.bindAll(accountValues(where));
    while (st.step()) out.push_back(rowOf(st));
    return out;
}

std::vector<ReceivedFile> receivedOfWhole(db::Connection& mainDatabase, const ReceivedFile& where)
{
    std::vector<ReceivedFile> out;
    // Without this return, an empty whole would match every FTP row and every mail row of earlier
    // versions, since all of them hold an empty Whole.
    if (where.whole.isEmpty()) return out;
    db::Statement st = mainDatabase.prepare(
        QString("SELECT %1 FROM \"ReceivedFiles\" WHERE %2 AND \"Whole\" = ?7 ORDER BY \"ReceivedFileID\"")
            .arg(kColumns, kOfAccount));
    std::vector<db::Value> values = accountValues(where);
    values.push_back(where.whole);
    st.bindAll(values);
    while (st.step()) out.push_back(rowOf(st));
    return out;
}

void markReceivedGone(db::Connection& mainDatabase, const ReceivedFile& file)
{
    db::Transaction tx(mainDatabase);
    std::vector<db::Value> values = accountValues(file);
    values.push_back(file.place());
    // Marks every row at that place that is not yet gone, not only the newest.
    mainDatabase.execute(
        QString("UPDATE \"ReceivedFiles\" SET \"Gone\" = 1 WHERE %1 AND %2 AND \"Gone\" = 0").arg(kOfAccount, atPlace(file)),
        values);
    tx.commit();
}

void claimReceived(db::Connection& mainDatabase, const ReceivedFile& file)
{
    db::Transaction tx(mainDatabase);
    std::vector<db::Value> values = accountValues(file);
    values.push_back(file.name);
    values.push_back(file.claim);
    // Existing unclaimed rows of the name take the claim first; then the Claimed row is added.
    // Both steps sit in this one transaction, which recordReceived joins.
    mainDatabase.execute(QString("UPDATE \"ReceivedFiles\" SET \"Claim\" = ?8 WHERE %1 AND \"Name\" = ?7 AND "
                                 "\"Claim\" = '' AND \"Gone\" = 0")
                             .arg(kOfAccount),
                         values);
    ReceivedFile claimed = file;
    claimed.outcome = ReceivedFile::Outcome::Claimed;
    recordReceived(mainDatabase, claimed);
    tx.commit();
}

void unclaimReceived(db::Connection& mainDatabase, const ReceivedFile& file)
{
    db::Transaction tx(mainDatabase);
    std::vector<db::Value> values = accountValues(file);
    values.push_back(file.claim);
    // The Claimed row is set gone, not deleted. Because this runs first, the next statement (Gone
    // = 0) leaves that row's claim in place.
    mainDatabase.execute(QString("UPDATE \"ReceivedFiles\" SET \"Gone\" = 1 WHERE %1 AND \"Claim\" = ?7 AND "
                                 "\"Outcome\" = 'claimed'")
                             .arg(kOfAccount),
                         values);
    // The remaining live rows with the claim go back to the unclaimed name.
    mainDatabase.execute(
        QString("UPDATE \"ReceivedFiles\" SET \"Claim\" = '' WHERE %1 AND \"Claim\" = ?7 AND \"Gone\" = 0").arg(kOfAccount),
        values);
    tx.commit();
}

std::optional<QString> refusedCopy(db::Connection& mainDatabase, const QString& sha256)
{
    // An empty checksum returns nothing, without a query.
    if (sha256.isEmpty()) return std::nullopt;
    // "Kept" = '' is false (0) for rows with a copy, so those sort first, then the newest. A
    // refused row without a copy gives an empty string, not nothing.
    db::Statement st = mainDatabase.prepare("SELECT \"Kept\" FROM \"ReceivedFiles\" WHERE \"Sha256\" = ?1 AND "
                                            "\"Outcome\" = 'refused' ORDER BY \"Kept\" = '', \"ReceivedFileID\" DESC "
                                            "LIMIT 1");
    st.bind(1, sha256);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

void recordRefusedCopy(db::Connection& mainDatabase, const QString& sha256, const QString& kept)
{
    db::Transaction tx(mainDatabase);
    // Sets the copy on every refused row of that content.
    mainDatabase.execute("UPDATE \"ReceivedFiles\" SET \"Kept\" = ?2 WHERE \"Sha256\" = ?1 AND \"Outcome\" = "
                         "'refused'",
                         {sha256, kept});
    tx.commit();
}

namespace {

// The rewrites of the journal that an earlier version left beside it, cut
// short by a kill before they took its name: ".<journal>.<six letters>.new".
std::vector<KeptEntry> journalRewrites(const KeptFolder& store, const QString& journal)
{
    std::vector<KeptEntry> out;
    const QString prefix = "." + journal + ".";
    for (const KeptEntry& e : store.files())
        if (e.name.startsWith(prefix) && e.name.endsWith(".new") && e.name.size() == prefix.size() + 6 + 4) out.push_back(e);
    return out;
}

ReceivedFile rowOfEntry(const ImportedFile& e)
{
    ReceivedFile f;
    f.kind = e.kind == ImportedFile::Kind::Mail ? ReceivedFile::Kind::Mail : ReceivedFile::Kind::Ftp;
    // Kept as "user@host": the user is what stands before the last "@".
    const qsizetype at = e.server.lastIndexOf('@');
    // Without '@', at is -1, so the user is empty and mid(0) takes the whole text as host. Port 0
    // and no address, which holds lets match any port.
    f.account = ReceivedAccount::of(at < 0 ? QString() : e.server.left(at), e.server.mid(at + 1), 0);
    f.folder = e.folder;
    f.name = e.name;
    f.size = e.size;
    // A mail's stamp was never its size in the mailbox.
    f.stamp = f.kind == ReceivedFile::Kind::Ftp ? e.stamp : QString();
    f.sha256 = e.sha256;
    // A failed entry counts as refused even when it is also pending.
    f.outcome = e.failed    ? ReceivedFile::Outcome::Refused
                : e.pending ? ReceivedFile::Outcome::Pending
                            : ReceivedFile::Outcome::Imported;
    return f;
}

}  // namespace

OldJournal takeOldJournal(db::Connection& mainDatabase, const QString& journalPath)
{
    OldJournal out;
    const QFileInfo info(journalPath);
    const KeptFolder store = KeptFolder::at(info.absolutePath(), false);
    // A folder that cannot be opened gives an empty result, with nothing told.
    if (!store) return out;
    // Only the program's own plain files are read; a link, a folder or
    // anything else in their place is none of its business.
    std::vector<JournalRead> reads;
    bool journal = false;
    if (store.entry(info.fileName())) {
        const JournalRead j = IncomingJournal(journalPath).read();
        // A damaged read still counts as the journal and is taken; only a missing file or
        // something other than a file is skipped.
        journal = j.state != JournalRead::State::NotAFile && j.state != JournalRead::State::Missing;
        if (journal) reads.push_back(j);
    }
    // A rewrite is taken only when it holds entries of a record of imports:
    // a file of that name that holds none is left alone, whoever made it.
    std::vector<KeptEntry> rewrites;
    QStringList leftAlone;
    for (const KeptEntry& e : journalRewrites(store, info.fileName())) {
        JournalRead r = IncomingJournal(store.filePath(e.name)).read();
        if (r.entries.empty()) {
            leftAlone << store.filePath(e.name);
            continue;
        }
        reads.push_back(std::move(r));
        rewrites.push_back(e);
    }
    if (!journal && rewrites.empty()) return out;
    // One row per file and content, the surest word winning: a rewrite holds
    // a later state than the journal, so an import it confirms counts as
    // confirmed, whichever of them still names it pending.
    std::map<QString, ReceivedFile> rows;
    // Imported ranks 2, Refused 1, the rest 0. On a tie the entry read first stays, and the
    // journal is read before its rewrites.
    const auto rank = [](ReceivedFile::Outcome o) {
        return o == ReceivedFile::Outcome::Imported ? 2 : o == ReceivedFile::Outcome::Refused ? 1 : 0;
    };
    for (const JournalRead& j : reads)
        for (const ImportedFile& e : j.entries) {
            const ReceivedFile f = rowOfEntry(e);
            // The key uses the server text as written, not the canonical account.
            const QString key = kindText(f.kind) + "\n" + e.server + "\n" + f.folder + "\n" + f.name + "\n" + f.sha256;
            const auto it = rows.find(key);
            // Example: the journal names a file pending and a rewrite names it imported; the
            // imported entry replaces it.
            if (it == rows.end() || rank(f.outcome) > rank(it->second.outcome)) rows[key] = f;
        }
    {
        db::Transaction tx(mainDatabase);
        // The rows are written in key order, not journal order. A failure throws before any file
        // is renamed.
        for (const auto& [key, f] : rows) {
            recordReceived(mainDatabase, f);
            out.entries.push_back(f);
        }
        tx.commit();
    }
    // Counts the rows written, with a note on how many are pending.
    const auto counted = [&] {
        int pending = 0;
        for (const ReceivedFile& f : out.entries) pending += f.outcome == ReceivedFile::Outcome::Pending;
        QString text = QString("%1 entries").arg(out.entries.size());
        if (pending)
            text += QString(", %1 of them left pending by that version: each counts as imported where the database "
                            "holds what its file brought")
                        .arg(pending);
        return text;
    };
    // Set aside once their entries are in the database: a run killed before
    // the rename takes them again, which changes what the polls decide in
    // nothing (the same file on record twice).
    QString problem;
    if (journal) {
        // The journal, when present, was pushed first, so front() is its read.
        const JournalRead& j = reads.front();
        const QString aside = info.fileName() + ".taken";
        // replace puts the journal under its new name; on failure problem holds the reason and the
        // file stays.
        if (!store.replace(info.fileName(), aside, &problem)) {
            out.told << QString("The earlier record of imports %1 was read into the database (%2) but cannot be set "
                                "aside: %3")
                            .arg(journalPath, counted(), problem);
        } else {
            QString line = QString("The earlier record of imports %1 was read into the database (%2) and is kept as %3.")
                               .arg(journalPath, counted(), store.filePath(aside));
            if (j.state == JournalRead::State::Damaged)
                line += " It was not whole: " + j.problem + " What could be read of it was taken.";
            out.told << line;
        }
        // Told with the journal, once: a name of that form alone makes no
        // file the program's.
        if (!leftAlone.isEmpty())
            out.told << QString("%1 beside it %2 no entry of a record of imports that can be read, and %3 left where "
                                "%4.")
                            .arg(leftAlone.join(", "), leftAlone.size() == 1 ? "holds" : "hold",
                                 leftAlone.size() == 1 ? "is" : "are", leftAlone.size() == 1 ? "it is" : "they are");
    }
    for (const KeptEntry& e : rewrites) {
        // The leading dot is dropped: ".Incoming.journal.abcdef.new" becomes
        // "Incoming.journal.abcdef.new.taken".
        const QString aside = e.name.mid(1) + ".taken";
        // A failure to rename one rewrite is reported and does not stop the others.
        if (store.replace(e.name, aside, &problem))
            out.told << QString("A rewrite of the earlier record of imports that its version left unfinished, %1, was "
                                "read into the database with it and is kept as %2.")
                            .arg(store.filePath(e.name), store.filePath(aside));
        else
            out.told << QString("A rewrite of the earlier record of imports that its version left unfinished, %1, was "
                                "read into the database but cannot be set aside: %2")
                            .arg(store.filePath(e.name), problem);
    }
    // told is empty only when there was neither a journal nor a rewrite to take.
    return out;
}

}  // namespace tavo
