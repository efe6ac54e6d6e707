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

// Whether the file at path is a form of the kind its extension names: a
// Word document with a main text (kLabelExtension), a workbook with a
// worksheet (kCocExtension), as a run reads them. A file of another kind
// under such a name is no form, and is not listed.
bool isForm(const QString& path);

// The laboratory folders under the COCs folder, sorted by name.
QStringList laboratoryFolders(const QString& cocFolder);
// The forms of a laboratory folder: the names of its workbooks that are
// forms (isForm), without the extension, sorted.
QStringList cocForms(const QString& labFolder);
// The laboratory a chain-of-custody dialog opens on, of labs (the folders
// under cocFolder): preferred when its folder holds forms, else Generic when
// it does, else the first that does; when none does, preferred, Generic or
// the first of labs that is there (empty when labs is).
QString laboratoryWithForms(const QString& cocFolder, const QStringList& labs, const QString& preferred);
// What Print tells when there is no form to choose: the folder looked in
// (the laboratory's, when lab names one, else the COCs folder itself) and
// what to put there.
QString noCocFormText(const QString& cocFolder, const QString& lab);

// The label forms of the Sample Labels folder by paper size ("Letter", "A4",
// "Continuous"): "<Paper> <Form>.docx" gives Form in that paper's list when
// it is a form (isForm).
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
// before when the list has a form of that name, else the default form;
// else none (-1): a form the user did not choose is not chosen for them.
int formAfterPaperChange(const QStringList& forms, const QString& chosen, const QString& defaultForm);

// The paper a label dialog opens on: preferred when it has forms, else the
// first of kPaperSizes that has some (preferred when none has).
QString paperWithForms(const LabelForms& forms, const QString& preferred);
// What Print tells when the paper's list holds no form: the folder looked
// in, the papers it holds forms for, and what to put there.
QString noLabelFormText(const QString& labelsFolder, const QString& paper, const LabelForms& forms);

// The label template of a paper and form. With barcodes, the variant in the
// Barcodes folder when it is a form with a place for a code ("Barcode1";
// *withBarcodes tells whether it was taken).
QString labelTemplate(const QString& labelsFolder, const QString& paper, const QString& form, bool barcodes,
                      bool* withBarcodes);
// The question asked when QR codes are asked for a form whose variant with
// them cannot give them (it is missing, is no form, or has no place for a
// code): why, and the plain form the labels would be printed from without
// codes. Empty when the variant gives them.
QString labelCodesQuestion(const QString& labelsFolder, const QString& paper, const QString& form);

// name with ext appended unless it already ends in ext (any letter case).
QString withExtension(const QString& name, const QString& ext);
// name without a trailing ext (any letter case), then number, then ext.
QString numberedFileName(const QString& name, const QString& ext, int number);

}  // namespace tavo::documents
