// The flow calculation and the flow-unit conversion against the factor table.

#include "editors/sample/FlowCalc.h"
#include "platform/text/Numbers.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::media;

// Each row gives a unit's factor, the amount of that unit in one cubic m/hour, and its back
// factor, the cubic m/hour in one of that unit. For example, 1 cubic ft/hour is 0.02832 cubic
// m/hour, so its factor is 1/0.02832 = 35.3107...
TEST(FlowCalc, TheFactorTableHoldsTheExactFactors)
{
    const struct {
        const char* unit;
        double factor, back;
    } table[] = {
        {"cubic m/hour", 1, 1},
        {"cubic m/min", 1.0 / 60, 60},
        {"cubic m/s", 1.0 / 3600, 3600},
        {"cubic ft/hour", 35.31073446327684, 0.02832},
        {"cubic ft/min", 0.588512241054614, 1.6992},
        {"cubic ft/s", 0.009808537350910232, 101.952},
        {"imp gallon/hour", 220, 1.0 / 220},
        {"imp gallon/min", 3.666, 1.0 / 3.666},
        {"imp gallon/s", 0.0611, 1.0 / 0.0611},
        {"us gallon/hour", 264.2, 1.0 / 264.2},
        {"us gallon/min", 4.403, 1.0 / 4.403},
        {"us gallon/s", 0.07338, 1.0 / 0.07338},
        {"litre/hour", 1000, 0.001},
        {"litre/min", 16.67, 1.0 / 16.67},
        {"litre/s", 0.2778, 1.0 / 0.2778},
    };
    // The sizes must match, so any unit added to flowUnitTable without a row here fails the test.
    ASSERT_EQ(flowUnitTable().size(), std::size(table));
    for (const auto& row : table) {
        ASSERT_TRUE(flowFactor(row.unit).has_value()) << row.unit;
        // The factor may differ by a few ulps, but the back factor must equal the stored literal
        // exactly.
        EXPECT_DOUBLE_EQ(*flowFactor(row.unit), row.factor) << row.unit;
        EXPECT_EQ(*flowBackFactor(row.unit), row.back) << row.unit;
        // A unit's factor and back factor undo each other.
        EXPECT_NEAR(row.factor * row.back, 1.0, 1e-12) << row.unit;
        // Converting 1 cubic m/hour multiplies by its back factor 1 and then by the target factor,
        // so the result is the factor itself.
        auto one = convertFlow("1", "cubic m/hour", row.unit);
        ASSERT_TRUE(one.Value.has_value());
        EXPECT_DOUBLE_EQ(*one.Value, row.factor) << row.unit;
    }
    // Lookup is by exact text: empty, misspelt and differently capitalised names have no factor.
    for (const char* unknown : {"", "lite/s", "Cubic m/hour"}) {
        EXPECT_FALSE(flowFactor(unknown).has_value()) << unknown;
        EXPECT_FALSE(flowBackFactor(unknown).has_value()) << unknown;
    }
}

TEST(FlowCalc, ConversionsShowTheExpectedTexts)
{
    const struct {
        const char *flow, *from, *to, *shown;
    } cases[] = {
        {"1", "cubic m/hour", "litre/hour", "1000"},
        {"1000", "litre/hour", "cubic m/hour", "1"},
        {"2", "cubic m/min", "cubic m/hour", "120"},
        {"1", "cubic ft/hour", "cubic m/hour", "0.02832"},
        {"2880", "cubic m/hour", "cubic m/s", "0.8"},
        {"3,5", "cubic m/hour", "cubic m/hour", "3.5"},
        {"5", "", "litre/hour", "5000"},   // no previous units: no back factor
        {"5", "cubic m/min", "", "300"},   // no new units: no factor
    };
    // The conversion multiplies by the source back factor and then the target factor. For example,
    // 2880 cubic m/hour × 1 × 1/3600 shows 0.8. An empty unit counts as 1, so 5 cubic m/min gives
    // 300, and "3,5" is read with a comma as the decimal sign.
    for (const auto& c : cases) {
        auto r = convertFlow(c.flow, c.from, c.to);
        ASSERT_TRUE(r.Value.has_value()) << c.flow << " " << c.from << " -> " << c.to;
        EXPECT_EQ(FloatToStr(*r.Value), c.shown) << c.from << " -> " << c.to;
    }
}

TEST(FlowCalc, CalculatesStreamsAndPipes)
{
    FlowInputs stream;
    stream.Width = "2", stream.WidthUnits = "meters", stream.Depth = "0.5", stream.DepthUnits = "meters";
    stream.Velocity = "60", stream.VelocityUnits = "m/min", stream.Roughness = "0.8", stream.FlowUnits = "cubic m/hour";
    // The stream flow is width × depth × velocity in m/hour × roughness: 2 × 0.5 × (60 × 60) × 0.8
    // = 2880. In cubic m/s it is 2880 / 3600 = 0.8.
    EXPECT_EQ(FloatToStr(*calculateFlow(stream).Value), "2880");
    stream.FlowUnits = "cubic m/s";
    EXPECT_EQ(FloatToStr(*calculateFlow(stream).Value), "0.8");

    FlowInputs feet = stream;
    feet.FlowUnits = "cubic m/hour", feet.WidthUnits = "feet", feet.DepthUnits = "feet";
    // Width and depth in feet are each scaled by 0.3048 before they are multiplied.
    EXPECT_DOUBLE_EQ(*calculateFlow(feet).Value, 2 * 0.3048 * 0.5 * 0.3048 * 3600 * 0.8);

    FlowInputs pipe;
    pipe.Stream = false, pipe.PipeDiameter = "100", pipe.PipeDiameterUnits = "millimeters";
    pipe.Velocity = "1", pipe.VelocityUnits = "m/s", pipe.FlowUnits = "cubic m/hour";
    // The pipe flow uses the circle area: 100 mm × 0.001 = 0.1 m, so π × 0.05² × 1 m/s × 3600 =
    // 28.2743... No roughness enters.
    EXPECT_EQ(FloatToStr(*calculateFlow(pipe).Value), "28.2743338823081");

    const struct {
        const char* unit;
        double factor;
    } velocity[] = {{"m/hour", 1}, {"m/min", 60}, {"m/s", 3600}, {"ft/hour", 0.3048},
                    {"ft/min", 18.288}, {"ft/s", 1097.28}, {"", 1}, {"knots", 1}};
    // Velocities become m/hour. Empty and unknown units such as "knots" fall back to 1.
    for (const auto& v : velocity) EXPECT_EQ(velocityFactor(v.unit), v.factor) << v.unit;
    const struct {
        const char* unit;
        double width, pipe;
    } length[] = {{"feet", 0.3048, 0.3048}, {"inches", 1, 0.0254}, {"millimeters", 1, 0.001}, {"meters", 1, 1}, {"", 1, 1}};
    // Width and depth only convert feet, so inches and millimeters stay at 1. The pipe diameter
    // converts every listed unit to meters.
    for (const auto& l : length) {
        EXPECT_EQ(widthDepthFactor(l.unit), l.width) << l.unit;
        EXPECT_EQ(pipeDiameterFactor(l.unit), l.pipe) << l.unit;
    }
}

TEST(FlowCalc, AMissingOrBadInputGivesNoResultAndSaysWhich)
{
    FlowInputs stream;
    stream.Width = "2", stream.Depth = "1", stream.Roughness = "1", stream.Velocity = "3";
    // The baseline must succeed, so each case below fails only through the one field it changes.
    ASSERT_TRUE(calculateFlow(stream).Value.has_value());
    const struct {
        QString FlowInputs::*field;
        const char* text;
        const char* named;
    } cases[] = {
        {&FlowInputs::Width, "", "Average Width"},      {&FlowInputs::Depth, "x", "Average Depth"},
        {&FlowInputs::Roughness, " ", "Roughness"},    {&FlowInputs::Velocity, "", "Velocity"},
        {&FlowInputs::Velocity, "1e400", "Velocity"},
    };
    for (const auto& c : cases) {
        FlowInputs in = stream;
        // A pointer to member lets one loop overwrite a different field per case. "1e400"
        // overflows a double and counts as bad input.
        in.*c.field = c.text;
        auto r = calculateFlow(in);
        EXPECT_FALSE(r.Value.has_value()) << c.named;
        EXPECT_TRUE(r.Message.contains(c.named)) << r.Message.toStdString();
    }
    FlowInputs pipe = stream;
    pipe.Stream = false;  // the pipe needs its diameter, not the width
    EXPECT_TRUE(calculateFlow(pipe).Message.contains("Pipe Diameter"));

    FlowInputs huge = stream;
    // 1e200 × 1e200 overflows to infinity, so no value is returned, only a message.
    huge.Width = "1e200", huge.Depth = "1e200";
    auto r = calculateFlow(huge);
    EXPECT_FALSE(r.Value.has_value()) << "no inf is shown";
    EXPECT_FALSE(r.Message.isEmpty());

    // An empty flow gives no value. Unreadable text gets a message that names Flow Rate.
    EXPECT_FALSE(convertFlow("", "cubic m/hour", "litre/s").Value.has_value());
    EXPECT_TRUE(convertFlow("abc", "cubic m/hour", "litre/s").Message.contains("Flow Rate"));
}
