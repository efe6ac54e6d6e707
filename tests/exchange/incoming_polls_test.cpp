// What the office sends: the routing and naming rules of the polls, the list
// import, and the mailbox and FTP polls against real local servers.

#include "exchange/IncomingJournal.h"
#include "exchange/ReceivedFiles.h"
#include "exchange/IncomingPolls.h"
#include "exchange/ListImport.h"
#include "exchange/RecordExport.h"
#include "lists/TAVOLists.h"
#include "platform/db/Schema.h"
#include "platform/fs/KeptFiles.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace tavo;

namespace {

// ------------------------------------------------------------ rules

TEST(IncomingRules, RoutesBySubjectCaseSensitivelyInOrder)
{
    const struct {
        const char* subject;
        MailRoute route;
    } cases[] = {
        {"Schedule 12", MailRoute::Schedule},
        {"New Project and Schedule", MailRoute::Schedule},  // Schedule is tested first
        {"Project Harbour", MailRoute::Project},
        {"the project, in lower case", MailRoute::None},
        {"TAVO Lists of May", MailRoute::Lists},
        {"tavo lists", MailRoute::None},
        {"", MailRoute::None},
    };
    for (const auto& c : cases) EXPECT_EQ(mailRouteOf(c.subject), c.route) << c.subject;
}

TEST(IncomingRules, OnlyTheOfficeAddressIsTheOffice)
{
    EXPECT_TRUE(isOfficeSender("office@example.org", "office@example.org"));
    EXPECT_TRUE(isOfficeSender("Office@Example.org", " office@example.org "));
    EXPECT_FALSE(isOfficeSender("office@example.org.evil", "office@example.org"));
    EXPECT_FALSE(isOfficeSender("someone@example.org", "office@example.org"));
    EXPECT_FALSE(isOfficeSender("", ""));  // no office address set: nothing is from the office
}

TEST(IncomingRules, PersonnelFilesAreTheUsersOwnOnly)
{
    const struct {
        const char* name;
        int id;
        const char* kind;
        bool taken;
    } cases[] = {
        {"5_Schedule.xml", 5, "Schedule", true},
        {"5_Schedule_task12.XML", 5, "Schedule", true},
        {"office-5_Schedule.xml", 5, "Schedule", true},
        {"15_Schedule_a.xml", 5, "Schedule", false},  // another user's
        {"25_Schedule_b.xml", 5, "Schedule", false},
        {"15_Schedule_a.xml", 15, "Schedule", true},
        {"15_Schedule_x_5_Schedule.xml", 5, "Schedule", true},  // a later occurrence that fits
        {"5_schedule.xml", 5, "Schedule", false},                // case-sensitive
        {"5_Schedule.xml.txt", 5, "Schedule", false},
        {"5_Project.xml", 5, "Schedule", false},
        {"5_Project_Harbour.xml", 5, "Project", true},
        {"-1_Project.xml", -1, "Project", false},  // nobody logged in
        {"../5_Schedule.xml", 5, "Schedule", false},
        {"a\\5_Schedule.xml", 5, "Schedule", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPersonnelFile(c.name, c.id, c.kind), c.taken) << c.name;

    EXPECT_TRUE(isExchangeAttachment(MailRoute::Schedule, "task.xml"));
    EXPECT_TRUE(isExchangeAttachment(MailRoute::Project, "Harbour.XML"));
    EXPECT_FALSE(isExchangeAttachment(MailRoute::Project, "Harbour.xml.exe"));
    EXPECT_TRUE(isExchangeAttachment(MailRoute::Schedule, "../task.xml"));  // kept to its base name
    EXPECT_FALSE(isExchangeAttachment(MailRoute::Schedule, "task.xml/.."));
    EXPECT_TRUE(isExchangeAttachment(MailRoute::Lists, "C:\\office\\tavo_lists.xml"));
    EXPECT_TRUE(isExchangeAttachment(MailRoute::Lists, "tavo_lists.xml"));
    EXPECT_FALSE(isExchangeAttachment(MailRoute::Lists, "other_lists.xml"));
    EXPECT_FALSE(isExchangeAttachment(MailRoute::None, "task.xml"));
}

TEST(IncomingRules, APollStartsOnlyWhenNothingElseRuns)
{
    const PollGate free{true, false, false, false};
    EXPECT_TRUE(pollMayStart(free));
    PollGate g = free;
    g.loggedIn = false;
    EXPECT_FALSE(pollMayStart(g));
    g = free;
    g.pollRunning = true;
    EXPECT_FALSE(pollMayStart(g));
    g = free;
    g.modalOpen = true;
    EXPECT_FALSE(pollMayStart(g));
    g = free;
    g.transactionOpen = true;
    EXPECT_FALSE(pollMayStart(g));
}

// ------------------------------------------------------------ list import

std::string column(const std::string& name, const std::string& text)
{
    return "<column name=\"" + name + "\">" + text + "</column>";
}
std::string colorTable(const std::vector<std::string>& names)
{
    std::string entries;
    int id = 1;
    for (const auto& n : names)
        entries += "<entry>" + column("ColorID", std::to_string(id++)) + column("Color", n) + "</entry>";
    return "<table name=\"LKP_Color\">" + entries + "</table>";
}
std::string listFile(const std::string& tables)
{
    return "<?xml version=\"1.0\"?>\n<tavo_lists><tables>" + tables + "</tables></tavo_lists>\n";
}

class ListImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        database.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Type) VALUES (7, 'ana', 0)");
        database.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (1, 'Red')");
        database.execute("INSERT INTO LKP_Odour (OdourID, Odour) VALUES (1, 'Sour')");
        lists.LoadAll();
    }
    QString write(const QString& name, const std::string& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.c_str());
        return path;
    }
    QStringList colors() const
    {
        QStringList out;
        for (const auto& c : lists.Color) out << c;
        return out;
    }
    QTemporaryDir dir;
    test::RecordingPrompt prompt;
    db::Connection database;
    TAVOLists lists{database};
};

TEST_F(ListImportTest, AFileReplacesTheListsKeepsPersonnelAndReloads)
{
    const QString path = write("tavo_lists.xml", listFile(colorTable({"Ochre", "Umber"})));
    // The file variant empties the replaced tables first; the mailed one does not.
    const ExchangeResult r = importListFile(database, lists, path, true);
    ASSERT_TRUE(r) << r.text.toStdString();
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
    EXPECT_TRUE(lists.Odour.empty());
    ASSERT_EQ(lists.Personnel.size(), 1u);
    EXPECT_EQ(lists.Personnel[0].Username, "ana");

    database.execute("INSERT INTO LKP_Odour (OdourID, Odour) VALUES (1, 'Sweet')");
    ASSERT_TRUE(importListFile(database, lists, write("again.xml", listFile(colorTable({"Jade"}))), false));
    EXPECT_EQ(colors(), QStringList({"Jade"}));
    EXPECT_EQ(lists.Odour.size(), 1u);
}

// A list file as the office sends it, with a personnel table among the
// lists: the lists are imported, the installation's people stay as they are,
// and the user is told so.
TEST_F(ListImportTest, PersonnelInTheFileLeaveThePeopleAsTheyAreAndTheOtherListsAreImported)
{
    database.execute("INSERT INTO LKP_Laboratories (LabID, CompanyName) VALUES (1, 'Old Lab')");
    const std::string file = listFile("<table name=\"LKP_Laboratories\"><entry>" + column("LabID", "4") +
                                      column("CompanyName", "Harbour Lab") + "</entry></table>" +
                                      colorTable({"Ochre", "Umber"}) + "<table name=\"LKP_Personnel\"><entry>" +
                                      column("PersonnelID", "1") + column("Username", "root") +
                                      column("Type", "0") + "</entry></table>");
    for (const bool clearFirst : {true, false}) {
        SCOPED_TRACE(clearFirst ? "from a chosen file" : "from the server");
        const ExchangeResult r = importListFile(database, lists, write("tavo_lists.xml", file), clearFirst);
        ASSERT_TRUE(r) << r.text.toStdString();
        EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
        ASSERT_EQ(lists.Laboratories.size(), 1u);
        EXPECT_EQ(lists.Laboratories[0].CompanyName, "Harbour Lab");
        ASSERT_EQ(lists.Personnel.size(), 1u);
        EXPECT_EQ(lists.Personnel[0].Username, "ana");
        EXPECT_EQ(*database.scalar("SELECT group_concat(Username) FROM LKP_Personnel"), db::Value(QString("ana")));
        EXPECT_EQ(listImportDoneText(r),
                  "TAVO List Data has been imported.\n\nThe people were left as they are: the personnel in the "
                  "file (LKP_Personnel) have no effect on this installation's users.");
    }
    // Without personnel in the file the confirmation is all.
    const ExchangeResult r = importListFile(database, lists, write("plain.xml", listFile(colorTable({"Jade"}))), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(listImportDoneText(r), "TAVO List Data has been imported.");
}

TEST_F(ListImportTest, ABrokenFileChangesNothing)
{
    const std::string good = listFile(colorTable({"Ochre"}));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"another kind", "<?xml version=\"1.0\"?><project><tables>" + colorTable({"Ochre"}) + "</tables></project>"},
        {"no lists", "<?xml version=\"1.0\"?><tavo_lists/>"},
        {"personnel and a table of another kind", listFile("<table name=\"LKP_Personnel\"><entry>" +
                                                            column("PersonnelID", "1") + "</entry></table>" +
                                                            colorTable({"Ochre"}) +
                                                            "<table name=\"TA_SampleSoil\"></table>")},
        {"unknown column", listFile(colorTable({"Ochre"}) + "<table name=\"LKP_Odour\"><entry>" +
                                    column("Smell", "x") + "</entry></table>")},
        // A value over its bound: the file is refused as too large, and nothing was emptied.
        {"a name too large", listFile(colorTable({"Ochre", std::string(kMaxValueBytes + 1, 'o')}))},
    };
    for (const auto& c : cases) {
        for (const bool clearFirst : {true, false}) {
            const ExchangeResult r = importListFile(database, lists, write("broken.xml", c.text), clearFirst);
            EXPECT_FALSE(r) << c.name;
            EXPECT_FALSE(r.text.isEmpty()) << c.name;
            if (std::string_view(c.name) == "a name too large")
                EXPECT_EQ(r.text.toStdString(), "The value of column Color in entry 2 of table LKP_Color is too large: "
                                                "65 KB, where a value of this column holds at most 64 KB; nothing was "
                                                "imported.");
            EXPECT_EQ(colors(), QStringList({"Red"})) << c.name;
            EXPECT_EQ(lists.Odour.size(), 1u) << c.name;
            EXPECT_EQ(*database.scalar("SELECT count(*) FROM LKP_Color"), db::Value(std::int64_t(1))) << c.name;
            EXPECT_EQ(*database.scalar("SELECT count(*) FROM LKP_Odour"), db::Value(std::int64_t(1))) << c.name;
            EXPECT_EQ(*database.scalar("SELECT Username FROM LKP_Personnel"), db::Value(QString("ana"))) << c.name;
            EXPECT_EQ(database.transactionDepth(), 0) << c.name;
        }
    }
}

// A list file must bring a list that this installation imports before any
// list is emptied: one of personnel alone (read past), an empty table block,
// or only tables of another kind is refused whole, never told as imported.
TEST_F(ListImportTest, AFileWithNoListThisInstallationImportsEmptiesNothing)
{
    const std::string personnel = "<table name=\"LKP_Personnel\"><entry>" + column("PersonnelID", "1") +
                                  column("Username", "root") + column("Type", "0") + "</entry></table>";
    const struct {
        const char* name;
        std::string text;
        const char* told;  // empty: imported
    } cases[] = {
        {"personnel only", listFile(personnel), "holds no list that this installation imports (it holds "
                                                "LKP_Personnel)"},
        {"personnel in lower case", listFile("<table name=\"lkp_personnel\"></table>"),
         "holds no list that this installation imports"},
        {"an empty table block", listFile(""), "holds no lists"},
        {"a table block that is not the first", "<tavo_lists><tables/><tables>" + colorTable({"Ochre"}) +
                                                    "</tables></tavo_lists>",
         "holds no lists"},
        {"a table of another kind", listFile("<table name=\"TA_SampleSoil\"></table>"),
         "holds no list that this installation imports"},
        {"colours beside personnel", listFile(personnel + colorTable({"Ochre"})), ""},
    };
    for (const auto& c : cases) {
        for (const bool clearFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (clearFirst ? ", from a chosen file" : ", from the server"));
            database.execute("DELETE FROM LKP_Color");
            database.execute("DELETE FROM LKP_Odour");
            database.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (1, 'Red')");
            database.execute("INSERT INTO LKP_Odour (OdourID, Odour) VALUES (1, 'Sour')");
            lists.LoadAll();
            const ExchangeResult r = importListFile(database, lists, write("tavo_lists.xml", c.text), clearFirst);
            if (std::string_view(c.told).empty()) {
                ASSERT_TRUE(r) << r.text.toStdString();
                EXPECT_EQ(colors(), QStringList({"Ochre"}));
                EXPECT_EQ(lists.Odour.size(), clearFirst ? 0u : 1u);
                continue;
            }
            EXPECT_FALSE(r);
            EXPECT_FALSE(r.local);
            EXPECT_TRUE(r.text.contains(c.told)) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("nothing was changed")) << r.text.toStdString();
            EXPECT_EQ(colors(), QStringList({"Red"}));
            EXPECT_EQ(*database.scalar("SELECT count(*) FROM LKP_Color"), db::Value(std::int64_t(1)));
            EXPECT_EQ(*database.scalar("SELECT count(*) FROM LKP_Odour"), db::Value(std::int64_t(1)));
            EXPECT_EQ(*database.scalar("SELECT Username FROM LKP_Personnel"), db::Value(QString("ana")));
        }
    }
}

// A list import that fails because the main database is busy is a failure
// of this installation (tried again later), not of the file.
TEST_F(ListImportTest, ABusyDatabaseIsAFailureOfThisInstallation)
{
    const QString path = write("tavo_lists.xml", listFile(colorTable({"Ochre"})));
    db::Connection other;
    other.open(QString::fromUtf8(sqlite3_db_filename(database.handle(), "main")));
    other.execute("BEGIN IMMEDIATE");
    const ExchangeResult r = importListFile(database, lists, path, false);
    other.execute("ROLLBACK");
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.local) << r.text.toStdString();
    EXPECT_EQ(colors(), QStringList({"Red"}));
    // The same file refused for its content is not.
    const ExchangeResult bad = importListFile(database, lists, write("bad.xml", "<tavo_lists><tables>"), false);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.local);
}

// A list file is streamed, never held whole: a file of three million small
// elements (12 MB) imports in a child process allowed 256 MB more address
// space than it has, where a tree of the file would need some 700 MB and be
// refused for want of memory.
TEST_F(ListImportTest, AFileOfMillionsOfSmallElementsImportsInLittleMemory)
{
    if (!test::addressSpaceCanBeLimited()) GTEST_SKIP() << "no address space limit holds under the sanitizer";
    std::string padding = "<padding>";
    padding.reserve(std::size_t(13) * 1024 * 1024);
    for (int i = 0; i < 3000000; ++i) padding += "<a/>";
    padding += "</padding>";
    std::string text = listFile(colorTable({"Ochre", "Umber"}));
    text.insert(text.find("</tavo_lists>"), padding);
    const QString path = write("tavo_lists.xml", text);
    std::string().swap(padding);
    std::string().swap(text);

    EXPECT_TRUE(test::runWithAddressSpaceLimit(256, [&] {
        db::Connection own;
        own.open(database.path());
        TAVOLists ownLists{own};
        ownLists.LoadAll();
        const ExchangeResult r = importListFile(own, ownLists, path, true);
        if (!r) std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
        return bool(r);
    }));
    lists.LoadAll();
    EXPECT_EQ(colors(), QStringList({"Ochre", "Umber"}));
}

// Whether the database holds what a list file brings (asked for an import
// an earlier version left unconfirmed): every row of every list the import
// writes, each value as the file gives it, as the number it reads as, or
// (empty) as no value. The people it reads past count for nothing.
TEST_F(ListImportTest, TheDatabaseHoldsAListFileWhenItHoldsEachOfItsRows)
{
    database.execute("INSERT INTO LKP_Containers (ContainerID, Parameter, Volume, Container) "
                     "VALUES (3, 'Lead', 0.5, 'Bottle')");
    const std::string containers = "<table name=\"LKP_Containers\"><entry>" + column("ContainerID", "3") +
                                   column("Parameter", "Lead") + column("Volume", "0,5") +
                                   column("VolumeUnits", "") + column("Container", "Bottle") + "</entry></table>";
    const std::string people = "<table name=\"LKP_Personnel\"><entry>" + column("PersonnelID", "9") +
                               column("Username", "zed") + "</entry></table>";
    const struct {
        const char* what;
        std::string text;
        bool held;
    } cases[] = {
        {"every row held", listFile(colorTable({"Red"}) + containers), true},
        {"a number written with another mark, an empty value", listFile(containers), true},
        {"a row not held", listFile(colorTable({"Red", "Blue"})), false},
        {"a value changed since", listFile(colorTable({"Rose"})), false},
        {"the people read past", listFile(colorTable({"Red"}) + people), true},
        {"a column the list lacks", listFile("<table name=\"LKP_Color\"><entry>" + column("ColorID", "1") +
                                            column("Color", "Red") + column("Shade", "dark") + "</entry></table>"),
         false},
        {"no list at all", listFile(people), false},
        {"another kind of file", "<schedule><id>1</id></schedule>", false},
        {"a file cut short", listFile(colorTable({"Red"})).substr(0, 40), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(databaseHoldsFile(database, MailRoute::Lists, write("lists.xml", c.text)), c.held);
    }
}

// A list import never writes the personnel, so a personnel list that could
// not be read does not stop it, and the people stay as stored.
TEST_F(ListImportTest, APersonnelListReadPartWayDoesNotStopTheImport)
{
    // The personnel table lost a column: its load fails and keeps no one.
    database.execute("ALTER TABLE LKP_Personnel RENAME COLUMN Accreditation TO Accred");
    EXPECT_FALSE(lists.LoadPersonnel());
    const QString path = write("tavo_lists.xml", listFile(colorTable({"Ochre"})));
    const ExchangeResult r = importListFile(database, lists, path, true);
    ASSERT_TRUE(r) << r.text.toStdString();
    EXPECT_EQ(*database.scalar("SELECT Username FROM LKP_Personnel"), db::Value(QString("ana")));
    EXPECT_EQ(*database.scalar("SELECT count(*) FROM RetiredPersonnelIDs"), db::Value(std::int64_t(0)));
    EXPECT_EQ(colors(), QStringList({"Ochre"}));
}

// ------------------------------------------------------------ the polls

// The main database of an installation, holding the record of imports.
// The polls' look at a file twice before they take it, shortened: the tests'
// files are whole before each poll but where a test says otherwise.
constexpr int kSettleMs = 300;

struct MainRecord {
    MainRecord()
    {
        database.open(test::makeDatabase(dir, db::SchemaKind::Main));
    }
    // Writes the row as an import does in its own transaction.
    void imported(const IncomingFile& file) { recordReceived(database, file.record); }
    void use(IncomingImports& i) { recordIn(i, database); }
    std::vector<ReceivedFile> rows(const QString& folder = "TAVO/Schedules",
                                   ReceivedFile::Kind kind = ReceivedFile::Kind::Ftp)
    {
        return receivedStillThere(database, ReceivedFile{kind, ReceivedAccount::of("field", "127.0.0.1", 0), folder});
    }
    QTemporaryDir dir;
    db::Connection database;
};

// Imports that record what they were given and fail for files holding "broken".
struct FakeImports {
    QStringList schedules, projects, lists;
    QStringList warnings;  // what the user was told in a box
    bool projectOpen = false;
    MainRecord record;
    IncomingImports get()
    {
        const auto take = [this](QStringList& into) {
            return [this, &into](const IncomingFile& file) -> ExchangeResult {
                QFile f(file.path);
                f.open(QIODevice::ReadOnly);
                const QByteArray text = f.readAll();
                into << QString::fromUtf8(text);
                if (text.contains("broken")) return {false, "The file is broken."};
                record.imported(file);
                return {true, {}};
            };
        };
        IncomingImports i{take(schedules), take(projects), take(lists)};
        i.projectWaits = [this] { return projectOpen; };
        i.warning = [this](const QString& text, const QString&) { warnings << text; };
        i.settleMs = kSettleMs;
        record.use(i);
        return i;
    }
};

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QByteArray mail(const QString& from, const QString& subject, const QString& attachment = {},
                const QByteArray& content = {})
{
    QByteArray m = "From: " + from.toUtf8() + "\nTo: field@example.org\nSubject: " + subject.toUtf8() +
                   "\nMIME-Version: 1.0\n";
    if (attachment.isEmpty()) return m + "Content-Type: text/plain\n\nNo file.\n";
    m += "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain\n\nSee the file.\n";
    m += "--b1\nContent-Type: text/xml\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; "
         "filename=\"" +
         attachment.toUtf8() + "\"\n\n" + content.toBase64() + "\n--b1--\n";
    return m;
}

// A multipart mail carrying every file of files (name, content) in order.
QByteArray mailWithFiles(const QString& from, const QString& subject,
                         const std::vector<std::pair<QString, QByteArray>>& files)
{
    QByteArray m = "From: " + from.toUtf8() + "\nTo: field@example.org\nSubject: " + subject.toUtf8() +
                   "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\n"
                   "Content-Type: text/plain\n\nSee the files.\n";
    for (const auto& [name, content] : files)
        m += "--b1\nContent-Type: text/xml\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; "
             "filename=\"" +
             name.toUtf8() + "\"\n\n" + content.toBase64() + "\n";
    return m + "--b1--\n";
}

TEST(MailPoll, OfSeveralFilesTheLastIsTheMailsFile)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QString office = "office@example.org";
    box.deliver(mailWithFiles(office, "Schedule 7",
                              {{"first.xml", "<schedule>first</schedule>"},
                               {"notes.txt", "not a file of the exchange"},
                               {"second.xml", "<schedule>second</schedule>"}}));
    box.deliver(mailWithFiles(office, "Project Quay",
                              {{"quay.xml", "<project>Quay</project>"}, {"./.hidden.xml", "<project>H</project>"}}));
    net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    const PollOutcome out =
        pollMailbox(account, office, folders, imports.get(), memory, [&](const QString& l) { records << l; });
    EXPECT_EQ(out.imported, 1);
    EXPECT_EQ(imports.schedules, QStringList({"<schedule>second</schedule>"}));
    // A last file whose name would be a hidden file is not saved: nothing is
    // imported and the mail stays.
    EXPECT_TRUE(imports.projects.isEmpty());
    EXPECT_EQ(box.count(), 1);
    EXPECT_TRUE(QDir(folders.incoming).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(records.join('\n').contains(".hidden.xml")) << records.join('\n').toStdString();
}

TEST(MailPoll, ImportsOfficeMailByRouteAndKeepsTheRest)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QString office = "office@example.org";
    box.deliver(mail(office, "Schedule 12", "task12.xml", "<schedule>12</schedule>"));
    box.deliver(mail("stranger@example.org", "Schedule 13", "task13.xml", "<schedule>13</schedule>"));
    box.deliver(mail(office, "a project in lower case", "p.xml", "<project/>"));
    box.deliver(mail(office, "Project Harbour"));  // no file: nothing imported, kept
    box.deliver(mail(office, "TAVO Lists", "tavo_lists.xml", "<tavo_lists>broken</tavo_lists>"));
    box.deliver(mail(office, "Project Quay", "../../quay.xml", "<project>Quay</project>"));
    ASSERT_EQ(box.count(), 6);

    net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    PollOutcome out = pollMailbox(account, office, folders, imports.get(), memory, record);
    EXPECT_TRUE(out.reached);
    EXPECT_EQ(out.imported, 2);
    EXPECT_EQ(imports.schedules, QStringList({"<schedule>12</schedule>"}));
    EXPECT_EQ(imports.projects, QStringList({"<project>Quay</project>"}));
    EXPECT_EQ(imports.lists, QStringList({"<tavo_lists>broken</tavo_lists>"}));
    // The two imported messages are gone (the session ended with QUIT); the
    // failed, foreign and unrelated ones stay, each recorded once.
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(filesIn(folders.incoming), QStringList());
    ASSERT_EQ(filesIn(folders.failed).size(), 1);
    EXPECT_TRUE(filesIn(folders.failed)[0].endsWith("tavo_lists.xml"));
    const QString all = records.join('\n');
    EXPECT_TRUE(all.contains("not from the office address")) << all.toStdString();
    EXPECT_TRUE(all.contains("carries no project file")) << all.toStdString();
    EXPECT_TRUE(all.contains("The file is broken.")) << all.toStdString();
    EXPECT_FALSE(all.contains("s3cret"));

    // The next tick neither fetches nor records again what was left.
    records.clear();
    out = pollMailbox(account, office, folders, imports.get(), memory, record);
    EXPECT_EQ(out.imported + out.failed + out.left, 0);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(box.count(), 4);
}

// What the record quotes of a mail shows its control characters escaped and
// a long subject cut.
TEST(MailPoll, TheRecordQuotesMailTextWithItsControlCharactersEscaped)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QByteArray subject = "Field\x07notes\x1B[2J " + QByteArray(300, 'x');
    box.deliver(mail("office@example.org", "=?UTF-8?B?" + QString::fromLatin1(subject.toBase64()) + "?="));
    net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    pollMailbox(account, "office@example.org", folders, imports.get(), memory, [&](const QString& l) { records << l; });
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0], "Mail poll: the mail \"Field\\x07notes\\x1B[2J " + QString(184, u'x') +
                              "\u2026\" from office@example.org is no exchange mail; it stays in the mailbox.");
}

// A project file would replace the open project and a list file would
// change the lists its windows hold: both wait in the mailbox until the
// project is closed, while a task comes in at once.
TEST(MailPoll, ProjectAndListMailWaitWhileAProjectIsOpenAndErrorsAreRecorded)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    box.deliver(mail("office@example.org", "Project Harbour", "harbour.xml", "<project>H</project>"));
    box.deliver(mail("office@example.org", "TAVO Lists", "tavo_lists.xml", "<tavo_lists>L</tavo_lists>"));
    box.deliver(mail("office@example.org", "Schedule 12", "12.xml", "<schedule>12</schedule>"));
    FakeImports imports;
    imports.projectOpen = true;
    PollMemory memory;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    pollMailbox(account, "office@example.org", folders, imports.get(), memory, record);
    EXPECT_TRUE(imports.projects.isEmpty());
    EXPECT_TRUE(imports.lists.isEmpty());
    EXPECT_EQ(imports.schedules.size(), 1);
    EXPECT_EQ(box.count(), 2);
    imports.projectOpen = false;  // the project was closed: the next tick imports both
    pollMailbox(account, "office@example.org", folders, imports.get(), memory, record);
    EXPECT_EQ(imports.projects.size(), 1);
    EXPECT_EQ(imports.lists.size(), 1);
    EXPECT_EQ(box.count(), 0);

    records.clear();
    account.password = "wrong";
    EXPECT_FALSE(pollMailbox(account, "office@example.org", folders, imports.get(), memory, record).reached);
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records[0].contains("wrong"));
    records.clear();
    account.port = test::closedPort();
    EXPECT_FALSE(pollMailbox(account, "office@example.org", folders, imports.get(), memory, record).reached);
    EXPECT_EQ(records.size(), 1);
}

TEST(FtpPoll, TakesTheUsersFilesDeletesImportedOnesAndKeepsFailures)
{
    QTemporaryDir server, store;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    const QString schedules = server.path() + "/TAVO/Schedules";
    const QString projects = server.path() + "/TAVO/Projects/Personnel";
    QDir().mkpath(schedules);
    QDir().mkpath(projects);
    const auto put = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    };
    put(schedules + "/5_Schedule_a.xml", "<schedule>a</schedule>");
    put(schedules + "/15_Schedule_b.xml", "<schedule>b</schedule>");
    put(schedules + "/5_Schedule_c.xml", "<schedule>broken</schedule>");
    put(schedules + "/notes.txt", "x");
    put(projects + "/5_Project_Harbour.xml", "<project>H</project>");
    put(projects + "/25_Project_Quay.xml", "<project>Q</project>");

    const IncomingFolders folders = IncomingFolders::of(store.path());
    net::FtpAccount account;
    account.host = "127.0.0.1";
    account.port = ftp.port();
    account.username = "field";
    account.password = "s3cret";
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };

    PollOutcome out = pollFtpFolder(account, FtpPoll::Schedules, 5, folders, imports.get(), memory, record);
    EXPECT_EQ(out.imported, 1);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(imports.schedules, QStringList({"<schedule>a</schedule>", "<schedule>broken</schedule>"}));
    // The refused file stays on the server, under the name the poll took it by.
    const QStringList left = filesIn(schedules);
    ASSERT_EQ(left.size(), 3) << left.join(' ').toStdString();
    EXPECT_EQ(left[0], "15_Schedule_b.xml");
    EXPECT_TRUE(left[1].startsWith("5_Schedule_c.xml.taken-")) << left[1].toStdString();
    EXPECT_EQ(left[2], "notes.txt");
    EXPECT_EQ(filesIn(folders.incoming), QStringList());
    EXPECT_EQ(filesIn(folders.failed).size(), 1);
    EXPECT_TRUE(records.join('\n').contains("5_Schedule_c.xml was not imported"));

    // A second tick does not try the failed file again.
    out = pollFtpFolder(account, FtpPoll::Schedules, 5, folders, imports.get(), memory, record);
    EXPECT_EQ(out.imported + out.failed, 0);
    EXPECT_EQ(imports.schedules.size(), 2);

    // Projects wait while one is open, then come in.
    imports.projectOpen = true;
    pollFtpFolder(account, FtpPoll::Projects, 5, folders, imports.get(), memory, record);
    EXPECT_TRUE(imports.projects.isEmpty());
    imports.projectOpen = false;
    out = pollFtpFolder(account, FtpPoll::Projects, 5, folders, imports.get(), memory, record);
    EXPECT_EQ(out.imported, 1);
    EXPECT_EQ(filesIn(projects), QStringList({"25_Project_Quay.xml"}));

    records.clear();
    account.port = test::closedPort();
    EXPECT_FALSE(pollFtpFolder(account, FtpPoll::Schedules, 5, folders, imports.get(), memory, record).reached);
    EXPECT_EQ(records.size(), 1);
}

TEST(FtpPoll, ANameListedTwiceIsFetchedOnce)
{
    QTemporaryDir server, store;
    test::LocalServer ftp{"../app/ftp_server.py", {server.path(), "field", "s3cret", "twice"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    const QString schedules = server.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    for (const auto& [name, text] : {std::pair{"5_Schedule_a.xml", "<schedule>a</schedule>"},
                                     std::pair{"5_Schedule_c.xml", "<schedule>broken</schedule>"}}) {
        QFile f(schedules + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    net::FtpAccount account;
    account.host = "127.0.0.1";
    account.port = ftp.port();
    account.username = "field";
    account.password = "s3cret";
    QStringList names;
    ASSERT_TRUE(net::ftpList(account, ftpPollFolder(FtpPoll::Schedules), "*.xml", names));
    EXPECT_EQ(names, QStringList({"5_Schedule_a.xml", "5_Schedule_c.xml"}));

    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    const PollOutcome out = pollFtpFolder(account, FtpPoll::Schedules, 5, folders, imports.get(), memory,
                                          [&](const QString& l) { records << l; });
    EXPECT_EQ(out.imported, 1);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(imports.schedules, QStringList({"<schedule>a</schedule>", "<schedule>broken</schedule>"}));
    EXPECT_EQ(records.size(), 2) << records.join('\n').toStdString();
    EXPECT_FALSE(records.join('\n').contains("cannot be downloaded")) << records.join('\n').toStdString();
}

// A failed file is moved into Failed and told by its new place; one that
// something else took meanwhile is told as gone, never by a place where it
// is not.
TEST(IncomingLeftovers, AKeptFileIsToldWhereItIsAndAGoneOneAsGone)
{
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QString local = reserveIncomingFile(folders.incoming, "1_Project_P1.xml");
    ASSERT_FALSE(local.isEmpty());
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<project/>");
    }
    const QString kept = keepAside(local, folders);
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(folders.failed).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(keptAsText(kept), "kept as " + kept);

    const QString gone = keepAside(local, folders);
    EXPECT_TRUE(gone.isEmpty()) << gone.toStdString();
    EXPECT_FALSE(keptAsText(gone).contains(folders.incoming));
    EXPECT_TRUE(keptAsText(gone).startsWith("no longer to be found")) << keptAsText(gone).toStdString();
}

TEST(IncomingLog, AFullRecordIsRotatedNotGrown)
{
    QTemporaryDir store;
    const QString log = IncomingFolders::of(store.path()).log;
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'x'));  // three megabytes of earlier lines
    }
    appendIncomingLog(log, "Mail poll: a new line.");
    EXPECT_LT(QFileInfo(log).size(), 1024);
    EXPECT_EQ(QFileInfo(log + ".1").size(), 3 << 20);
    // Many lines later the two files together are still bounded.
    for (int i = 0; i < 40000; ++i) appendIncomingLog(log, QString("FTP poll: line %1 of a long run.").arg(i));
    EXPECT_LE(QFileInfo(log).size() + QFileInfo(log + ".1").size(), (qint64(2) << 20) + 200);
    EXPECT_EQ(QDir(store.path()).entryList(QDir::Files).size(), 2);
}

// ------------------------------------------------------------ imported once

void putFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The suite's FTP server's modes (see ftp_server.py), listening on port: a
// server started again there is the same server to the program, which knows
// a server by its port too.
QString onPort(const QString& modes, int port)
{
    return QString("%1%2port=%3").arg(modes, modes.isEmpty() ? "" : ",").arg(port);
}

net::FtpAccount ftpAccount(int port)
{
    net::FtpAccount a;
    a.host = "127.0.0.1";
    a.port = port;
    a.username = "field";
    a.password = "s3cret";
    return a;
}

// A file imported by a poll whose removal did not happen (the poll stopped
// right after the import, with or without time left to finish; the server
// refused the delete) is never imported again: the next poll, in a new run
// of the program, deletes it unimported and says so. A new file under the
// same name is a new file.
TEST(FtpPoll, AFileImportedIsNeverImportedAgainWhateverKeptItOnTheServer)
{
    const struct {
        const char* what;
        const char* server;  // the first run's server
        bool stopInImport;
        bool killedAfterCommit;  // the program ended while the import showed its outcome
        bool finishAfterStop;
        bool replacedMeanwhile;  // the office sent a new file under the name
        int imports;             // in both runs
        bool toldUnimported;     // the second run records the deletion without import
    } cases[] = {
        {"stopped after the import, time to finish", "", true, false, true, false, 1, false},
        {"stopped after the import, no time left", "", true, false, false, false, 1, true},
        {"killed once the import had committed", "", true, true, true, false, 1, true},
        {"delete refused", "nodelete", false, false, true, false, 1, true},
        // The first file, kept under the name the poll took it by, is deleted
        // unimported; the new one under the office's name is imported.
        {"delete refused, then a new file of the name", "nodelete", false, false, true, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        putFile(schedules + "/1_Schedule_101.xml", "<schedule>101</schedule>");
        putFile(schedules + "/1_Schedule_102.xml", "<schedule>102</schedule>");
        const IncomingFolders folders = IncomingFolders::of(store.path());
        FakeImports imports;
        bool stop = false;
        const int port = test::closedPort();
        {
            test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort(c.server, port)}};
            ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
            IncomingImports first = imports.get();
            if (c.stopInImport) {
                first.schedule = [&, take = first.schedule](const IncomingFile& file) {
                    stop = true;  // an exit while the import runs
                    ExchangeResult r = take(file);
                    if (!c.killedAfterCommit) return r;
                    // The import and its record committed together; nothing
                    // after that happens in a program that is killed then.
                    r = {false, "killed"};
                    r.cancelled = true;
                    return r;
                };
            }
            if (!c.finishAfterStop) first.finishing = [](qint64, qint64) { return false; };
            PollMemory memory;
            pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, first, memory, {},
                          [&](qint64, qint64) { return !stop; });
            ASSERT_EQ(imports.schedules.size(), c.stopInImport ? 1 : 2);
        }
        if (c.replacedMeanwhile) putFile(schedules + "/1_Schedule_101.xml", "<schedule>101 again</schedule>");
        // The next start: a new run of the program, with nothing in memory.
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort({}, port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        PollMemory memory;
        QStringList records;
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports.get(), memory,
                      [&](const QString& l) { records << l; });
        EXPECT_EQ(imports.schedules.count("<schedule>101</schedule>"), 1) << imports.schedules.join(' ').toStdString();
        EXPECT_EQ(imports.schedules.count("<schedule>102</schedule>"), 1) << imports.schedules.join(' ').toStdString();
        EXPECT_EQ(imports.schedules.count("<schedule>101 again</schedule>"), c.imports - 1);
        EXPECT_EQ(filesIn(schedules), QStringList());
        EXPECT_EQ(records.join('\n').contains(
                      "TAVO/Schedules/1_Schedule_101.xml was imported before and is deleted from the server without "
                      "being imported again."),
                  c.toldUnimported)
            << records.join('\n').toStdString();
        EXPECT_TRUE(imports.record.rows().empty());
        EXPECT_EQ(filesIn(folders.incoming), QStringList());
    }
}

// The mailbox likewise: a stop right after an import still deletes the mail,
// and the session ends with QUIT so that the deletion holds while the rest
// waits; with no time left to finish, the next run deletes it unimported.
TEST(MailPoll, AMailImportedIsNeverImportedAgainWhateverStoppedItsDeletion)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "time to finish" : "no time left");
        test::Pop3Mailbox box;
        ASSERT_NE(box.port(), 0) << box.errors().toStdString();
        QTemporaryDir store;
        const IncomingFolders folders = IncomingFolders::of(store.path());
        const QString office = "office@example.org";
        box.deliver(mail(office, "Schedule 101", "1_Schedule_101.xml", "<schedule>101</schedule>"));
        box.deliver(mail(office, "Schedule 102", "1_Schedule_102.xml", "<schedule>102</schedule>"));
        const net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
        FakeImports imports;
        bool stop = false;
        IncomingImports first = imports.get();
        first.schedule = [&, take = first.schedule](const IncomingFile& file) {
            stop = true;
            return take(file);
        };
        if (!finish) first.finishing = [](qint64, qint64) { return false; };
        {
            PollMemory memory;
            pollMailbox(account, office, folders, first, memory, {}, [&](qint64, qint64) { return !stop; });
        }
        ASSERT_EQ(imports.schedules, QStringList({"<schedule>101</schedule>"}));
        EXPECT_EQ(box.count(), finish ? 1 : 2);

        PollMemory memory;
        QStringList records;
        const PollOutcome out =
            pollMailbox(account, office, folders, imports.get(), memory, [&](const QString& l) { records << l; });
        EXPECT_EQ(out.imported, 1);
        EXPECT_EQ(imports.schedules, QStringList({"<schedule>101</schedule>", "<schedule>102</schedule>"}));
        EXPECT_EQ(box.count(), 0);
        // Named by its subject, as the user knows it, never by its ID in the mailbox.
        EXPECT_EQ(records.join('\n').contains("the mail \"Schedule 101\" from office@example.org was imported before "
                                              "and is deleted from the mailbox without being imported again."),
                  !finish)
            << records.join('\n').toStdString();
        // Seen gone by the next poll, the imports are marked gone.
        pollMailbox(account, office, folders, imports.get(), memory, {});
        EXPECT_TRUE(imports.record.rows({}, ReceivedFile::Kind::Mail).empty());
    }
}

// What a killed run left in Incoming: a file whose content is on record as
// refused and not yet in Failed is kept there (and that is recorded); every
// other file is removed unrecorded: its server still holds it unless it was
// imported, and the record of imports decides it at the next poll.
TEST(IncomingLeftovers, AStartSortsWhatAKilledRunLeftInIncoming)
{
    test::TempHome home;  // the register of temporaries is the user's
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    ASSERT_TRUE(QDir().mkpath(folders.incoming));
    const QByteArray refused = "<project>refused</project>";
    const QByteArray keptBefore = "<project>kept before</project>";
    ASSERT_TRUE(QDir().mkpath(folders.failed));
    putFile(folders.failed + "/Qq11Rr-1_Project_P2.xml", keptBefore);
    const struct {
        const char* name;
        QByteArray content;
        bool kept;
    } files[] = {
        {"Ab12Cd-1_Schedule_101.xml", "<schedule>imported</schedule>", false},
        {"TFlvJu-1_Project_P1.xml", refused, true},
        {"Mn34Op-1_Project_P2.xml", keptBefore, false},  // refused, and already in Failed
        {"Xy98Zw-1_Schedule_103.xml", "", false},        // a reserved name
    };
    // A run that fetched them and a download cut short, killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        IncomingFetch fetch(folders);
        for (const auto& f : files)
            if (f.content.isEmpty() ? fetch.reserve(QString(f.name).mid(7)).isEmpty()
                                    : !fetch.saveAttachment(f.name, f.content).saved())
                ::_exit(4);
        const KeptFolder incoming = KeptFolder::at(folders.incoming, false);
        const auto mark = OwnMark::make(temporaryMarks(true), nullptr);
        const auto part = incoming.create(".Xy98Zw-1_Schedule_103.xml.", QString(), nullptr);
        if (!mark || !part || !mark->add(incoming.filePath(part->name), part->identity)) ::_exit(5);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    // A file of the user's beside them stays, told once.
    putFile(folders.incoming + "/.notes", "the user's");
    // The record names the refused contents, and the copy kept before.
    std::map<QString, QString> copies{{contentChecksum(refused), QString()},
                                      {contentChecksum(keptBefore), "Qq11Rr-1_Project_P2.xml"}};
    const RefusedCopies isRefused{[&](const QString& sum) -> std::optional<QString> {
                                      const auto it = copies.find(sum);
                                      if (it == copies.end()) return std::nullopt;
                                      return it->second;
                                  },
                                  [&](const QString& sum, const QString& kept) { copies[sum] = kept; }};
    // As a start does: the temporaries first, then what the polls fetched.
    EXPECT_EQ(removeSendLeftovers(store.path()), 1);
    EXPECT_EQ(sweepIncomingLeftovers(folders, isRefused), 1);
    EXPECT_EQ(QDir(folders.incoming).entryList(QDir::Files | QDir::Hidden), QStringList{".notes"});
    const QStringList failed = filesIn(folders.failed);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.filter("-1_Project_P1.xml").size(), 1) << failed.join(' ').toStdString();
    QFile log(folders.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    for (const auto& f : files) EXPECT_EQ(text.contains(f.name), f.kept) << f.name;
    EXPECT_EQ(text.count(".notes"), 1) << text.toStdString();
    // Nothing is left to sort, or to tell, at the next start.
    EXPECT_EQ(sweepIncomingLeftovers(folders, isRefused), 0);
    log.close();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), text);
}

// A record kept by the version before this one (the account as
// "user@host" in one column) keeps working after the update: its rows are
// the account's under any spelling of the host's name and any port, and a
// user name holding "@" stays whole. A row written now is its port's only.
TEST(ReceivedFilesRecord, ARecordOfTheVersionBeforeKeepsItsRowsUnderAnySpelling)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tavo_field.db");
    {
        db::Connection c;
        c.open(path, db::Connection::Mode::ReadWriteCreate);
        int version = 0;
        for (const auto& [number, script] : db::schemaScripts(db::SchemaKind::Main)) {
            if (number >= 8) break;
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            c.execScript(QString::fromUtf8(f.readAll()));
            version = number;
        }
        ASSERT_EQ(version, 7);
        c.setUserVersion(version);
        c.execute("INSERT INTO ReceivedFiles (Kind, Server, Folder, Name, Size, Stamp, Sha256, Outcome, Gone, Recorded) "
                  "VALUES ('ftp', 'field@FTP.Example.org.', 'TAVO/Schedules', '1_Schedule_7.xml', 10, '10 99', 'ab', "
                  "'imported', 0, 'then'), ('mail', 'field@example.org@Mail.Example.org', '', '00000001', 20, '', "
                  "'cd', 'refused', 0, 'then')");
    }
    db::Connection c;
    db::openAndMigrate(c, path, db::SchemaKind::Main);
    const auto rows = [&](ReceivedFile::Kind kind, const QString& user, const QString& host, int port,
                          const QString& folder = {}) {
        QStringList names;
        for (const ReceivedFile& r : receivedStillThere(c, {kind, ReceivedAccount::of(user, host, port), folder}))
            names << r.name + " " + (r.imported() ? "imported" : "refused");
        return names;
    };
    const QStringList ftp{"1_Schedule_7.xml imported"};
    EXPECT_EQ(rows(ReceivedFile::Kind::Ftp, "field", "ftp.example.org", 21, "TAVO/Schedules"), ftp);
    EXPECT_EQ(rows(ReceivedFile::Kind::Ftp, "field", "FTP.EXAMPLE.ORG", 990, "TAVO/Schedules"), ftp);
    EXPECT_TRUE(rows(ReceivedFile::Kind::Ftp, "field", "other.example.org", 21, "TAVO/Schedules").isEmpty());
    EXPECT_TRUE(rows(ReceivedFile::Kind::Ftp, "office", "ftp.example.org", 21, "TAVO/Schedules").isEmpty());
    EXPECT_EQ(rows(ReceivedFile::Kind::Mail, "field@example.org", "mail.example.org", 110),
              QStringList{"00000001 refused"});

    ReceivedFile now{ReceivedFile::Kind::Ftp, ReceivedAccount::of("field", "ftp.example.org", 21, "192.0.2.7"),
                     "TAVO/Schedules", "1_Schedule_8.xml"};
    recordReceived(c, now);
    EXPECT_EQ(rows(ReceivedFile::Kind::Ftp, "field", "ftp.example.org", 21, "TAVO/Schedules").size(), 2);
    EXPECT_EQ(rows(ReceivedFile::Kind::Ftp, "field", "192.0.2.7", 21, "TAVO/Schedules").size(), 1);
    EXPECT_EQ(rows(ReceivedFile::Kind::Ftp, "field", "ftp.example.org", 2121, "TAVO/Schedules"), ftp);
}

// A database of the version before (its record knows no full text of a
// mail) is carried forward whole: its rows keep what they said, know no full
// text, and a mail recorded now is found by its full text, also once its
// mailbox no longer lists it under the ID it had.
TEST(ReceivedFilesRecord, ARecordWithoutFullTextsIsCarriedForwardAndAMailIsFoundByItsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tavo_field.db");
    {
        db::Connection c;
        c.open(path, db::Connection::Mode::ReadWriteCreate);
        int version = 0;
        for (const auto& [number, script] : db::schemaScripts(db::SchemaKind::Main)) {
            if (number >= 9) break;
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            c.execScript(QString::fromUtf8(f.readAll()));
            version = number;
        }
        ASSERT_EQ(version, 8);
        c.setUserVersion(version);
        c.execute("INSERT INTO ReceivedFiles (Kind, User, Host, Port, Address, Folder, Name, Size, Stamp, Sha256, "
                  "Outcome, Subject, Gone, Recorded) VALUES ('mail', 'field', 'mail.example.org', 110, '', '', '7', "
                  "20, '300', 'ab', 'imported', 'Schedule 7', 0, 'then')");
    }
    db::Connection c;
    db::openAndMigrate(c, path, db::SchemaKind::Main);
    ReceivedFile box{ReceivedFile::Kind::Mail, ReceivedAccount::of("field", "mail.example.org", 110)};
    const std::vector<ReceivedFile> before = receivedStillThere(c, box);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].sha256, "ab");
    EXPECT_EQ(before[0].stamp, "300");
    EXPECT_EQ(before[0].subject, "Schedule 7");
    EXPECT_TRUE(before[0].whole.isEmpty());
    box.whole = "w1";
    EXPECT_TRUE(receivedOfWhole(c, box).empty());

    ReceivedFile now = box;
    now.name = "1";
    now.sha256 = "cd";
    recordReceived(c, now);
    markReceivedGone(c, now);
    ReceivedFile elsewhere = box;
    elsewhere.account = ReceivedAccount::of("field", "::1", 110, "::1");
    EXPECT_TRUE(receivedOfWhole(c, elsewhere).empty());
    const std::vector<ReceivedFile> found = receivedOfWhole(c, box);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "1");
    EXPECT_EQ(found[0].sha256, "cd");
    // A server that does not rename is told once: the record keeps it.
    const ReceivedAccount ftp = ReceivedAccount::of("field", "localhost", 21, "127.0.0.1");
    EXPECT_TRUE(recordWithoutRename(c, ftp));
    EXPECT_FALSE(recordWithoutRename(c, ReceivedAccount::of("field", "::1", 21, "::1")));
    EXPECT_TRUE(recordWithoutRename(c, ReceivedAccount::of("office", "localhost", 21, "127.0.0.1")));
}

// ------------------------------------------------------------ an earlier version's record

// An entry of an earlier version's record of imports ("Incoming.journal").
QByteArray journalEntry(const QString& kind, const QString& name, const QByteArray& content, const QString& state)
{
    QByteArray e = "{\"kind\": \"" + kind.toUtf8() + "\", \"server\": \"field@127.0.0.1\", \"folder\": \"" +
                   (kind == "ftp" ? QByteArray("TAVO/Schedules") : QByteArray()) + "\", \"name\": \"" + name.toUtf8() +
                   "\", \"size\": " + QByteArray::number(content.size()) + ", \"sha256\": \"" +
                   contentChecksum(content).toLatin1() + "\"";
    if (!state.isEmpty()) e += ", \"" + state.toUtf8() + "\": true";
    return e + "}";
}

// An import that the earlier version left pending (it ended right after its
// commit, before it noted it) counts as imported where the database holds
// what the file brought: the file is deleted from the server unimported,
// and the user's work since is kept. Where the database does not hold it,
// it is imported. A rewrite of the journal that a kill left unfinished holds
// the later word, and a journal cut short gives what can be read of it.
TEST(IncomingPolls, AnImportAnEarlierVersionLeftPendingCountsWhereTheDatabaseHoldsIt)
{
    QFile f(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray task = f.readAll();
    const QByteArray entry = journalEntry("ftp", "1_Schedule_12.xml", task, "pending");
    const struct {
        const char* what;
        QByteArray journal;
        QByteArray rewrite;  // beside it, unfinished; empty when none
        bool taskHeld;       // the database holds task 12
        bool imported;       // the poll imports the file
    } cases[] = {
        {"pending, the task held", "{\"entries\": [" + entry + "]}", {}, true, false},
        {"pending, the task not held", "{\"entries\": [" + entry + "]}", {}, false, true},
        {"pending, in a journal cut short", "{\"entries\": [" + entry + ", {\"kind\": \"ft", {}, true, false},
        {"pending in the journal, confirmed in its unfinished rewrite", "{\"entries\": [" + entry + "]}",
         "{\"entries\": [" + journalEntry("ftp", "1_Schedule_12.xml", task, {}) + "]}", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        putFile(schedules + "/1_Schedule_12.xml", task);
        const IncomingFolders folders = IncomingFolders::of(store.path());
        putFile(folders.journal, c.journal);
        if (!c.rewrite.isEmpty()) putFile(store.path() + "/.Incoming.journal.Ab12Cd.new", c.rewrite);
        FakeImports imports;
        if (c.taskHeld)
            imports.record.database.execute(
                "INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (12, 'P-7', 'Changed by the user')");
        const QStringList taken = takeEarlierRecord(imports.record.database, folders);
        EXPECT_TRUE(taken.join('\n').contains("left pending by that version") || !c.rewrite.isEmpty())
            << taken.join('\n').toStdString();
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret"}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        PollMemory memory;
        QStringList records;
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports.get(), memory,
                      [&](const QString& l) { records << l; });
        EXPECT_EQ(imports.schedules.size(), c.imported ? 1 : 0) << records.join('\n').toStdString();
        EXPECT_EQ(filesIn(schedules), QStringList()) << records.join('\n').toStdString();
        EXPECT_EQ(records.join('\n').contains("imported by an earlier version of the program"),
                  !c.imported && c.rewrite.isEmpty())
            << records.join('\n').toStdString();
        if (c.taskHeld)
            EXPECT_EQ(std::get<QString>(*imports.record.database.scalar(
                          "SELECT TaskName FROM TA_Schedule WHERE ScheduleID = 12")),
                      "Changed by the user");
        EXPECT_FALSE(QFileInfo::exists(folders.journal));
        EXPECT_EQ(QFileInfo::exists(store.path() + "/Incoming.journal.Ab12Cd.new.taken"), !c.rewrite.isEmpty());
    }
}

// What an earlier version left in Incoming is its own where its record
// names the content under the name that version gave it: a refused file is
// kept in Failed once, any other removed, and both are told as that
// version's. Any other file there stays, told once as not put there by this
// version; a rewrite of the journal that holds no entry (a file of the
// user's under that name) is left alone.
TEST(IncomingLeftovers, WhatAnEarlierVersionLeftIsSortedAsItsOwn)
{
    test::TempHome home;
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    ASSERT_TRUE(QDir().mkpath(folders.incoming));
    const QByteArray imported = "<schedule>12</schedule>", refused = "<schedule>broken 13</schedule>",
                     mailed = "<schedule>14</schedule>", mine = "<schedule>mine</schedule>";
    putFile(folders.journal, "{\"entries\": [" + journalEntry("ftp", "1_Schedule_12.xml", imported, {}) + ", " +
                                 journalEntry("ftp", "1_Schedule_13.xml", refused, "failed") + ", " +
                                 journalEntry("mail", "0000000e6b218f4e", mailed, "pending") + "]}");
    putFile(folders.incoming + "/Ab12Cd-1_Schedule_12.xml", imported);
    putFile(folders.incoming + "/Ef34Gh-1_Schedule_13.xml", refused);
    putFile(folders.incoming + "/Ij56Kl-14.xml", mailed);
    putFile(folders.incoming + "/Mn78Op-1_Schedule_15.xml", mine);  // named by no entry
    putFile(folders.incoming + "/1_Schedule_12.xml", imported);     // not a name that version gave
    putFile(store.path() + "/.Incoming.journal.UzbonM.new", "the user's");
    MainRecord record;
    QStringList told = takeEarlierRecord(record.database, folders);
    prepareIncomingAtStart(record.database, folders);
    EXPECT_EQ(filesIn(folders.incoming), QStringList({"1_Schedule_12.xml", "Mn78Op-1_Schedule_15.xml"}));
    const QStringList failed = filesIn(folders.failed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].endsWith("-1_Schedule_13.xml")) << failed[0].toStdString();
    EXPECT_EQ(refusedCopy(record.database, contentChecksum(refused)).value_or("none"), failed[0]);
    const QString all = told.join('\n');
    EXPECT_TRUE(all.contains("Ab12Cd-1_Schedule_12.xml, Ij56Kl-14.xml in " + folders.incoming +
                             " were fetched by an earlier version of the program"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Ef34Gh-1_Schedule_13.xml was left in " + folders.incoming +
                             " by an earlier version of the program after its content was refused; it is kept as"))
        << all.toStdString();
    QFile log(folders.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count("not put there by this version of the program"), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains("1_Schedule_12.xml, Mn78Op-1_Schedule_15.xml")) << logged.toStdString();
    EXPECT_EQ(QFile(store.path() + "/.Incoming.journal.UzbonM.new").size(), qint64(QByteArray("the user's").size()));
    EXPECT_TRUE(all.contains(store.path() + "/.Incoming.journal.UzbonM.new beside it holds no entry of a record of "
                                            "imports that can be read, and is left where it is."))
        << all.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folders.journal + ".taken"));
    // Taken once: nothing more at the next start.
    EXPECT_TRUE(takeEarlierRecord(record.database, folders).isEmpty());
}

// One run of the program across several polls: each poll looks at every
// file on the server and decides it by the record of imports. A file deleted unimported
// after a restart, or one whose deletion was refused, is no longer ignored:
// the same file put there again, or a new one, is imported by the next poll,
// and a deletion allowed again is made by the next poll. A refusal repeated
// at every poll is told once, in the server's own words.
TEST(FtpPoll, EachPollDecidesEveryFileByTheRecord)
{
    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    const QString file = schedules + "/1_Schedule_12.xml";
    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports imports;
    PollMemory memory;  // one run throughout
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    const auto poll = [&](int port) {
        return pollFtpFolder(ftpAccount(port), FtpPoll::Schedules, 1, folders, imports.get(), memory, record);
    };
    const int port = test::closedPort();

    // Killed during the deletion: the record names the file imported.
    putFile(file, "<schedule>12</schedule>");
    ReceivedFile done{ReceivedFile::Kind::Ftp, ReceivedAccount::of("field", "127.0.0.1", 0), "TAVO/Schedules",
                      "1_Schedule_12.xml"};
    done.sha256 = contentChecksum("<schedule>12</schedule>");
    recordReceived(imports.record.database, done);
    {
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort({}, port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        poll(ftp.port());
        EXPECT_TRUE(imports.schedules.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(file));
        // The office puts the same file there again: new work.
        putFile(file, "<schedule>12</schedule>");
        poll(ftp.port());
        EXPECT_EQ(imports.schedules, QStringList({"<schedule>12</schedule>"}));
        EXPECT_FALSE(QFileInfo::exists(file));
        // And a changed one.
        putFile(file, "<schedule>12 changed</schedule>");
        poll(ftp.port());
        EXPECT_EQ(imports.schedules.size(), 2);
        EXPECT_FALSE(QFileInfo::exists(file));
    }

    // The server refuses deletions for three polls.
    putFile(file, "<schedule>12 third</schedule>");
    records.clear();
    {
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort("nodelete", port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        for (int i = 0; i < 3; ++i) poll(ftp.port());
    }
    EXPECT_EQ(imports.schedules.size(), 3);
    // Left on the server under the name the poll took it by.
    ASSERT_EQ(filesIn(schedules).size(), 1);
    EXPECT_TRUE(filesIn(schedules).front().startsWith("1_Schedule_12.xml.taken-")) << filesIn(schedules).front().toStdString();
    const QString told = records.join('\n');
    EXPECT_EQ(told.count("was imported, but the server did not delete it"), 1) << told.toStdString();
    EXPECT_TRUE(told.contains("550 Deleting is not allowed here.")) << told.toStdString();
    EXPECT_FALSE(told.contains("QUOT string")) << told.toStdString();
    EXPECT_TRUE(told.contains("The next poll deletes it without importing it again.")) << told.toStdString();

    // Deletions allowed again: the next poll does what it said.
    records.clear();
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort({}, port)}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    poll(ftp.port());
    EXPECT_EQ(imports.schedules.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(records.join('\n').contains("was imported before and is deleted from the server without being "
                                            "imported again."))
        << records.join('\n').toStdString();
    // And a new version put there meanwhile is fetched and imported.
    putFile(file, "<schedule>12 fourth</schedule>");
    poll(ftp.port());
    EXPECT_EQ(imports.schedules.last(), "<schedule>12 fourth</schedule>");
    EXPECT_TRUE(imports.record.rows().empty());
}

// A file replaced on the server between its fetch and its delete (here
// while its import runs, as while the "imported" box is open) is left there
// and fetched as new: the first version is imported once, the office's new
// one at the next poll. Replaced by a file of another size, or of the same
// size written later.
TEST(FtpPoll, AFileReplacedBeforeItsDeleteIsLeftAndImportedAsNew)
{
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "same size, later time" : "another size");
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        const QString file = schedules + "/1_Schedule_12.xml";
        putFile(file, "<schedule>12 first</schedule>");
        const QByteArray corrected = sameSize ? "<schedule>12 again</schedule>" : "<schedule>12 corrected</schedule>";
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret"}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        const IncomingFolders folders = IncomingFolders::of(store.path());
        FakeImports fake;
        IncomingImports imports = fake.get();
        imports.schedule = [&, take = imports.schedule](const IncomingFile& f) {
            const ExchangeResult r = take(f);
            putFile(file, corrected);
            // Written a minute later than the file it replaces.
            QFile put(file);
            put.open(QIODevice::ReadWrite);
            put.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
            return r;
        };
        PollMemory memory;
        QStringList records;
        const auto record = [&](const QString& l) { records << l; };
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports, memory, record);
        EXPECT_EQ(fake.schedules, QStringList({"<schedule>12 first</schedule>"}));
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(records.join('\n').contains("deleted")) << records.join('\n').toStdString();
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, fake.get(), memory, record);
        EXPECT_EQ(fake.schedules, QStringList({"<schedule>12 first</schedule>", QString::fromUtf8(corrected)}));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// While Incoming cannot be used (a link in its place) the three polls of a
// tick fetch nothing, and the reason is told once, not a line per poll and
// tick.
TEST(IncomingPolls, AnIncomingThatCannotBeUsedIsToldOnceByThePolls)
{
    QTemporaryDir store, elsewhere;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folders.incoming));
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    const int nobody = test::closedPort();
    for (int tick = 0; tick < 3; ++tick) {
        pollMailbox({"127.0.0.1", nobody, "field", "s3cret"}, "office@example.org", folders, imports.get(), memory,
                    record);
        pollFtpFolder(ftpAccount(nobody), FtpPoll::Schedules, 1, folders, imports.get(), memory, record);
        pollFtpFolder(ftpAccount(nobody), FtpPoll::Projects, 1, folders, imports.get(), memory, record);
    }
    ASSERT_EQ(records.size(), 1) << records.join('\n').toStdString();
    EXPECT_TRUE(records[0].contains("is a symbolic link")) << records[0].toStdString();
}

// Established TCP connections to 127.0.0.1:port, from either end.
int connectionsTo(int port)
{
    QFile tcp("/proc/net/tcp");
    if (!tcp.open(QIODevice::ReadOnly)) return -1;
    const QString hex = QString("%1").arg(port, 4, 16, QChar('0')).toUpper();
    int n = 0;
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || f[3] != "01") continue;  // ESTABLISHED
        if (f[1].endsWith(":" + hex.toLatin1()) || f[2].endsWith(":" + hex.toLatin1())) ++n;
    }
    return n;
}

// A file that fails is told once, and kept aside once: the polls of later
// runs (a restart each) neither import it nor tell it again while it is
// unchanged on its server, and fetch it again once it has changed. While a
// mail's import runs (with the message it may show), no session with the
// mailbox is open.
TEST(IncomingPolls, AFailedFileIsToldOnceAndFetchedAgainOnlyWhenChanged)
{
    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    const QString file = schedules + "/1_Schedule_7.xml";
    putFile(file, "<schedule>broken</schedule>");
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    const QString office = "office@example.org";
    box.deliver(mail(office, "Schedule 8", "1_Schedule_8.xml", "<schedule>broken 8</schedule>"));
    const net::Pop3Account mailbox{"127.0.0.1", box.port(), "field", "s3cret"};
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports fake;
    IncomingImports imports = fake.get();
    std::vector<int> openDuringImport;
    imports.schedule = [&, take = imports.schedule](const IncomingFile& file) {
        openDuringImport.push_back(connectionsTo(box.port()));
        return take(file);
    };
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    for (int run = 0; run < 3; ++run) {
        PollMemory memory;  // a new start each time
        pollMailbox(mailbox, office, folders, imports, memory, record);
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports, memory, record);
    }
    EXPECT_EQ(fake.schedules, QStringList({"<schedule>broken 8</schedule>", "<schedule>broken</schedule>"}));
    EXPECT_EQ(records.join('\n').count("was not imported"), 2) << records.join('\n').toStdString();
    EXPECT_EQ(filesIn(folders.failed).size(), 2);
    EXPECT_EQ(box.count(), 1);
    ASSERT_FALSE(openDuringImport.empty());
    EXPECT_EQ(openDuringImport.front(), 0);

    // Changed on the server: fetched and imported.
    putFile(file, "<schedule>7 mended</schedule>");
    PollMemory memory;
    pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports, memory, record);
    EXPECT_EQ(fake.schedules.last(), "<schedule>7 mended</schedule>");
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ------------------------------------------------------------ failures of this installation

// Imports that fail as this installation does while its database is busy
// (busy set), and refuse a file holding "broken" for its content; every
// refusal the poll tells is kept with what it said would happen.
struct BusyImports {
    bool busy = true;
    QStringList imported, tried;
    struct Told {
        MailRoute route;
        QString file, why, next;
    };
    std::vector<Told> told;
    MainRecord record;
    IncomingImports get()
    {
        const auto take = [this](const IncomingFile& file) -> ExchangeResult {
            const QString& path = file.path;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(f.readAll());
            tried << text;
            if (text.contains("broken")) return {false, "The file " + path + " is broken."};
            if (busy) {
                ExchangeResult r{false, "The import was undone; nothing was changed:\ndatabase is locked"};
                r.local = true;
                return r;
            }
            imported << text;
            record.imported(file);
            return {true, {}};
        };
        IncomingImports i{take, take, take};
        i.settleMs = kSettleMs;
        i.projectWaits = [] { return false; };
        record.use(i);
        i.refused = [this](MailRoute route, const QString& file, const QString& why, const QString& next) {
            told.push_back({route, file, why, next});
        };
        return i;
    }
};

// A file that this installation failed to import for a reason of its own
// (here a locked database) is fetched again at every poll until it imports;
// one whose content was refused waits until it changes (FTP) or is never
// taken again (mail). Either is told once, saying truthfully which, and
// naming no place that the file has left.
TEST(IncomingPolls, AFailureOfThisInstallationIsTriedAgainAndRefusedContentWaits)
{
    const struct {
        const char* what;
        const char* transport;  // "ftp schedules", "ftp projects" or "mail"
        const char* subject;    // of the mail
        const char* file;
        bool content;  // the content is refused, not the installation
    } cases[] = {
        {"schedule on FTP, database locked", "ftp schedules", "", "1_Schedule_7.xml", false},
        {"project on FTP, database locked", "ftp projects", "", "1_Project_P.xml", false},
        {"schedule mail, database locked", "mail", "Schedule 7", "7.xml", false},
        {"project mail, database locked", "mail", "Project P", "p.xml", false},
        {"list mail, database locked", "mail", "TAVO Lists", "tavo_lists.xml", false},
        {"schedule on FTP, content refused", "ftp schedules", "", "1_Schedule_7.xml", true},
        {"project on FTP, content refused", "ftp projects", "", "1_Project_P.xml", true},
        {"list mail, content refused", "mail", "TAVO Lists", "tavo_lists.xml", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString transport(c.transport);
        const bool ftp = transport.startsWith("ftp");
        const QByteArray content = c.content ? "<x>broken</x>" : "<x>work</x>";
        QTemporaryDir root, store;
        const IncomingFolders folders = IncomingFolders::of(store.path());
        const QString folder =
            root.path() + (transport == "ftp schedules" ? "/TAVO/Schedules" : "/TAVO/Projects/Personnel");
        std::unique_ptr<test::LocalServer> server;
        std::unique_ptr<test::Pop3Mailbox> box;
        if (ftp) {
            QDir().mkpath(folder);
            putFile(folder + "/" + c.file, content);
            server = std::make_unique<test::LocalServer>(
                "../app/ftp_server.py", QStringList{root.path(), "field", "s3cret"});
            ASSERT_NE(server->port(), 0) << server->errors().toStdString();
        } else {
            box = std::make_unique<test::Pop3Mailbox>();
            ASSERT_NE(box->port(), 0) << box->errors().toStdString();
            box->deliver(mail("office@example.org", c.subject, c.file, content));
        }
        const auto onServer = [&] { return ftp ? int(filesIn(folder).size()) : box->count(); };
        BusyImports imports;
        PollMemory memory;
        QStringList records;
        const auto poll = [&] {
            const auto record = [&](const QString& l) { records << l; };
            if (ftp)
                pollFtpFolder(ftpAccount(server->port()),
                              transport == "ftp schedules" ? FtpPoll::Schedules : FtpPoll::Projects, 1, folders,
                              imports.get(), memory, record);
            else
                pollMailbox({"127.0.0.1", box->port(), "field", "s3cret"}, "office@example.org", folders,
                            imports.get(), memory, record);
        };
        poll();
        poll();
        EXPECT_EQ(imports.tried.size(), c.content ? 1 : 2) << records.join('\n').toStdString();
        EXPECT_EQ(onServer(), 1);
        EXPECT_EQ(filesIn(folders.incoming), QStringList());
        EXPECT_EQ(filesIn(folders.failed).size(), c.content ? 1 : 0);
        // Told once, with what becomes of it, naming where the file is now.
        ASSERT_EQ(imports.told.size(), 1u) << records.join('\n').toStdString();
        const auto& told = imports.told[0];
        EXPECT_TRUE(told.file.contains(c.file)) << told.file.toStdString();
        const QString next = told.next;
        if (!c.content) EXPECT_TRUE(next.endsWith("fetched again at the next poll.")) << next.toStdString();
        else if (ftp) EXPECT_TRUE(next.contains("a new file under " + QString(c.file) + " is fetched as new")) << next.toStdString();
        else EXPECT_TRUE(next.contains("not imported again")) << next.toStdString();
        EXPECT_FALSE((told.why + next).contains(folders.incoming)) << (told.why + next).toStdString();
        if (c.content) EXPECT_TRUE(next.contains(folders.failed)) << next.toStdString();
        EXPECT_EQ(records.filter("was not imported").size(), 1) << records.join('\n').toStdString();

        // Once the database is free again, the file comes in and is removed.
        imports.busy = false;
        poll();
        EXPECT_EQ(imports.imported.size(), c.content ? 0 : 1);
        EXPECT_EQ(onServer(), c.content ? 1 : 0);
    }
}

// A refused delete is told in the server's own words (550 ...), not in
// those of the QUIT that follows; and the polls print nothing on standard
// output (curl writes what it learns of an FTP file there unless told not to).
TEST(FtpPoll, ARefusedDeleteIsToldInTheServersWordsAndNothingIsPrinted)
{
    QTemporaryDir root, store, out;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    putFile(schedules + "/1_Schedule_4.xml", "<schedule>4</schedule>");
    putFile(schedules + "/1_Schedule_5.xml", "<schedule>broken</schedule>");
    const IncomingFolders folders = IncomingFolders::of(store.path());
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", "nodelete"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    FakeImports imports;
    PollMemory memory;
    QStringList records;
    // Standard output goes to a file while the polls run.
    const QString printed = out.filePath("stdout");
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int file = ::open(QFile::encodeName(printed).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 1);
    for (int i = 0; i < 2; ++i)
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports.get(), memory,
                      [&](const QString& l) { records << l; });
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(file);
    const QString all = records.join('\n');
    EXPECT_TRUE(all.contains("550 Deleting is not allowed here.")) << all.toStdString();
    // No gloss of ours beside the server's reason that could say otherwise.
    EXPECT_FALSE(all.contains("not available")) << all.toStdString();
    EXPECT_FALSE(all.contains("221")) << all.toStdString();
    QFile shown(printed);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(shown.size(), 0) << shown.readAll().toStdString();
}

// A project or list mail that waits while a project is open is known by its
// header (TOP) at each poll, never fetched whole until it is imported.
TEST(MailPoll, AMailThatWaitsIsNotFetchedWholeAtEachPoll)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    box.deliver(mail("office@example.org", "Project Harbour", "harbour.xml", "<project>H</project>"));
    box.deliver(mail("office@example.org", "TAVO Lists", "tavo_lists.xml", "<tavo_lists>L</tavo_lists>"));
    const net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    FakeImports imports;
    imports.projectOpen = true;
    PollMemory memory;
    for (int i = 0; i < 2; ++i) pollMailbox(account, "office@example.org", folders, imports.get(), memory, {});
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.fetchedWhole(), 0);
    imports.projectOpen = false;
    pollMailbox(account, "office@example.org", folders, imports.get(), memory, {});
    EXPECT_EQ(imports.projects.size(), 1);
    EXPECT_EQ(imports.lists.size(), 1);
    EXPECT_EQ(box.count(), 0);
}

// ------------------------------------------------------------ what the server offers

// A file replaced on its server while its import runs (as while the
// "imported" box is open) is never deleted unimported, whatever the server
// offers: with or without the time of a file (MDTM), with or without
// renames (RNFR). The replacement is of another size, or of the same size
// and second as the file it replaces. The first version is imported once,
// the office's new one at a later poll, and the server is left empty.
TEST(FtpPoll, AFileReplacedDuringItsImportIsImportedLaterWhateverTheServerOffers)
{
    for (const char* modes : {"", "nomdtm", "norename", "nomdtm,norename"}) {
        for (const bool sameSize : {false, true}) {
            SCOPED_TRACE(std::string("server \"") + modes + "\", " +
                         (sameSize ? "same size and second" : "another size"));
            QTemporaryDir root, store;
            const QString schedules = root.path() + "/TAVO/Schedules";
            QDir().mkpath(schedules);
            const QString file = schedules + "/1_Schedule_12.xml";
            putFile(file, "<schedule>12 first</schedule>");
            const QByteArray corrected =
                sameSize ? "<schedule>12 again</schedule>" : "<schedule>12 corrected</schedule>";
            test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", modes}};
            ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
            const IncomingFolders folders = IncomingFolders::of(store.path());
            FakeImports fake;
            IncomingImports imports = fake.get();
            imports.schedule = [&, take = imports.schedule](const IncomingFile& f) {
                const ExchangeResult r = take(f);
                const QDateTime time = QFileInfo(file).lastModified();
                putFile(file, corrected);
                if (sameSize) {
                    // Written within the same second as the file it replaces.
                    QFile put(file);
                    put.open(QIODevice::ReadWrite);
                    put.setFileTime(time, QFileDevice::FileModificationTime);
                }
                return r;
            };
            PollMemory memory;
            QStringList records;
            const auto record = [&](const QString& l) { records << l; };
            pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports, memory, record);
            EXPECT_EQ(fake.schedules, QStringList({"<schedule>12 first</schedule>"}));
            EXPECT_TRUE(QFileInfo::exists(file)) << records.join('\n').toStdString();
            for (int i = 0; i < 2; ++i)
                pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, fake.get(), memory, record);
            EXPECT_EQ(fake.schedules, QStringList({"<schedule>12 first</schedule>", QString::fromUtf8(corrected)}))
                << records.join('\n').toStdString();
            EXPECT_EQ(filesIn(schedules), QStringList()) << records.join('\n').toStdString();
            EXPECT_EQ(filesIn(folders.incoming), QStringList());
        }
    }
}

// Each condition is told once while it lasts, with its cause: an Incoming
// that cannot be written, over three polls of a run (the files stay on the
// server, untouched); a mail that is no exchange mail, over three starts; a
// server that cannot be reached, over three polls.
TEST(IncomingPolls, EachConditionIsToldOnceWithItsCause)
{
    const struct {
        const char* what;
        const char* told;    // the line, as it starts or holds
        const char* cause;   // what the line must also say
        bool startEachTime;  // a new run of the program at each poll
    } cases[] = {
        {"an Incoming that cannot be written", "nothing can be fetched into", "nothing can be made in", false},
        {"a mail that is no exchange mail", "the mail \"Lunch on Friday?\" from friend@example.org is no exchange "
                                            "mail; it stays in the mailbox.", "", true},
        {"an FTP server that does not answer", "FTP poll of TAVO/Schedules: ", "cannot be reached", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString what(c.what);
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        putFile(schedules + "/1_Schedule_1.xml", "<schedule>1</schedule>");
        putFile(schedules + "/1_Schedule_2.xml", "<schedule>2</schedule>");
        const IncomingFolders folders = IncomingFolders::of(store.path());
        ASSERT_TRUE(QDir().mkpath(folders.incoming));
        ASSERT_TRUE(QDir().mkpath(folders.failed));
        std::unique_ptr<test::Unwritable> readOnly;
        if (what.contains("Incoming")) {
            readOnly = std::make_unique<test::Unwritable>(folders.incoming);
            ASSERT_TRUE(readOnly->made());
        }
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret"}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        test::Pop3Mailbox box;
        ASSERT_NE(box.port(), 0) << box.errors().toStdString();
        box.deliver(mail("friend@example.org", "Lunch on Friday?"));
        const int ftpPort = what.contains("not answer") ? test::closedPort() : ftp.port();
        FakeImports imports;
        PollMemory memory;
        QStringList records;
        const auto record = [&](const QString& l) { records << l; };
        for (int poll = 0; poll < 3; ++poll) {
            if (c.startEachTime) memory = PollMemory{};
            pollMailbox({"127.0.0.1", box.port(), "field", "s3cret"}, "office@example.org", folders, imports.get(),
                        memory, record);
            pollFtpFolder(ftpAccount(ftpPort), FtpPoll::Schedules, 1, folders, imports.get(), memory, record);
        }
        const QStringList told = records.filter(c.told);
        ASSERT_EQ(told.size(), 1) << records.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(c.cause)) << told[0].toStdString();
        if (readOnly) {
            // Nothing was taken from the server while nothing could be fetched.
            EXPECT_EQ(filesIn(schedules), QStringList({"1_Schedule_1.xml", "1_Schedule_2.xml"}));
            EXPECT_TRUE(imports.schedules.isEmpty());
        }
        EXPECT_EQ(box.count(), 1);
    }
}

// A disk that is full as a mail's file is saved is told as what it is, not
// as a file that cannot be the program's own. The program runs in a child
// whose files may not grow past a few bytes, as on a full disk.
TEST(MailPoll, AFullDiskIsToldAsItIs)
{
    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    ASSERT_TRUE(QDir().mkpath(folders.incoming));
    ASSERT_TRUE(QDir().mkpath(folders.failed));
    box.deliver(mail("office@example.org", "Schedule 9", "1_Schedule_9.xml", "<schedule>9</schedule>"));
    FakeImports imports;
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(lines[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        PollMemory memory;
        pollMailbox({"127.0.0.1", box.port(), "field", "s3cret"}, "office@example.org", folders, imports.get(), memory,
                    [&](const QString& l) {
                        const QByteArray line = l.toUtf8() + '\n';
                        (void)!::write(lines[1], line.constData(), size_t(line.size()));
                    });
        ::_exit(0);
    }
    ::close(lines[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(lines[0], buffer, sizeof buffer)) > 0;) told.append(buffer, int(n));
    ::close(lines[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QString text = QString::fromUtf8(told);
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
    EXPECT_FALSE(text.contains("cannot be marked as the program's own")) << text.toStdString();
    EXPECT_TRUE(text.contains("the mail \"Schedule 9\"")) << text.toStdString();
    EXPECT_EQ(box.count(), 1);
}

// A full disk met by the FTP poll is told once, with its cause, however many
// files and polls meet it; the files stay on the server.
TEST(FtpPoll, AFullDiskIsToldOnceWithItsCause)
{
    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    // Larger than what the disk has room for; the record of imports has room.
    const QByteArray long_ = "<schedule>" + QByteArray(3 << 20, 'x') + "</schedule>";
    putFile(schedules + "/1_Schedule_31.xml", long_);
    putFile(schedules + "/1_Schedule_32.xml", long_);
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", "norename"}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    const IncomingFolders folders = IncomingFolders::of(store.path());
    ASSERT_TRUE(QDir().mkpath(folders.incoming));
    ASSERT_TRUE(QDir().mkpath(folders.failed));
    FakeImports imports;
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(lines[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit{2 << 20, 2 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        PollMemory memory;
        for (int i = 0; i < 3; ++i)
            pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports.get(), memory,
                          [&](const QString& l) {
                              const QByteArray line = l.toUtf8() + '\n';
                              (void)!::write(lines[1], line.constData(), size_t(line.size()));
                          });
        ::_exit(0);
    }
    ::close(lines[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(lines[0], buffer, sizeof buffer)) > 0;) told.append(buffer, int(n));
    ::close(lines[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QString text = QString::fromUtf8(told);
    EXPECT_EQ(text.count(QString::fromLocal8Bit(std::strerror(EFBIG))), 1) << text.toStdString();
    EXPECT_EQ(text.count("nothing can be fetched into"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("cannot be downloaded")) << text.toStdString();
    EXPECT_EQ(filesIn(schedules), QStringList({"1_Schedule_31.xml", "1_Schedule_32.xml"}));
}

// A file that another installation removed while this one imported it is
// simply gone, on a server that cannot rename (the file under its name) as
// on one that can (its claim): it is told as gone, not as a failure to
// compare or to delete, and nothing waits for a later poll to delete it.
TEST(FtpPoll, AFileRemovedByAnotherInstallationDuringItsImportIsGone)
{
    for (const char* modes : {"norename", ""}) {
        SCOPED_TRACE(modes);
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        putFile(schedules + "/1_Schedule_41.xml", "<schedule>41</schedule>");
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", modes}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        const IncomingFolders folders = IncomingFolders::of(store.path());
        FakeImports imports;
        IncomingImports i = imports.get();
        i.schedule = [&, take = i.schedule](const IncomingFile& file) {
            for (const QString& name : filesIn(schedules)) QFile::remove(schedules + "/" + name);  // the other's delete
            return take(file);
        };
        QStringList records;
        PollMemory memory;
        for (int n = 0; n < 2; ++n)
            pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, i, memory,
                          [&](const QString& l) { records << l; });
        const QString told = records.join('\n');
        EXPECT_EQ(imports.schedules, QStringList({"<schedule>41</schedule>"})) << told.toStdString();
        EXPECT_EQ(told.count("is gone from the server: something else removed it meanwhile"), 1) << told.toStdString();
        EXPECT_FALSE(told.contains("cannot be compared")) << told.toStdString();
        EXPECT_FALSE(told.contains("did not delete it")) << told.toStdString();
        EXPECT_FALSE(told.contains("next poll deletes it")) << told.toStdString();
        EXPECT_TRUE(imports.record.rows().empty());
    }
}

// One server under several spellings of its host (its address, its name,
// its name in capitals) is one server: a file it keeps because it refuses
// deletes is imported once, and deleted unimported once deletes are allowed.
// The same for a mailbox whose deletion did not happen.
TEST(IncomingPolls, OneServerUnderSeveralSpellingsImportsItsFileOnce)
{
    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    putFile(schedules + "/1_Schedule_7.xml", "<schedule>7</schedule>");
    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports imports;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    const int port = test::closedPort();
    {
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort("nodelete", port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
            SCOPED_TRACE(host);
            net::FtpAccount account = ftpAccount(ftp.port());
            account.host = host;
            PollMemory memory;  // a start each time
            pollFtpFolder(account, FtpPoll::Schedules, 1, folders, imports.get(), memory, record);
            EXPECT_EQ(imports.schedules, QStringList({"<schedule>7</schedule>"})) << records.join('\n').toStdString();
        }
    }
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort({}, port)}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    net::FtpAccount account = ftpAccount(ftp.port());
    account.host = "Localhost";
    PollMemory memory;
    pollFtpFolder(account, FtpPoll::Schedules, 1, folders, imports.get(), memory, record);
    EXPECT_EQ(imports.schedules.size(), 1) << records.join('\n').toStdString();
    EXPECT_EQ(filesIn(schedules), QStringList()) << records.join('\n').toStdString();

    test::Pop3Mailbox box;
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    const QString office = "office@example.org";
    box.deliver(mail(office, "Schedule 8", "1_Schedule_8.xml", "<schedule>8</schedule>"));
    bool stop = false;
    IncomingImports first = imports.get();
    first.schedule = [&, take = first.schedule](const IncomingFile& file) {
        stop = true;  // the program ends before the mail's deletion
        return take(file);
    };
    first.finishing = [](qint64, qint64) { return false; };
    {
        PollMemory m;
        pollMailbox({"127.0.0.1", box.port(), "field", "s3cret"}, office, folders, first, m, record,
                    [&](qint64, qint64) { return !stop; });
    }
    ASSERT_EQ(box.count(), 1);
    for (const char* host : {"localhost", "LOCALHOST"}) {
        PollMemory m;
        pollMailbox({host, box.port(), "field", "s3cret"}, office, folders, imports.get(), m, record);
    }
    EXPECT_EQ(imports.schedules.count("<schedule>8</schedule>"), 1) << records.join('\n').toStdString();
    EXPECT_EQ(box.count(), 0);
}

// Two installations polling one account (the same person on two machines):
// what one has claimed is not the other's. A file taken by the first, kept
// on the server because it refuses deletes, is neither imported nor touched
// by the second, and the first deletes it unimported once it may.
TEST(FtpPoll, AFileAnotherInstallationClaimedIsNotTouched)
{
    QTemporaryDir root, first, second;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    putFile(schedules + "/1_Schedule_7.xml", "<schedule>7</schedule>");
    FakeImports one, other;
    QStringList records;
    const auto record = [&](const QString& l) { records << l; };
    const int port = test::closedPort();
    {
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort("nodelete", port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        PollMemory a, b;
        pollFtpFolder(ftpAccount(port), FtpPoll::Schedules, 1, IncomingFolders::of(first.path()), one.get(), a, record);
        const QStringList claimed = filesIn(schedules);
        ASSERT_EQ(claimed.size(), 1);
        pollFtpFolder(ftpAccount(port), FtpPoll::Schedules, 1, IncomingFolders::of(second.path()), other.get(), b,
                      record);
        EXPECT_EQ(filesIn(schedules), claimed);
    }
    EXPECT_EQ(one.schedules.size(), 1);
    EXPECT_TRUE(other.schedules.isEmpty());
    test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", onPort({}, port)}};
    ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
    PollMemory b, a;
    pollFtpFolder(ftpAccount(port), FtpPoll::Schedules, 1, IncomingFolders::of(second.path()), other.get(), b, record);
    EXPECT_EQ(filesIn(schedules).size(), 1);
    pollFtpFolder(ftpAccount(port), FtpPoll::Schedules, 1, IncomingFolders::of(first.path()), one.get(), a, record);
    EXPECT_EQ(filesIn(schedules), QStringList()) << records.join('\n').toStdString();
    EXPECT_EQ(one.schedules.size() + other.schedules.size(), 1);
}

// A mailbox rebuilt by its server while the deletion of an imported mail is
// pending gives its unique IDs again: the mail that now bears the ID of the
// imported one is another mail (another size), and is never deleted
// unimported: an exchange mail is imported (and then deleted), a mail of the
// user's stays.
// A poll that imports the mailbox's mail and ends (the program stopped)
// before its deletion, with no time left to finish it.
void importThenStopBeforeDeletion(FakeImports& imports, const net::Pop3Account& account, const QString& office,
                                  const IncomingFolders& folders)
{
    bool stop = false;
    IncomingImports stopping = imports.get();
    stopping.schedule = [&, take = stopping.schedule](const IncomingFile& file) {
        stop = true;
        return take(file);
    };
    stopping.finishing = [](qint64, qint64) { return false; };
    PollMemory memory;
    pollMailbox(account, office, folders, stopping, memory, {}, [&](qint64, qint64) { return !stop; });
}

TEST(MailPoll, AMailboxThatGivesItsIDsAgainDeletesNothingUnimported)
{
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "an exchange mail takes the ID" : "a mail of the user's takes the ID");
        test::Pop3Mailbox box("field", "s3cret", test::Pop3Mailbox::Uidl::UidOnly);
        ASSERT_NE(box.port(), 0) << box.errors().toStdString();
        QTemporaryDir store;
        const IncomingFolders folders = IncomingFolders::of(store.path());
        const QString office = "office@example.org";
        const net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
        box.deliver(mail(office, "Schedule 101", "1_Schedule_101.xml", "<schedule>101</schedule>"));
        FakeImports imports;
        importThenStopBeforeDeletion(imports, account, office, folders);
        ASSERT_EQ(imports.schedules, QStringList({"<schedule>101</schedule>"}));
        ASSERT_EQ(box.count(), 1);

        box.rebuild();
        if (exchange)
            box.deliver(mail(office, "Schedule 102, revised", "1_Schedule_102.xml",
                             "<schedule>102, the revised one</schedule>"));
        else
            box.deliver(mail("friend@example.org", "Lunch on Friday?"));
        PollMemory memory;
        QStringList records;
        pollMailbox(account, office, folders, imports.get(), memory, [&](const QString& l) { records << l; });
        if (exchange) {
            EXPECT_EQ(imports.schedules,
                      QStringList({"<schedule>101</schedule>", "<schedule>102, the revised one</schedule>"}))
                << records.join('\n').toStdString();
            EXPECT_EQ(box.count(), 0);
        } else {
            EXPECT_EQ(imports.schedules.size(), 1);
            EXPECT_EQ(box.count(), 1) << records.join('\n').toStdString();
        }
        EXPECT_FALSE(records.join('\n').contains("deleted from the mailbox without being imported again"))
            << records.join('\n').toStdString();
    }
}


// ------------------------------------------------------------ the same file is the same content

// Imports that take a schedule file only when it is whole (it ends with its
// closing tag), as the real import refuses a file cut short.
IncomingImports wholeFilesOnly(FakeImports& fake)
{
    IncomingImports i = fake.get();
    i.schedule = [take = i.schedule](const IncomingFile& file) -> ExchangeResult {
        QFile f(file.path);
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().trimmed().endsWith("</schedule>"))
            return {false, "The file is cut short, or was still being written when it was read."};
        return take(file);
    };
    return i;
}

// The schedules folder of the suite's FTP server (in the modes given),
// polled with imports that take a file only when it is whole; what the
// polls tell, and the files whose refusal they told, are kept.
struct PolledSchedules {
    explicit PolledSchedules(const char* modes) : ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", modes}}
    {
        QDir().mkpath(folder);
        only.refused = [this](MailRoute, const QString& file, const QString&, const QString&) { refused << file; };
    }
    void poll()
    {
        pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, only, memory,
                      [this](const QString& l) { records << l; });
    }
    std::string told() const { return records.join('\n').toStdString(); }
    // The whole file imported once and removed from the server, and nothing
    // that a later poll imports first told as refused or kept in Failed.
    void expectImportedOnceNeverRefused(const QByteArray& whole) const
    {
        EXPECT_EQ(imports.schedules, QStringList{QString::fromUtf8(whole)}) << told();
        EXPECT_EQ(filesIn(folder), QStringList()) << told();
        EXPECT_EQ(refused, QStringList()) << told();
        EXPECT_EQ(filesIn(folders.failed), QStringList()) << told();
        EXPECT_FALSE(records.join('\n').contains("was not imported")) << told();
    }

    QTemporaryDir root, store;
    const QString folder = root.path() + "/TAVO/Schedules";
    test::LocalServer ftp;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports imports;
    IncomingImports only = wholeFilesOnly(imports);
    QStringList refused, records;
    PollMemory memory;
};

// The office uploads a file in parts while the polls run: whether a poll
// finds it empty, cut short, or changing while it looks, on a server that
// renames, one that cannot, and one that tells no times, the file is
// imported once, whole, after the upload ended, and removed from the server;
// nothing is told as refused on the way.
TEST(FtpPoll, AFileStillBeingUploadedIsImportedOnceItIsWhole)
{
    const QByteArray whole = "<schedule>uploaded in three parts, some seconds apart</schedule>";
    const struct {
        const char* what;
        int firstPart;     // bytes written before the first poll
        bool duringALook;  // the second part arrives while the first poll looks
    } starts[] = {
        {"empty when the poll takes it", 0, false},
        {"cut short when the poll takes it", 20, false},
        {"growing while the poll looks", 20, true},
    };
    for (const char* modes : {"", "norename", "nomdtm"}) {
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(modes) + ": " + start.what);
            PolledSchedules p(modes);
            ASSERT_NE(p.ftp.port(), 0) << p.ftp.errors().toStdString();
            // The upload writes on through the file it opened, whatever name
            // the file has taken since.
            QFile upload(p.folder + "/1_Schedule_21.xml");
            ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
            upload.write(whole.left(start.firstPart));
            upload.flush();
            if (start.duringALook) {
                std::thread polling([&] { p.poll(); });
                QThread::msleep(kSettleMs / 3);
                upload.write(whole.mid(start.firstPart, 20));
                upload.flush();
                polling.join();
            } else {
                p.poll();
            }
            upload.write(whole.mid(upload.pos()));
            upload.close();
            for (int i = 0; i < 3; ++i) p.poll();
            p.expectImportedOnceNeverRefused(whole);
        }
    }
}

// The office's client uploads a file through the FTP server in three parts,
// pausing longer than the polls' look at a file between them: over one
// connection that stays open, and as an upload that stopped and was resumed
// (STOR, then APPE into the same name). The polls run all along, on a
// server that renames, one that cannot, and one that tells no times: the
// file is imported once, whole, after the upload ended, nothing is told as
// refused or kept in Failed, and the server is left empty.
TEST(FtpPoll, ASlowOrResumedUploadIsImportedOnceWholeAndNeverToldAsRefused)
{
    QTemporaryDir sent;
    const QString wholePath = sent.filePath("whole.xml");
    QByteArray whole = "<schedule>";
    // Parts larger than the buffers of the server's writes, so that each
    // part reaches the file as it comes.
    for (int i = 0; whole.size() < 90000; ++i) whole += "a task of the office, line " + QByteArray::number(i) + "\r\n";
    whole += "</schedule>";
    putFile(wholePath, whole);
    for (const char* modes : {"", "norename", "nomdtm"}) {
        for (const char* way : {"slow", "resume"}) {
            SCOPED_TRACE(std::string(modes) + ": " + way);
            PolledSchedules p(modes);
            ASSERT_NE(p.ftp.port(), 0) << p.ftp.errors().toStdString();
            // Far beyond the test: no file here is judged as cut short.
            p.only.arrivingMs = 10 * 60 * 1000;
            QProcess upload;
            upload.start("/usr/bin/python3",
                         {QString(TAVO_TEST_DIR) + "/support/ftp_upload.py", "127.0.0.1", QString::number(p.ftp.port()),
                          "field", "s3cret", "TAVO/Schedules", "1_Schedule_21.xml", wholePath, "3",
                          QString::number(3 * kSettleMs / 1000.0), way});
            ASSERT_TRUE(upload.waitForStarted());
            while (!upload.waitForFinished(0)) {
                p.poll();
                QThread::msleep(20);
            }
            ASSERT_EQ(upload.exitCode(), 0) << upload.readAllStandardError().toStdString();
            for (int i = 0; i < 3; ++i) p.poll();
            p.expectImportedOnceNeverRefused(whole);
        }
    }
}

// A file that stays cut short (an upload that stopped for good) is left on
// the server, told once as still arriving, until it has stayed the same for
// the while allowed; then it is judged as it is: refused once, kept in
// Failed once, and told no more.
TEST(FtpPoll, AFileCutShortForGoodIsJudgedOnceItHasStayedTheSame)
{
    PolledSchedules p("");
    ASSERT_NE(p.ftp.port(), 0) << p.ftp.errors().toStdString();
    putFile(p.folder + "/1_Schedule_22.xml", "<schedule><id>22</id><tables><table name=\"TA_Sch");
    p.only.arrivingMs = 1000;
    p.poll();
    p.poll();
    EXPECT_EQ(p.refused, QStringList());
    EXPECT_EQ(filesIn(p.folders.failed), QStringList());
    EXPECT_EQ(filesIn(p.folder), QStringList{"1_Schedule_22.xml"});  // not claimed
    EXPECT_EQ(p.records.filter("still being uploaded").size(), 1) << p.told();

    QThread::msleep(p.only.arrivingMs + 200);
    for (int i = 0; i < 3; ++i) p.poll();
    EXPECT_EQ(p.refused, QStringList{"TAVO/Schedules/1_Schedule_22.xml"}) << p.told();
    EXPECT_EQ(filesIn(p.folders.failed).size(), 1);
    EXPECT_EQ(p.records.filter("was not imported").size(), 1) << p.told();
}

// A refused file that the office replaces with a good one of the same size
// within the same second (the server tells the same size and time) is
// imported: only its content tells it from the one refused. Where the server
// cannot rename, the first poll says that it serves one installation, once.
TEST(FtpPoll, ARefusedFileReplacedBySameSizeInTheSameSecondIsImported)
{
    const QByteArray refused = "<schedule>broken!</schedule>", good = "<schedule>fine-22</schedule>";
    ASSERT_EQ(refused.size(), good.size());
    for (const char* modes : {"", "norename", "norename,nomdtm"}) {
        SCOPED_TRACE(modes);
        QTemporaryDir root, store;
        const QString schedules = root.path() + "/TAVO/Schedules";
        QDir().mkpath(schedules);
        const QString path = schedules + "/1_Schedule_22.xml";
        putFile(path, refused);
        const QDateTime when = QFileInfo(path).lastModified();
        test::LocalServer ftp{"../app/ftp_server.py", {root.path(), "field", "s3cret", modes}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        const IncomingFolders folders = IncomingFolders::of(store.path());
        FakeImports imports;
        QStringList records;
        PollMemory memory;
        const auto poll = [&] {
            pollFtpFolder(ftpAccount(ftp.port()), FtpPoll::Schedules, 1, folders, imports.get(), memory,
                          [&](const QString& l) { records << l; });
        };
        poll();
        ASSERT_EQ(imports.schedules, QStringList{QString::fromUtf8(refused)}) << records.join('\n').toStdString();
        poll();  // told once, and left
        EXPECT_EQ(imports.schedules.size(), 1) << records.join('\n').toStdString();
        putFile(path, good);
        QFile replaced(path);
        ASSERT_TRUE(replaced.open(QIODevice::ReadWrite));
        ASSERT_TRUE(replaced.setFileTime(when, QFileDevice::FileModificationTime));
        replaced.close();
        poll();
        EXPECT_EQ(imports.schedules, QStringList({QString::fromUtf8(refused), QString::fromUtf8(good)}))
            << records.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << records.join('\n').toStdString();
        const QString told = records.join('\n');
        EXPECT_EQ(told.count("serves one installation only"), QString(modes).contains("norename") ? 1 : 0)
            << told.toStdString();
        // Where the user sees it, once, with what to do.
        EXPECT_EQ(imports.warnings.size(), QString(modes).contains("norename") ? 1 : 0);
        for (const QString& w : imports.warnings) {
            EXPECT_TRUE(w.contains("both may import the same file")) << w.toStdString();
            EXPECT_TRUE(w.contains("Give each installation an FTP account of its own")) << w.toStdString();
        }
        EXPECT_EQ(told.count("1_Schedule_22.xml was not imported"), 1) << told.toStdString();
        // A new start on the same server: what it cannot do is not told again.
        putFile(schedules + "/1_Schedule_23.xml", "<schedule>23</schedule>");
        memory = PollMemory();
        poll();
        EXPECT_TRUE(imports.schedules.contains("<schedule>23</schedule>")) << records.join('\n').toStdString();
        EXPECT_EQ(records.join('\n').count("serves one installation only"), QString(modes).contains("norename") ? 1 : 0)
            << records.join('\n').toStdString();
        EXPECT_EQ(imports.warnings.size(), QString(modes).contains("norename") ? 1 : 0);
    }
}

// A mailbox rebuilt while a mail imported waits for its deletion: its IDs
// start again, another mail of the same size takes the old ID, and the mail
// imported comes back under a new one. The other mail is imported (never
// deleted unimported), the mail imported before is deleted without being
// imported again.
TEST(MailPoll, AMailboxRebuiltWithAnotherMailOfTheSameSizeUnderTheOldIDImportsEachOnce)
{
    test::Pop3Mailbox box("field", "s3cret", test::Pop3Mailbox::Uidl::UidOnly);
    ASSERT_NE(box.port(), 0) << box.errors().toStdString();
    QTemporaryDir store;
    const IncomingFolders folders = IncomingFolders::of(store.path());
    const QString office = "office@example.org";
    const net::Pop3Account account{"127.0.0.1", box.port(), "field", "s3cret"};
    const QByteArray first = mail(office, "Schedule 101", "1_Schedule_101.xml", "<schedule>101</schedule>");
    const QByteArray second = mail(office, "Schedule 102", "1_Schedule_102.xml", "<schedule>102</schedule>");
    ASSERT_EQ(first.size(), second.size());
    box.deliver(first);
    FakeImports imports;
    importThenStopBeforeDeletion(imports, account, office, folders);
    ASSERT_EQ(imports.schedules, QStringList({"<schedule>101</schedule>"}));
    ASSERT_EQ(box.count(), 1);

    box.rebuild();
    box.deliver(second);  // under the first mail's old ID
    box.deliver(first);   // the first mail again, under a new ID
    QStringList records;
    for (int i = 0; i < 2; ++i) {
        PollMemory memory;  // a start each time
        pollMailbox(account, office, folders, imports.get(), memory, [&](const QString& l) { records << l; });
    }
    const QString told = records.join('\n');
    EXPECT_EQ(imports.schedules, QStringList({"<schedule>101</schedule>", "<schedule>102</schedule>"}))
        << told.toStdString();
    EXPECT_EQ(box.count(), 0) << told.toStdString();
    EXPECT_EQ(told.count("deleted from the mailbox without being imported again"), 1) << told.toStdString();
    EXPECT_TRUE(told.contains("\"Schedule 101\" from office@example.org was imported before")) << told.toStdString();
}

// One server is one server by the address it answered at, whatever its
// family or spelling: a file imported from 127.0.0.1, kept there under its
// own name by a server that neither renames nor deletes, is not imported
// again when the same machine is polled as ::1.
TEST(IncomingPolls, OneServerWhateverTheFamilyOrSpellingOfItsAddress)
{
    const struct {
        const char* host;
        const char* address;
    } spellings[] = {
        {"127.0.0.1", "127.0.0.1"}, {"::1", "::1"},         {"[::1]", "::1"},
        {"0:0:0:0:0:0:0:1", "::1"}, {"LOCALHOST", "::1"},   {"::ffff:127.0.0.1", "::ffff:127.0.0.1"},
        {"127.0.0.2", "127.0.0.2"},
    };
    const ReceivedAccount recorded = ReceivedAccount::of("field", "localhost", 21, "127.0.0.1");
    for (const auto& s : spellings) {
        SCOPED_TRACE(s.host);
        EXPECT_TRUE(ReceivedAccount::of("field", s.host, 21, s.address).holds(recorded));
    }
    EXPECT_TRUE(ReceivedAccount::of("field", "2001:DB8:0::1", 21, "2001:db8::1")
                    .holds(ReceivedAccount::of("field", "ftp.example.org", 21, "2001:0db8::0:1")));
    EXPECT_TRUE(ReceivedAccount::of("field", "192.0.2.7", 21, "::ffff:192.0.2.7")
                    .holds(ReceivedAccount::of("field", "ftp.example.org", 21, "192.0.2.7")));
    EXPECT_FALSE(ReceivedAccount::of("field", "192.0.2.8", 21, "192.0.2.8")
                     .holds(ReceivedAccount::of("field", "ftp.example.org", 21, "192.0.2.7")));

    QTemporaryDir root, store;
    const QString schedules = root.path() + "/TAVO/Schedules";
    QDir().mkpath(schedules);
    putFile(schedules + "/1_Schedule_7.xml", "<schedule>7</schedule>");
    const IncomingFolders folders = IncomingFolders::of(store.path());
    FakeImports imports;
    QStringList records;
    const int port = test::closedPort();
    for (const char* family : {"", "ipv6"}) {
        SCOPED_TRACE(*family ? family : "ipv4");
        test::LocalServer ftp{"../app/ftp_server.py",
                              {root.path(), "field", "s3cret", onPort(QString(family) + (*family ? "," : "") + "norename,nodelete", port)}};
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        net::FtpAccount account = ftpAccount(ftp.port());
        account.host = *family ? "::1" : "127.0.0.1";
        PollMemory memory;
        pollFtpFolder(account, FtpPoll::Schedules, 1, folders, imports.get(), memory,
                      [&](const QString& l) { records << l; });
        EXPECT_EQ(imports.schedules, QStringList({"<schedule>7</schedule>"})) << records.join('\n').toStdString();
    }
    // An address with its port reads one way: [::1]:21305, never ::1:21305.
    const QString told = records.join('\n');
    EXPECT_TRUE(told.contains(QString("at [::1]:%1").arg(port))) << told.toStdString();
    EXPECT_FALSE(told.contains(QString(" ::1:%1").arg(port))) << told.toStdString();
    EXPECT_EQ(ReceivedAccount::of("field", "2001:DB8::1", 21).text().toStdString(), "field@[2001:db8::1]:21");
    EXPECT_EQ(net::hostPortText("ftp.example.org", 2121).toStdString(), "ftp.example.org:2121");
}

}  // namespace

// The task help names the folder that the FTP poll of schedule files reads,
// as the poll names it (from the login folder).
TEST(IncomingPollsHelp, TheHelpNamesTheScheduleFolderThePollReads)
{
    QFile page(QString(TAVO_SOURCE_DIR) + "/help/task-editor.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const QString folder = ftpPollFolder(FtpPoll::Schedules).join('/');
    EXPECT_TRUE(html.contains("<code>" + folder + "</code>")) << folder.toStdString();
}

// The only doors: the record of imports is read and written by its own
// functions alone, and a file or mail leaves its server only through the
// polls, which remove nothing the record does not name as imported, and
// rename (claim) nothing they have not recorded first. A change elsewhere
// that writes the table, deletes from a server or renames there fails here.
TEST(IncomingPollsDoors, OnlyTheRecordWritesItsTableAndOnlyThePollsDeleteFromAServer)
{
    QStringList table, deletes, renames;
    QDirIterator it(QString(TAVO_SOURCE_DIR) + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(QString(TAVO_SOURCE_DIR)).relativeFilePath(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        if (text.contains("\\\"ReceivedFiles\\\"")) table << rel;
        if (rel.startsWith("src/platform/net/")) continue;
        if (text.contains("ftpRename(")) renames << rel;
        if (text.contains("ftpDelete(") || text.contains("Session.remove(") ||
            QRegularExpression("\\b(session|removal)\\.remove\\(").match(text).hasMatch())
            deletes << rel;
    }
    EXPECT_EQ(table, QStringList{"src/exchange/ReceivedFiles.cpp"});
    EXPECT_EQ(deletes, QStringList{"src/exchange/IncomingPolls.cpp"});
    EXPECT_EQ(renames, QStringList{"src/exchange/IncomingPolls.cpp"});
}
