/*
 * Builds the chain-of-custody pages of a sampling run from a workbook template. The run's values
 * (CocValues) and the ticked options (CocOptions) become, page by page, a list of token
 * replacements for ten sample rows a page. createCocPages loads the template once, copies it for
 * each page, applies that page's replacements, and writes or prints the result. cocColumns fixes
 * the analysis columns that both the captions and the marks use; each per-row vector overrides the
 * run's medium, date, time, analyses or people wherever its entry is set. cocTexts reuses the same
 * replacements to say where each value stands. A saved run goes through a PageSetWriter, which is
 * committed after the last page or discarded on a cancel or failure.
 */
#include "documents/ChainOfCustody.h"

#include "app/Settings.h"
#include "documents/DocumentFiles.h"
#include "documents/PageSet.h"
#include "documents/People.h"
#include "lists/TAVOLists.h"

#include <QDir>
#include <QFileInfo>

namespace tavo::documents {

// Only 0 to 9 gain a leading zero, so 7 gives "07" and 12 stays "12"; tokens such as Analyses01,
// Sample03 and c0312 are built from it.
QString twoDigits(int n) { return n < 10 ? "0" + QString::number(n) : QString::number(n); }

int cocPageCount(int totalSamples)
{
    // Zero or a negative count still gives one page, so a blank form is made.
    if (totalSamples <= 0) return 1;
    // Rounds up: 23 samples give (23 + 9) / 10 = 3 pages, and 20 give 29 / 10 = 2.
    return (totalSamples + kCocRowsPerPage - 1) / kCocRowsPerPage;
}

QString mediaAbbreviation(const QString& medium, const QString& subMedium, const TAVOLists* lists)
{
    // Media with a fixed abbreviation are matched exactly and answered before any list is
    // consulted.
    static const std::pair<const char*, const char*> fixed[] = {{"Groundwater", "GW"}, {"Surface water", "SW"},
                                                                 {"Soil", "SO"},        {"Rock", "RK"},
                                                                 {"Biological", "BIO"}, {"Air", "AIR"}};
    for (const auto& [m, a] : fixed)
        if (medium == QLatin1String(m)) return QString::fromLatin1(a);
    // Fluid, Solid and Other take the abbreviation of their sub-type from the matching list; the
    // one pointer takes whichever list applies.
    const TSampleFluidTypes* list = nullptr;
    if (lists) {
        if (medium == "Fluid") list = &lists->SampleFluidTypes;
        else if (medium == "Solid") list = &lists->SampleSolidTypes;
        else if (medium == "Other") list = &lists->SampleOtherTypes;
    }
    // An unknown medium, or no lists at all, gives an empty abbreviation.
    if (!list) return {};
    QString out;
    // There is no break, so the last entry whose type name equals subMedium wins; no match leaves
    // the result empty.
    for (const auto& t : *list)
        if (t.TypeName == subMedium) out = t.Abbreviation;
    return out;
}

void setCompany(CocValues& v, const SPrefs& p)
{
    // Only the company fields are set; the project, personnel and row fields of v are left as they
    // were.
    v.companyName = p.CompanyName;
    v.contactName = p.ContactName;
    v.street1 = p.Street1;
    v.street2 = p.Street2;
    v.city = p.City;
    v.state = p.State;
    v.country = p.Country;
    v.postalCode = p.PostalCode;
    v.phone = p.Phone;
    v.fax = p.Fax;
    v.email = p.Email;
}

namespace {
// The two street lines joined by ", "; an empty one leaves no separator.
QString street(const QString& s1, const QString& s2)
{
    // ("Main St", "") gives "Main St"; ("Main St", "Suite 2") gives "Main St, Suite 2".
    return s1.isEmpty() || s2.isEmpty() ? s1 + s2 : s1 + ", " + s2;
}
}  // namespace

QStringList cocColumns(const CocValues& v)
{
    // The run's analyses come first and unchanged. With run analyses {pH, Metals} and a row
    // requesting {Metals, VOC}, the columns are pH, Metals, VOC.
    QStringList out = v.analyses;
    // A row without its own analyses (an empty optional) adds nothing.
    for (const auto& row : v.rowAnalyses)
        if (row)
            for (const QString& a : *row)
                if (!out.contains(a)) out << a;
    return out;
}

namespace {
// The replacements of the column captions, each with its analysis.
office::Replacements columnCaptions(const QStringList& columns, bool filled)
{
    office::Replacements r;
    const int n = static_cast<int>(columns.size());
    // At least kCocColumns captions are always produced, so the form's ten caption cells are
    // cleared even with fewer analyses; twelve analyses also give Analyses11 and Analyses12.
    for (int a = 1; a <= std::max(n, kCocColumns); ++a)
        r.push_back({"Analyses" + twoDigits(a), (filled && a <= n) ? columns[a - 1] : QString()});
    return r;
}
}  // namespace

QStringList cocColumnsMissing(const QString& templateFile, const QStringList& columns)
{
    office::Workbook book;
    std::vector<int> found;
    const office::Replacements captions = columnCaptions(columns, true);
    try {
        book.load(templateFile);
        // found is read as one count per caption, in caption order, so found[a] belongs to
        // columns[a].
        found = book.replaceCounted(captions);
    } catch (const office::OfficeError&) {
        // An unreadable template reports nothing missing; the run itself tells that the form
        // cannot be read.
        return {};
    }
    QStringList missing;
    // Only real analyses are checked, not the empty padding captions.
    for (qsizetype a = 0; a < columns.size(); ++a)
        if (found[size_t(a)] == 0) missing << columns[a];
    return missing;
}

QString cocMissingColumnsWarning(const QStringList& missing)
{
    // With ["VOC", "PCB"] this ends in ": VOC, PCB.".
    return "The form has no column for these analyses, which are not on it: " + missing.join(", ") + ".";
}

QStringList cocPagePersonnel(const CocValues& v, int page, int rows)
{
    // A page without rows names the run's people.
    if (rows <= 0) return distinctPeople(v.personnel);
    QStringList people;
    for (int row = 0; row < rows; ++row) {
        // Row index in the whole run: page 1, row 3 gives 1 * 10 + 3 = 13. A missing or unset
        // entry falls back to the run's people, and distinctPeople drops repeats.
        const size_t i = size_t(page) * kCocRowsPerPage + size_t(row);
        people += i < v.rowPersonnel.size() && v.rowPersonnel[i] ? *v.rowPersonnel[i] : v.personnel;
    }
    return distinctPeople(people);
}

office::Replacements cocPageReplacements(const CocValues& v, const CocOptions& o, int page, int pageCount,
                                         const QStringList& rowNames)
{
    // The page's row count, capped at ten.
    const int pageRows = std::min(static_cast<int>(rowNames.size()), kCocRowsPerPage);
    // Personnel1 is cleared when the option is unticked. Page1 is the one-based page number and
    // Page2 the total.
    office::Replacements r{{"CompanyName", v.companyName},
                           {"ContactName1", v.contactName},
                           {"Street1", street(v.street1, v.street2)},
                           {"City1", v.city},
                           {"State1", v.state},
                           {"Country1", v.country},
                           {"PostalCode1", v.postalCode},
                           {"PhoneNumber1", v.phone},
                           {"FaxNumber1", v.fax},
                           {"Email1", v.email},
                           {"ProjectID1", v.projectID},
                           {"ProjectName1", v.projectName},
                           {"Location1", v.location},
                           {"Personnel1", o.personnel ? peopleText(cocPagePersonnel(v, page, pageRows)) : QString()},
                           {"Page1", QString::number(page + 1)},
                           {"Page2", QString::number(pageCount)}};
    const QStringList captions = cocColumns(v);
    const int n = static_cast<int>(captions.size());
    const int runAnalyses = static_cast<int>(v.analyses.size());
    // Filled rows get marks across every column, and that is never fewer than the form's ten.
    const int columns = std::max(n, kCocColumns);
    // Captions carry text only when "Analyses" is ticked; otherwise they are emptied.
    for (auto& caption : columnCaptions(captions, o.analyses)) r.push_back(std::move(caption));
    // Turns a one-based row of the page into an index into the run's per-row vectors: page 2, row
    // 1 gives 20.
    const auto at = [&](int row) { return size_t(page) * kCocRowsPerPage + size_t(row - 1); };
    const auto mediaOfRow = [&](int row) {
        if (!o.media) return QString();
        const size_t i = at(row);
        // A set rowMedia entry replaces the run's medium; past the end, or unset, the run's medium
        // is used.
        const CocMedium own = i < v.rowMedia.size() && v.rowMedia[i] ? *v.rowMedia[i] : CocMedium{v.media, v.mediaAbbr};
        // The abbreviation or the name, as the option chooses.
        return o.mediaAbbr ? own.abbr : own.name;
    };
    const auto dateOfRow = [&](int row) {
        if (!o.date) return QString();
        const size_t i = at(row);
        // An existing sample's own date, otherwise the run's date.
        return i < v.rowDates.size() && v.rowDates[i] ? *v.rowDates[i] : v.sampleDate;
    };
    // A row of an existing sample that requests analyses is marked under
    // them; every other row under the run's analyses.
    const auto marked = [&](int row, int a) {
        // No marks at all when "Analysis Required" is unticked, and none under the empty padding
        // columns.
        if (!o.required || a > n) return false;
        const size_t i = at(row);
        // A row with its own analyses is marked only where the column's caption is in its list.
        if (i < v.rowAnalyses.size() && v.rowAnalyses[i]) return v.rowAnalyses[i]->contains(captions[a - 1]);
        // Other rows are marked under the first runAnalyses columns, which cocColumns fills with
        // the run's analyses. With 2 run analyses and a third column from another row, such a row
        // gets X in columns 1 and 2.
        return a <= runAnalyses;
    };
    const auto timeOfRow = [&](int row) {
        if (!o.time) return QString();
        const size_t i = at(row);
        return i < v.rowTimes.size() && v.rowTimes[i] ? *v.rowTimes[i] : v.timeText;
    };
    const int rows = std::min(static_cast<int>(rowNames.size()), kCocRowsPerPage);
    // All ten rows are always emitted, so rows past the page's names are cleared on the form.
    for (int row = 1; row <= kCocRowsPerPage; ++row) {
        const QString rr = twoDigits(row);
        const bool filled = row <= rows;
        // The sample name is cleared when "Analyses" is unticked.
        r.push_back({"Sample" + rr, filled && o.analyses ? rowNames[row - 1] : QString()});
        r.push_back({"Media" + rr, filled ? mediaOfRow(row) : QString()});
        r.push_back({"Date" + rr, filled ? dateOfRow(row) : QString()});
        r.push_back({"Time" + rr, filled ? timeOfRow(row) : QString()});
        // A filled row gets a cell for every column, while an empty row clears only the form's
        // ten; row 3, column 12 is token c0312.
        for (int a = 1; a <= (filled ? columns : kCocColumns); ++a)
            r.push_back({"c" + rr + twoDigits(a), filled && marked(row, a) ? QStringLiteral("X") : QString()});
    }
    // Laboratory tokens are produced only for the generic form.
    if (v.genericLab) {
        const bool known = v.lab.has_value();
        // With no known entry, a default-constructed SCompanies fills the fields, and the street
        // is given as empty.
        const SCompanies lab = v.lab.value_or(SCompanies{});
        r.push_back({"LabName", v.labName});
        r.push_back({"LabStreet", known ? street(lab.Street1, lab.Street2) : QString()});
        r.push_back({"LabCity", lab.City});
        r.push_back({"LabState", lab.State});
        r.push_back({"LabCountry", lab.Country});
        r.push_back({"LabPostalCode", lab.PostalCode});
        // The entry's second phone number fills the fax cell.
        r.push_back({"LabPhoneNumber", lab.PhoneNumber1});
        r.push_back({"LabFaxNumber", lab.PhoneNumber2});
        r.push_back({"LabEmail", lab.Email});
    }
    return r;
}

namespace {
// Where a token's value stands on a page, as a message names it; empty for
// the people (named one by one), the page numbers and the marks.
QString tokenPlace(const QString& token, int page)
{
    static const std::pair<const char*, const char*> header[] = {
        {"CompanyName", "The company name"},        {"ContactName1", "The contact name"},
        {"Street1", "The street"},                  {"City1", "The city"},
        {"State1", "The state"},                    {"Country1", "The country"},
        {"PostalCode1", "The postal code"},         {"PhoneNumber1", "The phone number"},
        {"FaxNumber1", "The fax number"},           {"Email1", "The e-mail address"},
        {"ProjectID1", "The project ID"},           {"ProjectName1", "The project name"},
        {"Location1", "The location"},              {"LabName", "The laboratory's name"},
        {"LabStreet", "The laboratory's street"},   {"LabCity", "The laboratory's city"},
        {"LabState", "The laboratory's state"},     {"LabCountry", "The laboratory's country"},
        {"LabPostalCode", "The laboratory's postal code"}, {"LabPhoneNumber", "The laboratory's phone number"},
        {"LabFaxNumber", "The laboratory's fax number"},   {"LabEmail", "The laboratory's e-mail address"}};
    // Header tokens must match exactly.
    for (const auto& [t, place] : header)
        if (token == QLatin1String(t)) return place;
    // Analyses07 gives "The analysis of column 7".
    if (token.startsWith("Analyses")) return "The analysis of column " + QString::number(token.mid(8).toInt());
    static const std::pair<const char*, const char*> rows[] = {
        {"Sample", "The sample name"}, {"Media", "The medium"}, {"Date", "The date"}, {"Time", "The time"}};
    for (const auto& [t, what] : rows)
        if (token.startsWith(QLatin1String(t)))
            return QString(what) + " of row " + QString::number(page * kCocRowsPerPage + token.mid(QLatin1String(t).size()).toInt());
    return {};
}
}  // namespace

std::vector<DocumentText> cocTexts(const CocValues& v, const CocOptions& o, const QStringList& names)
{
    std::vector<DocumentText> out;
    // The page count comes from every name in the run.
    const int pageCount = cocPageCount(static_cast<int>(names.size()));
    // The run's crew is listed first, then each row's own crew, named by that row's sample.
    if (o.personnel) {
        addPeopleTexts(out, v.personnel);
        for (qsizetype i = 0; i < names.size(); ++i)
            if (size_t(i) < v.rowPersonnel.size() && v.rowPersonnel[size_t(i)])
                addPeopleTexts(out, *v.rowPersonnel[size_t(i)], names[i]);
    }
    // Each page is rebuilt from its own slice of the names. Every token with a place becomes a
    // text, even when its value is empty.
    for (int p = 0; p < pageCount; ++p)
        for (const auto& [token, value] :
             cocPageReplacements(v, o, p, pageCount, names.mid(p * kCocRowsPerPage, kCocRowsPerPage)))
            if (const QString place = tokenPlace(token, p); !place.isEmpty()) out.push_back({value, place});
    return out;
}

QStringList cocPageFiles(const QString& saveFile, int pageCount)
{
    // Page 0 is the chosen name itself; the numbering follows pageSetFiles.
    return pageSetFiles(saveFile, kCocExtension, pageCount);
}

QString existingPagesMessage(const QString& chosen, const QStringList& further, const QStringList& replacing)
{
    QStringList existing;
    // Only files that exist and were not confirmed for replacing block the run.
    for (const QString& n : further)
        if (QFileInfo::exists(n) && !replacing.contains(n)) existing << n;
    if (existing.isEmpty()) return {};
    // The wording depends on whether the chosen file already exists.
    const QString kept = QDir::toNativeSeparators(chosen) +
                         (QFileInfo::exists(chosen) ? " is kept as it was" : " was not made");
    return "Nothing was saved: " + kept + " and no page was written, because these page files already exist " +
           "and are not overwritten:\n" + pathListText(existing) + "\n\nChoose another file name.";
}

QString cancelledRunText(const PageOutput& out)
{
    // A print run has no files to speak of.
    if (!out.saveToFile) return "Cancelled: nothing was printed.";
    return nothingSavedText(out.saveFile, "Cancelled.");
}

void printPages(const PageOutput& out, const QStringList& pages, const QString& failure, RunResult& res)
{
    QString err;
    // A missing print callback, or one that returns false, falls through to the failure handling
    // below.
    if (out.print && out.print(pages, out.copies, &err)) {
        res.printed = static_cast<int>(pages.size());
        return;
    }
    res.ok = false;
    // A print that fails without error text counts as a cancel; with no callback, the given
    // failure text is used.
    if (out.print && err.isEmpty()) res.cancelled = true;
    else res.error = err.isEmpty() ? failure : err;
}

RunResult createCocPages(const QString& templateFile, const CocValues& v, const CocOptions& o,
                         const QStringList& names, const PageOutput& out)
{
    RunResult res;
    // Records the error and returns a copy of res, so each early return carries it.
    const auto fail = [&](const QString& msg) {
        res.ok = false;
        res.error = msg;
        return res;
    };
    const int pageCount = cocPageCount(static_cast<int>(names.size()));
    // Only a save needs targets; targets[0] is the chosen name, and the rest are checked below.
    const QStringList targets = out.saveToFile ? cocPageFiles(out.saveFile, pageCount) : QStringList();
    if (out.saveToFile) {
        if (const QString problem = saveFolderProblem(out.saveFile); !problem.isEmpty()) return fail(problem);
        // The chosen name was confirmed by the user, and so were the pages of
        // an earlier set under it; other numbered names were not.
        if (const QString msg = existingPagesMessage(out.saveFile, targets.mid(1), out.replacing); !msg.isEmpty())
            return fail(msg);
    }
    // The template is read once; each page's workbook is loaded from this copy.
    office::Package templ;
    try {
        templ.load(templateFile);
    } catch (const office::OfficeError&) {
        return fail("The chain-of-custody form " + QDir::toNativeSeparators(templateFile) +
                    " is missing or cannot be read.");
    }
    // Saved pages are written beside their places and put there together;
    // printed ones in a working folder. Either goes before a failure is told.
    PageSetWriter set(targets, out.replacing);
    QString workError;
    // A working folder is made only when printing.
    const QString work = out.saveToFile ? QString() : set.workFolder("tavo-coc-", &workError);
    if (!out.saveToFile && work.isEmpty())
        return fail("Cannot make a temporary folder for the chain of custody. " + workError);
    // When saving, discard's text is appended after the pages written so far are dropped.
    const auto notSaved = [&](const QString& why) {
        return fail(out.saveToFile ? nothingSavedText(out.saveFile, why) + set.discard() : why);
    };
    bool columnsWarned = false;
    QStringList toPrint;
    for (int p = 0; p < pageCount; ++p) {
        // Progress is asked before each page, and false cancels the run, discarding every page
        // written.
        if (out.progress && !out.progress(p, pageCount)) {
            fail(cancelledRunText(out) + set.discard());
            res.cancelled = true;
            return res;
        }
        // Page p takes names p*10 to p*10+9, so page 2 takes names 20 to 29; mid returns fewer, or
        // none, past the end.
        const QStringList rows = names.mid(p * kCocRowsPerPage, kCocRowsPerPage);
        office::Workbook book;
        try {
            book.load(templ);
        } catch (const office::OfficeError& e) {
            return notSaved("The chain-of-custody form cannot be read: " + QString::fromUtf8(e.what()) + ".");
        }
        const office::Replacements reps = cocPageReplacements(v, o, p, pageCount, rows);
        // Address parts left empty leave no ", " behind.
        std::vector<int> found;
        try {
            found = book.replaceCounted(reps, true);
        } catch (const office::OfficeError& e) {
            return notSaved("The chain-of-custody form cannot be read: " + QString::fromUtf8(e.what()) + ".");
        }
        // The captions are the same on every page, so only the first page is checked and warned
        // about.
        if (!columnsWarned && o.analyses) {
            const QStringList columns = cocColumns(v);
            QStringList missing;
            for (size_t k = 0; k < reps.size(); ++k) {
                const QString& t = reps[k].first;
                if (t.startsWith("Analyses") && found[k] == 0) {
                    // The caption number is taken from the token, so Analyses04 gives 4; padding
                    // captions past the columns are skipped.
                    const int a = t.mid(8).toInt();
                    if (a >= 1 && a <= columns.size()) missing << columns[a - 1];
                }
            }
            if (!missing.isEmpty()) res.warnings << cocMissingColumnsWarning(missing);
            columnsWarned = true;
        }
        // Written through the set: a saved page beside its place, a page to
        // print in the working folder. A failure names the page's file and
        // the cause, never a temporary.
        QString page, err;
        try {
            const QByteArray bytes = book.bytes();
            if (out.saveToFile) {
                // The page counts as made only when it is written, and it is then named by its
                // final target.
                if (set.writePage(p, bytes, &err)) page = targets[p];
            } else {
                // Work pages are named COCtemp1, COCtemp2, ... with the form's extension.
                page = set.writeWorkPage(QString("COCtemp%1").arg(p + 1) + kCocExtension, bytes, &err);
                if (page.isEmpty()) err = "Page " + QString::number(p + 1) + " cannot be printed: " + err;
            }
        } catch (const office::OfficeError& e) {
            err = "Page " + QString::number(p + 1) + " could not be made: " + QString::fromUtf8(e.what()) + ".";
        }
        // Any page that is not made stops the run, so no partial set is kept.
        if (page.isEmpty()) return notSaved(err);
        ++res.pages;
        if (!out.saveToFile) toPrint << page;
    }
    // A final report marks the run complete.
    if (out.progress) out.progress(pageCount, pageCount);
    if (out.saveToFile) {
        QString err;
        // Commit puts all saved pages in their places together; only then are they listed as
        // saved.
        if (!set.commit(&err)) return fail(err);
        res.savedFiles = targets;
    } else {
        // The pages go to the printer as one job.
        printPages(out, toPrint, "The chain of custody could not be printed.", res);
    }
    return res;
}

}  // namespace tavo::documents
