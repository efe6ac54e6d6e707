#include "platform/office/Workbook.h"

#include <pugixml.hpp>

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

void Workbook::save(const QString& path)
{
    if (d->dirty) {
        std::ostringstream out;
        d->sheet.save(out, "", pugi::format_raw);
        d->package.setPart(d->sheetPart, out.str());
        d->dirty = false;
    }
    d->package.save(path);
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
    for (auto& cell : d->cells) {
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
        cell.text = text;
        // A text of the cell's own: shared texts that other cells use stay as
        // they are, and a value that starts with "=" is not a formula.
        pugi::xml_node c = cell.node;
        while (pugi::xml_node child = c.first_child()) c.remove_child(child);
        if (auto t = c.attribute("t")) t.set_value("inlineStr");
        else c.append_attribute("t") = "inlineStr";
        pugi::xml_node tn = c.append_child("is").append_child("t");
        tn.append_attribute("xml:space") = "preserve";
        tn.text().set(text.toStdString().c_str());
        d->dirty = true;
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
