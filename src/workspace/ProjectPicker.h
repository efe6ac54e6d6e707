#pragma once
// What the project and borehole pickers compute: the find box, the dates of
// the details pane, the place of the cached map preview, the borehole rows.

#include "data/Borehole.h"
#include "data/TAVO_Project.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo {

// The index of the first project whose ProjectID equals number, letter case
// folded (Unicode case folding); -1 when none.
int findProjectByNumber(const std::vector<TAVO_Project>& projects, const QString& number);

// A header date for the details pane: date and time in the system's short
// form (the date alone at exactly midnight), or empty when it lies after now.
QString projectDateText(double day, double now);

// <dataFolder>/Cache/GIS/<ProjectID>.bmp, or nullopt when the ProjectID
// cannot name a file there.
std::optional<QString> projectPreviewFile(const QString& dataFolder, const QString& projectID);

// Where a preview picture goes in its panel (a 3-pixel bevel all round): fit
// to the height when the picture is narrower in proportion than the panel
// (compared with the panel's whole-number ratio), else to the width, centred
// the other way. Nullopt when the picture or the panel has no size.
std::optional<QRect> previewPlacement(QSize picture, QSize panel);

// The eight cells of a borehole picker row: UWID, name, depth, elevation,
// status, X, Y (numbers in the user's form), and the index in the list.
QStringList boreholeRowTexts(const TAVOBorehole& b, int index);

}  // namespace tavo
