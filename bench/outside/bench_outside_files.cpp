// Peak memory of outside files that are huge but cheap to make: a list file
// and a schedule file whose first root holds, after its tables, a padding
// element of "<a/>" repeated to the size asked for. Both are streamed, never
// held whole, so the peak stays small whatever their size (the schedule
// file's checks are measured; its tables are written by the same streamed
// table import as the list file's). Each import runs in a fresh process of
// its own, whose peak resident size (getrusage ru_maxrss) is printed with the
// answer. On the 250 MB files: some 7 MB each (read whole, the list file
// took 11.3 GB). With the tests built, two forms follow: a workbook whose one
// shared text holds CompanyName 40,000 times, used by 4,000 cells (filled
// whole it took 4.3 GB), and a label form of 1.5 million "Sample1" runs
// (1.7 GB); both are refused, the workbook at its 128 MB of filled text
// (some 420 MB and 27 s: the text twice, as the cells' texts and the sheet's),
// the label form before its text is indexed (some 160 MB: the package and
// its copy).
//
//   bench_outside_files [megabytes]      default 250

#include "app/ScheduleImport.h"
#include "data/Schedule.h"
#include "data/WriteGate.h"
#include "documents/ChainOfCustody.h"
#include "documents/LabelDocument.h"
#include "exchange/ListImport.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"
#include "platform/db/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#if TAVO_BENCH_FORMS
#include "support/OfficeFixtures.h"
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace tavo;

namespace {

long peakKB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Writes head, then "<a/>" up to about megabytes, then tail.
bool writePadded(const QString& path, const std::string& head, const std::string& tail, long megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(head.data(), qint64(head.size()));
    std::string chunk;
    for (int i = 0; i < 262144; ++i) chunk += "<a/>";  // 1 MB
    for (long m = 0; m < megabytes; ++m) f.write(chunk.data(), qint64(chunk.size()));
    f.write(tail.data(), qint64(tail.size()));
    return f.error() == QFile::NoError;
}

// Runs work in a child and prints its peak, time and answer.
void measure(const char* what, const std::function<QString()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        QElapsedTimer timer;
        timer.start();
        const QString answer = work();
        std::printf("%-14s peak %7ld KB  %6.1f s  %s\n", what, peakKB(), timer.elapsed() / 1000.0,
                    answer.left(160).toUtf8().constData());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 250;
    QTemporaryDir dir;
    const QString mainPath = dir.filePath("tavo_field.db");
    db::createDatabase(mainPath, db::SchemaKind::Main);

    const QString lists = dir.filePath("lists.xml");
    const std::string table = "<table name=\"LKP_Color\"><entry><column name=\"ColorID\">1</column>"
                              "<column name=\"Color\">Ochre</column></entry></table>";
    if (!writePadded(lists, "<?xml version=\"1.0\"?>\n<tavo_lists><tables>" + table + "</tables><padding>",
                     "</padding></tavo_lists>\n", megabytes))
        return 1;
    std::printf("%ld MB of <a/> in each file\n", megabytes);
    measure("list file", [&] {
        db::Connection c;
        c.open(mainPath);
        TAVOLists l(c);
        l.LoadAll();
        const ExchangeResult r = importListFile(c, l, lists, true);
        return r ? QString("imported") : "refused: " + r.text;
    });
    QFile::remove(lists);

    const QString schedule = dir.filePath("schedule.xml");
    if (!writePadded(schedule,
                     "<?xml version=\"1.0\"?>\n<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry>"
                     "<column name=\"ScheduleID\">12</column></entry></table></tables><padding>",
                     "</padding></schedule>\n", megabytes))
        return 1;
    measure("schedule file", [&] {
        db::Connection c;
        c.open(mainPath);
        Schedule s(c);
        QString error;
        const ScheduleImportResult r = importScheduleFile(
            c, s, schedule, {1, 0}, [](const WriteAdmission&, QString*, bool*) { return true; }, &error);  // the checks alone
        return r == ScheduleImportResult::Imported ? QString("imported") : "refused: " + error;
    });
    QFile::remove(schedule);

#if TAVO_BENCH_FORMS
    // The forms are made by a process of their own, so that each measured
    // peak is a filling alone.
    const QString workbook = dir.filePath("coc.xlsx"), labels = dir.filePath("labels.docx");
    if (const pid_t maker = fork(); maker == 0) {
        QString repeated;
        for (int i = 0; i < 40000; ++i) repeated += "CompanyName ";
        test::makeXlsx(workbook, QStringList(4000, repeated));
        QString runs = "Sample1";
        for (int i = 1; i < 1500000; ++i) runs += "| Sample1";
        test::makeDocx(labels, {runs});
        _exit(0);
    } else {
        int status = 0;
        waitpid(maker, &status, 0);
    }
    measure("workbook", [&] {
        documents::CocValues v;
        v.companyName = "Acme Field Services";
        documents::PageOutput out;
        out.saveToFile = true;
        out.saveFile = dir.filePath("filled.xlsx");
        const documents::RunResult r = documents::createCocPages(workbook, v, documents::CocOptions{}, {"S1"}, out);
        return r.ok ? QString("filled") : "refused: " + r.error;
    });
    measure("label form", [&] {
        documents::PageOutput out;
        out.saveToFile = true;
        out.saveFile = dir.filePath("filled.docx");
        const documents::RunResult r =
            documents::createLabelPages(labels, documents::LabelValues{}, documents::LabelOptions{}, {"A"}, out);
        return r.ok ? QString("filled") : "refused: " + r.error;
    });
#endif
    return 0;
}
