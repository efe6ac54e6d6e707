#pragma once
// The Lab Analyses tab of the sample editor: the sample's default laboratory,
// the facts the laboratory needs (cooler, COC number, QC identifiers,
// extraction and filtering) and the list of the analyses ordered for the
// sample. Adding, opening and deleting an analysis happen at once through the
// lab analysis form; the list itself is stored with the sample. The analyses
// added in an editing that the sample is never saved with go when its editor
// closes without saving it (the sample editor's close question says so).

#include "data/StationTaskRecords.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/SamplePage.h"

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace tavo {

class AppContext;
class MediaGrid;
class TTAVOLabForm;
namespace grid {
class GridComboBox;
class GridView;
}

class TSampleLabPage : public SamplePage {
    Q_OBJECT
public:
    TSampleLabPage(AppContext& ctx, QWidget* parent = nullptr);

    // What the lab analysis form is told of the sample, read from the
    // editor when a form is opened.
    struct SampleFacts {
        QString USID;
        QString SampleNumber;
        QString MediaType;
        std::optional<double> DateCollected;  // none for a sample not collected
    };
    std::function<SampleFacts()> Facts;
    // Asked before an analysis is added or opened (its editor stores it) and
    // before one is deleted, after the question: whether the sample, as
    // stored then, may still be changed by its user (a refusal is told).
    // Not given: always.
    std::function<bool()> MayWrite;
    // Told when the lab analysis form found the sample closed to its user at
    // its save (and said so): the editor follows, read-only.
    std::function<void()> RecordClosed;
    // Runs the lab analysis form; true for mrOk. Tests answer it.
    std::function<bool(TTAVOLabForm&)> RunLabForm;

    void fillDropDowns(const TAVOLists& lists) override;
    void fill(const SAMPLESPACE::TSampleData& data) override { FillLabAnalysesTab(data); }
    QString gather(SAMPLESPACE::TSampleData& data) override { return GatherLabAnalysesTab(data); }
    // An existing sample's laboratory, facts and list of analyses; the
    // shipping dates are those of the analyses as stored.
    void FillLabAnalysesTab(const SAMPLESPACE::TSampleData& data);
    // The tab into data (all or nothing): the facts, every line that is not
    // blank (requests included), and the laboratory when one is chosen.
    QString GatherLabAnalysesTab(SAMPLESPACE::TSampleData& data);
    // A new sample: its presets, the laboratory at labIndex (-1: none) and
    // the analyses the station or task asks for, as requested lines.
    void showNew(const SAMPLESPACE::TSampleData& data, int labIndex,
                 const std::vector<SAMPLESPACE::STaskParameter>& requests);

    // The lines of the list, in order.
    std::vector<LabLine> lines() const;
    // The LabSampleIDs of the analyses this editing added (Add, or Open on a
    // requested line), stored at once by the lab analysis form, in order.
    const std::vector<QString>& addedAnalyses() const { return m_added; }

    void AddBtnClick();
    void OpenLabBtnClick();
    void DeleteLabAnalysisActionExecute();
    void LabComboSelect();
    void updateButtons();

    grid::GridComboBox* LabCombo = nullptr;
    QLabel* LabNote = nullptr;
    MediaGrid* LabGrid = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* OpenLabBtn = nullptr;
    QPushButton* LinkLabBtn = nullptr;
    grid::GridView* LabSampleGrid = nullptr;

private:
    void setLines(const std::vector<LabLine>& lines);
    void setLine(int row, const LabLine& line);
    int selectedLine() const;
    bool mayWrite() const;
    void followLabForm(const TTAVOLabForm& form) const;
    void prepareForm(TTAVOLabForm& form) const;
    const TLaboratories& laboratories() const;

    AppContext& m_ctx;
    std::optional<int> m_storedLabID;
    // The list of analyses as the fill showed it: a line left alone is saved
    // as its row was read.
    std::vector<SAMPLESPACE::SLabResultID> m_filledRows;
    bool m_filling = false;
    std::vector<QString> m_added;
};

}  // namespace tavo
