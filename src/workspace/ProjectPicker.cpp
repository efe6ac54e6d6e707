/*
 * Computes the values the project and borehole pickers display: a case-folded project lookup,
 * header date text, the cached preview path, the preview's fit inside its bevelled panel and a
 * borehole row's cells. The functions share no state and can be called in any order.
 */
#include "workspace/ProjectPicker.h"

#include "data/Project.h"
#include "platform/fs/Paths.h"
#include "platform/text/DateText.h"
#include "platform/text/Numbers.h"


namespace tavo {

int findProjectByNumber(const std::vector<TAVO_Project>& projects, const QString& number)
{
    const QString folded = number.toCaseFolded();
    for (size_t i = 0; i < projects.size(); ++i)
        if (projects[i].ProjectID.toCaseFolded() == folded) return int(i);
    return -1;
}

QString projectDateText(double day, double now)
{
    if (day > now) return {};
    return shownDateTimeText(day);
}

std::optional<QString> projectPreviewFile(const QString& dataFolder, const QString& projectID)
{
    // A non-empty problem text means the ID cannot serve as a file name, so no path is built.
    if (!ProjectNameProblem(projectID, {}).isEmpty()) return std::nullopt;
    return pathInside(joinPath(dataFolder, "Cache/GIS"), projectID + ".bmp");
}

std::optional<QRect> previewPlacement(QSize picture, QSize panel)
{
    if (picture.width() <= 0 || picture.height() <= 0 || panel.width() <= 6 || panel.height() <= 6)
        return std::nullopt;
    const double r = double(picture.width()) / double(picture.height());
    // Integer division truncates the ratio: picture 400x300 (r≈1.33) in panel 300x200 gives p=1,
    // so it fits to width 294, height 220, top int(-13.25) = -13.
    const int p = panel.width() / panel.height();
    const int pw = panel.width(), ph = panel.height();
    if (r < p) {
        const int height = ph - 6;
        const int width = int(r * (ph - 6));
        const int left = int((pw - r * (ph - 6) - 6) * 0.5);
        return QRect(left, 3, width, height);
    }
    const int width = pw - 6;
    const int height = int((pw - 6) / r);
    const int top = int((ph - (pw - 6) / r - 6) * 0.5);
    return QRect(3, top, width, height);
}

QStringList boreholeRowTexts(const TAVOBorehole& b, int index)
{
    return {b.BoreholeID, b.BoreholeName, shownNumberText(b.Depth), shownNumberText(b.Elevation),
            b.WellStatus, shownNumberText(b.MapXCoord), shownNumberText(b.MapYCoord), QString::number(index)};
}

}  // namespace tavo
