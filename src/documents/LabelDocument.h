#pragma once
// Sample labels: one label for each analysis of each sample, filled into the
// numbered places of a label template page by page, optionally with a QR
// code carrying the label's data.

#include "data/SampleData.h"
#include "documents/Legibility.h"
#include "documents/PageOutput.h"
#include "platform/office/OfficePackage.h"
#include "platform/qr/QrCode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo::documents {

struct LabelValues {
    QString companyName, projectID, media, sampleDate;
    QStringList personnel;  // the people who sample, each "First Last", in order
    QStringList sequences, analyses, preservatives;  // one entry per analysis
};

struct LabelOptions {
    bool media = true;         // "Sample Media"
    bool date = true;          // "Sample Date"
    bool personnel = true;     // "Personnel"
    bool sequence = true;      // "Sequence Number"
    bool analyses = true;      // "Analyses Required"
    bool preservative = true;  // "Preservative"
    bool barcodes = false;     // QR codes (the template has places for them)
};

// What a label says of its analysis.
struct LabelAnalysis {
    QString sequence, analysis, preservative;
    bool operator==(const LabelAnalysis&) const = default;
};

struct Label {
    QString sample;
    int analysis = 0;  // index into the run's analysis lists
    // A sample that exists already is labelled as its record says: its own
    // medium, the analysis requested for it, the date it was collected and
    // the people who sampled it (empty where the record holds none). None:
    // the run's.
    std::optional<QString> media;
    std::optional<LabelAnalysis> requested;
    std::optional<QString> date;
    std::optional<QStringList> personnel;
};

// The labels of the sample names in order: for each sample, one per analysis.
std::vector<Label> labelList(const QStringList& sampleNames, int analysisCount);

// A sample that exists already, as its labels and its chain-of-custody row
// need it: its name, its own medium (none when it was not handed over: the
// run's), the analyses requested for it (the lines of its lab requests) with
// the preservative stored with each one's analysis (empty: none stored), the
// date and time it was collected as the documents write them, and the people
// who sampled it. A date, time or people handed over empty stay empty (the
// record holds none); none: not handed over, the run's.
struct ExistingLabelSample {
    QString name;
    std::optional<QString> media;
    std::vector<SAMPLESPACE::SLabResultID> requests;
    std::optional<QString> date;
    std::optional<QString> time;
    std::optional<QStringList> personnel;
    QStringList preservatives;  // by request; a request past its end has none stored
};

// What the editors hand over of each existing sample, by position in the
// order of the names; a list shorter than the names leaves the samples past
// its end as the run's.
struct ExistingSampleLists {
    QStringList media;
    std::vector<std::vector<SAMPLESPACE::SLabResultID>> requests;
    QStringList dates;
    QStringList times;
    std::vector<QStringList> personnel;
    std::vector<QStringList> preservatives;  // by sample, then by request
};
std::vector<ExistingLabelSample> existingLabelSamples(const QStringList& names, const ExistingSampleLists& lists);

// The analyses a sample's requests name, in their order; a line that names
// no analysis is no request.
QStringList requestedAnalyses(const std::vector<SAMPLESPACE::SLabResultID>& requests);

// The labels of a run: for each new sample name one per analysis of the
// run; then for each existing sample one per analysis requested for it, with
// the sequence number of the request, or one per analysis of the run when
// none is requested. An existing sample's labels carry its own medium,
// collection date and people, and the preservative a new label of the same
// analysis carries: the one stored with the request's analysis, else the
// run's for that analysis (of the same sequence number first).
std::vector<Label> runLabels(const LabelValues& v, const QStringList& newNames,
                             const std::vector<ExistingLabelSample>& existing);

// How many labels a run makes of newSamples new samples and the existing
// ones: none when no sample of the run has an analysis.
size_t runLabelCount(const LabelValues& v, int newSamples, const std::vector<ExistingLabelSample>& existing);
// What a run that would make no label tells, in place of making any: that
// it has no sample, or (anySample) that none of its samples has an analysis.
QString noLabelsText(bool anySample = true);

// The medium, the date and the analysis a label shows.
QString labelMedia(const LabelValues& v, const Label& label);
QString labelDate(const LabelValues& v, const Label& label);
QStringList labelPersonnel(const LabelValues& v, const Label& label);
LabelAnalysis labelAnalysis(const LabelValues& v, const Label& label);

// People as a label prints them: each person on a line of their own, the
// separator of peopleText kept at the end of the line before, so that no
// line breaks inside a name that fits a label's line, and a name wider than
// the line breaks between its words, at a blank or a hyphen as typed.
QString peopleLines(const QStringList& people);

// A date as a label writes it: its hyphens hold it on one line (U+2011).
QString unbrokenDate(const QString& date);

// The page tokens with their values, in order; each replaces every place.
std::vector<std::pair<QString, QString>> labelPageTokens(const LabelValues& v, const LabelOptions& o);

// The text a label's QR code carries: the captions and values run on
// without separators.
QString labelQrText(const LabelValues& v, const Label& label);

// What a label's QR code holds: its text (labelQrText) when a code the
// label's square carries legibly holds it; else the first of its people
// that such a code holds, the rest counted ("and 12 more"), or, when not
// even one fits, their count ("22 people"); else, with their count, its
// text cut to what the code holds.
struct LabelCode {
    QString text;
    int peopleShown = -1;  // -1: every person named
    int people = 0;        // the label's people
    bool cut = false;      // the text is cut short
    bool whole() const { return peopleShown < 0 && !cut; }
};
LabelCode labelQrCode(const LabelValues& v, const Label& label);

// A label as a message names it: its sample, and its sequence number when
// it has one ("MW-1 (Seq 2)").
QString labelName(const LabelValues& v, const Label& label);

// The label places of one page of a template: how many of "Sample1",
// "Sample2", ... it holds, counting on until one is missing.
int labelSlots(const office::Package& templ);

// The files a saved run of pageCount pages writes: the chosen name, then
// the name with 1, 2, ... before the extension.
QStringList labelPageFiles(const QString& saveFile, int pageCount);

// Shown size of a QR code and of the blank picture of a label without one, 1/100 mm.
inline constexpr int kQrSizeMm100 = 2200;
inline constexpr int kQrPixelsPerModule = 4;
// The largest QR code version that square carries legibly at 300 dpi.
inline constexpr int kQrMaxVersion = qr::largestLegibleVersion(kQrSizeMm100 / 100.0);

// A label that cannot hold all it carries, even at the smallest readable
// size: the people left off it, and whether its other text is cut too.
struct LabelShortfall {
    QString label;  // as labelName names it
    QStringList leftOff;
    bool textCut = false;
    // Its QR code, when it cannot hold the label's text whole: the people
    // it names (-1: all) of how many, and whether it holds the text cut.
    int codePeopleShown = -1;
    int codePeople = 0;
    bool codeCut = false;
    bool codeShort() const { return codePeopleShown >= 0 || codeCut; }
};
// The labels of a run that the template's boxes cannot hold whole, as the
// run fits them (labels that fit say nothing). Empty when the template
// cannot be read: the run tells that.
std::vector<LabelShortfall> labelShortfalls(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                                            const std::vector<Label>& labels);
// What the user is told of them before the run: the labels (the first
// five, "and N more"), the people each leaves off, and what each QR code
// that cannot hold its label's text holds instead.
QString labelShortfallText(const std::vector<LabelShortfall>& shortfalls);

// The texts a run's labels print, as the question of texts no installed
// face holds names them (Legibility.h): the people of each crew by their
// place in it, then the company, the project, the sample names and what
// the options put on each label.
std::vector<DocumentText> labelTexts(const LabelValues& v, const LabelOptions& o, const std::vector<Label>& labels);

// A run. A saved run writes its set whole or not at all, as the chain of
// custody does (createCocPages). A run of no label writes nothing and
// replaces nothing: it stops with noLabelsText. The template's places are
// counted first: a template without "Sample1" stops the run with a message.
// Each label's text is fitted into its box (fitLabel): what the box cannot
// hold even so is left off as labelShortfalls tells, which the caller asks
// about first; so is a QR code that holds less than its label's text
// (labelQrCode).
// The medium ("SampleMedia1"), the date ("Date1") and the people
// ("Personnel1") are each label's own where the form has one place for them
// on every label; a form that states one once for its page starts a new page
// where it changes, so that no label stands under another medium, date or
// people.
RunResult createLabelPagesOf(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                             const std::vector<Label>& labels, const PageOutput& out);
// The same for the labels of the sample names (labelList).
RunResult createLabelPages(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                           const QStringList& sampleNames, const PageOutput& out);

}  // namespace tavo::documents
