#include "documents/LabelDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/PageSet.h"
#include "platform/office/WordDocument.h"
#include "platform/qr/QrCode.h"

#include <QDir>
#include <QFile>

namespace tavo::documents {

std::vector<Label> labelList(const QStringList& sampleNames, int analysisCount)
{
    std::vector<Label> out;
    out.reserve(sampleNames.size() * std::max(analysisCount, 0));
    for (const QString& s : sampleNames)
        for (int k = 0; k < analysisCount; ++k) out.push_back({.sample = s, .analysis = k});
    return out;
}

QString peopleLines(const QString& people)
{
    QStringList names = people.split(", ", Qt::SkipEmptyParts);
    for (QString& name : names) name = name.trimmed();
    names.removeAll(QString());
    return names.join(",\n");
}

std::vector<std::pair<QString, QString>> labelPageTokens(const LabelValues& v, const LabelOptions& o)
{
    return {{"CompanyName", v.companyName},
            {"Project1", v.projectID.left(16)},
            {"SampleMedia1", o.media ? v.media : QString()},
            {"Date1", o.date ? v.sampleDate : QString()},
            {"Personnel1", o.personnel ? peopleLines(v.personnel) : QString()}};
}

namespace {
QString entry(const QStringList& list, qsizetype k) { return k >= 0 && k < list.size() ? list[k] : QString(); }

inline const QString kMediaToken = QStringLiteral("SampleMedia1");
inline const QString kDateToken = QStringLiteral("Date1");
inline const QString kPersonnelToken = QStringLiteral("Personnel1");

// How many places of the token a page of the template holds.
int placesOf(const office::Package& templ, const QString& token)
{
    office::WordDocument doc;
    doc.load(templ);
    return doc.replaceAll(token, {});
}
}  // namespace

std::vector<ExistingLabelSample> existingLabelSamples(const QStringList& names, const ExistingSampleLists& lists)
{
    std::vector<ExistingLabelSample> out;
    const auto at = [](const QStringList& list, qsizetype i) {
        return i < list.size() ? std::optional<QString>(list[i]) : std::nullopt;
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        ExistingLabelSample e{names[i], at(lists.media, i), {}, at(lists.dates, i), at(lists.times, i),
                              at(lists.personnel, i)};
        if (size_t(i) < lists.requests.size()) e.requests = lists.requests[size_t(i)];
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
        const auto own = [&](LabelAnalysis a) {
            return Label{e.name, 0, e.media, std::move(a), e.date, e.personnel};
        };
        bool requested = false;
        for (const SAMPLESPACE::SLabResultID& r : e.requests) {
            if (r.Parameters.trimmed().isEmpty()) continue;  // a line that names no analysis
            out.push_back(own({r.Sequence, r.Parameters, QString()}));
            requested = true;
        }
        if (requested) continue;
        for (qsizetype k = 0; k < v.sequences.size(); ++k)
            out.push_back(own({v.sequences[k], entry(v.analyses, k), QString()}));
    }
    return out;
}

QString labelMedia(const LabelValues& v, const Label& l) { return l.media.value_or(v.media); }
QString labelDate(const LabelValues& v, const Label& l) { return l.date.value_or(v.sampleDate); }
QString labelPersonnel(const LabelValues& v, const Label& l) { return l.personnel.value_or(v.personnel); }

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
           "Pres: " + a.preservative + "Personnel: " + labelPersonnel(v, l);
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
    return pageSetFiles(saveFile, kLabelExtension, pageCount);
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
    // Each label has its own place for the medium, the date and the people,
    // or the page has one.
    bool mediaOnEachLabel = false, dateOnEachLabel = false, personnelOnEachLabel = false;
    try {
        places = labelSlots(templ);
        mediaOnEachLabel = places > 0 && placesOf(templ, kMediaToken) == places;
        dateOnEachLabel = places > 0 && placesOf(templ, kDateToken) == places;
        personnelOnEachLabel = places > 0 && placesOf(templ, kPersonnelToken) == places;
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
                      (!dateOnEachLabel && labelDate(v, labels[i]) != labelDate(v, labels[i - 1])) ||
                      (!personnelOnEachLabel && labelPersonnel(v, labels[i]) != labelPersonnel(v, labels[i - 1])))) {
            startsPage[i] = true;
            onPage = 0;
            ++pageCount;
        }
    }
    const QStringList targets = out.saveToFile ? labelPageFiles(out.saveFile, pageCount) : QStringList();
    if (out.saveToFile) {
        if (const QString problem = saveFolderProblem(out.saveFile); !problem.isEmpty()) return fail(problem);
        // The chosen name was confirmed by the user, and so were the pages of
        // an earlier set under it; other numbered names were not.
        if (const QString msg = existingPagesMessage(targets.front(), targets.mid(1), out.replacing); !msg.isEmpty())
            return fail(msg);
    }
    // Saved pages are written beside their places and put there together;
    // printed ones in a working folder. Either goes before a failure is told.
    PageSetWriter set(targets, out.replacing);
    QString workError;
    const QString work = out.saveToFile ? QString() : set.workFolder("tavo-labels-", &workError);
    if (!out.saveToFile && work.isEmpty()) return fail("Cannot make a temporary folder for the labels. " + workError);
    const auto notSaved = [&](const QString& why) {
        return fail(out.saveToFile ? nothingSavedText(out.saveFile, why) + set.discard() : why);
    };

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
            } else if (token == kPersonnelToken) {
                if (!personnelOnEachLabel)
                    doc.replaceAll(token, o.personnel && first ? peopleLines(labelPersonnel(v, *first)) : value);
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
        doc.replaceAll(kPersonnelToken, {});
        // Written through the set: a saved page beside its place, a page to
        // print in the working folder. A failure names the page's file and
        // the cause, never a temporary.
        QString page, err;
        try {
            const QByteArray bytes = doc.bytes();
            if (out.saveToFile) {
                if (set.writePage(res.pages, bytes, &err)) page = targets[res.pages];
            } else {
                page = set.writeWorkPage(QString("temp%1").arg(res.pages + 1) + kLabelExtension, bytes, &err);
                if (page.isEmpty()) err = "Page " + QString::number(res.pages + 1) + " cannot be printed: " + err;
            }
        } catch (const office::OfficeError& e) {
            err = "Page " + QString::number(res.pages + 1) + " could not be made: " + QString::fromUtf8(e.what()) + ".";
        }
        if (page.isEmpty()) {
            notSaved(err);
            return false;
        }
        ++res.pages;
        if (!out.saveToFile) toPrint << page;
        if (out.progress && !out.progress(res.pages, pageCount)) {
            fail(cancelledRunText(out) + set.discard());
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
            if (personnelOnEachLabel)
                doc.replaceFirst(kPersonnelToken, o.personnel ? peopleLines(labelPersonnel(v, l)) : QString());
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
        return notSaved("The label form cannot be read: " + QString::fromUtf8(e.what()) + ".");
    }
    if (out.saveToFile) {
        QString err;
        if (!set.commit(&err)) return fail(err);
        res.savedFiles = targets;
    } else {
        // The pages go to the printer as one job.
        printPages(out, toPrint, "The labels could not be printed.", res);
        if (!res.ok) return res;
    }
    if (!withoutCode.isEmpty()) res.warnings << noQrCodeWarning(withoutCode);
    return res;
}

}  // namespace tavo::documents
