#include "workspace/ProjectShapeRemoval.h"

namespace tavo {

void DeleteProjectShapes(const QString& databaseFolder, const TAVO_Project& header)
{
    // The layer store does not exist yet: there are no shapes to remove.
    // The map's layer files fill this in; deletion already calls it inside
    // the transaction that removes the Projects rows.
    (void)databaseFolder;
    (void)header;
}

}  // namespace tavo
