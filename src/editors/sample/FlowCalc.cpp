/*
 * Calculates a flow rate from velocity and either stream width, depth and roughness or a pipe
 * diameter, and converts a flow rate between units. Each input is read from text; a blank,
 * ambiguous or non-numeric entry yields a message naming the field instead of a number. Lengths
 * and velocities are scaled by per-unit factors, and the result is multiplied into the chosen flow
 * unit from the table's base row. Non-finite results are refused.
 */
#include "editors/sample/FlowCalc.h"

#include "platform/grid/GridModel.h"
#include "platform/text/Numbers.h"

#include <cmath>

namespace tavo::media {

const std::vector<FlowUnit>& flowUnitTable()
{
    // Each row holds a name, Factor and Back. The first row has 1 for both, and the other Factors
    // multiply a first-row quantity into that unit, while Back goes the other way. The table is
    // built once.
    static const std::vector<FlowUnit> table = {
        {"cubic m/hour", 1.0, 1.0},
        {"cubic m/min", 1.0 / 60, 60},
        {"cubic m/s", 1.0 / 3600, 3600},
        {"cubic ft/hour", 1.0 / 0.02832, 0.02832},
        {"cubic ft/min", 1.0 / 1.6992, 1.6992},
        {"cubic ft/s", 1.0 / 101.952, 101.952},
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
    return table;
}

namespace {

const FlowUnit* findFlowUnit(const QString& units)
{
    // Exact, case-sensitive match; an unknown name gives null.
    for (const FlowUnit& u : flowUnitTable())
        if (units == QLatin1String(u.Name)) return &u;
    return nullptr;
}

// Reads an input cell; the message names the row when it holds no number.
std::optional<double> readInput(const QString& text, const char* caption, QString& message)
{
    if (text.trimmed().isEmpty()) {
        message = QString("Enter a number in \"%1\" to calculate the flow rate.").arg(QLatin1String(caption));
        return std::nullopt;
    }
    const NumberReading r = readNumberText(text);
    // The text allows two readings depending on grouping marks, so both are shown and neither is
    // taken.
    if (r.Result == NumberReading::Outcome::TwoWays) {
        message = QString("\"%1\" in \"%2\" could mean two numbers, %3 or %4; enter the one meant without grouping "
                          "marks to calculate the flow rate.")
                      .arg(grid::quotedInput(text), QLatin1String(caption), shownNumberText(r.Value),
                           shownNumberText(r.Other));
        return std::nullopt;
    }
    auto v = readNumber(text);
    if (!v) {
        message = QString("\"%1\" in \"%2\" is not a number; the flow rate cannot be calculated.")
                      .arg(grid::quotedInput(text), QLatin1String(caption));
        return std::nullopt;
    }
    return v;
}

// Overflow to infinity, or NaN, becomes a message instead of a value.
FlowResult finite(double q)
{
    if (!std::isfinite(q)) return {std::nullopt, "The flow rate is too large to show."};
    return {q, {}};
}

}  // namespace

std::optional<double> flowFactor(const QString& units)
{
    const FlowUnit* u = findFlowUnit(units);
    return u ? std::optional<double>(u->Factor) : std::nullopt;
}

std::optional<double> flowBackFactor(const QString& units)
{
    const FlowUnit* u = findFlowUnit(units);
    return u ? std::optional<double>(u->Back) : std::nullopt;
}

double velocityFactor(const QString& units)
{
    static const std::pair<const char*, double> table[] = {
        {"m/hour", 1},       {"m/min", 60},       {"m/s", 3600},
        {"ft/hour", 0.3048}, {"ft/min", 18.288}, {"ft/s", 1097.28},
    };
    for (const auto& [name, f] : table)
        if (units == QLatin1String(name)) return f;
    // An unknown unit gives 1, so the velocity is used as entered. For example, 2 in "m/min"
    // becomes 120.
    return 1;
}

// Any unit other than "feet" is taken as already in the base length.
double widthDepthFactor(const QString& units) { return units == "feet" ? 0.3048 : 1; }

double pipeDiameterFactor(const QString& units)
{
    if (units == "feet") return 0.3048;
    if (units == "inches") return 0.0254;
    if (units == "millimeters") return 0.001;
    return 1;
}

FlowResult calculateFlow(const FlowInputs& in)
{
    // Without a chosen method the pipe route is the default, so this stops only when it has no
    // diameter to work from.
    if (!in.MethodChosen && !in.Stream && in.PipeDiameter.trimmed().isEmpty())
        return {std::nullopt, "No calculation method is chosen: until one is, the flow rate is calculated for a "
                              "pipe, and no \"Pipe Diameter:\" is entered. Choose \"Stream or Ditch\" or "
                              "\"Pipe Diameter\" in \"Calculation Method:\" to calculate the flow rate."};
    QString message;
    auto velocity = readInput(in.Velocity, "Velocity:", message);
    if (!velocity) return {std::nullopt, message};
    const double v = *velocity * velocityFactor(in.VelocityUnits);
    double q = 0;
    if (in.Stream) {
        auto w = readInput(in.Width, "Average Width:", message);
        if (!w) return {std::nullopt, message};
        auto d = readInput(in.Depth, "Average Depth:", message);
        if (!d) return {std::nullopt, message};
        auto r = readInput(in.Roughness, "Roughness Factor:", message);
        if (!r) return {std::nullopt, message};
        const double wm = *w * widthDepthFactor(in.WidthUnits);
        const double dm = *d * widthDepthFactor(in.DepthUnits);
        // For example, width 2 and depth 0.5 (both in base units), velocity 3 "m/hour" and
        // roughness 0.8 give 2.4 in the first flow row.
        q = wm * dm * v * *r;
    } else {
        auto p = readInput(in.PipeDiameter, "Pipe Diameter:", message);
        if (!p) return {std::nullopt, message};
        const double pm = *p * pipeDiameterFactor(in.PipeDiameterUnits);
        // The flow scales with the square of the diameter in base units.
        q = 0.7853981633974483 * pm * pm * v;
    }
    // An unknown flow unit leaves q in the first row's unit.
    if (auto f = flowFactor(in.FlowUnits)) q = q * *f;
    return finite(q);
}

FlowResult convertFlow(const QString& flowText, const QString& from, const QString& to)
{
    QString message;
    auto flow = readInput(flowText, "Flow Rate:", message);
    if (!flow) return {std::nullopt, message};
    double q = *flow;
    // The value goes back to the first row, then out. For example, 120 "cubic m/min" to "cubic
    // m/hour" is 120 × 60 × 1 = 7200.
    if (auto b = flowBackFactor(from)) q = q * *b;
    if (auto f = flowFactor(to)) q = q * *f;
    return finite(q);
}

}  // namespace tavo::media
