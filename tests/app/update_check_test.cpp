// Check for Updates: versions, the description file, and the check against a
// local update server.

#include "app/UpdateCheck.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tavo;

namespace {

// Each case is checked both ways, so compareVersions must return the expected sign and its
// negation when the arguments swap. "1.2.10" beats "1.2.9" only if parts compare as numbers, not
// as text. "1.2" equals "1.2.0", so missing parts count as zero. A leading "v" and surrounding
// spaces are accepted.
TEST(UpdateCheck, VersionsParseAndCompareByNumber)
{
    // order is the expected result of compareVersions(a, b): 1 when a is newer, 0 when equal, -1
    // when older.
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.2.10", "1.2.9", 1}, {"1.2", "1.2.0", 0},  {"v2.0", "1.99.99", 1},
        {"1.0.0", "1.0.1", -1}, {" 3.1 ", "3.1", 0}, {"10", "9.9", 1},
    };
    for (const Case& c : cases) {
        const auto a = parseVersion(c.a), b = parseVersion(c.b);
        // Both sides must parse before they can be compared; the stream text names the failing
        // pair.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(compareVersions(*a, *b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(*b, *a), -c.order) << c.b << " vs " << c.a;
    }
    // Rejected inputs include empty parts, a suffix, a word, seven parts and a single part of
    // eleven digits.
    for (const char* bad : {"", "1.", ".1", "1..2", "1.2-beta", "one", "1.2.3.4.5.6.7", "99999999999"})
        EXPECT_FALSE(parseVersion(bad)) << bad;
    // The running program's own version must parse, since every check compares the published
    // version against it.
    EXPECT_TRUE(parseVersion(currentProgramVersion()));
}

TEST(UpdateCheck, DescriptionNamesAVersion)
{
    QString error;
    // The description is read like an INI text. A section header, a ";" line and CRLF endings are
    // passed over. Keys match regardless of case, and spaces around "=" are trimmed. When a key
    // repeats, the later "version=9.9" is ignored.
    auto d = parseUpdateDescription("[TAVO Rurir]\r\n; latest release\r\nVERSION = 1.4.0\r\nNotes=Faster map\r\n"
                                    "Page=https://example.org/get\r\nversion=9.9\r\n",
                                    &error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Version, "1.4.0");  // the first one counts
    EXPECT_EQ(d->Notes, "Faster map");
    EXPECT_EQ(d->Page, "https://example.org/get");
    // A text without a Version key fails and sets the error text checked below. An HTML page and
    // an empty input fail too.
    EXPECT_FALSE(parseUpdateDescription("Notes=none\n", &error));
    EXPECT_EQ(error, "The update description names no version.");
    EXPECT_FALSE(parseUpdateDescription("<html>Version=latest</html>", &error));
    EXPECT_FALSE(parseUpdateDescription(QByteArray(), &error));
    // Notes are cut to 1000 characters, so 5000 'n's come back as 1000.
    d = parseUpdateDescription("Version=2\nNotes=" + QByteArray(5000, 'n'));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Notes.size(), 1000);
}

// Serves the temporary folder's "files" directory through a local Python script started with an
// account. Each test publishes files there and points the preferences at the server's description.
class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The "private" subfolder must exist before tests publish into it; its contents are served
        // only with the account.
        ASSERT_TRUE(QDir(dir.path()).mkpath("files/private"));
        // A port of 0 means the server did not start, and its error output is shown.
        ASSERT_NE(server.port(), 0) << server.errors().toStdString();
        prefs.UpdateAddress = url("/TAVOField.INF");
    }
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(server.port()).arg(path); }
    void publish(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath("files/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // "PATH SECONDS" lines: the server answers PATH only after that long.
    bool delay(const QByteArray& lines)
    {
        // Opening WriteOnly truncates, so each call replaces the earlier delays. The result is
        // true only if every byte was written.
        QFile f(dir.filePath("delays"));
        return f.open(QIODevice::WriteOnly) && f.write(lines) == lines.size();
    }
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        QFile f(dir.filePath("requests.jsonl"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }

    // dir is declared before server, so its path exists when the server is constructed with it.
    QTemporaryDir dir;
    test::LocalServer server{"../app/update_server.py", {dir.path(), "field", "0123456789"}};
    SPrefs prefs;
};

TEST_F(UpdateServerTest, NewerVersionIsReportedAndTheSameOneIsUpToDate)
{
    publish("TAVOField.INF", "[TAVO Rurir]\nVersion=1.3.0\nNotes=Borehole symbols\nPage=https://example.org\n");
    UpdateCheckResult r = checkForUpdates(prefs, "1.2.9");
    EXPECT_EQ(r.status, UpdateCheckResult::NewerAvailable) << r.Error.toStdString();
    EXPECT_EQ(r.Latest.Version, "1.3.0");
    const QString text = updateCheckMessage(r, "1.2.9");
    EXPECT_TRUE(text.startsWith("A newer version of TAVO Rurir is available: 1.3.0 (this is 1.2.9)."));
    EXPECT_TRUE(text.contains("Borehole symbols"));
    // The connection test asks the server's root first; no account is sent anywhere.
    const auto seen = requests();
    // Exactly two requests are expected: the root, then the description. No username is set, so
    // the description request carries no authorization.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"].toString(), "/");
    EXPECT_EQ(seen[1]["path"].toString(), "/TAVOField.INF");
    EXPECT_TRUE(seen[1]["auth"].toString().isEmpty());

    // Only a strictly newer published version counts. An equal version, written "1.3.0" or "1.3",
    // or a newer running version is up to date.
    EXPECT_EQ(checkForUpdates(prefs, "1.3.0").status, UpdateCheckResult::UpToDate);
    EXPECT_EQ(checkForUpdates(prefs, "1.3").status, UpdateCheckResult::UpToDate);
    EXPECT_EQ(checkForUpdates(prefs, "2.0.0").status, UpdateCheckResult::UpToDate);
}

TEST_F(UpdateServerTest, AccountIsSentWhenTheServerAsksForIt)
{
    publish("private/TAVOField.INF", "Version=5.0\n");
    prefs.UpdateAddress = url("/private/TAVOField.INF");
    UpdateCheckResult r = checkForUpdates(prefs, "1.0.0");
    // Without an account the private path answers 401, which is a failure rather than up to date.
    EXPECT_EQ(r.status, UpdateCheckResult::Failed);
    EXPECT_EQ(r.Error, "The update server refused the update account (HTTP 401).");

    prefs.UpdateUsername = "field";
    prefs.UpdatePassword = "0123456789";
    r = checkForUpdates(prefs, "1.0.0");
    EXPECT_EQ(r.status, UpdateCheckResult::NewerAvailable) << r.Error.toStdString();

    // A wrong password still fails. Neither the error nor the shown message may contain the
    // password text.
    prefs.UpdatePassword = "wrong";
    r = checkForUpdates(prefs, "1.0.0");
    EXPECT_EQ(r.status, UpdateCheckResult::Failed);
    EXPECT_FALSE(r.Error.contains("wrong"));
    EXPECT_FALSE(updateCheckMessage(r, "1.0.0").contains("wrong"));
}

TEST_F(UpdateServerTest, FailuresAreToldNotTakenForUpToDate)
{
    struct Case {
        const char* what;
        QString address;
        QString user;
        UpdateCheckResult::Status status;
    } cases[] = {
        {"no address", "", "", UpdateCheckResult::NotConfigured},
        {"missing file", url("/nothing.INF"), "", UpdateCheckResult::Failed},
        {"not a description", url("/page.html"), "", UpdateCheckResult::Failed},
        {"nobody listens", QString("http://127.0.0.1:%1/TAVOField.INF").arg(test::closedPort()), "",
         UpdateCheckResult::Unreachable},
        {"not http", "ftp://127.0.0.1/TAVOField.INF", "", UpdateCheckResult::Refused},
        {"not an address", "TAVOField.INF", "", UpdateCheckResult::Refused},
        // The account never travels in the clear to another machine.
        {"account over plain http", "http://updates.example.net/TAVOField.INF", "field", UpdateCheckResult::Refused},
    };
    // page.html gives the "not a description" case a successful HTTP answer whose body is HTML.
    publish("page.html", "<html><body>Welcome</body></html>");
    for (const Case& c : cases) {
        prefs.UpdateAddress = c.address;
        prefs.UpdateUsername = c.user;
        const UpdateCheckResult r = checkForUpdates(prefs, "1.0.0");
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.Error.toStdString();
        // Every status but NotConfigured carries an error text. The message shown to the user is
        // never empty.
        if (c.status != UpdateCheckResult::NotConfigured) EXPECT_FALSE(r.Error.isEmpty()) << c.what;
        EXPECT_FALSE(updateCheckMessage(r, "1.0.0").isEmpty());
    }
}

// The whole check ends within the time its message states, however that
// time is shared between the connection test and the description.
TEST_F(UpdateServerTest, TheWholeCheckEndsWithinTheTimeItStates)
{
    publish("TAVOField.INF", "Version=1.3.0\n");
    struct Case {
        const char* what;
        QByteArray delays;  // "PATH SECONDS" lines for the server
    } cases[] = {
        {"slow root, silent description", "/ 1.2\n/TAVOField.INF 30\n"},
        {"both slow, each within the bound", "/ 1.0\n/TAVOField.INF 1.6\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(delay(c.delays));
        net::HttpOptions options;
        // The two-second transfer limit is a budget shared by both requests. Root 1.2 s plus
        // description 30 s, or 1.0 s plus 1.6 s, both exceed it.
        options.connectTimeoutMs = 1000;
        options.transferTimeoutMs = 2000;
        QElapsedTimer clock;
        clock.start();
        const UpdateCheckResult r = checkForUpdates(prefs, "1.0.0", options);
        // 2 s; each request bounded on its own would take 3.2 s (or
        // succeed) here. The root answers well within the bound, however
        // loaded the machine, so the message is the one of a late
        // description.
        EXPECT_LT(clock.elapsed(), 3000) << c.what;
        // The description never arrives within the budget, so a newer version must not be
        // reported.
        EXPECT_NE(r.status, UpdateCheckResult::NewerAvailable) << c.what;
        EXPECT_TRUE(updateCheckMessage(r, "1.0.0")
                        .endsWith(QString("The update server at 127.0.0.1:%1 answered, but its update description "
                                          "did not come within 2 s.")
                                      .arg(server.port())))
            << c.what << ": " << updateCheckMessage(r, "1.0.0").toStdString();
    }
}

// A server whose root answers at once and whose description does not come
// in time answered: the check failed, the server is not told unreachable.
// One whose root does not answer in time is.
TEST_F(UpdateServerTest, AServerThatAnsweredIsNotToldUnreachable)
{
    publish("TAVOField.INF", "Version=1.3.0\n");
    struct Case {
        const char* what;
        QByteArray delays;
        UpdateCheckResult::Status status;
        QString ending;
    } cases[] = {
        {"late description", "/TAVOField.INF 30\n", UpdateCheckResult::Failed,
         QString("The update check failed:\nThe update server at 127.0.0.1:%1 answered, but its update description did "
                 "not come within 1 s.")
             .arg(server.port())},
        {"silent root", "/ 30\n", UpdateCheckResult::Unreachable,
         QString("The update server cannot be reached:\nThe update server at 127.0.0.1:%1 did not answer within 1 s.")
             .arg(server.port())},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(delay(c.delays));
        net::HttpOptions options;
        // With a one-second transfer limit, a 30 s description fails after the root answered,
        // while a 30 s root makes the server unreachable.
        options.transferTimeoutMs = 1000;
        const UpdateCheckResult r = checkForUpdates(prefs, "1.0.0", options);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.Error.toStdString();
        EXPECT_EQ(updateCheckMessage(r, "1.0.0"), c.ending) << c.what;
    }
}

TEST_F(UpdateServerTest, ConnectionTestNeedsOnlyAnAnswer)
{
    QString error;
    // Any HTTP answer, even 404, proves the connection. A closed port fails and must set the
    // error.
    EXPECT_TRUE(testConnection(url("/no-such-page"), {}, &error));  // a 404 is an answer
    EXPECT_FALSE(testConnection(QString("http://127.0.0.1:%1/").arg(test::closedPort()), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
