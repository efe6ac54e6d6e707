#include "documents/LabelDocument.h"

#include "documents/DocumentFiles.h"
#include "platform/office/WordDocument.h"
#include "platform/qr/QrCode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavo::documents {

std::vector<Label> labelList(const QStringList& sampleNames, int analysisCount)
{
    std::vector<Label> out;
    out.reserve(sampleNames.size() * std::max(analysisCount, 0));
    for (const QString& s : sampleNames)
        for (int k = 0; k < analysisCount; ++k) out.push_back({s, k});
    return out;
}

std::vector<std::pair<QString, QString>> labelPageTokens(const LabelValues& v, const LabelOptions& o)
{
    return {{"CompanyName", v.companyName},
            {"Project1", v.projectID.left(16)},
            {"SampleMedia1", o.media ? v.media : QString()},
            {"Date1", o.date ? v.sampleDate : QString()},
            {"Personnel1", o.personnel ? v.personnel : QString()}};
}

namespace {
QString entry(const QStringList& list, int k) { return k >= 0 && k < list.size() ? list[k] : QString(); }
}  // namespace

QString labelName(const LabelValues& v, const Label& l)
{
    const QString seq = entry(v.sequences, l.analysis);
    return seq.isEmpty() ? l.sample : l.sample + " (Seq " + seq + ")";
}

QString noQrCodeWarning(const QStringList& labelNames)
{
    constexpr qsizetype kNamed = 5;
    QString text = QString::number(labelNames.size()) +
                   " label(s) carry no QR code: their text is too long for a QR code of version 12: " +
                   labelNames.mid(0, kNamed).join(", ");
    if (labelNames.size() > kNamed) text += QString(" and %1 more").arg(labelNames.size() - kNamed);
    return text + ".";
}

QString labelQrText(const LabelValues& v, const Label& l)
{
    return "Company: " + v.companyName + "Prj: " + v.projectID + "Sample: " + l.sample + "Date: " + v.sampleDate +
           "Media: " + v.media + "Seq: " + entry(v.sequences, l.analysis) +
           "Analyses: " + entry(v.analyses, l.analysis) + "Pres: " + entry(v.preservatives, l.analysis) +
           "Personnel: " + v.personnel;
}

int labelSlots(const office::Package& templ)
{
    office::WordDocument doc;
    doc.load(templ);
    int n = 0;
    while (doc.has("Sample" + QString::number(n + 1))) ++n;
    return n;
}

QStringList labelPageFiles(const QString& saveFile, int pageCount)
{
    QStringList out{saveFile};
    for (int p = 1; p < pageCount; ++p) out << numberedFileName(saveFile, kLabelExtension, p);
    return out;
}

RunResult createLabelPages(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                           const QStringList& sampleNames, const PageOutput& out)
{
    RunResult res;
    const auto fail = [&](const QString& msg) {
        res.ok = false;
        res.error = msg;
        return res;
    };
    office::Package templ;
    int places = 0;
    try {
        templ.load(templateFile);
    } catch (const office::OfficeError&) {
        return fail("The label form " + QDir::toNativeSeparators(templateFile) + " is missing or cannot be read.");
    }
    try {
        places = labelSlots(templ);
    } catch (const office::OfficeError& e) {
        return fail("The label form cannot be read: " + QString::fromUtf8(e.what()));
    }
    if (places == 0)
        return fail("The label form " + QDir::toNativeSeparators(templateFile) +
                    " has no label place: the word Sample1 is not in it.");

    const std::vector<Label> labels = labelList(sampleNames, static_cast<int>(v.sequences.size()));
    const int pageCount = std::max(1, static_cast<int>((labels.size() + places - 1) / places));
    const QStringList targets = out.saveToFile ? labelPageFiles(out.saveFile, pageCount) : QStringList();
    if (out.saveToFile) {
        if (const QString msg = existingFilesMessage(targets.mid(1)); !msg.isEmpty()) return fail(msg);
    }
    QTemporaryDir work(QDir::tempPath() + "/tavo-labels-XXXXXX");
    if (!work.isValid()) return fail("Cannot make a temporary folder for the labels.");

    const QByteArray blank = qr::blankPng(73 * kQrPixelsPerModule);
    QStringList withoutCode;  // the labels whose text no QR code holds
    office::WordDocument doc;
    int slot = 1;

    const auto startPage = [&] {
        doc.load(templ);
        for (const auto& [token, value] : labelPageTokens(v, o)) doc.replaceAll(token, value);
        slot = 1;
    };
    // A place no label takes is left blank: no page values, captions or
    // pictures, so the sheet's unused labels stay clean.
    const auto blankSlot = [&](int n) {
        const QString N = QString::number(n);
        doc.blankPlace("Sample" + N, "Sample" + QString::number(n + 1));
        for (const char* t : {"Sequence", "Analyses", "Preservative", "Barcode"}) doc.replaceFirst(t + N, {});
    };
    QStringList toPrint;
    const auto finishPage = [&]() -> bool {
        for (; slot <= places; ++slot) blankSlot(slot);
        const QString page = out.saveToFile
                                 ? targets[res.pages]
                                 : QDir(work.path()).filePath(QString("temp%1").arg(res.pages + 1) + kLabelExtension);
        try {
            doc.save(page);
        } catch (const office::OfficeError& e) {
            fail("The labels could not be written: " + QString::fromUtf8(e.what()));
            return false;
        }
        ++res.pages;
        if (out.saveToFile) res.savedFiles << page;
        else toPrint << page;
        if (out.progress && !out.progress(res.pages, pageCount)) {
            res.ok = false;
            res.cancelled = true;
            return false;
        }
        return true;
    };

    try {
        startPage();
        for (const Label& l : labels) {
            if (slot > places) {
                if (!finishPage()) return res;
                startPage();
            }
            const QString N = QString::number(slot);
            doc.replaceFirst("Sample" + N, l.sample);
            doc.replaceFirst("Sequence" + N, o.sequence ? entry(v.sequences, l.analysis) : QString());
            doc.replaceFirst("Analyses" + N, o.analyses ? entry(v.analyses, l.analysis) : QString());
            doc.replaceFirst("Preservative" + N, o.preservative ? entry(v.preservatives, l.analysis) : QString());
            if (doc.has("Barcode" + N)) {
                if (o.barcodes) {
                    if (const auto symbol = qr::encode(labelQrText(v, l))) {
                        doc.replaceWithPicture("Barcode" + N, qr::toPng(*symbol, kQrPixelsPerModule), kQrSizeMm100,
                                               kQrSizeMm100);
                    } else {
                        withoutCode << labelName(v, l);
                        doc.replaceWithPicture("Barcode" + N, blank, kQrSizeMm100, kQrSizeMm100);
                    }
                } else {
                    doc.replaceFirst("Barcode" + N, {});
                }
            }
            ++slot;
        }
        if (!finishPage()) return res;
    } catch (const office::OfficeError& e) {
        return fail("The label form cannot be read: " + QString::fromUtf8(e.what()));
    }
    // The pages go to the printer as one job.
    if (!out.saveToFile) {
        printPages(out, toPrint, "The labels could not be printed.", res);
        if (!res.ok) return res;
    }
    if (!withoutCode.isEmpty()) res.warnings << noQrCodeWarning(withoutCode);
    return res;
}

}  // namespace tavo::documents
