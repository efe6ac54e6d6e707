#pragma once
// The data of one lab analysis: what is analysed for which sample, its
// shipping and tracking, and who may see it.

#include "lists/SPersonnel.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavo {

struct STracking {
    double DateShippedToLab = 0;
    double DateReceivedByLab = 0;
    int ShippingCompanyID = 0;
    QString MethodSent;
    QString ShippingTrackingID;
    double DateAnalysisSent = 0;
    double DateAnalysisReceived = 0;
    double DateSampleStored = 0;
    QString StorageLocation;
    int StoragePeriodID = 0;
    bool Disposed = false;
    double DateSampleDisposed = 0;
    QString DisposalMethod;
    double ExtractionDate = 0;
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
    int LabID = 0;
    int RegID = 0;
    int LimitID = 0;
    QString ProjectID;
    QString SampleNumber;
    QString USID;
    QString LabReferenceID;
    double DateAnalysed = 0;
    QString Parameters;
    QString Sequence;
    QString Container;
    // Measurements stay empty (NULL) until entered.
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
