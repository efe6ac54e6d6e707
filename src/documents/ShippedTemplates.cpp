/*
 * Installs the chain-of-custody and label templates from the program's resources into the data
 * store, and recognises installed copies that still hold an earlier shipped content, by SHA-256,
 * so they can be offered the new version. installShippedTemplates walks each top folder of the
 * resources through shippedBelow and writes only missing files, reporting the ones that differ.
 * outdatedTemplates compares installed hashes with the pairs earlierShippedVersions flattens out
 * of earlierVersions, less the declined hashes; outdatedTemplatesQuestion words the offer for that
 * list. takeShippedTemplate then swaps one file in, keeping the old content under the name
 * templateBackupName chooses.
 */
#include "documents/ShippedTemplates.h"

#include "app/AccessLevels.h"

#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tavo::documents {

namespace {

// The resource tree below this prefix mirrors the data store's layout, so cutting the prefix off a
// resource path gives the path below the data store.
const QString kShipped = QStringLiteral(":/share/data/");

// The SHA-256 of every earlier version of each shipped template, as earlier
// releases installed them. A file of one of these contents was never edited
// by its user.
struct EarlierVersions {
    const char* relative;
    std::vector<const char*> hashes;
};
// Built once, on the first call, and shared by every later call.
const std::vector<EarlierVersions>& earlierVersions()
{
    static const std::vector<EarlierVersions> list{
        {"COCs/Generic/Generic COC.xlsx",
         {"ab08d8462084d032acf774a768098f798f1d98f774f35f12a257221bc62dcf4a",
          "ddccecd635d3778f5fffd7b66616304c4f9355bde5a7afe08f97857a16e2ae7b"}},
        {"Sample Labels/A4 8 Labels.docx",
         {"2b730cc4e7f658bcdc464da3379f5cb20010e972ddb0917e4b4985c623babfcf",
          "3f2de31a2c9350d535b123c64ba31798934175fb2e97ba653d4819693cd75776"}},
        {"Sample Labels/Continuous 1 Label.docx",
         {"b97b4de7df3cf303eccd319fa6c511c953b78e247f31ed0353170a515bcc42a4",
          "ccf94f95c2aca70fdaae2a0d4a7b87ca18b6df750efe7031f2f7bac180b0a1ad",
          "ae4a2958f49edf58b847c7c7e1953eadcd64a91920b8a9cb8d143477a9d99188"}},
        {"Sample Labels/Letter 10 Labels.docx",
         {"3ed049f52f3a13f2c454f42a31dcb0b3aa2ed709f85699531bd800b98b090b92",
          "e5928cc2951c0e2f3e159f0ef7a9c8444a581cbc5389a135515cf493c3bed048"}},
        {"Sample Labels/Barcodes/A4 8 Labels Barcodes.docx",
         {"979d7b6500e22dc9077b0aa2440e515c6532ea73e14947dd925072b423339e00",
          "2980e7312074eee10a477242cdda0891bec79c6306375f77f142809e7eececfc"}},
        {"Sample Labels/Barcodes/Continuous 1 Label Barcodes.docx",
         {"84d78d19e53d0836c0444f7566178f897e3fa88f370985b405b3fb1f8c7be310",
          "9c73c2a59d3e3f056c83c8b7424a4d66af0fadd36a01dc6834da95af03bd98a9",
          "40b32d8d3e8573c56f156465297544d6d6723a9eab21b8b2ad839168609fbd54"}},
        {"Sample Labels/Barcodes/Letter 10 Labels Barcodes.docx",
         {"bd4eb6cef686d8fc9257011db8dfe3840e9c679b963a832a91c4fdc403f7af2e",
          "aca843428103c57fbd57c9b532e7b6f961dce6f5d90cc3a525c97d44c0820d66"}},
    };
    return list;
}

// A match needs both the exact relative path and the hash, so content that equals another
// template's earlier version does not count.
bool isEarlierVersion(const std::vector<std::pair<QString, QString>>& earlier, const QString& relative,
                      const QString& hash)
{
    for (const auto& [r, h] : earlier)
        if (r == relative && h == hash) return true;
    return false;
}

// The shipped templates below top, by path below the data store.
QStringList shippedBelow(const QString& top)
{
    QStringList out;
    // Files only, through every subfolder; the sort below gives a stable order, which the iterator
    // does not promise.
    QDirIterator it(kShipped + top, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(kShipped.size());
    out.sort();
    return out;
}

}  // namespace

namespace {
// A shipped template's content (from the program's resources).
QByteArray shippedContent(const QString& resource)
{
    // A resource that cannot be read gives an empty array, which both writers below treat as a
    // failure.
    return readFile(resource, 64 << 20).value_or(QByteArray());
}
}  // namespace

// Streams the file into the hash; the result is empty both when the file cannot be opened and when
// reading it fails.
QString fileHash(const QString& path)
{
    const auto f = openForReading(path);
    if (!f) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(f.get())) return {};
    // Lowercase hex, the same form as the listed hashes, so plain string comparison works.
    return QString::fromLatin1(h.result().toHex());
}

QString templateBackupName(const QString& installed)
{
    const QFileInfo info(installed);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    // Tries "name.old", then "name.old2" up to "name.old999"; with "Generic COC.xlsx.old" present
    // and ".old2" free, ".old2" is returned. When all are taken, the plain ".old" name comes back,
    // which takeShippedTemplate then refuses as taken.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = info.fileName() + ".old" + (n == 1 ? QString() : QString::number(n));
        if (!folder.exists(candidate)) return folder.filePath(candidate);
    }
    return folder.filePath(info.fileName() + ".old");
}

bool installShippedTemplates(const QString& datastore, QStringList* created, QString* error, QStringList* leftAlone,
                             const QStringList& declined)
{
    for (const char* top : {"COCs", "Sample Labels"}) {
        for (const QString& relative : shippedBelow(top)) {
            const QString from = kShipped + relative;
            const QString to = joinPath(datastore, relative);
            // An existing file is never overwritten; without leftAlone it is not even hashed.
            if (QFileInfo::exists(to)) {
                if (!leftAlone) continue;
                const QString hash = fileHash(to);
                // An installed file that cannot be read gets an empty hash, matches nothing, and
                // is reported as changed here.
                if (hash == fileHash(from)) continue;
                // Checked in order: not an earlier shipped content means the user edited it; an
                // earlier one that was declined waits for the button; any other earlier one is
                // offered when its dialog opens.
                const QString why =
                    !isEarlierVersion(earlierShippedVersions(), relative, hash)
                        ? QString(": it differs from the shipped one (changed here), so it is kept")
                    : declined.contains(hash)
                        ? QString(": an earlier shipped version, kept when the new one was offered; the \"") +
                              kShippedTemplatesButton + "\" button of its dialog takes the new one"
                        : QString(": an earlier shipped version; the program offers the new one when its dialog "
                                  "opens for a user who may change records");
                *leftAlone << "template " + to + why;
                continue;
            }
            const QString folder = QFileInfo(to).absolutePath();
            // A failure here stops the whole install; templates written before it stay in place.
            if (!QFileInfo(folder).isDir() && !ensurePrivateFolder(folder)) {
                if (error) *error = "Cannot create the folder " + folder;
                return false;
            }
            // A new private file, never over anything that stands there.
            QString why;
            const QByteArray content = shippedContent(from);
            const KeptFolder into = KeptFolder::at(folder, false);
            // Empty content skips creating the file, so made is empty and the write is reported as
            // failed.
            const auto made = content.isEmpty() ? std::nullopt : into.createNamed(QFileInfo(to).fileName(), nullptr, &why);
            if (!made || !into.fill(*made, content, &why)) {
                // A file that was created but could not be filled is removed, so no partial
                // template stays behind as if installed.
                if (made) into.remove(*made);
                if (error) *error = "Cannot write " + to + (why.isEmpty() ? QString() : ": " + why);
                return false;
            }
            if (created) *created << "template " + to;
        }
    }
    return true;
}

std::vector<std::pair<QString, QString>> earlierShippedVersions()
{
    std::vector<std::pair<QString, QString>> out;
    for (const EarlierVersions& e : earlierVersions())
        for (const char* h : e.hashes) out.emplace_back(QString::fromLatin1(e.relative), QString::fromLatin1(h));
    return out;
}

std::vector<OutdatedTemplate> outdatedTemplates(const QString& datastore, const QString& top,
                                                const QStringList& declined)
{
    return outdatedTemplates(datastore, top, declined, earlierShippedVersions());
}

std::vector<OutdatedTemplate> outdatedTemplates(const QString& datastore, const QString& top,
                                                const QStringList& declined,
                                                const std::vector<std::pair<QString, QString>>& earlier)
{
    std::vector<OutdatedTemplate> out;
    for (const QString& relative : shippedBelow(top)) {
        const QString installed = joinPath(datastore, relative);
        const QFileInfo info(installed);
        // Missing files, folders and symbolic links are skipped; only a regular file is offered
        // for replacement.
        if (!info.isFile() || info.isSymLink()) continue;
        const QString hash = fileHash(installed);
        // An unreadable file, a declined content and any content not listed for this path all stay
        // as they are.
        if (hash.isEmpty() || declined.contains(hash) || !isEarlierVersion(earlier, relative, hash)) continue;
        // The backup name is chosen now so that the question can name it and takeShippedTemplate
        // keeps the file under that same name.
        out.push_back({relative, installed, hash, templateBackupName(installed)});
    }
    return out;
}

QString outdatedTemplatesQuestion(const std::vector<OutdatedTemplate>& outdated, bool fromButton)
{
    QStringList names;
    for (const OutdatedTemplate& t : outdated)
        names << QDir::toNativeSeparators(t.installed) + " (the old one is kept as " +
                     QFileInfo(t.backup.isEmpty() ? templateBackupName(t.installed) : t.backup).fileName() + ")";
    // The wording follows the count: singular for one template, plural otherwise.
    const bool one = outdated.size() == 1;
    return (one ? QString("This template is an earlier version of the one that ships with this program, which holds "
                          "longer values without cutting them:\n")
                : QString("These templates are earlier versions of the ones that ship with this program, which hold "
                          "longer values without cutting them:\n")) +
           names.join("\n") +
           (one ? "\n\nTake the new version? The old file is kept beside its new one under the name given. "
                : "\n\nTake the new versions? Each old file is kept beside its new one under the name given. ") +
           (fromButton ? QString(one ? "No keeps the old one." : "No keeps the old ones.")
                       : QString(one ? "No keeps the old one" : "No keeps the old ones") +
                             ", and you are not asked again; the \"" + kShippedTemplatesButton +
                             "\" button of this dialog takes " + (one ? "the new one" : "the new ones") + " later.");
}

bool takeShippedTemplate(const QString& datastore, const OutdatedTemplate& t, int accessLevel, QString* backup,
                         QString* error)
{
    const QString from = kShipped + t.relative;
    const QString installed = joinPath(datastore, t.relative);
    const QFileInfo info(installed);
    const QString name = info.fileName();
    // Every refusal leaves the installed file untouched and names it in *error.
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = "Cannot replace " + QDir::toNativeSeparators(installed) + (why.isEmpty() ? "" : ": " + why) +
                     "; it is kept as it was.";
        return false;
    };
    // Checked before any file is touched, because the templates are shared by every user of the
    // data store.
    if (!mayChangeRecords(accessLevel))
        return refuse("only a user who may change records replaces a template (an Administrator can take the new "
                      "version)");
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    if (!folder) return refuse(folder.problem());
    const auto current = folder.entry(name);
    // The current entry is kept for its identity, which the rollback below uses to remove only the
    // second name made here.
    if (!current) return refuse(folder.refusal(name));
    // The new version is written beside the old one first, marked as the
    // program's own while it is, then the old one gets a second name (its
    // backup, taking no name in use) and the new one takes its place: the
    // folder never lacks the template.
    const QByteArray content = shippedContent(from);
    if (content.isEmpty()) return refuse("its new version cannot be read from the program");
    QString why;
    const auto fresh = KeptTemporary::make(folder, name, ".new", &why);
    // The new content is fully written to a temporary beside the template before anything is
    // renamed.
    if (!fresh || !fresh->fill(content, &why)) return refuse(why);
    // The backup takes the name the question named, or none.
    const QString old = QFileInfo(t.backup.isEmpty() ? templateBackupName(installed) : t.backup).fileName();
    // Checked again because the name the question showed may have been taken since it was asked.
    if (folder.exists(old))
        return refuse("the name " + old + " that its old version was to be kept under is taken now");
    // The old file gets its backup as a second name, so it stays reachable whatever happens to the
    // template's own name.
    if (!folder.link(name, old, &why)) return refuse(why);
    // The new version keeps the mode of the file it replaces.
    if (!fresh->place(name, &why, KeptFolder::Mode::OfReplaced)) {
        // Rolls back only the backup name made just now; the template's own name still holds the
        // old content.
        if (!old.isEmpty()) folder.remove({old, current->identity, 0});  // the second name made just now
        return refuse(why);
    }
    // The full path of the kept old version, for the caller to show.
    if (backup) *backup = folder.filePath(old);
    return true;
}

}  // namespace tavo::documents
