#pragma once
// The rows of every media sheet of the sample editor, one description per
// grid: caption, editor, the member of the media record it shows and its
// units. The sheets fill and gather through these descriptions only.

#include "data/MediaRecords.h"
#include "platform/grid/SheetRows.h"

#include <QStringList>

namespace tavo {

class TAVOLists;

namespace media {

using grid::SheetRows;

const SheetRows<SAMPLESPACE::SSoilData>& soilRows();
const SheetRows<SAMPLESPACE::SRockData>& rockRows();
const SheetRows<SAMPLESPACE::SRockData>& rockFractureRows();
const SheetRows<SAMPLESPACE::SRockData>& rockJointingRows();
const SheetRows<SAMPLESPACE::SSurfaceWaterData>& surfaceWaterRows();
// The flow measurement: the rows of both methods; the ones of the other
// method are hidden and keep what they hold.
const SheetRows<SAMPLESPACE::SSurfaceWaterData>& flowRows();
const SheetRows<SAMPLESPACE::SGroundWaterData>& groundWaterRows();
const SheetRows<SAMPLESPACE::SSolidData>& solidRows();
const SheetRows<SAMPLESPACE::SBiologicalData>& biologicalRows();
const SheetRows<SAMPLESPACE::SAirData>& airRows();
const SheetRows<SAMPLESPACE::SOtherData>& otherRows();

// Captions that the sheets address.
inline constexpr const char* kCalculationMethod = "Calculation Method:";
inline constexpr const char* kStreamOrDitch = "Stream or Ditch";
inline constexpr const char* kPipeDiameterMethod = "Pipe Diameter";
inline constexpr const char* kAverageWidth = "Average Width:";
inline constexpr const char* kAverageDepth = "Average Depth:";
inline constexpr const char* kRoughness = "Roughness Factor:";
inline constexpr const char* kPipeDiameter = "Pipe Diameter:";
inline constexpr const char* kVelocity = "Velocity:";
inline constexpr const char* kFlowRate = "Flow Rate:";
inline constexpr const char* kBioType = "Type:";
inline constexpr const char* kSpeciesCaptions[4] = {"Class:", "Order:", "Family:", "Species:"};

// The choices of a lookup list that a row names: the entries of that list of
// the cache in list order; the personnel as "FirstName LastName", the
// contractors by CompanyName, the fluid, solid and other types by TypeName.
// An unknown name gives none.
QStringList lookupItems(const TAVOLists& lists, const QString& name);

}  // namespace media
}  // namespace tavo
