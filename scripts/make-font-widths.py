#!/usr/bin/env python3
"""Writes src/platform/office/FontWidths.cpp: the advance widths of the
sans-serif faces (regular and bold) that LibreOffice sets the forms in on the
program's systems (DejaVu Sans, from fonts-dejavu-core, which also stands in
for a form's Arial where that is not installed). Run from the source folder
when the faces change; the file it writes is committed."""

import math
import os
import struct
import sys

FONTS = "/usr/share/fonts/truetype/dejavu"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform", "office", "FontWidths.cpp")
# Latin with its extensions and combining marks, Greek, Cyrillic, general
# punctuation, currency signs, letterlike symbols.
RANGES = [(0x20, 0x24F), (0x300, 0x36F), (0x370, 0x3FF), (0x400, 0x4FF), (0x2000, 0x206F), (0x20A0, 0x20CF),
          (0x2100, 0x214F)]
MISSING = 0xFFFF


def face(path):
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, off, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode()] = off
    upem = struct.unpack(">H", data[tables["head"] + 18:tables["head"] + 20])[0]
    hhea = tables["hhea"]
    ascent, descent, gap = struct.unpack(">hhh", data[hhea + 4:hhea + 10])
    metrics = struct.unpack(">H", data[hhea + 34:hhea + 36])[0]
    hmtx = tables["hmtx"]
    advances = [struct.unpack(">H", data[hmtx + 4 * i:hmtx + 4 * i + 2])[0] for i in range(metrics)]
    cmap = tables["cmap"]
    glyphs = {}
    for i in range(struct.unpack(">H", data[cmap + 2:cmap + 4])[0]):
        platform, encoding, off = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        at = cmap + off
        if struct.unpack(">H", data[at:at + 2])[0] != 4 or (platform, encoding) != (3, 1):
            continue
        seg2 = struct.unpack(">H", data[at + 6:at + 8])[0]
        seg = seg2 // 2
        ends = struct.unpack(">%dH" % seg, data[at + 14:at + 14 + seg2])
        starts = struct.unpack(">%dH" % seg, data[at + 16 + seg2:at + 16 + 2 * seg2])
        deltas = struct.unpack(">%dh" % seg, data[at + 16 + 2 * seg2:at + 16 + 3 * seg2])
        offsets_at = at + 16 + 3 * seg2
        offsets = struct.unpack(">%dH" % seg, data[offsets_at:offsets_at + seg2])
        for s in range(seg):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if offsets[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    p = offsets_at + 2 * s + offsets[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", data[p:p + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                glyphs[c] = g

    def width(c):
        g = glyphs.get(c, 0)
        if not g:
            return MISSING
        # Thousandths of the size, never short.
        return int(math.ceil(advances[min(g, metrics - 1)] * 1000.0 / upem))

    return width, (ascent - descent + gap) / upem


def main():
    regular, line = face(os.path.join(FONTS, "DejaVuSans.ttf"))
    bold, bold_line = face(os.path.join(FONTS, "DejaVuSans-Bold.ttf"))
    out = ["// Written by scripts/make-font-widths.py from the DejaVu Sans faces; do not edit.",
           "",
           '#include "platform/office/FontWidths.h"',
           "",
           "namespace tavo::office {",
           "",
           "namespace {",
           ""]
    entries = []
    for first, last in RANGES:
        for name, width in (("regular", regular), ("bold", bold)):
            values = [width(c) for c in range(first, last + 1)]
            out.append("const unsigned short %s%04X[%d] = {" % (name, first, len(values)))
            for k in range(0, len(values), 16):
                out.append("    " + ", ".join(str(v) for v in values[k:k + 16]) + ",")
            out.append("};")
        entries.append("    {0x%04X, 0x%04X, regular%04X, bold%04X}," % (first, last, first, first))
    out += ["",
            "struct Range {",
            "    char32_t first, last;",
            "    const unsigned short* regular;",
            "    const unsigned short* bold;",
            "};",
            "const Range kRanges[] = {"] + entries + ["};", "", "}  // namespace", "",
            "int fontAdvance(char32_t c, bool bold)",
            "{",
            "    for (const Range& r : kRanges)",
            "        if (c >= r.first && c <= r.last) {",
            "            const unsigned short w = (bold ? r.bold : r.regular)[c - r.first];",
            "            return w == %d ? -1 : w;" % MISSING,
            "        }",
            "    return -1;",
            "}",
            "",
            "}  // namespace tavo::office",
            ""]
    assert abs(line - bold_line) < 1e-9
    # Below the tallest line height the measures count with (FontWidths.h).
    assert line <= 1.22
    sys.stdout.write("line height %.6f of the size\n" % line)
    with open(OUT, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
