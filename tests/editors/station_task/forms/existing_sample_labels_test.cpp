// The labels that the task and station editors make for the samples they
// list already: saved from the labels dialog as a user saves them, then read
// back from the document and from its QR codes.

#include "app/AppContext.h"
#include "data/Task.h"
#include "documents/DocumentDates.h"
#include "documents/ShippedTemplates.h"
#include "documents/forms/LabelForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/TaskForm.h"
#include "platform/office/WordDocument.h"
#include "platform/qr/QrCode.h"
#include "platform/text/DayNumber.h"
#include "support/OfficeFixtures.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapLayers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>


using namespace tavo;

namespace {

SAMPLESPACE::STaskParameter metals() { return {.Parameter = "Metals", .Sequence = "1", .Preservative = "HNO3"}; }

SAMPLESPACE::SLabResultID request(const char* parameter, const char* sequence)
{
    SAMPLESPACE::SLabResultID r;
    r.LabSampleID = "0";
    r.Parameters = parameter;
    r.Sequence = sequence;
    return r;
}

// A groundwater station and task asking for metals, whose two samples are
// of other media: a surface-water sample that requests anions and metals,
// and a soil sample that requests nothing.
class ExistingSampleLabelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ctx.Prefs.Database = dir.path();
        ctx.Prefs.Datastore = dir.path();
        ctx.Prefs.CompanyName = QString::fromUtf8("Feldteam Süd");
        ctx.Prefs.DefaultLabelSize = "A4";
        ctx.Prefs.DefaultLabelForm = "8 Labels";
        QString err;
        ASSERT_TRUE(documents::installShippedTemplates(dir.path(), nullptr, &err)) << err.toStdString();
        prepareMapLayers(dir.path());
        test::openTestProject(ctx, dir);

        addSample("4_1", surfaceSample, "Surface water", {request("Anions", "2"), request("Metals", "3")});
        addSample("4_2", "Acker SO-1", "Soil", {});
        SAMPLESPACE::TStationData st;
        st.StationID = "4_10";
        st.Name = "Brunnen Nord";
        st.MediaType = "Groundwater";
        st.Parameters = {metals()};
        st.USIDs = {"4_1", "4_2"};
        ASSERT_TRUE(ctx.ActiveProject->Stations.AddStation(st)->Save());

        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = QString::fromUtf8("Wöchentliche Beprobung");
        t.Status = "Open";
        t.MediaType = "Groundwater";
        t.StartDate = toDayNumber(QDate(2026, 12, 14), QTime(9, 0));
        t.Stations = {{0, "4_10", "Brunnen Nord", 1, 2, "Groundwater", 0}};
        Task task(ctx.Database, t);
        ASSERT_TRUE(task.Save());
        // The analyses arrive with the schedule import.
        ctx.Database.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter, Sequence, Preservative) "
                             "VALUES (5, 'Metals', '1', 'HNO3')");
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
        // Read back as the program reads a project: list rows only.
        ctx.ActiveProject->GetSampleList().Reset();
        ASSERT_TRUE(ctx.ActiveProject->GetSampleList().Load());
    }

    void addSample(const QString& usid, const QString& number, const QString& media,
                   std::vector<SAMPLESPACE::SLabResultID> requests)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.MediaType = media;
        s.LabResultIDs = std::move(requests);
        ASSERT_TRUE(ctx.ActiveProject->Samples.AddSample(s)->Save());
    }

    // Saves the labels from the dialog that opens while run() runs: A4
    // labels with QR codes, new samples named GW-1, GW-2, ...
    QString saveLabels(const std::function<void()>& run)
    {
        const QString file = dir.filePath("labels.docx");
        prompt.fileNames.push_back(file);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TTAVOLabelForm*>(QApplication::activeModalWidget());
            if (!d) return;
            shown = true;
            d->BarcodeCheckbox->setChecked(true);
            d->IncludeSamplesCheckbox->setChecked(true);
            d->SamplePrefixEdit->setText("GW-");
            d->SaveCheckbox->setChecked(true);
            d->SaveBtn->click();
            if (d->isVisible()) d->reject();
        });
        run();
        EXPECT_TRUE(shown);
        return file;
    }

    // What each label shows, "sample|medium|sequence|analysis|preservative",
    // in the order of the places, read from the document's text.
    static QStringList labelTexts(const QString& file)
    {
        office::WordDocument d;
        d.load(file);
        // A label reads: sample; company, project; "Seq: " sequence, analysis;
        // "Pres: " preservative; medium, date.
        const QRegularExpression label(
            "([^\\n]+)\\n[^\\n]*\\nSeq: ([^\\n]*?)  ([^\\n]*)\\nPres: ([^\\n]*)\\n([^\\n]*?)  [^\\n]*\\n");
        QStringList out;
        for (auto it = label.globalMatch(d.text()); it.hasNext();) {
            const auto m = it.next();
            out << m.captured(1) + "|" + m.captured(5) + "|" + m.captured(2) + "|" + m.captured(3) + "|" +
                       m.captured(4);
        }
        return out;
    }

    QByteArray qrText(const QString& sample, const QString& media, const QString& seq, const QString& analysis,
                      const QString& pres) const
    {
        return qr::textBytes("Company: " + ctx.Prefs.CompanyName + "Prj: P-1Sample: " + sample + "Date: " + date +
                             "Media: " + media + "Seq: " + seq + "Analyses: " + analysis + "Pres: " + pres +
                             "Personnel: ");
    }

    // The labels of the run: the new sample of the station under the run's
    // medium and analysis, then the existing samples as their records say.
    void expectLabels(const QString& file, const QString& newSample)
    {
        const struct {
            QString sample, media, seq, analysis, pres;
        } expected[] = {
            {newSample, "Groundwater", "1", "Metals", "HNO3"},
            {surfaceSample, "Surface water", "2", "Anions", ""},
            {surfaceSample, "Surface water", "3", "Metals", "HNO3"},
            {"Acker SO-1", "Soil", "1", "Metals", "HNO3"},
        };
        QStringList texts;
        QList<QByteArray> codes;
        for (const auto& e : expected) {
            texts << e.sample + "|" + e.media + "|" + e.seq + "|" + e.analysis + "|" + e.pres;
            codes << qrText(e.sample, e.media, e.seq, e.analysis, e.pres);
        }
        EXPECT_EQ(labelTexts(file), texts);
        if (test::tool("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
        QTemporaryDir work;
        EXPECT_EQ(test::documentQrCodes(file, work.path()), codes);
    }

    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
    const QString surfaceSample = QString::fromUtf8("Bachlauf süd SW-2-KW51-1");
    QString date;
};

TEST_F(ExistingSampleLabelsTest, TheTaskLabelsEachExistingSampleAsItsRecordSays)
{
    auto task = ctx.TaskSchedule->GetTaskList().FindTask("5");
    ASSERT_TRUE(task && task->LoadDetails());
    TTAVOTaskForm f(ctx);
    f.CurrentTask = task;
    f.show();
    date = "2026-12-14";
    const QString file = saveLabels([&] { f.LabelsAction->trigger(); });
    expectLabels(file, "GW-1");
}

TEST_F(ExistingSampleLabelsTest, TheStationLabelsEachExistingSampleAsItsRecordSays)
{
    auto station = ctx.ActiveProject->GetStationList().FindStation("4_10");
    ASSERT_TRUE(station && station->LoadDetails());
    TTAVOStationForm f(ctx);
    f.CurrentStation = station;
    f.NewStationID = "4_10";
    f.show();
    date = documents::todayDateText();
    const QString file = saveLabels([&] { f.LabelsAction->trigger(); });
    expectLabels(file, "GW-1");
}

}  // namespace
