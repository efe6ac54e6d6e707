#pragma once
// Where the chain-of-custody and label templates live, how they are listed,
// and the names under which filled pages are saved.

#include <QString>
#include <QStringList>

namespace tavo::documents {

inline constexpr const char* kCocExtension = ".xlsx";
inline constexpr const char* kLabelExtension = ".docx";
inline constexpr const char* kGenericLab = "Generic";
inline constexpr const char* kBarcodesFolder = "Barcodes";

QString cocFolder(const QString& datastore);     // <Datastore>/COCs
QString labelsFolder(const QString& datastore);  // <Datastore>/Sample Labels

// The laboratory folders under the COCs folder, sorted by name.
QStringList laboratoryFolders(const QString& cocFolder);
// The forms of a laboratory folder: workbook names without the extension, sorted.
QStringList cocForms(const QString& labFolder);

// The label forms of the Sample Labels folder by paper size ("Letter", "A4",
// "Continuous"): "<Paper> <Form>.docx" gives Form in that paper's list.
struct LabelForms {
    QStringList letter, a4, continuous;
    const QStringList& forPaper(const QString& paper) const;
};
LabelForms labelForms(const QString& labelsFolder);
inline const QStringList kPaperSizes{"Letter", "A4", "Continuous"};

// The label template of a paper and form. With barcodes, the variant in the
// Barcodes folder when it exists (*withBarcodes tells whether it was taken).
QString labelTemplate(const QString& labelsFolder, const QString& paper, const QString& form, bool barcodes,
                      bool* withBarcodes);

// name with ext appended unless it already ends in ext (any letter case).
QString withExtension(const QString& name, const QString& ext);
// name without a trailing ext (any letter case), then number, then ext.
QString numberedFileName(const QString& name, const QString& ext, int number);

}  // namespace tavo::documents
