// A station's values that may be empty, through its exchange file and a
// project's export and import.

#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"

#include "data/Project.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tavo {
namespace {

// The four number columns that station() fills with one value; every case checks each of them in
// its exported file and again after the import.
const char* const kNumbers[] = {"Elevation", "AltXCoord", "AltYCoord", "HorzAccuracy"};
const char* const kFlags[] = {"PermitRequired", "WithinBoundary"};

// Builds one station whose number columns all hold number and whose two flags all hold flag, so
// one case covers every column; the name comes from the id so the import can be checked against
// it.
SAMPLESPACE::TStationData station(const QString& id, std::optional<double> number, std::optional<bool> flag)
{
    SAMPLESPACE::TStationData d;
    d.StationID = id;
    d.Name = "Station " + id;
    d.Elevation = d.AltXCoord = d.AltYCoord = d.HorzAccuracy = number;
    d.PermitRequired = d.WithinBoundary = flag;
    return d;
}

// The exact element an export writes for a column, e.g. columnText("Elevation", "-2.5") gives
// <column name="Elevation">-2.5</column>; with an empty text it matches only an element with
// nothing between its tags and no other attribute.
QString columnText(const char* name, const QString& text)
{
    return QString("<column name=\"%1\">%2</column>").arg(name, text);
}

TEST(StationExchange, EmptyValuesTravelEmptyAndComeBackAbsentEnteredOnesUnchanged)
{
    QTemporaryDir dir, office;
    db::Connection mainDb, source;
    mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main, "tavo_field.db"));
    test::makeDatabase(dir, db::SchemaKind::Project, "BlankVESKProject.db");
    source.open(test::makeDatabase(office, db::SchemaKind::Project, "source.db"));
    // Records any prompt raised while saving, exporting or importing; each test ends by requiring
    // that none was.
    test::RecordingPrompt prompt;
    struct Case {
        QString id;
        std::optional<double> number;
        std::optional<bool> flag;
        QString numberText, flagText;  // in the file
    } cases[] = {
        // A value nobody entered travels as an empty text and comes back
        // absent: never 0 or "No", which a surveyed 0 m or a "No" says.
        {"S_1", std::nullopt, std::nullopt, "", ""},
        {"S_2", -2.5, true, "-2.5", "1"},
        {"S_3", 0.0, false, "0", "0"},
    };
    {
        // The list lives only in this block, so it is gone before the exports read the source
        // database.
        StationList list(source, "PRJ-A");
        for (const Case& c : cases) ASSERT_TRUE(test::save(*list.AddStation(station(c.id, c.number, c.flag))));
    }
    // Each station goes to a file of its own; S_1 must write an empty text in all six columns, S_3
    // "0" in all six, so an absent value and a real zero stay apart.
    for (const Case& c : cases) {
        const QString path = office.filePath("Station_" + c.id + ".xml");
        ASSERT_TRUE(ExportStation(source, path, "PRJ-A", c.id));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char* col : kNumbers) EXPECT_TRUE(text.contains(columnText(col, c.numberText))) << c.id.toStdString() << col;
        for (const char* col : kFlags) EXPECT_TRUE(text.contains(columnText(col, c.flagText))) << c.id.toStdString() << col;
    }

    TAVO_Project header;
    header.ProjectID = "PRJ-A";
    header.ProjectName = "Alpha";
    const QString file = office.filePath("Project_PRJ-A.xml");
    ASSERT_TRUE(ExportProject(source, header, file, ProjectExporter{1, 0}));
    std::vector<TAVO_Project> headers;
    // No headers are known yet, so nothing already present can clash with PRJ-A.
    const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, file);
    ASSERT_TRUE(r) << r.text.toStdString();
    db::Connection imported;
    imported.open(*ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha"));
    StationList back(imported, "PRJ-A");
    ASSERT_TRUE(back.Load());
    // After the round trip each optional must equal the one saved: S_1's values come back absent,
    // S_2's as -2.5 and true, S_3's as 0 and false.
    for (const Case& c : cases) {
        const auto s = back.FindStation(c.id);
        ASSERT_NE(s, nullptr) << c.id.toStdString();
        // Only the details hold the number and flag columns, so they are loaded before GetData is
        // read.
        ASSERT_TRUE(s->LoadDetails());
        const SAMPLESPACE::TStationData d = s->GetData();
        for (const auto& v : {d.Elevation, d.AltXCoord, d.AltYCoord, d.HorzAccuracy})
            EXPECT_EQ(v, c.number) << c.id.toStdString();
        EXPECT_EQ(d.PermitRequired, c.flag) << c.id.toStdString();
        EXPECT_EQ(d.WithinBoundary, c.flag) << c.id.toStdString();
        EXPECT_EQ(d.Name, "Station " + c.id);
    }
    EXPECT_TRUE(prompt.records.empty());
}

TEST(SampleExchange, EmptyNumbersAreWrittenAsTheStationsAreAndEnteredOnesUnchanged)
{
    QTemporaryDir dir;
    db::Connection source;
    source.open(test::makeDatabase(dir, db::SchemaKind::Project, "source.db"));
    test::RecordingPrompt prompt;
    const struct {
        QString usid;
        std::optional<double> number;
        QString text;  // in the file
    } cases[] = {{"4_1", std::nullopt, ""}, {"4_2", -2.5, "-2.5"}, {"4_3", 0.0, "0"}};
    TAVO_Project header;
    header.ProjectID = "PRJ-A";
    SampleList list(source, header);
    // Each sample sets its four number columns to one value, as the stations did, so one expected
    // text covers all four.
    for (const auto& c : cases) {
        SAMPLESPACE::TSampleData d;
        d.USID = c.usid;
        d.MediaType = "Soil";
        d.XCoord = d.YCoord = d.Elevation = d.FilterSize = c.number;
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
    // Samples are only exported here; their files must show the same text per case as the
    // stations' number columns.
    for (const auto& c : cases) {
        const QString path = dir.filePath("Sample_" + c.usid + ".xml");
        ASSERT_TRUE(ExportSample(source, path, "PRJ-A", "0", c.usid));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char* col : {"XCoord", "YCoord", "Elevation", "FilterSize"})
            EXPECT_TRUE(text.contains(columnText(col, c.text))) << c.usid.toStdString() << col;
    }
    EXPECT_TRUE(prompt.records.empty());
}

}  // namespace
}  // namespace tavo
