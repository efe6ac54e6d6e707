#pragma once
// Field observations of a sample, one record per medium. Every field is stored
// in the column of the same name of the medium's table; a sample carries all
// eight records, and the one its MediaType names is loaded and stored.

#include <QString>

#include <vector>

namespace SAMPLESPACE {

struct SSoilData {
    double Depth = 0;
    QString DepthUnits;
    double SampleSize = 0;
    QString SizeUnits;
    double DryWeight = 0;
    double WetWeight = 0;
    QString WeightUnits;  // of both weights
    double Volume = 0;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    QString SoilType;
    QString Porosity;
    QString Consistency;
    double VOC = 0;
    QString Recovery;  // free text
    std::vector<QString> Mineralogy;
    std::vector<QString> SecElements;
    bool operator==(const SSoilData&) const = default;
};

// Used by "Surface water" and "Fluid" samples alike.
struct SSurfaceWaterData {
    QString FluidType;
    double Volume = 0;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    bool Shine = false;
    QString SourceType;
    QString SourceName;
    QString DrainageBasin;
    int FlowRateMethod = 0;  // 0 stream or ditch, 1 pipe
    double PipeDiameter = 0;
    QString PipeDiameterUnits;
    double Width = 0;
    QString WidthUnits;
    double Depth = 0;
    QString DepthUnits;
    double Roughness = 0;  // no unit
    double Velocity = 0;
    QString VelocityUnits;
    double FlowRate = 0;
    QString FlowRateUnits;
    double Freeboard = 0;
    QString FreeboardUnits;
    QString Inflows;
    QString Outflows;
    bool SpecifyRelease = false;
    double ReleaseDate = 0;  // day number
    QString Containment;
    QString Treatment;
    bool operator==(const SSurfaceWaterData&) const = default;
};

struct SGroundWaterData {
    double WaterDepth = 0;
    QString DepthUnits;  // the one depth unit of the record
    double DepthCollected = 0;
    double Volume = 0;
    QString VolumeUnits;
    QString Color;
    QString Odour;
    bool Shine = false;
    bool LNAPL = false;
    double LNAPLDepth = 0;
    QString MonitoringRound;
    QString MonitoringUnit;
    QString Methodology;
    bool operator==(const SGroundWaterData&) const = default;
};

struct SRockData {
    double Depth = 0;
    QString DepthUnits;
    double SampleSize = 0;
    QString SizeUnits;
    double Weight = 0;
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
    bool FracturesPresent = false;
    double FractureSpacing = 0;
    QString FractureSpacingUnits;
    QString FractureDescription;
    bool JointingPresent = false;
    double JointingSpacing = 0;
    QString JointingSpacingUnits;
    QString JointingDescription;
    bool operator==(const SRockData&) const = default;
};

struct SSolidData {
    QString SolidType;
    double DryWeight = 0;
    double WetWeight = 0;
    QString WeightUnits;  // of both weights
    double Volume = 0;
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
    int Type = 0;  // 0 plant, 1 animal
    QString Class;
    QString Order;
    QString Family;
    QString Species;
    double Weight = 0;
    QString WeightUnits;
    double Volume = 0;
    QString VolumeUnits;
    QString Disinfectant;
    QString TideState;
    QString LifeStage;
    QString Gender;
    QString TissueType;
    double SampleArea = 0;
    QString AreaUnits;
    double LowerSampleSize = 0;
    double UpperSampleSize = 0;
    QString SizeUnits;  // of both sample sizes
    double LowerSampleWeight = 0;
    double UpperSampleWeight = 0;
    QString Taxonomist;
    QString TaxonomicLevel;
    QString Info;
    bool operator==(const SBiologicalData&) const = default;
};

struct SAirData {
    QString Type;
    double Volume = 0;
    QString VolumeUnits;
    double FlowRate = 0;
    QString FlowRateUnits;
    QString AmbientAir;
    QString SourceAir;
    QString AirQuality;
    bool operator==(const SAirData&) const = default;
};

// The weather at the time of sampling.
struct SOtherData {
    double Pressure = 0;
    QString PressureUnits;
    double Temperature = 0;
    QString TemperatureUnits;
    double WindSpeed = 0;
    QString WindSpeedUnits;
    double Rainfall = 0;
    QString RainfallUnits;
    QString Info;
    bool operator==(const SOtherData&) const = default;
};

}  // namespace SAMPLESPACE
