#pragma once
// The flow measurement of a surface-water sample: the flow rate from the
// stream's width, depth and roughness or from a pipe's diameter, and the
// conversion of a flow rate between units. Everything is worked in cubic
// metres per hour with the factors below.

#include <QString>

#include <optional>
#include <vector>

namespace tavo::media {

// A flow unit: how much of it equals one cubic metre per hour (Factor), and
// how many cubic metres per hour one of it is (Back).
struct FlowUnit {
    const char* Name;
    double Factor;
    double Back;
};
// The fifteen flow units in the order of the factor table.
const std::vector<FlowUnit>& flowUnitTable();
// The factor and back factor of a unit text; nullopt for any other text
// (no unit chosen, a stored spelling of another list), which applies none.
std::optional<double> flowFactor(const QString& units);
std::optional<double> flowBackFactor(const QString& units);

// Metres per hour in one of a velocity unit (1 for any other text).
double velocityFactor(const QString& units);
// Metres in one of a width or depth unit ("feet" or metres).
double widthDepthFactor(const QString& units);
// Metres in one of a pipe-diameter unit.
double pipeDiameterFactor(const QString& units);

// A result to show, or why there is none.
struct FlowResult {
    std::optional<double> Value;
    QString Message;
};

// The texts of the flow grid the calculation reads.
struct FlowInputs {
    bool Stream = true;  // "Stream or Ditch"; false: "Pipe Diameter"
    // The method cell names a method; empty, the flow is worked as a pipe's.
    bool MethodChosen = true;
    QString Width, WidthUnits;
    QString Depth, DepthUnits;
    QString Roughness;
    QString PipeDiameter, PipeDiameterUnits;
    QString Velocity, VelocityUnits;
    QString FlowUnits;
};

// The flow rate in FlowUnits: width x depth x velocity x roughness for a
// stream, pi/4 x diameter^2 x velocity for a pipe. An empty or non-numeric
// input, or a result that is no finite number, gives no value and says why.
// With no method chosen and no pipe diameter entered, it asks for a method.
FlowResult calculateFlow(const FlowInputs& in);

// A flow rate text in units from, expressed in units to (through cubic
// metres per hour; a unit that is not in the table applies no factor).
FlowResult convertFlow(const QString& flowText, const QString& from, const QString& to);

}  // namespace tavo::media
