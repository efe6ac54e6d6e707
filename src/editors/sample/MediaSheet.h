#pragma once
// The media sheets of the sample editor and the media types they show.

#include <QString>

#include <optional>

namespace tavo {

// The eight media sheets in their tab order.
enum class MediaSheet { Soil, SurfaceWater, GroundWater, Rock, Solid, Biological, Air, Other };
inline constexpr int kMediaSheetCount = 8;

// The sheet of a media type as the media drop-down names it ("Fluid" shares
// the surface-water sheet); nullopt for an empty or unknown type.
inline std::optional<MediaSheet> mediaSheetOf(const QString& mediaType)
{
    static const std::pair<const char*, MediaSheet> table[] = {
        {"Soil", MediaSheet::Soil},         {"Surface water", MediaSheet::SurfaceWater},
        {"Fluid", MediaSheet::SurfaceWater}, {"Groundwater", MediaSheet::GroundWater},
        {"Rock", MediaSheet::Rock},         {"Solid", MediaSheet::Solid},
        {"Biological", MediaSheet::Biological}, {"Air", MediaSheet::Air},
        {"Other", MediaSheet::Other},
    };
    for (const auto& [name, sheet] : table)
        if (mediaType.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return sheet;
    return std::nullopt;
}

}  // namespace tavo
