#pragma once
// A spreadsheet workbook (.xlsx) whose first worksheet carries text tokens.
// Replacement finds a token anywhere inside a cell's text, in any letter
// case, at every occurrence on the sheet. Every token place is taken from the
// template's own text: a value written into a cell is never searched again,
// so a value that happens to contain a later token stays as written.

#include "platform/office/OfficePackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace tavo::office {

using Replacements = std::vector<std::pair<QString, QString>>;

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // Reads the file. Throws OfficeError when it is missing, is not a
    // workbook or has no worksheet.
    void load(const QString& path);
    // Reads from a package already in memory (a template read once).
    void load(const Package& package);
    // Writes the workbook. A row that holds a replaced cell whose format
    // wraps its text grows to the lines that text takes in the cell's width
    // (a merged cell's columns together), so that nothing written is cut.
    void save(const QString& path);
    // The workbook as save would write it, for the caller to write through
    // its own temporary.
    QByteArray bytes();

    // The most text the replacements may write, all changed cells together
    // (kMaxFilledText unless set).
    void setTextLimit(qsizetype characters);

    // Makes the replacements in their order on the first worksheet; returns
    // how many token places were replaced. A cell whose text changes gets a
    // text of its own (never a formula, never an edit of a shared text that
    // other cells use). Throws OfficeError (filledTextTooLarge) before the
    // changed cells' texts would together pass the text limit; the cells
    // changed before it keep their new texts, so the workbook is then to be
    // dropped.
    int replace(const Replacements& replacements);
    // The same, with the number of places replaced for each entry. With
    // dropLoneSeparators, template text made only of separators (blanks,
    // commas, semicolons, slashes, dashes) between tokens of a cell does not
    // stand beside an empty value: "City1, State1 PostalCode1" with an empty
    // state gives "Salem, 97301", with all three empty an empty cell.
    std::vector<int> replaceCounted(const Replacements& replacements, bool dropLoneSeparators = false);

    // The texts of the first worksheet's cells in sheet order (for checks).
    QStringList cellTexts() const;
    // The same by the cells' references ("E11"), empty texts left out.
    std::vector<std::pair<QString, QString>> cellsByReference() const;

private:
    void flush();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tavo::office
