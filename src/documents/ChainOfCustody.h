#pragma once
// The chain-of-custody workbook: ten sample rows and ten analysis columns a
// page, tokens of the laboratory's template replaced page by page.

#include "documents/Legibility.h"
#include "documents/PageOutput.h"
#include "documents/SampleNames.h"
#include "lists/LookupRecords.h"
#include "platform/office/Workbook.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavo {
struct SPrefs;
class TAVOLists;
}  // namespace tavo

namespace tavo::documents {

inline constexpr int kCocRowsPerPage = 10;
inline constexpr int kCocColumns = 10;

// "01" .. "09", then "10", "11", ...
QString twoDigits(int n);

// Pages of ten rows for the rows of a run, at least one.
int cocPageCount(int totalSamples);

// The abbreviation written for a medium; fluid, solid and other media take
// the abbreviation of their sub-type from the lists (last equal entry).
QString mediaAbbreviation(const QString& medium, const QString& subMedium, const TAVOLists* lists);

struct CocOptions {
    bool analyses = true;      // "Analyses": analysis columns and sample names
    bool required = true;      // "Analysis Required"
    bool media = true;         // "Media"
    bool mediaAbbr = false;    // "Abbreviations"
    bool personnel = true;     // "Personnel"
    bool date = true;          // "Sample Date"
    bool time = false;         // "Sample Time" (only when the time is offered)
};

// The medium written in a row: its name, and its abbreviation.
struct CocMedium {
    QString name;
    QString abbr;
};

struct CocValues {
    // Our company, from the settings.
    QString companyName, contactName, street1, street2, city, state, country, postalCode, phone, fax, email;
    QString projectID, projectName, location;
    QStringList personnel;  // the people who sample, each "First Last", in order
    QStringList analyses;
    QString media;         // the medium as written when "Media" is ticked
    QString mediaAbbr;     // its abbreviation
    // A row of an existing sample carries the sample's own medium: by row of
    // the run, none (or past the end) for a row of the run's medium.
    std::vector<std::optional<CocMedium>> rowMedia;
    // By row of the run too: the analyses requested for an existing sample,
    // whose row is marked under them alone; none for a row marked under the
    // run's analyses (a new sample, or one that requests nothing).
    std::vector<std::optional<QStringList>> rowAnalyses;
    // By row of the run: the date an existing sample was collected, as the
    // documents write it; none for a row of the run's date.
    std::vector<std::optional<QString>> rowDates;
    // By row of the run too: the time an existing sample was collected (empty
    // when its record holds none) and the people who sampled it (empty for
    // none); none for a row of the run's.
    std::vector<std::optional<QString>> rowTimes;
    std::vector<std::optional<QStringList>> rowPersonnel;
    QString sampleDate;
    QString timeText;      // the time as the dialog's time field shows it (shownTimeText)
    bool genericLab = false;  // the laboratory folder is "Generic"
    QString labName;
    std::optional<SCompanies> lab;  // the laboratory's entry, when its id is known
};

// The analysis columns of a run: the run's analyses, then each analysis
// requested for an existing sample that is not among them yet, in the order
// of the rows.
QStringList cocColumns(const CocValues& v);

// The analyses among columns (in their order) for which the form has no
// column: its first worksheet lacks "Analyses01", "Analyses02", ... at their
// places. Empty when the form cannot be read (the run tells that).
QStringList cocColumnsMissing(const QString& templateFile, const QStringList& columns);
// The warning that names them.
QString cocMissingColumnsWarning(const QStringList& missing);

// The people a page names ("Personnel1"): everyone who sampled one of its
// rows (the run's people for a new sample's row, an existing sample's own),
// each once, in the order of the rows; the run's people on a page without
// rows. The page writes them as peopleText does.
QStringList cocPagePersonnel(const CocValues& v, int page, int rows);

// Fills the company fields from the settings.
void setCompany(CocValues& v, const SPrefs& prefs);

// The replacements of one page in their order. rowNames holds the names of
// the page's rows (their count is the page's row count); with "Analyses"
// unticked the sample cells are cleared.
office::Replacements cocPageReplacements(const CocValues& v, const CocOptions& o, int page, int pageCount,
                                         const QStringList& rowNames);

// The texts a run's workbook writes into the rows names (in page order), as
// the question of texts no installed face holds names them (Legibility.h):
// the people of each crew by their place in it, then every other value by
// where it stands (the page's header, a column, a row).
std::vector<DocumentText> cocTexts(const CocValues& v, const CocOptions& o, const QStringList& names);

// A run: every page of the rows (names) filled from the template and saved
// or printed. Printed pages are made in a private temporary folder. A saved
// run writes its set whole or not at all (PageSetWriter): it refuses to start
// when its folder cannot be written or a numbered page file exists that the
// user did not confirm replacing (out.replacing), and a cancel or a failure
// leaves no page.
RunResult createCocPages(const QString& templateFile, const CocValues& v, const CocOptions& o,
                         const QStringList& names, const PageOutput& out);

// The files a saved run writes, in page order: the chosen name, then the
// name with 1, 2, ... before the extension, as a set of labels is saved.
QStringList cocPageFiles(const QString& saveFile, int pageCount);

}  // namespace tavo::documents
