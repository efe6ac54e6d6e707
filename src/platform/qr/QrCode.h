#pragma once
// QR codes: error-correction level M, symbol version 12 at most, drawn as a
// PNG at whole pixels per module with a four-module quiet zone.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavo::qr {

inline constexpr int kMaxVersion = 12;

struct Symbol {
    int version = 0;
    int width = 0;          // modules per side
    QByteArray modules;     // width*width bytes, 1 for dark
    bool latin1 = true;     // the text's bytes: Latin-1, or UTF-8 when it does not fit
};

// The bytes a text is encoded as: Latin-1 when every character fits, UTF-8 otherwise.
QByteArray textBytes(const QString& text, bool* latin1 = nullptr);

// The symbol of the text, or nothing when it needs a version above 12.
std::optional<Symbol> encode(const QString& text);

// A grey-scale PNG of the symbol, scale pixels per module.
QByteArray toPng(const Symbol& symbol, int scale);
// A white PNG of the given side in pixels.
QByteArray blankPng(int side);

// An 8-bit grey-scale PNG of the pixels (width*height bytes, 0 black, 255 white).
QByteArray writeGreyPng(const QByteArray& pixels, int width, int height);

}  // namespace tavo::qr
