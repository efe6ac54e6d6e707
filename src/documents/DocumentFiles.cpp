#include "documents/DocumentFiles.h"

#include "platform/fs/Paths.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tavo::documents {

namespace {

void sortNames(QStringList& names)
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return c(a, b); });
}

QString stripExtension(const QString& name, const QString& ext)
{
    return name.endsWith(ext, Qt::CaseInsensitive) ? name.left(name.size() - ext.size()) : name;
}

QStringList filesWith(const QString& folder, const QString& ext)
{
    QStringList out;
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Readable))
        if (f.endsWith(ext, Qt::CaseInsensitive) && f.size() > ext.size() && !f.startsWith("~$"))
            out << stripExtension(f, ext);
    sortNames(out);
    return out;
}

}  // namespace

QString cocFolder(const QString& datastore) { return joinPath(datastore, "COCs"); }
QString labelsFolder(const QString& datastore) { return joinPath(datastore, "Sample Labels"); }

QStringList laboratoryFolders(const QString& folder)
{
    QStringList out = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    sortNames(out);
    return out;
}

QStringList cocForms(const QString& labFolder) { return filesWith(labFolder, kCocExtension); }

const QStringList& LabelForms::forPaper(const QString& paper) const
{
    if (paper == "A4") return a4;
    if (paper == "Continuous") return continuous;
    return letter;
}

LabelForms labelForms(const QString& folder)
{
    LabelForms out;
    for (const QString& base : filesWith(folder, kLabelExtension)) {
        if (base.startsWith("Letter ")) out.letter << base.mid(7);
        else if (base.startsWith("A4 ")) out.a4 << base.mid(3);
        else if (base.startsWith("Continuous ")) out.continuous << base.mid(11);
    }
    return out;
}

QString labelTemplate(const QString& folder, const QString& paper, const QString& form, bool barcodes,
                      bool* withBarcodes)
{
    const QString base = paper + " " + form;
    if (barcodes) {
        const QString variant = joinPath(joinPath(folder, kBarcodesFolder), base + " Barcodes" + kLabelExtension);
        if (QFileInfo::exists(variant)) {
            if (withBarcodes) *withBarcodes = true;
            return variant;
        }
    }
    if (withBarcodes) *withBarcodes = false;
    return joinPath(folder, base + kLabelExtension);
}

QString withExtension(const QString& name, const QString& ext)
{
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

QString numberedFileName(const QString& name, const QString& ext, int number)
{
    return stripExtension(name, ext) + QString::number(number) + ext;
}

}  // namespace tavo::documents
