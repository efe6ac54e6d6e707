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
    // A line feed in value is written as a line break of its paragraph.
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
    // a line feed (for checks).
    QString text() const;

private:
    void writeTo(const QString& path, QByteArray* bytes = nullptr);
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tavo::office
