/*
 * Builds the column-to-member lists that the lab-analysis code uses to read and write its rows,
 * plus the names of the four tables an analysis occupies. Each function returns a reference to a
 * function-local static, built on its first call and shared by every later caller. C++ makes that
 * first initialisation thread-safe. The entry order of each list is the column order the header
 * states, so an added column belongs at its place in the table, not at the end.
 */
#include "data/LabTables.h"

namespace tavo::store {

const db::FieldList<TLabData>& labFields()
{
    using R = TLabData;
    // Nineteen entries, one per TA_Lab column in table order, including the key columns ProjectID
    // and LabSampleID.
    static const db::FieldList<R> f = {
        {"ProjectID", &R::ProjectID},
        {"LabID", &R::LabID},
        {"LabSampleID", &R::LabSampleID},
        {"SampleNumber", &R::SampleNumber},
        {"Matrix", &R::Matrix},
        {"USID", &R::USID},
        {"DateAnalysed", &R::DateAnalysed},
        {"LabReferenceID", &R::LabReferenceID},
        {"Parameters", &R::Parameters},
        {"RegID", &R::RegID},
        {"LimitID", &R::LimitID},
        {"Sequence", &R::Sequence},
        {"Container", &R::Container},
        {"ContainerVolume", &R::ContainerVolume},
        {"ContainerVolumeUnits", &R::ContainerVolumeUnits},
        {"ArrivalTemperature", &R::ArrivalTemperature},
        {"ArrivalTemperatureUnits", &R::ArrivalTemperatureUnits},
        {"Preservative", &R::Preservative},
        {"COC", &R::COC},
    };
    return f;
}

const db::FieldList<STracking>& labTrackingFields()
{
    using R = STracking;
    // The key columns ProjectID and LabSampleID are left out: the list starts with the first
    // column after them.
    static const db::FieldList<R> f = {
        {"DateShippedToLab", &R::DateShippedToLab},
        {"DateReceivedByLab", &R::DateReceivedByLab},
        {"ShippingCompanyID", &R::ShippingCompanyID},
        {"ShippingTrackingID", &R::ShippingTrackingID},
        {"DateAnalysisSent", &R::DateAnalysisSent},
        {"DateAnalysisReceived", &R::DateAnalysisReceived},
        {"MethodSent", &R::MethodSent},
        {"DateSampleStored", &R::DateSampleStored},
        {"StorageLocation", &R::StorageLocation},
        {"StoragePeriodID", &R::StoragePeriodID},
        {"Disposed", &R::Disposed},
        {"DateSampleDisposed", &R::DateSampleDisposed},
        {"DisposalMethod", &R::DisposalMethod},
        {"ExtractionDate", &R::ExtractionDate},
    };
    return f;
}

const db::FieldList<SLabAccessRights>& labAccessRightsFields()
{
    using R = SLabAccessRights;
    static const db::FieldList<R> f = {
        {"Restricted", &R::Restricted},
        {"InheritFromSample", &R::InheritFromSample},
        {"RestrictionType", &R::RestrictionType},
        {"RestrictionLevel", &R::RestrictionLevel},
    };
    return f;
}

const db::FieldList<SPersonnel>& labPersonFields()
{
    // Only here do a column and its member differ in name: the column ID holds
    // SPersonnel::PersonnelID.
    static const db::FieldList<SPersonnel> f = {
        {"ID", &SPersonnel::PersonnelID},
        {"FirstName", &SPersonnel::FirstName},
        {"LastName", &SPersonnel::LastName},
    };
    return f;
}

const std::vector<QString>& labTables()
{
    // The order is the order a delete clears the tables: TA_Lab first and TA_LabTracking last.
    static const std::vector<QString> t = {"TA_Lab", "TA_LabAccessRights", "TA_LabAccessPersonnel", "TA_LabTracking"};
    return t;
}

}  // namespace tavo::store
