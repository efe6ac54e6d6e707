/*
 * Turns the new-project dialog's entries into extents, prompts and a header. readAxis reads each
 * typed axis with its hemisphere choice, both for the map extents and for hemisphereChecks.
 * newProjectExtents then lays the geodesic width and height off from the reference corner.
 * newProjectChecks tests the result along with the number and name, and newProjectHeader copies it
 * into the header.
 */
#include "workspace/NewProject.h"

#include "data/Project.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <utility>

namespace tavo {

double MeasureDistance(double x1, double x2, double y1, double y2, int units)
{
    double meters = 0;
    // GeographicLib takes latitude before longitude, so y comes first. One degree along the
    // equator is about 111319 m, which is about 365221 ft for any code but 1.
    GeographicLib::Geodesic::WGS84().Inverse(y1, x1, y2, x2, meters);
    return units == 1 ? meters : meters * 3.28084;
}

AxisReading readAxis(double a, double b, Hemisphere ticked)
{
    AxisReading r;
    // Unsigned entries a = 10 and b = 20 with West ticked become -10 and -20, which are swapped
    // below to -20..-10, with Side West and agreeing.
    if (a >= 0 && b >= 0) {
        const double sign = ticked == Hemisphere::Negative ? -1.0 : 1.0;
        r.Min = sign * a;
        r.Max = sign * b;
        r.Side = ticked;
    } else {
        r.Min = a;
        r.Max = b;
        // The entries a = -20 and b = -10 agree with West or with nothing ticked, but not with
        // East; Side is the negative side either way.
        if (a <= 0 && b <= 0) {
            r.Side = Hemisphere::Negative;
            r.Agrees = ticked != Hemisphere::Positive;
        } else {
            // The entries a = -10 and b = 20 span the zero line, and they agree only when neither
            // side is ticked.
            r.Side = Hemisphere::None;
            r.Agrees = ticked == Hemisphere::None;
        }
    }
    if (r.Min > r.Max) std::swap(r.Min, r.Max);
    return r;
}

std::vector<PromptText> hemisphereChecks(const NewProjectInput& in)
{
    std::vector<PromptText> out;
    if (in.LocalProject) return out;
    if (!readAxis(in.XMin, in.XMax, hemisphereOf(in.East, in.West)).Agrees)
        out.push_back({"A longitude with a minus sign lies West and does not agree with the East or West chosen. "
                       "Enter the longitudes as degrees from 0 to 180 and choose East or West, or enter them with "
                       "a minus sign for West and choose neither.",
                       "Project Boundary Incorrect"});
    if (!readAxis(in.YMin, in.YMax, hemisphereOf(in.North, in.South)).Agrees)
        out.push_back({"A latitude with a minus sign lies South and does not agree with the North or South chosen. "
                       "Enter the latitudes as degrees from 0 to 90 and choose North or South, or enter them with "
                       "a minus sign for South and choose neither.",
                       "Project Boundary Incorrect"});
    return out;
}

ExtentTexts newProjectDefaultExtent(bool localProject)
{
    if (localProject) return {"0", "1000", "0", "1000"};
    return {"0", "1", "0", "1"};
}

NewProjectExtents newProjectExtents(const NewProjectInput& in)
{
    NewProjectExtents e;
    // Any code but 0 becomes 1, so MeasureDistance below returns meters for it and feet only for
    // 0.
    e.LocalUnits = in.LocalUnits == 0 ? 0 : 1;
    if (in.LocalProject) {
        e.MinX = e.LocalMinX = in.XMin;
        e.MaxX = e.LocalMaxX = in.XMax;
        e.MinY = e.LocalMinY = in.YMin;
        e.MaxY = e.LocalMaxY = in.YMax;
        return e;
    }
    const AxisReading lon = readAxis(in.XMin, in.XMax, hemisphereOf(in.East, in.West));
    const AxisReading lat = readAxis(in.YMin, in.YMax, hemisphereOf(in.North, in.South));
    e.MinX = lon.Min, e.MaxX = lon.Max;
    e.MinY = lat.Min, e.MaxY = lat.Max;
    // For the 0..1 square at units 1, the width along the equator is about 111 km and the height
    // along the meridian is about 110.6 km.
    const double width = std::abs(MeasureDistance(e.MaxX, e.MinX, e.MinY, e.MinY, e.LocalUnits));
    const double height = std::abs(MeasureDistance(e.MinX, e.MinX, e.MaxY, e.MinY, e.LocalUnits));
    const double x = in.CornerX, y = in.CornerY;
    switch (ReferenceCorner(in.Corner)) {
    case ReferenceCorner::UpperLeft:
        // Upper Left at (500, 800) with width 100 and height 50 gives X 500..600 and Y 750..800.
        e.LocalMinX = x, e.LocalMaxY = y, e.LocalMaxX = x + width, e.LocalMinY = y - height;
        break;
    case ReferenceCorner::LowerLeft:
        e.LocalMinX = x, e.LocalMinY = y, e.LocalMaxX = x + width, e.LocalMaxY = y + height;
        break;
    case ReferenceCorner::UpperRight:
        e.LocalMaxX = x, e.LocalMaxY = y, e.LocalMinX = x - width, e.LocalMinY = y - height;
        break;
    default:
        e.LocalMaxX = x, e.LocalMinY = y, e.LocalMinX = x - width, e.LocalMaxY = y + height;
        break;
    }
    return e;
}

std::vector<PromptText> newProjectChecks(const NewProjectExtents& e, bool localProject, const QString& projectNumber,
                                         const QString& projectName, bool editMode,
                                         const std::vector<TAVO_Project>& headers)
{
    std::vector<PromptText> out;
    // A zero width or height skips the range check, so one bad boundary gets one prompt; a local
    // project's numbers are not bounded.
    if (e.MinX == e.MaxX || e.MinY == e.MaxY)
        out.push_back({"The project boundaries have not been properly specified.", "Project Boundary Incorrect"});
    else if (!localProject && (e.MinX < -180 || e.MaxX > 180 || e.MinY < -90 || e.MaxY > 90))
        out.push_back({"The longitudes must lie between 0 and 180 degrees East or West (-180 to 180 with a sign), "
                       "and the latitudes between 0 and 90 degrees North or South (-90 to 90).",
                       "Project Boundary Incorrect"});
    if (projectNumber.isEmpty() || projectName.isEmpty())
        out.push_back({"The project number and name have not been specified.", "No Project Number or Name"});
    if (!editMode) {
        for (const TAVO_Project& h : headers)
            if (h.ProjectID == projectNumber) {
                out.push_back({"The Project Number has been previously used.", "Project Number Already Used"});
                break;
            }
    }
    // An empty number already has its prompt, so the name rules wait until there is one.
    if (!projectNumber.isEmpty())
        if (const QString problem = editMode ? ProjectNameProblem(projectNumber, projectName)
                                             : NewProjectNameProblem(projectNumber, projectName);
            !problem.isEmpty())
            out.push_back({problem, "Project Number or Name Not Allowed"});
    return out;
}

QString mapUnitsLabelText(int mapUnits)
{
    switch (mapUnits) {
    // Code 11, the map units newProjectHeader gives a georeferenced project, reads as decimal
    // degrees; the local unit codes 0 and 1 read as feet and meters.
    case 11: return "Units: Decimal Degrees";
    case 0: return "Units: Feet";
    case 6: return "Units: Miles";
    case 1: return "Units: Meters";
    case 10: return "Units: Kilometers";
    default: return "Units: Unknown";
    }
}

TAVO_Project newProjectHeader(TAVO_Project h, const NewProjectExtents& e, bool localProject, double now)
{
    h.MinX = e.MinX;
    h.MaxX = e.MaxX;
    h.MinY = e.MinY;
    h.MaxY = e.MaxY;
    h.LocalMinX = e.LocalMinX;
    h.LocalMaxX = e.LocalMaxX;
    h.LocalMinY = e.LocalMinY;
    h.LocalMaxY = e.LocalMaxY;
    h.LocalUnits = e.LocalUnits;
    h.Status = localProject ? QString(kLocalProjectStatus) : QString("Active");
    // A local project's map is in its local units, which newProjectExtents sets to 0 or 1.
    h.MapUnits = localProject ? e.LocalUnits : 11;
    h.DateCreated = h.DateModified = now;
    return h;
}

// kLocalProjectStatus contains this phrase, so a local header from newProjectHeader is found here.
bool isLocalProject(const TAVO_Project& h) { return h.Status.contains("Unknown Reference"); }

}  // namespace tavo
