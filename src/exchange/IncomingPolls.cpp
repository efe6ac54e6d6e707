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
#include <chrono>
#include <thread>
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

namespace {

// What every poll works with: the polls' folders, the imports and the record
// of imports, what the polls keep from one poll to the next, where lines are
// told, and what stops it.
class PollSteps {
protected:
    PollSteps(const IncomingFolders& folders, const IncomingImports& imports, PollMemory& memory,
              const IncomingRecord& record, const net::TransferProgress& going)
        : m_folders(folders), m_imports(imports), m_memory(memory), m_record(record), m_going(going),
          m_received(imports, memory, record), m_fetch(folders)
    {
    }
    bool stopped() const { return m_going && !m_going(0, 0); }
    void note(const QString& line) const
    {
        if (m_record) m_record(line);
    }

    const IncomingFolders& m_folders;
    const IncomingImports& m_imports;
    PollMemory& m_memory;
    const IncomingRecord& m_record;
    const net::TransferProgress& m_going;
    PollRecord m_received;
    IncomingFetch m_fetch;
    PollOutcome m_out;
};

// One poll of the mailbox, in named steps. A session lists the mailbox and
// takes each mail in turn: fetched whole and known by its full text, so that
// a mailbox that gives its IDs again imports nothing twice and deletes
// nothing unimported; then removed (imported before), left (refused, or not
// for this installation) or imported. A mail imported is removed in a session
// of its own, only while the mailbox still holds its text under its ID.
class MailboxPoll : PollSteps {
public:
    MailboxPoll(const net::Pop3Account& account, const QString& serviceEmail, const IncomingFolders& folders,
                const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record,
                const net::TransferProgress& going)
        : PollSteps(folders, imports, memory, record, going), m_account(account), m_office(serviceEmail)
    {
    }
    PollOutcome run();

private:
    // What follows a step: the next mail of the session, a new session (the
    // mailbox has changed), or the end of the poll.
    enum class Next { Go, Again, Stop };
    // A mail fetched whole in this session.
    struct Mail {
        MailListed listed;
        QByteArray raw;
        ReceivedFile source;  // its row: its ID, size in the mailbox and full text
        QString what;         // its subject and sender, in words
    };
    Next listAndTake(net::Pop3Session& session);
    Next take(net::Pop3Session& session, const MailStep& step);
    bool waitsForProject(net::Pop3Session& session, const MailListed& m);
    std::optional<Next> byWhatImportedBefore(net::Pop3Session& session, const Mail& mail);
    Next decide(net::Pop3Session& session, Mail& mail, const std::vector<ReceivedFile>& earlier);
    Next import(net::Pop3Session& session, const Mail& mail, MailRoute route, const net::ReceivedAttachment& file,
                ReceivedFile done, FetchedAct act);
    bool removeHere(net::Pop3Session& session, const Mail& mail, const QString& why);
    void removeImported(const Mail& mail);
    void leave(const Mail& mail, const QString& why, const QString& subject, bool forGood);
    void refuse(const Mail& mail, const QString& why, const QString& subject);

    const net::Pop3Account& m_account;
    const QString& m_office;
};

PollOutcome MailboxPoll::run()
{
    if (const QString refused = m_fetch.problem(); !refused.isEmpty()) {
        tellOnce(m_memory, "folders", "Mail poll: nothing is fetched: " + refused, m_record, refused);
        return m_out;
    }
    // One session per imported mail: it ends (QUIT) before the import, and
    // the removal has a session of its own, followed by QUIT at once, so
    // that it holds however the poll ends later; the next session lists
    // what is left.
    while (!stopped()) {
        net::Pop3Session session(m_account, m_going);
        const Next next = listAndTake(session);
        session.close();
        if (next != Next::Again) break;
    }
    return m_out;
}

MailboxPoll::Next MailboxPoll::listAndTake(net::Pop3Session& session)
{
    std::vector<net::Pop3Message> messages;
    if (const net::Pop3Result r = session.open(messages); !r) {
        // Told once while it lasts (a time in it changes nothing).
        tellOnce(m_memory, "mailbox", "Mail poll: " + sentence(r.error), m_record, withoutNumbers(r.error));
        return Next::Stop;
    }
    m_memory.told.erase("mailbox");
    m_out.reached = true;
    ReceivedFile box;
    box.kind = ReceivedFile::Kind::Mail;
    box.account = ReceivedAccount::of(m_account.username, m_account.host, m_account.port, session.peer());
    if (!m_received.read(box, "Mail poll")) return Next::Stop;
    std::vector<MailListed> listed;
    for (const net::Pop3Message& m : messages) listed.push_back({m.number, m.uid, m.size});
    const MailboxPlan plan = planMailbox(listed, m_received.rows, m_memory.mailUids);
    // A row whose mail is gone is done with.
    for (const ReceivedFile& g : plan.gone) m_received.change(RecordChange::What::Gone, g);
    for (const MailStep& step : plan.steps) {
        if (stopped()) return Next::Stop;
        if (step.act == MailStep::Act::Leave) continue;
        if (const Next next = take(session, step); next != Next::Go) return next;
    }
    return Next::Stop;
}

// While a project is open a project or list mail waits: known by its header
// alone, it is not fetched whole at every poll.
bool MailboxPoll::waitsForProject(net::Pop3Session& session, const MailListed& m)
{
    if (!m_imports.projectWaits || !m_imports.projectWaits()) return false;
    QByteArray head;
    net::ReceivedMail peek;
    if (!session.header(m.number, head) || !net::readMail(head, peek, nullptr)) return false;
    const MailRoute route = mailRouteOf(peek.subject);
    return (route == MailRoute::Project || route == MailRoute::Lists) && isOfficeSender(peek.fromAddress, m_office);
}

MailboxPoll::Next MailboxPoll::take(net::Pop3Session& session, const MailStep& step)
{
    if (waitsForProject(session, step.mail)) return Next::Go;
    Mail mail{step.mail, {}, {}, {}};
    if (const net::Pop3Result r = session.retrieve(step.mail.number, mail.raw); !r) {
        // The session is gone; the rest waits for the next tick.
        tellOnce(m_memory, "mailbox", "Mail poll: " + sentence(r.error), m_record, withoutNumbers(r.error));
        return Next::Stop;
    }
    mail.source = m_received.row(step.mail.uid);
    mail.source.stamp = step.mail.size >= 0 ? QString::number(step.mail.size) : QString();
    mail.source.whole = contentChecksum(mail.raw);
    const net::ReceivedMail head = headerOf(mail.raw);
    mail.what = mailText(head.subject, head.fromAddress);
    if (const std::optional<Next> known = byWhatImportedBefore(session, mail)) return *known;
    return decide(session, mail, step.rows);
}

// A mail whose full text is on record is that mail, under whatever ID: one
// imported is removed without being imported again, one refused or not for
// this installation is left, told before. Nothing when its text is not on
// record.
std::optional<MailboxPoll::Next> MailboxPoll::byWhatImportedBefore(net::Pop3Session& session, const Mail& mail)
{
    const RecordAnswer known = m_imports.ofWhole ? m_imports.ofWhole(m_received.here(mail.source))
                                                 : RecordAnswer{true, {}, {}};
    if (!known.ok) {
        tellOnce(m_memory, "record",
                 "Mail poll: nothing is fetched, imported or deleted from a server: the record of imports cannot be "
                 "read: " + sentence(known.error),
                 m_record, "read: " + known.error);
        return Next::Stop;
    }
    if (known.rows.empty()) return std::nullopt;
    switch (known.rows.back().outcome) {
    case ReceivedFile::Outcome::Imported:
        return removeHere(session, mail,
                          "was imported before and is deleted from the mailbox without being imported again.")
                   ? Next::Go
                   : Next::Stop;
    case ReceivedFile::Outcome::Refused:
    case ReceivedFile::Outcome::Ignored: m_memory.mailUids.insert(mailLeftKey(mail.listed)); return Next::Go;
    case ReceivedFile::Outcome::Claimed:
    case ReceivedFile::Outcome::Pending: break;
    }
    return std::nullopt;
}

// A mail not on record by its text: decided by what it is, and by the rows
// an earlier version kept of its ID (which know its file's content only).
MailboxPoll::Next MailboxPoll::decide(net::Pop3Session& session, Mail& mail, const std::vector<ReceivedFile>& earlier)
{
    net::ReceivedMail parsed;
    QString error;
    if (!net::readMail(mail.raw, parsed, &error)) {
        const net::ReceivedMail head = headerOf(mail.raw);
        refuse(mail, QString("%1 cannot be read (%2); it stays in the mailbox.").arg(mail.what, error), head.subject);
        return Next::Go;
    }
    mail.what = mailText(parsed.subject, parsed.fromAddress);
    const MailRoute route = mailRouteOf(parsed.subject);
    if (route == MailRoute::None) {
        leave(mail, mail.what + " is no exchange mail; it stays in the mailbox.", parsed.subject, true);
        return Next::Go;
    }
    if (!isOfficeSender(parsed.fromAddress, m_office)) {
        leave(mail, mail.what + " is not from the office address; it stays in the mailbox.", parsed.subject, false);
        return Next::Go;
    }
    // A project file would replace the open project, a list file the lists
    // its windows hold: both wait until it is closed.
    if (route != MailRoute::Schedule && m_imports.projectWaits && m_imports.projectWaits()) return Next::Go;
    // Each later file of the mail replaces the one before: the last is the mail's file.
    const net::ReceivedAttachment* file = nullptr;
    for (const net::ReceivedAttachment& a : parsed.attachments)
        if (isExchangeAttachment(route, a.fileName)) file = &a;
    if (!file) {
        refuse(mail, mail.what + " carries no " + routeName(route) + " file; nothing was imported and it stays in the mailbox.",
               parsed.subject);
        return Next::Go;
    }
    ReceivedFile done = mail.source;
    done.size = file->body.size();
    done.sha256 = contentChecksum(file->body);
    done.subject = parsed.subject;
    const FetchedAct act = decideFetched(done.size, done.sha256, -1, earlier);
    if (act == FetchedAct::RemoveUnimported)
        return removeHere(session, mail,
                          "was imported before and is deleted from the mailbox without being imported again.")
                   ? Next::Go
                   : Next::Stop;
    if (act == FetchedAct::LeaveRefused) {
        // The same content that was refused: told then. On record with its
        // full text now, so that it is not fetched again.
        m_received.refused(done, "It is fetched again at the next poll, and not told again.");
        return Next::Go;
    }
    return import(session, mail, route, *file, done, act);
}

MailboxPoll::Next MailboxPoll::import(net::Pop3Session& session, const Mail& mail, MailRoute route,
                                      const net::ReceivedAttachment& file, ReceivedFile done, FetchedAct act)
{
    const QString& uid = mail.listed.uid;
    const SavedAttachment saved = m_fetch.saveAttachment(file.fileName, file.body);
    if (!saved.saved()) {
        tellOnce(m_memory, uid, "Mail poll: " + mail.what + ": " + sentence(saved.Error) + " It stays in the mailbox.",
                 m_record, saved.Error);
        return Next::Go;
    }
    if (act == FetchedAct::AskWhetherHeld && heldByDatabase(m_imports, route, saved.Path)) {
        // Imported by an earlier version, which ended before it confirmed
        // the import: not imported over what the user did since.
        m_fetch.remove(saved.Path);
        if (!m_received.change(RecordChange::What::Imported, done, "The mail is looked at again at the next poll."))
            return Next::Go;
        return removeHere(session, mail,
                          "was imported by an earlier version of the program, which ended before it noted the "
                          "import; the database holds what its file brought, so it is deleted from the mailbox "
                          "without being imported again.")
                   ? Next::Go
                   : Next::Stop;
    }
    // Nobody waits on the mailbox while the import (and what it shows)
    // waits for the user.
    session.close();
    const QString fileNamed =
        QString("the %1 file %2 of %3").arg(routeName(route), quotedOutsideText(file.fileName), mail.what);
    const ExchangeResult r = importFile(m_imports, route, saved.Path, done, "Mail poll: " + fileNamed + " was imported.",
                                        m_record, quotedOutsideText(file.fileName), "attached to " + mail.what);
    if (!r && r.cancelled) {
        // Not imported now: the mail waits in the mailbox for the next poll.
        m_fetch.remove(saved.Path);
        return Next::Stop;
    }
    if (!r && r.local) {
        // This installation could not import it now: nothing is recorded,
        // and the mail is fetched again at the next poll; the rest of the
        // mailbox waits for it.
        m_fetch.remove(saved.Path);
        const QString why = sentence(QString(r.text).replace(saved.Path, quotedOutsideText(file.fileName)));
        const QString next = "The mail stays in the mailbox and is fetched again at the next poll.";
        if (tellOnce(m_memory, uid, "Mail poll: " + fileNamed + " was not imported: " + why + " " + next, m_record,
                     "local: " + r.text) &&
            m_imports.refused)
            m_imports.refused(route, quotedOutsideText(file.fileName) + " of " + mail.what, why, next);
        return Next::Stop;
    }
    if (!r) {
        // On record before its copy is kept: a run that ends between the two
        // has the start keep it (see sweepIncomingLeftovers).
        ++m_out.failed;
        if (!m_received.refused(done, "The mail is fetched and told again at the next poll."))
            m_memory.mailUids.insert(mailLeftKey(mail.listed));
        const QString kept = keepAside(saved.Path, m_folders);
        if (!kept.isEmpty() && kept != saved.Path) {
            ReceivedFile copy = done;
            copy.kept = QFileInfo(kept).fileName();
            m_received.change(RecordChange::What::Kept, copy);
        }
        const QString why =
            sentence(QString(r.text).replace(saved.Path, kept.isEmpty() ? quotedOutsideText(file.fileName) : kept));
        note(QString("Mail poll: %1 was not imported: %2 The mail stays in the mailbox; the file is %3.")
                 .arg(fileNamed, why, keptAsText(kept)));
        if (m_imports.refused)
            m_imports.refused(route, quotedOutsideText(file.fileName) + " of " + mail.what, why,
                              "The mail stays in the mailbox and is not imported again; the file is " +
                                  keptAsText(kept) + ".");
        return Next::Again;
    }
    ++m_out.imported;
    m_fetch.remove(saved.Path);
    m_memory.told.erase(uid);
    Mail imported = mail;
    imported.source = done;
    removeImported(imported);
    // Told once the mail is removed: nothing the user reads holds the removal back.
    if (m_imports.imported && !r.text.isEmpty()) m_imports.imported(route, r.text);
    return Next::Again;
}

// Removes the mail in this session (which holds the mailbox as it listed
// it, and the mail as fetched); false when the mailbox refused, told once
// while it refuses.
bool MailboxPoll::removeHere(net::Pop3Session& session, const Mail& mail, const QString& why)
{
    if (const net::Pop3Result d = session.remove(mail.listed.number); !d) {
        tellOnce(m_memory, mail.listed.uid,
                 "Mail poll: " + mail.what + " was imported before, but the mailbox did not delete it: " +
                     sentence(d.error) + " The next poll tries again, without importing it.",
                 m_record, "delete: " + withoutNumbers(d.error));
        return false;
    }
    m_memory.told.erase(mail.listed.uid);
    note("Mail poll: " + mail.what + " " + why);
    return true;
}

// Removes a mail just imported in a session of its own, ended at once (QUIT)
// so that the removal holds however the poll ends later; it goes on when the
// poll is being stopped meanwhile (following finishing), and removes the
// mail only while the mailbox holds its full text under its ID.
void MailboxPoll::removeImported(const Mail& mail)
{
    if (m_imports.removing) m_imports.removing(mail.what);
    net::Pop3Session removal(m_account, m_imports.finishing);
    std::vector<net::Pop3Message> now;
    net::Pop3Result d = removal.open(now);
    bool another = false;
    if (d) {
        const auto it = std::find_if(now.begin(), now.end(), [&](const auto& n) { return n.uid == mail.listed.uid; });
        if (it != now.end()) {
            QByteArray raw;
            d = removal.retrieve(it->number, raw);
            another = d && contentChecksum(raw) != mail.source.whole;
            if (d && !another) d = removal.remove(it->number);
        }
    }
    removal.close();
    if (m_imports.removing) m_imports.removing({});
    if (another)
        note("Mail poll: " + mail.what + " was imported, but the mailbox now holds another mail under its ID; "
                                         "nothing is deleted.");
    else if (!d)
        // The same condition as the next poll's refused delete: told once.
        tellOnce(m_memory, mail.listed.uid,
                 "Mail poll: " + mail.what + " was imported, but the mailbox did not delete it: " + sentence(d.error) +
                     " The next poll deletes it without importing it again.",
                 m_record, "delete: " + withoutNumbers(d.error));
}

// Not for this installation: left untouched for the rest of the run. A mail
// that is no exchange mail by its subject is so for good: it is on record,
// so that it is told once, also across starts. One from another sender is
// looked at again at the next start (the office address may be set
// otherwise by then).
void MailboxPoll::leave(const Mail& mail, const QString& why, const QString& subject, bool forGood)
{
    ReceivedFile f = mail.source;
    f.outcome = ReceivedFile::Outcome::Ignored;
    f.size = mail.raw.size();
    f.subject = subject;
    if (!forGood || !m_received.change(RecordChange::What::Ignored, f, "The mail is told again at the next start."))
        m_memory.mailUids.insert(mailLeftKey(mail.listed));
    ++m_out.left;
    note("Mail poll: " + why);
}

// Refused: on record, so that it is told once, also across starts.
void MailboxPoll::refuse(const Mail& mail, const QString& why, const QString& subject)
{
    ReceivedFile f = mail.source;
    f.size = mail.raw.size();
    f.sha256 = contentChecksum(mail.raw);
    f.subject = subject;
    if (!m_received.refused(f, "The mail is fetched and told again at the next start."))
        m_memory.mailUids.insert(mailLeftKey(mail.listed));
    ++m_out.failed;
    note("Mail poll: " + why);
}

}  // namespace

PollOutcome pollMailbox(const net::Pop3Account& account, const QString& serviceEmail, const IncomingFolders& folders,
                        const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record,
                        const net::TransferProgress& going)
{
    return MailboxPoll(account, serviceEmail, folders, imports, memory, record, going).run();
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

// One poll of one FTP folder, in named steps beside its plan (see
// planFtpFolder): the folder listed; each of the user's files taken once it
// has stopped changing, claimed where the server renames, fetched and
// decided by its content; a file imported removed while it is still the
// file imported, and what its import has to say told after that.
class FtpFolderPoll : PollSteps {
public:
    FtpFolderPoll(const net::FtpAccount& account, FtpPoll poll, int personnelID, const IncomingFolders& folders,
                  const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record,
                  const net::TransferProgress& going)
        : PollSteps(folders, imports, memory, record, going), m_account(account), m_folder(ftpPollFolder(poll)),
          m_where(m_folder.mid(1).join('/')), m_kind(poll == FtpPoll::Schedules ? "Schedule" : "Project"),
          m_route(poll == FtpPoll::Schedules ? MailRoute::Schedule : MailRoute::Project), m_personnelID(personnelID)
    {
    }
    PollOutcome run();

private:
    enum class Next { Go, Stop };
    // The file as the office named it, and where it is on the server now.
    QString keyOf(const QString& name) const { return m_where + "/" + name; }
    QString placeText(const QString& name, const QString& place) const
    {
        return place == name ? keyOf(name) : QString("%1 (taken as %2)").arg(keyOf(name), place);
    }
    QString stampOf(const QString& place);
    std::set<QString> stillChanging(const FtpFolderPlan& plan);
    Next take(const FtpStep& step);
    Next lookBeforeClaim(const FtpStep& step, bool& take);
    Next claimAndFetch(const FtpStep& step, const QString& local);
    QString reserveLocal(const QString& name);
    Next downloadFailed(const net::FtpResult& r, const QString& name, const QString& place, const QString& local);
    Next fetchAndDecide(const QString& name, const QString& place, const std::vector<ReceivedFile>& rows,
                        const QString& local);
    bool stillArriving(const QString& name, const QString& local, const QString& sha256);
    Next importFetched(const QString& name, const QString& place, const ReceivedFile& done, const QString& local);
    std::optional<bool> stillTheFileImported(const QString& name, const QString& place, const ReceivedFile& compared,
                                             const net::TransferProgress& until);
    // What became of a file imported that was to be deleted.
    enum class Removal { Deleted, Gone, Left };
    Removal removeImported(const QString& name, const QString& place, const ReceivedFile* compared,
                           const net::TransferProgress& until);
    bool goneMeanwhile(const QString& name, const QString& place, const net::TransferProgress& until);

    const net::FtpAccount& m_account;
    const QStringList m_folder;
    const QString m_where;
    const QString m_kind;
    const MailRoute m_route;
    const int m_personnelID;
    ReceivedAccount m_polled;
};

PollOutcome FtpFolderPoll::run()
{
    if (m_route == MailRoute::Project && m_imports.projectWaits && m_imports.projectWaits()) return m_out;
    if (const QString refused = m_fetch.problem(); !refused.isEmpty()) {
        tellOnce(m_memory, "folders", "FTP poll of " + m_where + ": nothing is fetched: " + refused, m_record, refused);
        return m_out;
    }
    QStringList names;
    const net::FtpResult listed = net::ftpList(m_account, m_folder, "*", names, m_going);
    if (!listed) {
        // Told once while it lasts, for each folder.
        tellOnce(m_memory, "ftp " + m_where, "FTP poll of " + m_where + ": " + sentence(listed.error), m_record,
                 withoutNumbers(listed.error));
        return m_out;
    }
    m_memory.told.erase("ftp " + m_where);
    m_out.reached = true;
    m_polled = ReceivedAccount::of(m_account.username, m_account.host, m_account.port, listed.peer);
    ReceivedFile here;
    here.account = m_polled;
    here.folder = m_where;
    if (!m_received.read(here, "FTP poll of " + m_where)) return m_out;
    // What the server tells now of a claim whose content was refused.
    std::map<QString, QString> stamps;
    for (const QString& claim : ftpStampsWanted(names, m_received.rows))
        if (const QString stamp = stampOf(claim); !stamp.isEmpty()) stamps[claim] = stamp;
    const FtpFolderPlan plan = planFtpFolder(names, m_received.rows, m_personnelID, m_kind, stamps,
                                             !m_memory.noRename.count(m_polled.text()));
    // A row whose file is gone is done with; a claim whose rename may never
    // have happened is its name's again.
    for (const ReceivedFile& g : plan.gone) m_received.change(RecordChange::What::Gone, g);
    for (const ReceivedFile& u : plan.unclaimed) m_received.change(RecordChange::What::Unclaim, u);
    const std::set<QString> changing = stillChanging(plan);
    for (const FtpStep& step : plan.steps) {
        if (stopped()) break;
        if (step.place == step.name && changing.count(step.name)) continue;
        if (take(step) == Next::Stop) break;
    }
    return m_out;
}

// What the server tells of the file at place now ("<size> <time>", or its
// size alone); empty when it tells nothing.
QString FtpFolderPoll::stampOf(const QString& place)
{
    QString stamp;
    if (!net::ftpStamp(m_account, m_folder, place, stamp, m_going)) stamp.clear();
    return stamp;
}

// The office's files (under their own names) that are still changing: a
// file is taken only once the server told the same of it at two looks some
// seconds apart (the look of an earlier poll counts). A server that tells
// nothing of a file cannot show it changing; a file it gives cut short is
// looked at again (see fetchAndDecide).
std::set<QString> FtpFolderPoll::stillChanging(const FtpFolderPlan& plan)
{
    std::map<QString, QString> first;
    bool wait = false;
    for (const FtpStep& step : plan.steps) {
        if (step.place != step.name || step.act == FtpStep::Act::Leave) continue;
        const QString stamp = stampOf(step.name);
        if (stamp.isEmpty()) continue;
        first[step.name] = stamp;
        const auto seen = m_memory.seen.find(m_polled.text() + " " + keyOf(step.name));
        if (seen == m_memory.seen.end() || seen->second != stamp) wait = true;
    }
    std::set<QString> changing;
    if (!wait) return changing;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_imports.settleMs);
    while (std::chrono::steady_clock::now() < until && !stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& [name, stamp] : first) {
        const QString now = stampOf(name);
        m_memory.seen[m_polled.text() + " " + keyOf(name)] = now;
        if (now != stamp) changing.insert(name);
    }
    return changing;
}

FtpFolderPoll::Next FtpFolderPoll::take(const FtpStep& step)
{
    switch (step.act) {
    case FtpStep::Act::Leave: return Next::Go;
    case FtpStep::Act::RemoveImported:
        // Imported by an earlier poll whose deletion did not happen; the
        // claim holds what was imported (nobody else writes it).
        if (removeImported(step.name, step.place, nullptr, m_going) == Removal::Deleted)
            note("FTP poll: " + keyOf(step.name) +
                 " was imported before and is deleted from the server without being imported again.");
        return Next::Go;
    case FtpStep::Act::Fetch: {
        // A claim of ours taken up, or a file under its own name on a server
        // that cannot rename.
        const QString local = reserveLocal(step.name);
        if (local.isEmpty()) return Next::Stop;
        return fetchAndDecide(step.name, step.place, step.rows, local);
    }
    case FtpStep::Act::Claim: {
        bool whole = false;
        if (const Next n = lookBeforeClaim(step, whole); n == Next::Stop || !whole) return n;
        // Nothing is taken from the server while nothing can be fetched.
        const QString local = reserveLocal(step.name);
        if (local.isEmpty()) return Next::Stop;
        return claimAndFetch(step, local);
    }
    }
    return Next::Go;
}

// A file under the office's name is claimed only once it reads whole (or
// has stayed cut short for the while the polls allow an upload): until then
// the office's client may still be writing it, or may resume an upload that
// stopped (APPE, appending to the name), and a claim would part the file
// from its rest. It is fetched where it is to be read, and left there while
// it may still be arriving; take tells whether to claim it now.
FtpFolderPoll::Next FtpFolderPoll::lookBeforeClaim(const FtpStep& step, bool& take)
{
    take = false;
    const QString look = reserveLocal(step.name);
    if (look.isEmpty()) return Next::Stop;
    if (const net::FtpResult r = m_fetch.download(m_account, m_folder, step.name, look, m_going); !r) {
        // Taken away meanwhile (by another installation polling the
        // account): not ours, and nothing to tell.
        if (r.failure == net::FtpResult::Failure::NotFound) {
            m_fetch.remove(look);
            return Next::Go;
        }
        return downloadFailed(r, step.name, step.name, look);
    }
    m_memory.told.erase("folders");
    take = !stillArriving(step.name, look, fileChecksum(look));
    m_fetch.remove(look);
    return Next::Go;
}

// Claimed: on record before the rename, so that a run that ends after it
// finds the claim; the rows of the file go with it. A server that does not
// rename has this file, and the rest of the run, fetched under their own
// names.
FtpFolderPoll::Next FtpFolderPoll::claimAndFetch(const FtpStep& step, const QString& local)
{
    const QString key = keyOf(step.name);
    const QString claim = claimNameOf(step.name, claimLetters());
    const ReceivedFile claiming = m_received.row(step.name, claim);
    if (const RecordAnswer a = m_received.answer(RecordChange::What::Claim, claiming); !a.ok) {
        // A failure of this installation (a busy or read-only database): the
        // file is not touched, and the rest of the folder waits too.
        m_fetch.remove(local);
        tellOnce(m_memory, key,
                 "FTP poll: " + key + " is not fetched now: the record of imports cannot be written: " +
                     sentence(a.error) + " It stays on the FTP server and is fetched again at the next poll.",
                 m_record, "claim: " + a.error);
        return Next::Stop;
    }
    const net::FtpResult renamed = net::ftpRename(m_account, m_folder, step.name, claim, m_going);
    if (renamed) return fetchAndDecide(step.name, claim, step.rows, local);
    // What the server holds now tells whether it renamed (the next poll sees
    // it, when it cannot be asked now).
    QStringList now;
    if (renamed.failure == net::FtpResult::Failure::Cancelled || !net::ftpList(m_account, m_folder, "*", now, m_going)) {
        m_fetch.remove(local);
        return Next::Stop;
    }
    // Renamed, though the server's answer was lost.
    if (now.contains(claim)) return fetchAndDecide(step.name, claim, step.rows, local);
    m_received.change(RecordChange::What::Unclaim, claiming);
    if (!now.contains(step.name)) {
        m_fetch.remove(local);  // taken away meanwhile: not ours
        return Next::Go;
    }
    m_memory.noRename.insert(m_polled.text());
    // Told once, also across starts.
    const RecordAnswer known = m_received.answer(RecordChange::What::NoRename, claiming);
    if (known.ok && !known.rows.empty()) m_memory.told["rename " + m_polled.text()] = "rename";
    // In the server's own words where it gave them.
    const QString said = renamed.error.section(QStringLiteral("The server said: "), -1);
    const QString server = net::hostPortText(m_account.host, m_account.port);
    if (tellOnce(m_memory, "rename " + m_polled.text(),
                 QString("FTP poll: the FTP server at %1 does not rename files (asked to rename %2, it answered: %3) "
                         "Such a server serves one installation only: where two installations poll the same account "
                         "there, both may import a file. Its files are fetched under their own names, and each is "
                         "deleted only while its content is the one imported.")
                     .arg(server, key, sentence(said)),
                 m_record, "rename") &&
        known.ok && m_imports.warning)
        // Where the user sees it, once: what it means and what to do.
        m_imports.warning(
            QString("The FTP server at %1 does not rename files (it answered: %2)\n\nThe program takes a file from "
                    "the server by renaming it, so that no other installation polling the same account (%3) takes "
                    "it too. On this server it cannot: where two installations poll this account, both may import "
                    "the same file.\n\nGive each installation an FTP account of its own, or let one installation "
                    "alone poll this account (on every other one, empty the FTP server in Preferences), or ask "
                    "whoever keeps the server to allow this account to rename files.\n\nThis is told once; the "
                    "polls go on, taking the files under their own names.")
                .arg(server, sentence(said), m_account.username),
            "FTP Server Cannot Rename");
    return fetchAndDecide(step.name, step.name, step.rows, local);
}

// A local file for name in Incoming; empty when none can be made, which is
// told once while its cause lasts (the files stay on the server).
QString FtpFolderPoll::reserveLocal(const QString& name)
{
    QString why;
    const QString local = m_fetch.reserve(name, &why);
    if (local.isEmpty())
        tellOnce(m_memory, "folders",
                 "FTP poll of " + m_where + ": nothing can be fetched into " + m_folders.incoming + ": " +
                     sentence(why) + " The files stay on the server for the next poll.",
                 m_record, why);
    return local;
}

// A download of the file at place into local that failed: local goes, and
// why is told once while it lasts. A condition of this installation (a full
// disk) is told for the folder and stops the poll; the files stay on the
// server.
FtpFolderPoll::Next FtpFolderPoll::downloadFailed(const net::FtpResult& r, const QString& name, const QString& place,
                                                  const QString& local)
{
    m_fetch.remove(local);
    if (r.failure == net::FtpResult::Failure::Cancelled) return Next::Stop;
    if (r.failure == net::FtpResult::Failure::Local) {
        const QString why = sentence(r.error.contains(local) ? r.error.section(": ", -1) : r.error);
        tellOnce(m_memory, "folders",
                 "FTP poll of " + m_where + ": nothing can be fetched into " + m_folders.incoming + ": " + why +
                     " The files stay on the server for the next poll.",
                 m_record, withoutNumbers(why));
        return Next::Stop;
    }
    tellOnce(m_memory, keyOf(name), "FTP poll: " + placeText(name, place) + " cannot be downloaded: " + sentence(r.error),
             m_record, "download: " + withoutNumbers(r.error));
    return Next::Go;
}

namespace {

// Whether the file ends before its document does: inside an element, a tag
// or a text, or before its first element. Such a file may still be arriving.
bool readsCutShort(const QString& path)
{
    struct Elements final : VESKXmlParser::StreamSink {
        bool any = false;
        bool KeepsTexts() const override { return false; }
        void Opened(const VESKXmlParser::Element&) override { any = true; }
        void Closed(const VESKXmlParser::Element&) override {}
    } elements;
    try {
        if (!VESKXmlParser().Stream(QFile::encodeName(path).toStdString(), elements)) return false;
    } catch (const VESKXmlParserError& e) {
        return e.InputEnded();
    } catch (const std::exception&) {
        return false;
    }
    return !elements.any;
}

// A while in words: "10 minutes", "1 minute", "30 s".
QString whileText(int ms)
{
    if (ms >= 60000) {
        const int minutes = (ms + 30000) / 60000;
        return QString::number(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    return QString::number(std::max(1, (ms + 999) / 1000)) + " s";
}

}  // namespace

// Whether the file fetched into local (content sha256) may still be
// arriving: it reads cut short, and has not stayed the same for the while
// the polls allow an upload. Such a file is told once as still arriving and
// left for a later poll; once it has stayed the same that long it is judged
// as it is (false).
bool FtpFolderPoll::stillArriving(const QString& name, const QString& local, const QString& sha256)
{
    const QString key = m_polled.text() + " " + keyOf(name);
    if (!readsCutShort(local)) {
        m_memory.arriving.erase(key);
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto [seen, first] = m_memory.arriving.try_emplace(key, PollMemory::Arriving{sha256, now});
    if (!first && seen->second.sha256 != sha256) seen->second = {sha256, now};
    if (now - seen->second.since >= std::chrono::milliseconds(m_imports.arrivingMs)) return false;
    tellOnce(m_memory, keyOf(name),
             "FTP poll: " + keyOf(name) +
                 " ends before its document does: it is still being uploaded, or its upload stopped part-way. It is "
                 "left on the FTP server and looked at again at the next poll: it is imported once it is whole, and "
                 "judged as it is once it has stayed the same for " +
                 whileText(m_imports.arrivingMs) + ".",
             m_record, "arriving");
    return true;
}

// Fetches the file at place into local (reserved for it) and does what its
// content and the record say.
FtpFolderPoll::Next FtpFolderPoll::fetchAndDecide(const QString& name, const QString& place,
                                                  const std::vector<ReceivedFile>& rows, const QString& local)
{
    const QString key = keyOf(name);
    const bool claimed = place != name;
    // What the server tells of it as it is fetched, kept with a refusal: a
    // refused claim is looked at again once the server tells it changed.
    const QString stamp = stampOf(place);
    if (const net::FtpResult r = m_fetch.download(m_account, m_folder, place, local, m_going); !r)
        return downloadFailed(r, name, place, local);
    m_memory.told.erase("folders");
    ReceivedFile done = m_received.row(name, claimed ? place : QString());
    done.size = QFileInfo(local).size();
    done.sha256 = fileChecksum(local);
    done.stamp = stamp;
    // Still being written as it was fetched: empty, or the server tells
    // another size now. Looked at again at the next poll, and imported once
    // it reads.
    qint64 sizeNow = -1;
    if (!net::ftpSize(m_account, m_folder, place, sizeNow, m_going)) sizeNow = -1;
    FetchedAct act = done.size == 0 ? FetchedAct::FetchAgainLater : decideFetched(done.size, done.sha256, sizeNow, rows);
    switch (act) {
    case FetchedAct::FetchAgainLater:
        m_fetch.remove(local);
        tellOnce(m_memory, key,
                 "FTP poll: " + placeText(name, place) +
                     (done.size == 0 ? QString(" is empty on the server")
                                     : QString(" was still being written as it was fetched")) +
                     "; it is looked at again at the next poll, and imported once it is whole.",
                 m_record, "unfinished");
        return Next::Go;
    case FetchedAct::LeaveRefused: {
        // The same content that was refused: told then. On record with what
        // the server tells of it now, so that a claim is not fetched again
        // until it changes.
        m_fetch.remove(local);
        const ReceivedFile* last = rows.empty() ? nullptr : &rows.back();
        if (!last || last->outcome != ReceivedFile::Outcome::Refused || last->stamp != stamp ||
            last->place() != done.place())
            m_received.refused(done, "It is fetched again at the next poll, and not told again.");
        return Next::Go;
    }
    case FetchedAct::RemoveUnimported:
        // Imported by an earlier poll whose deletion did not happen.
        m_fetch.remove(local);
        if (removeImported(name, place, nullptr, m_going) == Removal::Deleted)
            note("FTP poll: " + key + " was imported before and is deleted from the server without being imported "
                                      "again.");
        return Next::Go;
    case FetchedAct::AskWhetherHeld:
        if (heldByDatabase(m_imports, m_route, local)) {
            m_fetch.remove(local);
            if (m_received.change(RecordChange::What::Imported, done, "It is looked at again at the next poll.") &&
                removeImported(name, place, nullptr, m_going) == Removal::Deleted)
                note("FTP poll: " + key +
                     " was imported by an earlier version of the program, which ended before it noted the import; "
                     "the database holds what it brought, so it is deleted from the server without being imported "
                     "again.");
            return Next::Go;
        }
        act = FetchedAct::Import;
        break;
    case FetchedAct::Import: break;
    }
    // Cut short: the rest may still come (a claim's upload goes on into it).
    if (stillArriving(name, local, done.sha256)) {
        m_fetch.remove(local);
        return Next::Go;
    }
    return importFetched(name, place, done, local);
}

FtpFolderPoll::Next FtpFolderPoll::importFetched(const QString& name, const QString& place, const ReceivedFile& done,
                                                 const QString& local)
{
    const QString key = keyOf(name);
    const bool claimed = place != name;
    const QString server = QString("on the FTP server %1 (folder %2)").arg(m_account.host, m_where);
    const ExchangeResult r =
        importFile(m_imports, m_route, local, done, "FTP poll: " + key + " was imported.", m_record, name, server);
    if (!r && r.cancelled) {
        // Not imported now: the file waits on the server for the next poll.
        m_fetch.remove(local);
        return Next::Stop;
    }
    if (!r && r.local) {
        // This installation could not import it now: nothing is recorded,
        // and it is fetched again at the next poll; the rest of the folder
        // waits for it.
        ++m_out.failed;
        m_fetch.remove(local);
        const QString why = sentence(QString(r.text).replace(local, key));
        const QString next = claimed ? "It stays on the FTP server as " + place + " and is fetched again at the next poll."
                                     : QString("It stays on the FTP server and is fetched again at the next poll.");
        if (tellOnce(m_memory, key, "FTP poll: " + key + " was not imported: " + why + " " + next, m_record,
                     "local: " + r.text) &&
            m_imports.refused)
            m_imports.refused(m_route, key, why, next);
        return Next::Stop;
    }
    m_memory.told.erase(key);
    if (!r) {
        // On record before its copy is kept: a run that ends between the two
        // has the start keep it (see sweepIncomingLeftovers).
        ++m_out.failed;
        m_received.refused(done, "The file is fetched and told again at the next poll.");
        const QString kept = keepAside(local, m_folders);
        if (!kept.isEmpty() && kept != local) {
            ReceivedFile copy = done;
            copy.kept = QFileInfo(kept).fileName();
            m_received.change(RecordChange::What::Kept, copy);
        }
        const QString why = sentence(QString(r.text).replace(local, kept.isEmpty() ? key : kept));
        const QString next =
            (claimed ? "It stays on the FTP server as " + place + ", and is looked at again once it changes there; a "
                           "new file under " + name + " is fetched as new"
                     : QString("It stays on the FTP server and is imported once its content changes there")) +
            "; the file is " + keptAsText(kept) + ".";
        note(QString("FTP poll: %1 was not imported: %2 %3").arg(key, why, next));
        if (m_imports.refused) m_imports.refused(m_route, key, why, next);
        return Next::Go;
    }
    ++m_out.imported;
    m_fetch.remove(local);
    // Deleted also when the poll is being stopped meanwhile (bounded); a
    // file under its own name only while it is still the one imported.
    removeImported(name, place, claimed ? nullptr : &done, m_imports.finishing);
    // Told once the file is off the server: nothing the user reads holds
    // the removal back.
    if (m_imports.imported && !r.text.isEmpty()) m_imports.imported(m_route, r.text);
    return Next::Go;
}

// Whether the file under its own name is still the one imported: fetched
// again and compared by its content. Nothing when it cannot be told now
// (told once); false when it has changed (told once) or is gone.
std::optional<bool> FtpFolderPoll::stillTheFileImported(const QString& name, const QString& place,
                                                        const ReceivedFile& compared, const net::TransferProgress& until)
{
    const QString key = keyOf(name);
    QString why;
    const QString again = m_fetch.reserve(name, &why);
    const net::FtpResult r = again.isEmpty() ? net::FtpResult{net::FtpResult::Failure::Local, why, false, {}}
                                             : m_fetch.download(m_account, m_folder, place, again, until);
    const bool same = r && fileChecksum(again) == compared.sha256;
    if (!again.isEmpty()) m_fetch.remove(again);
    if (!r && r.failure == net::FtpResult::Failure::NotFound) {
        // Removed by someone else meanwhile: nothing is left to delete.
        m_received.change(RecordChange::What::Gone, m_received.row(name));
        note("FTP poll: " + key + " was imported; it is gone from the server: something else removed it meanwhile "
                                  "(another installation polling the same account, or the office), so nothing is "
                                  "left to delete.");
        return false;
    }
    if (!r) {
        if (r.failure != net::FtpResult::Failure::Cancelled)
            tellOnce(m_memory, key,
                     "FTP poll: " + key + " was imported, but cannot be compared with the file imported before it is "
                                          "deleted: " +
                         sentence(r.error) + " It is left on the server; the next poll deletes it once it is the "
                                             "file imported.",
                     m_record, "compare: " + withoutNumbers(r.error));
        return std::nullopt;
    }
    if (!same)
        tellOnce(m_memory, key,
                 "FTP poll: " + key +
                     " has changed on the server since it was fetched; it is left there and fetched as a new file by "
                     "the next poll.",
                 m_record, "changed: " + compared.sha256);
    return same;
}

// Whether the file at place is no longer on the server (something else
// removed it meanwhile); told as gone when it is. False also when that
// cannot be asked now.
bool FtpFolderPoll::goneMeanwhile(const QString& name, const QString& place, const net::TransferProgress& until)
{
    QStringList now;
    if (!net::ftpList(m_account, m_folder, "*", now, until) || now.contains(place)) return false;
    m_memory.told.erase(keyOf(name));
    m_received.change(RecordChange::What::Gone, m_received.row(name, place == name ? QString() : place));
    note("FTP poll: " + placeText(name, place) +
         " was imported; it is gone from the server: something else removed it meanwhile (another installation "
         "polling the same account, or the office), so nothing is left to delete.");
    return true;
}

// Deletes a file that was imported from where it is: a file under its own
// name (on a server that cannot rename) only while it is still the one
// imported (compared). A file that something else removed meanwhile is
// told as gone.
FtpFolderPoll::Removal FtpFolderPoll::removeImported(const QString& name, const QString& place,
                                                     const ReceivedFile* compared, const net::TransferProgress& until)
{
    const QString key = keyOf(name);
    if (m_imports.removing) m_imports.removing(key);
    struct Ended {
        const IncomingImports& imports;
        ~Ended()
        {
            if (imports.removing) imports.removing({});
        }
    } ended{m_imports};
    if (compared) {
        const std::optional<bool> same = stillTheFileImported(name, place, *compared, until);
        if (!same || !*same) return Removal::Left;
    }
    const net::FtpResult d = net::ftpDelete(m_account, m_folder, place, until);
    if (!d) {
        if (d.failure == net::FtpResult::Failure::Cancelled) return Removal::Left;
        if (goneMeanwhile(name, place, until)) return Removal::Gone;
        tellOnce(m_memory, key,
                 "FTP poll: " + placeText(name, place) + " was imported, but the server did not delete it: " +
                     sentence(d.error) + " The next poll deletes it without importing it again.",
                 m_record, "delete: " + withoutNumbers(d.error));
        return Removal::Left;
    }
    m_memory.told.erase(key);
    m_received.change(RecordChange::What::Gone, m_received.row(name, place == name ? QString() : place));
    return Removal::Deleted;
}

}  // namespace

PollOutcome pollFtpFolder(const net::FtpAccount& account, FtpPoll poll, int personnelID,
                          const IncomingFolders& folders, const IncomingImports& imports, PollMemory& memory,
                          const IncomingRecord& record, const net::TransferProgress& going)
{
    return FtpFolderPoll(account, poll, personnelID, folders, imports, memory, record, going).run();
}

namespace {

// What the record of imports answers to work on it: ok, or why not.
template <typename Work>
RecordAnswer answered(Work&& work)
{
    RecordAnswer a;
    try {
        work(a);
        a.ok = true;
    } catch (const db::DbError& e) {
        a.error = QString::fromUtf8(e.what());
    }
    return a;
}

void noteIn(db::Connection& main, const RecordChange& change, RecordAnswer& a)
{
    switch (change.what) {
    case RecordChange::What::Refused:
    case RecordChange::What::Ignored:
    case RecordChange::What::Imported: {
        ReceivedFile f = change.file;
        f.outcome = change.what == RecordChange::What::Refused   ? ReceivedFile::Outcome::Refused
                    : change.what == RecordChange::What::Ignored ? ReceivedFile::Outcome::Ignored
                                                                 : ReceivedFile::Outcome::Imported;
        recordReceived(main, f);
        break;
    }
    case RecordChange::What::Claim: claimReceived(main, change.file); break;
    case RecordChange::What::Unclaim: unclaimReceived(main, change.file); break;
    case RecordChange::What::Gone: markReceivedGone(main, change.file); break;
    case RecordChange::What::Kept: recordRefusedCopy(main, change.file.sha256, change.file.kept); break;
    case RecordChange::What::NoRename:
        if (!recordWithoutRename(main, change.file.account)) a.rows.push_back(change.file);
        break;
    }
}

}  // namespace

void recordIn(IncomingImports& imports, db::Connection& mainDatabase)
{
    db::Connection* main = &mainDatabase;
    imports.recorded = [main](const ReceivedFile& where) {
        return answered([&](RecordAnswer& a) { a.rows = receivedStillThere(*main, where); });
    };
    imports.ofWhole = [main](const ReceivedFile& what) {
        return answered([&](RecordAnswer& a) { a.rows = receivedOfWhole(*main, what); });
    };
    imports.note = [main](const RecordChange& change) {
        return answered([&](RecordAnswer& a) { noteIn(*main, change, a); });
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
            if (number) values.emplace_back(*number);
            else values.emplace_back();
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
