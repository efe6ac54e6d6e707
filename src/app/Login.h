#pragma once
// Logging in: matching typed credentials against the personnel list, the
// personnel password hashes, the remembered-login file AutoLogin.dat and the
// first administrator of a new installation.

#include "app/CryptoStream.h"
#include "app/Settings.h"
#include "lists/SPersonnel.h"
#include "platform/db/Db.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavo {

inline constexpr const char* kAutoLoginFileName = "AutoLogin.dat";
// Each of the two records of AutoLogin.dat: the text, a zero byte, and
// whatever follows it.
inline constexpr std::size_t kLoginFieldSize = 260;

inline constexpr const char* kLoginFailedText = "The username or password entered is incorrect.";
inline constexpr const char* kLoginFailedCaption = "Login Failed";

// Told at the start when the personnel list holds nobody who can log in;
// the program then ends instead of offering a login that cannot succeed.
inline constexpr const char* kNoLoginAccountText =
    "Nobody can log in: the personnel list holds no person with a user name and a password.\n\nRun "
    "\"tavo-rurir --prepare\" to add a first administrator; its password is shown there once. The program ends "
    "now.";

struct LoginMatch {
    int PersonnelID = -1;
    int AccessLevel = -1;
};

struct Credentials {
    QString UserName;
    QString Password;
};

// A person who can log in: a user name, a password hash (not a password in
// the clear) and a level 0 to 3.
bool isLoginAccount(const SPersonnel& p);

// Whether two user names name the same login: exactly equal, letter case
// and leading or trailing blanks included. An empty user name is nobody's.
bool sameUsername(const QString& a, const QString& b);

// True when somebody in the list can log in.
bool hasLoginAccount(const std::vector<SPersonnel>& personnel);

// The person whose user name equals userName and whose password hash
// accepts password, both exact and case-sensitive; of several, the last in
// the list. Empty credentials match nobody.
std::optional<LoginMatch> matchLogin(const std::vector<SPersonnel>& personnel, const QString& userName,
                                     const QString& password);

// A salted hash of a password, as stored in LKP_Personnel. Throws
// std::runtime_error when the system has not the memory to hash.
QString hashPassword(const QString& password);
// True when hash is a password hash that accepts password.
bool verifyPassword(const QString& hash, const QString& password);

// The remembered-login key words from their setting; nullopt when the
// setting is empty or malformed.
struct AutoLoginKey {
    std::uint32_t Key1 = 0;
    std::uint32_t Key2 = 0;
};
std::optional<AutoLoginKey> parseAutoLoginKey(const QString& text);
QString autoLoginKeyText(const AutoLoginKey& key);
// Gives prefs a new random key when it has no valid one; true when it did.
bool ensureAutoLoginKey(SPrefs& prefs);
// The key of the settings (zero words when the setting is unusable).
AutoLoginKey autoLoginKey(const SPrefs& prefs);

// <Datastore>/AutoLogin.dat
QString autoLoginPath(const SPrefs& prefs);

// True when text fits a field of AutoLogin.dat (at most 259 bytes of UTF-8).
bool fitsLoginField(const QString& text);

// Reads the remembered credentials with stream (keyed by its owner) when the
// file exists, may be read and written, and opens. The stream is closed again
// afterwards. A short, damaged or foreign file gives text that matches nobody.
std::optional<Credentials> readRememberedLogin(AESFile& stream, const QString& path);

// What the remembered login of a start found. Absent: no file (the dialog
// follows). Unusable: something the program cannot use stands there (a
// link, a folder, a file that may not be read and written or does not
// open), told with Problem. Damaged: a file of another length than the
// program writes, or whose fields are not text (damaged, or written under
// another key). NoMatch: credentials that match nobody (a password changed
// since).
struct RememberedLoginCheck {
    enum Status { Absent, Matched, NoMatch, Damaged, Unusable };
    Status Status = Absent;
    LoginMatch Match;  // when Matched
    QString Problem;   // when Unusable: what stands there and why it cannot be used
};
RememberedLoginCheck checkRememberedLogin(AESFile& stream, const QString& path,
                                          const std::vector<SPersonnel>& accounts);
// The one message for a damaged file, before the login dialog.
QString damagedRememberedLoginText(const QString& path);
// The message for a remembered login that cannot be used, with its cause.
QString unusableRememberedLoginText(const QString& path, const QString& problem);

// Writes AutoLogin.dat only when it does not exist yet. An existing file is
// never touched. A file that this call created but could not fill is removed
// again, so a later login can remember.
enum class RememberResult { Written, AlreadyExists, TooLong, Failed };
RememberResult rememberLogin(const QString& path, const AutoLoginKey& key, const Credentials& credentials,
                             QString* error = nullptr);

// Like rememberLogin, but an existing file is replaced, in one step: for a
// remembered login that failed or a damaged file. AlreadyExists is never
// the result.
RememberResult replaceRememberedLogin(const QString& path, const AutoLoginKey& key, const Credentials& credentials,
                                      QString* error = nullptr);

// What is told when "Remember credentials" replaced a remembered login file
// that the start could not use (one that could not be read).
QString replacedRememberedLoginText(const QString& path);

// Why the credentials typed were not remembered, with what to do; empty
// when they were written.
QString notRememberedText(const QString& path, RememberResult result, const QString& error);

// PersonnelID, Username, Password and Type of every row of LKP_Personnel, in
// table order. A database error is shown in the error box and gives an empty
// list.
std::vector<SPersonnel> loadLoginAccounts(db::Connection& database);

// A new random password for a generated account.
QString generatePassword();

// Adds one Administrator named after the system user with a generated
// password when LKP_Personnel holds no login account; nullopt when there is
// one already. Its PersonnelID goes past every ID on file, retired, or named
// by an access table of the main database or of a project file in
// databaseFolder (personnelIDsInUse). Throws db::DbError.
std::optional<Credentials> createFirstAdministrator(db::Connection& database, const QString& databaseFolder);

}  // namespace tavo
