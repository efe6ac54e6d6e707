// The help pages and their context numbers.

#include "app/HelpTopics.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace tavo;

namespace {

TEST(HelpTopics, EveryContextNumberHasItsOwnPageInTheHelpFolder)
{
    const QString folder = QString(TAVO_SOURCE_DIR) + "/help";
    ASSERT_TRUE(QFileInfo(folder + "/index.html").isFile());
    QSet<int> numbers;
    QSet<QString> pages;
    for (const HelpTopic& t : helpTopics()) {
        numbers.insert(t.ContextNumber);
        pages.insert(t.Page);
        QFile f(folder + "/" + t.Page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << t.Page;
        const QByteArray html = f.readAll();
        EXPECT_TRUE(html.contains("<h1>")) << t.Page;
        EXPECT_TRUE(html.contains("href=\"index.html\"")) << t.Page;
        EXPECT_EQ(helpPageFor(t.ContextNumber), t.Page);
    }
    EXPECT_EQ(numbers.size(), int(helpTopics().size()));
    EXPECT_EQ(pages.size(), int(helpTopics().size()));
    for (int n : {80, 83, 87, 124, 125, 7559, 7560}) EXPECT_TRUE(numbers.contains(n)) << n;
    EXPECT_EQ(helpPageFor(0), "index.html");
    EXPECT_EQ(helpPageFor(-5), "index.html");
}

// Every help context number the program can open, read from its sources: the
// numbers written in a showHelpTopic(...) call, the named help constants
// ("constexpr int HelpContext = 7526;", "kFilterHelp = 126") and the numbers the
// record pickers are built with. A call whose argument names something that is
// none of these fails the test, so a new window cannot open a topic unseen.
struct OpenedTopics {
    QSet<int> numbers;
    QStringList unresolved;
};

OpenedTopics helpContextsOpenedBySources()
{
    static const QRegularExpression call(R"(showHelpTopic\(([^;]*)\);)");
    static const QRegularExpression constant(R"(constexpr\s+int\s+(\w*[Hh]elp\w*)\s*=\s*(\d+)\s*;)");
    static const QRegularExpression picker(R"(TRecordPickerFrame\(\s*ctx\s*,\s*"[^"]*"\s*,\s*(\d+)\s*,)");
    static const QRegularExpression number(R"(\b(\d+)\b)");
    static const QRegularExpression name(R"(\b([A-Za-z_]\w*)\b)");

    QSet<QString> constants;
    QStringList arguments;
    OpenedTopics out;
    QDirIterator it(QString(TAVO_SOURCE_DIR) + "/src", {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = constant.globalMatch(text); m.hasNext();) {
            const auto c = m.next();
            constants.insert(c.captured(1));
            out.numbers.insert(c.captured(2).toInt());
        }
        for (auto m = picker.globalMatch(text); m.hasNext();) out.numbers.insert(m.next().captured(1).toInt());
        if (it.fileName() == "Help.cpp" || it.fileName() == "Help.h") continue;  // the definition
        for (auto m = call.globalMatch(text); m.hasNext();) arguments << m.next().captured(1);
    }
    // Names a call may use besides the constants: the picker's stored number.
    constants.insert("m_helpContext");
    for (const QString& a : arguments) {
        bool literal = false;
        for (auto m = number.globalMatch(a); m.hasNext(); literal = true)
            out.numbers.insert(m.next().captured(1).toInt());
        if (literal) continue;  // a number, or a choice between numbers
        for (auto m = name.globalMatch(a); m.hasNext();)
            if (!constants.contains(m.next().captured(1))) out.unresolved << a;
    }
    return out;
}

TEST(HelpTopics, EveryTopicTheProgramOpensHasItsOwnPage)
{
    const OpenedTopics opened = helpContextsOpenedBySources();
    EXPECT_TRUE(opened.unresolved.isEmpty()) << opened.unresolved.join(" | ").toStdString();
    // The scan itself must keep finding the topics of the editors and pickers.
    for (int n : {80, 93, 100, 123, 126, 3010, 7412, 7415, 7519, 7526, 7527, 7528, 7530})
        EXPECT_TRUE(opened.numbers.contains(n)) << n;
    const QString folder = QString(TAVO_SOURCE_DIR) + "/help";
    for (int n : opened.numbers) {
        const QString page = helpPageFor(n);
        EXPECT_NE(page, QString(kHelpContentsPage)) << "no help page for context " << n;
        EXPECT_TRUE(QFileInfo(folder + "/" + page).isFile()) << page.toStdString();
    }
}

// The two analysis dialogs say where they open: the add-analysis dialog
// (123) only from Add beside the station editor's list of requested
// analyses, the lab analysis form (7528) from Add and Open on the sample
// editor's Lab Analyses tab; each page points to the other.
TEST(HelpTopics, TheAnalysisPagesNameTheButtonsThatOpenThem)
{
    const auto page = [](int context) {
        QFile f(QString(TAVO_SOURCE_DIR) + "/help/" + helpPageFor(context));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << context;
        return QString::fromUtf8(f.readAll()).simplified();
    };
    const QString add = page(123), lab = page(7528);
    EXPECT_TRUE(add.contains("beside the <b>Lab Analyses</b> list on the Sampling Defaults tab of the <a "
                             "href=\"station-editor.html\">station editor</a>"));
    EXPECT_TRUE(add.contains("it opens the <a href=\"lab-analysis.html\">Lab Analysis</a> form, not this dialog"));
    EXPECT_TRUE(lab.contains("It opens from the Lab Analyses tab of the <a href=\"sample-editor.html\">sample "
                             "editor</a>: <b>Add</b> orders a new analysis; <b>Open</b>"));
    EXPECT_TRUE(lab.contains("href=\"add-lab-analysis.html\""));
}

TEST(HelpTopics, TheContentsPageLinksEveryPage)
{
    QFile f(QString(TAVO_SOURCE_DIR) + "/help/index.html");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    for (const HelpTopic& t : helpTopics())
        EXPECT_TRUE(html.contains("href=\"" + QByteArray(t.Page) + "\"")) << t.Page;
}

TEST(HelpTopics, TheSourceTreeIsFoundWhenNothingIsInstalled)
{
    const QStringList candidates = helpFolderCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.last(), QString(TAVO_SOURCE_DIR) + "/help");
    EXPECT_FALSE(findHelpFolder().isEmpty());
}

}  // namespace
