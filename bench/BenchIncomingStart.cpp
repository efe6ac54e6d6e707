// What a start does with the polls' folders before the first poll (the
// earlier record of imports, what a killed poll left in Incoming), on a data store whose Failed folder holds 500 MB of
// refused files kept over the years, against one whose Failed is empty. The
// files in Failed are nothing a start needs: the two should take the same
// time. Cold: the files of Failed are dropped from the page cache before
// each start, as after a reboot.
//
// BM_StartWithFailed/<MB in Failed>/<cold>

#include "exchange/IncomingPolls.h"
#include "exchange/ReceivedFiles.h"
#include "platform/db/Db.h"
#include "platform/db/Schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace tavo;

namespace {

constexpr qint64 kFileBytes = qint64(5) << 20;  // a refused project file of 5 MB

// A data store and main database whose Failed holds mb megabytes.
struct StartFixture {
    QTemporaryDir dir;
    QString datastore;
    QString mainPath;
    QStringList failedFiles;

    explicit StartFixture(int mb)
    {
        datastore = dir.filePath("Datastore");
        mainPath = dir.filePath("tavo_field.db");
        db::createDatabase(mainPath, db::SchemaKind::Main);
        const IncomingFolders folders = IncomingFolders::of(datastore);
        if (!QDir().mkpath(folders.incoming) || !QDir().mkpath(folders.failed))
            throw std::runtime_error("cannot make the data store");
        QByteArray chunk(1 << 20, 'x');
        for (qint64 made = 0, n = 0; made < qint64(mb) << 20; made += kFileBytes, ++n) {
            const QString path = QString("%1/Ab%2Cd-1_Project_P%2.xml").arg(folders.failed).arg(n, 4, 10, QChar('0'));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write Failed");
            for (qint64 w = 0; w < kFileBytes; w += chunk.size()) {
                chunk[0] = char('a' + (n + w) % 26);  // each file its own content
                f.write(chunk);
            }
            failedFiles << path;
        }
    }

    static StartFixture& of(int mb)
    {
        static std::map<int, std::unique_ptr<StartFixture>> made;
        auto& f = made[mb];
        if (!f) f = std::make_unique<StartFixture>(mb);
        return *f;
    }

    // Out of the page cache, as after a reboot.
    void dropCache() const
    {
        for (const QString& path : failedFiles) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
};

void BM_StartWithFailed(benchmark::State& state)
{
    StartFixture& f = StartFixture::of(int(state.range(0)));
    const bool cold = state.range(1) != 0;
    db::Connection main;
    main.open(f.mainPath);
    const IncomingFolders folders = IncomingFolders::of(f.datastore);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            f.dropCache();
            state.ResumeTiming();
        }
        prepareIncomingAtStart(main, folders);
    }
    state.counters["failed_MB"] = double(state.range(0));
}
BENCHMARK(BM_StartWithFailed)
    ->ArgsProduct({{0, 500}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
