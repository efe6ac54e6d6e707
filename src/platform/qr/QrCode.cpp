#include "platform/qr/QrCode.h"

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace tavo::qr {

QByteArray textBytes(const QString& text) { return text.toUtf8(); }

std::optional<Symbol> encode(const QString& text, int maxVersion)
{
    Symbol s;
    const QByteArray bytes = textBytes(text);
    // Byte mode throughout: the scanner gets the bytes exactly as written.
    // Text beyond ASCII is marked as UTF-8 first: without the mark a scanner
    // takes the bytes for Latin-1 or guesses (and reads "ü" as a CJK sign).
    // Plain ASCII reads alike in every character set and goes unmarked, as
    // older scanners that ignore marks expect.
    std::unique_ptr<QRinput, void (*)(QRinput*)> input(QRinput_new2(0, QR_ECLEVEL_M), QRinput_free);
    if (!input) return std::nullopt;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii && QRinput_appendECIheader(input.get(), kUtf8Eci) != 0) return std::nullopt;
    if (QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData())) != 0)
        return std::nullopt;
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeInput(input.get()), QRcode_free);
    if (!code || code->version > maxVersion) return std::nullopt;
    s.version = code->version;
    s.width = code->width;
    s.modules.resize(s.width * s.width);
    for (int i = 0; i < s.width * s.width; ++i) s.modules[i] = (code->data[i] & 1) ? 1 : 0;
    return s;
}

namespace {

void put32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put32(out, static_cast<quint32>(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    put32(out, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size())));
}

QByteArray packPng(const QByteArray& raw, int width, int height, int bitDepth)
{
    uLongf len = compressBound(raw.size());
    QByteArray packed(static_cast<qsizetype>(len), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
              raw.size(), 6);
    packed.resize(static_cast<qsizetype>(len));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.append(char(bitDepth)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace

QByteArray writeGreyPng(const QByteArray& pixels, int width, int height)
{
    QByteArray raw;
    raw.reserve(static_cast<qsizetype>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.append('\0');  // no filter
        raw.append(pixels.constData() + static_cast<qsizetype>(y) * width, width);
    }
    return packPng(raw, width, height, 8);
}

QByteArray toPng(const Symbol& symbol, int scale)
{
    // One bit a pixel (0 black, 1 white): a small image that packs fast.
    const int quiet = kQuietModules;
    const int side = (symbol.width + 2 * quiet) * scale;
    const int rowBytes = (side + 7) / 8;
    QByteArray raw(static_cast<qsizetype>(rowBytes + 1) * side, char(0xFF));
    for (int y = 0; y < side; ++y) {
        char* row = raw.data() + static_cast<qsizetype>(y) * (rowBytes + 1);
        row[0] = 0;  // no filter
        const int my = y / scale - quiet;
        if (my < 0 || my >= symbol.width) continue;
        for (int mx = 0; mx < symbol.width; ++mx) {
            if (!symbol.modules[my * symbol.width + mx]) continue;
            for (int x = (mx + quiet) * scale, end = x + scale; x < end; ++x)
                row[1 + x / 8] = static_cast<char>(row[1 + x / 8] & ~(0x80 >> (x % 8)));
        }
    }
    return packPng(raw, side, side, 1);
}

QByteArray blankPng(int side) { return writeGreyPng(QByteArray(side * side, char(255)), side, side); }

}  // namespace tavo::qr
