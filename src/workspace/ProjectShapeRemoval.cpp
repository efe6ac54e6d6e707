#include "workspace/ProjectShapeRemoval.h"

#include "workspace/MapLayers.h"

#include <stdexcept>

namespace tavo {

void DeleteProjectShapes(const QString& databaseFolder, const TAVO_Project& header)
{
    // Every layer, referenced and local: a project's kind may have changed
    // since its shapes were written. A layer file that is missing or damaged
    // holds nothing of the project and does not stop the deletion; a store
    // that refuses the delete does.
    const MapResult r = removeProjectShapes(databaseFolder, header.ProjectID);
    if (r.WriteRefused) throw std::runtime_error(r.Text.toStdString());
}

}  // namespace tavo
