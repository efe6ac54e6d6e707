#include "platform/office/InstalledFaces.h"

#include "platform/lib/OnDemand.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <QChar>
#include <QList>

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
    int index = 0;
    FcCharSet* chars = nullptr;
    FT_Face face = nullptr;  // opened when first measured
    bool failed = false;
};

struct Faces {
    std::mutex lock;
    bool asked = false, usable = false;
    FT_Library library = nullptr;
    std::vector<Face> sorted[2];  // regular, bold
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
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
            FcPatternDestroy(pattern);
            if (!set) return false;
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                FcCharSet* chars = nullptr;
                int index = 0;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
                    continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                sorted[bold].push_back({reinterpret_cast<const char*>(file), index, FcCharSetCopy(chars)});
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
            if (!f->face && FT_New_Face(library, f->file.c_str(), f->index, &f->face) != 0) {
                f->face = nullptr;
                f->failed = true;
            }
            if (f->face && f->face->units_per_EM > 0) {
                FT_Fixed units = 0;
                const FT_UInt glyph = FT_Get_Char_Index(f->face, c);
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
    return f.ready() ? f.advance(c, bold) : -1;
}

bool installedFaceHolds(char32_t c)
{
    Faces& f = faces();
    const std::lock_guard<std::mutex> hold(f.lock);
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
    return it != names.end() ? QString(it->second)
                             : QString("U+%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper();
}

char32_t firstUnshown(const QString& text)
{
    for (const uint c : text.toUcs4()) {
        // Blanks, marks of layout and controls are drawn by no face.
        const QChar::Category k = QChar::category(c);
        if (k == QChar::Separator_Space || k == QChar::Other_Control || k == QChar::Other_Format ||
            k == QChar::Separator_Line || k == QChar::Separator_Paragraph)
            continue;
        if (!installedFaceHolds(c)) return c;
    }
    return 0;
}

}  // namespace tavo::office
