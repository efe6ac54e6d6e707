// Every kind of leftover the program removes, and a user's own of the same
// name planted beside it before a start and a conversion: a file, a folder
// (with a file and a sub-folder in it), or a link to a folder of the user's.
// What the user planted is kept byte for byte, and the folder a link leads
// to too; what the program's own runs left when they were killed goes.

#include "app/AppContext.h"
#include "app/Installation.h"
#include "app/Settings.h"
#include "data/Project.h"
#include "documents/PageSet.h"
#include "exchange/IncomingPolls.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/office/OfficeRender.h"
#include "support/OfficeFixtures.h"
#include "support/TestSupport.h"
#include "workspace/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {
namespace {

enum class Planted { File, Folder, Link };

const char* plantedName(Planted p)
{
    return p == Planted::File ? "a file" : p == Planted::Folder ? "a folder" : "a link to a folder";
}

// Where a leftover of each kind lies.
enum class Root { Temp, Pipes, Projects, Incoming, Out, Settings, Datastore, Database };

struct Kind {
    const char* what;
    Root root;
    const char* name;
    bool programsFolder = false;  // the program's own folder of that name: a folder there is its own
};

// The names the program's leftovers have, or had in an earlier release.
const Kind kKinds[] = {
    {"office profile", Root::Temp, "tavo-office-999999-x"},
    {"office profile", Root::Temp, "tavo-office-2024-myreports"},
    // In the system's /tmp, shared with every other program: named with
    // this test's own process, which lives while it runs.
    {"office pipe", Root::Pipes, "OSL_PIPE_%1_tavo_%2_x"},
    {"print working folder", Root::Temp, "tavo-print-AbCdEf"},
    {"labels working folder", Root::Temp, "tavo-labels-MINE12"},
    {"chain-of-custody working folder", Root::Temp, "tavo-coc-Xy12ab"},
    {"conversion working folder", Root::Temp, "tavo-pdf-Qq12Ww"},
    {"project creation", Root::Projects, ".new-project-draft.db"},
    {"project creation", Root::Projects, ".new-project-aaaaaa.db"},
    {"project deletion", Root::Projects, ".deleting-notes.txt"},
    {"project deletion", Root::Projects, ".deleting-P1_PN_Pit.db"},
    {"fetched file", Root::Incoming, "AbCdEf-report.xml"},
    {"page of a page set", Root::Out, ".lab.docx.AbCdEf"},
    {"page of a page set", Root::Out, ".lab1.docx.QQQ999"},
    {"temporary of an export", Root::Out, ".report.xml.AbCdEf"},
    {"temporary of a kept write", Root::Settings, ".Settings.ini.AbCdEf.new"},
    {"temporary of a kept write", Root::Datastore, ".Incoming.journal.Xyz123.new"},
    {"register of temporaries", Root::Settings, "Exports", true},
    {"register of fetched files", Root::Datastore, ".fetched", true},
    {"register of sends", Root::Datastore, ".sends", true},
    {"register of project work", Root::Database, ".project-work", true},
};

void put(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

// Each entry below path, the entry itself included: kind, mode and content
// (a link's target, and what lies below the folder it leads to).
std::map<QString, QString> snapshot(const QString& path)
{
    std::map<QString, QString> out;
    const auto one = [&](const QString& p, const QString& key) {
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0) {
            out[key] = "(missing)";
            return;
        }
        QString v = QString::number(st.st_mode, 8) + ":";
        if (S_ISLNK(st.st_mode)) v += QFile::symLinkTarget(p);
        if (S_ISREG(st.st_mode)) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly)) v += QString::fromUtf8(f.readAll());
        }
        out[key] = v;
    };
    one(path, ".");
    const QString below = QFileInfo(path).isSymLink() ? QFileInfo(path).symLinkTarget() : path;
    if (!QFileInfo(below).isDir()) return out;
    QDirIterator it(below, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        one(p, QDir(below).relativeFilePath(p));
    }
    return out;
}

class Leftovers : public ::testing::TestWithParam<Planted> {
protected:
    void SetUp() override
    {
        const PrepareReport r = prepareInstallation(settingsFilePath());
        ASSERT_TRUE(r.ok) << r.messages.join('\n').toStdString();
        prefs = LoadSettingsFile(settingsFilePath());
        temp = home.file("tmp");
        out = home.file("out");
        user = home.file("user");
        for (const QString& f : {temp, out, user + "/sub", ProjectsFolder(prefs.Database),
                                 IncomingFolders::of(prefs.Datastore).incoming})
            ASSERT_TRUE(QDir().mkpath(f));
        put(user + "/report.txt", "the user's report\n");
        put(user + "/sub/deep.txt", "the user's deep file\n");
        oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    void TearDown() override
    {
        office::stopOfficeListener();
        for (const QString& pipe : pipes) {
            QFile::remove(pipe);
            QDir(pipe).removeRecursively();
        }
        if (oldTemp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTemp);
    }

    QString rootOf(Root r) const
    {
        switch (r) {
        case Root::Temp: return temp;
        case Root::Pipes: return "/tmp";
        case Root::Projects: return ProjectsFolder(prefs.Database);
        case Root::Incoming: return IncomingFolders::of(prefs.Datastore).incoming;
        case Root::Out: return out;
        case Root::Settings: return settingsFolder();
        case Root::Datastore: return prefs.Datastore;
        case Root::Database: return prefs.Database;
        }
        return {};
    }

    // Plants the user's own at every leftover's name (or at the names of
    // the program's registers); the paths planted.
    std::map<QString, std::map<QString, QString>> plant(Planted how, bool registers)
    {
        std::map<QString, std::map<QString, QString>> planted;
        for (const Kind& k : kKinds) {
            if (k.programsFolder != registers || (k.programsFolder && how == Planted::Folder)) continue;
            QString name = QString::fromLatin1(k.name);
            if (name.contains("%1")) name = name.arg(::getuid()).arg(::getpid());
            const QString path = QDir(rootOf(k.root)).filePath(name);
            if (k.root == Root::Pipes) pipes << path;
            // The program's own register, empty as yet, gives way to what
            // the user puts there.
            if (k.programsFolder) QDir(path).removeRecursively();
            switch (how) {
            case Planted::File: put(path, QByteArray("the user's own ") + k.what + "\n"); break;
            case Planted::Folder:
                EXPECT_TRUE(QDir().mkpath(path + "/sub"));
                put(path + "/report.txt", "the user's report\n");
                put(path + "/sub/deep.txt", "the user's deep file\n");
                break;
            case Planted::Link: {
                // A folder of the user's of its own, so that what goes
                // through one link shows at that link.
                const QString target = QString("%1/%2").arg(user).arg(planted.size());
                EXPECT_TRUE(QDir().mkpath(target + "/sub"));
                put(target + "/report.txt", "the user's report\n");
                put(target + "/sub/deep.txt", "the user's deep file\n");
                EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
                break;
            }
            }
            planted[path] = snapshot(path);
        }
        return planted;
    }

    // The program's own leftovers: what runs of it left when killed.
    void leaveProgramsOwn(bool office)
    {
        const QString datastore = prefs.Datastore, database = prefs.Database, outFolder = out;
        // A kept write, killed while its temporary is written.
        ASSERT_TRUE(test::killedInside([datastore] {
            const KeptFolder store = KeptFolder::at(datastore, false);
            const auto temp = KeptTemporary::make(store, "Incoming.journal", ".new", nullptr);
            if (temp) store.fill(temp->entry(), "half", nullptr);
            ::kill(::getpid(), SIGKILL);  // while it holds them
        }));
        // A page set saved and printed, killed with its pages written.
        ASSERT_TRUE(test::killedInside([outFolder] {
            documents::PageSetWriter set({outFolder + "/lab.docx", outFolder + "/lab1.docx"}, {});
            set.temporaryFor(0, nullptr);
            set.temporaryFor(1, nullptr);
            set.workFolder("tavo-labels-", nullptr);
            ::kill(::getpid(), SIGKILL);
        }));
        // A poll killed with a file fetched.
        ASSERT_TRUE(test::killedInside([datastore] {
            IncomingFetch fetch(IncomingFolders::of(datastore));
            fetch.reserve("Project_P9.xml");
            ::kill(::getpid(), SIGKILL);
        }));
        // A project creation killed while its database is filled.
        ASSERT_TRUE(test::killedInside([database] {
            db::Connection main;
            main.open(joinPath(database, "tavo_field.db"));
            TAVO_Project h;
            h.ProjectID = "P9";
            h.ProjectName = "Pit";
            h.Status = "Active";
            CreateProjectDatabase(main, database, h, [](db::Connection&) { ::kill(::getpid(), SIGKILL); });
        }));
        // A conversion that started the office program, killed.
        if (office)
            ASSERT_TRUE(test::killedInside([outFolder] {
                test::makeDocx(outFolder + "/killed.docx", {"killed"});
                office::convertToPdfs({outFolder + "/killed.docx"}, outFolder);
                ::kill(::getpid(), SIGKILL);  // the office program still running
            }));
    }

    // What the program's own runs left that is still there.
    QStringList programsOwnLeft(const std::map<QString, std::map<QString, QString>>& planted) const
    {
        QStringList left;
        const auto look = [&](const QString& folder, const QStringList& patterns) {
            for (const QString& n : QDir(folder).entryList(patterns, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                         QDir::NoDotAndDotDot)) {
                const QString p = QDir(folder).filePath(n);
                if (!planted.count(p)) left << p;
            }
        };
        look(temp, {"tavo-*"});
        look(ProjectsFolder(prefs.Database), {"*"});
        look(IncomingFolders::of(prefs.Datastore).incoming, {"*"});
        look(out, {".*"});
        look(prefs.Datastore, {".Incoming.journal.*"});
        return left;
    }

    // A start, then a conversion, which starts the office program afresh;
    // what the conversion told.
    office::RenderResult startAndConvert(bool office)
    {
        {
            test::RecordingPrompt prompt;
            AppContext ctx;
            ctx.LoadSettings();
            ctx.Start();
        }
        office::stopOfficeListener();
        if (!office) return {true, false, {}, {}};
        test::makeDocx(out + "/page.docx", {"page"});
        QTemporaryDir pdfs;
        const office::RenderResult r = office::convertToPdfs({out + "/page.docx"}, pdfs.path());
        office::stopOfficeListener();
        QFile::remove(out + "/page.docx");
        return r;
    }

    void expectKept(const std::map<QString, std::map<QString, QString>>& planted,
                    const std::map<QString, QString>& userFolder)
    {
        for (const auto& [path, before] : planted) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(snapshot(path), before);
        }
        EXPECT_EQ(snapshot(user), userFolder);
    }

    test::TempHome home;
    SPrefs prefs;
    QString temp, out, user;
    QStringList pipes;
    QByteArray oldTemp;
};

TEST_P(Leftovers, AUsersFileFolderOrLinkOfALeftoversNameIsKeptAndTheProgramsOwnGo)
{
    const Planted how = GetParam();
    SCOPED_TRACE(plantedName(how));
    const bool office = !office::officeProgram().isEmpty();
    leaveProgramsOwn(office && how == Planted::File);
    const auto planted = plant(how, false);
    const auto userFolder = snapshot(user);
    const office::RenderResult r = startAndConvert(office);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    expectKept(planted, userFolder);
    if (office) QFile::remove(out + "/killed.docx");
    EXPECT_EQ(programsOwnLeft(planted), QStringList());
}

// In the place of one of the program's own folders: nothing is read,
// written or removed through it.
// A folder in the place of a register is the program's own.
class LeftoverRegisters : public Leftovers {};

TEST_P(LeftoverRegisters, AUsersFileOrLinkInThePlaceOfARegisterIsKept)
{
    const Planted how = GetParam();
    const auto planted = plant(how, true);
    const auto userFolder = snapshot(user);
    // The conversion has no register of temporaries: it is refused, naming
    // what stands in the register's place.
    const office::RenderResult r = startAndConvert(!office::officeProgram().isEmpty());
    if (!r.ok) EXPECT_TRUE(r.error.contains(temporaryMarksFolder())) << r.error.toStdString();
    expectKept(planted, userFolder);
}

std::string plantedTestName(const ::testing::TestParamInfo<Planted>& info)
{
    return info.param == Planted::File ? "File" : info.param == Planted::Folder ? "Folder" : "Link";
}

INSTANTIATE_TEST_SUITE_P(Leftovers, Leftovers, ::testing::Values(Planted::File, Planted::Folder, Planted::Link),
                         plantedTestName);
INSTANTIATE_TEST_SUITE_P(Leftovers, LeftoverRegisters, ::testing::Values(Planted::File, Planted::Link),
                         plantedTestName);

}  // namespace
}  // namespace tavo
