/*
 * Tests that samples written through SampleList and Sample are stored column by column across the
 * sample tables, and read back equal to what a save should keep. It also checks that saves and
 * deletes run as a whole or leave every row as it was. Records come from fullSample and the
 * expected reload from storedPart; stored rows are checked with the fixture's plain-SQL helpers.
 * The tests follow a sample's life: a list load holds its main row only, LoadDetails reads the
 * detail and media records, SetData takes an editor's data, and a save writes what is held. Faults
 * come from refuse triggers and dropped columns, with the RecordingPrompt showing what the user is
 * told.
 */
#include "DataFixture.h"
#include "SampleFill.h"

#include "data/Sample.h"
#include "data/SampleList.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::test;
using SAMPLESPACE::TSampleData;

namespace {

// Every table a sample's rows sit in; a dump over them shows whether a failed save or delete
// changed anything.
const std::vector<QString> kSampleTables = {
    "TA_Sample",           "TA_SampleLabResultID", "TA_SampleAccessPersonnel", "TA_SampleAccessRights",
    "TA_SampleAir",        "TA_SampleDescriptors", "TA_SampleBiological",      "TA_SampleGroundWater",
    "TA_SampleOther",      "TA_SamplePersonnel",   "TA_SamplePhotos",          "TA_SampleRock",
    "TA_SampleSoil",       "TA_SampleSolid",       "TA_SampleSurfaceWater"};
// One table per media record; a sample has a row in at most the one its MediaType names.
const std::vector<QString> kMediaTables = {"TA_SampleSoil",  "TA_SampleRock",       "TA_SampleSurfaceWater",
                                           "TA_SampleGroundWater", "TA_SampleSolid", "TA_SampleBiological",
                                           "TA_SampleAir",   "TA_SampleOther"};

using I = std::int64_t;
// An answer or a measurement as stored: NULL while empty.
db::Value B(const std::optional<bool>& b) { return b ? db::Value(I(*b ? 1 : 0)) : db::Value(); }
// V and N do for reals and integers what B does for flags, so the row checks compare against NULL
// where a member is empty.
db::Value V(const std::optional<double>& v) { return v ? db::Value(*v) : db::Value(); }
db::Value N(const std::optional<int>& v) { return v ? db::Value(I(*v)) : db::Value(); }
using Columns = std::vector<std::pair<QString, db::Value>>;

class SampleStoreTest : public ProjectDbTest {
protected:
    // Saves data as a new sample through one list.
    bool saveNew(const TSampleData& d)
    {
        // A list of its own, dropped on return, so whatever the test reads afterwards comes from
        // the database and not from this object.
        SampleList list(db, header);
        auto s = list.AddSample(d);
        return s && test::save(*s);
    }
    // Reads the sample back through a fresh list load and its details.
    TSampleData reload(const QString& usid, bool details = true)
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value. A missing sample yields a default record, so the caller's comparisons
        // fail as well.
        SampleList list(db, header);
        EXPECT_TRUE(list.Load());
        auto s = list.FindSample(usid);
        if (!s) {
            ADD_FAILURE() << "no sample " << usid.toStdString();
            return {};
        }
        // With details false the record is what a list load alone holds.
        if (details) EXPECT_TRUE(s->LoadDetails());
        return s->GetData();
    }
};

TEST_F(SampleStoreTest, EveryMediaTypeRoundTripsEveryField)
{
    // MediaType, table that holds the record (none for an unknown type).
    const std::vector<std::pair<QString, QString>> cases = {
        {"Soil", "TA_SampleSoil"},         {"Rock", "TA_SampleRock"},
        {"Surface water", "TA_SampleSurfaceWater"}, {"Groundwater", "TA_SampleGroundWater"},
        {"Fluid", "TA_SampleSurfaceWater"}, {"Solid", "TA_SampleSolid"},
        {"Biological", "TA_SampleBiological"}, {"Air", "TA_SampleAir"},
        {"Other", "TA_SampleOther"},       {"surface water", ""},
        {"", ""}};
    // run gives each case its USID, its prefix and its flag bit. The fifth case, "Fluid", gets
    // U_4, prefix 5 and bit 1.
    int run = 0;
    for (const auto& [mediaType, table] : cases) {
        SCOPED_TRACE(mediaType.toStdString());
        const QString usid = QString("U_%1").arg(run);
        const TSampleData d = fullSample(usid, mediaType, run + 1, run % 3);
        ++run;
        ASSERT_TRUE(saveNew(d));
        const TSampleData back = reload(usid);
        // What a reload should give: only the media record of the type survives.
        const TSampleData want = storedPart(d);
        // Sections first, for a readable failure; then the whole record.
        EXPECT_EQ(back.LabResultIDs, want.LabResultIDs);
        EXPECT_EQ(back.Description, want.Description);
        EXPECT_EQ(back.AccessRights, want.AccessRights);
        EXPECT_EQ(back.Soil, want.Soil);
        EXPECT_EQ(back.SurfaceWater, want.SurfaceWater);
        EXPECT_EQ(back.GroundWater, want.GroundWater);
        EXPECT_EQ(back.Rock, want.Rock);
        EXPECT_EQ(back.Solid, want.Solid);
        EXPECT_EQ(back.Biological, want.Biological);
        EXPECT_EQ(back.Air, want.Air);
        EXPECT_EQ(back.Other, want.Other);
        EXPECT_TRUE(back == want);
        // Exactly one media table gets a row. For "surface water" and "" the expected table is
        // empty, which matches no name, so none does.
        for (const QString& t : kMediaTables) EXPECT_EQ(count(t, "USID", usid), t == table ? 1 : 0) << t.toStdString();
    }
}

TEST_F(SampleStoreTest, StoredRowsCarryEachValueInTheColumnOfItsName)
{
    const TSampleData d = fullSample("U_1", "Soil", 3);
    ASSERT_TRUE(saveNew(d));

    // SampleNumber and Additional are expected as texts ("007", "1.50"), not as numbers;
    // ScheduleID is not optional and is compared directly.
    expectRow("TA_Sample", "USID", "U_1", {{"ProjectID", QString("P-7")},
                            {"USID", d.USID},
                            {"MediaType", d.MediaType},
                            {"PermitRequired", B(d.PermitRequired)},
                            {"SampleDate", V(d.SampleDate)},
                            {"EndDate", V(d.EndDate)},
                            {"Collected", B(d.Collected)},
                            {"SampleNumber", QString("007")},
                            {"Elevation", *d.Elevation},
                            {"ElevUnits", d.ElevUnits},
                            {"XCoord", *d.XCoord},
                            {"YCoord", *d.YCoord},
                            {"Location", d.Location},
                            {"StationID", d.StationID},
                            {"ScheduleID", I(d.ScheduleID)},
                            {"UWID", d.UWID},
                            {"BoreholeName", d.BoreholeName},
                            {"CaptureMethod", d.CaptureMethod},
                            {"Methodology", d.Methodology},
                            {"RiskSource", d.RiskSource},
                            {"Weather", d.Weather},
                            {"Additional", QString("1.50")},
                            {"LabName", d.LabName},
                            {"LabID", N(d.LabID)},
                            {"Purpose", d.Purpose},
                            {"SampleType", d.SampleType},
                            {"SamplingCompanyID", N(d.SamplingCompanyID)},
                            {"SamplingResult", d.SamplingResult},
                            {"Continuous", B(d.Continuous)},
                            {"Variances", d.Variances},
                            {"FieldComments", d.FieldComments},
                            {"Extracted", B(d.Extracted)},
                            {"Filtered", B(d.Filtered)},
                            {"Filter", d.Filter},
                            {"FilterSize", *d.FilterSize},
                            {"FilterUnits", d.FilterUnits},
                            {"COC", d.COC},
                            {"CoolerID", d.CoolerID},
                            {"QCSequenceID", d.QCSequenceID},
                            {"QCSampleCode", d.QCSampleCode},
                            {"NumberComposites", I(*d.NumberComposites)},
                            {"DateUploaded", V(d.DateUploaded)},
                            {"Uploaded", B(d.Uploaded)}});
    const auto& so = d.Soil;
    expectRow("TA_SampleSoil", "USID", "U_1", {{"ProjectID", QString("P-7")},
                                {"USID", d.USID},
                                {"Depth", V(so.Depth)},
                                {"DepthUnits", so.DepthUnits},
                                {"SampleSize", V(so.SampleSize)},
                                {"SizeUnits", so.SizeUnits},
                                {"DryWeight", V(so.DryWeight)},
                                {"WetWeight", V(so.WetWeight)},
                                {"WeightUnits", so.WeightUnits},
                                {"Volume", V(so.Volume)},
                                {"VolumeUnits", so.VolumeUnits},
                                {"Color", so.Color},
                                {"Odour", so.Odour},
                                {"SoilType", so.SoilType},
                                {"Porosity", so.Porosity},
                                {"Consistency", so.Consistency},
                                {"VOC", V(so.VOC)},
                                {"Recovery", so.Recovery},
                                {"Mineralogy", QString("quartz\r\n\r\nmica\r\n")},
                                {"SecElements", so.SecElements[0] + "\r\n" + so.SecElements[1] + "\r\n"}});
    const auto& a = d.AccessRights;
    expectRow("TA_SampleAccessRights", "USID", "U_1", {{"ProjectID", QString("P-7")},
                                        {"USID", d.USID},
                                        {"Restricted", I(1)},
                                        {"RestrictionType", a.RestrictionType},
                                        {"RestrictionLevel", a.RestrictionLevel}});

    // Photos are numbered from 1 in list order.
    db::Statement st = db.prepare("SELECT ID, FileName, ProjectID FROM TA_SamplePhotos WHERE USID = 'U_1' ORDER BY rowid");
    // Photos are read back in rowid order, with IDs 1, 2, 3 and the project's ID on each row.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), i + 1);
        EXPECT_EQ(st.text(1), d.Description.Photos[size_t(i)]);
        EXPECT_EQ(st.text(2), "P-7");
    }
    EXPECT_FALSE(st.step());
    // The second requested analysis is the one with the LabSampleID "0"; LIMIT 1 OFFSET 1 picks it
    // by rowid.
    const auto& lr = d.LabResultIDs[1];
    st = db.prepare("SELECT LabID, LabSampleID, LabReferenceID, Parameters, Sequence, DateAnalysed FROM "
                    "TA_SampleLabResultID WHERE USID = 'U_1' ORDER BY rowid LIMIT 1 OFFSET 1");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), lr.LabID);
    EXPECT_EQ(st.text(1), "0");
    EXPECT_EQ(st.text(2), lr.LabReferenceID);
    EXPECT_EQ(st.text(3), lr.Parameters);
    EXPECT_EQ(st.text(4), lr.Sequence);
    EXPECT_EQ(st.real(5), lr.DateAnalysed);
}

TEST_F(SampleStoreTest, MediaRowsCarryEachValueInTheColumnOfItsName)
{
    // Each medium is saved under its own USID "M_<type>", all with prefix 5.
    auto saved = [&](const QString& mediaType) {
        const TSampleData d = fullSample("M_" + mediaType, mediaType, 5);
        EXPECT_TRUE(saveNew(d));
        return d;
    };
    const QString P = "P-7";
    {
        const TSampleData d = saved("Fluid");
        const auto& m = d.SurfaceWater;
        expectRow("TA_SampleSurfaceWater", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"FluidType", m.FluidType},
                   {"Volume", V(m.Volume)},
                   {"VolumeUnits", m.VolumeUnits},
                   {"Color", m.Color},
                   {"Odour", m.Odour},
                   {"Shine", B(m.Shine)},
                   {"SourceType", m.SourceType},
                   {"SourceName", m.SourceName},
                   {"DrainageBasin", m.DrainageBasin},
                   {"FlowRateMethod", N(m.FlowRateMethod)},
                   {"PipeDiameter", V(m.PipeDiameter)},
                   {"PipeDiameterUnits", m.PipeDiameterUnits},
                   {"Width", V(m.Width)},
                   {"WidthUnits", m.WidthUnits},
                   {"Depth", V(m.Depth)},
                   {"DepthUnits", m.DepthUnits},
                   {"Roughness", V(m.Roughness)},
                   {"Velocity", V(m.Velocity)},
                   {"VelocityUnits", m.VelocityUnits},
                   {"FlowRate", V(m.FlowRate)},
                   {"FlowRateUnits", m.FlowRateUnits},
                   {"Freeboard", V(m.Freeboard)},
                   {"FreeboardUnits", m.FreeboardUnits},
                   {"Inflows", m.Inflows},
                   {"Outflows", m.Outflows},
                   {"SpecifyRelease", B(m.SpecifyRelease)},
                   {"ReleaseDate", V(m.ReleaseDate)},
                   {"Containment", m.Containment},
                   {"Treatment", m.Treatment}});
    }
    {
        const TSampleData d = saved("Groundwater");
        const auto& m = d.GroundWater;
        expectRow("TA_SampleGroundWater", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"WaterDepth", V(m.WaterDepth)},
                   {"DepthUnits", m.DepthUnits},
                   {"DepthCollected", V(m.DepthCollected)},
                   {"Volume", V(m.Volume)},
                   {"VolumeUnits", m.VolumeUnits},
                   {"Color", m.Color},
                   {"Odour", m.Odour},
                   {"Shine", B(m.Shine)},
                   {"LNAPL", B(m.LNAPL)},
                   {"LNAPLDepth", V(m.LNAPLDepth)},
                   {"MonitoringRound", m.MonitoringRound},
                   {"MonitoringUnit", m.MonitoringUnit},
                   {"Methodology", m.Methodology}});
    }
    {
        const TSampleData d = saved("Rock");
        const auto& m = d.Rock;
        expectRow("TA_SampleRock", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"Depth", V(m.Depth)},
                   {"DepthUnits", m.DepthUnits},
                   {"SampleSize", V(m.SampleSize)},
                   {"SizeUnits", m.SizeUnits},
                   {"Weight", V(m.Weight)},
                   {"WeightUnits", m.WeightUnits},
                   {"RockType", m.RockType},
                   {"Composition", m.Composition},
                   {"Mineralogy", m.Mineralogy[0] + "\r\n" + m.Mineralogy[1] + "\r\n" + m.Mineralogy[2] + "\r\n"},
                   {"SecondaryElements", m.SecondaryElements[0] + "\r\n"},
                   {"Inclusions", m.Inclusions},
                   {"Color", m.Color},
                   {"Origin", m.Origin},
                   {"Weathering", m.Weathering},
                   {"Texture", m.Texture},
                   {"FracturesPresent", B(m.FracturesPresent)},
                   {"FractureSpacing", V(m.FractureSpacing)},
                   {"FractureSpacingUnits", m.FractureSpacingUnits},
                   {"FractureDescription", m.FractureDescription},
                   {"JointingPresent", B(m.JointingPresent)},
                   {"JointingSpacing", V(m.JointingSpacing)},
                   {"JointingSpacingUnits", m.JointingSpacingUnits},
                   {"JointingDescription", m.JointingDescription}});
    }
    {
        const TSampleData d = saved("Solid");
        const auto& m = d.Solid;
        expectRow("TA_SampleSolid", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"SolidType", m.SolidType},
                   {"DryWeight", V(m.DryWeight)},
                   {"WetWeight", V(m.WetWeight)},
                   {"WeightUnits", m.WeightUnits},
                   {"Volume", V(m.Volume)},
                   {"VolumeUnits", m.VolumeUnits},
                   {"Source", m.Source},
                   {"Containment", m.Containment},
                   {"Treatment", m.Treatment},
                   {"Disposal", m.Disposal},
                   {"Color", m.Color},
                   {"Odour", m.Odour},
                   {"Consistency", m.Consistency},
                   {"Mineralogy", m.Mineralogy[0] + "\r\n"},
                   {"SecElements", m.SecElements[0] + "\r\n\r\n"}});
    }
    {
        const TSampleData d = saved("Biological");
        const auto& m = d.Biological;
        expectRow("TA_SampleBiological", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"Type", N(m.Type)},
                   {"Class", m.Class},
                   {"Order", m.Order},
                   {"Family", m.Family},
                   {"Species", m.Species},
                   {"Weight", V(m.Weight)},
                   {"WeightUnits", m.WeightUnits},
                   {"Volume", V(m.Volume)},
                   {"VolumeUnits", m.VolumeUnits},
                   {"Disinfectant", m.Disinfectant},
                   {"TideState", m.TideState},
                   {"LifeStage", m.LifeStage},
                   {"Gender", m.Gender},
                   {"TissueType", m.TissueType},
                   {"SampleArea", V(m.SampleArea)},
                   {"AreaUnits", m.AreaUnits},
                   {"LowerSampleSize", V(m.LowerSampleSize)},
                   {"UpperSampleSize", V(m.UpperSampleSize)},
                   {"SizeUnits", m.SizeUnits},
                   {"LowerSampleWeight", V(m.LowerSampleWeight)},
                   {"UpperSampleWeight", V(m.UpperSampleWeight)},
                   {"Taxonomist", m.Taxonomist},
                   {"TaxonomicLevel", m.TaxonomicLevel},
                   {"Info", m.Info}});
    }
    {
        const TSampleData d = saved("Air");
        const auto& m = d.Air;
        expectRow("TA_SampleAir", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"Type", m.Type},
                   {"Volume", V(m.Volume)},
                   {"VolumeUnits", m.VolumeUnits},
                   {"FlowRate", V(m.FlowRate)},
                   {"FlowRateUnits", m.FlowRateUnits},
                   {"AmbientAir", m.AmbientAir},
                   {"SourceAir", m.SourceAir},
                   {"AirQuality", m.AirQuality}});
    }
    {
        const TSampleData d = saved("Other");
        const auto& m = d.Other;
        expectRow("TA_SampleOther", "USID", d.USID,
                  {{"ProjectID", P},
                   {"USID", d.USID},
                   {"Pressure", V(m.Pressure)},
                   {"PressureUnits", m.PressureUnits},
                   {"Temperature", V(m.Temperature)},
                   {"TemperatureUnits", m.TemperatureUnits},
                   {"WindSpeed", V(m.WindSpeed)},
                   {"WindSpeedUnits", m.WindSpeedUnits},
                   {"Rainfall", V(m.Rainfall)},
                   {"RainfallUnits", m.RainfallUnits},
                   {"Info", m.Info}});
    }
}

TEST_F(SampleStoreTest, SavingAgainUpdatesInPlaceAndKeepsOneRowPerRecord)
{
    SampleList list(db, header);
    TSampleData d = fullSample("U_1", "Fluid", 1);
    auto s = list.AddSample(d);
    ASSERT_TRUE(test::save(*s));
    // The rowid is captured so the check below can tell an update in place from a delete and
    // reinsert.
    const auto rowid = std::get<std::int64_t>(*db.scalar("SELECT rowid FROM TA_Sample WHERE USID = 'U_1'"));
    d.Location = "moved";
    // Emptying the photo list must remove the stored photo rows on the next save.
    d.Description.Photos = {};
    d.SurfaceWater.FluidType = "leachate";
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(count("TA_Sample", "USID", "U_1"), 1);
    EXPECT_EQ(std::get<std::int64_t>(*db.scalar("SELECT rowid FROM TA_Sample WHERE USID = 'U_1'")), rowid);
    EXPECT_EQ(count("TA_SampleSurfaceWater", "USID", "U_1"), 1);
    EXPECT_EQ(count("TA_SampleAccessRights", "USID", "U_1"), 1);
    // The two requested analyses are still in the data, so they stay at two rows rather than
    // doubling.
    EXPECT_EQ(count("TA_SampleLabResultID", "USID", "U_1"), 2);
    EXPECT_EQ(count("TA_SamplePhotos", "USID", "U_1"), 0);
    EXPECT_TRUE(reload("U_1") == storedPart(d));

    // A changed MediaType writes the new medium's table and leaves the old row.
    d.MediaType = "Rock";
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(count("TA_SampleRock", "USID", "U_1"), 1);
    // The old SurfaceWater row is still there, next to the new Rock row.
    EXPECT_EQ(count("TA_SampleSurfaceWater", "USID", "U_1"), 1);
}

TEST_F(SampleStoreTest, SampleFromTheListSavesOnlyWhatItLoaded)
{
    const TSampleData d = fullSample("U_1", "Soil", 1);
    ASSERT_TRUE(saveNew(d));
    const QStringList detailsBefore = dump({"TA_SampleLabResultID", "TA_SampleDescriptors", "TA_SamplePhotos",
                                            "TA_SamplePersonnel", "TA_SampleAccessRights", "TA_SampleAccessPersonnel",
                                            "TA_SampleSoil"});

    SampleList list(db, header);
    ASSERT_TRUE(list.Load());
    auto s = list.FindSample("U_1");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->DetailsLoaded());
    // A list-loaded sample holds no requested analyses until LoadDetails.
    EXPECT_TRUE(s->GetData().LabResultIDs.empty());
    // Linking the sample to another station, as the station editor does.
    TSampleData linked = s->GetData();
    linked.StationID = "S_9";
    s->SetData(linked);
    // Saving a sample without details writes TA_Sample only; the detail and media rows must be
    // untouched.
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(std::get<QString>(*db.scalar("SELECT StationID FROM TA_Sample WHERE USID = 'U_1'")), "S_9");
    EXPECT_EQ(dump({"TA_SampleLabResultID", "TA_SampleDescriptors", "TA_SamplePhotos", "TA_SamplePersonnel",
                    "TA_SampleAccessRights", "TA_SampleAccessPersonnel", "TA_SampleSoil"}),
              detailsBefore);

    // After LoadDetails the details are the sample's own and are written.
    ASSERT_TRUE(s->LoadDetails());
    EXPECT_TRUE(s->DetailsLoaded());
    TSampleData edited = s->GetData();
    edited.Description.Photos.push_back("four.jpg");
    s->SetData(edited);
    ASSERT_TRUE(test::save(*s));
    // Three photos from fullSample plus the one added gives four rows.
    EXPECT_EQ(count("TA_SamplePhotos", "USID", "U_1"), 4);
    EXPECT_EQ(count("TA_SampleSoil", "USID", "U_1"), 1);
}

TEST_F(SampleStoreTest, ListLoadedSampleHoldsItsRowOnlyUntilDetailsAreLoadedOrSet)
{
    const TSampleData d = fullSample("U_1", "Rock", 1);  // all eight media records filled
    ASSERT_TRUE(saveNew(d));
    TSampleData rowOnly;
    // Copies only the TSampleRow part, the main-row members, into a default record: what a list
    // load holds.
    static_cast<SAMPLESPACE::TSampleRow&>(rowOnly) = d;

    SampleList list(db, header);
    ASSERT_TRUE(list.Load());
    auto s = list.FindSample("U_1");
    ASSERT_TRUE(s);
    // A list-loaded sample holds no detail data, so DetailBytes is zero.
    EXPECT_EQ(s->DetailBytes(), 0u);
    EXPECT_EQ(s->GetData(), rowOnly);

    // Loading reads the details and the one media record of its type.
    ASSERT_TRUE(s->LoadDetails());
    EXPECT_EQ(s->GetData(), storedPart(d));
    const std::size_t loaded = s->DetailBytes();
    EXPECT_GT(loaded, 0u);

    // What an editor hands back comes back whole, every media record kept.
    s->SetData(d);
    EXPECT_EQ(s->GetData(), d);
    // Data with all eight media records filled takes more than the loaded version with one.
    EXPECT_GT(s->DetailBytes(), loaded);
    // Records back at their defaults are let go.
    s->SetData(rowOnly);
    EXPECT_EQ(s->GetData(), rowOnly);
    EXPECT_EQ(s->DetailBytes(), 0u);
    TSampleData oneMedium = rowOnly;
    oneMedium.Air = d.Air;
    // A single non-default media record is kept as handed in.
    s->SetData(oneMedium);
    EXPECT_EQ(s->GetData(), oneMedium);

    // A new sample made from full data saves all of it, as before.
    SampleList fresh(db, header);
    auto added = fresh.AddSample(fullSample("U_2", "Air", 2));
    ASSERT_TRUE(added && test::save(*added));
    // fullSample draws its values in a fixed order, so calling it again with the same arguments
    // gives the same record to compare against.
    EXPECT_EQ(reload("U_2"), storedPart(fullSample("U_2", "Air", 2)));
}

TEST_F(SampleStoreTest, DeleteRemovesOnlyThatSamplesRows)
{
    // A key with a quote and one that reads like an SQL condition; deleting "A'1" must match no
    // other sample.
    const QStringList usids = {"A'1", "A", "A'1' OR '1'='1", "B"};
    const QStringList media = {"Soil", "Air", "Other", "Fluid"};
    for (int i = 0; i < usids.size(); ++i) ASSERT_TRUE(saveNew(fullSample(usids[i], media[i], i + 1)));
    // Rows of the sample in media tables of earlier media go as well.
    db.execute("INSERT INTO TA_SampleRock (ProjectID, USID) VALUES ('P-7', ?1)", {QString("A'1")});

    SampleList list(db, header);
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_TRUE(test::deleteFrom(list, "A'1"));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOf("A'1"), -1);
    EXPECT_TRUE(prompt.records.empty());
    for (const QString& t : kSampleTables) {
        EXPECT_EQ(count(t, "USID", "A'1"), 0) << t.toStdString();
    }
    for (const QString& u : {"A", "A'1' OR '1'='1", "B"}) {
        EXPECT_EQ(count("TA_Sample", "USID", u), 1);
        // fullSample gives each sample three photos and two access personnel.
        EXPECT_EQ(count("TA_SamplePhotos", "USID", u), 3);
        EXPECT_EQ(count("TA_SampleAccessPersonnel", "USID", u), 2);
    }
    // The sample whose key reads like a condition keeps its media row, in TA_SampleOther.
    EXPECT_EQ(count("TA_SampleOther", "USID", "A'1' OR '1'='1"), 1);
    // An unknown USID fails and leaves the list as it was.
    EXPECT_FALSE(test::deleteFrom(list, "nobody"));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(SampleStoreTest, FailedSaveStepRollsBackTheWholeSaveAndNamesTheStep)
{
    // Refused table, MediaType, method named in the error box. The row of
    // TA_Sample exists already, so its step fails on the update.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"TA_Sample", "Soil", "SaveSample()"},
        {"TA_SampleLabResultID", "Soil", "SaveSampleLabResult()"},
        {"TA_SamplePhotos", "Soil", "SaveSamplePhotos()"},
        {"TA_SampleAccessPersonnel", "Soil", "SaveSampleAccessPersonnel()"},
        {"TA_SampleSoil", "Soil", "SaveSampleSoil()"},
        {"TA_SampleSurfaceWater", "Fluid", "SaveSampleSurfaceWater()"},
        {"TA_SampleBiological", "Biological", "SaveSampleBiological()"},
    };
    for (const auto& [table, mediaType, method] : cases) {
        SCOPED_TRACE(table.toStdString());
        // A sample saved before, whose second save fails part-way.
        const QString usid = "F_" + table;
        TSampleData d = fullSample(usid, mediaType, 1);
        ASSERT_TRUE(saveNew(d));
        const QStringList before = dump(kSampleTables);
        refuse(table, table == "TA_Sample" ? "UPDATE" : "INSERT");
        prompt.clear();

        SampleList list(db, header);
        ASSERT_TRUE(list.Load());
        auto s = list.FindSample(usid);
        // Details are loaded so the save writes them; without them only the main row is written.
        ASSERT_TRUE(s->LoadDetails());
        d.Location = "changed";
        // A new requested analysis and a new photo, so the save has rows to write in those tables
        // beyond what is stored.
        d.LabResultIDs.push_back({9, "-9_1", "p", "r", "s", 1.0});
        d.Description.Photos.push_back("new.jpg");
        s->SetData(d);
        EXPECT_FALSE(test::save(*s));

        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, "Error in method " + method + "\n\n MESSAGE: refused by the test");
        EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
        // The dump matches even when the refused step comes after others, so every earlier step of
        // the same save was rolled back.
        EXPECT_EQ(dump(kSampleTables), before);
        // No transaction is left open after the failed save.
        EXPECT_EQ(db.transactionDepth(), 0);
        // Dropped so later rounds are not refused.
        db.execScript("DROP TRIGGER \"refuse_" + table + "\"");
    }
}

TEST_F(SampleStoreTest, FailedDeleteKeepsEveryRowAndTheSample)
{
    ASSERT_TRUE(saveNew(fullSample("U'1", "Air", 1)));
    const QStringList before = dump(kSampleTables);
    // Deletes from the air table are refused, so the delete fails part-way through the sample's
    // tables.
    refuse("TA_SampleAir", "DELETE");

    SampleList list(db, header);
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(test::deleteFrom(list, "U'1"));
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Error deleting TA_SampleAir WHERE USID  = U'1;");
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Error);
    // Rows deleted before the refused step are back, and the sample stays in the list.
    EXPECT_EQ(dump(kSampleTables), before);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.FindSample("U'1"), nullptr);
}

TEST_F(SampleStoreTest, ListFindsAddsAndLoadsOnce)
{
    SampleList list(db, header);
    ASSERT_TRUE(list.Load());  // empty table: an empty, loaded list
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_TRUE(saveNew(fullSample("X_1", "Soil", 1)));
    EXPECT_TRUE(list.Load());  // read once: the new row is not picked up
    EXPECT_EQ(list.GetCount(), 0);

    TSampleData first = fullSample("X_1", "Soil", 1);
    TSampleData second = first;
    second.SampleNumber = "second";
    auto a = list.AddSample(first);
    list.AddSample(second);
    EXPECT_EQ(list.FindSample("X_1"), a);
    // Lookup compares keys exactly: "x_1" does not find "X_1".
    EXPECT_EQ(list.FindSample("x_1"), nullptr);
    EXPECT_EQ(list.GetSample(2), nullptr);
    EXPECT_EQ(list.GetSample(-1), nullptr);
    // Deleting a key removes the first entry of it, so the one marked "second" remains.
    ASSERT_TRUE(test::deleteFrom(list, "X_1"));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetSample(0)->GetSampleNumber(), "second");

    // The kept copies follow SetData; SetStationID and SetScheduleID change
    // the data that GetData returns as well, so a later save keeps them.
    auto s = list.GetSample(0);
    // The setters change the data GetData returns, not only what the getters report, and leave
    // other members as they were.
    s->SetStationID("S_2");
    s->SetScheduleID(41);
    EXPECT_EQ(s->GetStationID(), "S_2");
    EXPECT_EQ(s->GetData().StationID, "S_2");
    EXPECT_EQ(s->GetScheduleID(), 41);
    EXPECT_EQ(s->GetData().ScheduleID, 41);
    EXPECT_EQ(s->GetData().SampleNumber, "second");
    second.USID = "X_2";
    s->SetData(second);
    // SetData replaces the key and the station the getters report.
    EXPECT_EQ(s->GetUSID(), "X_2");
    EXPECT_EQ(s->GetStationID(), second.StationID);

    // A copy handed out shares nothing with the sample.
    TSampleData copy = s->GetData();
    // The change to the copy must not reach the sample's own Soil list.
    copy.Soil.Mineralogy.push_back("extra");
    EXPECT_EQ(s->GetData().Soil.Mineralogy, second.Soil.Mineralogy);
}

TEST_F(SampleStoreTest, LoadingTakesTheLastRowAndReadsNoRowAsNone)
{
    TSampleData d = fullSample("W_1", "Groundwater", 1);
    d.AccessRights.RestrictionLevel = "Power User";
    ASSERT_TRUE(saveNew(d));
    // A second groundwater row for W_1, added after the saved one. Loading takes the last row, so
    // -1 reads as a set flag, NULL as no answer, and missing columns as empty.
    db.execute("INSERT INTO TA_SampleGroundWater (USID, Shine, LNAPL, Color) VALUES ('W_1', -1, NULL, 'brown')");
    // A second access-rights row whose values differ from the saved ones, so the check shows which
    // row was read.
    db.execute("INSERT INTO TA_SampleAccessRights (USID, Restricted, RestrictionType, RestrictionLevel) "
               "VALUES ('W_1', 0, 'Level', 'Guest User')");

    SampleList list(db, header);
    ASSERT_TRUE(list.Load());
    auto s = list.FindSample("W_1");
    ASSERT_TRUE(s->LoadDetails());
    TSampleData back = s->GetData();
    EXPECT_EQ(back.GroundWater.Shine, std::optional<bool>(true));
    EXPECT_EQ(back.GroundWater.LNAPL, std::nullopt);  // NULL answer: none, not "No"
    EXPECT_EQ(back.GroundWater.Color, "brown");
    EXPECT_EQ(back.GroundWater.Methodology, "");  // NULL text
    EXPECT_EQ(back.GroundWater.WaterDepth, std::nullopt);  // NULL number: none, not 0
    EXPECT_FALSE(back.AccessRights.Restricted);
    EXPECT_EQ(back.AccessRights.RestrictionLevel, "Guest User");
    // A save after such a load leaves one row per table for the sample.
    ASSERT_TRUE(test::save(*s));
    EXPECT_EQ(count("TA_SampleGroundWater", "USID", "W_1"), 1);
    EXPECT_EQ(count("TA_SampleAccessRights", "USID", "W_1"), 1);

    // Without rows the access rights and the media record are read as none:
    // nothing of an earlier read (or of the object) stays.
    db.execute("DELETE FROM TA_SampleAccessRights");
    db.execute("DELETE FROM TA_SampleGroundWater");
    // Values set through SetData that a load finding no rows must clear.
    TSampleData held = s->GetData();
    held.AccessRights.Restricted = true;
    held.AccessRights.RestrictionType = "Personnel";
    held.GroundWater.Odour = "none";
    s->SetData(held);
    ASSERT_TRUE(s->LoadDetails());
    EXPECT_FALSE(s->GetData().AccessRights.Restricted);
    EXPECT_EQ(s->GetData().AccessRights.RestrictionType, "");
    EXPECT_EQ(s->GetData().AccessRights.RestrictionLevel, "");
    // The media record comes back fully default, so nothing of the earlier load or of the SetData
    // values remains.
    EXPECT_EQ(s->GetData().GroundWater, SAMPLESPACE::SGroundWaterData{});
}

TEST(SampleStringList, JoinsAndSplitsLines)
{
    using V = std::vector<QString>;
    // Joining puts "\r\n" after every item, so one empty item gives "\r\n" and no items give an
    // empty text.
    EXPECT_EQ(Sample::JoinStringList({"quartz", "mica"}), "quartz\r\nmica\r\n");
    EXPECT_EQ(Sample::JoinStringList({}), "");
    EXPECT_EQ(Sample::JoinStringList({""}), "\r\n");
    // Splitting takes "\r\n", "\n" or "\r" alone as a line end. A line end after the last item
    // closes it rather than starting an empty one: "a\rb\n\nc" gives a, b, "", c.
    const std::vector<std::pair<QString, V>> splits = {
        {"", {}},
        {"\r\n", {""}},
        {"quartz\r\nmica\r\n", {"quartz", "mica"}},
        {"quartz\nmica", {"quartz", "mica"}},
        {"a\rb\n\nc", {"a", "b", "", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
    };
    for (const auto& [text, items] : splits) EXPECT_EQ(Sample::SplitStringList(text), items) << text.toStdString();
    // Lists with empty items survive a join and a split; {"", ""} becomes "\r\n\r\n" and back.
    for (const V& list : {V{"x", "", "y"}, V{"", ""}, V{"only"}})
        EXPECT_EQ(Sample::SplitStringList(Sample::JoinStringList(list)), list);
}

}  // namespace

// A project file whose detail or media table lacks a column: the details are
// not read (no member quietly "" or 0), the error box names table and column,
// and a save afterwards writes nothing over the detail rows. A sample without
// a row in that table is told the same.
TEST(SampleMissingColumn, LoadIsRefusedAndNamesTableAndColumn)
{
    struct Case {
        const char* table;
        const char* column;
        const char* medium;
    };
    // Each case drops one column from a table the sample's details or media record are read from;
    // medium picks the sample's MediaType so the media case is read at all.
    const Case cases[] = {
        {"TA_SampleSoil", "Odour", "Soil"},                // a field of the media record
        {"TA_SampleSoil", "SecElements", "Soil"},          // a list of the media record
        {"TA_SampleLabResultID", "Parameters", "Rock"},    // requested analyses
        {"TA_SamplePersonnel", "LastName", "Air"},         // description
        {"TA_SamplePhotos", "FileName", "Air"},            // description
        {"TA_SampleAccessRights", "RestrictionLevel", "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // A database of its own per case, so a dropped column never carries into the next case.
        QTemporaryDir dir;
        db::Connection db;
        db.open(makeDatabase(dir, db::SchemaKind::Project));
        TAVO_Project header;
        header.ProjectID = "P-7";
        RecordingPrompt prompt;
        {
            SampleList writer(db, header);
            ASSERT_TRUE(test::save(*writer.AddSample(fullSample("U_1", c.medium, 1))));
            // A sample with only its key and medium, so it has no rows in most detail tables; it
            // must be refused the same way.
            TSampleData bare;
            bare.USID = "U_2";
            bare.MediaType = c.medium;
            ASSERT_TRUE(test::save(*writer.AddSample(bare)));
        }
        // The column is dropped after both samples are saved, so only reads meet the missing
        // column.
        db.execScript(QString("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(c.table, c.column));
        const QStringList before = dumpTables(db, kSampleTables);

        SampleList list(db, header);
        ASSERT_TRUE(list.Load());
        const QString told = QString("The table %1 has no column \"%2\".").arg(c.table, c.column);
        // Both samples: the one with rows in the table and the one without.
        for (const QString usid : {QString("U_1"), QString("U_2")}) {
            auto s = list.FindSample(usid);
            ASSERT_TRUE(s);
            prompt.clear();
            EXPECT_FALSE(s->LoadDetails()) << usid.toStdString();
            EXPECT_FALSE(s->DetailsLoaded());
            ASSERT_TRUE(prompt.last());
            EXPECT_TRUE(prompt.last()->text.contains(told)) << prompt.last()->text.toStdString();
            // Saved as it stands: its main row only.
            EXPECT_TRUE(test::save(*s));
        }
        // For the soil cases the soil load on its own is refused with the same sentence.
        if (QString(c.table) == "TA_SampleSoil") {
            auto s = list.FindSample("U_1");
            EXPECT_FALSE(s->LoadSoilData());
            ASSERT_TRUE(prompt.last());
            EXPECT_TRUE(prompt.last()->text.contains(told));
        }
        // No table changed, even after the saves of both samples.
        EXPECT_EQ(dumpTables(db, kSampleTables), before);
    }
}
