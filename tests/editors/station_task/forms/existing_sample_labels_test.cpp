// The labels and the chain of custody that the task and station editors make
// for the samples they list already: saved from the two dialogs as a user
// saves them, then read back side by side from the document, its QR codes
// and the workbook's cells.

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Task.h"
#include "documents/DocumentDates.h"
#include "documents/LabelDocument.h"
#include "documents/People.h"
#include "documents/ShippedTemplates.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/TaskForm.h"
#include "platform/office/WordDocument.h"
#include "platform/office/Workbook.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "support/OfficeFixtures.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <optional>
#include <type_traits>


using namespace tavo;

namespace {

SAMPLESPACE::STaskParameter metals() { return {.Parameter = "Metals", .Sequence = "1", .Preservative = "HNO3"}; }

SAMPLESPACE::SLabResultID request(const char* parameter, const char* sequence, const char* analysis = "0")
{
    SAMPLESPACE::SLabResultID r;
    r.LabSampleID = analysis;
    r.Parameters = parameter;
    r.Sequence = sequence;
    return r;
}

// What one sample should read on its labels, its QR codes and its row of the
// chain of custody.
struct Expected {
    QString sample, media, date, time;
    QStringList people;
    // "sequence|analysis|preservative", one per label; the analyses are
    // those marked on the row.
    QStringList analyses;
};

// A groundwater station and task asking for metals (preserved with HNO3),
// due on 16 December at 9:00 with Kim Lee, whose three samples are of other
// media: a surface-water sample collected on 15 December at 10:30 by Zoë
// Straße-Öztürk that requests anions, a soil sample collected the same day at
// 14:05 by Ana Ruiz and Bo Ray, Jr. that requests metals and VOCs (whose
// analysis was made, preserved with HCl), and a rock sample named GW-1
// without a date or people that requests nothing.
class ExistingSampleLabelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ctx.Prefs.Database = dir.path();
        ctx.Prefs.Datastore = dir.path();
        ctx.Prefs.CompanyName = QString::fromUtf8("Hydro & Söhne Łódź €");
        ctx.Prefs.DefaultLabelSize = "A4";
        ctx.Prefs.DefaultLabelForm = "8 Labels";
        ctx.Prefs.DefaultLabName = "Generic";
        ctx.Prefs.DefaultCOC = "Generic COC";
        QString err;
        ASSERT_TRUE(documents::installShippedTemplates(dir.path(), nullptr, &err)) << err.toStdString();
        prepareMapLayers(dir.path());
        test::openTestProject(ctx, dir);

        addSample("4_1", surfaceSample, "Surface water", toDayNumber(QDate(2026, 12, 15), QTime(10, 30)),
                  {request("Anions", "2")}, {{7, QString::fromUtf8("Zoë"), QString::fromUtf8("Straße-Öztürk")}});
        addSample("4_2", "Acker B-1", "Soil", toDayNumber(QDate(2026, 12, 15), QTime(14, 5)),
                  {request("Metals", "3"), request("VOCs", "4", "-4_1")}, {{8, "Ana", "Ruiz"}, {9, "Bo", "Ray, Jr."}});
        TLabData voc;
        voc.LabSampleID = "-4_1";
        voc.ProjectID = "P-1";
        voc.USID = "4_2";
        voc.SampleNumber = "Acker B-1";
        voc.Parameters = "VOCs";
        voc.Sequence = "4";
        voc.Preservative = "HCl";
        ASSERT_TRUE(test::save(*ctx.ActiveProject->GetLabResultList().AddLabResult(voc)));
        addSample("4_3", "GW-1", "Rock", 0, {}, {});
        SAMPLESPACE::TStationData st;
        st.StationID = "4_10";
        st.Name = "Brunnen Nord";
        st.MediaType = "Groundwater";
        st.Parameters = {metals()};
        st.USIDs = {"4_1", "4_2", "4_3"};
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(st)));

        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = QString::fromUtf8("Wöchentliche Beprobung");
        t.Status = "Open";
        t.MediaType = "Groundwater";
        t.StartDate = toDayNumber(QDate(2026, 12, 16), QTime(9, 0));
        t.Stations = {{0, "4_10", "Brunnen Nord", 1, 2, "Groundwater", 0}};
        Task task(ctx.Database, t);
        ASSERT_TRUE(test::save(task));
        // The analyses and people arrive with the schedule import.
        ctx.Database.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter, Sequence, Preservative) "
                             "VALUES (5, 'Metals', '1', 'HNO3')");
        ctx.Database.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName, LastName) "
                             "VALUES (5, 9, 'Kim', 'Lee')");
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
        // Read back as the program reads a project: list rows only.
        ctx.ActiveProject->GetSampleList().Reset();
        ASSERT_TRUE(ctx.ActiveProject->GetSampleList().Load());
    }

    void addSample(const QString& usid, const QString& number, const QString& media, double collected,
                   std::vector<SAMPLESPACE::SLabResultID> requests, std::vector<SAMPLESPACE::SPersonnel> people)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.MediaType = media;
        s.SampleDate = collected;
        s.Collected = collected > 0;
        s.LabResultIDs = std::move(requests);
        s.Description.Personnel = std::move(people);
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Samples.AddSample(s)));
    }

    // Saves a document from the dialog of type Dialog that opens while run()
    // runs: new samples named GW-2, GW-3, ... past the project's GW-1 (the
    // question that tells so answered Yes), existing samples included or
    // not; labels with QR codes.
    template <class Dialog>
    QString save(const QString& name, bool includeExisting, const std::function<void()>& run,
                 std::optional<QDate> pick = std::nullopt)
    {
        const QString file = dir.filePath(name);
        prompt.fileNames.push_back(file);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d) return;
            shown = true;
            if constexpr (std::is_same_v<Dialog, TTAVOLabelForm>) d->BarcodeCheckbox->setChecked(true);
            d->IncludeSamplesCheckbox->setChecked(includeExisting);
            d->SamplePrefixEdit->setText("GW-");
            if (pick) d->DateEdit->setDate(*pick);
            d->SaveCheckbox->setChecked(true);
            // The new names move past the project's GW-1: Yes to the names.
            prompt.answers.push_front(true);
            d->SaveBtn->click();
            if (d->isVisible()) d->reject();
        });
        run();
        EXPECT_TRUE(shown);
        return file;
    }

    // What each label shows, "sample|medium|date|sequence|analysis|preservative",
    // in the order of the places, read from the document's text.
    static QStringList labelTexts(const QString& file)
    {
        office::WordDocument d;
        d.load(file);
        // A label reads: sample; company; project; "Seq: " sequence, analysis;
        // "Pres: " preservative; medium, date.
        const QRegularExpression label(
            "([^\\n]+)\\n[^\\n]*\\n[^\\n]*\\nSeq: ([^\\n]*?)  ([^\\n]*)\\nPres: ([^\\n]*)\\n([^\\n]*?)  ([^\\n]*)\\n");
        QStringList out;
        for (auto it = label.globalMatch(d.text()); it.hasNext();) {
            const auto m = it.next();
            out << QStringList{m.captured(1), m.captured(5), m.captured(6), m.captured(2), m.captured(3), m.captured(4)}
                       .join("|");
        }
        return out;
    }

    // Each sample row of the chain of custody, "sample|medium|date|time|analyses
    // marked", read from the workbook's cells: the captions of row 11 name
    // the analysis columns (E onwards), the rows below the samples.
    static QStringList cocRows(const QString& file)
    {
        office::Workbook book;
        book.load(file);
        QMap<QString, QString> cell;
        for (const auto& [ref, text] : book.cellsByReference()) cell[ref] = text;
        QStringList out;
        for (int row = 12; row <= 21 && !cell.value("A" + QString::number(row)).isEmpty(); ++row) {
            const QString r = QString::number(row);
            QStringList marked;
            for (char c = 'E'; c <= 'N'; ++c)
                if (cell.value(QString(c) + r) == "X") marked << cell.value(QString(c) + "11");
            out << QStringList{cell.value("A" + r), cell.value("B" + r), cell.value("C" + r), cell.value("D" + r),
                               marked.join(",")}
                       .join("|");
        }
        return out;
    }

    // The people the chain of custody names ("Sampled by: ...").
    static QString cocPeople(const QString& file)
    {
        office::Workbook book;
        book.load(file);
        for (const auto& [ref, text] : book.cellsByReference())
            if (ref == "A9") return text;
        return "<none>";
    }

    QString qrText(const Expected& e, const QString& analysis) const
    {
        const QStringList a = analysis.split('|');
        return "Company: " + ctx.Prefs.CompanyName + "Prj: P-1Sample: " + e.sample + "Date: " + e.date +
               "Media: " + e.media + "Seq: " + a[0] + "Analyses: " + a[1] + "Pres: " + a[2] + "Personnel: " +
               documents::peopleText(e.people);
    }

    // The two documents of one run read back side by side: each sample's
    // labels and QR codes, and its row of the chain of custody.
    void expectDocuments(const QString& labels, const QString& coc, const std::vector<Expected>& expected)
    {
        QStringList texts, rows, people;
        QList<QByteArray> codes;
        for (const Expected& e : expected) {
            QStringList marked;
            for (const QString& a : e.analyses) {
                texts << e.sample + "|" + e.media + "|" + e.date + "|" + a;
                codes << qrText(e, a).toUtf8();
                marked << a.section('|', 1, 1);
            }
            rows << e.sample + "|" + e.media + "|" + e.date + "|" + e.time + "|" + marked.join(",");
            people += e.people;
        }
        EXPECT_EQ(labelTexts(labels), texts);
        // The people stand on each label, a person a line.
        office::WordDocument d;
        d.load(labels);
        for (const Expected& e : expected)
            if (!e.people.isEmpty())
                EXPECT_TRUE(d.text().contains(documents::peopleLines(e.people))) << e.people.join('|').toStdString();
        if (!coc.isEmpty()) {
            EXPECT_EQ(cocRows(coc), rows);
            EXPECT_EQ(cocPeople(coc), "Sampled by: " + documents::peopleText(documents::distinctPeople(people)));
        }
        if (test::tool("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
        QTemporaryDir work;
        // Read as raw bytes: the text's UTF-8, whatever its letters.
        EXPECT_EQ(test::documentQrCodes(labels, work.path()), codes);
    }

    // The run's new sample, numbered past the existing GW-1, then the
    // existing samples as their records say: their own dates, times and
    // people, or none, never the run's; and the preservative a new label of
    // the analysis carries: the one stored with its analysis, else the run's
    // for that analysis (none for one the run has not).
    std::vector<Expected> expected(const QString& runDate, const QString& runTime, const QStringList& runPeople) const
    {
        return {{"GW-2", "Groundwater", runDate, runTime, runPeople, {"1|Metals|HNO3"}},
                {surfaceSample, "Surface water", "2026-12-15", shownTimeText(QTime(10, 30)),
                 {QString::fromUtf8("Zoë Straße-Öztürk")}, {"2|Anions|"}},
                {"Acker B-1", "Soil", "2026-12-15", shownTimeText(QTime(14, 5)), {"Ana Ruiz", "Bo Ray, Jr."},
                 {"3|Metals|HNO3", "4|VOCs|HCl"}},
                {"GW-1", "Rock", "", "", {}, {"1|Metals|HNO3"}}};
    }

    // The station, opened in its editor.
    void openStation(TTAVOStationForm& f)
    {
        auto station = ctx.ActiveProject->GetStationList().FindStation("4_10");
        ASSERT_TRUE(station && station->LoadDetails());
        f.CurrentStation = station;
        f.NewStationID = "4_10";
    }

    std::shared_ptr<Task> openTask()
    {
        auto task = ctx.TaskSchedule->GetTaskList().FindTask("5");
        EXPECT_TRUE(task && task->LoadDetails());
        return task;
    }

    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
    const QString surfaceSample = QString::fromUtf8("Bachlauf süd SW-2");
};

TEST_F(ExistingSampleLabelsTest, TheTaskDocumentsTellTheSameOfEachExistingSample)
{
    TTAVOTaskForm f(ctx);
    f.CurrentTask = openTask();
    ASSERT_TRUE(f.CurrentTask);
    f.show();
    const QString labels = save<TTAVOLabelForm>("labels.docx", true, [&] { f.LabelsAction->trigger(); });
    const QString coc = save<TTAVOCOCForm>("coc.xlsx", true, [&] { f.COCAction->trigger(); });
    expectDocuments(labels, coc, expected("2026-12-16", shownTimeText(QTime(9, 0)), {"Kim Lee"}));
}

TEST_F(ExistingSampleLabelsTest, TheStationDocumentsTellTheSameOfEachExistingSample)
{
    TTAVOStationForm f(ctx);
    openStation(f);
    f.show();
    const QString labels = save<TTAVOLabelForm>("labels.docx", true, [&] { f.LabelsAction->trigger(); });
    const QString coc = save<TTAVOCOCForm>("coc.xlsx", true, [&] { f.COCAction->trigger(); });
    // A station has no time and no people for its new samples.
    expectDocuments(labels, coc, expected(documents::todayDateText(), "", {}));
}

// The date picked in one dialog is the date of both documents of the run:
// moved in the chain of custody, the labels made after it carry it, and the
// chain of custody made after labels starts from the labels' date.
TEST_F(ExistingSampleLabelsTest, OneDateGovernsBothDocumentsOfARun)
{
    TTAVOTaskForm f(ctx);
    f.CurrentTask = openTask();
    ASSERT_TRUE(f.CurrentTask);
    f.show();
    const QDate picked(2026, 12, 17);
    const QString coc = save<TTAVOCOCForm>("coc.xlsx", false, [&] { f.COCAction->trigger(); }, picked);
    const QString labels = save<TTAVOLabelForm>("labels.docx", false, [&] { f.LabelsAction->trigger(); });
    expectDocuments(labels, coc, {{"GW-2", "Groundwater", "2026-12-17", shownTimeText(QTime(9, 0)), {"Kim Lee"},
                                   {"1|Metals|HNO3"}}});

    TTAVOStationForm sf(ctx);
    openStation(sf);
    sf.show();
    const QDate other = QDate::currentDate().addDays(-3);
    const QString l2 = save<TTAVOLabelForm>("l2.docx", false, [&] { sf.LabelsAction->trigger(); }, other);
    const QString c2 = save<TTAVOCOCForm>("c2.xlsx", false, [&] { sf.COCAction->trigger(); });
    expectDocuments(l2, c2, {{"GW-2", "Groundwater", documents::documentDateText(other), "", {}, {"1|Metals|HNO3"}}});
}

// "Include existing samples" unticked: neither document names them.
TEST_F(ExistingSampleLabelsTest, ExistingSamplesLeftOutOfBothDocumentsWhenNotIncluded)
{
    TTAVOStationForm sf(ctx);
    openStation(sf);
    TTAVOTaskForm tf(ctx);
    tf.CurrentTask = openTask();
    ASSERT_TRUE(tf.CurrentTask);
    const struct {
        const char* editor;
        QWidget* form;
        QAction* labels;
        QAction* coc;
        QString date, time;
        QStringList people;
    } editors[] = {{"task", &tf, tf.LabelsAction, tf.COCAction, "2026-12-16", shownTimeText(QTime(9, 0)), {"Kim Lee"}},
                   {"station", &sf, sf.LabelsAction, sf.COCAction, documents::todayDateText(), "", {}}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.editor);
        e.form->show();
        const QString labels =
            save<TTAVOLabelForm>(QString(e.editor) + ".docx", false, [&] { e.labels->trigger(); });
        const QString coc = save<TTAVOCOCForm>(QString(e.editor) + ".xlsx", false, [&] { e.coc->trigger(); });
        // New samples are numbered past every existing name, included or not.
        expectDocuments(labels, coc, {{"GW-2", "Groundwater", e.date, e.time, e.people, {"1|Metals|HNO3"}}});
        e.form->hide();
    }
}

}  // namespace
