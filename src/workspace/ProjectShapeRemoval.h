#pragma once
// Removing a deleted project's point shapes from the map layer files.

#include "data/TAVO_Project.h"

#include <QString>

namespace tavo {

// Deletes every shape whose ProjectID is the header's from the borehole,
// station and sample layers, referenced and local, in the Database folder.
// Throws std::exception when a layer store refuses the delete; a missing or
// damaged layer file holds nothing to delete and is passed over.
void DeleteProjectShapes(const QString& databaseFolder, const TAVO_Project& header);

}  // namespace tavo
