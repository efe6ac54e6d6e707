/*
 * Measures characters and picks faces for form text from the faces installed on the system,
 * through fontconfig and FreeType opened on demand. One process-wide Faces object, guarded by its
 * mutex, asks fontconfig once for its ranking of faces for the forms' face, in a regular and a
 * bold list. It keeps each face's character set, opens a face in FreeType when one of its
 * characters is first measured, and caches every advance. The public functions take the lock
 * before ready(), so code that already holds it uses only the unlocked helpers.
 */
#include "platform/office/InstalledFaces.h"

#include "platform/lib/OnDemand.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <QChar>
#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// fontconfig and FreeType are opened with the first form measured (see
// OnDemand.h).
namespace {
constexpr char kFontconfigLibrary[] = TAVO_SONAME_FONTCONFIG;
constexpr char kFreetypeLibrary[] = TAVO_SONAME_FREETYPE;
}  // namespace
// Each library call below is redefined to go through TAVO_ON_DEMAND with its library, so the code
// keeps the libraries' own names.
#define TAVO_FC(name) TAVO_ON_DEMAND(kFontconfigLibrary, name)
#define FcInitLoadConfigAndFonts TAVO_FC(FcInitLoadConfigAndFonts)
#define FcNameParse TAVO_FC(FcNameParse)
#define FcPatternAddInteger TAVO_FC(FcPatternAddInteger)
#define FcConfigSubstitute TAVO_FC(FcConfigSubstitute)
#define FcDefaultSubstitute TAVO_FC(FcDefaultSubstitute)
#define FcFontSort TAVO_FC(FcFontSort)
#define FcFontSetDestroy TAVO_FC(FcFontSetDestroy)
#define FcCharSetDestroy TAVO_FC(FcCharSetDestroy)
#define FcPatternDestroy TAVO_FC(FcPatternDestroy)
#define FcPatternGetString TAVO_FC(FcPatternGetString)
#define FcPatternGetInteger TAVO_FC(FcPatternGetInteger)
#define FcPatternGetCharSet TAVO_FC(FcPatternGetCharSet)
#define FcCharSetHasChar TAVO_FC(FcCharSetHasChar)
#define FcCharSetCopy TAVO_FC(FcCharSetCopy)
#define TAVO_FT(name) TAVO_ON_DEMAND(kFreetypeLibrary, name)
#define FT_Init_FreeType TAVO_FT(FT_Init_FreeType)
#define FT_New_Face TAVO_FT(FT_New_Face)
#define FT_Get_Char_Index TAVO_FT(FT_Get_Char_Index)
#define FT_Get_Advance TAVO_FT(FT_Get_Advance)

namespace tavo::office {

namespace {

// The faces fontconfig offers for the forms' face, best first, each with
// the characters it holds: the office program takes the first that holds
// a character.
struct Face {
    std::string file;
    std::string family;  // its first family name
    int index = 0;
    FcCharSet* chars = nullptr;
    // failed keeps a face that FreeType could not open from being tried again.
    FT_Face face = nullptr;  // opened when first measured
    bool failed = false;
};

struct Faces {
    std::mutex lock;
    // asked makes ready() do its work only once, and usable records whether that work succeeded,
    // so a failure is not retried.
    bool asked = false, usable = false;
    FT_Library library = nullptr;
    std::vector<Face> sorted[2];  // regular, bold
    // Every answer is cached per character and weight, -1 included, so a repeated query never
    // reaches FreeType.
    std::map<std::pair<char32_t, bool>, int> advances;

    bool ready()
    {
        if (asked) return usable;
        asked = true;
        if (!ondemand::available(kFontconfigLibrary) || !ondemand::available(kFreetypeLibrary)) return false;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config || FT_Init_FreeType(&library) != 0) return false;
        for (const bool bold : {false, true}) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFormsFace));
            if (!pattern) return false;
            // For each weight, the forms' face is filled in with the configuration's and the
            // default substitutions. fontconfig then sorts all installed faces from best match
            // down, with no trimming.
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
            FcPatternDestroy(pattern);
            if (!set) return false;
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                FcChar8* family = nullptr;
                FcCharSet* chars = nullptr;
                int index = 0;
                // A face without a file or character set can be neither measured nor asked, so it
                // is skipped. A missing index stays 0, and a missing family leaves family empty.
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
                    continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) family = nullptr;
                // FcCharSetCopy keeps the character set alive after set and its patterns are
                // destroyed below.
                sorted[bold].push_back({reinterpret_cast<const char*>(file),
                                        family ? reinterpret_cast<const char*>(family) : std::string(), index,
                                        FcCharSetCopy(chars)});
            }
            FcFontSetDestroy(set);
        }
        usable = true;
        return true;
    }

    Face* faceFor(char32_t c, bool bold)
    {
        for (Face& f : sorted[bold])
            if (FcCharSetHasChar(f.chars, c)) return &f;
        return nullptr;
    }

    int advance(char32_t c, bool bold)
    {
        const auto key = std::make_pair(c, bold);
        if (const auto it = advances.find(key); it != advances.end()) return it->second;
        int w = -1;
        if (Face* f = faceFor(c, bold); f && !f->failed) {
            // A face is opened when one of its characters is first measured. If opening fails, the
            // face is marked and its characters get -1 from then on.
            if (!f->face && FT_New_Face(library, f->file.c_str(), f->index, &f->face) != 0) {
                f->face = nullptr;
                f->failed = true;
            }
            if (f->face && f->face->units_per_EM > 0) {
                FT_Fixed units = 0;
                const FT_UInt glyph = FT_Get_Char_Index(f->face, c);
                // The advance is read unscaled, in font units, and turned into thousandths of the
                // em, rounded up: 1139 units at 2048 per em give 556.15, so 557. The tiny
                // subtraction keeps a whole result such as 1024 of 2048 (500) from being pushed to
                // 501 by rounding error.
                if (glyph != 0 && FT_Get_Advance(f->face, glyph, FT_LOAD_NO_SCALE, &units) == 0)
                    w = static_cast<int>(std::ceil(double(units) * 1000.0 / f->face->units_per_EM - 1e-9));
            }
        }
        advances[key] = w;
        return w;
    }
};

Faces& faces()
{
    static Faces f;
    return f;
}

}  // namespace

int installedAdvance(char32_t c, bool bold)
{
    Faces& f = faces();
    const std::lock_guard<std::mutex> hold(f.lock);
    // Gives -1 both when the faces cannot be asked and when no face measures c.
    return f.ready() ? f.advance(c, bold) : -1;
}

namespace {
// The face that sets c where the forms' face does not: none when the forms'
// face holds it (or the faces cannot be asked), else the first installed
// face that holds it, or none with *unheld set when no face does.
const Face* otherFace(Faces& f, char32_t c, bool* unheld)
{
    *unheld = false;
    // Only the regular list is used, and its first face stands for the forms' face. The lock must
    // already be held, as in faceStretches.
    if (!f.ready() || f.sorted[0].empty() || FcCharSetHasChar(f.sorted[0].front().chars, c)) return nullptr;
    const Face* face = f.faceFor(c, false);
    *unheld = face == nullptr;
    return face;
}
}  // namespace

bool installedFaceHolds(char32_t c)
{
    Faces& f = faces();
    const std::lock_guard<std::mutex> hold(f.lock);
    // When the libraries cannot be used, every character counts as held, so nothing is reported
    // unshown.
    return !f.ready() || f.faceFor(c, false) != nullptr;
}

QString scriptName(char32_t c)
{
    static const std::map<QChar::Script, const char*> names{
        {QChar::Script_Arabic, "Arabic"},       {QChar::Script_Armenian, "Armenian"},
        {QChar::Script_Bengali, "Bengali"},     {QChar::Script_Bopomofo, "Bopomofo"},
        {QChar::Script_Cherokee, "Cherokee"},   {QChar::Script_Cyrillic, "Cyrillic"},
        {QChar::Script_Devanagari, "Devanagari"}, {QChar::Script_Ethiopic, "Ethiopic"},
        {QChar::Script_Georgian, "Georgian"},   {QChar::Script_Greek, "Greek"},
        {QChar::Script_Gujarati, "Gujarati"},   {QChar::Script_Gurmukhi, "Gurmukhi"},
        {QChar::Script_Han, "Han (Chinese, Japanese kanji)"}, {QChar::Script_Hangul, "Hangul (Korean)"},
        {QChar::Script_Hebrew, "Hebrew"},       {QChar::Script_Hiragana, "Hiragana (Japanese)"},
        {QChar::Script_Kannada, "Kannada"},     {QChar::Script_Katakana, "Katakana (Japanese)"},
        {QChar::Script_Khmer, "Khmer"},         {QChar::Script_Lao, "Lao"},
        {QChar::Script_Latin, "Latin"},         {QChar::Script_Malayalam, "Malayalam"},
        {QChar::Script_Mongolian, "Mongolian"}, {QChar::Script_Myanmar, "Myanmar"},
        {QChar::Script_OlChiki, "Ol Chiki"},    {QChar::Script_Oriya, "Odia"},
        {QChar::Script_Sinhala, "Sinhala"},     {QChar::Script_Syriac, "Syriac"},
        {QChar::Script_Tamil, "Tamil"},         {QChar::Script_Telugu, "Telugu"},
        {QChar::Script_Thaana, "Thaana"},       {QChar::Script_Thai, "Thai"},
        {QChar::Script_Tibetan, "Tibetan"},     {QChar::Script_Tifinagh, "Tifinagh"},
        {QChar::Script_Vai, "Vai"},             {QChar::Script_Yi, "Yi"},
    };
    const auto it = names.find(QChar::script(c));
    // A script not named above, Common included, gives its code point in hex with at least four
    // digits: 0x2603 gives "U+2603".
    return it != names.end() ? QString(it->second)
                             : QString("U+%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper();
}

bool isLayoutMark(char32_t c)
{
    const QChar::Category k = QChar::category(c);
    return k == QChar::Separator_Space || k == QChar::Other_Control || k == QChar::Other_Format ||
           k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

// Takes the lock through installedFaceHolds on every call, so it must not run while the lock is
// held.
bool isUnshown(char32_t c) { return !isLayoutMark(c) && !installedFaceHolds(c); }

CharacterKind characterKind(char32_t c)
{
    // A character of any particular script counts as a letter; only Common, Inherited and Unknown
    // are sorted further by category.
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown: break;
    default: return CharacterKind::Letter;
    }
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other: return CharacterKind::Symbol;
    default: return CharacterKind::Other;
    }
}

bool isVariationSelector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

std::vector<FaceStretch> faceStretches(const QString& text)
{
    // The characters the reader sees as one, each with the face that sets
    // it where the forms' face does not (the forms' face named for those no
    // face holds).
    struct Cluster {
        QList<uint> chars;
        const Face* face = nullptr;
        bool unheld = false;
        bool neutral = true;  // blanks, marks of layout, punctuation and digits the forms' face holds
        QString name() const
        {
            if (unheld) return kFormsFace;
            return face ? (face->family.empty() ? QString(kFormsFace) : QString::fromStdString(face->family)) : QString();
        }
    };
    Faces& f = faces();
    const std::lock_guard<std::mutex> hold(f.lock);
    std::vector<Cluster> clusters;
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    // toNextBoundary gives -1 past the end, so an empty text yields no cluster and an empty
    // result.
    for (qsizetype to = bounds.toNextBoundary(); to > 0; to = bounds.toNextBoundary()) {
        Cluster k;
        for (const uint c : QStringView(text).mid(from, to - from).toUcs4()) {
            // Variation selectors are left out of the output. Layout marks stay in the text but
            // never decide the face.
            if (isVariationSelector(c)) continue;
            k.chars << c;
            if (isLayoutMark(c)) continue;
            bool unheld = false;
            const Face* face = otherFace(f, c, &unheld);
            if (face || unheld) {
                // The first character that needs another face, or that no face holds, sets the
                // cluster's face. A letter of a real script that the forms' face holds makes the
                // cluster non-neutral with no face, which name() turns into an empty face text.
                if (k.neutral) k.face = face, k.unheld = unheld;
                k.neutral = false;
            } else if (QChar::script(c) != QChar::Script_Common && QChar::script(c) != QChar::Script_Inherited) {
                k.neutral = false;
            }
        }
        from = to;
        if (!k.chars.isEmpty()) clusters.push_back(std::move(k));
    }
    // A neutral character between two stretches of one face goes with them
    // where that face holds it.
    for (size_t i = 0; i < clusters.size(); ++i) {
        if (!clusters[i].neutral) continue;
        // a and b walk out to the nearest non-neutral cluster on each side. If either side has
        // none, or the two differ, the cluster keeps its own face. E.g. in "中 文", set in another
        // face, the blank joins that face, giving one stretch instead of three.
        size_t a = i, b = i;
        while (a > 0 && clusters[a].neutral) --a;
        while (b + 1 < clusters.size() && clusters[b].neutral) ++b;
        const Cluster &before = clusters[a], &after = clusters[b];
        if (before.neutral || after.neutral || before.face != after.face || before.unheld != after.unheld) continue;
        bool held = true;
        for (const uint c : clusters[i].chars)
            held = held && (isLayoutMark(c) || !before.face || FcCharSetHasChar(before.face->chars, c));
        if (!held) continue;
        clusters[i].face = before.face;
        clusters[i].unheld = before.unheld;
    }
    std::vector<FaceStretch> out;
    for (const Cluster& k : clusters) {
        const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(k.chars.constData()), k.chars.size());
        const QString face = k.name();
        // Neighbouring clusters whose face names match are joined, so each stretch differs in face
        // from the one before it.
        if (!out.empty() && out.back().face == face) out.back().text += piece;
        else out.push_back({piece, face});
    }
    return out;
}

char32_t firstUnshown(const QString& text)
{
    // U+0000 is a control, and so a layout mark, so it is never returned as unshown: 0 means every
    // character is shown.
    for (const uint c : text.toUcs4())
        if (isUnshown(c)) return c;
    return 0;
}

}  // namespace tavo::office
