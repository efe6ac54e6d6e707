#pragma once
// The "Populate Samples" dialog: planned samples in bulk for a task. The task
// editor creates it, sets ScheduleID, TaskDate and StationIDs, presets the
// options (setOptions), runs it modally and after OK reads the options back
// (options()) and NewUSIDs. OK makes and stores the whole batch or nothing.

#include "documents/forms/SampleNumberControls.h"
#include "editors/station_task/StationEditing.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QPushButton;

namespace tavo {

class AppContext;
class TTAVOPopulateForm;

// The dialog while one is open.
extern TTAVOPopulateForm* TAVOPopulateForm;

class TTAVOPopulateForm : public QDialog, public SampleNumberControls {
    Q_OBJECT
public:
    static constexpr int HelpContext = 7530;

    explicit TTAVOPopulateForm(AppContext& ctx, QWidget* parent = nullptr);
    ~TTAVOPopulateForm() override;

    AppContext& Context;

    // Set by the caller before showing the dialog.
    std::vector<QString> StationIDs;
    std::int64_t ScheduleID = 0;
    double TaskDate = 0;

    // Called after a successful run with the new samples, so that the map
    // shows them (their shapes are stored already).
    std::function<void(const std::vector<QString>& usids)> ShowNewSamples;

    // The samples the last OK made, in order.
    std::vector<QString> NewUSIDs;

    // The option controls: StationCheckbox, IncrementCheckbox,
    // SamplesPerStnEdit and StartEdit come from SampleNumberControls;
    // SampleEdit is its prefix edit.
    QLineEdit* SampleEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QAction* OkAction = nullptr;
    QAction* CancelAction = nullptr;
    QAction* HelpAction = nullptr;

    // Presets the controls without the station box touching the prefix.
    void setOptions(const StationSampleNaming& naming);
    // The options as the controls hold them; a start number that is no whole
    // number keeps the one of old.
    StationSampleNaming options(const StationSampleNaming& old = {}) const;

    // Makes and stores the samples; closes with OK only when they were.
    void OkBtnClick();
    void HelpBtnClick();
    void OkActionExecute();
    void CancelActionExecute();
    void HelpActionExecute();
};

}  // namespace tavo
