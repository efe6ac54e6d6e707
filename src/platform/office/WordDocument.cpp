#include "platform/office/WordDocument.h"

#include <pugixml.hpp>

#include <QStringList>

#include <algorithm>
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
                if (name == "w:t" || name == "w:br") out->push_back(n);
                return true;
            }
        } walker;
        walker.out = &found;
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
                // run, the lines after it texts of their own.
                const QStringList lines = e.value.split(u'\n');
                setText(ta, textA.left(offA) + lines[0] + (lines.size() == 1 ? rest : QString()));
                pugi::xml_node at = ta;
                for (qsizetype k = 1; k < lines.size(); ++k) {
                    at = ta.parent().insert_child_after("w:br", at);
                    at = ta.parent().insert_child_after("w:t", at);
                    setText(at, lines[k] + (k + 1 == lines.size() ? rest : QString()));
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
    d->edits.clear();
    for (pugi::xml_node node : d->blanks) Impl::blank(node);
    d->blanks.clear();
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

QString WordDocument::text() const
{
    // The index holds each paragraph's text as read (a saved document is
    // read again), its line breaks as line feeds.
    QString out;
    for (const auto& para : d->paragraphs) out += para.text + u'\n';
    return out;
}

}  // namespace tavo::office
