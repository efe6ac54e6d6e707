#include "platform/office/Workbook.h"

#include "platform/office/InstalledFaces.h"
#include "platform/office/TextMeasure.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace tavo::office {

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// The text of a shared or inline string item: its plain text, or its runs'
// texts joined (phonetic hints left out).
QString itemText(const pugi::xml_node& si)
{
    QString out;
    if (auto t = si.child("t")) out += q(t.text().get());
    for (auto r : si.children("r")) out += q(r.child("t").text().get());
    return out;
}

std::string firstSheetPart(const Package& p)
{
    pugi::xml_document wb, rels;
    if (!wb.load_string(p.part("xl/workbook.xml").c_str())) throw OfficeError("The workbook cannot be read");
    const pugi::xml_node sheet = wb.child("workbook").child("sheets").child("sheet");
    if (!sheet) throw OfficeError("The workbook has no worksheet");
    const std::string rid = sheet.attribute("r:id").as_string();
    if (!rels.load_string(p.part("xl/_rels/workbook.xml.rels").c_str()))
        throw OfficeError("The workbook cannot be read");
    for (auto rel : rels.child("Relationships").children("Relationship"))
        if (rid == rel.attribute("Id").as_string())
            return resolvePartPath("xl/workbook.xml", rel.attribute("Target").as_string());
    throw OfficeError("The workbook has no worksheet");
}

// The column and row of a cell reference ("B12": 2, 12); 0, 0 when it is none.
std::pair<int, int> cellPosition(const char* ref)
{
    int col = 0, row = 0;
    const char* c = ref;
    for (; *c >= 'A' && *c <= 'Z' && col < 100000; ++c) col = col * 26 + (*c - 'A' + 1);
    for (; *c >= '0' && *c <= '9' && row < 10000000; ++c) row = row * 10 + (*c - '0');
    return *c == '\0' ? std::pair{col, row} : std::pair{0, 0};
}

}  // namespace

struct Workbook::Impl {
    Package package;
    std::string sheetPart;
    pugi::xml_document sheet;
    std::vector<QString> shared;
    struct Cell {
        pugi::xml_node node;
        QString text;
    };
    std::vector<Cell> cells;
    bool dirty = false;
    qsizetype textLimit = kMaxFilledText;
    // Cells whose new text wraps (their format says so): their rows grow to
    // hold it when the workbook is saved.
    std::vector<size_t> wrapped;
    struct Format {
        bool wrap = false;
        double size = 11;
        bool general = true;  // its text aligned as its direction goes (no alignment of its own)
        int indent = 0;
        pugi::xml_node font;  // its font, when the styles name one
    };
    std::vector<Format> formats;  // by the cells' style index
    double defaultSize = 11;
    pugi::xml_document styles;
    bool stylesChanged = false;
    // The format of each format's cells whose text reads right to left.
    std::map<size_t, size_t> rightToLeftFormats;

    void readFormats()
    {
        formats.clear();
        rightToLeftFormats.clear();
        stylesChanged = false;
        styles.reset();
        defaultSize = 11;
        if (!package.has("xl/styles.xml")) return;
        if (!styles.load_string(package.part("xl/styles.xml").c_str())) return;
        const pugi::xml_node root = styles.child("styleSheet");
        std::vector<pugi::xml_node> fonts;
        for (auto f : root.child("fonts").children("font")) fonts.push_back(f);
        const auto sizeOf = [](pugi::xml_node f) { return f.child("sz").attribute("val").as_double(11); };
        if (!fonts.empty() && sizeOf(fonts[0]) > 0) defaultSize = sizeOf(fonts[0]);
        for (auto xf : root.child("cellXfs").children("xf")) formats.push_back(formatOf(xf, fonts));
    }

    Format formatOf(pugi::xml_node xf, const std::vector<pugi::xml_node>& fonts) const
    {
        const size_t font = xf.attribute("fontId").as_uint(0);
        const pugi::xml_node alignment = xf.child("alignment");
        Format f;
        f.wrap = alignment.attribute("wrapText").as_bool(false);
        f.font = font < fonts.size() ? fonts[font] : pugi::xml_node();
        const double size = f.font.child("sz").attribute("val").as_double(0);
        f.size = size > 0 ? size : defaultSize;
        const std::string_view horizontal = alignment.attribute("horizontal").as_string("general");
        f.general = horizontal == "general";
        f.indent = alignment.attribute("indent").as_int(0);
        return f;
    }

    // The format for a cell of format style whose text reads right to left:
    // where the format aligns text as its direction goes, which puts such a
    // text against the cell's right edge and the next column's text, a copy
    // that sets it right with an indent; else the format itself.
    size_t rightToLeftFormat(size_t style)
    {
        if (style >= formats.size() || !formats[style].general) return style;
        if (const auto it = rightToLeftFormats.find(style); it != rightToLeftFormats.end()) return it->second;
        pugi::xml_node xfs = styles.child("styleSheet").child("cellXfs");
        pugi::xml_node from;
        size_t k = 0;
        for (pugi::xml_node xf : xfs.children("xf"))
            if (k++ == style) from = xf;
        if (!from) return style;
        pugi::xml_node xf = xfs.append_copy(from);
        pugi::xml_node alignment = xf.child("alignment");
        if (!alignment) alignment = xf.append_child("alignment");
        for (const char* a : {"horizontal", "indent"})
            if (!alignment.attribute(a)) alignment.append_attribute(a);
        alignment.attribute("horizontal").set_value("right");
        alignment.attribute("indent").set_value(1);
        if (auto apply = xf.attribute("applyAlignment")) apply.set_value("1");
        else xf.append_attribute("applyAlignment") = "1";
        if (auto count = xfs.attribute("count")) count.set_value(unsigned(formats.size() + 1));
        Format f = formats[style];
        f.general = false;
        f.indent = 1;
        formats.push_back(f);
        stylesChanged = true;
        return rightToLeftFormats[style] = formats.size() - 1;
    }

    // The width of the columns first .. last in points, as the sheet sets them.
    double columnsWidth(int first, int last) const
    {
        const pugi::xml_node ws = sheet.child("worksheet");
        const double standard = ws.child("sheetFormatPr").attribute("defaultColWidth").as_double(8.43);
        double total = 0;
        for (int c = first; c <= last; ++c) {
            double width = standard;
            for (auto col : ws.child("cols").children("col"))
                if (col.attribute("min").as_int() <= c && c <= col.attribute("max").as_int())
                    width = col.attribute("width").as_double(standard);
            // A width counts characters of the default font's digits.
            total += width * defaultSize * 0.525;
        }
        return total;
    }

    // Grows each row that a wrapped cell's new text needs more of; a merged
    // cell's rows together, the last of them taking what they lack.
    void fitRows()
    {
        if (wrapped.empty()) return;
        pugi::xml_node ws = sheet.child("worksheet");
        const double standardHeight =
            ws.child("sheetFormatPr").attribute("defaultRowHeight").as_double(defaultSize * 1.28);
        std::map<int, pugi::xml_node> rows;
        for (auto row : ws.child("sheetData").children("row")) rows[row.attribute("r").as_int()] = row;
        const auto height = [&](int r) {
            const auto it = rows.find(r);
            return it == rows.end() ? standardHeight : it->second.attribute("ht").as_double(standardHeight);
        };
        for (size_t i : wrapped) {
            const Cell& cell = cells[i];
            const auto [col, row] = cellPosition(cell.node.attribute("r").as_string());
            if (col == 0 || !rows.count(row)) continue;
            int c1 = col, c2 = col, r1 = row, r2 = row;
            for (auto m : ws.child("mergeCells").children("mergeCell")) {
                const QString ref = QString::fromUtf8(m.attribute("ref").as_string());
                const qsizetype colon = ref.indexOf(u':');
                if (colon < 0) continue;
                const auto [a, ar] = cellPosition(ref.left(colon).toUtf8().constData());
                const auto [b, br] = cellPosition(ref.mid(colon + 1).toUtf8().constData());
                if (a == col && ar == row) c2 = b, r2 = br;
            }
            const size_t style = cell.node.attribute("s").as_uint(0);
            const double size = style < formats.size() ? formats[style].size : defaultSize;
            // The cell's own margins take a few points of its width, and an
            // indent about two characters a step.
            const int indent = style < formats.size() ? formats[style].indent : 0;
            const double width = std::max(1.0, columnsWidth(c1, c2) - 4 - indent * size * 1.2);
            // A row as the form made it holds one line.
            const int lines = wrappedLines(cell.text, width, size, {.breakAfterHyphen = true});
            if (lines <= 1) continue;
            const double needed = lines * size * 1.25 + 3;
            double have = 0;
            for (int r = r1; r <= r2; ++r) have += height(r);
            if (needed <= have) continue;
            pugi::xml_node last = rows.count(r2) ? rows[r2] : rows[row];
            const double grown = height(last.attribute("r").as_int()) + (needed - have);
            if (auto ht = last.attribute("ht")) ht.set_value(grown);
            else last.append_attribute("ht") = grown;
            if (auto custom = last.attribute("customHeight")) custom.set_value("1");
            else last.append_attribute("customHeight") = "1";
        }
        wrapped.clear();
    }

    void read()
    {
        sheetPart = firstSheetPart(package);
        if (!sheet.load_string(package.part(sheetPart).c_str())) throw OfficeError("The worksheet cannot be read");
        shared.clear();
        if (package.has("xl/sharedStrings.xml")) {
            pugi::xml_document sst;
            if (!sst.load_string(package.part("xl/sharedStrings.xml").c_str()))
                throw OfficeError("The workbook's texts cannot be read");
            for (auto si : sst.child("sst").children("si")) shared.push_back(itemText(si));
        }
        cells.clear();
        wrapped.clear();
        readFormats();
        for (auto row : sheet.child("worksheet").child("sheetData").children("row")) {
            for (auto c : row.children("c")) {
                const std::string t = c.attribute("t").as_string();
                if (t == "s") {
                    const long i = c.child("v").text().as_llong(-1);
                    if (i >= 0 && static_cast<size_t>(i) < shared.size()) cells.push_back({c, shared[i]});
                } else if (t == "inlineStr") {
                    cells.push_back({c, itemText(c.child("is"))});
                }
            }
        }
        dirty = false;
    }
};

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

void Workbook::load(const QString& path)
{
    d->package.load(path);
    d->read();
}

void Workbook::load(const Package& package)
{
    d->package = package;
    d->read();
}

void Workbook::flush()
{
    if (d->dirty) {
        d->fitRows();
        if (d->stylesChanged) {
            std::ostringstream styles;
            d->styles.save(styles, "", pugi::format_raw);
            d->package.setPart("xl/styles.xml", styles.str());
            d->stylesChanged = false;
        }
        std::ostringstream out;
        d->sheet.save(out, "", pugi::format_raw);
        d->package.setPart(d->sheetPart, out.str());
        d->dirty = false;
    }
}

void Workbook::save(const QString& path)
{
    flush();
    d->package.save(path);
}

QByteArray Workbook::bytes()
{
    flush();
    return d->package.bytes();
}

void Workbook::setTextLimit(qsizetype characters) { d->textLimit = characters; }

int Workbook::replace(const Replacements& replacements)
{
    int total = 0;
    for (int n : replaceCounted(replacements)) total += n;
    return total;
}

namespace {

// The cell as pieces of template text (searched) and written values (never
// searched again).
struct Piece {
    QString text;
    bool fromTemplate;
};

void setItemText(pugi::xml_node t, const QString& text)
{
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toStdString().c_str());
}

// A run's properties: the cell's font (font, when its format names one) in
// face.
void runFont(pugi::xml_node rPr, pugi::xml_node font, const QString& face)
{
    for (pugi::xml_node p : font.children()) {
        const std::string_view name = p.name();
        if (name == "name" || name == "scheme" || name == "family" || name == "charset") continue;
        rPr.append_copy(p);
    }
    rPr.append_child("rFont").append_attribute("val") = face.toStdString().c_str();
}

// Whether the spreadsheet program reads text right to left: its first
// letter of a direction is a right-to-left one.
bool firstStrongIsRightToLeft(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirL) return false;
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

bool isSeparatorText(const QString& t)
{
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isSpace() && c != u',' && c != u';' && c != u'/' && c != u'-') return false;
    return true;
}

// Within each run of values joined by separator texts that holds an empty
// value, the empty values go and a separator stands only between two kept
// values: the first one there with a mark other than a blank, else the first.
std::vector<Piece> dropLoneSeparators(const std::vector<Piece>& pieces)
{
    const auto inRun = [&](size_t k) { return !pieces[k].fromTemplate || isSeparatorText(pieces[k].text); };
    std::vector<Piece> out;
    size_t i = 0;
    while (i < pieces.size()) {
        if (!inRun(i)) {
            out.push_back(pieces[i++]);
            continue;
        }
        size_t j = i;
        bool anyEmpty = false;
        for (; j < pieces.size() && inRun(j); ++j)
            if (!pieces[j].fromTemplate && pieces[j].text.isEmpty()) anyEmpty = true;
        if (!anyEmpty) {
            out.insert(out.end(), pieces.begin() + i, pieces.begin() + j);
            i = j;
            continue;
        }
        bool kept = false;
        QString separator;
        for (size_t k = i; k < j; ++k) {
            const Piece& p = pieces[k];
            if (p.fromTemplate) {
                if (separator.isNull() || (separator.trimmed().isEmpty() && !p.text.trimmed().isEmpty()))
                    separator = p.text;
                continue;
            }
            if (p.text.isEmpty()) continue;
            if (kept && !separator.isNull()) out.push_back({separator, true});
            out.push_back(p);
            kept = true;
            separator = QString();
        }
        i = j;
    }
    return out;
}

}  // namespace

std::vector<int> Workbook::replaceCounted(const Replacements& replacements, bool dropSeparators)
{
    std::vector<int> counts(replacements.size(), 0);
    qsizetype filled = 0;  // the new texts' length so far
    for (size_t index = 0; index < d->cells.size(); ++index) {
        auto& cell = d->cells[index];
        std::vector<Piece> pieces{{cell.text, true}};
        bool changed = false;
        for (size_t k = 0; k < replacements.size(); ++k) {
            const auto& [token, value] = replacements[k];
            if (token.isEmpty()) continue;
            std::vector<Piece> next;
            for (auto& piece : pieces) {
                if (!piece.fromTemplate || !piece.text.contains(token, Qt::CaseInsensitive)) {
                    next.push_back(std::move(piece));
                    continue;
                }
                qsizetype from = 0;
                for (;;) {
                    const qsizetype at = piece.text.indexOf(token, from, Qt::CaseInsensitive);
                    if (at < 0) break;
                    if (at > from) next.push_back({piece.text.mid(from, at - from), true});
                    next.push_back({value, false});
                    from = at + token.size();
                    ++counts[k];
                    changed = true;
                }
                if (from < piece.text.size()) next.push_back({piece.text.mid(from), true});
            }
            pieces = std::move(next);
        }
        if (!changed) continue;
        if (dropSeparators) pieces = dropLoneSeparators(pieces);
        // The pieces share their texts; the cell's text is measured before
        // it is made.
        for (const auto& piece : pieces) {
            filled += piece.text.size();
            if (filled > d->textLimit) throw filledTextTooLarge(d->textLimit);
        }
        QString text;
        for (const auto& piece : pieces) text += piece.text;
        // A text of the cell's own: shared texts that other cells use stay as
        // they are, and a value that starts with "=" is not a formula.
        pugi::xml_node c = cell.node;
        size_t style = c.attribute("s").as_uint(0);
        while (pugi::xml_node child = c.first_child()) c.remove_child(child);
        if (auto t = c.attribute("t")) t.set_value("inlineStr");
        else c.append_attribute("t") = "inlineStr";
        // Characters the forms' face does not hold stand in runs of the face
        // that holds them, so that the spreadsheet program sets each in it.
        const std::vector<FaceStretch> stretches = faceStretches(text);
        pugi::xml_node is = c.append_child("is");
        QString printed;
        for (const FaceStretch& stretch : stretches) printed += stretch.text;
        if (stretches.size() <= 1 && (stretches.empty() || stretches[0].face.isEmpty())) {
            setItemText(is.append_child("t"), printed);
        } else {
            const pugi::xml_node font = style < d->formats.size() ? d->formats[style].font : pugi::xml_node();
            for (const FaceStretch& stretch : stretches) {
                pugi::xml_node r = is.append_child("r");
                if (!stretch.face.isEmpty()) runFont(r.append_child("rPr"), font, stretch.face);
                setItemText(r.append_child("t"), stretch.text);
            }
        }
        cell.text = printed;
        // A text that reads right to left keeps clear of the next column.
        if (firstStrongIsRightToLeft(printed)) {
            style = d->rightToLeftFormat(style);
            if (auto s = c.attribute("s")) s.set_value(unsigned(style));
            else if (style != 0) c.append_attribute("s") = unsigned(style);
        }
        d->dirty = true;
        if (style < d->formats.size() && d->formats[style].wrap) d->wrapped.push_back(index);
    }
    return counts;
}

QStringList Workbook::cellTexts() const
{
    QStringList out;
    for (const auto& c : d->cells) out << c.text;
    return out;
}

std::vector<std::pair<QString, QString>> Workbook::cellsByReference() const
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& c : d->cells)
        if (!c.text.isEmpty()) out.emplace_back(QString::fromUtf8(c.node.attribute("r").as_string()), c.text);
    return out;
}

}  // namespace tavo::office
