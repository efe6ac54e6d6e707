// Every file and folder the program writes, renames or removes goes through
// platform/fs (KeptFolder, OwnMark, ensurePrivateFolder), which follows no
// link, syncs each rename with its folder and removes only what the program
// made. This check reads the sources and fails at each line outside
// platform/fs that writes, renames or removes a file by another road,
// unless the line is one of the few places listed below, each with why it
// may stay.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

// What writes, renames or removes a file or folder.
const std::vector<QRegularExpression>& roads()
{
    static const std::vector<QRegularExpression> list = [] {
        std::vector<QRegularExpression> r;
        for (const char* p : {
                 // Qt's file and folder calls that change what is on disk.
                 R"(QFile::(remove|rename|copy|link|moveToTrash)\s*\()",
                 R"(\b(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile)\b)",
                 R"(QIODevice::(WriteOnly|ReadWrite|Append|Truncate|NewOnly))",
                 R"(\.(remove|rename|copy|link)\(\s*\))",
                 R"(\.(removeRecursively|rmdir|rmpath|mkdir|mkpath|moveToTrash)\s*\()",
                 // The system's and the C library's, called by their global names.
                 R"(((?<![\w>])::|\bstd::)(rename|renameat2?|unlink|unlinkat|link|linkat|symlink|symlinkat|mkdir|mkdirat|rmdir|remove|creat|truncate|ftruncate|mkstemps?|mkdtemp|mkostemps?)\s*\()",
                 R"(\b(rename|unlink|mkstemp|mkdtemp)\s*\(\s*(QFile::encodeName|[a-zA-Z_]+\.(constData|data|c_str)))",
                 R"(::open(at)?\s*\(.*\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)",
                 R"(\bfopen\s*\(.*"[wa+])",
                 R"(\bstd::(o?fstream)\b)",
                 R"(\bsqlite3_open)",
                 R"(\bzip_open\s*\(.*ZIP_CREATE)",
             })
            r.emplace_back(QString::fromLatin1(p));
        return r;
    }();
    return list;
}

// A place allowed to stay: the file, a text its line holds (empty: every
// such line of the file), and why.
struct Allowed {
    const char* file;
    const char* line;
    const char* why;
};

const Allowed kAllowed[] = {
    {"src/platform/db/Db.cpp", "sqlite3_open_v2",
     "SQLite makes, writes and syncs its database files and their journals itself."},
    {"src/platform/db/Db.cpp", "O_WRONLY | O_CREAT | O_EXCL",
     "a new database file is made empty and private (never over an existing one) before SQLite opens it."},
    {"src/app/CryptoStream.cpp", "O_RDWR | O_NOFOLLOW",
     "the remembered login's cipher stream writes into the file that platform/fs made for it (never a link)."},
    {"src/app/SingleInstance.cpp", "QLockFile",
     "the settings folder's lock is Qt's lock file, whose protocol (its own temporary, the stale lock taken "
     "over) is Qt's."},
    {"src/app/SingleInstance.h", "QLockFile", "the settings folder's lock, as above."},
    {"src/app/SingleInstance.cpp", "::ftruncate(fd, 0)",
     "the data folder's lock file, opened through platform/fs, is rewritten with its holder."},
    {"src/app/forms/StartupTrace.cpp", "QIODevice::WriteOnly | QIODevice::Append",
     "the start's time trace, written only when TAVO_STARTUP_TRACE names a file (for the start benchmark)."},
    {"src/platform/office/OfficeRender.cpp", "",
     "the office program that renders and prints pages runs with a profile, a pipe and an output folder of "
     "its own in the system's temporary folder, made and removed around that program."},
    {"src/workspace/ProjectFiles.cpp", "",
     "a project database is made, set aside and removed with SQLite's companions by its own protocol of names "
     "(a new file under a hidden name, a second name, then the old name dropped), which the start finishes "
     "after a kill."},
};

struct Found {
    QString file;
    int line = 0;
    QString text;
};

QString codeOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith("//") || t.startsWith("#include") || t.startsWith('*') || t.startsWith("/*")) return {};
    const qsizetype comment = line.indexOf("//");
    return comment < 0 ? line : line.left(comment);
}

bool allowed(const Found& f, std::vector<int>& used)
{
    for (size_t i = 0; i < std::size(kAllowed); ++i) {
        const Allowed& a = kAllowed[i];
        if (f.file != QLatin1String(a.file)) continue;
        if (*a.line && !f.text.contains(QLatin1String(a.line))) continue;
        ++used[i];
        return true;
    }
    return false;
}

TEST(FileDoor, NoCodeOutsidePlatformFsWritesRenamesOrRemovesAFileExceptTheListedPlaces)
{
    const QString root = QStringLiteral(TAVO_SOURCE_DIR);
    std::vector<Found> bypass;
    std::vector<int> used(std::size(kAllowed), 0);
    int files = 0;
    QDirIterator it(root + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith("src/platform/fs/")) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        ++files;
        int number = 0;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(raw);
            const QString code = codeOf(line);
            if (code.isEmpty()) continue;
            for (const QRegularExpression& road : roads()) {
                if (!road.match(code).hasMatch()) continue;
                Found f{relative, number, line.trimmed()};
                if (!allowed(f, used)) bypass.push_back(f);
                break;
            }
        }
    }
    EXPECT_GT(files, 100);  // the sources were found
    QString report;
    for (const Found& f : bypass)
        report += QString("%1:%2: %3\n").arg(f.file).arg(f.line).arg(f.text);
    EXPECT_TRUE(bypass.empty())
        << "These lines write, rename or remove a file outside platform/fs. Use KeptFolder or OwnMark "
           "(platform/fs/KeptFiles.h) or ensurePrivateFolder (platform/fs/Paths.h); a place that must stay goes "
           "into kAllowed of this test with why:\n"
        << report.toStdString();
    // A listed place that no line needs any more is taken off the list.
    for (size_t i = 0; i < std::size(kAllowed); ++i)
        EXPECT_GT(used[i], 0) << "No line needs the allowed place " << kAllowed[i].file << " \""
                              << kAllowed[i].line << "\" any more: take it off the list.";
}

// The check finds each kind of road it is there for.
TEST(FileDoor, EachKindOfRoadIsFound)
{
    for (const char* line : {
             "    QFile::remove(path);",
             "    if (!QFile::copy(from, to)) return;",
             "    QSaveFile f(m_path);",
             "    QTemporaryDir work(QDir::tempPath() + \"/x-XXXXXX\");",
             "    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;",
             "    if (f.remove()) ++n;",
             "    QDir(p).removeRecursively();",
             "    QDir().mkpath(folder);",
             "    ::rename(a.constData(), b.constData());",
             "    std::rename(QFile::encodeName(a).constData(), b);",
             "    ::unlink(name.constData());",
             "    ::link(a, b);",
             "    int fd = ::mkstemp(name.data());",
             "    const int fd = ::open(p, O_WRONLY | O_CREAT, 0600);",
             "    const int fd = ::openat(dir, n, O_RDWR);",
             "    std::FILE* f = std::fopen(p, \"wb\");",
             "    std::ofstream out(p);",
         }) {
        bool found = false;
        for (const QRegularExpression& road : roads()) found = found || road.match(codeOf(line)).hasMatch();
        EXPECT_TRUE(found) << line;
    }
    for (const char* line : {
             "bool TaskListEdit::remove(int type, const QString& id)",
             "    Pop3Result Pop3Session::remove(int number)",
             "    const int fd = ::open(p, O_RDONLY | O_CLOEXEC);",
             "    // QFile::remove(path) is never called here",
             "    folder.remove(*entry);",
             "    std::FILE* in = std::fopen(p, \"rb\");",
         }) {
        bool found = false;
        for (const QRegularExpression& road : roads()) found = found || road.match(codeOf(line)).hasMatch();
        EXPECT_FALSE(found) << line;
    }
}

}  // namespace
