#pragma once
// QR codes: error-correction level M, symbol version as large as the text
// needs up to the largest a caller's square carries legibly, drawn as a
// PNG at whole pixels per module with a four-module quiet zone. Every text is
// written as UTF-8 bytes behind the ECI mark of UTF-8 (26), so that a scanner
// reads "ö", "ł" or "€" as written and never guesses another character set.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavo::qr {

// The largest symbol version the format has.
inline constexpr int kMaxVersion = 40;
inline constexpr int kQuietModules = 4;

// The largest version that a square side millimetres wide (its quiet zone
// inside) carries legibly when printed at dpi dots per inch: every module
// at least minDots dots wide (0.25 mm at 300 dpi), as scanners read a
// printed code reliably.
constexpr int largestLegibleVersion(double sideMm, int dpi = 300, int minDots = 3)
{
    const int modules = static_cast<int>(sideMm / 25.4 * dpi / minDots);
    const int version = (modules - 2 * kQuietModules - 17) / 4;
    return version < 1 ? 0 : version > kMaxVersion ? kMaxVersion : version;
}

struct Symbol {
    int version = 0;
    int width = 0;          // modules per side
    QByteArray modules;     // width*width bytes, 1 for dark
};

// The ECI number of UTF-8, marked before the bytes of a text holding more than
// plain ASCII.
inline constexpr unsigned kUtf8Eci = 26;

// The bytes a text is encoded as: its UTF-8.
QByteArray textBytes(const QString& text);

// The symbol of the text, or nothing when it needs a version above maxVersion.
std::optional<Symbol> encode(const QString& text, int maxVersion = kMaxVersion);

// A grey-scale PNG of the symbol, scale pixels per module.
QByteArray toPng(const Symbol& symbol, int scale);
// A white PNG of the given side in pixels.
QByteArray blankPng(int side);

// An 8-bit grey-scale PNG of the pixels (width*height bytes, 0 black, 255 white).
QByteArray writeGreyPng(const QByteArray& pixels, int width, int height);

}  // namespace tavo::qr
