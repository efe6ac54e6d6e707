// The media sheets' descriptions: each caption shows its own member and the
// sheet gives back what it was filled with; numbers that are no numbers are
// refused; hidden rows keep their text.

#include "editors/sample/MediaSheetRows.h"
#include "platform/text/Numbers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace tavo;
using namespace tavo::grid;
using namespace SAMPLESPACE;

namespace {

// What a caption's row shows after the fill: the value and the units.
struct Shown {
    // Looked up with sheetRowOf, so it must match a row's caption exactly, colon included.
    const char* Caption;
    QString Value;
    // Defaults to empty, so a row listed with only a caption and a value must show an empty units
    // cell. Several rows below share a units member with a neighbour and show no units themselves.
    QString Units = {};
};

// Builds a fresh sheet, fills it from `filled`, checks that each row shows the listed value and
// units, then gathers into a value-initialised record and compares it with `expected`. The two
// records differ only when the rows cover part of a record, as with the rock sub-sheets.
template <class R>
void expectRoundTrip(const SheetRows<R>& rows, const R& filled, const R& expected, const std::vector<Shown>& shown)
{
    GridModel model;
    // setupSheet runs before fillSheet. It builds the rows, with their default units as the flow
    // test shows, and the fill then overwrites them.
    setupSheet(model, rows);
    fillSheet(model, rows, filled);
    // Comparing with rowCount makes the shown list complete: a sheet that gains a row fails here
    // until its caption is listed. Hidden rows count too, as the flow list of seven rows shows.
    ASSERT_EQ(int(shown.size()), model.rowCount()) << "every row is listed once";
    for (const Shown& s : shown) {
        const int row = sheetRowOf(rows, s.Caption);
        // sheetRowOf gives a negative row for a caption the sheet does not have, so a misspelt
        // caption stops the check here.
        ASSERT_GE(row, 0) << s.Caption;
        EXPECT_EQ(model.text(row, kSheetValueColumn), s.Value) << s.Caption;
        EXPECT_EQ(model.text(row, kSheetUnitsColumn), s.Units) << s.Caption;
    }
    // Members no row covers stay at their defaults, which is why `expected` for a partial sheet
    // sets only the covered members.
    R gathered{};
    // gatherSheet returns an error only when a row is refused. An empty optional means every row
    // was read.
    ASSERT_FALSE(gatherSheet(model, rows, gathered).has_value());
    EXPECT_TRUE(gathered == expected);
}

}  // namespace

TEST(MediaSheets, SoilShowsEachMemberInItsRowAndGivesItBack)
{
    // Each member gets a distinct value, so a row wired to the wrong member shows the wrong text.
    SSoilData d;
    // The comma operator chains several assignments into one statement.
    d.Depth = 1.5, d.DepthUnits = "feet", d.SampleSize = 2.5, d.SizeUnits = "inches", d.Recovery = "rec";
    d.Volume = 3.5, d.VolumeUnits = "litres", d.DryWeight = 4.5, d.WeightUnits = "kg", d.WetWeight = 5.5;
    d.SoilType = "loam", d.Color = "brown", d.Odour = "none", d.Porosity = "high", d.Consistency = "firm", d.VOC = 6.5;
    // Dry and wet weight share WeightUnits, and only the Dry Weight row shows it. Filled and
    // expected are one record because the soil sheet covers every member set here.
    expectRoundTrip(media::soilRows(), d, d,
                    {{"Depth:", "1.5", "feet"}, {"Sample Size:", "2.5", "inches"}, {"Recovery:", "rec"},
                     {"Volume:", "3.5", "litres"}, {"Dry Weight:", "4.5", "kg"}, {"Wet Weight:", "5.5"},
                     {"Soil Type:", "loam"}, {"Color:", "brown"}, {"Odour:", "none"}, {"Porosity:", "high"},
                     {"Consistency:", "firm"}, {"VOC Reading:", "6.5"}});
}

TEST(MediaSheets, RockGridsShowEachMemberInItsRowAndGiveItBack)
{
    SRockData d;
    d.Depth = 1, d.DepthUnits = "meters", d.SampleSize = 2, d.SizeUnits = "millimeters", d.Weight = 3, d.WeightUnits = "lbs";
    d.RockType = "granite", d.Composition = "felsic", d.Color = "grey", d.Origin = "quarry", d.Weathering = "fresh";
    d.Texture = "coarse", d.Inclusions = "mica\nquartz";
    d.FractureSpacing = 4, d.FractureSpacingUnits = "inches", d.FractureDescription = "open";
    d.JointingSpacing = 5, d.JointingSpacingUnits = "feet", d.JointingDescription = "tight";
    // The main rock sheet does not cover the fracture and jointing members. The record it gathers
    // into keeps them empty, so they are cleared from the expected copy.
    SRockData main = d;
    main.FractureSpacing.reset(), main.FractureSpacingUnits.clear(), main.FractureDescription.clear();
    main.JointingSpacing.reset(), main.JointingSpacingUnits.clear(), main.JointingDescription.clear();
    // Inclusions holds a line break and shows unchanged, so multi-line text passes through a value
    // cell as it is.
    expectRoundTrip(media::rockRows(), d, main,
                    {{"Depth:", "1", "meters"}, {"Sample Size:", "2", "millimeters"}, {"Weight:", "3", "lbs"},
                     {"Rock Type:", "granite"}, {"Composition:", "felsic"}, {"Color:", "grey"}, {"Origin:", "quarry"},
                     {"Weathering:", "fresh"}, {"Texture:", "coarse"}, {"Inclusions:", "mica\nquartz"}});
    // Only the three fracture members are expected back. The rest of the record stays default even
    // though `d` filled them.
    SRockData fractures;
    fractures.FractureSpacing = 4, fractures.FractureSpacingUnits = "inches", fractures.FractureDescription = "open";
    // Both sub-sheets use the captions "Spacing:" and "Description:", so captions are unique only
    // within one sheet.
    expectRoundTrip(media::rockFractureRows(), d, fractures, {{"Spacing:", "4", "inches"}, {"Description:", "open"}});
    SRockData jointing;
    jointing.JointingSpacing = 5, jointing.JointingSpacingUnits = "feet", jointing.JointingDescription = "tight";
    expectRoundTrip(media::rockJointingRows(), d, jointing, {{"Spacing:", "5", "feet"}, {"Description:", "tight"}});
}

TEST(MediaSheets, SurfaceWaterGridsShowEachMemberInItsRowAndGiveItBack)
{
    SSurfaceWaterData d;
    d.Volume = 1, d.VolumeUnits = "millilitres", d.Color = "clear", d.Odour = "sulphur", d.Shine = true;
    d.SourceType = "creek", d.SourceName = "Mill Creek", d.DrainageBasin = "basin", d.Containment = "pond";
    d.Treatment = "none", d.Inflows = "in", d.Outflows = "out", d.Freeboard = 2, d.FreeboardUnits = "inches";
    // The release date is stored as a day number and shown as a year-month-day text, as the listed
    // value shows.
    d.SpecifyRelease = true, d.ReleaseDate = toDayNumber(QDate(2024, 5, 17));
    // The flow sheet reads other members of the same record type, so it gets its own record, and
    // `d` leaves those members unset.
    SSurfaceWaterData flow;
    // FlowRateMethod 1 shows as "Pipe Diameter": the number stores the position of the chosen
    // method.
    flow.FlowRateMethod = 1, flow.Width = 3, flow.WidthUnits = "feet", flow.Depth = 4, flow.DepthUnits = "meters";
    flow.Roughness = 0.8, flow.PipeDiameter = 5, flow.PipeDiameterUnits = "millimeters";
    flow.Velocity = 6, flow.VelocityUnits = "ft/s", flow.FlowRate = 7, flow.FlowRateUnits = "litre/s";
    // True booleans show as "Yes".
    expectRoundTrip(media::surfaceWaterRows(), d, d,
                    {{"Volume Collected:", "1", "millilitres"}, {"Color:", "clear"}, {"Odour:", "sulphur"},
                     {"Shine:", "Yes"}, {"Source Type:", "creek"}, {"Source Name:", "Mill Creek"},
                     {"Drainage Basin:", "basin"}, {"Containment:", "pond"}, {"Treatment:", "none"},
                     {"Inflows:", "in"}, {"Outflows:", "out"}, {"Freeboard:", "2", "inches"},
                     {"Specify last release date:", "Yes"}, {"Release Date:", "2024-05-17"}});
    // All seven flow rows are listed although the pipe method hides some of them, because hidden
    // rows stay in the model.
    expectRoundTrip(media::flowRows(), flow, flow,
                    {{"Calculation Method:", "Pipe Diameter"}, {"Average Width:", "3", "feet"},
                     {"Average Depth:", "4", "meters"}, {"Roughness Factor:", "0.8"},
                     {"Pipe Diameter:", "5", "millimeters"}, {"Velocity:", "6", "ft/s"},
                     {"Flow Rate:", "7", "litre/s"}});
}

TEST(MediaSheets, GroundWaterSolidAirOtherShowEachMemberInItsRowAndGiveItBack)
{
    SGroundWaterData g;
    // The Water Depth row shows no units while Depth Collected shows DepthUnits, so the two depths
    // share one units member.
    g.WaterDepth = 1, g.DepthCollected = 2, g.DepthUnits = "meters", g.Methodology = "tape", g.MonitoringRound = "R1";
    g.MonitoringUnit = "U1", g.Volume = 3, g.VolumeUnits = "litres", g.Color = "clear", g.Odour = "none";
    // LNAPLDepth has no units row of its own, so it is listed with a value alone.
    g.Shine = true, g.LNAPL = true, g.LNAPLDepth = 4;
    expectRoundTrip(media::groundWaterRows(), g, g,
                    {{"Water Depth:", "1"}, {"Depth Collected:", "2", "meters"}, {"Measurement Method:", "tape"},
                     {"Monitoring Round:", "R1"}, {"Monitoring Unit:", "U1"}, {"Volume Collected:", "3", "litres"},
                     {"Color:", "clear"}, {"Odour:", "none"}, {"Shine:", "Yes"}, {"LNAPL Present:", "Yes"},
                     {"LNAPL Depth:", "4"}});

    SSolidData s;
    // The shared weight units show on the Wet Weight row here, the other way round from the soil
    // sheet.
    s.DryWeight = 1, s.WetWeight = 2, s.WeightUnits = "ozs", s.Volume = 3, s.VolumeUnits = "cubic feet";
    s.Color = "black", s.Odour = "tar", s.Consistency = "soft", s.Source = "src", s.Containment = "drum";
    s.Treatment = "tr", s.Disposal = "line 1\nline 2";
    expectRoundTrip(media::solidRows(), s, s,
                    {{"Dry Weight:", "1"}, {"Wet Weight:", "2", "ozs"}, {"Volume:", "3", "cubic feet"},
                     {"Color:", "black"}, {"Odour:", "tar"}, {"Consistency:", "soft"}, {"Source:", "src"},
                     {"Containment:", "drum"}, {"Treatment:", "tr"}, {"Disposal:", "line 1\nline 2"}});

    SAirData a;
    // The air units list spells the flow unit "lite/s", so that spelling is needed for the units
    // cell to show it.
    a.Type = "ambient", a.Volume = 1, a.VolumeUnits = "litres", a.FlowRate = 2, a.FlowRateUnits = "lite/s";
    a.AmbientAir = "amb", a.SourceAir = "src", a.AirQuality = "good";
    expectRoundTrip(media::airRows(), a, a,
                    {{"Air Sample Type:", "ambient"}, {"Volume:", "1", "litres"}, {"Flow Rate:", "2", "lite/s"},
                     {"Ambient Air Description:", "amb"}, {"Source Air Description:", "src"},
                     {"Air Quality:", "good"}});

    SOtherData o;
    // A negative value and values with several decimals show without rounding or padding.
    o.Temperature = -3.5, o.TemperatureUnits = "Celsius", o.Pressure = 1013.25, o.PressureUnits = "mba";
    o.WindSpeed = 12, o.WindSpeedUnits = "knot", o.Rainfall = 0.25, o.RainfallUnits = "mm/hour", o.Info = "fog";
    expectRoundTrip(media::otherRows(), o, o,
                    {{"Temperature:", "-3.5", "Celsius"}, {"Barometric Pressure:", "1013.25", "mba"},
                     {"Wind Speed:", "12", "knot"}, {"Rainfall:", "0.25", "mm/hour"},
                     {"Additional Information:", "fog"}});
}

TEST(MediaSheets, BiologicalShowsEachMemberInItsRowAndGivesItBack)
{
    SBiologicalData b;
    // Type 0 shows as "Plant". The next test traces the other numbers.
    b.Type = 0, b.TissueType = "leaf", b.LifeStage = "adult", b.Gender = "Female", b.Volume = 1, b.VolumeUnits = "litres";
    b.SampleArea = 2, b.AreaUnits = "m2", b.LowerSampleSize = 3, b.UpperSampleSize = 4, b.SizeUnits = "cm";
    b.LowerSampleWeight = 5, b.UpperSampleWeight = 6, b.Weight = 7, b.WeightUnits = "mg", b.TideState = "low";
    b.Disinfectant = "ethanol", b.Class = "Magnoliopsida", b.Order = "Rosales", b.Family = "Rosaceae";
    b.Species = "Rosa canina", b.Taxonomist = "Ann Lee", b.TaxonomicLevel = "Dominant", b.Info = "notes";
    expectRoundTrip(media::biologicalRows(), b, b,
                    {{"Type:", "Plant"}, {"Tissue Type:", "leaf"}, {"Life Stage:", "adult"}, {"Gender:", "Female"},
                     {"Volume:", "1", "litres"}, {"Sample Area:", "2", "m2"}, {"Lower Sample Size:", "3", "cm"},
                     {"Upper Sample Size:", "4"}, {"Lower Sample Weight:", "5"}, {"Upper Sample Weight:", "6"},
                     {"Submitted Weight:", "7", "mg"}, {"Tide State:", "low"}, {"Disinfectant:", "ethanol"},
                     {"Class:", "Magnoliopsida"}, {"Order:", "Rosales"}, {"Family:", "Rosaceae"},
                     {"Species:", "Rosa canina"}, {"Taxonomist:", "Ann Lee"}, {"Taxonomic Level:", "Dominant"},
                     {"Additional Information:", "notes"}});
}

TEST(MediaSheets, ChoiceOfANumberStoresItsPositionAndAnythingElseAsTheFallback)
{
    // The Type choice is row 0 of the biological sheet, which the loop below writes to directly.
    const auto& rows = media::biologicalRows();
    GridModel model;
    setupSheet(model, rows);
    // Stored 7 shows as "Animal": left so, it stays 7 to its last digit.
    const struct {
        QString text;
        std::optional<int> type;
    } cases[] = {{"Plant", 0}, {"Animal", 7}, {"", std::nullopt}, {"plant", 1}};
    for (const auto& c : cases) {
        model.setText(0, kSheetValueColumn, c.text);
        SBiologicalData b;
        // Each gather starts from 7, so the "Animal" case shows that a stored animal number
        // survives untouched.
        b.Type = 7;
        ASSERT_FALSE(gatherSheet(model, rows, b).has_value());
        EXPECT_EQ(b.Type, c.type) << c.text.toStdString();
    }
    SBiologicalData none;
    // The cell still holds "plant" from the last case, so a record without a type gathers the
    // fallback 1 rather than no type.
    ASSERT_FALSE(gatherSheet(model, rows, none).has_value());
    EXPECT_EQ(none.Type, 1) << "a type chosen over none is the user's";
    SBiologicalData animal;
    animal.Type = 3;  // any number but 0 is an animal
    // 3 is non-zero, so the fill shows "Animal".
    fillSheet(model, rows, animal);
    EXPECT_EQ(model.text(0, kSheetValueColumn), "Animal");
}

TEST(MediaSheets, NumberCellsReadEitherDecimalMarkAndRefuseWhatIsNoNumber)
{
    const auto& rows = media::soilRows();
    // The Depth row is filled as well, so a refused VOC cell can be shown to leave a row before it
    // unstored.
    const int depth = sheetRowOf(rows, "Depth:");
    const int voc = sheetRowOf(rows, "VOC Reading:");
    GridModel model;
    setupSheet(model, rows);
    // Trace: a comma is read as a decimal mark, so "2,5" gives 2.5; surrounding spaces are
    // dropped; "1e999" overflows a double and is refused; "1,5 m" has trailing text and is
    // refused, as is a second decimal point.
    const struct {
        QString text;
        std::optional<double> stored;  // nullopt: refused
    } cases[] = {{"2.5", 2.5}, {"2,5", 2.5}, {" 3 ", 3.0}, {"-1e3", -1000.0},
                 {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"1e999", std::nullopt}, {"1,5 m", std::nullopt}};
    for (const auto& c : cases) {
        model.setText(voc, kSheetValueColumn, c.text);
        SSoilData d;
        // Sentinels: a gather that stores anything changes 42 or 9.
        d.VOC = 42, d.Depth = 9;
        // Depth is reset to "1" each time, so a successful gather turns 9 into 1, while a refused
        // one must leave 9.
        model.setText(depth, kSheetValueColumn, "1");
        auto error = gatherSheet(model, rows, d);
        if (c.stored) {
            EXPECT_FALSE(error.has_value()) << c.text.toStdString();
            EXPECT_EQ(d.VOC, *c.stored) << c.text.toStdString();
        } else {
            ASSERT_TRUE(error.has_value()) << c.text.toStdString();
            // The error carries the model row of the refused cell, and its message names the row's
            // caption.
            EXPECT_EQ(error->Row, voc);
            EXPECT_TRUE(error->Message.contains("VOC Reading")) << error->Message.toStdString();
            EXPECT_EQ(d.VOC, 42) << "a refused gather leaves the record as it was";
            EXPECT_EQ(d.Depth, 9) << "rows before the bad one are not stored either";
        }
    }
    // An emptied number cell stores no number, not 0.
    model.setText(voc, kSheetValueColumn, "");
    // The VOC cell was emptied above. A stored 42 must become no value, not 0.
    SSoilData e;
    e.VOC = 42;
    ASSERT_FALSE(gatherSheet(model, rows, e).has_value());
    EXPECT_EQ(e.VOC, std::nullopt);
}

TEST(MediaSheets, NumbersShowTheUsersDecimalSeparatorAndAnUntouchedCellKeepsEveryDigit)
{
    // de_DE, whose decimal separator is a comma, is the default locale while this object lives.
    const test::DefaultLocale locale("de_DE");
    const auto& rows = media::soilRows();
    const int depth = sheetRowOf(rows, "Depth:");
    const int voc = sheetRowOf(rows, "VOC Reading:");
    GridModel model;
    setupSheet(model, rows);
    SSoilData d;
    d.Depth = 2.5;
    // 0.1 + 0.2 is a double just above 0.3. It shows as "0,3", yet an untouched cell gathers the
    // full stored double rather than the rounded text.
    d.VOC = 0.1 + 0.2;  // more digits than are shown
    fillSheet(model, rows, d);
    EXPECT_EQ(model.text(depth, kSheetValueColumn), "2,5");
    EXPECT_EQ(model.text(voc, kSheetValueColumn), "0,3");
    SSoilData back = d;
    ASSERT_FALSE(gatherSheet(model, rows, back).has_value());
    EXPECT_EQ(back.VOC, 0.1 + 0.2);
    EXPECT_EQ(back.Depth, 2.5);
    // Typed with either mark: read as today.
    for (const char* typed : {"4.75", "4,75"}) {
        model.setText(depth, kSheetValueColumn, typed);
        ASSERT_FALSE(gatherSheet(model, rows, back).has_value());
        EXPECT_EQ(back.Depth, 4.75) << typed;
    }
}

TEST(MediaSheets, UnitsNotOfferedAreShownAsNoneAndSurviveTheGather)
{
    const auto& rows = media::airRows();
    const int flow = sheetRowOf(rows, "Flow Rate:");
    GridModel model;
    setupSheet(model, rows);
    SAirData a;
    a.FlowRateUnits = "litre/s";  // the air list spells it "lite/s"
    fillSheet(model, rows, a);
    // A stored unit the list does not offer shows as an empty units cell.
    EXPECT_EQ(model.text(flow, kSheetUnitsColumn), "");
    SAirData out = a;
    ASSERT_FALSE(gatherSheet(model, rows, out).has_value());
    // Gathering the untouched empty units cell keeps the stored spelling rather than clearing it.
    EXPECT_EQ(out.FlowRateUnits, "litre/s");
    // Choosing an offered unit in the cell replaces the stored one on the next gather.
    model.setText(flow, kSheetUnitsColumn, "lite/s");
    ASSERT_FALSE(gatherSheet(model, rows, out).has_value());
    EXPECT_EQ(out.FlowRateUnits, "lite/s");
}

TEST(MediaSheets, HiddenRowsKeepTheirTextAndAreGatheredAsTheirRowsSay)
{
    // The release date is read only while it is specified; the LNAPL depth always.
    const auto& sw = media::surfaceWaterRows();
    const int specify = sheetRowOf(sw, "Specify last release date:");
    const int date = sheetRowOf(sw, "Release Date:");
    GridModel model;
    setupSheet(model, sw);
    SSurfaceWaterData d;
    d.SpecifyRelease = true, d.ReleaseDate = toDayNumber(QDate(2020, 1, 2));
    fillSheet(model, sw, d);
    // The date cell gets a later day by value after the fill, so the gathers below can tell
    // whether it was read.
    model.setValue(date, kSheetValueColumn, toDayNumber(QDate(2021, 3, 4)));
    // "No" in the specify row hides the date row.
    model.setText(specify, kSheetValueColumn, "No");
    EXPECT_FALSE(sheetRowShown(model, sw, date));
    // The hidden row still shows the later date text.
    EXPECT_EQ(model.text(date, kSheetValueColumn), "2021-03-04") << "a hidden row keeps its text";
    SSurfaceWaterData out = d;
    // `out` starts as `d`. The date row is not read while the release is unspecified, so `d`'s
    // date stays.
    ASSERT_FALSE(gatherSheet(model, sw, out).has_value());
    EXPECT_EQ(out.SpecifyRelease, std::optional<bool>(false));
    EXPECT_EQ(out.ReleaseDate, d.ReleaseDate);
    // Switching back to "Yes" shows the row again, and the next gather reads the later date.
    model.setText(specify, kSheetValueColumn, "Yes");
    EXPECT_TRUE(sheetRowShown(model, sw, date));
    ASSERT_FALSE(gatherSheet(model, sw, out).has_value());
    EXPECT_EQ(out.ReleaseDate, toDayNumber(QDate(2021, 3, 4)));

    const auto& gw = media::groundWaterRows();
    const int lnapl = sheetRowOf(gw, "LNAPL Present:");
    const int depth = sheetRowOf(gw, "LNAPL Depth:");
    GridModel g;
    setupSheet(g, gw);
    // "No" hides the LNAPL depth row, but that row is gathered whether shown or not, so 2.25 is
    // stored.
    g.setText(lnapl, kSheetValueColumn, "No");
    g.setText(depth, kSheetValueColumn, "2.25");
    EXPECT_FALSE(sheetRowShown(g, gw, depth));
    SGroundWaterData gd;
    ASSERT_FALSE(gatherSheet(g, gw, gd).has_value());
    EXPECT_EQ(gd.LNAPLDepth, 2.25);
    // Row 99 lies past the sheet's rows. It reads as empty and counts as not shown rather than
    // failing.
    EXPECT_EQ(g.text(99, kSheetValueColumn), "") << "a row past the end reads empty";
    EXPECT_FALSE(sheetRowShown(g, gw, 99));
}

TEST(MediaSheets, FlowLayoutsFollowTheMethodAndNoMethodStaysNone)
{
    const auto& rows = media::flowRows();
    GridModel model;
    setupSheet(model, rows);
    // A new sheet counts in the default units ...
    EXPECT_EQ(model.text(sheetRowOf(rows, "Average Width:"), kSheetUnitsColumn), "meters");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Velocity:"), kSheetUnitsColumn), "m/hour");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Flow Rate:"), kSheetUnitsColumn), "cubic m/hour");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Pipe Diameter:"), kSheetUnitsColumn), "");
    // ... a stored record without units shows none, and its method as stored
    // (none: an empty cell).
    fillSheet(model, rows, SSurfaceWaterData{});
    EXPECT_EQ(model.text(0, kSheetValueColumn), "");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Average Width:"), kSheetUnitsColumn), "");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Velocity:"), kSheetUnitsColumn), "");
    EXPECT_EQ(model.text(sheetRowOf(rows, "Average Width:"), kSheetValueColumn), "") << "nothing measured";
    // Collects, in row order, the captions of the rows that sheetRowShown reports as visible.
    auto shownCaptions = [&] {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            if (sheetRowShown(model, rows, i)) out << model.text(i, kSheetCaptionColumn);
        return out;
    };
    // With no method the stream rows show and Pipe Diameter is hidden.
    EXPECT_EQ(shownCaptions(), QStringList({"Calculation Method:", "Average Width:", "Average Depth:",
                                            "Roughness Factor:", "Velocity:", "Flow Rate:"}));
    // Gathered untouched, no method is stored, not a pipe read from the width row.
    model.setText(sheetRowOf(rows, "Average Width:"), kSheetValueColumn, "2");
    SSurfaceWaterData out;
    ASSERT_FALSE(gatherSheet(model, rows, out).has_value());
    // The stream layout is on screen, but the gather stores no method, reads the width and leaves
    // the pipe diameter empty.
    EXPECT_EQ(out.FlowRateMethod, std::nullopt);
    EXPECT_EQ(out.Width, 2);
    EXPECT_EQ(out.PipeDiameter, std::nullopt);
    // Switching the method keeps what the other layout's rows hold.
    model.setText(sheetRowOf(rows, "Pipe Diameter:"), kSheetValueColumn, "150");
    // The pipe method shows four rows and hides width, depth and roughness.
    model.setText(0, kSheetValueColumn, media::kPipeDiameterMethod);
    EXPECT_EQ(shownCaptions(), QStringList({"Calculation Method:", "Pipe Diameter:", "Velocity:", "Flow Rate:"}));
    model.setText(0, kSheetValueColumn, media::kStreamOrDitch);
    // Switching back to the stream method keeps the width typed earlier.
    EXPECT_EQ(model.text(sheetRowOf(rows, "Average Width:"), kSheetValueColumn), "2");
    model.setText(0, kSheetValueColumn, media::kPipeDiameterMethod);
    ASSERT_FALSE(gatherSheet(model, rows, out).has_value());
    // Under the pipe method the method is stored as 1 and the pipe diameter as 150. The hidden
    // width row is still gathered and stays 2.
    EXPECT_EQ(out.FlowRateMethod, 1);
    EXPECT_EQ(out.PipeDiameter, 150);
    EXPECT_EQ(out.Width, 2);
}
