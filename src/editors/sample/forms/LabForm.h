#pragma once
// "Lab Analysis": one laboratory analysis ordered for a sample: what is
// analysed in which container, which laboratory does it, how and when the
// sample was shipped, and who may see it. The sample editor's lab analyses
// tab creates it for a new analysis (IsNew and the Default... presets) or an
// existing one (LabResult, its details loaded), runs it and, after mrOk,
// reads LabSampleID and Data. Each save writes the analysis at once.

#include "data/LabData.h"
#include "data/WriteGate.h"
#include "editors/sample/forms/LabPickers.h"
#include "editors/sample/forms/SampleDescriptionPage.h"

#include "editors/forms/RecordEditorFrame.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace tavo {

class AppContext;
class LabResult;
class MediaGrid;
namespace grid {
class GridComboBox;
class GridView;
}

class TTAVOLabForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOLabForm(AppContext& ctx, QWidget* parent = nullptr);
    ~TTAVOLabForm() override;

    AppContext& Context;
    // The toolbar, the keys, the Saved flag and the close rule.
    RecordEditorFrame Frame{this, HelpContext};

    // Set by the caller.
    bool IsNew = false;
    tavo::LabResult* LabResult = nullptr;
    QString USID;
    QString SampleNumber;
    // The sample's collection date; none for a sample not collected.
    std::optional<double> DateCollected;
    QString DefaultMatrix, DefaultParameters, DefaultSequence, DefaultContainer, DefaultContainerSize,
        DefaultSizeUnits, DefaultPreservative, DefaultCOC;
    int DefaultLabIndex = -1;

    // Read by the caller after mrOk.
    QString LabSampleID;
    TLabData Data;

    bool Activated = false;
    bool& Saved = Frame.Saved;
    int CloseResult = 2;
    // The shipping date was changed through its picker since the last
    // "Shipped to Lab" event was raised.
    bool ShippedDateChanged = false;
    // The shipped date the analysis was opened with, or last told as shipped.
    std::optional<double> ShippedDateTold;

    // The pickers; tests answer them.
    ParameterPicker PickParameter;
    ContainerPicker PickContainer;
    PersonPicker PickPerson;
    std::function<void(const QString& shippingCompany)> ShowShippingCompany;

    QToolBar*& ToolBar = Frame.ToolBar;
    QLineEdit* SampleNumberEdit = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* InfoSheet = nullptr;
    QWidget* TrackingSheet = nullptr;
    QWidget* AccessSheet = nullptr;
    MediaGrid* InfoGrid = nullptr;
    QComboBox* ParametersCombo = nullptr;
    QPushButton* LookuoContainerBtn = nullptr;
    grid::GridComboBox* LabCombo = nullptr;
    QLabel* LabNote = nullptr;
    grid::GridView* LabInfoGrid = nullptr;
    MediaGrid* TrackingGrid = nullptr;
    QPushButton* ShipInfoBtn = nullptr;
    QLineEdit* DateCollectedEdit = nullptr;
    QCheckBox* InheritCheckBox = nullptr;
    QCheckBox* RestrictedCheckBox = nullptr;
    QComboBox* RestrictTypeCombo = nullptr;
    QComboBox* RestrictLevelCombo = nullptr;
    QWidget* RestrictPanel = nullptr;
    TPersonnelList* RestrictedPersonnelGrid = nullptr;

    QAction*& SaveAction = Frame.SaveAction;
    QAction*& CloseAction = Frame.CloseAction;
    QAction*& HelpAction = Frame.HelpAction;
    QAction*& NextTabAction = Frame.NextTabAction;
    QAction*& PrevTabAction = Frame.PrevTabAction;

    static constexpr int HelpContext = 7528;

    void FormActivate();
    void InitializeForm();
    void ShowNewAnalysis();
    void ShowAnalysis();
    void FillAccessRights();
    void LabComboSelect();
    void ParametersComboChange();
    void LookuoContainerBtnClick();
    void ShipInfoBtnClick();
    // True when the analysis was written. A value that cannot be stored or a
    // failed write has been shown and leaves the form unsaved and open.
    bool SaveLabAnalysis();
    void SaveActionExecute() { SaveLabAnalysis(); }
    void CloseActionExecute() { close(); }
    void HelpActionExecute();
    void NextTabActionExecute();
    void PrevTabActionExecute();
    void updateActions();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    // What the form read of its stored analysis (its rights and sample as
    // stored then), followed by its saves: each save is judged on it.
    std::optional<RecordStamp> m_read;
    // The analysis as the form read it (or as its last save stored it): a
    // save writes what the user changed from it, and nothing else.
    std::optional<TLabData> m_asRead;
    void buildInfoSheet();
    void buildTrackingSheet();
    void buildAccessSheet();
    void edited();
    void applyAccessVisibility();
    int labIndex() const;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_levelLabel = nullptr;
    bool m_filling = false;
};

}  // namespace tavo
