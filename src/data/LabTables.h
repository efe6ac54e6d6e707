#pragma once
// The lab-analysis tables of the project database, described once: each
// table's columns with the record member each one holds.

#include "data/LabData.h"
#include "platform/db/RowMap.h"

#include <QString>

#include <vector>

namespace tavo::store {

// TA_Lab: all 19 columns, in table order.
const db::FieldList<TLabData>& labFields();
// TA_LabTracking after ProjectID and LabSampleID.
const db::FieldList<STracking>& labTrackingFields();
// TA_LabAccessRights after ProjectID and LabSampleID.
const db::FieldList<SLabAccessRights>& labAccessRightsFields();
// TA_LabAccessPersonnel after ProjectID and LabSampleID: ID is the PersonnelID.
const db::FieldList<SPersonnel>& labPersonFields();

// The four tables of an analysis, in the order a delete clears them.
const std::vector<QString>& labTables();

}  // namespace tavo::store
