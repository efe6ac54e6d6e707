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
        for (int k = 0; k < analysisCount; ++k) out.push_back({.sample = s, .analysis = k, .media = {}, .requested = {}, .date = {}});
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
QString entry(const QStringList& list, qsizetype k) { return k >= 0 && k < list.size() ? list[k] : QString(); }

inline const QString kMediaToken = QStringLiteral("SampleMedia1");
inline const QString kDateToken = QStringLiteral("Date1");

// How many places of the token a page of the template holds.
int placesOf(const office::Package& templ, const QString& token)
{
    office::WordDocument doc;
    doc.load(templ);
    return doc.replaceAll(token, {});
}
}  // namespace

std::vector<ExistingLabelSample> existingLabelSamples(
    const QStringList& names, const QStringList& media,
    const std::vector<std::vector<SAMPLESPACE::SLabResultID>>& requests, const QStringList& dates)
{
    std::vector<ExistingLabelSample> out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        ExistingLabelSample e{names[i], std::nullopt, {}, std::nullopt};
        if (i < media.size()) e.media = media[i];
        if (size_t(i) < requests.size()) e.requests = requests[size_t(i)];
        if (i < dates.size() && !dates[i].isEmpty()) e.date = dates[i];
        out.push_back(std::move(e));
    }
    return out;
}

QStringList requestedAnalyses(const std::vector<SAMPLESPACE::SLabResultID>& requests)
{
    QStringList out;
    for (const SAMPLESPACE::SLabResultID& r : requests)
        if (!r.Parameters.trimmed().isEmpty()) out << r.Parameters;
    return out;
}

std::vector<Label> runLabels(const LabelValues& v, const QStringList& newNames,
                             const std::vector<ExistingLabelSample>& existing)
{
    std::vector<Label> out = labelList(newNames, static_cast<int>(v.sequences.size()));
    for (const ExistingLabelSample& e : existing) {
        bool requested = false;
        for (const SAMPLESPACE::SLabResultID& r : e.requests) {
            if (r.Parameters.trimmed().isEmpty()) continue;  // a line that names no analysis
            const qsizetype k = v.analyses.indexOf(r.Parameters);
            out.push_back(
                {e.name, 0, e.media, LabelAnalysis{r.Sequence, r.Parameters, entry(v.preservatives, k)}, e.date});
            requested = true;
        }
        if (requested) continue;
        for (Label l : labelList({e.name}, static_cast<int>(v.sequences.size()))) {
            l.media = e.media;
            l.date = e.date;
            out.push_back(std::move(l));
        }
    }
    return out;
}

QString labelMedia(const LabelValues& v, const Label& l) { return l.media.value_or(v.media); }
QString labelDate(const LabelValues& v, const Label& l) { return l.date.value_or(v.sampleDate); }

LabelAnalysis labelAnalysis(const LabelValues& v, const Label& l)
{
    if (l.requested) return *l.requested;
    return {entry(v.sequences, l.analysis), entry(v.analyses, l.analysis), entry(v.preservatives, l.analysis)};
}

QString labelName(const LabelValues& v, const Label& l)
{
    const QString seq = labelAnalysis(v, l).sequence;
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
    const LabelAnalysis a = labelAnalysis(v, l);
    return "Company: " + v.companyName + "Prj: " + v.projectID + "Sample: " + l.sample + "Date: " + labelDate(v, l) +
           "Media: " + labelMedia(v, l) + "Seq: " + a.sequence + "Analyses: " + a.analysis +
           "Pres: " + a.preservative + "Personnel: " + v.personnel;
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
    return createLabelPagesOf(templateFile, v, o, labelList(sampleNames, static_cast<int>(v.sequences.size())), out);
}

RunResult createLabelPagesOf(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                             const std::vector<Label>& labels, const PageOutput& out)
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
    // Each label has its own place for the medium and the date, or the page has one.
    bool mediaOnEachLabel = false, dateOnEachLabel = false;
    try {
        places = labelSlots(templ);
        mediaOnEachLabel = places > 0 && placesOf(templ, kMediaToken) == places;
        dateOnEachLabel = places > 0 && placesOf(templ, kDateToken) == places;
    } catch (const office::OfficeError& e) {
        return fail("The label form cannot be read: " + QString::fromUtf8(e.what()));
    }
    if (places == 0)
        return fail("The label form " + QDir::toNativeSeparators(templateFile) +
                    " has no label place: the word Sample1 is not in it.");

    // The page each label goes on: the next while the page has a free place
    // and (for a medium or date stated once a page) the label's medium and
    // date are the page's.
    std::vector<bool> startsPage(labels.size(), false);
    int pageCount = 1;
    for (size_t i = 0, onPage = 0; i < labels.size(); ++i, ++onPage) {
        if (i > 0 && (onPage == size_t(places) ||
                      (!mediaOnEachLabel && labelMedia(v, labels[i]) != labelMedia(v, labels[i - 1])) ||
                      (!dateOnEachLabel && labelDate(v, labels[i]) != labelDate(v, labels[i - 1])))) {
            startsPage[i] = true;
            onPage = 0;
            ++pageCount;
        }
    }
    const QStringList targets = out.saveToFile ? labelPageFiles(out.saveFile, pageCount) : QStringList();
    if (out.saveToFile) {
        // The chosen name was confirmed by the user; numbered names were not.
        if (const QString msg = existingPagesMessage(targets.front(), targets.mid(1)); !msg.isEmpty())
            return fail(msg);
    }
    QTemporaryDir work(QDir::tempPath() + "/tavo-labels-XXXXXX");
    if (!work.isValid()) return fail("Cannot make a temporary folder for the labels.");

    const QByteArray blank = qr::blankPng(73 * kQrPixelsPerModule);
    QStringList withoutCode;  // the labels whose text no QR code holds
    office::WordDocument doc;
    int slot = 1;

    // The medium and date of a page stated once: its first label's.
    const auto startPage = [&](const Label* first) {
        doc.load(templ);
        for (const auto& [token, value] : labelPageTokens(v, o)) {
            if (token == kMediaToken) {
                if (!mediaOnEachLabel) doc.replaceAll(token, o.media && first ? labelMedia(v, *first) : value);
            } else if (token == kDateToken) {
                if (!dateOnEachLabel) doc.replaceAll(token, o.date && first ? labelDate(v, *first) : value);
            } else {
                doc.replaceAll(token, value);
            }
        }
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
        doc.replaceAll(kMediaToken, {});  // the places of labels not made
        doc.replaceAll(kDateToken, {});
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
        startPage(labels.empty() ? nullptr : &labels.front());
        for (size_t i = 0; i < labels.size(); ++i) {
            const Label& l = labels[i];
            if (startsPage[i]) {
                if (!finishPage()) return res;
                startPage(&l);
            }
            const QString N = QString::number(slot);
            const LabelAnalysis a = labelAnalysis(v, l);
            doc.replaceFirst("Sample" + N, l.sample);
            // The places of the medium follow the labels' order.
            if (mediaOnEachLabel) doc.replaceFirst(kMediaToken, o.media ? labelMedia(v, l) : QString());
            if (dateOnEachLabel) doc.replaceFirst(kDateToken, o.date ? labelDate(v, l) : QString());
            doc.replaceFirst("Sequence" + N, o.sequence ? a.sequence : QString());
            doc.replaceFirst("Analyses" + N, o.analyses ? a.analysis : QString());
            doc.replaceFirst("Preservative" + N, o.preservative ? a.preservative : QString());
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
