// The help pages and their context numbers.

#include "app/HelpTopics.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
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

TEST(HelpTopics, TheSourceTreeIsFoundWhenNothingIsInstalled)
{
    const QStringList candidates = helpFolderCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.last(), QString(TAVO_SOURCE_DIR) + "/help");
    EXPECT_FALSE(findHelpFolder().isEmpty());
}

}  // namespace
