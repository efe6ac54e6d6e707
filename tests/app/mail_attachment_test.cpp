// XML mail attachments written into the data-store folder.

#include "app/AppContext.h"
#include "app/MailAttachment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tavo;

namespace {

// Tests how XML mail attachments are saved into a data-store folder: each name is cut to its base
// name inside that folder, and hidden, malformed or overlong names are refused. A save never
// writes over an existing file or link. The last test shows the mail event setting the context's
// LastAttachmentPath from a save, leaving it alone for other kinds and emptying it for a refused
// XML name.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a case expecting content fails on the
    // comparison instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test carries on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(MailAttachment, NamesAreKeptAsBaseNamesInsideTheFolder)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("Datastore");  // made when missing
    const std::string longName = std::string(300, 'a') + ".xml";
    struct Case {
        const char* name;
        bool handled;
        const char* savedAs;  // nullptr: nothing written
    } cases[] = {
        {"Project_7.xml", true, "Project_7.xml"},
        {"data.XML.txt", true, "data.XML.txt"},  // its upper-cased name holds ".XML"
        {"report.pdf", false, nullptr},
        {"../../evil.xml", true, "evil.xml"},
        {"..\\..\\win.xml", true, "win.xml"},
        {"/etc/cron.d/job.xml", true, "job.xml"},
        {"dir/..", false, nullptr},  // no ".XML": not this handler's
        {"x.xml/..", true, nullptr},
        {"x.xml/", true, nullptr},
        {"./.xml", true, nullptr},  // a hidden file
        {".project.xml", true, nullptr},
        {"in/.hidden.XML", true, nullptr},
        {"bad\nname.xml", true, nullptr},
        {"tab\tname.xml", true, nullptr},
        {longName.c_str(), true, nullptr},
    };
    for (const Case& c : cases) {
        // Every case saves into the same store, and the expected base names here are all
        // different, so none of them needs a numbered name.
        const SavedAttachment r = saveXmlAttachment(store, QString::fromUtf8(c.name), "<project/>");
        EXPECT_EQ(r.Handled, c.handled) << c.name;
        if (c.savedAs) {
            EXPECT_EQ(r.Path, QDir(store).filePath(c.savedAs)) << c.name;
            EXPECT_EQ(readAll(r.Path), "<project/>") << c.name;
            // A saved file may not be readable by its group or by others.
            EXPECT_EQ(QFileInfo(r.Path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        } else {
            EXPECT_TRUE(r.Path.isEmpty()) << c.name;
            // Error is set exactly when a name was handled but nothing was saved; a name that is
            // not handled has no error.
            EXPECT_EQ(r.Error.isEmpty(), !c.handled) << c.name;
        }
    }
    // Nothing was written outside the folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.xml")));
    // Only the store lies in the temporary folder, so names such as "../../evil.xml" were written
    // inside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Datastore"});
    for (const QString& name : QDir(store).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

TEST(MailAttachment, ExistingFilesAreNeverReplaced)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Project_7.xml"), "first");
    writeFile(dir.filePath("Project_7 (2).xml"), "second");
    // A link at the name is not followed either.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.txt"), dir.filePath("link.xml")));

    SavedAttachment r = saveXmlAttachment(dir.path(), "Project_7.xml", "third");
    // "(2)" is taken too, so numbering goes on to "(3)" and both earlier files keep their content.
    EXPECT_EQ(r.Path, dir.filePath("Project_7 (3).xml"));
    EXPECT_EQ(readAll(dir.filePath("Project_7.xml")), "first");
    EXPECT_EQ(readAll(dir.filePath("Project_7 (2).xml")), "second");
    EXPECT_EQ(readAll(r.Path), "third");

    r = saveXmlAttachment(dir.path(), "link.xml", "data");
    // The link counts as taken even though its target does not exist, and nothing is written
    // through it.
    EXPECT_EQ(r.Path, dir.filePath("link (2).xml"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere.txt")));

    r = saveXmlAttachment(dir.path(), "noext.XML", "a");  // the extension is the last suffix
    r = saveXmlAttachment(dir.path(), "noext.XML", "b");
    // The number goes before the last suffix, and ".XML" keeps its case.
    EXPECT_EQ(r.Path, dir.filePath("noext (2).XML"));
}

TEST(MailAttachment, EventSetsOrClearsLastAttachmentPath)
{
    test::TempHome home;
    AppContext ctx;
    ctx.Prefs.Datastore = home.file("store");
    SavedAttachment r = clMailMessageSaveAttachment(ctx, "Schedule_3.xml", "<schedule/>");
    EXPECT_TRUE(r.saved());
    EXPECT_EQ(ctx.LastAttachmentPath, home.file("store/Schedule_3.xml"));

    // Another kind of attachment leaves it as it was.
    r = clMailMessageSaveAttachment(ctx, "photo.jpg", "jpeg");
    EXPECT_FALSE(r.Handled);
    EXPECT_EQ(ctx.LastAttachmentPath, home.file("store/Schedule_3.xml"));

    // A refused XML attachment empties it: the poll must not import the earlier file again.
    r = clMailMessageSaveAttachment(ctx, "..", "x");
    EXPECT_FALSE(r.Handled);
    r = clMailMessageSaveAttachment(ctx, "a.xml\r", "x");
    EXPECT_TRUE(r.Handled);
    EXPECT_FALSE(r.saved());
    // "a.xml\r" is taken as XML but refused for its control character, and that refusal empties
    // the path.
    EXPECT_TRUE(ctx.LastAttachmentPath.isEmpty());
}

}  // namespace
