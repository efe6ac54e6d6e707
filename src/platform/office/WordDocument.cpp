#include "platform/office/WordDocument.h"

#include "platform/office/InstalledFaces.h"

#include <pugixml.hpp>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tavo::office {

namespace {

constexpr const char* kDocumentPart = "word/document.xml";
constexpr const char* kRelsPart = "word/_rels/document.xml.rels";
constexpr const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

std::string toXml(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

// The text elements (<w:t>, <w:t .../>) in a part's bytes.
std::size_t textElements(const std::string& xml)
{
    std::size_t n = 0;
    for (std::size_t at = xml.find("<w:t"); at != std::string::npos; at = xml.find("<w:t", at + 4)) {
        const char next = at + 4 < xml.size() ? xml[at + 4] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') ++n;
    }
    return n;
}

void setText(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toStdString().c_str());
    if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

bool named(pugi::xml_node n, std::string_view name) { return std::string_view(n.name()) == name; }

// Twentieths of a point (a measure's w:w or w:val) in points.
double twips(pugi::xml_attribute a) { return a.as_double(0) / 20.0; }

// Whether a switch of a run's properties (w:b) is on: present, and not
// "0", "false" or "off".
bool switchOn(pugi::xml_node n)
{
    const std::string_view v = n.attribute("w:val").as_string("true");
    return v != "0" && v != "false" && v != "off";
}

// Inside a picture or a text box drawn in the text, whose paragraphs are
// not the cell's own lines.
bool inDrawing(pugi::xml_node n)
{
    for (pugi::xml_node up = n.parent(); up; up = up.parent())
        if (named(up, "w:drawing") || named(up, "w:pict") || named(up, "w:txbxContent") || named(up, "mc:AlternateContent"))
            return true;
    return false;
}

// The properties a style, the document's defaults or a paragraph sets.
struct Props {
    std::optional<double> size;    // points
    std::optional<double> sizeCs;  // of complex scripts (right-to-left ones among them), points
    std::optional<bool> bold;
    std::optional<double> before, after;  // points
    std::optional<double> line;           // the w:line value as written
    std::optional<std::string> lineRule;
    std::string basedOn;

    void readRun(pugi::xml_node rPr)
    {
        if (!rPr) return;
        if (auto sz = rPr.child("w:sz")) size = sz.attribute("w:val").as_double(20) / 2.0;
        if (auto sz = rPr.child("w:szCs")) sizeCs = sz.attribute("w:val").as_double(20) / 2.0;
        if (auto b = rPr.child("w:b")) bold = switchOn(b);
    }
    void readParagraph(pugi::xml_node pPr)
    {
        if (!pPr) return;
        if (auto sp = pPr.child("w:spacing")) {
            if (auto a = sp.attribute("w:before")) before = twips(a);
            if (auto a = sp.attribute("w:after")) after = twips(a);
            if (auto a = sp.attribute("w:line")) line = a.as_double(240);
            if (auto a = sp.attribute("w:lineRule")) lineRule = a.as_string();
        }
    }
};

// The elements of a run's properties that stand after its size (w:sz), in
// the order the format gives them.
bool afterSize(std::string_view name)
{
    static const char* const after[] = {"w:szCs",     "w:highlight", "w:u",      "w:effect", "w:bdr",
                                        "w:shd",      "w:fitText",   "w:vertAlign", "w:rtl", "w:cs",
                                        "w:em",       "w:lang",      "w:eastAsianLayout", "w:specVanish",
                                        "w:oMath",    "w:rPrChange"};
    for (const char* a : after)
        if (name == a) return true;
    return false;
}

// The element of the run properties rPr named name (made where missing,
// before the first of the elements that the format puts after it).
pugi::xml_node runChild(pugi::xml_node rPr, const char* name, bool (*after)(std::string_view))
{
    pugi::xml_node node = rPr.child(name);
    if (node) return node;
    pugi::xml_node before;
    for (pugi::xml_node c = rPr.first_child(); c && !before; c = c.next_sibling())
        if (after(c.name())) before = c;
    return before ? rPr.insert_child_before(name, before) : rPr.append_child(name);
}

void setVal(pugi::xml_node n, int value)
{
    pugi::xml_attribute val = n.attribute("w:val");
    if (!val) val = n.append_attribute("w:val");
    val.set_value(value);
}

// Sets the size of the properties rPr (made where missing) to halfPoints.
void setSize(pugi::xml_node rPr, int halfPoints) { setVal(runChild(rPr, "w:sz", afterSize), halfPoints); }

// Sets the size of complex scripts (Arabic, Hebrew, ...) to halfPoints: the
// office program sets them at their own size, not the text's (w:sz), and
// at its own default where the document names none.
void setSizeCs(pugi::xml_node rPr, int halfPoints)
{
    setVal(runChild(rPr, "w:szCs", [](std::string_view n) { return n != "w:szCs" && afterSize(n); }), halfPoints);
}

// The elements of a run's properties that stand after its right-to-left
// switch (w:rtl).
bool afterRtl(std::string_view name)
{
    static const char* const after[] = {"w:cs",  "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish",
                                        "w:oMath", "w:rPrChange"};
    for (const char* a : after)
        if (name == a) return true;
    return false;
}

// The elements of a run's properties that stand after the bold switch of
// complex scripts (w:bCs).
bool afterBoldCs(std::string_view name)
{
    return name != "w:rStyle" && name != "w:rFonts" && name != "w:b" && name != "w:bCs";
}

// A character written right to left (Hebrew, Arabic, Syriac, Thaana, N'Ko ...).
bool rightToLeft(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}
bool leftToRight(char32_t c) { return QChar::direction(c) == QChar::DirL; }

// A text in pieces by direction: a right-to-left piece runs from a
// right-to-left letter to the last one before a left-to-right letter, with
// the blanks, marks and digits between them; the rest goes left to right.
std::vector<std::pair<QString, bool>> directionPieces(const QString& text)
{
    const QList<uint> chars = text.toUcs4();
    std::vector<int> strong(chars.size(), 0);  // 1 right to left, -1 left to right, 0 neither
    for (qsizetype i = 0; i < chars.size(); ++i)
        strong[size_t(i)] = rightToLeft(chars[i]) ? 1 : leftToRight(chars[i]) ? -1 : 0;
    std::vector<std::pair<QString, bool>> out;
    int before = 0;  // the last strong direction seen
    for (qsizetype i = 0; i < chars.size(); ++i) {
        bool rtl = strong[size_t(i)] == 1;
        if (strong[size_t(i)] == 0) {
            int next = 0;
            for (qsizetype j = i + 1; j < chars.size() && next == 0; ++j) next = strong[size_t(j)];
            rtl = before == 1 && next == 1;
        } else {
            before = strong[size_t(i)];
        }
        const char32_t c = chars[i];
        const QString piece = QString::fromUcs4(&c, 1);
        if (!out.empty() && out.back().second == rtl) out.back().first += piece;
        else out.emplace_back(piece, rtl);
    }
    return out;
}

}  // namespace

struct WordDocument::Impl {
    Package package;
    pugi::xml_document doc;

    struct Paragraph {
        pugi::xml_node node;                // the w:p
        std::vector<pugi::xml_node> texts;  // w:t nodes in order
        std::vector<qsizetype> starts;      // offset of each in the paragraph text
        QString text;                       // as read
    };
    std::vector<Paragraph> paragraphs;

    struct Place {
        size_t paragraph;
        qsizetype start;
    };
    std::map<QString, std::vector<Place>> places;
    std::map<QString, size_t> used;  // places taken, per token

    struct Edit {
        qsizetype start;
        qsizetype length;
        QString value;
        std::string pictureRel;  // empty for text
        long long cx = 0, cy = 0;
    };
    std::map<size_t, std::vector<Edit>> edits;
    int pictures = 0;
    // Nodes (table cells or paragraphs) left blank on save.
    std::vector<pugi::xml_node> blanks;
    // The table cells in document order, and the factors their texts are
    // scaled by on save.
    std::vector<pugi::xml_node> cells;
    std::map<int, double> scales;
    // The text properties of the styles, the document's defaults and the
    // default paragraph style.
    std::map<std::string, Props> styles;
    Props defaults;
    std::string defaultParagraphStyle;
    std::size_t textLimit = kMaxTexts;
    qsizetype filledLimit = kMaxFilledText;
    qsizetype filled = 0;  // the values' length written since the load

    void read()
    {
        // Nothing of an earlier reading stays: the index, the edits and the
        // nodes they name all belong to the tree read here, or to none when
        // this reading fails.
        paragraphs.clear();
        places.clear();
        used.clear();
        edits.clear();
        blanks.clear();
        cells.clear();
        scales.clear();
        readStyles();
        pictures = 0;
        filled = 0;
        doc.reset();
        const std::string& part = package.part(kDocumentPart);
        // Counted in the part's bytes, before a tree of them is made.
        if (textElements(part) > textLimit)
            throw OfficeError("The document is too large: its text is made of more than " +
                              std::to_string(textLimit) + " pieces");
        if (!doc.load_string(part.c_str())) throw OfficeError("The document cannot be read");
        const pugi::xml_node body = doc.child("w:document").child("w:body");
        if (!body) throw OfficeError("The document has no main text");
        std::map<pugi::xml_node_struct*, size_t> byNode;
        // The texts in document order; a line break stands in its
        // paragraph's text as a line feed, which no token holds.
        std::vector<pugi::xml_node> found;
        struct Walker : pugi::xml_tree_walker {
            std::vector<pugi::xml_node>* out;
            bool for_each(pugi::xml_node& n) override
            {
                const std::string_view name = n.name();
                if (name == "w:t" || name == "w:br" || name == "w:noBreakHyphen") out->push_back(n);
                else if (name == "w:tc") cells->push_back(n);
                return true;
            }
            std::vector<pugi::xml_node>* cells;
        } walker;
        walker.out = &found;
        walker.cells = &cells;
        pugi::xml_node walked = body;
        walked.traverse(walker);
        for (pugi::xml_node t : found) {
            pugi::xml_node p = t.parent();
            while (p && std::string_view(p.name()) != "w:p") p = p.parent();
            if (!p) continue;
            auto [it, fresh] = byNode.try_emplace(p.internal_object(), paragraphs.size());
            if (fresh) paragraphs.emplace_back().node = p;
            Paragraph& para = paragraphs[it->second];
            if (std::string_view(t.name()) == "w:br") {
                para.text += u'\n';
                continue;
            }
            if (std::string_view(t.name()) == "w:noBreakHyphen") {
                para.text += u'-';
                continue;
            }
            para.texts.push_back(t);
            para.starts.push_back(para.text.size());
            para.text += QString::fromUtf8(t.text().get());
        }
        for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
            const QString& s = paragraphs[pi].text;
            qsizetype i = 0;
            while (i < s.size()) {
                if (!isWordChar(s[i])) {
                    ++i;
                    continue;
                }
                qsizetype j = i;
                while (j < s.size() && isWordChar(s[j])) ++j;
                places[s.mid(i, j - i)].push_back({pi, i});
                i = j;
            }
        }
    }

    void readStyles()
    {
        styles.clear();
        defaults = Props{};
        defaultParagraphStyle.clear();
        if (!package.has("word/styles.xml")) return;
        pugi::xml_document doc;
        if (!doc.load_string(package.part("word/styles.xml").c_str())) return;
        const pugi::xml_node root = doc.child("w:styles");
        const pugi::xml_node dd = root.child("w:docDefaults");
        defaults.readRun(dd.child("w:rPrDefault").child("w:rPr"));
        defaults.readParagraph(dd.child("w:pPrDefault").child("w:pPr"));
        for (pugi::xml_node st : root.children("w:style")) {
            const std::string id = st.attribute("w:styleId").as_string();
            Props p;
            p.basedOn = st.child("w:basedOn").attribute("w:val").as_string();
            p.readRun(st.child("w:rPr"));
            p.readParagraph(st.child("w:pPr"));
            styles[id] = p;
            const std::string_view isDefault = st.attribute("w:default").as_string("");
            if (std::string_view(st.attribute("w:type").as_string()) == "paragraph" &&
                (isDefault == "1" || isDefault == "true" || isDefault == "on"))
                defaultParagraphStyle = id;
        }
    }

    // A property as the style id and those it is based on set it.
    template <class T>
    std::optional<T> fromStyle(std::string id, std::optional<T> Props::*member) const
    {
        for (int depth = 0; !id.empty() && depth < 20; ++depth) {
            const auto it = styles.find(id);
            if (it == styles.end()) break;
            if (it->second.*member) return it->second.*member;
            id = it->second.basedOn;
        }
        return std::nullopt;
    }

    std::string paragraphStyle(pugi::xml_node p) const
    {
        const pugi::xml_attribute id = p.child("w:pPr").child("w:pStyle").attribute("w:val");
        return id ? std::string(id.as_string()) : defaultParagraphStyle;
    }

    // A run's property: its own, its character style's, its paragraph's
    // style's, the document's default.
    template <class T>
    std::optional<T> runProperty(pugi::xml_node rPr, pugi::xml_node p, std::optional<T> Props::*member) const
    {
        Props own;
        own.readRun(rPr);
        if (own.*member) return own.*member;
        if (auto v = fromStyle(rPr.child("w:rStyle").attribute("w:val").as_string(), member)) return v;
        if (auto v = fromStyle(paragraphStyle(p), member)) return v;
        return defaults.*member;
    }

    double sizeOf(pugi::xml_node rPr, pugi::xml_node p) const { return runProperty(rPr, p, &Props::size).value_or(10.0); }

    template <class T>
    std::optional<T> paragraphProperty(pugi::xml_node p, std::optional<T> Props::*member) const
    {
        Props own;
        own.readParagraph(p.child("w:pPr"));
        if (own.*member) return own.*member;
        if (auto v = fromStyle(paragraphStyle(p), member)) return v;
        return defaults.*member;
    }

    // The paragraphs of a cell that are its own lines, in order.
    static std::vector<pugi::xml_node> paragraphsOf(pugi::xml_node cell)
    {
        std::vector<pugi::xml_node> out;
        for (pugi::xpath_node xn : cell.select_nodes(".//w:p"))
            if (!inDrawing(xn.node())) out.push_back(xn.node());
        return out;
    }

    static std::vector<pugi::xml_node> runsOf(pugi::xml_node p)
    {
        std::vector<pugi::xml_node> out;
        for (pugi::xpath_node xn : p.select_nodes(".//w:r"))
            if (!inDrawing(xn.node())) out.push_back(xn.node());
        return out;
    }

    WordDocument::TextBox::Paragraph paragraphBox(pugi::xml_node p) const
    {
        WordDocument::TextBox::Paragraph out;
        out.size = sizeOf(p.child("w:pPr").child("w:rPr"), p);
        out.bold = runProperty(p.child("w:pPr").child("w:rPr"), p, &Props::bold).value_or(false);
        for (pugi::xml_node r : runsOf(p)) {
            const pugi::xml_node rPr = r.child("w:rPr");
            out.size = std::max(out.size, sizeOf(rPr, p));
            out.bold = out.bold || runProperty(rPr, p, &Props::bold).value_or(false);
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                const std::string_view name = c.name();
                if (name == "w:t") out.text += QString::fromUtf8(c.text().get());
                else if (name == "w:br" || name == "w:cr") out.text += u'\n';
                else if (name == "w:tab") out.text += u'\t';
                else if (name == "w:noBreakHyphen") out.text += QChar(0x2011);
                else if (name == "w:drawing")
                    for (pugi::xpath_node e : c.select_nodes(".//wp:inline/wp:extent"))
                        out.pictures = std::max(out.pictures, e.node().attribute("cy").as_double(0) / 12700.0);
            }
        }
        const pugi::xml_node ind = p.child("w:pPr").child("w:ind");
        const auto edge = [&](const char* a, const char* b) {
            return ind.attribute(a) ? twips(ind.attribute(a)) : twips(ind.attribute(b));
        };
        out.indent = std::max(0.0, edge("w:left", "w:start")) + std::max(0.0, edge("w:right", "w:end")) +
                     std::max(0.0, twips(ind.attribute("w:firstLine")));
        out.before = paragraphProperty(p, &Props::before).value_or(0);
        out.after = paragraphProperty(p, &Props::after).value_or(0);
        const double line = paragraphProperty(p, &Props::line).value_or(240);
        const std::string rule = paragraphProperty(p, &Props::lineRule).value_or("auto");
        if (rule == "exact") out.exactLine = line / 20.0;
        else if (rule == "atLeast") out.leastLine = line / 20.0;
        else out.lineFactor = line > 0 ? line / 240.0 : 1.0;
        return out;
    }

    std::optional<WordDocument::TextBox> box(pugi::xml_node cell) const
    {
        const auto at = std::find(cells.begin(), cells.end(), cell);
        if (at == cells.end()) return std::nullopt;
        WordDocument::TextBox b;
        b.id = static_cast<int>(at - cells.begin());
        const pugi::xml_node row = cell.parent();
        const pugi::xml_node table = row.parent();
        const pugi::xml_node tcPr = cell.child("w:tcPr");
        // Its width as the cell states it, else its columns of the table's grid.
        const pugi::xml_node tcW = tcPr.child("w:tcW");
        const std::string_view type = tcW.attribute("w:type").as_string("dxa");
        double width = type == "dxa" ? twips(tcW.attribute("w:w")) : 0;
        if (width <= 0) {
            int column = row.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
            for (pugi::xml_node c = row.child("w:tc"); c && c != cell; c = c.next_sibling("w:tc"))
                column += std::max(1, c.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
            const int span = std::max(1, tcPr.child("w:gridSpan").attribute("w:val").as_int(1));
            int k = 0;
            for (pugi::xml_node g : table.child("w:tblGrid").children("w:gridCol"))
                if (k++ >= column && k <= column + span) width += twips(g.attribute("w:w"));
        }
        // Its margins as it states them, else as its table does.
        const pugi::xml_node tableMargins = table.child("w:tblPr").child("w:tblCellMar");
        const auto margin = [&](const char* side, const char* other, double fallback) {
            for (pugi::xml_node m : {tcPr.child("w:tcMar"), tableMargins}) {
                if (pugi::xml_node e = m.child(side)) return twips(e.attribute("w:w"));
                if (pugi::xml_node e = m.child(other)) return twips(e.attribute("w:w"));
            }
            return fallback;
        };
        b.width = std::max(0.0, width - margin("w:left", "w:start", 5.4) - margin("w:right", "w:end", 5.4));
        const pugi::xml_node height = row.child("w:trPr").child("w:trHeight");
        if (std::string_view(height.attribute("w:hRule").as_string()) == "exact")
            b.height = std::max(0.0, twips(height.attribute("w:val")) - margin("w:top", "w:top", 0) -
                                         margin("w:bottom", "w:bottom", 0));
        for (pugi::xml_node p : paragraphsOf(cell)) b.paragraphs.push_back(paragraphBox(p));
        return b;
    }

    // Sets every text of the cell at its size scaled by factor, and the
    // line heights its paragraphs set with them.
    void scale(pugi::xml_node cell, double factor)
    {
        for (pugi::xml_node p : paragraphsOf(cell)) {
            const WordDocument::TextBox::Paragraph before = paragraphBox(p);
            const double line = before.exactLine > 0 ? before.exactLine : before.leastLine;
            if (line > 0) {
                pugi::xml_node pPr = p.child("w:pPr");
                if (!pPr) pPr = p.prepend_child("w:pPr");
                pugi::xml_node spacing = pPr.child("w:spacing");
                if (!spacing) {
                    static const char* const after[] = {"w:ind", "w:contextualSpacing", "w:mirrorIndents",
                                                        "w:suppressOverlap", "w:jc", "w:textDirection",
                                                        "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl",
                                                        "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr", "w:pPrChange"};
                    pugi::xml_node next;
                    for (pugi::xml_node c = pPr.first_child(); c && !next; c = c.next_sibling())
                        for (const char* a : after)
                            if (named(c, a)) next = c;
                    spacing = next ? pPr.insert_child_before("w:spacing", next) : pPr.append_child("w:spacing");
                }
                const auto set = [&](const char* name, const char* value) {
                    pugi::xml_attribute a = spacing.attribute(name);
                    if (!a) a = spacing.append_attribute(name);
                    a.set_value(value);
                };
                const long twentieths = std::lround(WordDocument::scaledLine(line, before.size, factor) * 20);
                set("w:line", std::to_string(twentieths).c_str());
                set("w:lineRule", before.exactLine > 0 ? "exact" : "atLeast");
            }
            // The sizes as they stand, before any is set: the text's, and
            // its complex scripts' (the text's where nothing sets theirs).
            struct Sized {
                pugi::xml_node rPr;
                double size, sizeCs;
            };
            std::vector<Sized> runs;
            for (pugi::xml_node r : runsOf(p)) {
                pugi::xml_node rPr = r.child("w:rPr");
                if (!rPr) rPr = r.prepend_child("w:rPr");
                runs.push_back({rPr, sizeOf(rPr, p), complexSizeOf(rPr, p)});
            }
            pugi::xml_node mark = paragraphMark(p);
            runs.push_back({mark, sizeOf(mark, p), complexSizeOf(mark, p)});
            const auto half = [&](double size) {
                return static_cast<int>(std::lround(WordDocument::scaledSize(size, factor) * 2));
            };
            for (const Sized& r : runs) {
                setSize(r.rPr, half(r.size));
                setSizeCs(r.rPr, half(r.sizeCs));
            }
        }
    }

    // The run properties of a paragraph's mark (made where missing).
    static pugi::xml_node paragraphMark(pugi::xml_node p)
    {
        pugi::xml_node pPr = p.child("w:pPr");
        if (!pPr) pPr = p.prepend_child("w:pPr");
        pugi::xml_node rPr = pPr.child("w:rPr");
        if (!rPr) {
            pugi::xml_node before = pPr.child("w:sectPr") ? pPr.child("w:sectPr") : pPr.child("w:pPrChange");
            rPr = before ? pPr.insert_child_before("w:rPr", before) : pPr.append_child("w:rPr");
        }
        return rPr;
    }

    // The size of a run's complex scripts: as it, its styles or the
    // document set it, else its text's size.
    double complexSizeOf(pugi::xml_node rPr, pugi::xml_node p) const
    {
        return runProperty(rPr, p, &Props::sizeCs).value_or(sizeOf(rPr, p));
    }

    // A paragraph written into, made to set every script as its text: each
    // run's complex scripts at the run's size and bold as it is where
    // nothing sets them otherwise, and each right-to-left piece of a run's
    // text in a run of its own marked right to left (w:rtl), so that the
    // office program sets it in its direction, with the sizes and face of
    // complex scripts.
    void settleScripts(pugi::xml_node p)
    {
        for (pugi::xml_node r : runsOf(p)) {
            pugi::xml_node rPr = r.child("w:rPr");
            if (!rPr) rPr = r.prepend_child("w:rPr");
            if (!runProperty(rPr, p, &Props::sizeCs)) setSizeCs(rPr, static_cast<int>(std::lround(sizeOf(rPr, p) * 2)));
            if (pugi::xml_node b = rPr.child("w:b"); b && !rPr.child("w:bCs")) {
                pugi::xml_node bCs = runChild(rPr, "w:bCs", afterBoldCs);
                for (pugi::xml_attribute a : b.attributes()) bCs.append_attribute(a.name()) = a.value();
            }
            splitByDirection(r);
        }
        pugi::xml_node mark = paragraphMark(p);
        if (!runProperty(mark, p, &Props::sizeCs)) setSizeCs(mark, static_cast<int>(std::lround(sizeOf(mark, p) * 2)));
    }

    // Splits a run whose text holds right-to-left pieces, or characters the
    // forms' face does not hold, into runs of one direction and one face
    // each, in order: the right-to-left ones marked so, those of another
    // face naming it (faceStretches), variation selectors left out; line
    // breaks, tabs and pictures go with the piece before them.
    static void splitByDirection(pugi::xml_node run)
    {
        struct Item {
            pugi::xml_node node;  // a child other than a text
            QString text;
            bool rtl = false;
            QString face;
        };
        std::vector<Item> items;
        bool any = false;
        for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
            if (named(c, "w:rPr")) continue;
            if (!named(c, "w:t")) {
                items.push_back({c, {}, !items.empty() && items.back().rtl, items.empty() ? QString() : items.back().face});
                continue;
            }
            const QString text = QString::fromUtf8(c.text().get());
            QString kept;
            for (auto& [piece, rtl] : directionPieces(text))
                for (FaceStretch& stretch : faceStretches(piece)) {
                    kept += stretch.text;
                    any = any || rtl || !stretch.face.isEmpty();
                    items.push_back({{}, std::move(stretch.text), rtl, std::move(stretch.face)});
                }
            any = any || kept != text;
        }
        if (!any) return;
        pugi::xml_node parent = run.parent();
        const pugi::xml_node rPr = run.child("w:rPr");
        pugi::xml_node current;
        bool currentRtl = false;
        QString currentFace;
        for (const Item& item : items) {
            if (!current || item.rtl != currentRtl || item.face != currentFace) {
                current = parent.insert_child_before("w:r", run);
                for (pugi::xml_attribute a : run.attributes()) current.append_attribute(a.name()) = a.value();
                pugi::xml_node props = rPr ? current.append_copy(rPr) : current.append_child("w:rPr");
                if (item.rtl) runChild(props, "w:rtl", afterRtl);
                else props.remove_child("w:rtl");
                if (!item.face.isEmpty()) setFace(props, item.face);
                if (!props.first_child()) current.remove_child(props);
                currentRtl = item.rtl;
                currentFace = item.face;
            }
            if (item.node) current.append_copy(item.node);
            else setText(current.append_child("w:t"), item.text);
        }
        parent.remove_child(run);
    }

    // Sets every script of a run's text in face, in place of the faces its
    // properties or the document's themes name.
    static void setFace(pugi::xml_node rPr, const QString& face)
    {
        pugi::xml_node fonts = rPr.child("w:rFonts");
        if (!fonts) fonts = runChild(rPr, "w:rFonts", [](std::string_view n) { return n != "w:rStyle"; });
        for (const char* theme : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"})
            fonts.remove_attribute(theme);
        const std::string name = face.toStdString();
        for (const char* slot : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) {
            pugi::xml_attribute a = fonts.attribute(slot);
            if (!a) a = fonts.append_attribute(slot);
            a.set_value(name.c_str());
        }
    }

    const Place* next(const QString& token) const
    {
        const auto it = places.find(token);
        if (it == places.end()) return nullptr;
        const auto u = used.find(token);
        const size_t n = u == used.end() ? 0 : u->second;
        return n < it->second.size() ? &it->second[n] : nullptr;
    }

    static void blank(pugi::xml_node node)
    {
        std::vector<pugi::xml_node> drawings;
        for (pugi::xpath_node xn : node.select_nodes(".//w:drawing | .//w:pict")) drawings.push_back(xn.node());
        for (pugi::xml_node d : drawings) d.parent().remove_child(d);
        for (pugi::xpath_node xn : node.select_nodes(".//w:t")) xn.node().text().set("");
    }

    std::string addPicture(const QByteArray& png)
    {
        ++pictures;
        const std::string name = "media/tavo_picture" + std::to_string(pictures) + ".png";
        package.setPart("word/" + name, png.toStdString());
        const std::string id = "rIdTavoPicture" + std::to_string(pictures);
        pugi::xml_document rels;
        if (package.has(kRelsPart)) rels.load_string(package.part(kRelsPart).c_str());
        pugi::xml_node root = rels.child("Relationships");
        if (!root) {
            root = rels.append_child("Relationships");
            root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
        }
        pugi::xml_node rel = root.append_child("Relationship");
        rel.append_attribute("Id") = id.c_str();
        rel.append_attribute("Type") = kImageRel;
        rel.append_attribute("Target") = name.c_str();
        package.setPart(kRelsPart, toXml(rels));
        return id;
    }

    void ensurePngType()
    {
        pugi::xml_document types;
        if (!types.load_string(package.part("[Content_Types].xml").c_str())) return;
        pugi::xml_node root = types.child("Types");
        for (auto def : root.children("Default"))
            if (QString::fromUtf8(def.attribute("Extension").as_string()).compare("png", Qt::CaseInsensitive) == 0)
                return;
        pugi::xml_node def = root.prepend_child("Default");
        def.append_attribute("Extension") = "png";
        def.append_attribute("ContentType") = "image/png";
        package.setPart("[Content_Types].xml", toXml(types));
    }

    pugi::xml_node pictureRun(pugi::xml_node after, const Edit& e, int id)
    {
        std::ostringstream xml;
        xml << "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            << "<wp:extent cx=\"" << e.cx << "\" cy=\"" << e.cy << "\"/>"
            << "<wp:docPr id=\"" << (1000 + id) << "\" name=\"Picture " << id << "\"/>"
            << "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
               "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"picture"
            << id
            << ".png\"/><pic:cNvPicPr/></pic:nvPicPr>"
               "<pic:blipFill><a:blip r:embed=\""
            << e.pictureRel
            << "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
               "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\""
            << e.cx << "\" cy=\"" << e.cy
            << "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
               "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        pugi::xml_document frag;
        frag.load_string(xml.str().c_str());
        return after.parent().insert_copy_after(frag.first_child(), after);
    }

    // Applies one paragraph's edits from the last to the first, so that the
    // offsets of the earlier ones stay valid.
    void apply(Paragraph& para, std::vector<Edit>& list, int& pictureId)
    {
        std::sort(list.begin(), list.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
        for (const Edit& e : list) {
            const auto nodeAt = [&](qsizetype pos) {
                size_t k = std::upper_bound(para.starts.begin(), para.starts.end(), pos) - para.starts.begin();
                return k == 0 ? size_t(0) : k - 1;
            };
            const size_t a = nodeAt(e.start);
            const size_t b = nodeAt(e.start + e.length - 1);
            pugi::xml_node ta = para.texts[a];
            const QString textA = QString::fromUtf8(ta.text().get());
            const qsizetype offA = e.start - para.starts[a];
            QString rest;
            if (a == b) {
                rest = textA.mid(offA + e.length);
            } else {
                for (size_t k = a + 1; k < b; ++k) setText(para.texts[k], QString());
                pugi::xml_node tb = para.texts[b];
                const QString textB = QString::fromUtf8(tb.text().get());
                setText(tb, textB.mid(e.start + e.length - para.starts[b]));
            }
            if (e.pictureRel.empty()) {
                // Each line feed of the value becomes a line break of the
                // run and each U+2011 the run's non-breaking hyphen, the
                // pieces after them texts of their own.
                QStringList pieces;
                std::vector<const char*> marks;  // the element before each piece but the first
                qsizetype from = 0;
                for (qsizetype k = 0; k <= e.value.size(); ++k) {
                    if (k < e.value.size() && e.value[k] != u'\n' && e.value[k] != QChar(0x2011)) continue;
                    pieces << e.value.mid(from, k - from);
                    if (k < e.value.size()) marks.push_back(e.value[k] == u'\n' ? "w:br" : "w:noBreakHyphen");
                    from = k + 1;
                }
                setText(ta, textA.left(offA) + pieces[0] + (pieces.size() == 1 ? rest : QString()));
                pugi::xml_node at = ta;
                for (qsizetype k = 1; k < pieces.size(); ++k) {
                    at = ta.parent().insert_child_after(marks[size_t(k - 1)], at);
                    at = ta.parent().insert_child_after("w:t", at);
                    setText(at, pieces[k] + (k + 1 == pieces.size() ? rest : QString()));
                }
                continue;
            }
            // A picture: the run is split around it.
            setText(ta, textA.left(offA));
            pugi::xml_node run = ta.parent();
            if (std::string_view(run.name()) != "w:r") continue;
            pugi::xml_node tail = run.parent().insert_copy_after(run, run);
            // The first run keeps what stands up to the token's w:t; the
            // copy what follows it, starting with the rest of that text.
            bool past = false;
            std::vector<pugi::xml_node> drop;
            for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
                if (past) drop.push_back(c);
                if (c == ta) past = true;
            }
            for (auto c : drop) run.remove_child(c);
            drop.clear();
            past = false;
            pugi::xml_node tailText;
            size_t index = 0;
            size_t taIndex = 0;
            for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling(), ++taIndex)
                if (c == ta) break;
            for (pugi::xml_node c = tail.first_child(); c; c = c.next_sibling(), ++index) {
                if (index < taIndex && std::string_view(c.name()) != "w:rPr") drop.push_back(c);
                if (index == taIndex) tailText = c;
            }
            for (auto c : drop) tail.remove_child(c);
            if (tailText) setText(tailText, rest);
            pictureRun(run, e, ++pictureId);
        }
    }
};

WordDocument::WordDocument() : d(std::make_unique<Impl>()) {}
WordDocument::~WordDocument() = default;
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;

void WordDocument::load(const QString& path)
{
    d->package.load(path);
    d->read();
}

void WordDocument::load(const Package& package)
{
    d->package = package;
    d->read();
}

void WordDocument::save(const QString& path) { writeTo(path); }

QByteArray WordDocument::bytes()
{
    QByteArray out;
    writeTo({}, &out);
    return out;
}

void WordDocument::writeTo(const QString& path, QByteArray* bytes)
{
    int pictureId = 0;
    bool anyPicture = false;
    for (auto& [pi, list] : d->edits) {
        for (const auto& e : list) anyPicture = anyPicture || !e.pictureRel.empty();
        d->apply(d->paragraphs[pi], list, pictureId);
    }
    // What was written sets every script at its run's size and direction.
    for (const auto& [pi, list] : d->edits) d->settleScripts(d->paragraphs[pi].node);
    d->edits.clear();
    for (pugi::xml_node node : d->blanks) Impl::blank(node);
    d->blanks.clear();
    for (const auto& [id, factor] : d->scales)
        if (id >= 0 && size_t(id) < d->cells.size()) d->scale(d->cells[size_t(id)], factor);
    d->scales.clear();
    if (anyPicture) d->ensurePngType();
    d->package.setPart(kDocumentPart, toXml(d->doc));
    if (bytes) *bytes = d->package.bytes();
    else d->package.save(path);
    d->read();  // a saved document starts a fresh index
}

void WordDocument::setLimits(std::size_t texts, qsizetype filledText)
{
    d->textLimit = texts;
    d->filledLimit = filledText;
}

bool WordDocument::has(const QString& token) const { return d->next(token) != nullptr; }

bool WordDocument::replaceFirst(const QString& token, const QString& value)
{
    const Impl::Place* p = d->next(token);
    if (!p) return false;
    if (value.size() > d->filledLimit - d->filled) throw filledTextTooLarge(d->filledLimit);
    d->filled += value.size();
    d->edits[p->paragraph].push_back({p->start, token.size(), value, {}, 0, 0});
    ++d->used[token];
    return true;
}

int WordDocument::replaceAll(const QString& token, const QString& value)
{
    int n = 0;
    while (replaceFirst(token, value)) ++n;
    return n;
}

bool WordDocument::replaceWithPicture(const QString& token, const QByteArray& png, int widthMm100, int heightMm100)
{
    const Impl::Place* p = d->next(token);
    if (!p) return false;
    Impl::Edit e{p->start, token.size(), {}, d->addPicture(png), widthMm100 * 360LL, heightMm100 * 360LL};
    d->edits[p->paragraph].push_back(e);
    ++d->used[token];
    return true;
}

bool WordDocument::blankPlace(const QString& token, const QString& nextToken)
{
    const Impl::Place* p = d->next(token);
    if (!p) return false;
    const size_t first = p->paragraph;
    ++d->used[token];
    pugi::xml_node node = d->paragraphs[first].node;
    for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
        if (std::string_view(up.name()) == "w:tc") {
            d->blanks.push_back(up);
            return true;
        }
    }
    const Impl::Place* until = d->next(nextToken);
    // A next place in the same paragraph leaves that paragraph as it is.
    const size_t end = until ? until->paragraph : d->paragraphs.size();
    for (size_t pi = first; pi < end; ++pi) d->blanks.push_back(d->paragraphs[pi].node);
    return true;
}

std::optional<WordDocument::TextBox> WordDocument::boxOf(const QString& token, int index) const
{
    const auto it = d->places.find(token);
    if (it == d->places.end() || index < 0 || size_t(index) >= it->second.size()) return std::nullopt;
    const pugi::xml_node p = d->paragraphs[it->second[size_t(index)].paragraph].node;
    for (pugi::xml_node up = p.parent(); up; up = up.parent())
        if (named(up, "w:tc")) return d->box(up);
    return std::nullopt;
}

void WordDocument::scaleBox(int id, double factor) { d->scales[id] = factor; }

double WordDocument::scaledLine(double line, double size, double factor)
{
    if (size <= 0) return line;
    return std::round(line * scaledSize(size, factor) / size * 20.0) / 20.0;
}

double WordDocument::scaledSize(double size, double factor)
{
    return std::max(1.0, std::floor(size * factor * 2.0 + 1e-9) / 2.0);
}

QString WordDocument::text() const
{
    // The index holds each paragraph's text as read (a saved document is
    // read again), its line breaks as line feeds.
    QString out;
    for (const auto& para : d->paragraphs) out += para.text + u'\n';
    return out;
}

}  // namespace tavo::office
