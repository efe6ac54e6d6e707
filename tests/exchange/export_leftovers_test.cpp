// What an export killed part-way leaves beside its file goes at the next
// export into that folder; nothing else there is touched.

#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavo {
namespace {

struct FolderFile {
    const char* name;
    QByteArray content;
    bool leftover;  // removed by the next export
};

const QByteArray kPartial = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><ProjectID>P1</Proj";

const FolderFile kFolder[] = {
    // A killed export: its reserved name (empty) and the file it wrote.
    {".P1.xml.UzbonM", "", true},
    {".P1.xml.UzbonM.11G07D", kPartial, true},
    // Killed between the two renames: the reserved name holds the whole file.
    {".Sample_1_4.xml.a1B2c3", kPartial + "ect>\n", true},
    // Of another export whose reserved name is already gone.
    {".Old.XML.zzzzzz.000000", kPartial, true},
    // Not ours: other names, or contents no export writes.
    {"P1.xml", "<?xml version=\"1.0\"?><old/>", false},
    {".bashrc.backup", "", false},
    {".notes.xml.Backup", "my notes", false},
    {".P1.xml.Uzbon", "", false},
    {".P1.xml.UzbonM.11G07", kPartial, false},
    {".P1.xml.UzbonM~", "", false},
    {"P2.xml.UzbonM", "", false},
    {".P1.txt.UzbonM", "", false},
};

TEST(ExportLeftovers, TheNextExportIntoTheFolderRemovesOnlyWhatKilledExportsLeft)
{
    QTemporaryDir office, dir;
    for (const FolderFile& f : kFolder) {
        QFile file(office.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
    }
    // An export of another program under way into the same folder holds its
    // reserved name: its files stay.
    for (const auto& [name, content] : {std::pair{".P3.xml.Busy01", QByteArray()}, std::pair{".P3.xml.Busy01.Write1", kPartial}}) {
        QFile file(office.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const int busy = ::open(QFile::encodeName(office.filePath(".P3.xml.Busy01")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    db::Connection project;
    project.open(test::makeDatabase(dir, db::SchemaKind::Project));
    TAVO_Project header;
    header.ProjectID = "P1";
    header.ProjectName = "North Pit";
    const QString target = office.filePath("P1.xml");
    ASSERT_TRUE(ExportProject(project, header, target));

    for (const FolderFile& f : kFolder) {
        if (QString(f.name) == "P1.xml") continue;  // the export's own file
        EXPECT_NE(QFileInfo::exists(office.filePath(f.name)), f.leftover) << f.name;
    }
    EXPECT_TRUE(QFileInfo::exists(office.filePath(".P3.xml.Busy01")));
    EXPECT_TRUE(QFileInfo::exists(office.filePath(".P3.xml.Busy01.Write1")));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("North Pit"));

    // Once that export has ended, its files are leftovers too.
    ::close(busy);
    EXPECT_EQ(removeExportLeftovers(office.path()), 2);
    EXPECT_EQ(QDir(office.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.P3")).size(),
              0);
}

// A start removes the local copy of an exchange file that a killed send left
// in the data store's Other folder (the whole project, restricted records
// included), as it removes the hidden temporaries; a copy that a send under
// way holds, and every other file, stay.
TEST(ExportLeftovers, AStartRemovesTheLocalCopiesOfKilledSends)
{
    QTemporaryDir store;
    const QString other = store.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    const QByteArray whole = kPartial + "ect>\n";
    const FolderFile files[] = {
        {"Project_P1.xml", whole, true},
        {"Sample_1_4.xml", kPartial, true},
        {"Station_S_1.xml", "", true},
        {".Project_P1.xml.UzbonM", "", true},
        {".Project_P1.xml.UzbonM.11G07D", kPartial, true},
        {"Station_S_2.xml", "my notes", false},
        {"Project_P1.xml.bak", whole, false},
        {"Projects.xml", whole, false},
        {"SmsReply.txt", "OK", false},
    };
    for (const FolderFile& f : files) {
        QFile file(QDir(other).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
    }
    // A send under way (of another program on the same data store) holds its copy.
    const QString busyPath = QDir(other).filePath("Project_P3.xml");
    {
        QFile file(busyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole);
    }
    const int busy = ::open(QFile::encodeName(busyPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(removeSendLeftovers(store.path()), 5);
    for (const FolderFile& f : files) EXPECT_NE(QFileInfo::exists(QDir(other).filePath(f.name)), f.leftover) << f.name;
    EXPECT_TRUE(QFileInfo::exists(busyPath));
    ::close(busy);
    EXPECT_EQ(removeSendLeftovers(store.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(busyPath));
}

}  // namespace
}  // namespace tavo
