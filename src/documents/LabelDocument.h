#pragma once
// Sample labels: one label for each analysis of each sample, filled into the
// numbered places of a label template page by page, optionally with a QR
// code carrying the label's data.

#include "documents/PageOutput.h"
#include "platform/office/OfficePackage.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavo::documents {

struct LabelValues {
    QString companyName, projectID, media, sampleDate, personnel;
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

struct Label {
    QString sample;
    int analysis = 0;  // index into the analysis lists
};

// The labels of the sample names in order: for each sample, one per analysis.
std::vector<Label> labelList(const QStringList& sampleNames, int analysisCount);

// The page tokens with their values, in order; each replaces every place.
std::vector<std::pair<QString, QString>> labelPageTokens(const LabelValues& v, const LabelOptions& o);

// The text a label's QR code carries: the captions and values run on
// without separators.
QString labelQrText(const LabelValues& v, const Label& label);

// A label as a message names it: its sample, and its sequence number when
// it has one ("MW-1 (Seq 2)").
QString labelName(const LabelValues& v, const Label& label);
// The warning after a run whose named labels got no QR code: their count,
// the first five named, "and N more" for the rest.
QString noQrCodeWarning(const QStringList& labelNames);

// The label places of one page of a template: how many of "Sample1",
// "Sample2", ... it holds, counting on until one is missing.
int labelSlots(const office::Package& templ);

// The files a saved run of pageCount pages writes: the chosen name, then
// the name with 1, 2, ... before the extension.
QStringList labelPageFiles(const QString& saveFile, int pageCount);

// Shown size of a QR code and of the blank picture of a label without one, 1/100 mm.
inline constexpr int kQrSizeMm100 = 2200;
inline constexpr int kQrPixelsPerModule = 4;

// A run. The template's places are counted first: a template without
// "Sample1" stops the run with a message. A QR text too long for a symbol of
// version 12 gets the blank picture; a warning after the run names them.
RunResult createLabelPages(const QString& templateFile, const LabelValues& v, const LabelOptions& o,
                           const QStringList& sampleNames, const PageOutput& out);

}  // namespace tavo::documents
