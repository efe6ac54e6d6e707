// The platform layers know nothing of the program, the core library knows no
// widgets, and the editors, the workspace and the exchange know the main window
// only as its MainShell (the exchange as its ExchangeShell): a source that
// breaks any of these rules fails here.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// "file:line: text" for every line of a source under folder matching pattern.
QStringList offendingLines(const QString& folder, const QRegularExpression& pattern,
                           bool (*skip)(const QString& path) = nullptr)
{
    QStringList out;
    QDirIterator it(folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (skip && skip(path)) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out << path + ": unreadable";
            continue;
        }
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(f.readLine()).trimmed();
            if (pattern.match(text).hasMatch()) out << QString("%1:%2: %3").arg(path).arg(line).arg(text);
        }
    }
    return out;
}

const QString kSource = QStringLiteral(TAVO_SOURCE_DIR) + "/src";

TEST(Layers, PlatformIncludesNothingOfTheProgram)
{
    const QRegularExpression program(
        R"(^#\s*include\s*"(app|lists|data|exchange|documents|editors|workspace)/)");
    ASSERT_TRUE(QDir(kSource + "/platform").exists());
    EXPECT_EQ(offendingLines(kSource + "/platform", program), QStringList());
}

TEST(Layers, CoreIncludesNoWidgets)
{
    const QRegularExpression widgets(R"(^#\s*include\s*<(QtWidgets/|Q(Widget|Dialog|MainWindow|MessageBox|Application|TableView|TableWidget|Action|LineEdit|Label)\b))");
    // The widget side: forms folders and the platform's gui folder.
    auto gui = [](const QString& path) {
        return path.contains("/forms/") || path.contains("/platform/gui/") || path.endsWith("/main.cpp");
    };
    EXPECT_EQ(offendingLines(kSource, widgets, gui), QStringList());
}

TEST(Layers, EditorsWorkspaceAndExchangeKnowNoMainWindow)
{
    // The command units and windows are handed a MainShell (the exchange's an
    // ExchangeShell); the main window's own header would close the circle
    // between it and them again.
    const QRegularExpression mainForm(R"(^#\s*include\s*"app/forms/MainForm\.h")");
    for (const char* folder : {"/editors", "/workspace", "/exchange"}) {
        ASSERT_TRUE(QDir(kSource + folder).exists()) << folder;
        EXPECT_EQ(offendingLines(kSource + folder, mainForm), QStringList());
    }
}

}  // namespace
