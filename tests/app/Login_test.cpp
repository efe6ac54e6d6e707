/*
 * Tests login matching against stored personnel rows, password hashing, the two-word
 * automatic-login key kept in settings, the encrypted remembered-login file and the making of a
 * first administrator. person() builds SPersonnel rows whose passwords are hashed with libsodium
 * at its lowest cost, so matchLogin sees them in the stored form. The RememberedLogin fixture
 * writes and reads the file in a fresh temporary folder for each test, reading through an AESFile
 * keyed for each call. FirstAdministrator works on a newly made main database and, where IDs are
 * taken, on listed project files beside it.
 */
#include "app/Installation.h"
#include "app/Login.h"
#include "data/PersonnelIDs.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sodium.h>

#include <sys/stat.h>

using namespace tavo;

namespace {

// Hashes as the program stores them, at the cheapest cost so the tests stay fast.
QString cheapHash(const QString& password)
{
    // sodium_init returns 0 on first success and 1 when already initialised, so only a negative
    // result is a failure; it must run before any hashing.
    EXPECT_GE(sodium_init(), 0);
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated string, with algorithm, cost and salt, that fits
    // in crypto_pwhash_STRBYTES, so fromLatin1 stops at the terminator.
    EXPECT_EQ(crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    return QString::fromLatin1(out);
}

SPersonnel person(int id, const QString& user, const QString& password, int type)
{
    SPersonnel p;
    p.PersonnelID = id;
    p.Username = user;
    // An empty password is stored as a null string rather than a hash, which matching treats as an
    // account no one can log in to.
    p.Password = password.isEmpty() ? QString() : cheapHash(password);
    p.Type = type;
    return p;
}

TEST(LoginMatch, Table)
{
    // Order matters: two rows share field/pw1, and the table expects the later one, PersonnelID 3
    // with level 1, to win.
    std::vector<SPersonnel> list = {
        person(1, "Admin", "secret", 0),
        person(2, "field", "pw1", 2),
        person(3, "field", "pw1", 1),   // same credentials later: wins
        person(4, "guest", "", 3),      // no password: not an account
        person(5, "", "nameless", 1),   // no user name: not an account
        person(6, "odd", "pw", 4),      // level outside 0..3
        person(7, "plain", "x", 1),
    };
    // Index 6 is PersonnelID 7; replacing its hash with plain text shows that a stored value that
    // is not a hash is never compared as text.
    list[6].Password = "plaintext";  // a password that is not a hash never matches
    struct Case {
        const char* user;
        const char* password;
        int id;  // -1: no match
        // Compared with the AccessLevel of the match, which the cases show is taken from the row's
        // Type.
        int level;
    } const cases[] = {
        {"Admin", "secret", 1, 0},  {"admin", "secret", -1, -1}, {"Admin", "Secret", -1, -1},
        {"field", "pw1", 3, 1},     {"guest", "", -1, -1},       {"", "nameless", -1, -1},
        {"odd", "pw", -1, -1},      {"plain", "plaintext", -1, -1}, {"", "", -1, -1},
        {"Admin ", "secret", -1, -1},
    };
    // The cases show matching is exact: user names compare case-sensitively ("admin"), passwords
    // too ("Secret"), and nothing is trimmed ("Admin " fails).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        const auto m = matchLogin(list, c.user, c.password);
        if (c.id < 0) {
            EXPECT_FALSE(m);
        } else {
            ASSERT_TRUE(m);
            EXPECT_EQ(m->PersonnelID, c.id);
            EXPECT_EQ(m->AccessLevel, c.level);
        }
    }
    // An empty personnel list matches nobody rather than failing.
    EXPECT_FALSE(matchLogin({}, "Admin", "secret"));
}

TEST(LoginMatch, StoredHashesVerifyOnlyTheirPassword)
{
    // The password has non-ASCII letters, so hashing and checking must use the same encoding of
    // it.
    const QString h = hashPassword("Grüße 1");
    EXPECT_TRUE(h.startsWith("$argon2"));
    EXPECT_FALSE(h.contains("Grüße"));
    EXPECT_TRUE(verifyPassword(h, "Grüße 1"));
    EXPECT_FALSE(verifyPassword(h, "Grüße 2"));
    EXPECT_FALSE(verifyPassword("", ""));
    // A 300-character string that is not a hash string is rejected, as is an empty hash with an
    // empty password.
    EXPECT_FALSE(verifyPassword(QString(300, 'x'), "x"));
}

TEST(AutoLoginKeySetting, ParsesTwoHexWordsAndMakesOneWhenMissing)
{
    // Spaces around each word are accepted, hex digits may be either case, and each word must fit
    // 32 bits.
    const auto k = parseAutoLoginKey(" 1A2B3C4D , ffffffff ");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Key1, 0x1A2B3C4Du);
    EXPECT_EQ(k->Key2, 0xFFFFFFFFu);
    // Rejected in turn: nothing, one word, three words, nine digits (over 32 bits), non-hex
    // digits, a sign, and an empty first word.
    for (const char* bad : {"", "1A2B3C4D", "1,2,3", "123456789,1", "xyz,1", "-1,1", ",1"})
        EXPECT_FALSE(parseAutoLoginKey(bad)) << bad;
    // Each word is written as eight upper-case hex digits, zero-padded: 0xA becomes 0000000A.
    EXPECT_EQ(autoLoginKeyText({0xAu, 0x1A2B3C4Du}), "0000000A,1A2B3C4D");

    SPrefs p;
    // Returns true only when it made a key; a second call on the same prefs returns false and
    // leaves the key as it was.
    EXPECT_TRUE(ensureAutoLoginKey(p));
    const QString made = p.AutoLoginKey;
    EXPECT_TRUE(parseAutoLoginKey(made));
    EXPECT_FALSE(ensureAutoLoginKey(p));
    EXPECT_EQ(p.AutoLoginKey, made);
    SPrefs q;
    ensureAutoLoginKey(q);
    // Two fresh prefs get different keys, so a made key is new each time rather than a fixed
    // default.
    EXPECT_NE(q.AutoLoginKey, made);
}

class RememberedLogin : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(kAutoLoginFileName); }
    // Reads with an AESFile keyed for this call and checks that the reader leaves the file closed,
    // whatever it found.
    std::optional<Credentials> read(const AutoLoginKey& k)
    {
        AESFile s;
        s.SetKey(k.Key1, k.Key2);
        auto c = readRememberedLogin(s, path());
        EXPECT_FALSE(s.isOpen());
        return c;
    }
    void writeRaw(const QByteArray& content)
    {
        QFile f(path());
        // Truncate drops earlier content, so each damaged case starts from exactly these bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QTemporaryDir dir;
    const AutoLoginKey key{0x0BADF00Du, 0xC0FFEE11u};
};

TEST_F(RememberedLogin, WrittenOnceAsTwoRecordsPrivateToTheUser)
{
    // Before anything is written, reading gives no credentials.
    EXPECT_FALSE(read(key));  // no file
    const Credentials c{"Ånund", "pässword 1"};
    EXPECT_EQ(rememberLogin(path(), key, c), RememberResult::Written);
    const QFileInfo fi(path());
    // The replacing test also finds 544 bytes for other credentials, so the size does not follow
    // the length of the text.
    EXPECT_EQ(fi.size(), 544);
    // No group or other bit may be set, as the file holds a password.
    EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    const auto back = read(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->UserName, c.UserName);
    EXPECT_EQ(back->Password, c.Password);

    // An existing file is never rewritten, whatever it holds.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // A second write with other credentials is refused and the bytes stay identical.
    EXPECT_EQ(rememberLogin(path(), key, {"other", "x"}), RememberResult::AlreadyExists);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(RememberedLogin, LongestFittingTextAndTooLongRefused)
{
    // 259 is the longest accepted; the limit counts UTF-8 bytes, not characters, so 130 'é' at 2
    // bytes each, 260 in all, is refused.
    const QString longest(259, 'u');
    EXPECT_TRUE(fitsLoginField(longest));
    EXPECT_FALSE(fitsLoginField(longest + "u"));
    EXPECT_FALSE(fitsLoginField(QString(130, QChar(0x00E9))));  // 260 bytes of UTF-8
    // Either field being too long refuses the write, and no file is left behind.
    EXPECT_EQ(rememberLogin(path(), key, {longest + "u", "pw"}), RememberResult::TooLong);
    EXPECT_EQ(rememberLogin(path(), key, {"u", QString(300, 'p')}), RememberResult::TooLong);
    EXPECT_FALSE(QFileInfo::exists(path()));
    // Both fields at the limit at once still fit.
    EXPECT_EQ(rememberLogin(path(), key, {longest, longest}), RememberResult::Written);
    const auto back = read(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->UserName, longest);
    EXPECT_EQ(back->Password, longest);
}

TEST_F(RememberedLogin, FolderThatCannotTakeTheFileLeavesNothingAndSaysWhy)
{
    QString why;
    // The parent folders do not exist; the write fails and, given a QString pointer, fills it with
    // the reason.
    EXPECT_EQ(rememberLogin(dir.filePath("no/such/folder/AutoLogin.dat"), key, {"u", "p"}, &why),
              RememberResult::Failed);
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(RememberedLogin, DamagedShortOrForeignFilesMatchNobody)
{
    const std::vector<SPersonnel> list = {person(1, "field", "pw", 2)};
    ASSERT_TRUE(matchLogin(list, "field", "pw"));

    // Written under another key.
    ASSERT_EQ(rememberLogin(path(), {1, 2}, {"field", "pw"}), RememberResult::Written);
    // A file written under key {1, 2} still reads under the fixture key: reading does not detect a
    // wrong key, it yields text that matches no one.
    auto c = read(key);
    ASSERT_TRUE(c);
    EXPECT_FALSE(matchLogin(list, c->UserName, c->Password));

    QByteArray noZeros(544, 0);
    // Each byte is 1 + (i*131)%255, so it lies in 1..255 and none is zero.
    for (int i = 0; i < noZeros.size(); ++i) noZeros[i] = char(1 + (i * 131) % 255);
    for (const QByteArray& junk : {QByteArray(), QByteArray("short"), QByteArray(272, 'x'), noZeros,
                                   QByteArray(2000, '\0')}) {
        SCOPED_TRACE(junk.size());
        writeRaw(junk);
        // A default-constructed key is tried too, and reads junk just as harmlessly.
        for (const AutoLoginKey& k : {key, AutoLoginKey{}}) {
            c = read(k);
            ASSERT_TRUE(c);  // the file opens; its text is meaningless
            EXPECT_FALSE(matchLogin(list, c->UserName, c->Password));
        }
    }
}

TEST_F(RememberedLogin, PersonRemovedOrPasswordChangedFallsBackToTheDialog)
{
    ASSERT_EQ(rememberLogin(path(), key, {"field", "pw"}), RememberResult::Written);
    const auto c = read(key);
    ASSERT_TRUE(c);
    // Matching uses the list passed now: the same file matches while the row is there, not once
    // the user is gone or the password has changed.
    EXPECT_TRUE(matchLogin({person(4, "field", "pw", 2)}, c->UserName, c->Password));
    EXPECT_FALSE(matchLogin({person(5, "other", "pw", 2)}, c->UserName, c->Password));
    EXPECT_FALSE(matchLogin({person(4, "field", "new", 2)}, c->UserName, c->Password));
}

TEST_F(RememberedLogin, EachFileIsFoundMatchedStaleOrDamaged)
{
    const std::vector<SPersonnel> list = {person(4, "field", "pw", 2)};
    const auto check = [&] {
        // A fresh AESFile for each call, so no state from an earlier check carries over.
        AESFile s;
        s.SetKey(key.Key1, key.Key2);
        return checkRememberedLogin(s, path(), list).Status;
    };
    using S = RememberedLoginCheck;
    EXPECT_EQ(check(), S::Absent);
    ASSERT_EQ(rememberLogin(path(), key, {"field", "pw"}), RememberResult::Written);
    EXPECT_EQ(check(), S::Matched);
    {
        AESFile s;
        s.SetKey(key.Key1, key.Key2);
        // Match carries the matched row when Status is Matched.
        EXPECT_EQ(checkRememberedLogin(s, path(), list).Match.PersonnelID, 4);
        // The password changed since: the file is whole but stale.
        EXPECT_EQ(checkRememberedLogin(s, path(), {person(4, "field", "new", 2)}).Status, S::NoMatch);
    }

    QByteArray noZeros(544, 0);
    for (int i = 0; i < noZeros.size(); ++i) noZeros[i] = char(1 + (i * 131) % 255);
    const struct {
        const char* name;
        std::function<void()> make;
    } damaged[] = {
        {"empty", [&] { writeRaw({}); }},
        {"short", [&] { writeRaw("not a login"); }},
        {"too long", [&] { writeRaw(QByteArray(2000, '\0')); }},
        {"no zero byte", [&] { writeRaw(noZeros); }},
        {"another key",
         [&] {
             // rememberLogin refuses an existing file, so the damaged one must be removed first.
             QFile::remove(path());
             ASSERT_EQ(rememberLogin(path(), {1, 2}, {"field", "pw"}), RememberResult::Written);
         }},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        d.make();
        // Unlike readRememberedLogin, which gives text for a file under another key,
        // checkRememberedLogin reports it as Damaged.
        EXPECT_EQ(check(), S::Damaged);
    }
}

TEST_F(RememberedLogin, ReplacingWritesTheNewCredentialsInOneStep)
{
    writeRaw("damaged");
    // rememberLogin will not overwrite even a damaged file; replaceRememberedLogin writes over it.
    EXPECT_EQ(rememberLogin(path(), key, {"field", "new"}), RememberResult::AlreadyExists);
    EXPECT_EQ(replaceRememberedLogin(path(), key, {"field", "new"}), RememberResult::Written);
    const auto back = read(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Password, "new");
    EXPECT_EQ(QFileInfo(path()).size(), 544);
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // A temporary named path plus .new must not remain once the replacement is done.
    EXPECT_FALSE(QFileInfo::exists(path() + ".new"));
    // Too long is refused as before, and the file is left as it was.
    EXPECT_EQ(replaceRememberedLogin(path(), key, {QString(300, 'u'), "x"}), RememberResult::TooLong);
    // The content written before the refusal is kept.
    EXPECT_EQ(read(key)->Password, "new");
}

// Whatever keeps the remembered login from being used or written is told
// with its cause, at the start and when "Remember credentials" is ticked;
// nothing is followed through a link.
TEST_F(RememberedLogin, EachFailureIsToldWithItsCause)
{
    const std::vector<SPersonnel> list = {person(4, "field", "pw", 2)};
    const struct {
        const char* what;
        std::function<void(const QString& path, const QString& elsewhere)> make;
        const char* cause;  // part of what the start and the remembering tell
    } cases[] = {
        {"a folder", [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkpath(path)); }, "a folder"},
        {"a link to the user's file",
         [](const QString& path, const QString& elsewhere) {
             QFile f(elsewhere);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("the user's text\n");
             f.close();
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         "a symbolic link"},
        {"a file that cannot be written",
         [this](const QString&, const QString&) {
             ASSERT_EQ(rememberLogin(path(), key, {"field", "pw"}), RememberResult::Written);
         },
         "cannot be read and written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made: a folder needs removeRecursively, a file or link
        // QFile::remove.
        QDir(path()).removeRecursively();
        QFile::remove(path());
        const QString elsewhere = dir.filePath("elsewhere.txt");
        c.make(path(), elsewhere);
        test::Unwritable closed(path());
        // made() is asserted only for the unwritable-file case; for the folder and the link it is
        // not checked.
        if (std::string(c.what) == "a file that cannot be written") ASSERT_TRUE(closed.made());
        AESFile s;
        s.SetKey(key.Key1, key.Key2);
        const RememberedLoginCheck found = checkRememberedLogin(s, path(), list);
        EXPECT_EQ(found.Status, RememberedLoginCheck::Unusable);
        EXPECT_TRUE(found.Problem.contains(c.cause)) << found.Problem.toStdString();
        const QString atStart = unusableRememberedLoginText(path(), found.Problem);
        // The start-up text must name both the path and the cause.
        EXPECT_TRUE(atStart.contains(path()) && atStart.contains(c.cause)) << atStart.toStdString();

        // Ticking "Remember credentials" then replaces it, or tells why not.
        QString error;
        const RememberResult r = replaceRememberedLogin(path(), key, {"field", "pw"}, &error);
        EXPECT_EQ(r, RememberResult::Failed);
        const QString told = notRememberedText(path(), r, error);
        EXPECT_FALSE(told.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        // Only the real path may be named to the user, never the temporary.
        EXPECT_FALSE(told.contains(".new")) << "a temporary is named: " << told.toStdString();
        // Released before the link target is read and before the next case clears path().
        closed.release();
        // Once the link case has made elsewhere.txt, its text is checked after that case and each
        // later one, so nothing was written through the link.
        if (QFileInfo(elsewhere).exists()) {
            QFile f(elsewhere);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "the user's text\n");
        }
    }
    // Too long, or a file that appeared meanwhile, is told too.
    EXPECT_TRUE(notRememberedText(path(), RememberResult::TooLong, {}).contains("259 bytes"));
    EXPECT_TRUE(notRememberedText(path(), RememberResult::AlreadyExists, {}).contains(path()));
    EXPECT_TRUE(notRememberedText(path(), RememberResult::Written, {}).isEmpty());
}

class FirstAdministrator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own main database in its own temporary folder.
        path = test::makeDatabase(dir, db::SchemaKind::Main);
        db.open(path);
    }
    void addRow(int id, const QString& user, const QString& hash, int type)
    {
        // Rows are inserted directly, so tests can store an empty or unhashed password.
        db.execute("INSERT INTO \"LKP_Personnel\" (\"PersonnelID\",\"Username\",\"Password\",\"Type\") "
                   "VALUES (?1,?2,?3,?4)",
                   {std::int64_t(id), user, hash, std::int64_t(type)});
    }
    QTemporaryDir dir;
    QString path;
    db::Connection db;
};

TEST_F(FirstAdministrator, MadeOnlyWhileNoOneCanLogIn)
{
    addRow(7, "old", "", 0);          // no password: cannot log in
    addRow(2, "clear", "secret", 0);  // a password in the clear: cannot log in
    // Neither row can log in, so an administrator is made; dir.path() is the folder where the
    // tests make project files.
    const auto admin = createFirstAdministrator(db, dir.path());
    ASSERT_TRUE(admin);
    // The user name falls back to admin when no system user name is found.
    EXPECT_EQ(admin->UserName, systemUserName().isEmpty() ? QString("admin") : systemUserName());
    EXPECT_GE(admin->Password.size(), 12);
    const auto rows = loadLoginAccounts(db);
    ASSERT_EQ(rows.size(), 3u);
    // 8 is one past the highest ID already present, 7.
    EXPECT_EQ(rows[2].PersonnelID, 8);
    // The stored value is not the password itself; the match below shows it verifies as a hash.
    EXPECT_NE(rows[2].Password, admin->Password);
    const auto m = matchLogin(rows, admin->UserName, admin->Password);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->PersonnelID, 8);
    EXPECT_EQ(m->AccessLevel, 0);

    // Now an account can log in, so a second call makes nothing and adds no row.
    EXPECT_FALSE(createFirstAdministrator(db, dir.path()));
    EXPECT_EQ(loadLoginAccounts(db).size(), 3u);
}

// The first administrator's PersonnelID goes past every ID given before: on
// file, retired, or named by the access rights of a task or of a record in a
// project file (a person the office knows and this installation does not).
TEST_F(FirstAdministrator, TakesAnIDThatNoRecordNames)
{
    addRow(7, "old", "", 0);
    db.execute("INSERT INTO \"RetiredPersonnelIDs\" (\"PersonnelID\") VALUES (9)");
    db.execute("INSERT INTO \"TA_ScheduleAccessPersonnel\" (\"ScheduleID\", \"ID\") VALUES (3, 11)");
    const QString file = test::makeListedProject(db, dir.path(), "P9", "North");
    ASSERT_FALSE(file.isEmpty());
    {
        db::Connection project;
        project.open(file);
        project.execute("INSERT INTO \"TA_StationAccessPersonnel\" (\"StationID\", \"ID\") VALUES ('9_1', 14)");
        project.execute("INSERT INTO \"TA_LabAccessPersonnel\" (\"LabSampleID\", \"ID\") VALUES ('-9_1', 12)");
    }
    // IDs in use: 7 on file, 9 retired, 11 in task access, 14 and 12 in the project file; the
    // highest is 14, so 15.
    const auto admin = createFirstAdministrator(db, dir.path());
    ASSERT_TRUE(admin);
    const auto rows = loadLoginAccounts(db);
    // The retired ID adds no login row, so there are two rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].PersonnelID, 15);
}

// Every record that names a person keeps that person's ID from a new one:
// a task's personnel and its notification recipients, a sample's and a
// station's personnel in a project file.
TEST_F(FirstAdministrator, TakesAnIDThatNoPersonnelListNames)
{
    struct Case {
        const char* what;
        bool project;
        const char* sql;
        int next;
    } cases[] = {
        {"a task's personnel", false, "INSERT INTO \"TA_SchedulePersonnel\" (\"ScheduleID\", \"ID\") VALUES (3, 6)", 7},
        {"a notification's recipient", false,
         "INSERT INTO \"TA_ScheduleNotification\" (\"ScheduleID\", \"Personnel\") VALUES (3, 'Ana, Moreau*6; Bo*9')", 10},
        {"a sample's personnel", true, "INSERT INTO \"TA_SamplePersonnel\" (\"USID\", \"ID\") VALUES ('1_1', 7)", 8},
        {"a station's personnel", true, "INSERT INTO \"TA_StationPersonnel\" (\"StationID\", \"ID\") VALUES ('1_1', 8)", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and database for each case keeps each case's ID the only one in its
        // tables.
        QTemporaryDir folder;
        db::Connection main;
        main.open(test::makeDatabase(folder, db::SchemaKind::Main));
        const QString file = test::makeListedProject(main, folder.path(), "P9", "North");
        ASSERT_FALSE(file.isEmpty());
        if (c.project) {
            db::Connection project;
            project.open(file);
            project.execute(QString::fromLatin1(c.sql));
        } else {
            main.execute(QString::fromLatin1(c.sql));
        }
        // One past the only ID named: 6 gives 7, 7 gives 8, 8 gives 9; in the recipient text the
        // IDs after each asterisk are 6 and 9, so 10.
        EXPECT_EQ(nextUnusedPersonnelID(main, folder.path()), c.next);
    }
}

TEST_F(FirstAdministrator, NotMadeWhenAnAccountExists)
{
    // An account with a hashed password, though at level 3, still blocks the first administrator.
    addRow(3, "guest", cheapHash("g"), 3);
    EXPECT_FALSE(createFirstAdministrator(db, dir.path()));
    EXPECT_EQ(loadLoginAccounts(db).size(), 1u);
}

TEST(PrepareInstallation, NewInstallationGetsKeyAndPrintsTheAdministratorOnce)
{
    test::TempHome home;
    const QString settings = settingsFilePath();
    PrepareReport r = prepareInstallation(settings);
    ASSERT_TRUE(r.ok) << r.messages.join('\n').toStdString();
    // Told last, on lines of their own.
    ASSERT_FALSE(r.adminUserName.isEmpty());
    const QStringList told = firstAdministratorLines(r);
    EXPECT_TRUE(told.join('\n').contains("Edit > Personnel"));
    // The password stands on its own indented line and never in the general messages.
    EXPECT_TRUE(told.contains("    password:  " + r.adminPassword)) << told.join('\n').toStdString();
    EXPECT_FALSE(r.messages.join('\n').contains(r.adminPassword));

    const SPrefs prefs = LoadSettingsFile(settings);
    EXPECT_TRUE(parseAutoLoginKey(prefs.AutoLoginKey));
    // The settings file holds the auto-login key, so it must be private to the user.
    EXPECT_EQ(QFileInfo(settings).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    db::Connection c;
    c.open(joinPath(prefs.Database, "tavo_field.db"));
    EXPECT_TRUE(matchLogin(loadLoginAccounts(c), r.adminUserName, r.adminPassword));
    c.close();

    // Again: nothing new, no password shown, the key kept.
    r = prepareInstallation(settings);
    EXPECT_TRUE(r.ok);
    // A second run makes no administrator, so no password is shown, and the key is kept.
    EXPECT_FALSE(r.messages.join('\n').contains("password"));
    EXPECT_EQ(LoadSettingsFile(settings).AutoLoginKey, prefs.AutoLoginKey);
}

}  // namespace
