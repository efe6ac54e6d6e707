#include "exchange/IncomingPolls.h"

#include "app/MailAttachment.h"
#include "app/Settings.h"
#include "exchange/ListImport.h"
#include "exchange/IncomingJournal.h"
#include "platform/db/Db.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/net/MailReader.h"
#include "platform/text/OutsideText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <memory>
#include <tuple>
#include <cstdio>

namespace tavo {

MailRoute mailRouteOf(const QString& subject)
{
    if (subject.contains("Schedule")) return MailRoute::Schedule;
    if (subject.contains("Project")) return MailRoute::Project;
    if (subject.contains("TAVO Lists")) return MailRoute::Lists;
    return MailRoute::None;
}

bool isOfficeSender(const QString& fromAddress, const QString& serviceEmail)
{
    const QString office = serviceEmail.trimmed();
    return !office.isEmpty() && fromAddress.trimmed().compare(office, Qt::CaseInsensitive) == 0;
}

namespace {

bool isXmlBaseName(const QString& name)
{
    const auto base = safeBaseName(name);
    return base && *base == name && !name.contains('\\') && name.size() > 4 &&
           name.endsWith(".xml", Qt::CaseInsensitive);
}

QString routeName(MailRoute route)
{
    switch (route) {
    case MailRoute::Schedule: return "schedule";
    case MailRoute::Project: return "project";
    case MailRoute::Lists: return "list";
    case MailRoute::None: break;
    }
    return {};
}

}  // namespace

namespace {

// One of the polls' own folders (Incoming, Failed), inside the data store,
// never followed.
KeptFolder pollFolder(const QString& path, bool make)
{
    // The data store itself is made (and claimed) only by the start and the
    // polls' start (claimDataFolder), never here: a store made again behind
    // the program's back would be no one's.
    const QFileInfo info(path);
    return KeptFolder::at(info.absolutePath(), false).sub(info.fileName(), make);
}

}  // namespace

QString incomingFoldersProblem(const IncomingFolders& folders)
{
    for (const QString& path : {folders.incoming, folders.failed})
        if (const KeptFolder f = pollFolder(path, true); !f) return f.problem();
    return {};
}

QString reserveIncomingFile(const QString& folder, const QString& name)
{
    const KeptFolder f = pollFolder(folder, true);
    const auto made = f.create(QString(), "-" + name, nullptr);
    return made ? f.filePath(made->name) : QString();
}

namespace {

// The register of what the polls fetch into Incoming, beside it in the data
// store: a mark per poll, naming each file the poll put there.
const char* const kFetchMarks = ".fetched";

KeptFolder fetchMarks(const IncomingFolders& folders, bool make)
{
    return KeptFolder::at(QFileInfo(folders.incoming).absolutePath(), false).sub(kFetchMarks, make);
}

}  // namespace

IncomingFetch::IncomingFetch(const IncomingFolders& folders) : m_folders(folders)
{
    if (m_problem = incomingFoldersProblem(folders); !m_problem.isEmpty()) return;
    m_incoming = pollFolder(folders.incoming, false);
    QString why;
    const KeptFolder marks = fetchMarks(folders, true);
    if (m_incoming) m_mark = OwnMark::make(marks, &why);
    if (!m_incoming) m_problem = m_incoming.problem();
    else if (!m_mark) m_problem = "what is fetched cannot be marked as the program's own: " + why;
}

IncomingFetch::~IncomingFetch() = default;

bool IncomingFetch::made(const QString& path, const FileIdentity& identity)
{
    if (!m_mark || !m_mark->add(path, identity)) return false;
    m_fetched[path] = identity;
    return true;
}

QString IncomingFetch::reserve(const QString& name)
{
    if (!m_mark) return {};
    // Named in the mark before it exists.
    const auto made = m_incoming.create(QString(), "-" + name, nullptr, m_mark.get());
    if (!made) return {};
    const QString path = m_incoming.filePath(made->name);
    m_fetched[path] = made->identity;
    return path;
}

SavedAttachment IncomingFetch::saveAttachment(const QString& fileName, const QByteArray& body)
{
    if (!m_mark) {
        SavedAttachment r;
        r.Handled = isXmlAttachmentName(fileName);
        r.Error = "Nothing was saved: " + m_problem;
        return r;
    }
    return saveXmlAttachment(m_incoming, fileName, body,
                             [this](const QString& path, const FileIdentity& id) { return made(path, id); });
}

net::FtpResult IncomingFetch::download(const net::FtpAccount& account, const QStringList& folder,
                                       const QString& name, const QString& local, const net::FtpProgress& progress)
{
    if (!m_mark) return {net::FtpResult::Failure::Local, "Nothing can be fetched: " + m_problem};
    return net::ftpDownload(account, folder, name, m_incoming, QFileInfo(local).fileName(),
                            [this](const QString& path, const FileIdentity& id) { return made(path, id); },
                            progress);
}

void IncomingFetch::remove(const QString& path)
{
    const auto it = m_fetched.find(path);
    if (it == m_fetched.end()) return;
    const QString name = QFileInfo(path).fileName();
    // Named until it is gone: one that cannot be removed stays in the mark,
    // for the next start to settle as the program's own.
    const auto now = m_incoming.entry(name);
    if (now && now->identity == it->second && !m_incoming.remove(*now)) return;
    m_fetched.erase(it);
    if (m_mark) m_mark->drop(path);
}

QString keepAside(const QString& path, const IncomingFolders& folders)
{
    // A download's name carries the unique prefix of the Incoming folder;
    // the kept copy gets a new one instead of a second.
    QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).absolutePath() == QFileInfo(folders.incoming).absoluteFilePath() && name.size() > 7 &&
        name.at(6) == '-')
        name = name.mid(7);
    // A file that is gone (taken by something else than this program) is
    // kept nowhere, and no message may name its old place.
    const KeptFolder from = pollFolder(QFileInfo(path).absolutePath(), false);
    const auto file = from.entry(QFileInfo(path).fileName());
    if (!file) return {};
    const KeptFolder failed = pollFolder(folders.failed, true);
    // A unique name of its own in Failed, taken by nothing else.
    const auto reserved = failed.create(QString(), "-" + name, nullptr);
    if (!reserved) return path;
    failed.remove(*reserved);
    if (!from.move(*file, failed, reserved->name, nullptr)) return path;
    return failed.filePath(reserved->name);
}

QString keptAsText(const QString& kept)
{
    return kept.isEmpty() ? QString("no longer to be found: something other than this program moved or removed it")
                          : "kept as " + kept;
}

namespace {

// A reason as a sentence of its own.
QString sentence(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t.endsWith('.') ? t : t + ".";
}

ExchangeResult runImport(const IncomingImports& imports, MailRoute route, const IncomingFile& file)
{
    const auto& f = route == MailRoute::Schedule  ? imports.schedule
                    : route == MailRoute::Project ? imports.project
                                                  : imports.lists;
    if (!f) return {false, "This installation cannot import a " + routeName(route) + " file."};
    return f(file);
}

}  // namespace

bool isExchangeAttachment(MailRoute route, const QString& fileName)
{
    const auto base = safeBaseName(fileName);
    if (route == MailRoute::None || !base || !isXmlBaseName(*base)) return false;
    return route != MailRoute::Lists || *base == kListFileName;
}

bool isPersonnelFile(const QString& name, int personnelID, const QString& kind)
{
    if (personnelID < 0 || !isXmlBaseName(name)) return false;
    const QString key = QString::number(personnelID) + "_" + kind;
    for (qsizetype at = name.indexOf(key); at >= 0; at = name.indexOf(key, at + 1))
        if (at == 0 || !name.at(at - 1).isDigit()) return true;
    return false;
}

bool pollMayStart(const PollGate& g)
{
    return g.loggedIn && !g.pollRunning && !g.modalOpen && !g.transactionOpen;
}

net::Pop3Account pop3AccountOf(const SPrefs& prefs)
{
    net::Pop3Account a;
    a.host = prefs.IncomingHost;
    a.port = prefs.IncomingPort;
    a.username = prefs.IncomingUsername;
    a.password = prefs.IncomingPassword;
    a.useTLS = prefs.IncomingUseTLS;
    return a;
}

IncomingFolders IncomingFolders::of(const QString& datastore)
{
    return {joinPath(datastore, "Incoming"), joinPath(datastore, "Failed"), joinPath(datastore, "Incoming.log"),
            joinPath(datastore, "Incoming.journal")};
}

int sweepIncomingLeftovers(const IncomingFolders& folders, const std::function<bool(const QString& sha256)>& refused)
{
    const QFileInfo info(folders.incoming);
    const KeptFolder store = KeptFolder::at(info.absolutePath(), false);
    if (!store || !store.exists(info.fileName())) return 0;
    // Never through a link or into anything but the program's own folder.
    const KeptFolder incoming = store.sub(info.fileName(), false);
    if (!incoming) {
        appendIncomingLog(folders.log, "At start: " + incoming.problem() + " Nothing in it was looked at.");
        return 0;
    }
    // The contents already kept in Failed: a refused file is kept once.
    std::set<QString> kept;
    if (const KeptFolder failed = pollFolder(folders.failed, false))
        for (const KeptEntry& f : failed.files()) kept.insert(fileChecksum(failed.filePath(f.name)));
    const KeptFolder marks = store.exists(kFetchMarks) ? store.sub(kFetchMarks, false) : KeptFolder();
    if (store.exists(kFetchMarks) && !marks)
        appendIncomingLog(folders.log, "At start: " + marks.problem() + " What a run that ended left in " +
                                           folders.incoming + " is left there.");
    int recorded = 0;
    std::set<FileIdentity, bool (*)(const FileIdentity&, const FileIdentity&)> handled(
        [](const FileIdentity& a, const FileIdentity& b) {
            return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
        });
    // Only what a poll of a run that ended marked as fetched, and still is
    // that file in Incoming.
    handleMarkedLeftovers(marks, [&](const KeptFolder& folder, const KeptEntry& f) {
        if (folder.identity() != incoming.identity()) return false;
        handled.insert(f.identity);
        const QString path = incoming.filePath(f.name);
        // A name reserved for a download (empty) holds nothing; a file not
        // refused is either on record as imported (its server's copy is
        // deleted by the next poll) or still on its server, and decided by
        // the record of imports at the next poll.
        const QString sum = f.size == 0 ? QString() : fileChecksum(path);
        if (sum.isEmpty() || !refused || !refused(sum) || kept.count(sum)) return incoming.remove(f);
        // Refused, and the run ended before it was kept aside.
        kept.insert(sum);
        appendIncomingLog(folders.log, QString("At start: %1 was left in %2 by a run of the program that ended "
                                               "after its content was refused; it is %3.")
                                           .arg(f.name, folders.incoming, keptAsText(keepAside(path, folders))));
        ++recorded;
        return true;
    });
    // Anything else in Incoming was not fetched by the program: it stays,
    // and is told once (the files told are remembered beside the marks).
    const char* const kTold = "strangers";
    QByteArray told;
    QByteArray toldBefore;
    if (marks) toldBefore = marks.read(kTold, 1 << 20, nullptr).value_or(QByteArray());
    const QList<QByteArray> before = toldBefore.split('\n');
    QStringList names;
    for (const KeptEntry& f : incoming.files()) {
        if (handled.count(f.identity)) continue;
        const QByteArray key = QByteArray::number(quint64(f.identity.device)) + ' ' +
                               QByteArray::number(quint64(f.identity.inode));
        told += key + '\n';
        if (!before.contains(key)) names << f.name;
    }
    if (!names.isEmpty())
        appendIncomingLog(folders.log, QString("At start: %1 in %2 %3 not fetched by the program; left where %4.")
                                           .arg(names.join(", "), folders.incoming,
                                                names.size() == 1 ? "was" : "were",
                                                names.size() == 1 ? "it is" : "they are"));
    if (told != toldBefore) {
        if (const KeptFolder kept = store.sub(kFetchMarks, true)) kept.write(kTold, told, nullptr);
    }
    return recorded;
}

QString appendIncomingLog(const QString& logPath, const QString& line, qint64 maxBytes)
{
    if (logPath.isEmpty()) return {};
    const QFileInfo info(logPath);
    const KeptFolder store = KeptFolder::at(info.absolutePath(), false);
    const QString name = info.fileName();
    QString problem;
    // A full record becomes the previous one, which it replaces while that
    // one is the program's own file too.
    if (const auto now = store.entry(name); maxBytes > 0 && now && now->size >= maxBytes) {
        if (const QString refused = store.refusal(name + ".1"); !refused.isEmpty()) return refused;
        store.replace(name, name + ".1", nullptr);
    }
    QString text = line;
    text.replace('\r', ' ').replace('\n', ' ');
    if (!store.append(name, (QDateTime::currentDateTime().toString(Qt::ISODate) + "  " + text + "\n").toUtf8(),
                      &problem))
        return problem;
    return {};
}

namespace {

// The account a file came from: its user at its host. The port is left out:
// the same folders are reached through either port of a server (plain or TLS).
QString accountName(const QString& user, const QString& host) { return user + "@" + host; }

}  // namespace

namespace {

// A line told of a file at most once in a row: a failure that repeats at
// each poll (the same cause, by default the line itself) is told when it
// first happens, and again only when its cause changes.
bool tellOnce(PollMemory& memory, const QString& key, const QString& line, const IncomingRecord& record,
              const QString& cause = {})
{
    QString& last = memory.told[key];
    const QString now = cause.isEmpty() ? line : cause;
    if (last == now) return false;
    last = now;
    if (record) record(line);
    return true;
}

}  // namespace

namespace {

// The record of imports as the polls read and write it, with each failure
// told (once while it repeats).
class PollRecord {
public:
    PollRecord(const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record)
        : m_imports(imports), m_memory(memory), m_record(record)
    {
    }
    // The rows of where's folder; false, told once as what, when the record
    // cannot be read: nothing is fetched, imported or deleted then.
    bool read(const ReceivedFile& where, const QString& what)
    {
        const RecordAnswer a = m_imports.recorded ? m_imports.recorded(where)
                                                  : RecordAnswer{false, "This installation keeps no record of imports.", {}};
        if (!a.ok) {
            tellOnce(m_memory, "record",
                     what + ": nothing is fetched, imported or deleted from a server: the record of imports cannot "
                            "be read: " +
                         sentence(a.error),
                     m_record, "read: " + a.error);
            return false;
        }
        m_memory.told.erase("record");
        rows = a.rows;
        return true;
    }
    std::optional<ReceivedFile> of(const ReceivedFile& source) const { return latestOf(rows, source); }
    // A refused file on record, so that it is told once; false when it
    // cannot be written (told with what that means).
    bool refused(const ReceivedFile& file, const QString& meaning)
    {
        ReceivedFile f = file;
        f.outcome = ReceivedFile::Outcome::Refused;
        return written(m_imports.note ? m_imports.note(f, false) : RecordAnswer{}, meaning);
    }
    // The source is gone from its server. A mark that cannot be written is
    // made by the next poll that lists the server without it.
    void gone(const ReceivedFile& source)
    {
        if (m_imports.note) m_imports.note(source, true);
    }
    std::vector<ReceivedFile> rows;

private:
    bool written(const RecordAnswer& a, const QString& meaning)
    {
        if (!a.ok)
            tellOnce(m_memory, "record: " + meaning,
                     "The record of imports cannot be written: " + sentence(a.error) + " " + meaning, m_record,
                     a.error);
        return a.ok;
    }
    const IncomingImports& m_imports;
    PollMemory& m_memory;
    const IncomingRecord& m_record;
};

// Hands the file to its import, with the row it writes and the line recorded
// the moment it has committed (or once it returned, for an import that does
// not tell).
ExchangeResult importFile(const IncomingImports& imports, MailRoute route, const QString& path,
                          const ReceivedFile& row, const QString& importedLine, const IncomingRecord& record)
{
    auto told = std::make_shared<std::atomic<bool>>(false);
    IncomingFile file{path, row, [told, importedLine, record] {
                          if (told->exchange(true)) return;
                          if (record) record(importedLine);
                      }};
    const ExchangeResult r = runImport(imports, route, file);
    if (r) file.committed();
    return r;
}

}  // namespace

PollOutcome pollMailbox(const net::Pop3Account& account, const QString& serviceEmail, const IncomingFolders& folders,
                        const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record,
                        const net::TransferProgress& going)
{
    PollOutcome out;
    const auto note = [&](const QString& line) {
        if (record) record(line);
    };
    const auto stopped = [&] { return going && !going(0, 0); };
    const QString server = accountName(account.username, account.host);
    const ReceivedFile box{ReceivedFile::Kind::Mail, server, {}, {}};
    PollRecord received(imports, memory, record);
    if (!received.read(box, "Mail poll")) return out;
    IncomingFetch fetch(folders);
    if (const QString refused = fetch.problem(); !refused.isEmpty()) {
        tellOnce(memory, "folders", "Mail poll: nothing is fetched: " + refused, record, refused);
        return out;
    }
    // One session per imported mail: it ends (QUIT) before the import, and
    // the deletion has a session of its own, followed by QUIT at once, so
    // that it holds however the poll ends later; the next session lists
    // what is left.
    for (bool again = true; again && !stopped();) {
        again = false;
        net::Pop3Session session(account, going);
        std::vector<net::Pop3Message> messages;
        if (const net::Pop3Result r = session.open(messages); !r) {
            note("Mail poll: " + r.error);
            return out;
        }
        out.reached = true;
        if (!received.read(box, "Mail poll")) return out;
        // A row whose mail is gone is done with.
        for (const ReceivedFile& e : received.rows)
            if (std::none_of(messages.begin(), messages.end(), [&](const auto& m) { return m.uid == e.name; }))
                received.gone(e);
        for (const net::Pop3Message& m : messages) {
            if (stopped()) break;
            if (memory.mailUids.count(m.uid)) continue;
            const ReceivedFile source{ReceivedFile::Kind::Mail, server, {}, m.uid};
            const auto before = received.of(source);
            // A mail never changes: one that was refused was told and stays as it is.
            if (before && !before->imported()) continue;
            if (before) {
                // Imported by an earlier poll whose deletion did not hold.
                if (const net::Pop3Result d = session.remove(m.number); !d) {
                    tellOnce(memory, m.uid,
                             "Mail poll: message " + m.uid + ", imported before, could not be deleted: " + d.error +
                                 " The next poll tries again, without importing it.",
                             record, "delete: " + d.error);
                    break;
                }
                memory.told.erase(m.uid);
                note("Mail poll: message " + m.uid +
                     " was imported before and is deleted from the mailbox without being imported again.");
                continue;
            }
            // While a project is open a project or list mail waits: known by
            // its header alone, it is not fetched whole at every poll.
            if (imports.projectWaits && imports.projectWaits()) {
                QByteArray head;
                net::ReceivedMail peek;
                if (session.header(m.number, head) && net::readMail(head, peek, nullptr)) {
                    const MailRoute route = mailRouteOf(peek.subject);
                    if ((route == MailRoute::Project || route == MailRoute::Lists) &&
                        isOfficeSender(peek.fromAddress, serviceEmail))
                        continue;
                }
            }
            QByteArray raw;
            if (const net::Pop3Result r = session.retrieve(m.number, raw); !r) {
                // The session is gone; the rest waits for the next tick.
                note("Mail poll: " + r.error);
                break;
            }
            // Not for this installation: left untouched for the rest of the run.
            const auto leave = [&](const QString& why) {
                memory.mailUids.insert(m.uid);
                ++out.left;
                note("Mail poll: " + why);
            };
            // Refused: on record, so that it is told once, also across starts.
            const auto failed = [&](const QString& why) {
                ReceivedFile f = source;
                f.size = raw.size();
                f.sha256 = contentChecksum(raw);
                if (!received.refused(f, "The mail is fetched and told again at the next start."))
                    memory.mailUids.insert(m.uid);
                ++out.failed;
                note("Mail poll: " + why);
            };
            net::ReceivedMail mail;
            QString error;
            if (!net::readMail(raw, mail, &error)) {
                failed(QString("message %1 cannot be read (%2); it stays in the mailbox.").arg(m.uid, error));
                continue;
            }
            const QString what = QString("the mail \"%1\" from %2")
                                     .arg(quotedOutsideText(mail.subject), quotedOutsideText(mail.fromAddress));
            const MailRoute route = mailRouteOf(mail.subject);
            if (route == MailRoute::None) {
                leave(what + " is no exchange mail; it stays in the mailbox.");
                continue;
            }
            if (!isOfficeSender(mail.fromAddress, serviceEmail)) {
                leave(what + " is not from the office address; it stays in the mailbox.");
                continue;
            }
            // A project file would replace the open project, a list file the
            // lists its windows hold: both wait until it is closed.
            if (route != MailRoute::Schedule && imports.projectWaits && imports.projectWaits()) continue;
            // Each later file of the mail replaces the one before: the last is the mail's file.
            const net::ReceivedAttachment* file = nullptr;
            for (const net::ReceivedAttachment& a : mail.attachments)
                if (isExchangeAttachment(route, a.fileName)) file = &a;
            if (!file) {
                failed(what + " carries no " + routeName(route) +
                       " file; nothing was imported and it stays in the mailbox.");
                continue;
            }
            const SavedAttachment saved = fetch.saveAttachment(file->fileName, file->body);
            if (!saved.saved()) {
                tellOnce(memory, m.uid, "Mail poll: " + what + ": " + saved.Error + " It stays in the mailbox.",
                         record);
                continue;
            }
            ReceivedFile done = source;
            done.size = file->body.size();
            done.sha256 = contentChecksum(file->body);
            // Nobody waits on the mailbox while the import (and what it
            // shows) waits for the user.
            session.close();
            const QString named =
                QString("the %1 file %2 of %3").arg(routeName(route), quotedOutsideText(file->fileName), what);
            const ExchangeResult r =
                importFile(imports, route, saved.Path, done, "Mail poll: " + named + " was imported.", record);
            if (!r && r.cancelled) {
                // Not imported now: the mail waits in the mailbox for the next poll.
                fetch.remove(saved.Path);
                return out;
            }
            if (!r && r.local) {
                // This installation could not import it now: nothing is
                // recorded, and the mail is fetched again at the next poll;
                // the rest of the mailbox waits for it.
                fetch.remove(saved.Path);
                const QString why = sentence(QString(r.text).replace(saved.Path, quotedOutsideText(file->fileName)));
                const QString next = "The mail stays in the mailbox and is fetched again at the next poll.";
                if (tellOnce(memory, m.uid, "Mail poll: " + named + " was not imported: " + why + " " + next, record,
                             "local: " + r.text) &&
                    imports.refused)
                    imports.refused(route, quotedOutsideText(file->fileName) + " of " + what, why, next);
                return out;
            }
            again = true;
            if (!r) {
                // On record before its copy is kept: a run that ends between
                // the two has the start keep it (see sweepIncomingLeftovers).
                ++out.failed;
                if (!received.refused(done, "The mail is fetched and told again at the next poll."))
                    memory.mailUids.insert(m.uid);
                const QString kept = keepAside(saved.Path, folders);
                const QString why = sentence(
                    QString(r.text).replace(saved.Path, kept.isEmpty() ? quotedOutsideText(file->fileName) : kept));
                note(QString("Mail poll: %1 was not imported: %2 The mail stays in the mailbox; the file is %3.")
                         .arg(named, why, keptAsText(kept)));
                if (imports.refused)
                    imports.refused(route, quotedOutsideText(file->fileName) + " of " + what, why,
                                    "The mail stays in the mailbox and is not imported again; the file is " +
                                        keptAsText(kept) + ".");
                break;
            }
            ++out.imported;
            fetch.remove(saved.Path);
            memory.told.erase(m.uid);
            // The deletion and the QUIT that makes it hold go on when the
            // poll is being stopped meanwhile (following finishing).
            if (imports.removing) imports.removing("the mail \"" + quotedOutsideText(mail.subject) + "\"");
            net::Pop3Session removal(account, imports.finishing);
            std::vector<net::Pop3Message> now;
            net::Pop3Result d = removal.open(now);
            if (d) {
                const auto it = std::find_if(now.begin(), now.end(), [&](const auto& n) { return n.uid == m.uid; });
                if (it != now.end()) d = removal.remove(it->number);
            }
            removal.close();
            if (imports.removing) imports.removing({});
            if (!d)
                note("Mail poll: the imported mail could not be deleted: " + d.error +
                     " The next poll deletes it without importing it again.");
            break;
        }
        session.close();
    }
    return out;
}

QStringList ftpPollFolder(FtpPoll poll)
{
    if (poll == FtpPoll::Schedules) return {"..", "TAVO", "Schedules"};
    return {"..", "TAVO", "Projects", "Personnel"};
}

namespace {

// The size that a stamp ("<size> <time>") tells; -1 when it tells none.
qint64 stampSize(const QString& stamp)
{
    bool ok = false;
    const qint64 size = stamp.section(' ', 0, 0).toLongLong(&ok);
    return ok ? size : -1;
}

}  // namespace

PollOutcome pollFtpFolder(const net::FtpAccount& account, FtpPoll poll, int personnelID,
                          const IncomingFolders& folders, const IncomingImports& imports, PollMemory& memory,
                          const IncomingRecord& record, const net::TransferProgress& going)
{
    PollOutcome out;
    const auto note = [&](const QString& line) {
        if (record) record(line);
    };
    const auto stopped = [&] { return going && !going(0, 0); };
    const MailRoute route = poll == FtpPoll::Schedules ? MailRoute::Schedule : MailRoute::Project;
    if (route == MailRoute::Project && imports.projectWaits && imports.projectWaits()) return out;
    const QStringList folder = ftpPollFolder(poll);
    const QString where = folder.mid(1).join('/');
    const QString server = accountName(account.username, account.host);
    PollRecord received(imports, memory, record);
    if (!received.read(ReceivedFile{ReceivedFile::Kind::Ftp, server, where, {}}, "FTP poll of " + where)) return out;
    IncomingFetch fetch(folders);
    if (const QString refused = fetch.problem(); !refused.isEmpty()) {
        tellOnce(memory, "folders", "FTP poll of " + where + ": nothing is fetched: " + refused, record, refused);
        return out;
    }
    QStringList names;
    if (const net::FtpResult r = net::ftpList(account, folder, "*.xml", names, going); !r) {
        note("FTP poll of " + where + ": " + r.error);
        return out;
    }
    out.reached = true;
    const QString kind = poll == FtpPoll::Schedules ? "Schedule" : "Project";
    // A row whose file is gone is done with.
    for (const ReceivedFile& e : received.rows)
        if (!names.contains(e.name)) received.gone(e);
    // Deletes a file that was imported, only while the server tells of it
    // what it told as it was fetched: a file replaced since is left, and is
    // fetched as new by the next poll. True when it is gone.
    const auto removeImported = [&](const QString& name, const QString& key, const QString& fetched,
                                    const net::TransferProgress& until) {
        if (imports.removing) imports.removing(key);
        QString now;
        net::FtpResult d;
        if (!fetched.isEmpty() && net::ftpStamp(account, folder, name, now, until) && !now.isEmpty() &&
            now != fetched) {
            if (imports.removing) imports.removing({});
            tellOnce(memory, key,
                     "FTP poll: " + key +
                         " has changed on the server since it was fetched; it is left there and fetched as a new "
                         "file by the next poll.",
                     record, "changed: " + now);
            return false;
        }
        d = net::ftpDelete(account, folder, name, until);
        if (imports.removing) imports.removing({});
        if (!d) {
            if (d.failure != net::FtpResult::Failure::Cancelled)
                tellOnce(memory, key,
                         "FTP poll: the imported " + key + " could not be deleted from the server: " + d.error +
                             " The next poll deletes it without importing it again.",
                         record, "delete: " + d.error);
            return false;
        }
        memory.told.erase(key);
        received.gone(ReceivedFile{ReceivedFile::Kind::Ftp, server, where, name});
        return true;
    };
    for (const QString& name : names) {
        if (stopped()) break;
        if (!isPersonnelFile(name, personnelID, kind)) continue;
        const QString key = where + "/" + name;
        const ReceivedFile source{ReceivedFile::Kind::Ftp, server, where, name};
        const auto before = received.of(source);
        // What the server tells of the file now: a file on record under the
        // same size and time is the one recorded, and is not fetched again.
        QString stamp;
        if (!net::ftpStamp(account, folder, name, stamp, going)) stamp.clear();
        if (before && !stamp.isEmpty() && stamp == before->stamp) {
            if (before->imported() && removeImported(name, key, stamp, going))
                note("FTP poll: " + key +
                     " was imported before and is deleted from the server without being imported again.");
            continue;
        }
        const QString local = fetch.reserve(name);
        if (local.isEmpty()) {
            note("FTP poll: no local file can be made in " + folders.incoming + " for " + key + ".");
            break;
        }
        if (const net::FtpResult r = fetch.download(account, folder, name, local, going); !r) {
            fetch.remove(local);
            if (r.failure == net::FtpResult::Failure::Cancelled) break;
            tellOnce(memory, key, "FTP poll: " + key + " cannot be downloaded: " + r.error, record);
            continue;
        }
        ReceivedFile done = source;
        done.size = QFileInfo(local).size();
        done.sha256 = fileChecksum(local);
        done.stamp = stamp;
        // Written while it was fetched: the next poll fetches it whole.
        if (const qint64 told = stampSize(stamp); told >= 0 && told != done.size) {
            fetch.remove(local);
            continue;
        }
        if (before && before->sha256 == done.sha256) {
            fetch.remove(local);
            if (before->imported()) {
                // Imported by an earlier poll whose deletion did not happen.
                if (removeImported(name, key, stamp, going))
                    note("FTP poll: " + key +
                         " was imported before and is deleted from the server without being imported again.");
            } else if (!stamp.isEmpty() && stamp != before->stamp) {
                // The same file that was refused: told then. What the server
                // tells of it now is kept, so that it is not fetched again.
                received.refused(done, "It is fetched again at the next poll, and not told again.");
            }
            continue;
        }
        // Another file under the name (new work, imported as such), one
        // that changed since it was refused, or one never imported.
        const ExchangeResult r = importFile(imports, route, local, done, "FTP poll: " + key + " was imported.", record);
        if (!r && r.cancelled) {
            // Not imported now: the file waits on the server for the next poll.
            fetch.remove(local);
            break;
        }
        if (!r && r.local) {
            // This installation could not import it now: nothing is
            // recorded, and it is fetched again at the next poll; the rest
            // of the folder waits for it.
            ++out.failed;
            fetch.remove(local);
            const QString why = sentence(QString(r.text).replace(local, key));
            const QString next = "It stays on the FTP server and is fetched again at the next poll.";
            if (tellOnce(memory, key, "FTP poll: " + key + " was not imported: " + why + " " + next, record,
                         "local: " + r.text) &&
                imports.refused)
                imports.refused(route, key, why, next);
            break;
        }
        memory.told.erase(key);
        if (!r) {
            // On record before its copy is kept: a run that ends between
            // the two has the start keep it (see sweepIncomingLeftovers).
            ++out.failed;
            received.refused(done, "The file is fetched and told again at the next poll.");
            const QString kept = keepAside(local, folders);
            const QString why = sentence(QString(r.text).replace(local, kept.isEmpty() ? key : kept));
            const QString next = "It stays on the FTP server and is fetched again once it has changed there; the "
                                 "file is " +
                                 keptAsText(kept) + ".";
            note(QString("FTP poll: %1 was not imported: %2 %3").arg(key, why, next));
            if (imports.refused) imports.refused(route, key, why, next);
            continue;
        }
        ++out.imported;
        fetch.remove(local);
        // Deleted also when the poll is being stopped meanwhile (bounded).
        removeImported(name, key, stamp, imports.finishing);
    }
    return out;
}

void recordIn(IncomingImports& imports, db::Connection& mainDatabase)
{
    db::Connection* main = &mainDatabase;
    imports.recorded = [main](const ReceivedFile& where) {
        RecordAnswer a;
        try {
            a.rows = receivedStillThere(*main, where);
            a.ok = true;
        } catch (const db::DbError& e) {
            a.error = QString::fromUtf8(e.what());
        }
        return a;
    };
    imports.note = [main](const ReceivedFile& file, bool gone) {
        RecordAnswer a;
        try {
            if (gone) markReceivedGone(*main, file);
            else recordReceived(*main, file);
            a.ok = true;
        } catch (const db::DbError& e) {
            a.error = QString::fromUtf8(e.what());
        }
        return a;
    };
}

}  // namespace tavo
