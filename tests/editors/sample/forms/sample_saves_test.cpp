// A save of the sample editor and of the lab analysis form writes what its
// user changed and nothing else. A record stored with every column it may
// leave empty empty (as the office sends one), opened and saved unchanged,
// leaves every row as it was; one field changed changes that column alone;
// a field another program changed meanwhile is kept, or, when the user
// changed it too, the save is refused naming it. Sends and exports that save
// first write nothing when nothing changed. An editor opened again reads its
// record as stored, rows removed since included.

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/SampleTables.h"
#include "data/LabTables.h"
#include "data/Station.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/MediaSamples.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/sample/LabAnalysis.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "support/LocalServers.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>

using namespace tavo;
using tavo::test::kMedia;
using tavo::test::Medium;

namespace {

const QString kUSID = "4_1";
const QString kLab = "-4_1";

// Every table of a sample and of an analysis.
std::vector<QString> allTables()
{
    std::vector<QString> t = store::sampleTables();
    for (const QString& l : store::labTables()) t.push_back(l);
    return t;
}

class SampleSavesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        test::openTestProject(ctx, dir);
        TAVOLists& l = *ctx.Lists;
        l.Laboratories.resize(1);
        l.Laboratories[0].CompanyID = 12;
        l.Laboratories[0].CompanyName = "Lab One";
        l.ShippingCompanies.resize(1);
        l.ShippingCompanies[0].CompanyID = 30;
        l.ShippingCompanies[0].CompanyName = "Courier";
    }

    // A sample of the medium as the office sends one: its key, number,
    // medium and one comment; every other column of its row and of its
    // media row empty; one analysis listed and stored with its tracking,
    // every column they may leave empty empty; one person and one
    // descriptor with no IDs.
    void storeBareSample(const QString& mediaType, const QString& mediaTable)
    {
        db::Connection& c = ctx.ProjectDatabase;
        c.execute("INSERT INTO TA_Sample (ProjectID, USID, MediaType, SampleNumber, Additional, Location) "
                  "VALUES ('P-1', ?1, ?2, 'S-1', 'as sent', 'Creek')",
                  {kUSID, mediaType});
        c.execute("INSERT INTO " + db::quoteIdent(mediaTable) + " (ProjectID, USID) VALUES ('P-1', ?1)", {kUSID});
        c.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID, Parameters) "
                  "VALUES ('P-1', ?1, ?2, 'Metals')",
                  {kUSID, kLab});
        c.execute("INSERT INTO TA_SamplePersonnel (ProjectID, USID, FirstName, LastName) "
                  "VALUES ('P-1', ?1, 'Ann', 'Lee')",
                  {kUSID});
        c.execute("INSERT INTO TA_SampleDescriptors (ProjectID, USID, Descriptor, Description) "
                  "VALUES ('P-1', ?1, 'Colour', 'brown')",
                  {kUSID});
        c.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, SampleNumber, Parameters) "
                  "VALUES ('P-1', ?1, ?2, 'S-1', 'Metals')",
                  {kLab, kUSID});
        c.execute("INSERT INTO TA_LabTracking (ProjectID, LabSampleID) VALUES ('P-1', ?1)", {kLab});
    }

    // The project's lists as its opening reads them.
    void openProject()
    {
        Project& p = *ctx.ActiveProject;
        ASSERT_TRUE(p.GetLabResultList().Load() && p.GetSampleList().Load() && p.GetStationList().Load());
    }

    std::unique_ptr<TTAVOSampleForm> openSample()
    {
        const auto s = ctx.ActiveProject->GetSampleList().FindSample(kUSID);
        EXPECT_TRUE(s);
        if (!s) return nullptr;
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->CurrentSample = s;
        f->show();
        return f;
    }

    std::unique_ptr<TTAVOLabForm> openAnalysis()
    {
        LabResult* r = ctx.ActiveProject->GetLabResultList().FindLabResult(kLab);
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        auto f = std::make_unique<TTAVOLabForm>(ctx);
        f->LabResult = r;
        f->USID = kUSID;
        f->show();
        return f;
    }

    // The cells of the first row of the key, by column ("<null>" for NULL).
    QMap<QString, QString> row(const QString& table, const QString& keyColumn, const QString& key)
    {
        QMap<QString, QString> cells;
        db::Statement st = ctx.ProjectDatabase.prepare("SELECT * FROM " + db::quoteIdent(table) + " WHERE " +
                                                       db::quoteIdent(keyColumn) + " = ?1 ORDER BY rowid");
        st.bind(1, key);
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                cells.insert(st.columnName(i), st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
        return cells;
    }

    // The columns of two rows that differ.
    static QStringList differing(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
    {
        QStringList out;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (b.value(it.key()) != it.value()) out << it.key() + ": " + it.value() + " -> " + b.value(it.key());
        return out;
    }

    // Every row of every table but the one named, before and after.
    QStringList dumpBut(const QString& table)
    {
        std::vector<QString> tables;
        for (const QString& t : allTables())
            if (t != table) tables.push_back(t);
        return test::dumpTables(ctx.ProjectDatabase, tables);
    }

    static void setInfo(TTAVOSampleForm& f, int row, const QString& text)
    {
        f.InfoTab->InfoGrid->model()->setText(row, 1, text);
    }

    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
};

// The messages shown, for a failure's report.
std::string said(const test::RecordingPrompt& p)
{
    QStringList texts;
    for (const QString& t : p.texts()) texts << t;
    return texts.join('\n').toStdString();
}

// The lines of a dump that are not of the table.
QStringList linesBut(const QStringList& dump, const QString& table)
{
    QStringList out;
    for (const QString& line : dump)
        if (!line.startsWith(table + ": ")) out << line;
    return out;
}

MediaGrid* mainGrid(TTAVOSampleForm& f, const Medium& m) { return f.findChild<MediaGrid*>(m.gridName); }

int rowOf(MediaGrid* g, const QString& caption)
{
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->text(r, grid::kSheetCaptionColumn) == caption) return r;
    return -1;
}

QString mediaTableOf(const QString& mediaType)
{
    switch (store::mediumOf(mediaType)) {
    case store::Medium::Soil: return store::soilTable().table;
    case store::Medium::Rock: return store::rockTable().table;
    case store::Medium::SurfaceWater: return store::surfaceWaterTable().table;
    case store::Medium::GroundWater: return store::groundWaterTable().table;
    case store::Medium::Solid: return store::solidTable().table;
    case store::Medium::Biological: return store::biologicalTable().table;
    case store::Medium::Air: return store::airTable().table;
    case store::Medium::Other: return store::otherTable().table;
    case store::Medium::None: break;
    }
    return {};
}

// A sample of each medium, stored bare: saved unchanged it writes nothing;
// with its comment changed, that column alone; with a number of its media
// record entered, that column alone.
class BareSampleSaves : public SampleSavesTest, public ::testing::WithParamInterface<Medium> {};

TEST_P(BareSampleSaves, WriteOnlyWhatTheUserChanged)
{
    const Medium& m = GetParam();
    const QString media = mediaTableOf(m.mediaType);
    storeBareSample(m.mediaType, media);
    openProject();
    const QStringList stored = test::dumpTables(ctx.ProjectDatabase, allTables());

    auto f = openSample();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->SaveSampleData()) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, allTables()), stored);

    const auto sampleRow = row("TA_Sample", "USID", kUSID);
    setInfo(*f, TSampleInfoPage::AdditionalRow, "changed here");
    ASSERT_TRUE(f->SaveSampleData()) << said(prompt);
    EXPECT_EQ(differing(sampleRow, row("TA_Sample", "USID", kUSID)), QStringList{"Additional: as sent -> changed here"});
    EXPECT_EQ(dumpBut("TA_Sample"), linesBut(stored, "TA_Sample"));

    const auto mediaRow = row(media, "USID", kUSID);
    MediaGrid* g = mainGrid(*f, m);
    ASSERT_NE(g, nullptr);
    const int number = rowOf(g, m.numberRow);
    ASSERT_GE(number, 0);
    g->model()->setText(number, grid::kSheetValueColumn, "2");
    ASSERT_TRUE(f->SaveSampleData()) << said(prompt);
    const QStringList changed = differing(mediaRow, row(media, "USID", kUSID));
    ASSERT_EQ(changed.size(), 1) << changed.join('\n').toStdString();
    EXPECT_TRUE(changed[0].endsWith("<null> -> 2")) << changed[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryMedium, BareSampleSaves, ::testing::ValuesIn(kMedia),
                         [](const ::testing::TestParamInfo<Medium>& i) {
                             return QString(i.param.mediaType).remove(' ').toStdString();
                         });


// An analysis with its tracking row, every column it may leave empty empty:
// saved unchanged it writes nothing; with a tracking ID typed, that column
// alone, and a column another program changed meanwhile stays as it stored it;
// the tracking ID changed by both is refused, named as the form labels it.
TEST_F(SampleSavesTest, AnAnalysisWritesOnlyTheTrackingIDTyped)
{
    storeBareSample("Soil", "TA_SampleSoil");
    openProject();
    const QStringList stored = test::dumpTables(ctx.ProjectDatabase, allTables());
    auto f = openAnalysis();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->SaveLabAnalysis()) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, allTables()), stored);

    ctx.ProjectDatabase.execute("UPDATE TA_LabTracking SET StorageLocation = 'Shelf 3'");
    const auto tracking = row("TA_LabTracking", "LabSampleID", kLab);
    const QStringList others = dumpBut("TA_LabTracking");
    f->TrackingGrid->model()->setText(kTrackingIDRow, grid::kSheetValueColumn, "TRK-9");
    ASSERT_TRUE(f->SaveLabAnalysis()) << said(prompt);
    EXPECT_EQ(differing(tracking, row("TA_LabTracking", "LabSampleID", kLab)),
              QStringList{"ShippingTrackingID: <null> -> TRK-9"});
    EXPECT_EQ(dumpBut("TA_LabTracking"), others);

    ctx.ProjectDatabase.execute("UPDATE TA_LabTracking SET ShippingTrackingID = 'TRK-OFFICE'");
    const QStringList before = test::dumpTables(ctx.ProjectDatabase, allTables());
    f->TrackingGrid->model()->setText(kTrackingIDRow, grid::kSheetValueColumn, "TRK-10");
    prompt.clear();
    EXPECT_FALSE(f->SaveLabAnalysis());
    ASSERT_FALSE(prompt.records.empty());
    EXPECT_EQ(prompt.records.back().caption, "Changed Meanwhile");
    EXPECT_TRUE(prompt.records.back().text.contains("Tracking ID (now \"TRK-OFFICE\")")) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, allTables()), before);
    f->Saved = true;
}

// Another program changes the sample while its editor is open: a field the
// user did not change keeps the other program's value; one the user changed
// too refuses the save, naming the field and what it holds now.
TEST_F(SampleSavesTest, AnotherProgramsChangeIsKeptOrRefusesTheSaveByName)
{
    storeBareSample("Soil", "TA_SampleSoil");
    openProject();
    auto f = openSample();
    ASSERT_TRUE(f);
    db::Connection other;
    other.open(dir.filePath("project.db"));

    other.execute("UPDATE TA_Sample SET Location = 'Hill' WHERE USID = ?1", {kUSID});
    setInfo(*f, TSampleInfoPage::AdditionalRow, "mine");
    ASSERT_TRUE(f->SaveSampleData()) << said(prompt);
    EXPECT_EQ(row("TA_Sample", "USID", kUSID).value("Location"), "Hill");
    EXPECT_EQ(row("TA_Sample", "USID", kUSID).value("Additional"), "mine");

    other.execute("UPDATE TA_Sample SET Weather = 'Rain' WHERE USID = ?1", {kUSID});
    const QStringList before = test::dumpTables(ctx.ProjectDatabase, allTables());
    setInfo(*f, TSampleInfoPage::WeatherRow, "Sun");
    setInfo(*f, TSampleInfoPage::PurposeRow, "survey");
    prompt.clear();
    EXPECT_FALSE(f->SaveSampleData());
    ASSERT_FALSE(prompt.records.empty());
    EXPECT_EQ(prompt.records.back().caption, "Changed Meanwhile");
    EXPECT_TRUE(prompt.records.back().text.contains("Weather (now \"Rain\")")) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, allTables()), before);
    EXPECT_FALSE(f->Saved);
}

// The XML export and the mail of a sample that was not changed write
// nothing but what the send itself marks (uploaded, and when); the file
// and the mail carry no value nobody entered.
TEST_F(SampleSavesTest, ExportAndMailOfAnUnchangedSampleWriteNothingOfTheirOwn)
{
    storeBareSample("Soil", "TA_SampleSoil");
    ctx.ProjectDatabase.execute("UPDATE TA_Sample SET Collected = 1");  // collected, no date
    openProject();
    const QStringList stored = test::dumpTables(ctx.ProjectDatabase, allTables());
    auto f = openSample();
    ASSERT_TRUE(f);

    prompt.fileNames = {dir.filePath("sample.xml")};
    f->XMLActionExecute();
    EXPECT_EQ(prompt.records.back().caption, "XML") << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, allTables()), stored);
    QFile xml(dir.filePath("sample.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    ASSERT_TRUE(text.contains("name=\"SampleDate\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("name=\"SampleDate\">0")) << text.toStdString();
    EXPECT_FALSE(text.contains("name=\"LabID\">0")) << text.toStdString();

    test::SmtpMailbox box;
    ASSERT_GT(box.port(), 0);
    ctx.Prefs.SmtpHost = "127.0.0.1";
    ctx.Prefs.SmtpPort = box.port();
    ctx.Prefs.ServiceEmail = "office@example.org";
    ctx.Prefs.IncomingUsername = "field@example.org";
    ctx.Prefs.Datastore = dir.filePath("store");
    const auto sampleRow = row("TA_Sample", "USID", kUSID);
    f->EmailActionExecute();
    EXPECT_EQ(prompt.records.back().text, "Sample has been sent.") << said(prompt);
    const auto mails = box.messages();
    ASSERT_EQ(mails.size(), 1u);
    const QString body = mails[0]["plain"].toString();
    EXPECT_TRUE(body.contains("Collected: Yes")) << body.toStdString();
    EXPECT_FALSE(body.contains("1899")) << body.toStdString();
    QStringList marked = differing(sampleRow, row("TA_Sample", "USID", kUSID));
    for (QString& m : marked) m = m.section(':', 0, 0);
    EXPECT_EQ(marked, (QStringList{"DateUploaded", "Uploaded"}));
    EXPECT_EQ(dumpBut("TA_Sample"), linesBut(stored, "TA_Sample"));
}

// An editor opened once and closed; the sample's restriction and the
// analysis's tracking row removed in the database: opened again, both show
// what is stored (none), a Limited User may open the sample, and the saves
// write neither back.
TEST_F(SampleSavesTest, AnEditorOpenedAgainReadsRightsAndTrackingAsStored)
{
    storeBareSample("Soil", "TA_SampleSoil");
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleAccessRights (ProjectID, USID, Restricted, RestrictionType, "
                                "RestrictionLevel) VALUES ('P-1', ?1, 1, 'Level', 'Power User')",
                                {kUSID});
    ctx.ProjectDatabase.execute("UPDATE TA_LabTracking SET ShippingTrackingID = 'T-1'");
    openProject();
    {
        auto f = openSample();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->AccessTab->RestrictedCheckBox->isChecked());
        f->Saved = true;
        f->close();
        auto l = openAnalysis();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->TrackingGrid->value(kTrackingIDRow), "T-1");
        l->close();
    }
    ctx.ProjectDatabase.execute("DELETE FROM TA_SampleAccessRights");
    ctx.ProjectDatabase.execute("DELETE FROM TA_LabTracking");
    ctx.AccessLevel = 2;  // a Limited User

    const auto s = ctx.ActiveProject->GetSampleList().FindSample(kUSID);
    ASSERT_TRUE(s);
    prompt.clear();
    EXPECT_TRUE(mayOpenSample(*s, ctx.PersonnelID, ctx.AccessLevel)) << said(prompt);
    auto f = openSample();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->AccessTab->RestrictedCheckBox->isChecked());
    setInfo(*f, TSampleInfoPage::AdditionalRow, "seen");
    ASSERT_TRUE(f->SaveSampleData()) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, {"TA_SampleAccessRights", "TA_SampleAccessPersonnel"}),
              QStringList{});

    auto l = openAnalysis();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->TrackingGrid->value(kTrackingIDRow), "");
    l->InfoGrid->model()->setText(kLabCOCRow, grid::kSheetValueColumn, "C-7");
    ASSERT_TRUE(l->SaveLabAnalysis()) << said(prompt);
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, {"TA_LabTracking"}), QStringList{});
}

// An analysis listed for the sample after the project opened opens from the
// sample's Lab Analyses tab, and its delete takes its rows; a station added
// after the project opened is named in the sample's Station field.
TEST_F(SampleSavesTest, RecordsStoredAfterTheProjectOpenedOpenAndShow)
{
    storeBareSample("Soil", "TA_SampleSoil");
    openProject();
    ctx.ProjectDatabase.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, Parameters) "
                                "VALUES ('P-1', '-9_1', ?1, 'VOC')",
                                {kUSID});
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID, Parameters) "
                                "VALUES ('P-1', ?1, '-9_1', 'VOC')",
                                {kUSID});
    ctx.ProjectDatabase.execute("INSERT INTO TA_Station (ProjectID, StationID, Name) VALUES ('P-1', '9_1', 'Well 9')");
    ctx.ProjectDatabase.execute("UPDATE TA_Sample SET StationID = '9_1'");

    auto f = openSample();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->InfoTab->StationEdit->text(), "Well 9");
    TSampleLabPage& lab = *f->AdditionalSheet;
    int line = -1;
    for (int r = 0; r < lab.LabSampleGrid->rowCount(); ++r)
        if (lab.lines()[size_t(r)].ID == "-9_1") line = r;
    ASSERT_GE(line, 0);
    QString opened;
    lab.RunLabForm = [&](TTAVOLabForm& form) {
        form.show();
        opened = form.LabResult ? form.LabResult->GetLabSampleID() : QString();
        return false;
    };
    lab.LabSampleGrid->setCurrentRow(line, 0);
    prompt.clear();
    lab.OpenLabBtnClick();
    EXPECT_EQ(opened, "-9_1") << said(prompt);

    prompt.answers = {true};
    lab.DeleteLabAnalysisActionExecute();
    EXPECT_EQ(test::dumpTables(ctx.ProjectDatabase, {"TA_Lab"}).filter("-9_1"), QStringList{});
}

// An analysis whose row cannot be read is told as a failed read, never as one
// missing from the project (it may well be stored).
TEST_F(SampleSavesTest, AnAnalysisThatCannotBeReadIsNotCalledMissing)
{
    storeBareSample("Soil", "TA_SampleSoil");
    openProject();
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID, Parameters) "
                                "VALUES ('P-1', ?1, '-9_1', 'VOC')",
                                {kUSID});
    auto f = openSample();
    ASSERT_TRUE(f);
    TSampleLabPage& lab = *f->AdditionalSheet;
    int line = -1;
    for (int r = 0; r < lab.LabSampleGrid->rowCount(); ++r)
        if (lab.lines()[size_t(r)].ID == "-9_1") line = r;
    ASSERT_GE(line, 0);
    ctx.ProjectDatabase.execute("ALTER TABLE TA_Lab RENAME TO TA_Lab_aside");
    lab.LabSampleGrid->setCurrentRow(line, 0);
    prompt.clear();
    lab.OpenLabBtnClick();
    ASSERT_EQ(prompt.records.size(), 1u) << said(prompt);
    EXPECT_NE(prompt.records[0].caption, "Lab Analysis Not Found") << said(prompt);
    f->Saved = true;
}

// Absent shows as empty everywhere: the Samples list's Collected and a time
// with no date; the editor's Continuous; the Lab Analyses tab's Extracted
// and Filtered; the lab form's Date Collected of a sample never collected;
// and a stored Number of Composites has its row whatever the Sample Type.
TEST_F(SampleSavesTest, AbsentValuesShowEmpty)
{
    storeBareSample("Soil", "TA_SampleSoil");
    ctx.ProjectDatabase.execute("UPDATE TA_Sample SET SampleDate = 0.5, NumberComposites = 3");
    openProject();

    const auto columns = listColumns(kListSamples);
    const auto column = [&](const QString& header) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Header == header) return int(i);
        return -1;
    };
    const auto s = ctx.ActiveProject->GetSampleList().FindSample(kUSID);
    ASSERT_TRUE(s);
    const std::vector<QVariant> listed = sampleListRow(s->GetRow(), QString(), std::nullopt);
    EXPECT_EQ(listed[size_t(column("Collected"))].toString(), "");
    EXPECT_TRUE(listed[size_t(column("Sample Date"))].isNull());

    auto f = openSample();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->InfoTab->InfoGrid->model()->text(TSampleInfoPage::ContinuousRow, 1), "");
    EXPECT_TRUE(f->InfoTab->compositeRowShown());
    EXPECT_EQ(f->InfoTab->InfoGrid->model()->text(TSampleInfoPage::CompositesRow, 1), "3");
    MediaGrid* labGrid = f->AdditionalSheet->LabGrid;
    EXPECT_EQ(labGrid->value(rowOf(labGrid, "Extracted:")), "");
    EXPECT_EQ(labGrid->value(rowOf(labGrid, "Filtered:")), "");

    QString dateCollected = "not asked";
    f->AdditionalSheet->RunLabForm = [&](TTAVOLabForm& form) {
        form.show();
        dateCollected = form.DateCollectedEdit->text();
        return false;
    };
    f->AdditionalSheet->AddBtnClick();
    EXPECT_EQ(dateCollected, "");
}

}  // namespace
