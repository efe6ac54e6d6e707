/*
 * Tests the pure calculations behind the new-project form, the project picker and the project
 * commands. The geodesic distance measure and the reference corner turn a longitude and latitude
 * box into a local rectangle in meters or feet. A NewProjectInput goes through hemisphereChecks,
 * then newProjectExtents, then newProjectChecks (which lists every refusal in a fixed order) and
 * newProjectHeader. The picker tests cover the case-folding number search, preview fitting, date
 * and path text, and borehole rows. The last test checks, case by case, which commands the access
 * level and an open project allow.
 */
#include "workspace/NewProject.h"
#include "platform/text/DateText.h"
#include "workspace/ProjectCommandRules.h"
#include "workspace/ProjectPicker.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// Known lengths on the WGS 84 ellipsoid: one degree along the equator
// (pi * a / 180), one degree of the meridian from the equator, and one
// degree of the parallel at 60 degrees, which the geodesic cuts slightly.
constexpr double kEquatorDegree = 111319.4908;
// One degree of latitude measured along a meridian from the equator, about 745 m shorter than the
// equatorial degree.
constexpr double kMeridianDegree = 110574.3886;
constexpr double kParallel60Degree = 55799.98;

TEST(MeasureDistanceTest, GivesGroundDistancesOnTheEllipsoid)
{
    // Arguments run as two longitudes, then two latitudes, then a units code; code 1 gives meters.
    EXPECT_NEAR(MeasureDistance(0, 1, 0, 0, 1), kEquatorDegree, 0.01);
    // Longitude stays at 10 while latitude goes from 0 to 1, so only the meridian length counts.
    EXPECT_NEAR(MeasureDistance(10, 10, 0, 1, 1), kMeridianDegree, 0.01);
    const double at60 = MeasureDistance(-114, -113, 60, 60, 1);
    // The tolerance is a metre rather than a centimetre because the constant is rounded to
    // centimetres and lies a little off the geodesic value.
    EXPECT_NEAR(at60, kParallel60Degree, 1.0);
    // Falling below the constant shows the path is the geodesic: a length taken along the parallel
    // would not come out shorter than the parallel arc.
    EXPECT_LT(at60, kParallel60Degree);
    // Far from any central meridian the distance is the same as near it.
    EXPECT_NEAR(MeasureDistance(179, 180, 0, 0, 1), kEquatorDegree, 0.01);
    // Feet are meters x 3.28084, for any code but 1; the order of the ends does not matter.
    EXPECT_NEAR(MeasureDistance(0, 1, 0, 0, 0), kEquatorDegree * 3.28084, 0.05);
    // Every code but 1 gives feet, so 11 and 0 must agree exactly.
    EXPECT_DOUBLE_EQ(MeasureDistance(0, 1, 0, 0, 11), MeasureDistance(0, 1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(MeasureDistance(1, 0, 0, 0, 1), MeasureDistance(0, 1, 0, 0, 1));
    // Coincident ends give exactly zero, with no rounding left over.
    EXPECT_EQ(MeasureDistance(5, 5, 7, 7, 1), 0);
}

TEST(NewProjectExtentsTest, LocalRectangleIsBothExtents)
{
    NewProjectInput in;
    in.LocalProject = true;
    in.XMin = 0, in.XMax = 1000, in.YMin = 0, in.YMax = 1000, in.LocalUnits = 0;
    const NewProjectExtents e = newProjectExtents(in);
    // Fields run MinX, MaxX, MinY, MaxY, LocalMinX, LocalMaxX, LocalMinY, LocalMaxY, LocalUnits; a
    // local project copies its rectangle into both sets.
    EXPECT_EQ(e, (NewProjectExtents{0, 1000, 0, 1000, 0, 1000, 0, 1000, 0}));
}

TEST(NewProjectExtentsTest, WestAndSouthNegateAndTheEdgesAreOrdered)
{
    NewProjectInput in;
    in.LocalProject = false;
    in.XMin = 113.9, in.XMax = 114.2, in.YMin = 50, in.YMax = 51, in.West = true;
    NewProjectExtents e = newProjectExtents(in);
    // Negating reverses the order, so 113.9..114.2 West becomes MinX -114.2 from the entered
    // maximum and MaxX -113.9.
    EXPECT_EQ(e.MinX, -114.2);
    EXPECT_EQ(e.MaxX, -113.9);
    // South is not yet ticked here, so latitude keeps its sign.
    EXPECT_EQ(e.MinY, 50);
    in.South = true;
    e = newProjectExtents(in);
    EXPECT_EQ(e.MinY, -51);
    EXPECT_EQ(e.MaxY, -50);
}

TEST(NewProjectExtentsTest, SignedEntriesAndTheHemisphereChoiceAgreeOrAreRefused)
{
    using H = Hemisphere;
    // Each entry pairs two raw values and a hemisphere tick with the expected AxisReading: both
    // values in order, the hemisphere read, and whether it is accepted.
    const struct {
        double a, b;
        H ticked;
        AxisReading want;
    } cases[] = {
        {106.6, 106.3, H::None, {106.3, 106.6, H::None, true}},            // no sign, no choice: East
        {106.6, 106.3, H::Positive, {106.3, 106.6, H::Positive, true}},
        {106.6, 106.3, H::Negative, {-106.6, -106.3, H::Negative, true}},  // unsigned West
        {-106.6, -106.3, H::Negative, {-106.6, -106.3, H::Negative, true}}, // signed West: not flipped
        {-106.6, -106.3, H::None, {-106.6, -106.3, H::Negative, true}},     // the sign names West
        {-106.6, -106.3, H::Positive, {-106.6, -106.3, H::Negative, false}},// East with a minus: refused
        {0, -0.5, H::None, {-0.5, 0, H::Negative, true}},
        {-1.5, 0.5, H::None, {-1.5, 0.5, H::None, true}},                   // across the zero line
        {-1.5, 0.5, H::Negative, {-1.5, 0.5, H::None, false}},
        {-1.5, 0.5, H::Positive, {-1.5, 0.5, H::None, false}},
    };
    // The entries are given high value first (106.6, 106.3) to show that readAxis orders them.
    for (const auto& c : cases)
        EXPECT_EQ(readAxis(c.a, c.b, c.ticked), c.want) << c.a << " " << c.b << " " << int(c.ticked);

    // The western project: whichever way it is entered, it lies West, or is refused.
    NewProjectInput in;
    in.LocalProject = false;
    in.XMin = -106.60, in.XMax = -106.30, in.YMin = 35, in.YMax = 35.3, in.West = true;
    // Signed entries with West ticked raise no refusal and are not negated a second time.
    EXPECT_TRUE(hemisphereChecks(in).empty());
    NewProjectExtents e = newProjectExtents(in);
    EXPECT_EQ(e.MinX, -106.60);
    EXPECT_EQ(e.MaxX, -106.30);
    EXPECT_EQ(e.MinY, 35);
    in.West = false, in.East = true;
    // East ticked against minus signs gives exactly one refusal, which names the minus sign.
    const auto refused = hemisphereChecks(in);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Caption, "Project Boundary Incorrect");
    EXPECT_TRUE(refused[0].Text.contains("minus sign for West")) << refused[0].Text.toStdString();
    // X now has no tick, so its minus reads as West, while Y spans -35 to 35.3 across the zero
    // line and the North tick is refused, as in the crossing cases above.
    in.East = false, in.North = true, in.YMin = -35;  // a latitude too
    ASSERT_EQ(hemisphereChecks(in).size(), 1u);
    EXPECT_TRUE(hemisphereChecks(in)[0].Text.contains("latitude"));
    in.LocalProject = true;  // a local rectangle has no hemisphere
    EXPECT_TRUE(hemisphereChecks(in).empty());
}

TEST(NewProjectExtentsTest, TheStartingRectanglesAreValidPlaces)
{
    for (const bool local : {true, false}) {
        // The defaults are texts, so they are parsed back as a form would parse them before both
        // validations run.
        const ExtentTexts t = newProjectDefaultExtent(local);
        NewProjectInput in;
        in.LocalProject = local;
        in.XMin = t.XMin.toDouble(), in.XMax = t.XMax.toDouble(), in.YMin = t.YMin.toDouble(), in.YMax = t.YMax.toDouble();
        EXPECT_TRUE(hemisphereChecks(in).empty()) << local;
        // "1" and "One" stand as a valid number and name; the empty header list rules out a
        // duplicate.
        EXPECT_TRUE(newProjectChecks(newProjectExtents(in), local, "1", "One", false, {}).empty()) << local;
    }
    EXPECT_EQ(newProjectDefaultExtent(true).XMax, "1000");
}

TEST(NewProjectExtentsTest, LocalRectangleFromEachReferenceCorner)
{
    // One degree square on the equator: 111319.49 m wide along its south
    // edge and 110574.39 m high along its west edge.
    const double w = kEquatorDegree, h = kMeridianDegree;
    // The local rectangle takes the ground size of the one-degree square and puts the reference
    // corner at CornerX, CornerY; the far edges lie to the right or left and above or below
    // according to the corner.
    const struct {
        int corner;
        double minX, maxX, minY, maxY;
    } cases[] = {
        {0, 1000, 1000 + w, 5000 - h, 5000},  // Upper Left
        {1, 1000, 1000 + w, 5000, 5000 + h},  // Lower Left
        {2, 1000 - w, 1000, 5000 - h, 5000},  // Upper Right
        {3, 1000 - w, 1000, 5000, 5000 + h},  // Lower Right
        {7, 1000 - w, 1000, 5000, 5000 + h},  // any other: as Lower Right
    };
    for (const int units : {1, 0}) {
        // For feet the corner stays fixed and the far edge stretches: Upper Left gives LocalMaxX =
        // 1000 + 111319.49 * 3.28084, about 366221.44.
        const double k = units == 1 ? 1.0 : 3.28084;
        for (const auto& c : cases) {
            NewProjectInput in;
            in.LocalProject = false;
            in.XMin = 0, in.XMax = 1, in.YMin = 0, in.YMax = 1;
            in.LocalUnits = units, in.Corner = c.corner, in.CornerX = 1000, in.CornerY = 5000;
            const NewProjectExtents e = newProjectExtents(in);
            const auto scaled = [&](double v, double fixed) { return fixed + (v - fixed) * k; };
            EXPECT_NEAR(e.LocalMinX, scaled(c.minX, 1000), 0.05) << c.corner << " " << units;
            EXPECT_NEAR(e.LocalMaxX, scaled(c.maxX, 1000), 0.05) << c.corner << " " << units;
            EXPECT_NEAR(e.LocalMinY, scaled(c.minY, 5000), 0.05) << c.corner << " " << units;
            EXPECT_NEAR(e.LocalMaxY, scaled(c.maxY, 5000), 0.05) << c.corner << " " << units;
            EXPECT_EQ(e.LocalUnits, units);
            // The geographic box is left as entered; only the local fields come from the corner.
            EXPECT_EQ(e.MinX, 0);
            EXPECT_EQ(e.MaxY, 1);
        }
    }
}

TEST(NewProjectChecksTest, EveryFailingCheckSpeaksInOrder)
{
    // Nine fields as above; the flat copy below has no height, which the boundary check refuses.
    const NewProjectExtents good{0, 1, 0, 1, 0, 1, 0, 1, 1};
    NewProjectExtents flat = good;
    flat.MinY = flat.MaxY = 3;
    std::vector<TAVO_Project> headers(2);
    headers[0].ProjectID = "12";
    headers[1].ProjectID = "AB";
    const PromptText boundary{"The project boundaries have not been properly specified.", "Project Boundary Incorrect"};
    const PromptText noName{"The project number and name have not been specified.", "No Project Number or Name"};
    const PromptText used{"The Project Number has been previously used.", "Project Number Already Used"};

    EXPECT_TRUE(newProjectChecks(good, true, "13", "Pit", false, headers).empty());
    // The duplicate test matches the number exactly, so "ab" passes beside "AB".
    EXPECT_TRUE(newProjectChecks(good, true, "ab", "Pit", false, headers).empty());  // case differs: allowed
    // The trailing true is edit mode, which skips the duplicate test, so "12" is accepted.
    EXPECT_TRUE(newProjectChecks(good, true, "12", "Pit", true, headers).empty());   // edit mode
    EXPECT_EQ(newProjectChecks(flat, true, "13", "Pit", false, headers), std::vector<PromptText>{boundary});
    // All three failures come back together, always boundary, then missing name, then reused
    // number.
    EXPECT_EQ(newProjectChecks(flat, true, "12", "", false, headers), (std::vector<PromptText>{boundary, noName, used}));
    EXPECT_EQ(newProjectChecks(good, true, "", "", false, headers), std::vector<PromptText>{noName});
    const auto hostile = newProjectChecks(good, true, "../12", "Pit", false, headers);
    ASSERT_EQ(hostile.size(), 1u);
    EXPECT_EQ(hostile[0].Caption, "Project Number or Name Not Allowed");
    EXPECT_TRUE(hostile[0].Text.contains("folder separator"));
    // "_PN_" joins number and name in the database file name, so it is refused even with no
    // projects listed.
    EXPECT_EQ(newProjectChecks(good, true, "12", "a_PN_b", false, {}).size(), 1u);
    // What another system cannot hold in a file name is refused with its reason.
    const auto foreign = newProjectChecks(good, true, "P*9", "Pit", false, headers);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(foreign[0].Caption, "Project Number or Name Not Allowed");
    EXPECT_TRUE(foreign[0].Text.contains("\"*\""));
    // A trailing dot in the name is one of the endings refused for new projects.
    EXPECT_EQ(newProjectChecks(good, true, "13", "Pit.", false, headers).size(), 1u);
    // Longitudes and latitudes stay on the globe; a local rectangle may lie anywhere.
    const NewProjectExtents far{0, 1000, 0, 1000, 0, 1, 0, 1, 1};
    EXPECT_TRUE(newProjectChecks(far, true, "13", "Pit", false, headers).empty());
    // With false, the first four fields are longitudes and latitudes, and 1000 lies off the globe.
    const auto offGlobe = newProjectChecks(far, false, "13", "Pit", false, headers);
    ASSERT_EQ(offGlobe.size(), 1u);
    EXPECT_EQ(offGlobe[0].Caption, "Project Boundary Incorrect");
    // The globe's limits themselves are accepted: the bounds are inclusive.
    EXPECT_TRUE(newProjectChecks({-180, 180, -90, 90, 0, 1, 0, 1, 1}, false, "13", "Pit", false, headers).empty());
}

TEST(NewProjectHeaderTest, LocalAndGeoreferencedProjectsGetTheirStatusAndUnits)
{
    TAVO_Project texts;
    texts.ProjectID = "12";
    texts.Client = "Client";
    const NewProjectExtents e{-114.2, -113.9, 50, 51, 0, 20000, 0, 110000, 0};
    const TAVO_Project local = newProjectHeader(texts, e, true, 46000.25);
    EXPECT_EQ(local.Status, "Active - Unknown Reference");
    EXPECT_TRUE(isLocalProject(local));
    EXPECT_EQ(local.MapUnits, 0);
    EXPECT_EQ(local.LocalUnits, 0);
    // The date is passed in as a number and set as both the created and the modified date.
    EXPECT_EQ(local.DateCreated, 46000.25);
    EXPECT_EQ(local.DateModified, local.DateCreated);
    EXPECT_EQ(local.Client, "Client");
    const TAVO_Project geo = newProjectHeader(texts, e, false, 46000.25);
    EXPECT_EQ(geo.Status, "Active");
    EXPECT_FALSE(isLocalProject(geo));
    // A georeferenced header gets map units code 11, which the label below reads as decimal
    // degrees.
    EXPECT_EQ(geo.MapUnits, 11);
    EXPECT_EQ(geo.MinX, -114.2);
    EXPECT_EQ(geo.LocalMaxY, 110000);
    EXPECT_EQ(mapUnitsLabelText(11), "Units: Decimal Degrees");
    EXPECT_EQ(mapUnitsLabelText(6), "Units: Miles");
    // A code with no label of its own still gets text rather than an empty label.
    EXPECT_EQ(mapUnitsLabelText(2), "Units: Unknown");
}

TEST(ProjectPickerTest, FindFoldsLetterCase)
{
    std::vector<TAVO_Project> p(4);
    p[0].ProjectID = "A-1";
    p[1].ProjectID = "Σίσυφος";  // a final sigma folds as a sigma, unlike lower case
    p[2].ProjectID = "ÆRØ";
    p[3].ProjectID = "a-1";
    // Of two matches that differ only in case, the lower index is returned.
    EXPECT_EQ(findProjectByNumber(p, "a-1"), 0);  // the first of the two
    EXPECT_EQ(findProjectByNumber(p, "ΣΊΣΥΦΟΣ"), 1);
    EXPECT_EQ(findProjectByNumber(p, "ærø"), 2);
    EXPECT_EQ(findProjectByNumber(p, "A-2"), -1);
    EXPECT_EQ(findProjectByNumber({}, "A-1"), -1);
}

TEST(ProjectPickerTest, PreviewPlacementFitsThePanelAndNeverDividesByZero)
{
    // The image keeps its aspect ratio inside the panel less 3 pixels on each side: 200x100 scales
    // by min(258/200, 194/100) = 1.29 to 258x129.
    EXPECT_EQ(previewPlacement({200, 100}, {264, 200}), QRect(3, 32, 258, 129));
    EXPECT_EQ(previewPlacement({100, 200}, {264, 200}), QRect(80, 3, 97, 194));
    // A zero side in the image or the panel gives no placement, since the scale would divide by
    // it.
    EXPECT_EQ(previewPlacement({100, 0}, {264, 200}), std::nullopt);
    EXPECT_EQ(previewPlacement({0, 100}, {264, 200}), std::nullopt);
    EXPECT_EQ(previewPlacement({100, 100}, {264, 0}), std::nullopt);
    EXPECT_EQ(previewPlacement({100, 100}, {0, 200}), std::nullopt);
}

TEST(ProjectPickerTest, DatesAndPreviewFile)
{
    const double now = 46000.5;
    // A date after now gives empty text.
    EXPECT_EQ(projectDateText(now + 1, now), "");
    EXPECT_FALSE(projectDateText(now - 1, now).isEmpty());
    // Midnight shows the date alone.
    EXPECT_EQ(projectDateText(45000, now), shortDateText(QDate(2023, 3, 15)));
    EXPECT_EQ(projectPreviewFile("/data", "12"), std::optional<QString>("/data/Cache/GIS/12.bmp"));
    // A number that would climb out of the data folder gives no path at all.
    EXPECT_EQ(projectPreviewFile("/data", "../../x"), std::nullopt);
}

TEST(ProjectPickerTest, BoreholeRowsShowShortNumbersAndTheListIndex)
{
    TAVOBorehole b;
    b.BoreholeID = "BH-1";
    b.BoreholeName = "first";
    b.Depth = 12.5;
    b.Elevation = 0;
    b.WellStatus = "active";
    b.MapXCoord = 500000.25;
    b.MapYCoord = -3;
    // Numbers show no trailing zeros, and the last column is the list index passed in.
    EXPECT_EQ(boreholeRowTexts(b, 7), (QStringList{"BH-1", "first", "12.5", "0", "active", "500000.25", "-3", "7"}));
    const test::DefaultLocale locale("de_DE");  // numbers in the user's form
    // The decimal separator follows the default locale, which the guard object sets for this
    // scope.
    EXPECT_EQ(boreholeRowTexts(b, 7), (QStringList{"BH-1", "first", "12,5", "0", "active", "500000,25", "-3", "7"}));
}

TEST(ProjectCommandRulesTest, OneProjectOpenAtATimeAndGuestsChangeNothing)
{
    using C = ProjectCommand;
    // Each case gives a command, an access level and whether a project is open, with the two
    // availability flags expected.
    const struct {
        C command;
        int level;
        bool open;
        CommandAvailability want;
    } cases[] = {
        {C::OpenProject, 3, false, {true, true}},     {C::OpenProject, 0, true, {false, false}},
        {C::OpenProject, -1, false, {true, false}},   {C::CloseProject, 2, true, {true, true}},
        {C::CloseProject, 2, false, {false, false}},  {C::NewProjectMenu, 2, false, {true, true}},
        {C::NewProjectMenu, 3, false, {true, false}}, {C::NewProject, 0, true, {false, false}},
        {C::DeleteProject, 0, false, {true, true}},   {C::DeleteProject, 0, true, {false, false}},
        {C::DeleteProject, 3, false, {true, false}},  {C::DeleteProject, 9, false, {true, false}},
    };
    // Open, New and Delete are barred while a project is open, and Close needs one; some levels
    // keep the first flag but clear the second (-1 for Open, 3 for the New Project menu, 3 and 9
    // for Delete).
    for (const auto& c : cases)
        EXPECT_EQ(projectCommandAvailability(c.command, {c.level, c.open, 0}), c.want)
            << int(c.command) << " level " << c.level << " open " << c.open;
}

}  // namespace
