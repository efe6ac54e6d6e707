/*
 * Builds the benchmark project databases that the other benchmark files read. Samples and lab
 * analyses are written through the data classes, each admitted by the write gate, inside one
 * transaction per fill. Stations are written straight into their tables, one value per column
 * chosen by the column's name or kind. The keys line up across the fills: sample n has USID
 * "7_(n+1)" and lists analyses "-7_(2n+1)" and "-7_(2n+2)", and fillLabAnalyses gives analyses 2n
 * and 2n+1 exactly those IDs with USID "7_(n+1)". For example, sample 4 (USID 7_5) owns analyses 8
 * and 9 (-7_9, -7_10). BenchProject is a lazily built singleton whose constructor creates the
 * schema and runs both fills once per process.
 */
#include "BenchProject.h"

#include "data/LabResult.h"
#include "data/SampleList.h"
#include "platform/db/Schema.h"
#include "data/WriteGate.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tavo::bench {

using SAMPLESPACE::TSampleData;

namespace {
// Nine names; benchSample picks kMediaTypes[n % 9], so n = 10 gives "Rock" and n = 18 gives "Soil"
// again.
const char* const kMediaTypes[] = {"Soil",  "Rock",       "Surface water", "Groundwater", "Fluid",
                                   "Solid", "Biological", "Air",           "Other"};
// Joins a label and a number with one space: text("Location", 5) is "Location 5".
QString text(const char* what, int n) { return QString("%1 %2").arg(QLatin1String(what)).arg(n); }
}  // namespace

// The column count is read once, because it is fixed for a prepared statement. NULL and BLOB
// columns fall to the default case and are not fetched. DoNotOptimize keeps the fetches from being
// dropped as unused. The final reset lets a caller bind new values and step the same statement
// again.
int readRows(sqlite3_stmt* st)
{
    int rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, i));
                break;
            default: break;
            }
        }
    }
    sqlite3_reset(st);
    return rows;
}

// Only the loop over the queries is timed, so opening and closing the database are left out. A
// query that fails to prepare is passed over and adds nothing to the time.
double rawReadSeconds(const QString& path, const std::vector<std::string>& queries)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& sql : queries) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) readRows(st);
        sqlite3_finalize(st);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(h);
    return s;
}

// Worked example, n = 23: USID 7_24, StationID 7_3 (23 / 10 + 1), ScheduleID 23, MediaType
// kMediaTypes[5], PermitRequired 1, Collected false (23 % 3 is 2). Ten consecutive samples share
// one station.
TSampleData benchSample(int n)
{
    TSampleData s;
    s.USID = QString("7_%1").arg(n + 1);
    s.StationID = QString("7_%1").arg(n / 10 + 1);
    s.LabID = 3;
    s.ScheduleID = n % 50;
    s.MediaType = kMediaTypes[n % 9];
    s.SampleNumber = QString("SN-%1").arg(n);
    s.PermitRequired = n % 2;
    s.SampleDate = 45000 + n * 0.01;
    s.Collected = n % 3 == 0;
    s.XCoord = 500000 + n;
    s.YCoord = 6100000 + n;
    s.Location = text("Location", n);
    s.UWID = QString("BH-%1").arg(n % 200);
    s.BoreholeName = text("Borehole", n % 200);
    s.Methodology = "Grab";
    s.RiskSource = text("Risk source", n);
    s.Weather = "Overcast";
    s.Additional = text("Additional notes for sample", n);
    s.CaptureMethod = "Hand auger";
    s.LabName = "Lab North";
    s.Purpose = "Monitoring";
    s.SampleType = "Primary";
    s.SamplingCompanyID = 4;
    s.SamplingResult = "Complete";
    // SampleDate was set just above, so dereferencing it is sound; the end comes 0.02 after the
    // start.
    s.EndDate = *s.SampleDate + 0.02;
    s.Elevation = 120.5;
    s.ElevUnits = "m";
    s.CoolerID = QString("C-%1").arg(n % 30);
    s.COC = QString("COC-%1").arg(n / 20);
    s.Filter = "Membrane";
    s.FilterSize = 0.45;
    s.FilterUnits = "um";
    s.QCSequenceID = "QC-1";
    s.QCSampleCode = "FD";
    s.NumberComposites = 3;
    s.FieldComments = text("Field comments, a sentence or two about the sample", n);
    s.Variances = "None";
    // Two analysis links per sample, numbered 2n+1 and 2n+2, which are the LabSampleIDs that
    // fillLabAnalyses writes for analyses 2n and 2n+1.
    for (int k = 0; k < 2; ++k)
        s.LabResultIDs.push_back({3, QString("-7_%1").arg(2 * n + k + 1), "Metals; PAH", text("Ref", n), "A", 45010.0});
    s.Description.Photos = {text("photo", n) + ".jpg", text("photo", n) + "b.jpg", text("photo", n) + "c.jpg"};
    s.Description.Personnel = {{7, "Kari", "Nordmann"}, {8, "Ola", "Hansen"}};
    s.Description.Descriptors = {{1, "Colour", "Brown", 11}, {2, "Moisture", "Damp", 12}};
    // Samples 0, 4, 8, … are restricted, which is one in four.
    s.AccessRights.Restricted = n % 4 == 0;
    s.AccessRights.RestrictionType = "Personnel";
    s.AccessRights.RestrictionLevel = "Power User";
    s.AccessRights.Personnel = {{7, "Kari", "Nordmann"}, {9, "Per", "Olsen"}};
    // The aggregate is filled by position, so the order of these values must follow the
    // declaration order of the soil struct's fields.
    s.Soil = {1.5, "m", 2, "kg", 1.2, 1.4, "kg", 1, "L", "Brown", "None", "Clay", "Low", "Firm", 0.3, "90%",
              {"quartz", "mica"}, {"Fe", "Mn"}};
    // Every media section is filled whatever MediaType this sample has.
    s.Rock.Depth = 4;
    s.Rock.RockType = "Granite";
    s.Rock.Mineralogy = {"feldspar", "quartz"};
    s.SurfaceWater.FluidType = "Water";
    s.SurfaceWater.FlowRate = 2.5;
    s.SurfaceWater.FlowRateUnits = "L/s";
    s.GroundWater.WaterDepth = 6.2;
    s.GroundWater.DepthUnits = "m";
    s.Solid.SolidType = "Sludge";
    s.Solid.Mineralogy = {"calcite"};
    s.Biological.Species = "Salmo trutta";
    s.Air.Type = "Ambient";
    s.Other.Temperature = 12;
    s.Other.TemperatureUnits = "C";
    return s;
}

// All count samples share one transaction. Each sample is admitted by the write gate under its own
// USID before Save. If AddSample returns null, admission fails or Save fails, the function throws
// and commit is never reached.
void fillSamples(db::Connection& c, const TAVO_Project& header, int count)
{
    SampleList list(c, header);
    db::Transaction tx(c);
    for (int n = 0; n < count; ++n) {
        // AddSample may return null; the guard on the next line then leaves admitted empty, and
        // the throw follows.
        auto s = list.AddSample(benchSample(n));
        // Each sample through the write gate, as every road writes one.
        const auto admitted = s ? WriteGate::admit(tx, kBenchWriter, &c, nullptr, {gatedSample(s->GetUSID())})
                                : std::optional<WriteAdmission>();
        if (!admitted || !s->Save(*admitted)) throw std::runtime_error("could not write the benchmark samples");
    }
    // Commit is reached only after every sample was saved.
    tx.commit();
}

// Analysis n gets LabSampleID -7_(n+1) and belongs to sample 7_(n/2+1); analyses 0 and 1 both
// belong to 7_1.
void fillLabAnalyses(db::Connection& c, const TAVO_Project& header, int count)
{
    LabResultList list(c);
    db::Transaction tx(c);
    for (int n = 0; n < count; ++n) {
        TLabData l;
        l.LabSampleID = QString("-7_%1").arg(n + 1);
        l.LabID = 3;
        l.ProjectID = header.ProjectID;
        l.SampleNumber = QString("SN-%1").arg(n / 2);
        l.USID = QString("7_%1").arg(n / 2 + 1);
        l.LabReferenceID = QString("Ref %1").arg(n);
        l.DateAnalysed = 45010;
        l.Parameters = "Metals; PAH";
        l.Sequence = "A";
        l.Container = "Glass jar";
        l.ContainerVolume = 250;
        l.ContainerVolumeUnits = "mL";
        l.Preservative = "None";
        // n / 40 equals (n / 2) / 20 in integer division, so each analysis carries the same COC as
        // its sample in benchSample.
        l.COC = QString("COC-%1").arg(n / 40);
        l.Matrix = "Soil";
        l.ArrivalTemperature = 4;
        l.ArrivalTemperatureUnits = "C";
        l.Tracking.DateShippedToLab = 45001;
        l.Tracking.ShippingCompanyID = 5;
        l.Tracking.ShippingTrackingID = QString("TRK%1").arg(n);
        l.Tracking.MethodSent = "Courier";
        l.Tracking.StorageLocation = "Cold room";
        l.AccessRights.RestrictionType = "Level";
        l.AccessRights.RestrictionLevel = "Limited User";
        SPersonnel p;
        p.PersonnelID = 7;
        p.FirstName = "Kari";
        p.LastName = "Nordmann";
        l.AccessRights.Personnel.push_back(p);
        LabResult* r = list.AddLabResult(l);
        const auto admitted = r ? WriteGate::admit(tx, kBenchWriter, &c, nullptr, {gatedAnalysis(l.LabSampleID)})
                                : std::optional<WriteAdmission>();
        if (!admitted || !r->Save(*admitted))
            throw std::runtime_error("could not write the benchmark lab analyses");
    }
    tx.commit();
}

// For each table, the INSERT takes one numbered placeholder per schema column and no column list.
// It therefore depends on tableColumns giving the columns in the table's declared order.
void fillStations(db::Connection& c, const QString& projectID, int count)
{
    const struct {
        const char* table;
        int perStation;
    } tables[] = {{"TA_Station", 1},        {"TA_StationPersonnel", 2}, {"TA_StationParameters", 3},
                  {"TA_StationEquipment", 1}, {"TA_StationUSIDs", 5},    {"TA_StationAccessRights", 1},
                  {"TA_StationAccessPersonnel", 1}};
    db::Transaction tx(c);
    for (const auto& t : tables) {
        const auto cols = c.tableColumns(t.table);
        QString marks;
        // For three columns this builds "?1,?2,?3".
        for (std::size_t i = 0; i < cols.size(); ++i) marks += (i ? ",?" : "?") + QString::number(i + 1);
        db::Statement st = c.prepare(QString("INSERT INTO \"%1\" VALUES (%2)").arg(t.table, marks));
        // Each table gets count × perStation rows, so 2,000 stations give 10,000 TA_StationUSIDs
        // rows.
        for (int s = 0; s < count; ++s)
            for (int r = 0; r < t.perStation; ++r) {
                st.reset();
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    const int k = int(i) + 1;
                    const QString& name = cols[i].name;
                    // The key names are tested before the kinds, so ProjectID and StationID always
                    // get the keys whatever their kind. StationIDs 7_1 to 7_(count) cover the 7_1
                    // to 7_1000 that 10,000 samples point to. Other columns are filled by kind:
                    // yes/no alternates with s+r, integers get s*10+r, floats get 45000.25 + s/7 +
                    // r, and text names the column, the row and the station.
                    if (name == "ProjectID") st.bind(k, projectID);
                    else if (name == "StationID") st.bind(k, QString("7_%1").arg(s + 1));
                    else if (cols[i].kind == db::FieldKind::YesNo) st.bind(k, (s + r) % 2 == 1);
                    else if (db::isIntegerKind(cols[i].kind)) st.bind(k, s * 10 + r);
                    else if (db::isFloatKind(cols[i].kind)) st.bind(k, 45000.25 + s / 7.0 + r);
                    else st.bind(k, QString("%1 %2 of station %3").arg(name).arg(r).arg(s));
                }
                st.run();
            }
    }
    tx.commit();
}

// Only tables whose names start with TA_Sample, TA_Lab or TA_Station are copied. For factor 3 a
// row with USID 7_5 gains copies 7_5c1 and 7_5c2. Columns not named in keys, ProjectID among them,
// are copied unchanged.
void multiplyProject(db::Connection& c, int factor)
{
    // The key columns that make a copy's rows its own: "7_<n>" becomes
    // "7_<n>c<copy>", "-7_<n>" likewise.
    const QStringList keys = {"USID", "StationID", "LabSampleID"};
    db::Transaction tx(c);
    for (const QString& table : c.tableNames()) {
        if (!table.startsWith("TA_Sample") && !table.startsWith("TA_Lab") && !table.startsWith("TA_Station")) continue;
        const auto cols = c.tableColumns(table);
        // The highest rowid is read before any copy is made, so every copy takes only the original
        // rows and never an earlier copy. On an empty table max() gives NULL, original stays 0,
        // and nothing is copied.
        const auto last = c.scalar("SELECT max(rowid) FROM " + db::quoteIdent(table));
        const std::int64_t original = last && std::holds_alternative<std::int64_t>(*last) ? std::get<std::int64_t>(*last) : 0;
        for (int copy = 1; copy < factor; ++copy) {
            QStringList select;
            for (const auto& col : cols) {
                const QString q = db::quoteIdent(col.name);
                // SQL || on a NULL key gives NULL, so a NULL key stays NULL in its copies.
                select << (keys.contains(col.name) ? QString("%1 || 'c%2'").arg(q).arg(copy) : q);
            }
            QStringList names;
            for (const auto& col : cols) names << db::quoteIdent(col.name);
            // The explicit column list makes the inserted columns match the select list's order.
            c.execScript("INSERT INTO " + db::quoteIdent(table) + " (" + names.join(',') + ") SELECT " +
                         select.join(',') + " FROM " + db::quoteIdent(table) +
                         QString(" WHERE rowid <= %1 ORDER BY rowid").arg(original));
        }
    }
    tx.commit();
}

// A function-local static: built on the first call, and shared by every later call in the process.
BenchProject& BenchProject::instance()
{
    static BenchProject project;
    return project;
}

// m_dir is declared before m_path, so the temporary folder exists before its file path is taken.
// The fill sizes come from BenchProjectSize's defaults, 10,000 samples and 20,000 analyses.
BenchProject::BenchProject()
{
    m_header.ProjectID = "BENCH";
    m_header.ProjectName = "Benchmark";
    m_path = m_dir.filePath("BENCH_PN_Benchmark.db");
    db::createDatabase(m_path, db::SchemaKind::Project);
    db::Connection c;
    c.open(m_path);
    std::fprintf(stderr, "Generating %d samples and %d lab analyses...\n", m_size.samples, m_size.labAnalyses);
    fillSamples(c, m_header, m_size.samples);
    fillLabAnalyses(c, m_header, m_size.labAnalyses);
}

}  // namespace tavo::bench
