// The marks of the program's own work: a mark names a file before the file
// has a name, is written whole as a new file put in place of the old one,
// and goes only once all it names is gone; a start that cannot reach what a
// mark names keeps the mark for a later start. A replace keeps the mode of
// the file it replaces.

#include "documents/PageSet.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {
namespace {

QStringList hidden(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

int marks() { return QDir(temporaryMarksFolder()).entryList({"*.mark"}, QDir::Files).size(); }

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class KeptMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages = home.file("stick/pages");
        ASSERT_TRUE(QDir().mkpath(pages));
    }
    // A page set killed with its two pages' temporaries written beside
    // pages/lab.docx.
    void killedPageSet()
    {
        const QString folder = pages;
        ASSERT_TRUE(test::killedInside([folder] {
            documents::PageSetWriter set({folder + "/lab.docx", folder + "/lab1.docx"}, {});
            set.temporaryFor(0, nullptr);
            set.temporaryFor(1, nullptr);
            ::kill(::getpid(), SIGKILL);  // while the set holds them
        }));
        ASSERT_EQ(hidden(pages).size(), 2);
        ASSERT_EQ(marks(), 1);
    }
    int sweep() { return removeMarkedLeftovers(temporaryMarks(false)); }

    test::TempHome home;
    QString pages;
};

// What a mark names in a folder that cannot be reached at a start (a stick
// unplugged, a folder made immutable) stays named until a start reaches it.
TEST_F(KeptMarks, WhatAStartCannotReachKeepsItsMarkUntilAStartDoes)
{
    const struct {
        const char* what;
        std::function<std::function<void()>(const QString& folder)> hinder;  // returns the undoing
    } cases[] = {
        {"the folder is gone (a stick unplugged)",
         [](const QString& folder) -> std::function<void()> {
             EXPECT_TRUE(QDir().rename(folder, folder + ".away"));
             return [folder] { EXPECT_TRUE(QDir().rename(folder + ".away", folder)); };
         }},
        {"the folder is unwritable",
         [](const QString& folder) -> std::function<void()> {
             auto closed = std::make_shared<test::Unwritable>(folder);
             EXPECT_TRUE(closed->made());
             return [closed] { closed->release(); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        killedPageSet();
        const auto undo = c.hinder(pages);
        EXPECT_EQ(sweep(), 0);
        EXPECT_EQ(marks(), 1) << "the mark went with its pages still there";
        undo();
        EXPECT_EQ(hidden(pages).size(), 2);
        EXPECT_EQ(sweep(), 2);
        EXPECT_EQ(hidden(pages), QStringList());
        EXPECT_EQ(marks(), 0);
    }

    // A file that the settling cannot take (a fetched file whose removal
    // failed) keeps its mark; once taken, the mark goes.
    killedPageSet();
    EXPECT_EQ(handleMarkedLeftovers(temporaryMarks(false), [](const KeptFolder&, const KeptEntry&) { return false; }),
              0);
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(handleMarkedLeftovers(temporaryMarks(false),
                                    [](const KeptFolder& f, const KeptEntry& e) { return f.remove(e); }),
              2);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(hidden(pages), QStringList());
}

// A kill while a mark is written again (the system stops the write for the
// file's size) leaves the mark as it was before, whole: what it named is
// removed at the next start.
TEST_F(KeptMarks, AKillWhileAMarkIsWrittenLeavesTheWholeMarkBeforeIt)
{
    const QString folder = pages;
    ASSERT_TRUE(test::killedInside([folder] {
        const KeptFolder into = KeptFolder::at(folder, false);
        const auto mark = OwnMark::make(temporaryMarks(true), nullptr);
        into.create(".first.", QString(), nullptr, mark.get());
        // The next mark is longer than a file may now grow.
        const struct rlimit limit{120, 120};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        into.create(".second.", QString(), nullptr, mark.get());
        ::kill(::getpid(), SIGKILL);
    }));
    ASSERT_EQ(marks(), 1);
    EXPECT_EQ(sweep(), 1);
    EXPECT_EQ(hidden(pages), QStringList());
    EXPECT_EQ(marks(), 0);
}

// A file is named in its mark before it has a name: a kill at that moment
// leaves nothing unmarked behind.
TEST_F(KeptMarks, AFileIsNamedInItsMarkBeforeItHasAName)
{
    const KeptFolder folder = KeptFolder::at(pages, false);
    bool unnamed = false;
    const auto made = folder.createNamed("report.xml", nullptr, nullptr, [&](const QString& path, const FileIdentity&) {
        unnamed = !QFileInfo::exists(path);
        return true;
    });
    ASSERT_TRUE(made);
    EXPECT_TRUE(unnamed) << "the file had its name before it was told";
    EXPECT_TRUE(folder.remove(*made));

    const QString where = pages;
    ASSERT_TRUE(test::killedInside([where] {
        KeptFolder::at(where, false).createNamed("report.xml", nullptr, nullptr, [](const QString&, const FileIdentity&) {
            ::kill(::getpid(), SIGKILL);
            return true;
        });
    }));
    EXPECT_EQ(hidden(pages), QStringList());
    EXPECT_FALSE(QFileInfo::exists(pages + "/report.xml"));

    // A mark made for a temporary names it with its identity.
    auto mark = OwnMark::make(temporaryMarks(true), nullptr);
    ASSERT_TRUE(mark);
    const auto temp = folder.create(".page.", QString(), nullptr, mark.get());
    ASSERT_TRUE(temp);
    ASSERT_EQ(mark->items().size(), 1u);
    EXPECT_EQ(mark->items().front().path, folder.filePath(temp->name));
    EXPECT_EQ(mark->items().front().identity, temp->identity);
    EXPECT_TRUE(folder.remove(*temp));
    mark.reset();
    EXPECT_EQ(marks(), 0);
}

// A file put in place of another keeps that file's mode where its work
// says so; otherwise it stays private.
TEST_F(KeptMarks, AReplaceKeepsTheModeOfTheFileItReplaces)
{
    const KeptFolder folder = KeptFolder::at(pages, false);
    ::umask(022);
    const struct {
        const char* what;
        KeptFolder::Mode mode;
        mode_t before;  // 0: no file there
        mode_t after;
    } cases[] = {
        {"a document over the user's 0644", KeptFolder::Mode::OfReplaced, 0644, 0644},
        {"a document over the user's 0640", KeptFolder::Mode::OfReplaced, 0640, 0640},
        {"a new document", KeptFolder::Mode::OfReplaced, 0, 0600},
        {"a new saved file of the usual mode", KeptFolder::Mode::OfReplacedOrUsual, 0, 0644},
        {"a private file over a 0644 one", KeptFolder::Mode::Private, 0644, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = folder.filePath("doc.docx");
        QFile::remove(target);
        if (c.before) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
            f.close();
            ::chmod(QFile::encodeName(target).constData(), c.before);
        }
        QString why;
        auto temp = KeptTemporary::make(folder, "doc.docx", QString(), &why);
        ASSERT_TRUE(temp) << why.toStdString();
        ASSERT_TRUE(temp->fill("new", &why)) << why.toStdString();
        ASSERT_TRUE(temp->place("doc.docx", &why, c.mode)) << why.toStdString();
        EXPECT_EQ(modeOf(target), c.after);
    }

    // A page set saved over a set of the user's: each page keeps the mode
    // of the page it replaces; a new page is private.
    const QString lab = folder.filePath("lab.docx"), lab1 = folder.filePath("lab1.docx");
    for (const QString& page : {lab, lab1}) QFile::remove(page);
    {
        QFile f(lab);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's labels");
    }
    ::chmod(QFile::encodeName(lab).constData(), 0644);
    documents::PageSetWriter set({lab, lab1}, {});
    QString why;
    ASSERT_TRUE(set.writePage(0, "page 1", &why)) << why.toStdString();
    ASSERT_TRUE(set.writePage(1, "page 2", &why)) << why.toStdString();
    ASSERT_TRUE(set.commit(&why)) << why.toStdString();
    EXPECT_EQ(modeOf(lab), mode_t(0644));
    EXPECT_EQ(modeOf(lab1), mode_t(0600));
}

}  // namespace
}  // namespace tavo
