/*
 * Finds the chain-of-custody workbooks and label documents under a data store, picks the
 * laboratory, paper and form a dialog opens on, builds the texts shown when none can be used, and
 * names the files that filled pages are saved under. Every list of forms goes through filesWith,
 * which keeps only files that isForm can load, so a listed form is one a run can open. The label
 * lookups build template paths from folder, paper and form names, and the save check compares real
 * folder paths, with links followed, so another name of a template folder is also caught.
 */
#include "documents/DocumentFiles.h"

#include "platform/fs/Paths.h"
#include "platform/office/WordDocument.h"
#include "platform/office/Workbook.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tavo::documents {

namespace {

// Names are compared case-insensitively and in numeric mode, so "Lab 2" sorts before "Lab 10". The
// stable sort keeps names that compare equal in the order entryList gave them.
void sortNames(QStringList& names)
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return c(a, b); });
}

QString stripExtension(const QString& name, const QString& ext)
{
    // The extension is matched in any letter case: "Form.XLSX" with ".xlsx" gives "Form". A name
    // without the extension is returned unchanged.
    return name.endsWith(ext, Qt::CaseInsensitive) ? name.left(name.size() - ext.size()) : name;
}

// The forms of a folder: its files of the extension that are forms of
// that kind, without the extension, sorted.
QStringList filesWith(const QString& folder, const QString& ext)
{
    QStringList out;
    // A name that is only the extension is skipped, as is any name starting with "~$". Each
    // remaining candidate is fully loaded by isForm, so listing a folder reads every file of that
    // extension in it.
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Readable))
        if (f.endsWith(ext, Qt::CaseInsensitive) && f.size() > ext.size() && !f.startsWith("~$") &&
            isForm(joinPath(folder, f)))
            out << stripExtension(f, ext);
    sortNames(out);
    return out;
}

}  // namespace

// A file counts only when the loader reads it without an OfficeError. Only that error is caught,
// so any other exception reaches the caller. A path whose extension is neither form kind gives
// false without being opened.
bool isForm(const QString& path)
{
    try {
        if (path.endsWith(kLabelExtension, Qt::CaseInsensitive)) {
            office::WordDocument doc;
            doc.load(path);
            return true;
        }
        if (path.endsWith(kCocExtension, Qt::CaseInsensitive)) {
            office::Workbook book;
            book.load(path);
            return true;
        }
    } catch (const office::OfficeError&) {
    }
    return false;
}

QString cocFolder(const QString& datastore) { return joinPath(datastore, "COCs"); }
QString labelsFolder(const QString& datastore) { return joinPath(datastore, "Sample Labels"); }
QString savedDocumentsFolder(const QString& datastore) { return joinPath(datastore, "Documents"); }

QString templateFolderSaveProblem(const QString& file, const QString& templatesFolder, const QString& document,
                                  const QString& templateKind)
{
    // The folder as the system finds it, links resolved; a folder not made
    // yet holds no template.
    const QString templates = QFileInfo(templatesFolder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing template folder
    // raises no objection.
    if (templates.isEmpty()) return {};
    // The nearest folder of the file that exists, links resolved: the file
    // and the folders the save would make lie below it.
    // A file that exists counts where it truly lies: a link to a template
    // is saved over the template.
    const QFileInfo target(file);
    // An existing file is resolved to its real place first, so a link that points into the
    // template folder is measured at its target.
    QFileInfo at(target.exists() ? QFileInfo(target.canonicalFilePath()).absolutePath() : target.absolutePath());
    // Climbs to the nearest existing ancestor. It stops at the root, and also where a path's
    // parent equals the path itself, so the loop always ends.
    while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath())
        at = QFileInfo(at.absolutePath());
    const QString folder = at.canonicalFilePath();
    if (folder.isEmpty()) return {};
    // The '/' keeps a sibling with a longer name out: for templates ".../COCs", a folder
    // ".../COCs2" does not start with ".../COCs/" and passes.
    if (folder != templates && !folder.startsWith(templates + '/')) return {};
    return QString("The %1 cannot be saved in %2, the folder of the %3 templates: there the file would replace a "
                   "template or be listed as a form.\n\nChoose a file in another folder.")
        .arg(document, QDir::toNativeSeparators(templatesFolder), templateKind);
}

QString templateFoldersSaveProblem(const QString& file, const QString& datastore, const QString& document)
{
    // The chain-of-custody folder is checked first, so a file that lies under both folders is
    // refused with the chain-of-custody wording.
    QString problem = templateFolderSaveProblem(file, cocFolder(datastore), document, "chain-of-custody");
    if (problem.isEmpty()) problem = templateFolderSaveProblem(file, labelsFolder(datastore), document, "label");
    return problem;
}

QStringList laboratoryFolders(const QString& folder)
{
    // Only subfolder names are listed, without "." and "..". The files directly in the folder are
    // ignored.
    QStringList out = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    sortNames(out);
    return out;
}

QStringList cocForms(const QString& labFolder) { return filesWith(labFolder, kCocExtension); }

QString laboratoryWithForms(const QString& folder, const QStringList& labs, const QString& preferred)
{
    // The search order is preferred, then Generic, then every lab, each only if it is in labs. A
    // repeated name just gets tested twice. Example: with labs {A, Generic, B} and preferred B
    // holding no forms, Generic is returned when its folder holds one.
    QStringList order;
    for (const QString& lab : {preferred, QString(kGenericLab)})
        if (labs.contains(lab)) order << lab;
    order += labs;
    for (const QString& lab : order)
        if (!cocForms(joinPath(folder, lab)).isEmpty()) return lab;
    // When no folder holds a form, the front of the order is returned: preferred or Generic when
    // listed, else the first lab. value(0) gives an empty string when labs is empty.
    return order.value(0);
}

QString noCocFormText(const QString& folder, const QString& lab)
{
    const QString put = "Put each laboratory's chain-of-custody forms, Excel workbooks (.xlsx), in a folder named "
                        "after the laboratory there, as " +
                        QDir::toNativeSeparators(joinPath(joinPath(folder, kGenericLab), "Generic COC.xlsx")) + ".";
    // A named laboratory gets a message about its own folder. With no lab, the message says why
    // the COCs folder itself gave nothing: it is missing, it is not a folder, or it has no
    // subfolder.
    if (!lab.isEmpty())
        return "There is no chain-of-custody form for the laboratory " + lab + ": the folder " +
               QDir::toNativeSeparators(joinPath(folder, lab)) +
               " holds no Excel workbook (.xlsx) that can be read.\n\nPut the laboratory's forms there, or choose "
               "another laboratory.";
    const QFileInfo at(folder);
    const QString where = !at.exists() ? " does not exist" : !at.isDir() ? " is no folder" : " holds no laboratory folder";
    return "There is no chain-of-custody form: the folder " + QDir::toNativeSeparators(folder) + where + ".\n\n" + put;
}

const QStringList& LabelForms::forPaper(const QString& paper) const
{
    // Any text other than "A4" and "Continuous", an empty one included, selects the Letter list.
    if (paper == "A4") return a4;
    if (paper == "Continuous") return continuous;
    return letter;
}

LabelForms labelForms(const QString& folder)
{
    LabelForms out;
    for (const QString& base : filesWith(folder, kLabelExtension)) {
        // The mid offsets are the lengths of "Letter ", "A4 " and "Continuous ", so "A4 10 Labels"
        // adds "10 Labels" to the a4 list. The prefixes are case-sensitive, and a file without one
        // of them is not listed.
        if (base.startsWith("Letter ")) out.letter << base.mid(7);
        else if (base.startsWith("A4 ")) out.a4 << base.mid(3);
        else if (base.startsWith("Continuous ")) out.continuous << base.mid(11);
    }
    return out;
}

QString paperSizeOf(const QLocale& locale)
{
    // Any territory not named here, AnyTerritory included, falls to A4.
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Belize:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::CostaRica:
    case QLocale::ElSalvador:
    case QLocale::Guatemala:
    case QLocale::Nicaragua:
    case QLocale::Panama:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
    case QLocale::Venezuela: return "Letter";
    default: return "A4";
    }
}

QString userPaperSize()
{
    const QByteArray paper = qgetenv("LC_PAPER");
    // Under POSIX locale rules LC_ALL overrides every LC_ variable, so LC_PAPER is read only while
    // LC_ALL is unset. "C" and "POSIX" name no territory and fall back to the program's locale.
    if (qgetenv("LC_ALL").isEmpty() && !paper.isEmpty()) {
        // "de_DE.UTF-8", "de_DE@euro": the name before the code set and modifier.
        const QString name = QString::fromLocal8Bit(paper).section('.', 0, 0).section('@', 0, 0);
        if (name != "C" && name != "POSIX") return paperSizeOf(QLocale(name));
    }
    return paperSizeOf(QLocale());
}

QString labelPaperSize(const QString& stored) { return stored.isEmpty() ? userPaperSize() : stored; }

int formAfterPaperChange(const QStringList& forms, const QString& chosen, const QString& defaultForm)
{
    // lastIndexOf picks the last entry when a name appears more than once. An empty chosen skips
    // straight to the default form.
    if (!chosen.isEmpty())
        if (const qsizetype i = forms.lastIndexOf(chosen); i >= 0) return int(i);
    if (const qsizetype i = forms.lastIndexOf(defaultForm); i >= 0) return int(i);
    return -1;
}

QString paperWithForms(const LabelForms& forms, const QString& preferred)
{
    if (!forms.forPaper(preferred).isEmpty()) return preferred;
    // Papers are tried in the order of kPaperSizes: Letter, A4, Continuous.
    for (const QString& paper : kPaperSizes)
        if (!forms.forPaper(paper).isEmpty()) return paper;
    return preferred;
}

QString noLabelFormText(const QString& folder, const QString& paper, const LabelForms& forms)
{
    const QString put = "Put label forms there as Word documents (.docx) named for their paper and form, as \"" +
                        paper + " 10 Labels.docx\"; a form's version with QR codes goes in its " + kBarcodesFolder +
                        " folder, as \"" + paper + " 10 Labels Barcodes.docx\".";
    const QFileInfo at(folder);
    const QString where = QDir::toNativeSeparators(folder);
    if (!at.exists()) return "There is no label form: the folder " + where + " does not exist.\n\n" + put;
    if (!at.isDir()) return "There is no label form: " + where + " is no folder.\n\n" + put;
    QStringList others;
    // Only papers other than the asked one that actually hold forms are named in the parenthesis.
    for (const QString& p : kPaperSizes)
        if (p != paper && !forms.forPaper(p).isEmpty()) others << p;
    return "There is no label form for " + paper + " paper: the folder " + where +
           " holds no Word document (.docx) named \"" + paper + " <form>.docx\" that can be read" +
           (others.isEmpty() ? QString(".") : " (it holds forms for " + others.join(" and ") + " paper).") +
           "\n\n" + put;
}

namespace {
QString barcodesVariant(const QString& folder, const QString& paper, const QString& form)
{
    // Example: folder F, paper "A4", form "10 Labels" gives F/Barcodes/A4 10 Labels Barcodes.docx.
    return joinPath(joinPath(folder, kBarcodesFolder), paper + " " + form + " Barcodes" + kLabelExtension);
}

// Why a form's variant with QR codes gives none; empty when it gives them.
QString codesProblem(const QString& variant)
{
    const QString name = QDir::toNativeSeparators(variant);
    // The checks run in order: a missing file, then a file the loader cannot read, then a readable
    // one without Barcode1. Only a passing file gives an empty reason.
    if (!QFileInfo::exists(variant)) return "there is no file " + name;
    try {
        office::WordDocument doc;
        doc.load(variant);
        if (doc.has("Barcode1")) return {};
    } catch (const office::OfficeError&) {
        return name + " is not a Word document that can be read";
    }
    return name + " has no place for a code (the word Barcode1)";
}
}  // namespace

QString labelTemplate(const QString& folder, const QString& paper, const QString& form, bool barcodes,
                      bool* withBarcodes)
{
    // The variant is taken only when codesProblem finds nothing wrong with it. Otherwise the plain
    // path is returned without checking that it exists.
    if (barcodes) {
        const QString variant = barcodesVariant(folder, paper, form);
        if (codesProblem(variant).isEmpty()) {
            if (withBarcodes) *withBarcodes = true;
            return variant;
        }
    }
    if (withBarcodes) *withBarcodes = false;
    return joinPath(folder, paper + " " + form + kLabelExtension);
}

QString labelCodesQuestion(const QString& folder, const QString& paper, const QString& form)
{
    const QString why = codesProblem(barcodesVariant(folder, paper, form));
    if (why.isEmpty()) return {};
    // The path named is the one labelTemplate returns with codes off: the plain form in the labels
    // folder.
    const QString plain = QDir::toNativeSeparators(labelTemplate(folder, paper, form, false, nullptr));
    return "Barcodes is ticked, but the label form \"" + paper + " " + form + "\" has no version with QR codes: " +
           why + ".\n\nThe labels would be printed from " + plain +
           " without any QR code.\n\nMake the labels without QR codes?";
}

QString withExtension(const QString& name, const QString& ext)
{
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

QString numberedFileName(const QString& name, const QString& ext, int number)
{
    // Example: ("Labels.docx", ".docx", 2) gives "Labels2.docx", and ("Labels", ".docx", 2) gives
    // the same.
    return stripExtension(name, ext) + QString::number(number) + ext;
}

}  // namespace tavo::documents
