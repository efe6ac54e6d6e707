#pragma once
// Field observations of a sample, one record per medium. Every field is stored
// in the column of the same name of the medium's table; a sample carries all
// eight records, and the one its MediaType names is loaded and stored.
// Measurements and yes/no answers stay empty (NULL in the table) until the
// user enters them: an empty cell is never a 0 or a "No".

#include <QString>

#include <optional>
#include <vector>

namespace SAMPLESPACE {

struct SSoilData {
    std::optional<double> Depth;
    QString DepthUnits;
    std::optional<double> SampleSize;
    QString SizeUnits;
    std::optional<double> DryWeight;
    std::optional<double> WetWeight;
    QString WeightUnits;  // of both weights
    std::optional<double> Volume;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    QString SoilType;
    QString Porosity;
    QString Consistency;
    std::optional<double> VOC;
    QString Recovery;  // free text
    std::vector<QString> Mineralogy;
    std::vector<QString> SecElements;
    bool operator==(const SSoilData&) const = default;
};

// Used by "Surface water" and "Fluid" samples alike.
struct SSurfaceWaterData {
    QString FluidType;
    std::optional<double> Volume;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    std::optional<bool> Shine;
    QString SourceType;
    QString SourceName;
    QString DrainageBasin;
    std::optional<int> FlowRateMethod;  // 0 stream or ditch, 1 pipe
    std::optional<double> PipeDiameter;
    QString PipeDiameterUnits;
    std::optional<double> Width;
    QString WidthUnits;
    std::optional<double> Depth;
    QString DepthUnits;
    std::optional<double> Roughness;  // no unit
    std::optional<double> Velocity;
    QString VelocityUnits;
    std::optional<double> FlowRate;
    QString FlowRateUnits;
    std::optional<double> Freeboard;
    QString FreeboardUnits;
    QString Inflows;
    QString Outflows;
    std::optional<bool> SpecifyRelease;
    std::optional<double> ReleaseDate;  // day number
    QString Containment;
    QString Treatment;
    bool operator==(const SSurfaceWaterData&) const = default;
};

struct SGroundWaterData {
    std::optional<double> WaterDepth;
    QString DepthUnits;  // the one depth unit of the record
    std::optional<double> DepthCollected;
    std::optional<double> Volume;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    std::optional<bool> Shine;
    std::optional<bool> LNAPL;
    std::optional<double> LNAPLDepth;
    QString MonitoringRound;
    QString MonitoringUnit;
    QString Methodology;
    bool operator==(const SGroundWaterData&) const = default;
};

struct SRockData {
    std::optional<double> Depth;
    QString DepthUnits;
    std::optional<double> SampleSize;
    QString SizeUnits;
    std::optional<double> Weight;
    QString WeightUnits;
    QString RockType;
    QString Composition;
    std::vector<QString> Mineralogy;
    std::vector<QString> SecondaryElements;
    QString Inclusions;
    QString Color;
    QString Origin;
    QString Weathering;
    QString Texture;
    std::optional<bool> FracturesPresent;
    std::optional<double> FractureSpacing;
    QString FractureSpacingUnits;
    QString FractureDescription;
    std::optional<bool> JointingPresent;
    std::optional<double> JointingSpacing;
    QString JointingSpacingUnits;
    QString JointingDescription;
    bool operator==(const SRockData&) const = default;
};

struct SSolidData {
    QString SolidType;
    std::optional<double> DryWeight;
    std::optional<double> WetWeight;
    QString WeightUnits;  // of both weights
    std::optional<double> Volume;
    QString VolumeUnits;
    QString Source;
    QString Containment;
    QString Treatment;
    QString Disposal;
    QString Color;
    QString Odour;
    QString Consistency;
    std::vector<QString> Mineralogy;
    std::vector<QString> SecElements;
    bool operator==(const SSolidData&) const = default;
};

struct SBiologicalData {
    std::optional<int> Type;  // 0 plant, 1 animal
    QString Class;
    QString Order;
    QString Family;
    QString Species;
    std::optional<double> Weight;
    QString WeightUnits;
    std::optional<double> Volume;
    QString VolumeUnits;
    QString Disinfectant;
    QString TideState;
    QString LifeStage;
    QString Gender;
    QString TissueType;
    std::optional<double> SampleArea;
    QString AreaUnits;
    std::optional<double> LowerSampleSize;
    std::optional<double> UpperSampleSize;
    QString SizeUnits;  // of both sample sizes
    std::optional<double> LowerSampleWeight;
    std::optional<double> UpperSampleWeight;
    QString Taxonomist;
    QString TaxonomicLevel;
    QString Info;
    bool operator==(const SBiologicalData&) const = default;
};

struct SAirData {
    QString Type;
    std::optional<double> Volume;
    QString VolumeUnits;
    std::optional<double> FlowRate;
    QString FlowRateUnits;
    QString AmbientAir;
    QString SourceAir;
    QString AirQuality;
    bool operator==(const SAirData&) const = default;
};

// The weather at the time of sampling.
struct SOtherData {
    std::optional<double> Pressure;
    QString PressureUnits;
    std::optional<double> Temperature;
    QString TemperatureUnits;
    std::optional<double> WindSpeed;
    QString WindSpeedUnits;
    std::optional<double> Rainfall;
    QString RainfallUnits;
    QString Info;
    bool operator==(const SOtherData&) const = default;
};

}  // namespace SAMPLESPACE
