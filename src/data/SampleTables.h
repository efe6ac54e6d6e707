#pragma once
// The sample tables of the project database, described once: each table's
// columns with the record member each one holds. The loaders and savers of
// Sample and SampleList read and write through these lists only.

#include "data/SampleData.h"
#include "platform/db/RowMap.h"

#include <QString>

#include <utility>
#include <vector>

namespace tavo::store {

using SAMPLESPACE::TSampleData;
using SAMPLESPACE::TSampleRow;

// TA_Sample: every column but ProjectID, in table order.
const db::FieldList<TSampleRow>& sampleFields();
// TA_SampleLabResultID (after ProjectID and USID).
const db::FieldList<SAMPLESPACE::SLabResultID>& sampleLabResultFields();
// TA_SampleDescriptors.
const db::FieldList<SAMPLESPACE::SDescriptors>& sampleDescriptorFields();
// TA_SamplePhotos: a photo's position (from 1) and its file name.
struct PhotoRow {
    int ID = 0;
    QString FileName;
};
const db::FieldList<PhotoRow>& samplePhotoFields();
// TA_SamplePersonnel and TA_SampleAccessPersonnel.
const db::FieldList<SAMPLESPACE::SPersonnel>& samplePersonFields();
// TA_SampleAccessRights: the three scalars of the access rule.
const db::FieldList<SAMPLESPACE::SAccessRights>& sampleAccessRightsFields();

// A media table: its record's scalar fields, and the list fields that are
// kept one item per line in a text column.
template <class R>
struct MediaTable {
    QString table;
    QString saverMethod;  // the method named in the error box when a save fails
    R TSampleData::*member;
    db::FieldList<R> fields;
    std::vector<std::pair<const char*, std::vector<QString> R::*>> lists;
};

const MediaTable<SAMPLESPACE::SSoilData>& soilTable();
const MediaTable<SAMPLESPACE::SRockData>& rockTable();
const MediaTable<SAMPLESPACE::SSurfaceWaterData>& surfaceWaterTable();
const MediaTable<SAMPLESPACE::SGroundWaterData>& groundWaterTable();
const MediaTable<SAMPLESPACE::SSolidData>& solidTable();
const MediaTable<SAMPLESPACE::SBiologicalData>& biologicalTable();
const MediaTable<SAMPLESPACE::SAirData>& airTable();
const MediaTable<SAMPLESPACE::SOtherData>& otherTable();

// The medium a MediaType text names, compared exactly; "Fluid" is surface
// water. Any other text names none.
enum class Medium { None, Soil, Rock, SurfaceWater, GroundWater, Solid, Biological, Air, Other };
Medium mediumOf(const QString& mediaType);

// The fifteen tables that hold a sample's rows, in the order a delete clears them.
const std::vector<QString>& sampleTables();

}  // namespace tavo::store
