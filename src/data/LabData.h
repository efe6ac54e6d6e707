#pragma once
// The data of one lab analysis: what is analysed for which sample, its
// shipping and tracking, and who may see it.

#include "lists/SPersonnel.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavo {

// Dates (day numbers), IDs and flags stay empty (NULL) until entered.
struct STracking {
    std::optional<double> DateShippedToLab;
    std::optional<double> DateReceivedByLab;
    std::optional<int> ShippingCompanyID;
    QString MethodSent;
    QString ShippingTrackingID;
    std::optional<double> DateAnalysisSent;
    std::optional<double> DateAnalysisReceived;
    std::optional<double> DateSampleStored;
    QString StorageLocation;
    std::optional<int> StoragePeriodID;
    std::optional<bool> Disposed;
    std::optional<double> DateSampleDisposed;
    QString DisposalMethod;
    std::optional<double> ExtractionDate;
    bool operator==(const STracking&) const = default;
};

struct SLabAccessRights {
    bool Restricted = false;
    bool InheritFromSample = false;
    QString RestrictionType;   // "Level" or "Personnel"
    QString RestrictionLevel;  // a level name
    // Only PersonnelID, FirstName and LastName are stored.
    std::vector<SPersonnel> Personnel;
    bool operator==(const SLabAccessRights&) const = default;
};

struct TLabData {
    QString LabSampleID;
    std::optional<int> LabID;
    std::optional<int> RegID;
    std::optional<int> LimitID;
    QString ProjectID;
    QString SampleNumber;
    QString USID;
    QString LabReferenceID;
    std::optional<double> DateAnalysed;
    QString Parameters;
    QString Sequence;
    QString Container;
    // Measurements, like the IDs and the date above, stay empty (NULL) until entered.
    std::optional<double> ContainerVolume;
    QString ContainerVolumeUnits;
    QString Preservative;
    QString COC;
    QString Matrix;
    std::optional<double> ArrivalTemperature;
    QString ArrivalTemperatureUnits;
    STracking Tracking;
    SLabAccessRights AccessRights;
    bool operator==(const TLabData&) const = default;
};

}  // namespace tavo
