/*
 * Turns a run's samples and analyses into sample labels, then fills a Word label template with
 * them page by page, either saving the pages as a numbered set or printing them. A run first
 * builds its Label list (labelList for new samples, runLabels adding existing ones). Next,
 * planLabels loads the template, counts its numbered places, decides where each page starts and
 * fits each label's text and QR code into its box. labelShortfalls reports what the plan could not
 * fit, while createLabelPagesOf replays the same plan into documents: startPage fills the
 * page-wide tokens, each label replaces its slot's tokens, and finishPage blanks the unused places
 * and writes the page.
 */
#include "documents/LabelDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/LabelFit.h"
#include "documents/PageSet.h"
#include "documents/People.h"
#include "platform/office/WordDocument.h"
#include "platform/qr/QrCode.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>

namespace tavo::documents {

std::vector<Label> labelList(const QStringList& sampleNames, int analysisCount)
{
    std::vector<Label> out;
    // One label per analysis index per sample, sample by sample: 2 samples and 3 analyses give 6
    // labels, k = 0, 1, 2 for the first sample, then for the second. A negative count makes no
    // label and reserves nothing.
    out.reserve(sampleNames.size() * std::max(analysisCount, 0));
    for (const QString& s : sampleNames)
        for (int k = 0; k < analysisCount; ++k) out.push_back({.sample = s, .analysis = k});
    return out;
}

QString peopleLines(const QStringList& people)
{
    // Every person except the last is passed through lineEndedBy with the trimmed separator that
    // peopleSeparator picks for the list. The lines are then joined with newlines, so the people
    // stack one per line.
    const QString end = peopleSeparator(people).trimmed();
    QStringList lines;
    for (qsizetype k = 0; k < people.size(); ++k)
        lines << (k + 1 < people.size() ? lineEndedBy(people[k], end) : people[k]);
    return lines.join(u'\n');
}

QString unbrokenDate(const QString& date)
{
    // The copy is needed because QString::replace works in place and the argument is const.
    QString out = date;
    return out.replace(u'-', QChar(0x2011));
}

std::vector<std::pair<QString, QString>> labelPageTokens(const LabelValues& v, const LabelOptions& o)
{
    // These are the values that stand once per page. The project ID is cut to its first 16
    // characters, and an option that is off gives an empty text, so its token is cleared rather
    // than left standing.
    return {{"CompanyName", v.companyName},
            {"Project1", v.projectID.left(16)},
            {"SampleMedia1", o.media ? v.media : QString()},
            {"Date1", o.date ? unbrokenDate(v.sampleDate) : QString()},
            {"Personnel1", o.personnel ? peopleLines(v.personnel) : QString()}};
}

namespace {
// An index outside the list gives an empty string, so parallel lists of different lengths can be
// read at any index.
QString entry(const QStringList& list, qsizetype k) { return k >= 0 && k < list.size() ? list[k] : QString(); }

inline const QString kMediaToken = QStringLiteral("SampleMedia1");
inline const QString kDateToken = QStringLiteral("Date1");
inline const QString kPersonnelToken = QStringLiteral("Personnel1");

// How many places of the token a page of the template holds.
int placesOf(const office::Package& templ, const QString& token)
{
    // The template is loaded into a local document and emptied of the token. The count is the
    // number replaceAll reports.
    office::WordDocument doc;
    doc.load(templ);
    return doc.replaceAll(token, {});
}
}  // namespace

std::vector<ExistingLabelSample> existingLabelSamples(const QStringList& names, const ExistingSampleLists& lists)
{
    std::vector<ExistingLabelSample> out;
    // A list shorter than names gives nullopt for the later samples, and those labels fall back to
    // the run's value (labelMedia, labelDate).
    const auto at = [](const QStringList& list, qsizetype i) {
        return i < list.size() ? std::optional<QString>(list[i]) : std::nullopt;
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        ExistingLabelSample e{names[i], at(lists.media, i), {}, at(lists.dates, i), at(lists.times, i), {}, {}};
        // Requests, personnel and preservatives stay default-constructed for a sample that has no
        // entry at index i.
        if (size_t(i) < lists.requests.size()) e.requests = lists.requests[size_t(i)];
        if (size_t(i) < lists.personnel.size()) e.personnel = lists.personnel[size_t(i)];
        if (size_t(i) < lists.preservatives.size()) e.preservatives = lists.preservatives[size_t(i)];
        out.push_back(std::move(e));
    }
    return out;
}

QStringList requestedAnalyses(const std::vector<SAMPLESPACE::SLabResultID>& requests)
{
    QStringList out;
    // Blank lines are skipped, but a kept entry is stored untrimmed.
    for (const SAMPLESPACE::SLabResultID& r : requests)
        if (!r.Parameters.trimmed().isEmpty()) out << r.Parameters;
    return out;
}

namespace {
// The preservative a new label of the analysis carries: the run's for that
// analysis, of the same sequence number first; empty when the run has none.
QString runPreservative(const LabelValues& v, const QString& analysis, const QString& sequence)
{
    // An entry with both the analysis and the sequence returns at once. Otherwise the first entry
    // with the analysis is used. Example: analyses {Metals, Metals} with sequences {1, 2} give
    // sequence 2 the second preservative, and sequence 5 the first.
    qsizetype found = -1;
    for (qsizetype k = 0; k < v.analyses.size(); ++k) {
        if (v.analyses[k] != analysis) continue;
        if (entry(v.sequences, k) == sequence) return entry(v.preservatives, k);
        if (found < 0) found = k;
    }
    return found < 0 ? QString() : entry(v.preservatives, found);
}
}  // namespace

std::vector<Label> runLabels(const LabelValues& v, const QStringList& newNames,
                             const std::vector<ExistingLabelSample>& existing)
{
    // New samples get one label per run analysis, pointing by index into the run's lists.
    std::vector<Label> out = labelList(newNames, static_cast<int>(v.sequences.size()));
    for (const ExistingLabelSample& e : existing) {
        const auto own = [&](LabelAnalysis a) {
            // The label carries the sample's own medium, date and crew, and its analysis as a
            // requested LabelAnalysis. labelAnalysis reads that before the index, so the 0 is not
            // used.
            return Label{e.name, 0, e.media, std::move(a), e.date, e.personnel};
        };
        bool requested = false;
        for (size_t k = 0; k < e.requests.size(); ++k) {
            const SAMPLESPACE::SLabResultID& r = e.requests[k];
            if (r.Parameters.trimmed().isEmpty()) continue;  // a line that names no analysis
            // A preservative stored for the request at the same index wins, and an empty one falls
            // back to the run's for that analysis and sequence.
            const QString stored = entry(e.preservatives, qsizetype(k));
            out.push_back(own({r.Sequence, r.Parameters,
                               stored.isEmpty() ? runPreservative(v, r.Parameters, r.Sequence) : stored}));
            requested = true;
        }
        // A sample with at least one named request gets only those labels. One without any gets a
        // label for each run analysis, still with its own medium, date and crew.
        if (requested) continue;
        for (qsizetype k = 0; k < v.sequences.size(); ++k)
            out.push_back(own({v.sequences[k], entry(v.analyses, k), entry(v.preservatives, k)}));
    }
    return out;
}

size_t runLabelCount(const LabelValues& v, int newSamples, const std::vector<ExistingLabelSample>& existing)
{
    // Only the count of new samples matters, so blank names stand in for them. A negative count
    // gives none.
    return runLabels(v, QStringList(std::max(newSamples, 0), QString()), existing).size();
}

QString noLabelsText(bool anySample)
{
    if (!anySample)
        return "There is no label to make: the run has no sample. Nothing was printed or saved.";
    return "There is no label to make: a label is made for each analysis of each sample, and no sample of this run "
           "has an analysis. Add the analyses to the parameters of the station or task, or include existing "
           "samples that request analyses. Nothing was printed or saved.";
}

QString labelMedia(const LabelValues& v, const Label& l) { return l.media.value_or(v.media); }
QString labelDate(const LabelValues& v, const Label& l) { return l.date.value_or(v.sampleDate); }
QStringList labelPersonnel(const LabelValues& v, const Label& l) { return l.personnel.value_or(v.personnel); }

LabelAnalysis labelAnalysis(const LabelValues& v, const Label& l)
{
    if (l.requested) return *l.requested;
    return {entry(v.sequences, l.analysis), entry(v.analyses, l.analysis), entry(v.preservatives, l.analysis)};
}

QString labelName(const LabelValues& v, const Label& l)
{
    const QString seq = labelAnalysis(v, l).sequence;
    // Example: sample "MW-1" with sequence "2" is named "MW-1 (Seq 2)". Without a sequence it is
    // named "MW-1".
    return seq.isEmpty() ? l.sample : l.sample + " (Seq " + seq + ")";
}

namespace {
QString qrTextWith(const LabelValues& v, const Label& l, const QString& people)
{
    const LabelAnalysis a = labelAnalysis(v, l);
    // The fields are concatenated in this fixed order. A personnel text passed in is used as it
    // is, which lets labelQrCode shorten only the people part.
    return "Company: " + v.companyName + "Prj: " + v.projectID + "Sample: " + l.sample + "Date: " + labelDate(v, l) +
           "Media: " + labelMedia(v, l) + "Seq: " + a.sequence + "Analyses: " + a.analysis +
           "Pres: " + a.preservative + "Personnel: " + people;
}

bool codeHolds(const QString& text) { return qr::encode(text, kQrMaxVersion).has_value(); }

// The largest n in [0, count] for which holds(n) is true, holds being true
// up to some n and false above it; -1 when it holds for none.
template <class F>
qsizetype largestHeld(qsizetype count, F holds)
{
    // A binary search. mid rounds up, so it is always above lo and each step shrinks the range.
    // Example: with count 4 and holds true up to 2, mid 2 holds (lo = 2), mid 3 fails (hi = 2),
    // and 2 is returned. A count of -1 returns -1 without calling holds.
    qsizetype lo = -1, hi = count;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (holds(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}
}  // namespace

QString labelQrText(const LabelValues& v, const Label& l) { return qrTextWith(v, l, peopleText(labelPersonnel(v, l))); }

LabelCode labelQrCode(const LabelValues& v, const Label& l)
{
    const QStringList people = labelPersonnel(v, l);
    // A text that encodes whole is returned with peopleShown -1 and cut false.
    LabelCode code{labelQrText(v, l), -1, int(people.size()), false};
    if (codeHolds(code.text)) return code;
    const auto shown = [&](qsizetype n) {
        // n = 0 shows only the count, such as "5 people". n = 2 of 5 shows the first two names and
        // then " and 3 more".
        if (n == 0) return QString("%1 people").arg(people.size());
        return peopleText(people.mid(0, n)) + QString(" and %1 more").arg(people.size() - n);
    };
    const qsizetype n =
        largestHeld(people.size() - 1, [&](qsizetype k) { return codeHolds(qrTextWith(v, l, shown(k))); });
    if (n >= 0) {
        code.text = qrTextWith(v, l, shown(n));
        code.peopleShown = int(n);
        return code;
    }
    // Not even their count: the text cut to what the code holds.
    const QString full = qrTextWith(v, l, people.isEmpty() ? QString() : shown(0));
    // The fallback is the text with only the people count, or no people text when there are none,
    // cut to its longest prefix that encodes. max guards the -1 returned when even the empty
    // prefix does not encode.
    const qsizetype length = largestHeld(full.size(), [&](qsizetype k) { return codeHolds(full.left(k)); });
    code.text = full.left(std::max<qsizetype>(length, 0));
    code.peopleShown = people.isEmpty() ? -1 : 0;
    code.cut = true;
    return code;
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
    // New-sample labels only. Runs with existing samples build their list with runLabels and call
    // createLabelPagesOf directly.
    return createLabelPagesOf(templateFile, v, o, labelList(sampleNames, static_cast<int>(v.sequences.size())), out);
}

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A box's text with its tokens (whole words, exact case, as the document
// finds them) replaced by their values; other words stay as they stand.
// found tells whether one of them stood in it.
QString fillTokens(const QString& text, const std::map<QString, QString>& values, bool* found = nullptr)
{
    QString out;
    qsizetype i = 0;
    // Tokens are matched only as whole runs of letters, digits and '_'. With a value for Sample1,
    // the word "Sample10" is left as it is, and "xSample1" is not touched.
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && isWordChar(text[j])) ++j;
        const QString word = text.mid(i, j - i);
        const auto it = values.find(word);
        out += it == values.end() ? word : it->second;
        if (found && it != values.end()) *found = true;
        i = j;
    }
    return out;
}

// What a run lays out before it writes anything: the template's label
// places, the page each label goes on, and each label's text fitted into
// its box.
struct LabelPlan {
    office::Package templ;
    // The number of label places, counted from Sample1 upward by labelSlots.
    int places = 0;
    // Each label has its own place for the medium, the date and the people,
    // or the page has one.
    bool mediaOnEachLabel = false, dateOnEachLabel = false, personnelOnEachLabel = false;
    // True at each label that opens a new page. Entry 0 is always false, since startPage opens the
    // first page before the loop.
    std::vector<bool> startsPage;
    int pageCount = 1;
    struct Fitted {
        std::vector<std::pair<int, double>> scales;  // boxes whose text is set smaller
        std::optional<QString> people;               // the people's place of the label, as fitted
        QStringList leftOff;
        bool textCut = false;
        std::optional<LabelCode> code;  // what its QR code holds, where it has one
    };
    std::vector<Fitted> fitted;  // by label
};

// The values a label's box shows, the people's place marked where it is in
// the box of its people (peopleHere).
std::map<QString, QString> boxValues(const LabelValues& v, const LabelOptions& o, const Label& l, int slot,
                                     bool peopleHere)
{
    std::map<QString, QString> values;
    // The page-wide values come first; the per-label ones below then override the medium, date and
    // personnel with this label's own.
    for (const auto& [token, value] : labelPageTokens(v, o)) values[token] = value;
    values[kMediaToken] = o.media ? labelMedia(v, l) : QString();
    values[kDateToken] = o.date ? unbrokenDate(labelDate(v, l)) : QString();
    values[kPersonnelToken] =
        !o.personnel ? QString() : peopleHere ? QString(QChar(kPeopleMark)) : peopleLines(labelPersonnel(v, l));
    const QString N = QString::number(slot);
    const LabelAnalysis a = labelAnalysis(v, l);
    values["Sample" + N] = l.sample;
    values["Sequence" + N] = o.sequence ? a.sequence : QString();
    values["Analyses" + N] = o.analyses ? a.analysis : QString();
    values["Preservative" + N] = o.preservative ? a.preservative : QString();
    // The barcode token is emptied so its word takes no room when the text is measured.
    values["Barcode" + N] = QString();
    return values;
}

// The box with the label's text in place of the tokens; a QR code drawn in
// it stands on its line.
office::WordDocument::TextBox filledBox(office::WordDocument::TextBox box, const std::map<QString, QString>& values,
                                        const QString& barcodeToken, bool barcodes)
{
    // Converts hundredths of a millimetre to points (2540 per inch, 72 points per inch): a size of
    // 2540 would give 72 points.
    constexpr double kQrPoints = kQrSizeMm100 / 2540.0 * 72.0;
    for (auto& p : box.paragraphs) {
        bool code = false;
        // This pass only detects the barcode token. A paragraph holding it gets at least the
        // code's height in pictures, so fitting leaves room for the QR image.
        if (barcodes) fillTokens(p.text, {{barcodeToken, QString()}}, &code);
        if (code) p.pictures = std::max(p.pictures, kQrPoints);
        p.text = fillTokens(p.text, values);
    }
    return box;
}

// Lays the run out; the message that stops it when the template cannot be
// used.
QString planLabels(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                   const std::vector<Label>& labels, LabelPlan& plan)
{
    try {
        plan.templ.load(templateFile);
    } catch (const office::OfficeError&) {
        return "The label form " + QDir::toNativeSeparators(templateFile) + " is missing or cannot be read.";
    }
    // The boxes of each place: its label's, and its people's where each
    // label has a place of its own for them.
    struct SlotBoxes {
        std::optional<office::WordDocument::TextBox> label, people;
    };
    std::vector<SlotBoxes> boxes;
    bool codes = false;  // the labels carry QR codes
    try {
        plan.places = labelSlots(plan.templ);
        // A token is taken as per-label only when it appears exactly once per place. Any other
        // count, 1 on a 10-place sheet for example, makes it a page-wide value.
        plan.mediaOnEachLabel = plan.places > 0 && placesOf(plan.templ, kMediaToken) == plan.places;
        plan.dateOnEachLabel = plan.places > 0 && placesOf(plan.templ, kDateToken) == plan.places;
        plan.personnelOnEachLabel = plan.places > 0 && placesOf(plan.templ, kPersonnelToken) == plan.places;
        office::WordDocument probe;
        probe.load(plan.templ);
        // Codes are made only when asked for and the template has Barcode1. A form without it
        // yields labels without codes, even with barcodes on.
        codes = o.barcodes && probe.has("Barcode1");
        for (int n = 1; n <= plan.places; ++n)
            boxes.push_back({probe.boxOf("Sample" + QString::number(n)),
                             plan.personnelOnEachLabel ? probe.boxOf(kPersonnelToken, n - 1) : std::nullopt});
    } catch (const office::OfficeError& e) {
        return "The label form cannot be read: " + QString::fromUtf8(e.what());
    }
    if (plan.places == 0)
        return "The label form " + QDir::toNativeSeparators(templateFile) +
               " has no label place: the word Sample1 is not in it.";

    // The page each label goes on: the next while the page has a free place
    // and (for a medium, date or people stated once a page) the label's are
    // the page's.
    plan.startsPage.assign(labels.size(), false);
    plan.fitted.assign(labels.size(), {});
    plan.pageCount = 1;
    int slot = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        // A new page starts when the page is full, or when a page-wide medium, date or crew
        // differs from the previous label's. Example: 10 places and 12 labels of one date give
        // pages at labels 0 and 10, so pageCount is 2.
        if (i > 0 && (slot == plan.places ||
                      (!plan.mediaOnEachLabel && labelMedia(v, labels[i]) != labelMedia(v, labels[i - 1])) ||
                      (!plan.dateOnEachLabel && labelDate(v, labels[i]) != labelDate(v, labels[i - 1])) ||
                      (!plan.personnelOnEachLabel &&
                       labelPersonnel(v, labels[i]) != labelPersonnel(v, labels[i - 1])))) {
            plan.startsPage[i] = true;
            // Reset to 0 so the increment below puts this label in slot 1.
            slot = 0;
            ++plan.pageCount;
        }
        ++slot;
        // The label's text fitted into its box, and its people into theirs.
        const Label& l = labels[i];
        const SlotBoxes& b = boxes[size_t(slot - 1)];
        const QStringList people = o.personnel ? labelPersonnel(v, l) : QStringList();
        const QString barcode = "Barcode" + QString::number(slot);
        LabelPlan::Fitted& f = plan.fitted[i];
        const auto fit = [&](const office::WordDocument::TextBox& box, bool peopleHere) {
            const LabelFit fitted = fitLabel(filledBox(box, boxValues(v, o, l, slot, peopleHere), barcode, o.barcodes),
                                             peopleHere ? people : QStringList());
            // Only boxes set smaller are recorded, by box id, for createLabelPagesOf to scale.
            if (fitted.scale < 1) f.scales.emplace_back(box.id, fitted.scale);
            f.textCut = f.textCut || fitted.textCut;
            if (peopleHere) {
                f.people = fitted.people;
                f.leftOff = fitted.leftOff;
            }
        };
        if (codes) f.code = labelQrCode(v, l);
        // When a label's text and its people share one box, that box is fitted once with the
        // people in it. A separate people box is fitted on its own.
        const bool together = b.label && b.people && b.label->id == b.people->id;
        if (b.label) fit(*b.label, together);
        if (b.people && !together) fit(*b.people, true);
    }
    return {};
}

}  // namespace

std::vector<LabelShortfall> labelShortfalls(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                                            const std::vector<Label>& labels)
{
    LabelPlan plan;
    // A template that cannot be planned gives no shortfalls. The same problem stops
    // createLabelPagesOf with its message.
    if (!planLabels(templateFile, v, o, labels, plan).isEmpty()) return {};
    std::vector<LabelShortfall> out;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const LabelPlan::Fitted& f = plan.fitted[i];
        LabelShortfall s{labelName(v, labels[i]), f.leftOff, f.textCut};
        // Code details are copied only when the code could not hold its whole text.
        if (f.code && !f.code->whole()) {
            s.codePeopleShown = f.code->peopleShown;
            s.codePeople = f.code->people;
            s.codeCut = f.code->cut;
        }
        if (!s.leftOff.isEmpty() || s.textCut || s.codeShort()) out.push_back(s);
    }
    return out;
}

QString labelShortfallText(const std::vector<LabelShortfall>& shortfalls)
{
    constexpr qsizetype kNamed = 5;
    // The labels that leave off the same, together.
    std::vector<std::pair<LabelShortfall, QStringList>> groups;
    for (const LabelShortfall& s : shortfalls) {
        // Labels are grouped only when every shortfall field matches, so each group is described
        // by one sentence.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return g.first.leftOff == s.leftOff && g.first.textCut == s.textCut &&
                   g.first.codePeopleShown == s.codePeopleShown && g.first.codePeople == s.codePeople &&
                   g.first.codeCut == s.codeCut;
        });
        if (it == groups.end()) groups.push_back({s, {s.label}});
        else it->second << s.label;
    }
    const auto named = [&](const QStringList& names) {
        // Lists at most 5 names: 7 labels read "a, b, c, d, e and 2 more".
        QString t = names.mid(0, kNamed).join(", ");
        if (names.size() > kNamed) t += " and " + QString::number(names.size() - kNamed) + " more";
        return t;
    };
    const QString floor = QString::number(kReadableFloor);
    QStringList parts;
    for (const auto& [s, labels] : groups) {
        const bool one = labels.size() == 1;
        QString part = one ? "The label " + named(labels) : "The " + QString::number(labels.size()) + " labels " + named(labels);
        QStringList cannot;
        if (!s.leftOff.isEmpty()) {
            constexpr qsizetype kPeopleNamed = 10;
            // At most 10 people are named, joined with the separator peopleSeparator picks for the
            // left-off list, and any further people are counted.
            QString people = s.leftOff.mid(0, kPeopleNamed).join(peopleSeparator(s.leftOff));
            if (s.leftOff.size() > kPeopleNamed)
                people += " and " + QString::number(s.leftOff.size() - kPeopleNamed) + " more";
            cannot << (s.leftOff.size() == 1 ? "this person: " + people
                                             : "these " + QString::number(s.leftOff.size()) + " people: " + people);
        }
        if (!cannot.isEmpty()) part += " cannot hold " + cannot.join(QString());
        if (s.textCut)
            part += QString(s.leftOff.isEmpty() ? " cannot hold" : ", nor") +
                    " all of the rest of the text, which is cut off";
        if (!s.leftOff.isEmpty() || s.textCut) part += ", even in the smallest readable size (" + floor + " pt)";
        if (s.codeShort()) {
            const bool alone = s.leftOff.isEmpty() && !s.textCut;
            // When the code is the label's only shortfall, the sentence continues. When other
            // shortfalls came first, a new sentence starts.
            QString code = alone ? (one ? " has a QR code too small for all of its text"
                                        : " have QR codes too small for all of their text")
                                 : (one ? ". Its QR code is too small for all of its text"
                                        : ". Their QR codes are too small for all of their text");
            code += " (the largest that a label's square holds read at 300 dpi, version " +
                    QString::number(kQrMaxVersion) + "): " + (one ? "it holds " : "each holds ");
            // peopleShown > 0 means some names were kept, 0 means only the count was kept, and -1
            // means every person is in the code.
            if (s.codePeopleShown > 0)
                code += "the first " + QString::number(s.codePeopleShown) + " of the " +
                        QString::number(s.codePeople) + " people and counts the rest (\"and " +
                        QString::number(s.codePeople - s.codePeopleShown) + " more\")";
            else if (s.codePeopleShown == 0)
                code += "no name of the " + QString::number(s.codePeople) + " people, only their count (\"" +
                        QString::number(s.codePeople) + " people\")";
            else
                code += "every person";
            if (s.codeCut) code += ", and its text only up to where the code is full";
            part += code;
        }
        // A period is added unless the part already ends with one.
        parts << (part.endsWith(u'.') ? part : part + ".");
    }
    // The count on a label's last line, as the first label that leaves
    // people off shows it.
    QString closing;
    // Only the first shortfall that leaves people off is used as the example.
    for (const LabelShortfall& s : shortfalls)
        if (!s.leftOff.isEmpty()) {
            closing = "\n\nA label that leaves people off counts them on its last line (" + s.label + ": \"and " +
                      QString::number(s.leftOff.size()) + " more\").";
            break;
        }
    return QString::number(shortfalls.size()) + " label(s) cannot hold all they carry:\n\n" + parts.join("\n\n") +
           closing;
}

std::vector<DocumentText> labelTexts(const LabelValues& v, const LabelOptions& o, const std::vector<Label>& labels)
{
    std::vector<DocumentText> out;
    if (o.personnel) {
        // The run's crew comes first, then each sample's own crew, once per sample even when the
        // sample has several labels.
        addPeopleTexts(out, v.personnel);
        QStringList samples;  // whose own crew is named
        for (const Label& l : labels)
            if (l.personnel && !samples.contains(l.sample)) {
                samples << l.sample;
                addPeopleTexts(out, *l.personnel, l.sample);
            }
    }
    out.push_back({v.companyName, "The company name"});
    out.push_back({v.projectID.left(16), "The project ID"});
    QStringList samples;
    for (const Label& l : labels) {
        if (samples.contains(l.sample)) continue;
        samples << l.sample;
        // Samples are numbered in the order they first appear among the labels.
        out.push_back({l.sample, "Sample name " + QString::number(samples.size()) + " of the run"});
    }
    // Each label adds its own medium, date and analysis fields, so a sample with three analyses
    // repeats its medium and date three times.
    for (const Label& l : labels) {
        const QString of = " of sample \"" + shownHere(l.sample) + "\"";
        if (o.media) out.push_back({labelMedia(v, l), "The medium" + of});
        if (o.date) out.push_back({labelDate(v, l), "The date" + of});
        const LabelAnalysis a = labelAnalysis(v, l);
        if (o.sequence) out.push_back({a.sequence, "A sequence number" + of});
        if (o.analyses) out.push_back({a.analysis, "An analysis" + of});
        if (o.preservative) out.push_back({a.preservative, "A preservative" + of});
    }
    return out;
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
    // A run of no label writes nothing, and replaces no earlier set.
    if (labels.empty()) return fail(noLabelsText());
    LabelPlan plan;
    if (const QString problem = planLabels(templateFile, v, o, labels, plan); !problem.isEmpty()) return fail(problem);
    const office::Package& templ = plan.templ;
    const int places = plan.places;
    const int pageCount = plan.pageCount;

    // With saving, the page file names are fixed from the planned page count before any page is
    // written.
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
    // Printing needs a working folder for the page files, and making one can fail. Saving writes
    // through the set instead.
    const QString work = out.saveToFile ? QString() : set.workFolder("tavo-labels-", &workError);
    if (!out.saveToFile && work.isEmpty()) return fail("Cannot make a temporary folder for the labels. " + workError);
    const auto notSaved = [&](const QString& why) {
        // When saving, the message names the chosen file and adds whatever set.discard returns. A
        // print run reports the cause alone.
        return fail(out.saveToFile ? nothingSavedText(out.saveFile, why) + set.discard() : why);
    };

    office::WordDocument doc;
    int slot = 1;

    // The medium, date and people of a page stated once: its first label's.
    const auto startPage = [&](const Label& first) {
        // Every page starts from a fresh load of the template. Page-wide medium, date and crew are
        // filled from the page's first label, which is why planLabels starts a new page when they
        // change.
        doc.load(templ);
        for (const auto& [token, value] : labelPageTokens(v, o)) {
            if (token == kMediaToken) {
                if (!plan.mediaOnEachLabel) doc.replaceAll(token, o.media ? labelMedia(v, first) : value);
            } else if (token == kDateToken) {
                if (!plan.dateOnEachLabel) doc.replaceAll(token, o.date ? unbrokenDate(labelDate(v, first)) : value);
            } else if (token == kPersonnelToken) {
                if (!plan.personnelOnEachLabel)
                    doc.replaceAll(token, o.personnel ? peopleLines(labelPersonnel(v, first)) : value);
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
        // blankPlace is given the place's token and the next place's token, Sample1 and Sample2
        // for place 1.
        doc.blankPlace("Sample" + N, "Sample" + QString::number(n + 1));
        for (const char* t : {"Sequence", "Analyses", "Preservative", "Barcode"}) doc.replaceFirst(t + N, {});
    };
    QStringList toPrint;
    const auto finishPage = [&]() -> bool {
        // Every place from the current slot to the last is blanked. Slot is left at places + 1.
        for (; slot <= places; ++slot) blankSlot(slot);
        // Per-label medium, date and crew tokens left over from blanked places are cleared, as are
        // any remaining page-wide ones.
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
                // res.pages is both the index of the page being written and the number written so
                // far. It grows only after a write succeeds.
                if (set.writePage(res.pages, bytes, &err)) page = targets[res.pages];
            } else {
                page = set.writeWorkPage(QString("temp%1").arg(res.pages + 1) + kLabelExtension, bytes, &err);
                if (page.isEmpty()) err = "Page " + QString::number(res.pages + 1) + " cannot be printed: " + err;
            }
        } catch (const office::OfficeError& e) {
            err = "Page " + QString::number(res.pages + 1) + " could not be made: " + QString::fromUtf8(e.what()) + ".";
        }
        if (page.isEmpty()) {
            // notSaved records the failure in res, which the caller returns when finishPage gives
            // false.
            notSaved(err);
            return false;
        }
        ++res.pages;
        if (!out.saveToFile) toPrint << page;
        // A progress callback that returns false cancels the run after the current page, and
        // discards any saved pages.
        if (out.progress && !out.progress(res.pages, pageCount)) {
            fail(cancelledRunText(out) + set.discard());
            res.cancelled = true;
            return false;
        }
        return true;
    };

    try {
        startPage(labels.front());
        for (size_t i = 0; i < labels.size(); ++i) {
            const Label& l = labels[i];
            const LabelPlan::Fitted& fitted = plan.fitted[i];
            // A label that opens a page first finishes the page before it, then reloads the
            // template for itself.
            if (plan.startsPage[i]) {
                if (!finishPage()) return res;
                startPage(l);
            }
            const QString N = QString::number(slot);
            const LabelAnalysis a = labelAnalysis(v, l);
            // A label's text that its box holds only smaller is set so.
            for (const auto& [box, scale] : fitted.scales) doc.scaleBox(box, scale);
            doc.replaceFirst("Sample" + N, l.sample);
            // The places of the medium follow the labels' order.
            if (plan.mediaOnEachLabel) doc.replaceFirst(kMediaToken, o.media ? labelMedia(v, l) : QString());
            if (plan.dateOnEachLabel) doc.replaceFirst(kDateToken, o.date ? unbrokenDate(labelDate(v, l)) : QString());
            if (plan.personnelOnEachLabel)
                doc.replaceFirst(kPersonnelToken,
                                 !o.personnel ? QString() : fitted.people.value_or(peopleLines(labelPersonnel(v, l))));
            doc.replaceFirst("Sequence" + N, o.sequence ? a.sequence : QString());
            doc.replaceFirst("Analyses" + N, o.analyses ? a.analysis : QString());
            doc.replaceFirst("Preservative" + N, o.preservative ? a.preservative : QString());
            if (doc.has("Barcode" + N)) {
                // The code holds what the plan told (labelQrCode), which a
                // code of the label's size holds.
                const auto symbol = fitted.code ? qr::encode(fitted.code->text, kQrMaxVersion) : std::nullopt;
                if (symbol) {
                    doc.replaceWithPicture("Barcode" + N, qr::toPng(*symbol, kQrPixelsPerModule), kQrSizeMm100,
                                           kQrSizeMm100);
                } else {
                    doc.replaceFirst("Barcode" + N, {});
                }
            }
            ++slot;
        }
        // Writes the last page, which no label's startsPage flag closes.
        if (!finishPage()) return res;
    } catch (const office::OfficeError& e) {
        return notSaved("The label form cannot be read: " + QString::fromUtf8(e.what()) + ".");
    }
    if (out.saveToFile) {
        QString err;
        // Saved pages go into place only here, after every page was written.
        if (!set.commit(&err)) return fail(err);
        res.savedFiles = targets;
    } else {
        // The pages go to the printer as one job.
        printPages(out, toPrint, "The labels could not be printed.", res);
        if (!res.ok) return res;
    }
    return res;
}

}  // namespace tavo::documents
