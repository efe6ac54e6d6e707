#pragma once
// A text document (.docx) whose main text carries word tokens. A token is
// matched as a whole word with exact letter case, also when the editor split
// it across formatting runs. Every token place is indexed from the document
// as read, before anything is written: replacing a token takes its next
// unused place in that index, so written values are never searched again
// ("Sample1" is not found inside "Sample10", nor inside a value written
// earlier).

#include "platform/office/OfficePackage.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tavo::office {

class WordDocument {
public:
    WordDocument();
    ~WordDocument();
    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;

    // A document's main text is read into an index of its texts: a form
    // holds some hundreds of them, and one of more than this many (millions
    // of tiny runs, say) is refused as too large rather than indexed.
    static constexpr std::size_t kMaxTexts = 100000;

    // The bounds of the next load and of the replacements: the most texts
    // (w:t) the main text may hold (kMaxTexts unless set) and the most text
    // the replacements may write, all values together (kMaxFilledText
    // unless set).
    void setLimits(std::size_t texts, qsizetype filledText);

    // Throws OfficeError when the file is missing, is not a text document or
    // holds more texts than the limit.
    void load(const QString& path);
    void load(const Package& package);
    // Writes the document with every replacement made. Throws OfficeError.
    void save(const QString& path);
    // The document as save would write it (the edits applied, as save
    // does), for the caller to write through its own temporary.
    QByteArray bytes();

    // True while the token has a place not yet replaced.
    bool has(const QString& token) const;
    // Replaces the token's next unused place by value; false when it has none.
    // A line feed in value is written as a line break of its paragraph, a
    // non-breaking hyphen (U+2011) as the document's own hyphen that no line
    // breaks after.
    // Throws OfficeError (filledTextTooLarge) when the values written since
    // the load would pass the text limit; the place is then not taken.
    bool replaceFirst(const QString& token, const QString& value);
    // Replaces every unused place of the token; returns how many.
    int replaceAll(const QString& token, const QString& value);
    // Replaces the token's next unused place by a PNG picture shown inline at
    // width x height (in 1/100 mm); false when the token has no place left.
    bool replaceWithPicture(const QString& token, const QByteArray& png, int widthMm100, int heightMm100);

    // Blanks the place of a label sheet that holds the token's next unused
    // place: inside a table, the table cell; outside one, the paragraphs from
    // the token's up to the one holding nextToken's next unused place (to the
    // end of the main text when it has none; nothing when it is in the same
    // paragraph). When the document is saved, the
    // texts there are empty and their pictures gone, whatever was written into
    // them. Takes the token's place; false when it has none left.
    bool blankPlace(const QString& token, const QString& nextToken);

    // The main text as read (a saved document is read again, so with the
    // replacements made), one paragraph a line, a line break inside one as
    // a line feed, a hyphen that holds its line together as a hyphen (for
    // checks).
    QString text() const;

    // The table cell of a label sheet that holds a place, with what laying
    // out its text needs. Sizes in points.
    struct TextBox {
        int id = -1;         // the cell's number in the document, the same in every copy of it
        double width = 0;    // inside the cell's margins
        double height = 0;   // inside its margins; 0 when its row grows with its text
        struct Paragraph {
            // As read: tokens in place, a line break as a line feed, a tab
            // as a tab, a hyphen that holds its line together as U+2011.
            QString text;
            double size = 10;   // its largest text (its mark's included)
            bool bold = false;  // some of its text is bold
            double indent = 0;  // of its left and right edges together
            double before = 0, after = 0;
            double lineFactor = 1;  // of a single line, when its lines are spaced by the text
            double exactLine = 0;   // a line height set exactly, else 0
            double leastLine = 0;   // a line height it takes at least, else 0
            double pictures = 0;    // the height of its tallest picture
        };
        std::vector<Paragraph> paragraphs;
    };
    // The box of the index-th place of token (from 0, among its places as
    // read); none when that place is not inside a table cell.
    std::optional<TextBox> boxOf(const QString& token, int index = 0) const;
    // Every text of box id is set at scaledSize(its size, factor) when the
    // document is saved, and a line height its paragraph sets at scaledLine.
    void scaleBox(int id, double factor);
    // A size scaled by factor, to the half point below (the sizes a text
    // document holds), at least one point.
    static double scaledSize(double size, double factor);
    // A line height set for a paragraph of size (exactly, or at least),
    // scaled with its text: in the proportion of scaledSize, to the
    // twentieth of a point.
    static double scaledLine(double line, double size, double factor);

private:
    void writeTo(const QString& path, QByteArray* bytes = nullptr);
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tavo::office
