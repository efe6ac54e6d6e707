#include "exchange/IncomingPolls.h"

#include "app/MailAttachment.h"
#include "app/ScheduleImport.h"
#include "app/Settings.h"
#include "exchange/IncomingJournal.h"
#include "exchange/IncomingPollsPlan.h"
#include "exchange/ListImport.h"
#include "exchange/ProjectExchange.h"
#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Db.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/net/MailReader.h"
#include "platform/text/OutsideText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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
    else if (!m_mark)
        m_problem = "the register of what the polls fetch, " + QFileInfo(folders.incoming).absolutePath() + "/" +
                    kFetchMarks + ", cannot be written: " + why;
}

IncomingFetch::~IncomingFetch() = default;

bool IncomingFetch::made(const QString& path, const FileIdentity& identity)
{
    m_markProblem.clear();
    if (!m_mark) {
        m_markProblem = m_problem;
        return false;
    }
    if (!m_mark->add(path, identity)) {
        m_markProblem = m_mark->problem();
        return false;
    }
    m_fetched[path] = identity;
    return true;
}

QString IncomingFetch::reserve(const QString& name, QString* why)
{
    QString problem;
    const auto tell = [&](const QString& text) {
        if (why) *why = text;
        return QString();
    };
    if (!m_mark) return tell(m_problem);
    // Named in the mark before it exists.
    const auto made = m_incoming.create(QString(), "-" + name, &problem, m_mark.get());
    if (!made)
        return tell(m_mark->problem().isEmpty()
                        ? problem
                        : "the register of what the polls fetch cannot be written: " + m_mark->problem());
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
    m_markProblem.clear();
    SavedAttachment r = saveXmlAttachment(
        m_incoming, fileName, body, [this](const QString& path, const FileIdentity& id) { return made(path, id); });
    // Told by its cause (a full disk, say), not as a file that is not the program's.
    if (!r.saved() && !m_markProblem.isEmpty())
        r.Error = QString("The attachment %1 cannot be saved in %2: the register of what the polls fetch cannot be "
                          "written: %3")
                      .arg(quotedOutsideText(fileName), m_folders.incoming, m_markProblem);
    return r;
}

net::FtpResult IncomingFetch::download(const net::FtpAccount& account, const QStringList& folder,
                                       const QString& name, const QString& local, const net::FtpProgress& progress)
{
    if (!m_mark) return {net::FtpResult::Failure::Local, "Nothing can be fetched: " + m_problem, false, {}};
    m_markProblem.clear();
    net::FtpResult r = net::ftpDownload(account, folder, name, m_incoming, QFileInfo(local).fileName(),
                                        [this](const QString& path, const FileIdentity& id) { return made(path, id); },
                                        progress);
    if (!r && r.failure == net::FtpResult::Failure::Local && !m_markProblem.isEmpty())
        r.error = QString("%1 cannot be written in %2: the register of what the polls fetch cannot be written: %3")
                      .arg(name, m_folders.incoming, m_markProblem);
    return r;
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

// A reason as sentences of its own, on one line: each paragraph or line of
// it ends with a full stop.
QString sentence(const QString& text)
{
    QStringList parts;
    for (const QString& line : text.split('\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) parts << (t.endsWith('.') || t.endsWith('?') || t.endsWith('!') ? t : t + ".");
    }
    return parts.join(' ');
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

namespace {

// Whether Failed holds a plain file of that name: one look, whatever it holds.
bool failedHolds(const IncomingFolders& folders, const QString& name)
{
    if (name.isEmpty()) return false;
    const KeptFolder failed = pollFolder(folders.failed, false);
    return failed && failed.entry(name).has_value();
}

// Keeps a refused file's copy in Failed once: the copy the record names,
// while Failed holds it, is enough. What keepAside gave (see there), or
// nothing when a copy is kept already.
std::optional<QString> keepRefusedOnce(const QString& path, const QString& sha256, const IncomingFolders& folders,
                                       const RefusedCopies& copies, std::set<QString>& keptNow)
{
    if (keptNow.count(sha256)) return std::nullopt;
    const std::optional<QString> recorded = copies.refused ? copies.refused(sha256) : std::nullopt;
    if (recorded && failedHolds(folders, *recorded)) return std::nullopt;
    keptNow.insert(sha256);
    const QString kept = keepAside(path, folders);
    if (copies.kept && !kept.isEmpty() && kept != path) copies.kept(sha256, QFileInfo(kept).fileName());
    return kept;
}

}  // namespace

int sweepIncomingLeftovers(const IncomingFolders& folders, const RefusedCopies& copies)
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
    const KeptFolder marks = store.exists(kFetchMarks) ? store.sub(kFetchMarks, false) : KeptFolder();
    if (store.exists(kFetchMarks) && !marks)
        appendIncomingLog(folders.log, "At start: " + marks.problem() + " What a run that ended left in " +
                                           folders.incoming + " is left there.");
    int recorded = 0;
    std::set<QString> keptNow;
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
        if (sum.isEmpty() || !copies.refused || !copies.refused(sum)) return incoming.remove(f);
        // Refused, and the run ended before it was kept aside.
        const std::optional<QString> kept = keepRefusedOnce(path, sum, folders, copies, keptNow);
        if (!kept) return incoming.remove(f);
        appendIncomingLog(folders.log, QString("At start: %1 was left in %2 by a run of the program that ended "
                                               "after its content was refused; it is %3.")
                                           .arg(f.name, folders.incoming, keptAsText(*kept)));
        ++recorded;
        return true;
    });
    // Anything else in Incoming was not put there by this version of the
    // program: it stays, and is told once (the files told are remembered
    // beside the marks).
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
        appendIncomingLog(folders.log,
                          QString("At start: %1 in %2 %3 not put there by this version of the program; %4 left "
                                  "where %4.")
                              .arg(names.join(", "), folders.incoming, names.size() == 1 ? "was" : "were",
                                   names.size() == 1 ? "it is" : "they are"));
    if (told != toldBefore) {
        if (const KeptFolder kept = store.sub(kFetchMarks, true)) kept.write(kTold, told, nullptr);
    }
    return recorded;
}

namespace {

// A name an earlier version gave a file it fetched into Incoming: six
// letters or digits, "-", and the file's own name.
bool hasEarlierForm(const QString& name)
{
    if (name.size() < 8 || name.at(6) != '-' || !name.endsWith(".xml", Qt::CaseInsensitive)) return false;
    for (int i = 0; i < 6; ++i)
        if (!name.at(i).isLetterOrNumber() || name.at(i).unicode() > 0x7f) return false;
    return true;
}

RefusedCopies refusedCopiesIn(db::Connection& mainDatabase)
{
    RefusedCopies c;
    c.refused = [&mainDatabase](const QString& sha256) -> std::optional<QString> {
        try {
            return refusedCopy(mainDatabase, sha256);
        } catch (const db::DbError&) {
            return std::nullopt;
        }
    };
    c.kept = [&mainDatabase](const QString& sha256, const QString& kept) {
        try {
            recordRefusedCopy(mainDatabase, sha256, kept);
        } catch (const db::DbError&) {
            // A copy not on record is kept again by a later start: one more copy, nothing lost.
        }
    };
    return c;
}

}  // namespace

QStringList takeEarlierRecord(db::Connection& mainDatabase, const IncomingFolders& folders)
{
    const OldJournal taken = takeOldJournal(mainDatabase, folders.journal);
    QStringList told = taken.told;
    if (taken.entries.empty()) return told;
    // The files that version fetched and left in Incoming: named as it named
    // them, with the content its record names.
    const QFileInfo info(folders.incoming);
    const KeptFolder store = KeptFolder::at(info.absolutePath(), false);
    if (!store || !store.exists(info.fileName())) return told;
    const KeptFolder incoming = store.sub(info.fileName(), false);
    if (!incoming) return told;
    const RefusedCopies copies = refusedCopiesIn(mainDatabase);
    std::set<QString> keptNow;
    QStringList removed;
    for (const KeptEntry& f : incoming.files()) {
        if (!hasEarlierForm(f.name)) continue;
        const QString sum = fileChecksum(incoming.filePath(f.name));
        const auto entry = std::find_if(taken.entries.begin(), taken.entries.end(), [&](const ReceivedFile& e) {
            return !sum.isEmpty() && e.sha256 == sum &&
                   (e.kind == ReceivedFile::Kind::Mail || e.name == f.name.mid(7));
        });
        if (entry == taken.entries.end()) continue;
        if (entry->outcome == ReceivedFile::Outcome::Refused) {
            if (const auto kept = keepRefusedOnce(incoming.filePath(f.name), sum, folders, copies, keptNow)) {
                told << QString("%1 was left in %2 by an earlier version of the program after its content was "
                                "refused; it is %3.")
                            .arg(f.name, folders.incoming, keptAsText(*kept));
                continue;
            }
        }
        if (incoming.remove(f)) removed << f.name;
    }
    if (!removed.isEmpty())
        told << QString("%1 in %2 %3 fetched by an earlier version of the program, which its record of imports "
                        "names; %4 removed: what is still on the servers is decided by the record at the next "
                        "poll.")
                    .arg(removed.join(", "), folders.incoming, removed.size() == 1 ? "was" : "were",
                         removed.size() == 1 ? "it is" : "they are");
    return told;
}

void prepareIncomingAtStart(db::Connection& mainDatabase, const IncomingFolders& folders)
{
    // The record of imports of an earlier version is taken into the
    // database first: the sweep decides by it.
    try {
        for (const QString& line : takeEarlierRecord(mainDatabase, folders))
            appendIncomingLog(folders.log, "At start: " + line);
    } catch (const db::DbError& e) {
        appendIncomingLog(folders.log, "At start: the earlier record of imports " + folders.journal +
                                           " could not be read into the database: " + QString::fromUtf8(e.what()) +
                                           " The next poll tries again.");
    }
    sweepIncomingLeftovers(folders, refusedCopiesIn(mainDatabase));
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

// The record of imports as the polls read and write it, with each failure
// told (once while it repeats). Every row it reads is of the account polled
// now, whatever spelling of the server it was recorded under; every change
// names that account.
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
        m_where = where;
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
    // A row of this poll's account and folder for the file at name (and claim).
    ReceivedFile row(const QString& name, const QString& claim = {}) const
    {
        ReceivedFile f = m_where;
        f.name = name;
        f.claim = claim;
        return f;
    }
    // The same place as file, under the account polled now.
    ReceivedFile here(const ReceivedFile& file) const
    {
        ReceivedFile f = file;
        f.account = m_where.account;
        return f;
    }
    // Makes the change; false when it cannot be written (told with what
    // that means, when it means something).
    bool change(RecordChange::What what, const ReceivedFile& file, const QString& meaning = {})
    {
        const RecordAnswer a = answer(what, file);
        if (!a.ok && !meaning.isEmpty())
            tellOnce(m_memory, "record: " + meaning,
                     "The record of imports cannot be written: " + sentence(a.error) + " " + meaning, m_record, a.error);
        return a.ok;
    }
    RecordAnswer answer(RecordChange::What what, const ReceivedFile& file) const
    {
        return m_imports.note ? m_imports.note(RecordChange{what, here(file)})
                              : RecordAnswer{false, "This installation keeps no record of imports.", {}};
    }
    // A refused file on record, so that it is told once.
    bool refused(const ReceivedFile& file, const QString& meaning)
    {
        ReceivedFile f = file;
        f.outcome = ReceivedFile::Outcome::Refused;
        return change(RecordChange::What::Refused, f, meaning);
    }
    std::vector<ReceivedFile> rows;

private:
    const IncomingImports& m_imports;
    PollMemory& m_memory;
    const IncomingRecord& m_record;
    ReceivedFile m_where;
};

// Hands the file to its import, with the row it writes and the line recorded
// the moment it has committed (or once it returned, for an import that does
// not tell).
ExchangeResult importFile(const IncomingImports& imports, MailRoute route, const QString& path,
                          const ReceivedFile& row, const QString& importedLine, const IncomingRecord& record,
                          const QString& name, const QString& origin)
{
    auto told = std::make_shared<std::atomic<bool>>(false);
    IncomingFile file{path, row,
                      [told, importedLine, record] {
                          if (told->exchange(true)) return;
                          if (record) record(importedLine);
                      },
                      name, origin};
    const ExchangeResult r = runImport(imports, route, file);
    if (r) file.committed();
    return r;
}

// Whether the database holds what a file left unconfirmed by an earlier
// version brings; no when it cannot be asked.
bool heldByDatabase(const IncomingImports& imports, MailRoute route, const QString& path)
{
    return imports.holds && imports.holds(route, path);
}

// A condition's text without its numbers (times, sizes), which change
// while the condition lasts.
QString withoutNumbers(const QString& text)
{
    QString out = text;
    out.remove(QRegularExpression("[0-9]+"));
    return out;
}

// A mail named by its subject, and its sender.
QString mailText(const QString& subject, const QString& from)
{
    if (subject.isEmpty() && from.isEmpty()) return "a mail without a subject";
    if (from.isEmpty()) return QString("the mail \"%1\"").arg(quotedOutsideText(subject));
    return QString("the mail \"%1\" from %2").arg(quotedOutsideText(subject), quotedOutsideText(from));
}

// What the header of a mail tells of it, for its name in the record: its
// subject and sender; empty when it tells nothing.
net::ReceivedMail headerOf(const QByteArray& message)
{
    net::ReceivedMail mail;
    qsizetype end = message.indexOf("\r\n\r\n");
    if (end < 0) end = message.indexOf("\n\n");
    net::readMail(end < 0 ? message : message.left(end + 1), mail, nullptr);
    return mail;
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
    PollRecord received(imports, memory, record);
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
            // Told once while it lasts (a time in it changes nothing).
            tellOnce(memory, "mailbox", "Mail poll: " + r.error, record, withoutNumbers(r.error));
            return out;
        }
        memory.told.erase("mailbox");
        out.reached = true;
        const ReceivedAccount polled =
            ReceivedAccount::of(account.username, account.host, account.port, session.peer());
        ReceivedFile box;
        box.kind = ReceivedFile::Kind::Mail;
        box.account = polled;
        if (!received.read(box, "Mail poll")) return out;
        std::vector<MailListed> listed;
        for (const net::Pop3Message& m : messages) listed.push_back({m.number, m.uid, m.size});
        const MailboxPlan plan = planMailbox(listed, received.rows, memory.mailUids);
        // A row whose mail is gone is done with.
        for (const ReceivedFile& g : plan.gone) received.change(RecordChange::What::Gone, g);
        for (const MailStep& step : plan.steps) {
            if (stopped()) break;
            const MailListed& m = step.mail;
            const ReceivedFile* last = step.rows.empty() ? nullptr : &step.rows.back();
            if (step.act == MailStep::Act::Leave) continue;
            // The mail as the record knows it, or as its header tells.
            const auto named = [&](const QString& subject, const QString& from) {
                if (!subject.isEmpty() || !from.isEmpty()) return mailText(subject, from);
                QByteArray head;
                if (session.header(m.number, head)) {
                    const net::ReceivedMail h = headerOf(head);
                    return mailText(h.subject, h.fromAddress);
                }
                return mailText({}, {});
            };
            // Deleted in this session, which holds the mailbox as it listed it.
            const auto removeUnimported = [&](const QString& what, const QString& why) {
                if (const net::Pop3Result d = session.remove(m.number); !d) {
                    tellOnce(memory, m.uid,
                             "Mail poll: " + what + ", imported before, could not be deleted: " + d.error +
                                 " The next poll tries again, without importing it.",
                             record, "delete: " + d.error);
                    return false;
                }
                memory.told.erase(m.uid);
                note("Mail poll: " + what + " " + why);
                return true;
            };
            if (step.act == MailStep::Act::RemoveImported) {
                // Imported by an earlier poll whose deletion did not hold: its
                // ID and size are those imported.
                if (!removeUnimported(named(last->subject, {}),
                                      "was imported before and is deleted from the mailbox without being imported "
                                      "again."))
                    break;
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
                tellOnce(memory, "mailbox", "Mail poll: " + r.error, record, withoutNumbers(r.error));
                break;
            }
            // What the mailbox tells of it: its ID and size.
            ReceivedFile source = received.row(m.uid);
            source.stamp = m.size >= 0 ? QString::number(m.size) : QString();
            // Not for this installation: left untouched for the rest of the
            // run. A mail that is no exchange mail by its subject is so for
            // good: it is on record, so that it is told once, also across
            // starts. One from another sender is looked at again at the next
            // start (the office address may be set otherwise by then).
            const auto leave = [&](const QString& why, const QString& subject, bool forGood) {
                ReceivedFile f = source;
                f.outcome = ReceivedFile::Outcome::Ignored;
                f.size = raw.size();
                f.subject = subject;
                if (!forGood || !received.change(RecordChange::What::Ignored, f, "The mail is told again at the next start."))
                    memory.mailUids.insert(m.uid);
                ++out.left;
                note("Mail poll: " + why);
            };
            // Refused: on record, so that it is told once, also across starts.
            const auto failed = [&](const QString& why, const QString& subject) {
                ReceivedFile f = source;
                f.size = raw.size();
                f.sha256 = contentChecksum(raw);
                f.subject = subject;
                if (!received.refused(f, "The mail is fetched and told again at the next start."))
                    memory.mailUids.insert(m.uid);
                ++out.failed;
                note("Mail poll: " + why);
            };
            net::ReceivedMail mail;
            QString error;
            if (!net::readMail(raw, mail, &error)) {
                const net::ReceivedMail head = headerOf(raw);
                failed(QString("%1 cannot be read (%2); it stays in the mailbox.")
                           .arg(mailText(head.subject, head.fromAddress), error),
                       head.subject);
                continue;
            }
            const QString what = mailText(mail.subject, mail.fromAddress);
            const MailRoute route = mailRouteOf(mail.subject);
            if (route == MailRoute::None) {
                leave(what + " is no exchange mail; it stays in the mailbox.", mail.subject, true);
                continue;
            }
            if (!isOfficeSender(mail.fromAddress, serviceEmail)) {
                leave(what + " is not from the office address; it stays in the mailbox.", mail.subject, false);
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
                           " file; nothing was imported and it stays in the mailbox.",
                       mail.subject);
                continue;
            }
            ReceivedFile done = source;
            done.size = file->body.size();
            done.sha256 = contentChecksum(file->body);
            done.subject = mail.subject;
            FetchedAct act = decideFetched(done.size, done.sha256, -1, step.rows);
            if (act == FetchedAct::RemoveUnimported) {
                if (!removeUnimported(what, "was imported before and is deleted from the mailbox without being "
                                            "imported again."))
                    break;
                continue;
            }
            if (act == FetchedAct::LeaveRefused) {
                // The same content that was refused: told then. On record with
                // its size now, so that it is not fetched again.
                received.refused(done, "It is fetched again at the next poll, and not told again.");
                continue;
            }
            const SavedAttachment saved = fetch.saveAttachment(file->fileName, file->body);
            if (!saved.saved()) {
                tellOnce(memory, m.uid, "Mail poll: " + what + ": " + saved.Error + " It stays in the mailbox.",
                         record, saved.Error);
                continue;
            }
            if (act == FetchedAct::AskWhetherHeld) {
                if (heldByDatabase(imports, route, saved.Path)) {
                    // Imported by an earlier version, which ended before it
                    // confirmed the import: not imported over what the user
                    // did since.
                    fetch.remove(saved.Path);
                    if (!received.change(RecordChange::What::Imported, done,
                                         "The mail is looked at again at the next poll."))
                        continue;
                    if (!removeUnimported(what, "was imported by an earlier version of the program, which ended "
                                                "before it noted the import; the database holds what its file "
                                                "brought, so it is deleted from the mailbox without being "
                                                "imported again."))
                        break;
                    continue;
                }
                act = FetchedAct::Import;
            }
            // Nobody waits on the mailbox while the import (and what it
            // shows) waits for the user.
            session.close();
            const QString fileNamed =
                QString("the %1 file %2 of %3").arg(routeName(route), quotedOutsideText(file->fileName), what);
            const ExchangeResult r = importFile(imports, route, saved.Path, done, "Mail poll: " + fileNamed + " was imported.",
                                                record, quotedOutsideText(file->fileName), "attached to " + what);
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
                if (tellOnce(memory, m.uid, "Mail poll: " + fileNamed + " was not imported: " + why + " " + next,
                             record, "local: " + r.text) &&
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
                if (!kept.isEmpty() && kept != saved.Path) {
                    ReceivedFile copy = done;
                    copy.kept = QFileInfo(kept).fileName();
                    received.change(RecordChange::What::Kept, copy);
                }
                const QString why = sentence(
                    QString(r.text).replace(saved.Path, kept.isEmpty() ? quotedOutsideText(file->fileName) : kept));
                note(QString("Mail poll: %1 was not imported: %2 The mail stays in the mailbox; the file is %3.")
                         .arg(fileNamed, why, keptAsText(kept)));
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
            // poll is being stopped meanwhile (following finishing), and
            // only while the mailbox holds the mail under the ID and size
            // it had as it was fetched.
            if (imports.removing) imports.removing(what);
            net::Pop3Session removal(account, imports.finishing);
            std::vector<net::Pop3Message> now;
            net::Pop3Result d = removal.open(now);
            bool changed = false;
            if (d) {
                const auto it = std::find_if(now.begin(), now.end(), [&](const auto& n) { return n.uid == m.uid; });
                changed = it != now.end() && m.size >= 0 && it->size >= 0 && it->size != m.size;
                if (it != now.end() && !changed) d = removal.remove(it->number);
            }
            removal.close();
            if (imports.removing) imports.removing({});
            if (changed)
                note("Mail poll: " + what + " was imported, but the mailbox now holds another mail under its ID; "
                                            "nothing is deleted.");
            else if (!d)
                note("Mail poll: the imported " + what + " could not be deleted: " + d.error +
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

// Six letters or digits for a claim's name.
QString claimLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QChar(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return s;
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
    IncomingFetch fetch(folders);
    if (const QString refused = fetch.problem(); !refused.isEmpty()) {
        tellOnce(memory, "folders", "FTP poll of " + where + ": nothing is fetched: " + refused, record, refused);
        return out;
    }
    QStringList names;
    const net::FtpResult listed = net::ftpList(account, folder, "*", names, going);
    if (!listed) {
        // Told once while it lasts, for each folder.
        tellOnce(memory, "ftp " + where, "FTP poll of " + where + ": " + listed.error, record,
                 withoutNumbers(listed.error));
        return out;
    }
    memory.told.erase("ftp " + where);
    out.reached = true;
    const ReceivedAccount polled = ReceivedAccount::of(account.username, account.host, account.port, listed.peer);
    ReceivedFile here;
    here.account = polled;
    here.folder = where;
    PollRecord received(imports, memory, record);
    if (!received.read(here, "FTP poll of " + where)) return out;
    const QString kind = poll == FtpPoll::Schedules ? "Schedule" : "Project";
    const QString server = QString("on the FTP server %1 (folder %2)").arg(account.host, where);
    // What the server tells now of a refused file under its own name.
    std::map<QString, QString> stamps;
    for (const QString& name : ftpStampsWanted(names, received.rows, personnelID, kind)) {
        QString stamp;
        if (net::ftpStamp(account, folder, name, stamp, going) && !stamp.isEmpty()) stamps[name] = stamp;
    }
    const FtpFolderPlan plan =
        planFtpFolder(names, received.rows, personnelID, kind, stamps, !memory.noRename.count(polled.text()));
    // A row whose file is gone is done with; a claim whose rename may never
    // have happened is its name's again.
    for (const ReceivedFile& g : plan.gone) received.change(RecordChange::What::Gone, g);
    for (const ReceivedFile& u : plan.unclaimed) received.change(RecordChange::What::Unclaim, u);

    // The file as the office named it, and where it is on the server now.
    const auto keyOf = [&](const QString& name) { return where + "/" + name; };
    const auto placeText = [&](const QString& name, const QString& place) {
        return place == name ? keyOf(name) : QString("%1 (taken as %2)").arg(keyOf(name), place);
    };
    // Deletes a file that was imported from where it is. A file under its
    // own name (on a server that cannot rename) is first fetched again and
    // compared: one whose size or content changed since is left, and is
    // fetched as new by the next poll. True when it is gone.
    const auto removeImported = [&](const QString& name, const QString& place, const ReceivedFile* compared,
                                    const net::TransferProgress& until) {
        const QString key = keyOf(name);
        if (imports.removing) imports.removing(key);
        struct Ended {
            const IncomingImports& imports;
            ~Ended()
            {
                if (imports.removing) imports.removing({});
            }
        } ended{imports};
        if (compared) {
            QString why;
            const QString again = fetch.reserve(name, &why);
            const net::FtpResult r = again.isEmpty() ? net::FtpResult{net::FtpResult::Failure::Local, why, false, {}}
                                                     : fetch.download(account, folder, place, again, until);
            const bool same = r && QFileInfo(again).size() == compared->size && fileChecksum(again) == compared->sha256;
            if (!again.isEmpty()) fetch.remove(again);
            if (!r) {
                if (r.failure != net::FtpResult::Failure::Cancelled)
                    tellOnce(memory, key,
                             "FTP poll: " + key + " cannot be compared with the file imported before it is deleted: " +
                                 sentence(r.error) + " It is left on the server; the next poll deletes it once it "
                                 "is the file imported.",
                             record, "compare: " + r.error);
                return false;
            }
            if (!same) {
                tellOnce(memory, key,
                         "FTP poll: " + key +
                             " has changed on the server since it was fetched; it is left there and fetched as a new "
                             "file by the next poll.",
                         record, "changed: " + compared->sha256);
                return false;
            }
        }
        const net::FtpResult d = net::ftpDelete(account, folder, place, until);
        if (!d) {
            if (d.failure != net::FtpResult::Failure::Cancelled)
                tellOnce(memory, key,
                         "FTP poll: the imported " + placeText(name, place) +
                             " could not be deleted from the server: " + d.error +
                             " The next poll deletes it without importing it again.",
                         record, "delete: " + d.error);
            return false;
        }
        memory.told.erase(key);
        received.change(RecordChange::What::Gone, received.row(name, place == name ? QString() : place));
        return true;
    };

    enum class Next { Go, Stop };
    // A local file for name in Incoming; empty when none can be made, which
    // is told once while its cause lasts (the files stay on the server).
    const auto reserveLocal = [&](const QString& name) {
        QString why;
        const QString local = fetch.reserve(name, &why);
        if (local.isEmpty())
            tellOnce(memory, "folders",
                     "FTP poll of " + where + ": nothing can be fetched into " + folders.incoming + ": " +
                         sentence(why) + " The files stay on the server for the next poll.",
                     record, why);
        else
            memory.told.erase("folders");
        return local;
    };
    // Fetches the file at place into local (reserved for it) and does what
    // its content and the record say.
    const auto fetchAndDecide = [&](const QString& name, const QString& place, const std::vector<ReceivedFile>& rows,
                                    const QString& stamp, const QString& local) -> Next {
        const QString key = keyOf(name);
        const bool claimed = place != name;
        if (const net::FtpResult r = fetch.download(account, folder, place, local, going); !r) {
            fetch.remove(local);
            if (r.failure == net::FtpResult::Failure::Cancelled) return Next::Stop;
            tellOnce(memory, key, "FTP poll: " + placeText(name, place) + " cannot be downloaded: " + r.error, record);
            return Next::Go;
        }
        ReceivedFile done = received.row(name, claimed ? place : QString());
        done.size = QFileInfo(local).size();
        done.sha256 = fileChecksum(local);
        done.stamp = stamp;
        // Still being written as it was fetched: the server tells another size now.
        qint64 sizeNow = -1;
        if (!net::ftpSize(account, folder, place, sizeNow, going)) sizeNow = -1;
        FetchedAct act = decideFetched(done.size, done.sha256, sizeNow, rows);
        switch (act) {
        case FetchedAct::FetchAgainLater: fetch.remove(local); return Next::Go;
        case FetchedAct::LeaveRefused:
            // The same content that was refused: told then. On record where
            // it is now (its claim), or with what the server tells of it now,
            // so that it is not fetched again.
            fetch.remove(local);
            if (claimed || (!stamp.isEmpty() && (rows.empty() || rows.back().stamp != stamp)))
                received.refused(done, "It is fetched again at the next poll, and not told again.");
            return Next::Go;
        case FetchedAct::RemoveUnimported:
            // Imported by an earlier poll whose deletion did not happen.
            fetch.remove(local);
            if (removeImported(name, place, nullptr, going))
                note("FTP poll: " + key +
                     " was imported before and is deleted from the server without being imported again.");
            return Next::Go;
        case FetchedAct::AskWhetherHeld:
            if (heldByDatabase(imports, route, local)) {
                fetch.remove(local);
                if (received.change(RecordChange::What::Imported, done, "It is looked at again at the next poll.") &&
                    removeImported(name, place, nullptr, going))
                    note("FTP poll: " + key +
                         " was imported by an earlier version of the program, which ended before it noted the "
                         "import; the database holds what it brought, so it is deleted from the server without "
                         "being imported again.");
                return Next::Go;
            }
            act = FetchedAct::Import;
            break;
        case FetchedAct::Import: break;
        }
        const ExchangeResult r = importFile(imports, route, local, done, "FTP poll: " + key + " was imported.", record,
                                            name, server);
        if (!r && r.cancelled) {
            // Not imported now: the file waits on the server for the next poll.
            fetch.remove(local);
            return Next::Stop;
        }
        if (!r && r.local) {
            // This installation could not import it now: nothing is
            // recorded, and it is fetched again at the next poll; the rest
            // of the folder waits for it.
            ++out.failed;
            fetch.remove(local);
            const QString why = sentence(QString(r.text).replace(local, key));
            const QString next = claimed ? "It stays on the FTP server as " + place +
                                               " and is fetched again at the next poll."
                                         : QString("It stays on the FTP server and is fetched again at the next poll.");
            if (tellOnce(memory, key, "FTP poll: " + key + " was not imported: " + why + " " + next, record,
                         "local: " + r.text) &&
                imports.refused)
                imports.refused(route, key, why, next);
            return Next::Stop;
        }
        memory.told.erase(key);
        if (!r) {
            // On record before its copy is kept: a run that ends between
            // the two has the start keep it (see sweepIncomingLeftovers).
            ++out.failed;
            received.refused(done, "The file is fetched and told again at the next poll.");
            const QString kept = keepAside(local, folders);
            if (!kept.isEmpty() && kept != local) {
                ReceivedFile copy = done;
                copy.kept = QFileInfo(kept).fileName();
                received.change(RecordChange::What::Kept, copy);
            }
            const QString why = sentence(QString(r.text).replace(local, kept.isEmpty() ? key : kept));
            const QString next =
                (claimed ? "It stays on the FTP server as " + place + "; a new file under " + name +
                               " is fetched as new"
                         : QString("It stays on the FTP server and is fetched again once it has changed there")) +
                "; the file is " + keptAsText(kept) + ".";
            note(QString("FTP poll: %1 was not imported: %2 %3").arg(key, why, next));
            if (imports.refused) imports.refused(route, key, why, next);
            return Next::Go;
        }
        ++out.imported;
        fetch.remove(local);
        // Deleted also when the poll is being stopped meanwhile (bounded);
        // a file under its own name only while it is still the one imported.
        removeImported(name, place, claimed ? nullptr : &done, imports.finishing);
        return Next::Go;
    };

    for (const FtpStep& step : plan.steps) {
        if (stopped()) break;
        if (step.act == FtpStep::Act::Leave) continue;
        if (step.act == FtpStep::Act::RemoveImported) {
            // Imported by an earlier poll whose deletion did not happen; the
            // claim holds what was imported (nobody else writes it).
            if (removeImported(step.name, step.place, nullptr, going))
                note("FTP poll: " + keyOf(step.name) +
                     " was imported before and is deleted from the server without being imported again.");
            continue;
        }
        if (step.act == FtpStep::Act::Fetch) {
            // A claim of ours taken up, or a file under its own name on a
            // server that cannot rename (what it tells of it is kept with a
            // refusal, so that an unchanged file is not fetched again).
            const QString local = reserveLocal(step.name);
            if (local.isEmpty()) break;
            QString stamp;
            if (step.place == step.name) net::ftpStamp(account, folder, step.name, stamp, going);
            if (fetchAndDecide(step.name, step.place, step.rows, stamp, local) == Next::Stop) break;
            continue;
        }
        // Nothing is taken from the server while nothing can be fetched.
        const QString local = reserveLocal(step.name);
        if (local.isEmpty()) break;
        // Claimed: on record before the rename, so that a run that ends
        // after it finds the claim; the rows of the file go with it.
        const QString claim = claimNameOf(step.name, claimLetters());
        ReceivedFile claiming = received.row(step.name, claim);
        if (const RecordAnswer a = received.answer(RecordChange::What::Claim, claiming); !a.ok) {
            // A failure of this installation (a busy or read-only database):
            // the file is not touched, and the rest of the folder waits too.
            fetch.remove(local);
            tellOnce(memory, keyOf(step.name),
                     "FTP poll: " + keyOf(step.name) + " is not fetched now: the record of imports cannot be written: " +
                         sentence(a.error) + " It stays on the FTP server and is fetched again at the next poll.",
                     record, "claim: " + a.error);
            break;
        }
        const net::FtpResult renamed = net::ftpRename(account, folder, step.name, claim, going);
        if (!renamed) {
            // What the server holds now tells whether it renamed (the next
            // poll sees it, when it cannot be asked now).
            QStringList now;
            if (renamed.failure == net::FtpResult::Failure::Cancelled || !net::ftpList(account, folder, "*", now, going)) {
                fetch.remove(local);
                break;
            }
            if (!now.contains(claim)) {
                received.change(RecordChange::What::Unclaim, claiming);
                if (!now.contains(step.name)) {
                    fetch.remove(local);  // taken away meanwhile: not ours
                    continue;
                }
                // The server does not rename: this file, and the rest of the
                // run, are fetched under their own names and deleted only
                // while their size and content are those imported.
                memory.noRename.insert(polled.text());
                tellOnce(memory, "rename " + polled.text(),
                         "FTP poll: the FTP server at " + account.host + " does not rename " + keyOf(step.name) +
                             " (" + sentence(renamed.error) +
                             ") Its files are fetched under their own names, and each is deleted only while its "
                             "size and content are those imported.",
                         record, "rename");
                QString stamp;
                net::ftpStamp(account, folder, step.name, stamp, going);
                if (fetchAndDecide(step.name, step.name, step.rows, stamp, local) == Next::Stop) break;
                continue;
            }
            // Renamed, though the server's answer was lost.
        }
        if (fetchAndDecide(step.name, claim, step.rows, {}, local) == Next::Stop) break;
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
    imports.note = [main](const RecordChange& change) {
        RecordAnswer a;
        try {
            switch (change.what) {
            case RecordChange::What::Refused:
            case RecordChange::What::Ignored:
            case RecordChange::What::Imported: {
                ReceivedFile f = change.file;
                f.outcome = change.what == RecordChange::What::Refused   ? ReceivedFile::Outcome::Refused
                            : change.what == RecordChange::What::Ignored ? ReceivedFile::Outcome::Ignored
                                                                         : ReceivedFile::Outcome::Imported;
                recordReceived(*main, f);
                break;
            }
            case RecordChange::What::Claim: claimReceived(*main, change.file); break;
            case RecordChange::What::Unclaim: unclaimReceived(*main, change.file); break;
            case RecordChange::What::Gone: markReceivedGone(*main, change.file); break;
            case RecordChange::What::Kept: recordRefusedCopy(*main, change.file.sha256, change.file.kept); break;
            }
            a.ok = true;
        } catch (const db::DbError& e) {
            a.error = QString::fromUtf8(e.what());
        }
        return a;
    };
    imports.holds = [main](MailRoute route, const QString& path) { return databaseHoldsFile(*main, route, path); };
}

namespace {

// A list file read through, each row of its lists looked for in the main
// database as it is read: the first row missing ends the reading.
class ListRowsHeld final : public VESKXmlParser::StreamSink {
public:
    struct Missing {};

    explicit ListRowsHeld(db::Connection& main) : m_main(main) {}
    bool rows = false;  // a row of a list was read

    void Opened(const VESKXmlParser::Element& e) override
    {
        const int level = e.GetLevel();
        if (level == 0 && e.GetName() != rootNameOf(ImportKind::Lists)) throw Missing{};
        if (level == 1) m_block = e.GetName() == "tables";
        if (level == 2 && m_block) {
            m_table = attribute(e, "name");
            m_columns.clear();
            // Only the lists the import writes (not the people it reads past).
            if (!importAllows(ImportKind::Lists, m_table) || importIgnores(ImportKind::Lists, m_table)) {
                m_table.clear();
            } else {
                for (const db::ColumnInfo& c : m_main.tableColumns(m_table)) m_columns << c.name;
                if (m_columns.isEmpty()) throw Missing{};
            }
        }
        if (level == 3) m_row.clear();
    }
    void Closed(const VESKXmlParser::Element& e) override
    {
        const int level = e.GetLevel();
        if (m_table.isEmpty()) return;
        if (level == 4) {
            const QString column = attribute(e, "name");
            // A column the table lacks was never written: the file's rows are not what it holds.
            const auto known = std::find_if(m_columns.begin(), m_columns.end(), [&](const QString& c) {
                return c.compare(column, Qt::CaseInsensitive) == 0;
            });
            if (known == m_columns.end()) throw Missing{};
            m_row.emplace_back(*known, QString::fromUtf8(e.GetText().c_str()));
        } else if (level == 3) {
            rows = true;
            if (!held()) throw Missing{};
        }
    }

private:
    static QString attribute(const VESKXmlParser::Element& e, const char* name)
    {
        const int at = e.FindAttribute(name);
        const auto* a = at >= 0 ? e.GetAttribute(unsigned(at)) : nullptr;
        return a ? QString::fromUtf8(a->GetValue().c_str()) : QString();
    }
    // The row as the table holds it: each value as the file gives it, as
    // the number it reads as, or (for an empty value) no value.
    bool held()
    {
        QStringList where;
        std::vector<db::Value> values;
        for (const auto& [column, text] : m_row) {
            const int n = int(values.size()) + 1;
            const QString c = "\"" + QString(column).replace("\"", "\"\"") + "\"";
            where << QString("(%1 IS ?%2 OR CAST(%1 AS TEXT) IS ?%2 OR (?%2 = '' AND %1 IS NULL) OR "
                             "(typeof(%1) IN ('integer', 'real') AND %1 = ?%3))")
                         .arg(c)
                         .arg(n)
                         .arg(n + 1);
            values.push_back(text);
            std::optional<double> number;
            try {
                if (!text.trimmed().isEmpty()) number = TextToFloat(text);
            } catch (const std::exception&) {
            }
            values.push_back(number ? db::Value(*number) : db::Value());
        }
        if (where.isEmpty()) return true;
        const QString table = "\"" + QString(m_table).replace("\"", "\"\"") + "\"";
        db::Statement st = m_main.prepare(QString("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table, where.join(" AND ")));
        st.bindAll(values);
        return st.step();
    }

    db::Connection& m_main;
    bool m_block = false;
    QString m_table;
    QStringList m_columns;
    std::vector<std::pair<QString, QString>> m_row;
};

}  // namespace

bool databaseHoldsFile(db::Connection& mainDatabase, MailRoute route, const QString& path)
{
    try {
        switch (route) {
        case MailRoute::Schedule: {
            const std::optional<QString> task = scheduleFileTask(path);
            bool ok = false;
            const qint64 id = task ? task->trimmed().toLongLong(&ok) : 0;
            return ok && mainDatabase.scalar("SELECT 1 FROM \"TA_Schedule\" WHERE \"ScheduleID\" = ?1 LIMIT 1",
                                             {std::int64_t(id)})
                             .has_value();
        }
        case MailRoute::Project: {
            TAVO_Project header;
            if (!ReadProjectFileHeader(path, header)) return false;
            return mainDatabase.scalar("SELECT 1 FROM \"Projects\" WHERE \"ProjectID\" = ?1 LIMIT 1",
                                       {header.ProjectID})
                .has_value();
        }
        case MailRoute::Lists: {
            ListRowsHeld sink(mainDatabase);
            if (!VESKXmlParser().Stream(QFile::encodeName(path).toStdString(), sink)) return false;
            return sink.rows;
        }
        case MailRoute::None: break;
        }
    } catch (const ListRowsHeld::Missing&) {
    } catch (const VESKXmlParserError&) {
    } catch (const db::DbError&) {
    }
    return false;
}

}  // namespace tavo
