/*
 * The Lab tab of the sample editor: a default-laboratory combo with a note beside it, a grid of
 * the sample's lab fields, and a read-only list of its lab analyses and requests with Add, Open
 * and Delete buttons. FillLabAnalysesTab and showNew load the grid, list and combo with m_filling
 * set, so the combo's handler does not report a change. GatherLabAnalysesTab writes the grid
 * values, the listed analysis IDs and the chosen laboratory back into the sample data. Add and
 * Open show a TTAVOLabForm through the RunLabForm hook, check afterwards whether the record was
 * closed, and write the result into the list. The list always has at least one row: a disabled
 * list stands for an empty one.
 */
#include "editors/sample/forms/SampleLabPage.h"

#include "data/WriteGate.h"

#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/MediaGrid.h"
#include "lists/TAVOLists.h"
#include "lists/ListEditing.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {
// A shared empty list, so laboratories() can still return a reference when the context has no
// lists loaded.
const TLaboratories& noLaboratories()
{
    static const TLaboratories none;
    return none;
}
}  // namespace

TSampleLabPage::TSampleLabPage(AppContext& ctx, QWidget* parent) : SamplePage(parent), m_ctx(ctx)
{
    // Showing the form goes through this hook; the default runs it modally and counts only an
    // accepted dialog as stored.
    RunLabForm = [](TTAVOLabForm& form) { return form.exec() == QDialog::Accepted; };

    LabCombo = new grid::GridComboBox(this);
    LabCombo->setColumns({{"Name", 200}, {"City", 120}, {"ID", 0}, {"Shown", 0}}, 3);
    LabCombo->setToolTip("This is used to select the default analysis laboratory");
    LabCombo->setMinimumWidth(280);
    LabNote = new QLabel(this);
    LabNote->setWordWrap(true);
    LabNote->setTextFormat(Qt::PlainText);  // the laboratory's name as stored
    LabGrid = new MediaGrid(this);
    LabGrid->setRows(sampleLabRows());
    AddBtn = new QPushButton("Add", this);
    AddBtn->setToolTip("Click the Add button to add a new lab analysis to the sample");
    OpenLabBtn = new QPushButton("Open", this);
    LinkLabBtn = new QPushButton("Delete", this);
    LabSampleGrid = new grid::GridView(this);
    LabSampleGrid->setColumns({
        {.Header = "Laboratory", .Width = 180},
        {.Header = "Lab Reference ID", .Width = 130},
        {.Header = "Parameters", .Width = 200},
        {.Header = "Seq #", .Width = 70},
        {.Header = "Date Shipped", .Width = 110},
        {.Header = "ID", .Key = true},
        {.Header = "Container", .Key = true},
        {.Header = "Size", .Key = true},
        {.Header = "Units", .Key = true},
        {.Header = "Preservative", .Key = true},
        {.Header = "LabID", .Key = true},
    });
    LabSampleGrid->setReadOnly(true, false);
    LabSampleGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    LabSampleGrid->table()->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* lab = new QHBoxLayout;
    lab->addWidget(new QLabel("Laboratory:", this));
    lab->addWidget(LabCombo);
    lab->addWidget(LabNote);
    lab->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddBtn, OpenLabBtn, LinkLabBtn}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lab);
    layout->addWidget(LabGrid);
    layout->addLayout(buttons);
    layout->addWidget(LabSampleGrid, 1);
    // Starts with the single blank, disabled line, which also leaves Open and Delete disabled.
    setLines({});

    connect(LabGrid, &MediaGrid::edited, this, [this](int, int) { emit changed(); });
    // The note is refreshed on every index change, but changed is emitted only for the user's own
    // picks, not while the page fills itself.
    connect(LabCombo, &QComboBox::currentIndexChanged, this, [this] {
        guarded([this] { LabComboSelect(); });
        if (!m_filling) emit changed();
    });
    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(OpenLabBtn, &QPushButton::clicked, this, [this] { guarded([this] { OpenLabBtnClick(); }); });
    connect(LabSampleGrid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { OpenLabBtnClick(); }); });
    connect(LinkLabBtn, &QPushButton::clicked, this, [this] { guarded([this] { DeleteLabAnalysisActionExecute(); }); });
    connect(LabSampleGrid, &grid::GridView::currentRowChanged, this, [this] { updateButtons(); });
}

const TLaboratories& TSampleLabPage::laboratories() const
{
    return m_ctx.Lists ? m_ctx.Lists->Laboratories : noLaboratories();
}

void TSampleLabPage::fillDropDowns(const TAVOLists& lists)
{
    m_filling = true;
    setGridChoices(*LabGrid, sampleLabRows(), lists);
    // The old index is kept if it is still within the new list: with index 4 and three
    // laboratories loaded, the combo ends with none chosen.
    const int current = LabCombo->currentIndex();
    LabCombo->clearRows();
    for (const SCompanies& c : lists.Laboratories)
        LabCombo->addRow(companyComboCells(c));
    LabCombo->setCurrentIndex(current < LabCombo->count() ? current : -1);
    // The note is recomputed against the newly loaded laboratories.
    LabComboSelect();
    m_filling = false;
}

// ------------------------------------------------------------ lines

std::vector<LabLine> TSampleLabPage::lines() const
{
    std::vector<LabLine> out;
    const auto* m = LabSampleGrid->model();
    // When the list is empty, its one blank row is read too, so the result holds one blank
    // LabLine.
    for (int r = 0; r < m->rowCount(); ++r) out.push_back(LabLine::fromTexts(m->rowTexts(r)));
    return out;
}

void TSampleLabPage::setLines(const std::vector<LabLine>& lines)
{
    auto* m = LabSampleGrid->model();
    // Always one line; with nothing listed it is blank and the list is off.
    m->setRowCount(std::max<int>(1, int(lines.size())));
    // The blank line is written blank too: a deleted analysis leaves nothing
    // of its texts behind.
    for (int r = 0; r < m->rowCount(); ++r)
        m->setRowTexts(r, size_t(r) < lines.size() ? lines[size_t(r)].texts() : LabLine{}.texts());
    LabSampleGrid->setEnabled(!lines.empty());
    updateButtons();
}

void TSampleLabPage::setLine(int row, const LabLine& line)
{
    auto* m = LabSampleGrid->model();
    // A negative row appends a new line; otherwise the given line is overwritten in place.
    if (row < 0) row = m->appendRow();
    m->setRowTexts(row, line.texts());
    LabSampleGrid->setEnabled(true);
    LabSampleGrid->setCurrentRow(row);
    updateButtons();
}

int TSampleLabPage::selectedLine() const
{
    // A disabled list holds only the blank placeholder, so no line counts as selected.
    if (!LabSampleGrid->isEnabled()) return -1;
    const int r = LabSampleGrid->currentRow();
    return r >= 0 && r < LabSampleGrid->rowCount() ? r : -1;
}

void TSampleLabPage::updateButtons()
{
    const bool line = selectedLine() >= 0;
    OpenLabBtn->setEnabled(line);
    LinkLabBtn->setEnabled(line);
}

// ------------------------------------------------------------ fill, gather

void TSampleLabPage::FillLabAnalysesTab(const SAMPLESPACE::TSampleData& data)
{
    m_filling = true;
    fillGrid(*LabGrid, sampleLabRows(), data);
    LabResultList* analyses = m_ctx.ActiveProject ? &m_ctx.ActiveProject->GetLabResultList() : nullptr;
    // Looks up the date an analysis was shipped to the lab; an analysis that is missing or whose
    // details fail to load shows no date, and a database error is reported first.
    const auto shipped = [analyses](const QString& id) -> std::optional<double> {
        LabResult* r = analyses ? analyses->FindOrReadLabResult(id) : nullptr;
        if (!r) return std::nullopt;
        try {
            if (!r->LoadDetails()) return std::nullopt;
        } catch (const db::DbError& e) {
            ShowClassErrorMessage("LoadDetails()", e);
            return std::nullopt;
        }
        return r->GetData().Tracking.DateShippedToLab;
    };
    // Requests take their container details from where they were asked for.
    setLines(labLinesOf(data.LabResultIDs, laboratories(), shipped,
                        requestedAnalyses(m_ctx.ActiveProject.get(), m_ctx.TaskSchedule.get(), data.StationID,
                                          data.ScheduleID)));
    // The IDs as loaded, against which storedLabResultIDs judges the list when the tab is
    // gathered.
    m_filledRows = data.LabResultIDs;
    // Kept so that the note can compare the chosen laboratory with the one the sample has stored.
    m_storedLabID = data.LabID;
    // A sample with no laboratory shows none chosen, not the first one in the list.
    LabCombo->setCurrentIndex(data.LabID ? lastCompanyWithID(laboratories(), *data.LabID) : -1);
    LabComboSelect();
    m_filling = false;
}

void TSampleLabPage::showNew(const SAMPLESPACE::TSampleData& data, int labIndex,
                             const std::vector<SAMPLESPACE::STaskParameter>& requests)
{
    m_filling = true;
    fillGrid(*LabGrid, sampleLabRows(), data);
    setLines(requestLines(requests));
    // A new sample has no stored analyses, only its requests.
    m_filledRows.clear();
    m_storedLabID = data.LabID;
    // An index outside the combo leaves no laboratory chosen.
    LabCombo->setCurrentIndex(labIndex >= 0 && labIndex < LabCombo->count() ? labIndex : -1);
    LabComboSelect();
    m_filling = false;
}

QString TSampleLabPage::GatherLabAnalysesTab(SAMPLESPACE::TSampleData& data)
{
    // Works on a copy, so a grid that fails to gather leaves the caller's data untouched and
    // returns its error.
    SAMPLESPACE::TSampleData d = data;
    if (QString e = gatherGrid(*LabGrid, sampleLabRows(), d); !e.isEmpty()) return e;
    d.LabResultIDs = storedLabResultIDs(lines(), m_filledRows);
    // No laboratory chosen: the sample keeps the one it has; the one it has
    // keeps its name as stored.
    const int lab = LabCombo->currentIndex();
    // Example: if index 2 is chosen and that company's ID differs from the stored LabID, both the
    // name and the ID are replaced; if the ID is the same, the stored name stays even if the list
    // now spells it differently.
    if (lab >= 0 && size_t(lab) < laboratories().size() && d.LabID != laboratories()[size_t(lab)].CompanyID) {
        d.LabName = laboratories()[size_t(lab)].CompanyName;
        d.LabID = laboratories()[size_t(lab)].CompanyID;
    }
    data = std::move(d);
    return {};
}

void TSampleLabPage::LabComboSelect()
{
    const int lab = LabCombo->currentIndex();
    const QString note = laboratoryNote(laboratories(), lab, m_storedLabID);
    LabNote->setText(note);
    LabNote->setVisible(!note.isEmpty());
}

// ------------------------------------------------------------ add, open, delete

void TSampleLabPage::prepareForm(TTAVOLabForm& form) const
{
    // Without a Facts callback the form gets blank sample facts.
    const SampleFacts f = Facts ? Facts() : SampleFacts{};
    form.USID = f.USID;
    form.SampleNumber = f.SampleNumber;
    // A date only for a collected sample that has one: never today's for one
    // never collected.
    form.DateCollected = f.DateCollected;
    form.DefaultMatrix = matrixForMedia(f.MediaType);
}

void TSampleLabPage::AddBtnClick()
{
    if (!mayWrite()) return;
    TTAVOLabForm form(m_ctx, window());
    prepareForm(form);
    form.IsNew = true;
    form.DefaultLabIndex = LabCombo->currentIndex();
    // The COC number typed in the grid becomes the form's default.
    form.DefaultCOC = LabGrid->value(grid::sheetRowOf(sampleLabRows(), "COC Number:"));
    const bool stored = RunLabForm(form);
    // This runs even when the form was cancelled, because the form may have found the record
    // closed to its user either way.
    followLabForm(form);
    if (!stored) return;
    // Records the analyses created from this page.
    m_added.push_back(form.Data.LabSampleID);
    setLine(lineForNewAnalysis(lines()), analysisLine(form.Data, laboratories()));
    emit changed();
}

// With no MayWrite hook, writing is allowed.
bool TSampleLabPage::mayWrite() const { return !MayWrite || MayWrite(); }

void TSampleLabPage::followLabForm(const TTAVOLabForm& form) const
{
    // RecordClosed is called only when the form's frame reports that the record is closed to the
    // user and a handler is set.
    if (form.Frame.closedToUser() && RecordClosed) RecordClosed();
}

void TSampleLabPage::OpenLabBtnClick()
{
    const int row = selectedLine();
    if (row < 0) return;
    // Opening an analysis edits it: the sample must still be open to its user.
    if (!mayWrite()) return;
    // Copied before the form runs, because setLine later rewrites that row.
    const LabLine line = lines()[size_t(row)];
    TTAVOLabForm form(m_ctx, window());
    prepareForm(form);
    // A line with no ID is a request, not a stored analysis.
    if (line.ID.isEmpty()) {
        // A request: the analysis is made from it.
        const LabPresets p = presetsOfRequest(line, Facts ? Facts().MediaType : QString());
        form.IsNew = true;
        form.DefaultLabIndex = laboratoryOfRequest(line, laboratories(), LabCombo->currentIndex());
        form.DefaultMatrix = p.Matrix;
        form.DefaultParameters = p.Parameters;
        form.DefaultSequence = p.Sequence;
        form.DefaultContainer = p.Container;
        form.DefaultContainerSize = p.ContainerSize;
        form.DefaultSizeUnits = p.SizeUnits;
        form.DefaultPreservative = p.Preservative;
    } else {
        // One saved since the project opened is read as stored.
        bool told = false;
        LabResult* analysis =
            m_ctx.ActiveProject ? m_ctx.ActiveProject->GetLabResultList().FindOrReadLabResult(line.ID, &told) : nullptr;
        if (!analysis) {
            // A read that failed was told as it is: the analysis may well be stored.
            if (told) return;
            const EditorMessage m = missingAnalysisMessage(line.ID);
            Prompt::current().message(m.Text, m.Caption);
            return;
        }
        try {
            if (!analysis->LoadDetails()) return;
        } catch (const db::DbError& e) {
            ShowClassErrorMessage("LoadDetails()", e);
            return;
        }
        // An analysis with a restriction of its own is judged by it, as a
        // sample is by its own.
        if (!toldAccess(storedRecordAccess(m_ctx.ActiveProject->GetLabResultList().Database(), GatedKind::Analysis,
                                           line.ID, {m_ctx.PersonnelID, m_ctx.AccessLevel}),
                        gatedRecordWord(GatedKind::Analysis)))
            return;
        form.IsNew = false;
        form.LabResult = analysis;
    }
    const bool stored = RunLabForm(form);
    followLabForm(form);
    if (!stored) return;
    // A request turned into an analysis is recorded just like one that was added.
    if (line.ID.isEmpty()) m_added.push_back(form.Data.LabSampleID);
    // The old line is passed along with the form's data when the row is rewritten.
    setLine(row, analysisLine(form.Data, laboratories(), line));
    emit changed();
}

void TSampleLabPage::DeleteLabAnalysisActionExecute()
{
    const int row = selectedLine();
    if (row < 0) return;
    const LabLine line = lines()[size_t(row)];
    if (!Prompt::current().yesNo(deleteAnalysisQuestion(line), "Delete Lab Analysis")) return;
    // The sample may have been closed to its user while the question waited.
    if (!mayWrite()) return;
    Project* project = m_ctx.ActiveProject.get();
    // A line naming no analysis (a request) has nothing stored to delete; a
    // failed delete has been shown and keeps its line.
    if (!line.ID.isEmpty() && project && project->GetLabResultList().FindOrReadLabResult(line.ID) &&
        !deleteListedAnalysis(*project, line.ID, {m_ctx.PersonnelID, m_ctx.AccessLevel}))
        return;
    std::vector<LabLine> rest = lines();
    rest.erase(rest.begin() + row);
    // Removing the last line leaves the single blank, disabled row.
    setLines(rest);
    emit changed();
}

}  // namespace tavo
