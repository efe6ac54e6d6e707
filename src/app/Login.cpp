/*
 * Checks credentials against the personnel table and keeps a remembered login in an encrypted
 * file. Passwords are stored as libsodium password-hash strings, and a row counts as a login
 * account only with a user name, such a hash and a valid access level. The remembered-login file
 * holds two zero-padded fields of kLoginFieldSize bytes, user name then password. They are written
 * through an AESFile under the two words of the auto-login key in the settings. Reading decrypts
 * the fields, and checkRememberedLogin checks the file size and the text before matching the
 * fields against accounts read from LKP_Personnel in rowid order.
 */
#include "app/Login.h"

#include "data/PersonnelIDs.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace tavo {

namespace {

void initSodium()
{
    // The static result means sodium_init runs only on the first call; when it failed, every later
    // call throws again.
    static const int rc = sodium_init();
    if (rc < 0) throw std::runtime_error("The system's cryptographic library could not be started.");
}

// The text of a field: the bytes before the first zero byte.
QString fieldText(const char* field, std::size_t size)
{
    // With no zero byte in the field, the whole field is the text. For example, "abc" followed by
    // zeros gives "abc".
    const void* zero = std::memchr(field, 0, size);
    const std::size_t len = zero ? std::size_t(static_cast<const char*>(zero) - field) : size;
    return QString::fromUtf8(field, qsizetype(len));
}

// A field of kLoginFieldSize bytes: the text, then zero bytes.
void fillField(char* field, const QByteArray& text)
{
    // Precondition: text is shorter than kLoginFieldSize, which callers ensure with
    // fitsLoginField, so at least one zero byte ends the field.
    std::memset(field, 0, kLoginFieldSize);
    std::memcpy(field, text.constData(), std::size_t(text.size()));
}

}  // namespace

namespace {
// True when text is a password hash that the library can check (a password
// stored in the clear is not).
bool isPasswordHash(const QString& text)
{
    initSodium();
    const QByteArray h = text.toLatin1();
    // The stored string plus its terminating zero must fit the library's buffer; an empty string
    // or one of crypto_pwhash_STRBYTES bytes or more cannot be a hash.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    std::memcpy(stored, h.constData(), std::size_t(h.size()));
    // The library returns -1 when the string is not a hash it can parse, and 0 or 1 (current or
    // outdated parameters) when it is. Both of those still count as a hash.
    return crypto_pwhash_str_needs_rehash(stored, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}
}  // namespace

bool isLoginAccount(const SPersonnel& p)
{
    // All three conditions must hold, so a row with a clear-text password or an unknown Type can
    // never log in.
    return !p.Username.isEmpty() && isPasswordHash(p.Password) && isValidAccessLevel(p.Type);
}

// Exact, case-sensitive comparison; an empty name matches nothing, not even another empty name.
bool sameUsername(const QString& a, const QString& b) { return !a.isEmpty() && a == b; }

bool hasLoginAccount(const std::vector<SPersonnel>& personnel)
{
    return std::any_of(personnel.begin(), personnel.end(), [](const SPersonnel& p) { return isLoginAccount(p); });
}

std::optional<LoginMatch> matchLogin(const std::vector<SPersonnel>& personnel, const QString& userName,
                                     const QString& password)
{
    // Empty input is refused before any hash is checked, so an empty password never reaches
    // verifyPassword.
    if (userName.isEmpty() || password.isEmpty()) return std::nullopt;
    // The last match wins, so look from the end and stop at the first.
    for (auto it = personnel.rbegin(); it != personnel.rend(); ++it) {
        if (!isLoginAccount(*it) || !sameUsername(it->Username, userName)) continue;
        if (verifyPassword(it->Password, password)) return LoginMatch{it->PersonnelID, it->Type};
    }
    return std::nullopt;
}

QString hashPassword(const QString& password)
{
    initSodium();
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Uses the interactive limits, the same ones isPasswordHash passes when testing a stored hash.
    const int rc = crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The UTF-8 copy of the password is wiped whether or not hashing succeeded.
    sodium_memzero(pw.data(), std::size_t(pw.size()));
    if (rc != 0) throw std::runtime_error("The password could not be hashed: the system is out of memory.");
    // The hash string the library writes is ASCII and zero-terminated, so Latin-1 conversion keeps
    // it exactly.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password)
{
    initSodium();
    const QByteArray h = hash.toLatin1();
    // Same length guard as isPasswordHash: a string that cannot fit with its terminating zero
    // fails verification instead of overrunning the buffer.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    std::memcpy(stored, h.constData(), std::size_t(h.size()));
    QByteArray pw = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(stored, pw.constData(), quint64(pw.size())) == 0;
    sodium_memzero(pw.data(), std::size_t(pw.size()));
    return ok;
}

std::optional<AutoLoginKey> parseAutoLoginKey(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 2) return std::nullopt;
    std::uint32_t words[2];
    for (int i = 0; i < 2; ++i) {
        const QString w = parts[i].trimmed();
        bool ok = false;
        const qulonglong v = w.toULongLong(&ok, 16);
        // Each word must be one to eight hex digits with no leading sign, so it fits 32 bits. For
        // example, "1A2B, ff" gives 0x1A2B and 0xFF, while "123456789,1" is refused.
        if (!ok || w.isEmpty() || w.size() > 8 || w.startsWith('+') || w.startsWith('-')) return std::nullopt;
        words[i] = std::uint32_t(v);
    }
    return AutoLoginKey{words[0], words[1]};
}

QString autoLoginKeyText(const AutoLoginKey& key)
{
    // Zero-padded to eight upper-case hex digits each. For example, 0x1A2B and 0xFF give
    // "00001A2B,000000FF", which parseAutoLoginKey reads back to the same words.
    return QString("%1,%2").arg(key.Key1, 8, 16, QChar('0')).arg(key.Key2, 8, 16, QChar('0')).toUpper();
}

bool ensureAutoLoginKey(SPrefs& prefs)
{
    // An existing, readable key is kept and false is returned. prepareInstallation saves the
    // settings only when this returns true or the settings file is new.
    if (parseAutoLoginKey(prefs.AutoLoginKey)) return false;
    initSodium();
    AutoLoginKey key;
    key.Key1 = randombytes_random();
    key.Key2 = randombytes_random();
    prefs.AutoLoginKey = autoLoginKeyText(key);
    return true;
}

// Settings text that does not parse gives a default-constructed key rather than failing.
AutoLoginKey autoLoginKey(const SPrefs& prefs) { return parseAutoLoginKey(prefs.AutoLoginKey).value_or(AutoLoginKey{}); }

QString autoLoginPath(const SPrefs& prefs) { return joinPath(prefs.Datastore, kAutoLoginFileName); }

// Measured in UTF-8 bytes, not characters, and strictly below the field size, so the terminating
// zero byte always fits.
bool fitsLoginField(const QString& text) { return std::size_t(text.toUtf8().size()) < kLoginFieldSize; }

namespace {
// Reads the two fields of AutoLogin.dat when the file exists, may be read
// and written, and opens; the stream is closed again afterwards. Absent when
// nothing stands there; Unusable, with problem set, when what stands there
// cannot be used.
enum class FieldsRead { Absent, Unusable, Read };
FieldsRead readLoginFields(AESFile& stream, const QString& path, char (&user)[kLoginFieldSize],
                           char (&password)[kLoginFieldSize], QString* problem)
{
    // An empty path, a missing folder or a missing file all count as nothing remembered, not as a
    // problem.
    if (path.isEmpty()) return FieldsRead::Absent;
    const QFileInfo info(path);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    const QString name = info.fileName();
    const QString shown = QDir::toNativeSeparators(path);
    if (!folder) {
        if (!QFileInfo::exists(info.absolutePath())) return FieldsRead::Absent;
        *problem = folder.problem();
        return FieldsRead::Unusable;
    }
    if (!folder.exists(name)) return FieldsRead::Absent;
    // Never through a link, never anything but a plain file.
    if (const QString refused = folder.refusal(name); !refused.isEmpty()) {
        *problem = refused;
        return FieldsRead::Unusable;
    }
    // Read and written: the program replaces and removes it.
    if (::faccessat(folder.fd(), QFile::encodeName(name).constData(), R_OK | W_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        *problem = QString("%1 cannot be read and written: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return FieldsRead::Unusable;
    }
    // errno is cleared first, so a failure that sets none is reported as EIO rather than as some
    // earlier error. EWOULDBLOCK is taken to mean another program holds the file.
    errno = 0;
    if (!stream.Open(path, GENERIC_READ)) {
        *problem = errno == EWOULDBLOCK
                       ? QString("%1 is in use by another program.").arg(shown)
                       : QString("%1 cannot be opened: %2.")
                             .arg(shown, QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
        return FieldsRead::Unusable;
    }
    stream.Read(user, kLoginFieldSize);
    stream.Read(password, kLoginFieldSize);
    stream.Close();
    return FieldsRead::Read;
}

// A field as rememberLogin writes it: UTF-8 text without control
// characters, ended by a zero byte. A damaged file, or one written under
// another key, gives bytes that are not.
bool isTextField(const char* field)
{
    // Without a zero byte inside the field, it cannot be one that fillField wrote.
    const void* zero = std::memchr(field, 0, kLoginFieldSize);
    if (!zero) return false;
    // Stateless decoding keeps each field's check independent of any earlier call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(field, static_cast<const char*>(zero) - field));
    if (utf8.hasError()) return false;
    for (const QChar ch : text)
        if (ch.category() == QChar::Other_Control) return false;
    return true;
}
}  // namespace

std::optional<Credentials> readRememberedLogin(AESFile& stream, const QString& path)
{
    char user[kLoginFieldSize] = {};
    char password[kLoginFieldSize] = {};
    QString problem;
    // Every outcome other than Read (absent, refused or unopenable) gives no credentials, and the
    // problem text is dropped.
    if (readLoginFields(stream, path, user, password, &problem) != FieldsRead::Read) return std::nullopt;
    Credentials c{fieldText(user, kLoginFieldSize), fieldText(password, kLoginFieldSize)};
    sodium_memzero(password, sizeof password);
    return c;
}

RememberedLoginCheck checkRememberedLogin(AESFile& stream, const QString& path,
                                          const std::vector<SPersonnel>& accounts)
{
    RememberedLoginCheck r;
    char user[kLoginFieldSize] = {};
    char password[kLoginFieldSize] = {};
    switch (readLoginFields(stream, path, user, password, &r.Problem)) {
    // Absent returns r with its default Status and an empty Problem.
    case FieldsRead::Absent: return r;
    case FieldsRead::Unusable: r.Status = RememberedLoginCheck::Unusable; return r;
    case FieldsRead::Read: break;
    }
    // A file that rememberLogin wrote is exactly two records of the field size. Any other length
    // counts as damaged, even when both fields decode.
    const auto expected = qint64(2 * AESFile::recordSize(kLoginFieldSize));
    // Damage is ruled out before matching, so bytes written under another key are never compared
    // with accounts.
    if (QFileInfo(path).size() != expected || !isTextField(user) || !isTextField(password)) {
        r.Status = RememberedLoginCheck::Damaged;
    } else if (const auto m = matchLogin(accounts, fieldText(user, kLoginFieldSize),
                                         fieldText(password, kLoginFieldSize))) {
        r.Status = RememberedLoginCheck::Matched;
        r.Match = *m;
    } else {
        r.Status = RememberedLoginCheck::NoMatch;
    }
    sodium_memzero(password, sizeof password);
    return r;
}

QString damagedRememberedLoginText(const QString& path)
{
    return QString("The remembered login in %1 cannot be used: the file is damaged or was written with another "
                   "key.\n\nLog in below. Tick \"Remember credentials\" to replace the file, or delete it in "
                   "the Preferences.")
        .arg(QDir::toNativeSeparators(path));
}

QString unusableRememberedLoginText(const QString& path, const QString& problem)
{
    return QString("The remembered login in %1 cannot be used: %2\n\nLog in below. Once the file is a plain "
                   "file of yours that may be read and written, or is gone, \"Remember credentials\" writes it "
                   "again.")
        .arg(QDir::toNativeSeparators(path), problem);
}

QString replacedRememberedLoginText(const QString& path)
{
    return QString("The remembered login file %1, which could not be used, has been replaced: it now holds the "
                   "credentials you typed.")
        .arg(QDir::toNativeSeparators(path));
}

QString notRememberedText(const QString& path, RememberResult result, const QString& error)
{
    QString why;
    switch (result) {
    // Written is not a failure, so there is nothing to tell.
    case RememberResult::Written: return {};
    case RememberResult::TooLong:
        why = QString("the user name or the password is longer than %1 bytes, more than the file holds.")
                  .arg(kLoginFieldSize - 1);
        break;
    case RememberResult::AlreadyExists:
        why = QString("%1 appeared meanwhile, and the program replaces no file it did not expect.")
                  .arg(QDir::toNativeSeparators(path));
        break;
    case RememberResult::Failed: why = error; break;
    }
    return QString("The credentials could not be remembered in %1:\n\n%2\n\nYou are logged in; the login dialog "
                   "will appear at the next start.")
        .arg(QDir::toNativeSeparators(path), why);
}

namespace {

// Writes the two fields into the new empty file at path (made by the
// caller, the program's own); false with *why set when it fails.
bool writeRememberedLogin(const QString& path, const AutoLoginKey& key, const Credentials& credentials, QString* why)
{
    // The stream is released through AESFileRelease on every path out of this function.
    std::unique_ptr<AESFile, AESFileRelease> stream(CreateAESFile());
    bool ok = false;
    errno = 0;
    if (stream) {
        // The key must be set before Open so that both fields are encrypted under it.
        stream->SetKey(key.Key1, key.Key2);
        if (stream->Open(path, GENERIC_WRITE)) {
            char field[kLoginFieldSize];
            QByteArray user = credentials.UserName.toUtf8();
            QByteArray password = credentials.Password.toUtf8();
            fillField(field, user);
            // Both writes and the close are always attempted; ok stays true only if all three
            // succeed.
            ok = stream->Write(field, kLoginFieldSize) == 16;
            fillField(field, password);
            ok = stream->Write(field, kLoginFieldSize) == 16 && ok;
            sodium_memzero(field, sizeof field);
            sodium_memzero(password.data(), std::size_t(password.size()));
            ok = stream->Close() != 0 && ok;
        }
    }
    // errno cleared above means a failure that set none is reported as EIO.
    if (!ok && why) *why = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return ok;
}

}  // namespace

RememberResult replaceRememberedLogin(const QString& path, const AutoLoginKey& key, const Credentials& credentials,
                                      QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return RememberResult::Failed;
    };
    // An overlong name or password is refused before anything is made on disk.
    if (!fitsLoginField(credentials.UserName) || !fitsLoginField(credentials.Password))
        return RememberResult::TooLong;
    // Written beside it first, then moved over it in one step (synced with
    // its folder): the old file stays whole until the new one is. The new
    // one is marked as the program's own while it is written, so that a
    // start removes one that a kill left.
    const QFileInfo info(path);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    if (!folder) return fail(folder.problem());
    if (const QString refused = folder.refusal(info.fileName()); !refused.isEmpty()) return fail(refused);
    QString why;
    // The temporary name is derived from the target's name with the .new suffix, in the same
    // folder, so place can move it over the target.
    const auto fresh = KeptTemporary::make(folder, info.fileName(), ".new", &why);
    if (!fresh || !writeRememberedLogin(fresh->path(), key, credentials, &why) ||
        !fresh->place(info.fileName(), &why))
        return fail(why);
    return RememberResult::Written;
}

RememberResult rememberLogin(const QString& path, const AutoLoginKey& key, const Credentials& credentials,
                             QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return RememberResult::Failed;
    };
    if (!fitsLoginField(credentials.UserName) || !fitsLoginField(credentials.Password))
        return RememberResult::TooLong;
    // Create-new: an existing file, whatever it holds (a link included), is
    // left alone.
    const QFileInfo info(path);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    bool taken = false;
    QString why;
    // Creation fails, with taken set, when anything already stands at the name, so a file that
    // appeared since the login dialog looked is never overwritten.
    const auto made = folder.createNamed(info.fileName(), &taken, &why);
    if (!made) {
        if (taken) return RememberResult::AlreadyExists;
        // The folder's own problem is reported when the folder could not be opened; otherwise the
        // reason that creation failed.
        return fail(folder ? why : folder.problem());
    }
    if (!writeRememberedLogin(path, key, credentials, &why)) {
        // Ours and incomplete: remove it so that it does not block the next try.
        folder.remove(*made);
        return fail(why);
    }
    return RememberResult::Written;
}

namespace {
std::vector<SPersonnel> readLoginRows(db::Connection& database)
{
    std::vector<SPersonnel> out;
    db::Statement st = database.prepare(
        "SELECT \"PersonnelID\", \"Username\", \"Password\", \"Type\" FROM \"LKP_Personnel\" ORDER BY rowid");
    while (st.step()) {
        SPersonnel p;
        p.PersonnelID = st.integer(0);
        p.Username = st.text(1);
        p.Password = st.text(2);
        p.Type = st.integer(3);
        out.push_back(std::move(p));
    }
    return out;
}
}  // namespace

std::vector<SPersonnel> loadLoginAccounts(db::Connection& database)
{
    if (!database.isOpen()) return {};
    try {
        return readLoginRows(database);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("LoadPersonnel()", e);
        return {};
    }
}

QString generatePassword()
{
    initSodium();
    // No look-alike characters (0/O, 1/l/I), so it can be read off a screen.
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // The count leaves out the string's terminating zero, and randombytes_uniform picks each index
    // without modulo bias.
    const std::uint32_t n = sizeof kAlphabet - 1;
    QString pw;
    for (int i = 0; i < 16; ++i) pw += QChar(kAlphabet[randombytes_uniform(n)]);
    return pw;
}

std::optional<Credentials> createFirstAdministrator(db::Connection& database, const QString& databaseFolder)
{
    // The check for an existing account and the insert share one transaction, which is committed
    // only after the insert.
    db::Transaction tx(database);
    for (const SPersonnel& p : readLoginRows(database))
        if (isLoginAccount(p)) return std::nullopt;
    Credentials c;
    c.UserName = systemUserName();
    // The system user name is used only if it fits a remembered-login field; an empty or overlong
    // one falls back to "admin".
    if (c.UserName.isEmpty() || !fitsLoginField(c.UserName)) c.UserName = "admin";
    c.Password = generatePassword();
    // Past every ID on file, retired, or named by a record's access rights.
    const std::int64_t id = nextUnusedPersonnelID(database, databaseFolder);
    // Only the hash is stored. The plain password leaves this function once, in the returned
    // credentials, and prepareInstallation shows it to the user that one time.
    database.execute(
        "INSERT INTO \"LKP_Personnel\" (\"PersonnelID\", \"Username\", \"Password\", \"Type\", \"FirstName\") "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        {id, c.UserName, hashPassword(c.Password), std::int64_t(int(AccessLevel::Administrator)), c.UserName});
    tx.commit();
    return c;
}

}  // namespace tavo
