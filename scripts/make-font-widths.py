#!/usr/bin/env python3
"""Writes src/platform/office/FontWidths.cpp: the advance widths that the
label and chain-of-custody forms are measured by before they are filled.

The forms name Arial. Where it is not installed the office program sets their
text in a substitute: a face metric-compatible with it (Liberation Sans,
Arimo, Nimbus Sans), else DejaVu Sans, and the letters those faces lack
(Hebrew, Arabic, Chinese, Japanese, Korean) in the face the system falls
back to for them (DejaVu Sans, Noto, Droid Sans Fallback). Each character
is measured in every one of these faces found on the machine that runs this
script, and the widest decides, so that a text measured to fit fits in
whichever of them sets it. Arabic letters are measured in every joined form
they take. Run from the source folder when the faces change; the file it
writes is committed."""

import glob
import math
import os
import struct
import sys
import unicodedata

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform", "office", "FontWidths.cpp")

# (regular, bold) file names looked for under /usr/share/fonts; the faces
# that are found are measured. A face without a bold one is set bold by
# the office program from its regular face, at the regular face's widths.
LATIN = [("Arial.ttf", "Arial_Bold.ttf"), ("arial.ttf", "arialbd.ttf"),
         ("LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"), ("Arimo-Regular.ttf", "Arimo-Bold.ttf"),
         ("NimbusSans-Regular.otf", "NimbusSans-Bold.otf"), ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")]
SCRIPTS = [("NotoSansHebrew-Regular.ttf", "NotoSansHebrew-Bold.ttf"),
           ("NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"),
           ("NotoNaskhArabic-Regular.ttf", "NotoNaskhArabic-Bold.ttf"),
           ("DroidSansFallbackFull.ttf", None), ("DroidSansFallback.ttf", None)]
# Latin with its extensions and combining marks, Greek, Cyrillic, Hebrew,
# Arabic, general punctuation, currency signs, letterlike symbols, CJK
# punctuation, kana, Hangul letters, CJK ideographs, Hangul syllables,
# half- and full-width forms.
RANGES = [(0x20, 0x24F), (0x300, 0x36F), (0x370, 0x3FF), (0x400, 0x4FF), (0x590, 0x5FF), (0x600, 0x6FF),
          (0x2000, 0x206F), (0x20A0, 0x20CF), (0x2100, 0x214F), (0x3000, 0x30FF), (0x3130, 0x318F),
          (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xAC00, 0xD7A3), (0xFF00, 0xFFEF)]
MISSING = 0xFFFF


def find(name):
    hits = glob.glob("/usr/share/fonts/**/" + name, recursive=True)
    return sorted(hits)[0] if hits else None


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
            return None
        # Thousandths of the size, never short.
        return int(math.ceil(advances[min(g, metrics - 1)] * 1000.0 / upem))

    return width, (ascent - descent + gap) / upem


def forms_of():
    """Each Arabic letter's joined forms (presentation forms decomposing to it)."""
    out = {}
    for c in list(range(0xFB50, 0xFE00)) + list(range(0xFE70, 0xFF00)):
        d = unicodedata.decomposition(chr(c)).split()
        if len(d) == 2 and d[0] in ("<initial>", "<medial>", "<final>", "<isolated>"):
            out.setdefault(int(d[1], 16), []).append(c)
    return out


def main():
    faces = []  # (name, regular width, bold width, a substitute of the forms' face)
    latin_lines = []
    for regular, bold in LATIN + SCRIPTS:
        r = find(regular)
        if not r:
            continue
        b = find(bold) if bold else None
        rw, line = face(r)
        bw = face(b)[0] if b else rw
        faces.append((os.path.basename(r), rw, bw, (regular, bold) in LATIN))
        if (regular, bold) in LATIN:
            latin_lines.append(line)
        sys.stdout.write("measured %s%s\n" % (r, (" and " + b) if b else " (bold from it)"))
    joined = forms_of()

    def widest(c, which):
        # The faces that stand for the forms' face set what one of them
        # holds; the fallback faces only what none of those holds.
        for substitutes in (True, False):
            best = None
            for _, rw, bw, latin in faces:
                if latin != substitutes:
                    continue
                f = rw if which == 0 else bw
                for x in [c] + joined.get(c, []):
                    w = f(x)
                    if w is not None and (best is None or w > best):
                        best = w
            if best is not None:
                return best
        return MISSING

    # Spans of characters of equal widths, in order.
    spans = []
    for first, last in RANGES:
        for c in range(first, last + 1):
            w = (widest(c, 0), widest(c, 1))
            if spans and spans[-1][1] == c - 1 and spans[-1][2] == w:
                spans[-1][1] = c
            else:
                spans.append([c, c, w])
    out = ["// Written by scripts/make-font-widths.py from the faces " + ", ".join(f[0] for f in faces) + ";",
           "// do not edit.",
           "",
           '#include "platform/office/FontWidths.h"',
           "",
           "#include <algorithm>",
           "#include <iterator>",
           "",
           "namespace tavo::office {",
           "",
           "namespace {",
           "",
           "// Characters first..last of the same advances (%d: no face holds them)." % MISSING,
           "struct Span {",
           "    char32_t first, last;",
           "    unsigned short regular, bold;",
           "};",
           "const Span kSpans[] = {"]
    for first, last, (r, b) in spans:
        out.append("    {0x%04X, 0x%04X, %d, %d}," % (first, last, r, b))
    out += ["};",
            "",
            "}  // namespace",
            "",
            "int fontAdvance(char32_t c, bool bold)",
            "{",
            "    const Span* s = std::upper_bound(std::begin(kSpans), std::end(kSpans), c,",
            "                                     [](char32_t x, const Span& span) { return x < span.first; });",
            "    if (s == std::begin(kSpans) || c > std::prev(s)->last) return -1;",
            "    const unsigned short w = bold ? std::prev(s)->bold : std::prev(s)->regular;",
            "    return w == %d ? -1 : w;" % MISSING,
            "}",
            "",
            "}  // namespace tavo::office",
            ""]
    # Below the tallest line height the measures count with (FontWidths.h).
    sys.stdout.write("line heights %s of the size\n" % ", ".join("%.6f" % l for l in latin_lines))
    assert max(latin_lines) <= 1.22
    with open(OUT, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
