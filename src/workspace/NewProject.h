#pragma once
// What the new-project dialog computes: the ground distances of a
// georeferenced rectangle, the map and local extents, the checks of its
// entries and the header a new project gets.

#include "data/TAVO_Project.h"

#include <QString>

#include <vector>

namespace tavo {

// The true ground distance from (x1, y1) to (x2, y2), given as longitude and
// latitude in degrees, along the geodesic of the WGS 84 ellipsoid: meters for
// units 1, feet (meters x 3.28084) for any other code.
double MeasureDistance(double x1, double x2, double y1, double y2, int units);

// The reference corners of the local rectangle, in the dialog's order.
enum class ReferenceCorner { UpperLeft = 0, LowerLeft = 1, UpperRight = 2, LowerRight = 3 };

// One hemisphere choice of the dialog (East or West, North or South): none
// ticked, the positive side (East, North) or the negative side (West, South).
enum class Hemisphere { None, Positive, Negative };

inline Hemisphere hemisphereOf(bool positiveTicked, bool negativeTicked)
{
    return negativeTicked ? Hemisphere::Negative : positiveTicked ? Hemisphere::Positive : Hemisphere::None;
}

// The two entries of one axis read with its hemisphere choice, in order.
// Entries without a minus sign count from the zero line: the negative side
// negates them, any other choice keeps them. An entry with a minus sign names
// its hemisphere itself: entries at or below zero lie on the negative side,
// which becomes the choice when none was ticked, and are taken as entered;
// they do not agree with a ticked positive side. Entries on both sides of the
// zero line are a range across it, taken as entered, and agree with no
// ticked side.
struct AxisReading {
    double Min = 0, Max = 0;
    Hemisphere Side = Hemisphere::None;  // the choice that goes with the entries
    bool Agrees = true;
    bool operator==(const AxisReading&) const = default;
};
AxisReading readAxis(double a, double b, Hemisphere ticked);

struct NewProjectInput {
    bool LocalProject = true;
    // Local layout: the local rectangle. Georeferenced layout: the longitude
    // (X) and latitude (Y) entries as typed, read with the hemisphere choices
    // by readAxis.
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    bool West = false, South = false;
    bool East = false, North = false;
    int LocalUnits = 1;  // 0 feet, 1 meters
    int Corner = int(ReferenceCorner::LowerLeft);  // any other number counts as Lower Right
    double CornerX = 0, CornerY = 0;
};

struct NewProjectExtents {
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    double LocalMinX = 0, LocalMaxX = 0, LocalMinY = 0, LocalMaxY = 0;
    int LocalUnits = 1;
    bool operator==(const NewProjectExtents&) const = default;
};

// Local layout: both extents are the local rectangle. Georeferenced: each
// axis is read with its hemisphere choice (readAxis), and the local rectangle
// is the ground width (south edge) and height (west edge) laid off from the
// reference corner.
NewProjectExtents newProjectExtents(const NewProjectInput& in);

struct PromptText {
    QString Text, Caption;
    bool operator==(const PromptText&) const = default;
};

// Georeferenced layout: for each axis whose signed entries do not agree with
// its hemisphere choice, what to enter instead (longitudes, then latitudes).
// Empty for a local project and when both agree.
std::vector<PromptText> hemisphereChecks(const NewProjectInput& in);

// The texts the georeferenced layout starts with: a one-degree square where
// the equator meets the prime meridian (minimum X, maximum X, minimum Y,
// maximum Y). The local layout starts at 0 to 1000.
struct ExtentTexts {
    QString XMin, XMax, YMin, YMax;
};
ExtentTexts newProjectDefaultExtent(bool localProject);

// The dialog's checks, all of them, in order: the boundary (and, for a
// georeferenced project, longitudes within -180..180 and latitudes within
// -90..90), number and name given, the number not used before (exact
// comparison; skipped in the edit mode), and a number and name that can name
// a file on every system the project's files reach (NewProjectNameProblem;
// in the edit mode only that they name a file here). Empty when all pass.
std::vector<PromptText> newProjectChecks(const NewProjectExtents& e, bool localProject, const QString& projectNumber,
                                         const QString& projectName, bool editMode,
                                         const std::vector<TAVO_Project>& headers);

// "Units: Decimal Degrees" and the like for a map-units code.
QString mapUnitsLabelText(int mapUnits);

// The status of a new local project.
inline constexpr const char* kLocalProjectStatus = "Active - Unknown Reference";

// The header of a new project: h carries the dialog's texts; the extents, the
// units, the status (kLocalProjectStatus for a local project, "Active"
// otherwise), MapUnits (the local units, or 11) and both dates (now)
// are set here.
TAVO_Project newProjectHeader(TAVO_Project h, const NewProjectExtents& e, bool localProject, double now);

// True for a local project: its Status holds "Unknown Reference".
bool isLocalProject(const TAVO_Project& h);

}  // namespace tavo
