// What the Preferences dialog lists and tests.

#include "app/PreferenceLists.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavo;

namespace {

// Creates an empty file, making its folders first so nested paths such as "Sample Labels/x" can be
// written; only the file's presence and name matter to these tests.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

TEST(PreferenceLists, LabelFormsByPaperAndCocFormsByLab)
{
    QTemporaryDir dir;
    // The expectations show the form is the text after the paper word, e.g. "Letter 5160.docx"
    // gives "5160" under Letter, and that .doc counts beside .docx while the .txt and the
    // .docx.bak are left out.
    for (const char* name : {"Continuous Large.docx", "Letter 5160.docx", "Letter 5163.doc", "A4 L7160.docx",
                             "Legal 1.docx", "notes.txt", "Letter Old.docx.bak"})
        touch(dir.filePath(QString("Sample Labels/") + name));
    QDir().mkpath(dir.filePath("Sample Labels/Letter Folder.docx"));  // folders are not forms
    const LabelFormLists forms = listLabelForms(dir.path());
    EXPECT_EQ(forms.Letter, QStringList({"5160", "5163"}));
    EXPECT_EQ(forms.A4, QStringList({"L7160"}));
    EXPECT_EQ(forms.Continuous, QStringList({"Large"}));
    EXPECT_EQ(forms.forPaper("A4"), forms.A4);
    EXPECT_TRUE(forms.forPaper("letter").isEmpty());  // exact paper names only

    touch(dir.filePath("COCs/Acme Labs/Generic.xlsx"));
    touch(dir.filePath("COCs/Acme Labs/Metals.xls"));
    touch(dir.filePath("COCs/Acme Labs/readme.txt"));
    touch(dir.filePath("COCs/Other.xlsx"));
    EXPECT_EQ(listCocForms(dir.path(), "Acme Labs"), QStringList({"Generic", "Metals"}));
    EXPECT_TRUE(listCocForms(dir.path(), "Nobody").isEmpty());
    // Each of these lab names steps up a folder or is empty; even from a base that is itself a lab
    // folder, none may list any spreadsheet.
    for (const char* bad : {"..", "../COCs", "Acme Labs/..", ""})
        EXPECT_TRUE(listCocForms(dir.path() + "/COCs/Acme Labs", bad).isEmpty()) << bad;
}

// A local FTP server with one account.
class FtpServerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The script serves the temporary folder with the one user "field" and password "s3cret"; a
    // port of 0 means it did not start, which the test checks before anything else.
    test::LocalServer server{"../app/ftp_server.py", {dir.path(), "field", "s3cret"}};
};

TEST_F(FtpServerTest, AccountTestLogsInOrSaysWhy)
{
    ASSERT_NE(server.port(), 0) << server.errors().toStdString();
    EXPECT_TRUE(testFtpAccount("127.0.0.1", server.port(), "field", "s3cret").ok);
    const AccountTestResult wrong = testFtpAccount("127.0.0.1", server.port(), "field", "guess");
    EXPECT_FALSE(wrong.ok);
    EXPECT_FALSE(wrong.error.isEmpty());
    // The reason given for a refused login must not echo the password that was tried.
    EXPECT_FALSE(wrong.error.contains("guess"));
    // A closed port, an empty host and port 0 each give a failure rather than a hang or a success.
    EXPECT_FALSE(testFtpAccount("127.0.0.1", test::closedPort(), "field", "s3cret").ok);
    EXPECT_FALSE(testFtpAccount("", 21, "field", "s3cret").ok);
    EXPECT_FALSE(testFtpAccount("127.0.0.1", 0, "field", "s3cret").ok);
}

TEST(IncomingMailTest, UnreachableServerIsAFailure)
{
    const AccountTestResult r = testIncomingMail("127.0.0.1", test::closedPort(), "field", "pw", false, 3000);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
