#include "exchange/ReceivedFiles.h"

#include "exchange/IncomingJournal.h"
#include "platform/db/Db.h"
#include "platform/fs/KeptFiles.h"

#include <QDateTime>
#include <QFileInfo>

namespace tavo {

namespace {

QString kindText(ReceivedFile::Kind k) { return k == ReceivedFile::Kind::Mail ? "mail" : "ftp"; }

const char* const kColumns =
    "\"Kind\", \"Server\", \"Folder\", \"Name\", \"Size\", \"Stamp\", \"Sha256\", \"Outcome\"";

ReceivedFile rowOf(db::Statement& st)
{
    ReceivedFile f;
    f.kind = st.text(0) == "mail" ? ReceivedFile::Kind::Mail : ReceivedFile::Kind::Ftp;
    f.server = st.text(1);
    f.folder = st.text(2);
    f.name = st.text(3);
    f.size = st.int64(4);
    f.stamp = st.text(5);
    f.sha256 = st.text(6);
    f.outcome = st.text(7) == "refused" ? ReceivedFile::Outcome::Refused : ReceivedFile::Outcome::Imported;
    return f;
}

}  // namespace

void recordReceived(db::Connection& mainDatabase, const ReceivedFile& f)
{
    db::Transaction tx(mainDatabase);
    mainDatabase.execute(QString("INSERT INTO \"ReceivedFiles\" (%1, \"Gone\", \"Recorded\") "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9)")
                             .arg(kColumns),
                         {kindText(f.kind), f.server, f.folder, f.name, std::int64_t(f.size), f.stamp, f.sha256,
                          QString(f.imported() ? "imported" : "refused"),
                          QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    tx.commit();
}

RecordWithImport recordWithImport(const ReceivedFile& file)
{
    RecordWithImport r;
    r.write = [file](db::Connection& main) { recordReceived(main, file); };
    r.undo = [file](db::Connection& main) {
        main.execute("DELETE FROM \"ReceivedFiles\" WHERE \"ReceivedFileID\" = (SELECT max(\"ReceivedFileID\") "
                     "FROM \"ReceivedFiles\" WHERE \"Kind\" = ?1 AND \"Server\" = ?2 AND \"Folder\" = ?3 AND "
                     "\"Name\" = ?4 AND \"Sha256\" = ?5 AND \"Outcome\" = 'imported' AND \"Gone\" = 0)",
                     {kindText(file.kind), file.server, file.folder, file.name, file.sha256});
    };
    return r;
}

std::vector<ReceivedFile> receivedStillThere(db::Connection& mainDatabase, const ReceivedFile& where)
{
    std::vector<ReceivedFile> out;
    db::Statement st = mainDatabase.prepare(QString("SELECT %1 FROM \"ReceivedFiles\" WHERE \"Kind\" = ?1 AND "
                                                    "\"Server\" = ?2 AND \"Folder\" = ?3 AND \"Gone\" = 0 "
                                                    "ORDER BY \"ReceivedFileID\"")
                                                .arg(kColumns));
    st.bind(1, kindText(where.kind));
    st.bind(2, where.server);
    st.bind(3, where.folder);
    while (st.step()) out.push_back(rowOf(st));
    return out;
}

void markReceivedGone(db::Connection& mainDatabase, const ReceivedFile& source)
{
    db::Transaction tx(mainDatabase);
    mainDatabase.execute("UPDATE \"ReceivedFiles\" SET \"Gone\" = 1 WHERE \"Kind\" = ?1 AND \"Server\" = ?2 AND "
                         "\"Folder\" = ?3 AND \"Name\" = ?4 AND \"Gone\" = 0",
                         {kindText(source.kind), source.server, source.folder, source.name});
    tx.commit();
}

bool refusedContent(db::Connection& mainDatabase, const QString& sha256)
{
    if (sha256.isEmpty()) return false;
    return mainDatabase
        .scalar("SELECT 1 FROM \"ReceivedFiles\" WHERE \"Sha256\" = ?1 AND \"Outcome\" = 'refused' LIMIT 1",
                {sha256})
        .has_value();
}

std::optional<ReceivedFile> latestOf(const std::vector<ReceivedFile>& rows, const ReceivedFile& source)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (it->sameSource(source)) return *it;
    return std::nullopt;
}

QString takeOldJournal(db::Connection& mainDatabase, const QString& journalPath)
{
    const QFileInfo info(journalPath);
    const KeptFolder store = KeptFolder::at(info.absolutePath(), false);
    const auto entry = store ? store.entry(info.fileName()) : std::nullopt;
    // Only the program's own plain file is read; a link, a folder or
    // anything else in its place is none of its business.
    if (!entry) return {};
    const JournalRead j = IncomingJournal(journalPath).read();
    if (j.state == JournalRead::State::NotAFile || j.state == JournalRead::State::Missing) return {};
    int taken = 0;
    {
        db::Transaction tx(mainDatabase);
        for (const ImportedFile& e : j.entries) {
            // An entry still pending never imported: it counts for nothing.
            if (e.pending) continue;
            ReceivedFile f;
            f.kind = e.kind == ImportedFile::Kind::Mail ? ReceivedFile::Kind::Mail : ReceivedFile::Kind::Ftp;
            f.server = e.server;
            f.folder = e.folder;
            f.name = e.name;
            f.size = e.size;
            f.stamp = e.stamp;
            f.sha256 = e.sha256;
            f.outcome = e.failed ? ReceivedFile::Outcome::Refused : ReceivedFile::Outcome::Imported;
            recordReceived(mainDatabase, f);
            ++taken;
        }
        tx.commit();
    }
    // Set aside once its entries are in the database: a run killed before
    // the rename takes them again, which changes what the polls decide in
    // nothing (the same file on record twice).
    QString problem;
    const QString aside = info.fileName() + ".taken";
    if (!store.replace(info.fileName(), aside, &problem))
        return QString("The earlier record of imports %1 was read into the database (%2 entries) but cannot be set "
                       "aside: %3")
            .arg(journalPath)
            .arg(taken)
            .arg(problem);
    QString line = QString("The earlier record of imports %1 was read into the database (%2 entries) and is kept as %3.")
                       .arg(journalPath)
                       .arg(taken)
                       .arg(store.filePath(aside));
    if (j.state == JournalRead::State::Damaged)
        line += " It was not whole: " + j.problem + " What could be read of it was taken.";
    return line;
}

}  // namespace tavo
