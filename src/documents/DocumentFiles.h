#pragma once
// Where the chain-of-custody and label templates live, how they are listed,
// and the names under which filled pages are saved.

#include <QString>
#include <QLocale>
#include <QStringList>

namespace tavo::documents {

inline constexpr const char* kCocExtension = ".xlsx";
inline constexpr const char* kLabelExtension = ".docx";
inline constexpr const char* kGenericLab = "Generic";
inline constexpr const char* kBarcodesFolder = "Barcodes";

QString cocFolder(const QString& datastore);     // <Datastore>/COCs
QString labelsFolder(const QString& datastore);  // <Datastore>/Sample Labels
// <Datastore>/Documents: where saved workbooks and labels go unless the user
// picks another folder, apart from the templates.
QString savedDocumentsFolder(const QString& datastore);

// Why a document ("labels", "chain of custody") is not saved at file: the
// file lies in templatesFolder, the folder of the templateKind templates
// ("label"), or in a folder below it, where it would replace a template or
// join the form list. Empty when it lies elsewhere. Links are followed, so no
// other name of the folder gets past.
QString templateFolderSaveProblem(const QString& file, const QString& templatesFolder, const QString& document,
                                  const QString& templateKind);

// The same for both template folders of the data store: a workbook or labels
// saved among either kind of template is refused, naming that folder.
QString templateFoldersSaveProblem(const QString& file, const QString& datastore, const QString& document);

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

// The paper a locale's country prints on: "Letter" in the Americas' Letter
// countries (the United States, Canada, Mexico and their neighbours that use
// it, the Philippines), "A4" everywhere else, a locale of no country too.
QString paperSizeOf(const QLocale& locale);
// The user's paper: LC_PAPER's locale when it is set and LC_ALL is not,
// else the locale the program runs in (QLocale()).
QString userPaperSize();
// The paper of the label dialogs and Preferences: the stored DefaultLabelSize
// when the user chose one of kPaperSizes, else (none chosen: empty) the
// user's paper. Any other stored text is kept as it is (no paper matches it).
QString labelPaperSize(const QString& stored);

// The form chosen in a paper's list when the paper changes: the one chosen
// before when the list has a form of that name, else the default form, else
// the first of the list; none (-1) only when the list is empty.
int formAfterPaperChange(const QStringList& forms, const QString& chosen, const QString& defaultForm);

// The label template of a paper and form. With barcodes, the variant in the
// Barcodes folder when it exists (*withBarcodes tells whether it was taken).
// The paper a label dialog opens on: preferred when it has forms, else the
// first of kPaperSizes that has some (preferred when none has).
QString paperWithForms(const LabelForms& forms, const QString& preferred);

QString labelTemplate(const QString& labelsFolder, const QString& paper, const QString& form, bool barcodes,
                      bool* withBarcodes);

// name with ext appended unless it already ends in ext (any letter case).
QString withExtension(const QString& name, const QString& ext);
// name without a trailing ext (any letter case), then number, then ext.
QString numberedFileName(const QString& name, const QString& ext, int number);

}  // namespace tavo::documents
