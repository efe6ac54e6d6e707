#pragma once
// Field lists and readers shared by the station and task tables.

#include "data/StationTaskRecords.h"
#include "data/KeyedRows.h"
#include "data/SaveChain.h"
#include "platform/db/RowMap.h"

#include <QStringList>

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace tavo::datarows {

// Element columns shared by the station and task detail tables (after their
// key columns).
inline const db::FieldList<SAMPLESPACE::SPersonnel>& personnelFields()
{
    using R = SAMPLESPACE::SPersonnel;
    static const db::FieldList<R> f = {{"ID", &R::ID}, {"FirstName", &R::FirstName}, {"LastName", &R::LastName}};
    return f;
}

inline const db::FieldList<SAMPLESPACE::STaskParameter>& parameterFields()
{
    using R = SAMPLESPACE::STaskParameter;
    static const db::FieldList<R> f = {{"Parameter", &R::Parameter},
                                       {"Sequence", &R::Sequence},
                                       {"Container", &R::Container},
                                       {"ContainerVolume", &R::ContainerVolume},
                                       {"ContainerVolumeUnits", &R::ContainerVolumeUnits},
                                       {"Preservative", &R::Preservative}};
    return f;
}

inline const db::FieldList<SAMPLESPACE::SEquipment>& equipmentFields()
{
    using R = SAMPLESPACE::SEquipment;
    static const db::FieldList<R> f = {{"Equipment", &R::Equipment}, {"Quantity", &R::Quantity}};
    return f;
}

// The three scalars of an access-rights row; its Personnel has a table of its own.
inline const db::FieldList<SAMPLESPACE::SAccessRights>& accessRightsFields()
{
    using R = SAMPLESPACE::SAccessRights;
    static const db::FieldList<R> f = {{"Restricted", &R::Restricted},
                                       {"RestrictionType", &R::RestrictionType},
                                       {"RestrictionLevel", &R::RestrictionLevel}};
    return f;
}

}  // namespace tavo::datarows
