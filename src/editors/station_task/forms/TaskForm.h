#pragma once
// The task editor "Task Information": one scheduled task, shown as the
// schedule import brought it. The task's own fields are only shown; the
// Sampling Defaults can be overridden while the editor is open (they feed
// the stations and samples created from it and the label and
// chain-of-custody dialogs), and the task's list of stations and samples can
// be extended and reduced. Each link or unlink is stored at once on both
// sides (the task's list and the station or sample), a station or sample
// created here with its own first save; so nothing of the list waits for
// the editor's save, and a close has nothing to ask or undo.
//
// Callers create it, set CurrentTask (details loaded), run it modally and
// afterwards read CreateStationRequested / CreateSampleRequested: with one
// set, the editor waits for a point on the map; the caller keeps it, sets
// PointX/PointY and the same flag, and runs it again.

#include "data/StationTaskRecords.h"
#include "documents/DocumentDates.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/TaskDates.h"
#include "editors/station_task/TaskEditing.h"

#include "editors/forms/RecordEditorFrame.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace tavo::grid {
class GridView;
}
class QToolBar;

namespace tavo {

class AppContext;
class Station;
class Sample;
class Task;
class TaskList;
class TStationDefaultsPage;
class TTAVOSampleForm;
class TTAVOStationForm;
class TTAVOPopulateForm;

class TTAVOTaskForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOTaskForm(AppContext& ctx, QWidget* owner = nullptr);
    ~TTAVOTaskForm() override;

    AppContext& Context;
    // The toolbar, the keys, the Saved flag and the close rule.
    RecordEditorFrame Frame{this, HelpContext};

    // Set by the caller.
    std::shared_ptr<Task> CurrentTask;
    bool CreateStationRequested = false;
    bool CreateSampleRequested = false;
    double PointX = 0;
    double PointY = 0;

    SAMPLESPACE::TTaskData TaskData;
    std::int64_t ScheduleID = 0;
    bool Initialized = false;
    bool& DataSaved = Frame.Saved;
    // The working list of the Stations/Samples tab.
    TaskItems Items;
    // The label, chain-of-custody and populate options kept while the editor
    // is open.
    StationSampleNaming SampleNaming;
    // The date both document dialogs carry, as picked in the last one.
    documents::DocumentDateChoice DocumentDate;

    // The pickers and the editors this one opens; tests answer them.
    std::function<QString()> PickStation;  // a StationID, empty when cancelled
    std::function<QString()> PickSample;   // a USID, empty when cancelled
    std::function<bool(TTAVOStationForm&)> RunStationEditor;
    std::function<bool(TTAVOSampleForm&)> RunSampleEditor;
    // Runs the populate dialog; true when it made samples.
    std::function<bool(TTAVOPopulateForm&)> RunPopulate;
    // The map shows samples whose points are stored already.
    std::function<void()> ShowStoredSamples;

    // Controls.
    QToolBar*& Toolbar = Frame.ToolBar;
    QLineEdit* TypeEdit = nullptr;
    QLineEdit* StatusEdit = nullptr;
    QLineEdit* TaskDateEdit = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* InfoSheet = nullptr;
    TStationDefaultsPage* DescSheet = nullptr;
    QWidget* StationSheet = nullptr;
    QWidget* NotifySheet = nullptr;
    grid::GridView* InfoGrid = nullptr;
    grid::GridView* StationGrid = nullptr;
    grid::GridView* SampleGrid = nullptr;
    grid::GridView* NotificationGrid = nullptr;
    QPushButton* AddStationBtn = nullptr;
    QPushButton* OpenStationBtn = nullptr;
    QPushButton* LinkStationBtn = nullptr;
    QPushButton* UnlinkStationBtn = nullptr;
    QPushButton* PopulateBtn = nullptr;
    QPushButton* AddSampleBtn = nullptr;
    QPushButton* OpenSampleBtn = nullptr;
    QPushButton* LinkSampleBtn = nullptr;
    QPushButton* UnlinkSampleBtn = nullptr;

    QAction* LabelsAction = nullptr;
    QAction* COCAction = nullptr;
    QAction*& SaveAction = Frame.SaveAction;
    QAction*& CloseAction = Frame.CloseAction;
    QAction*& HelpAction = Frame.HelpAction;

    static constexpr int HelpContext = 7519;
    // Rows of InfoGrid.
    enum InfoRow { kName, kPriority, kPermit, kReoccurring, kStartDate, kSpecifyTime, kTime, kDescription };

    // Activation: a pending create request, else (once) the filling.
    void FormActivate();
    void InitializeForm();
    void ShowTask();
    void ShowInformation();
    void ShowDefaults();
    void ShowNotifications();
    void ShowStationsAndSamples();
    // Back at the front after a wait: the task's stored list and status, as
    // other editors may have changed them meanwhile, replace what is shown
    // (the Sampling Defaults keep what was entered).
    void ShowStoredLists();

    // Stores the task's list of stations and samples as shown (what the
    // links stored already). False (told) when the task is gone or the write
    // failed; the editor then stays unsaved.
    bool SaveData();
    void CloseActionExecute() { close(); }

    // Create asks the caller for a point on the map and closes the editor;
    // the next activation creates the record at PointX/PointY.
    void AddStationBtnClick();
    void AddSampleBtnClick();
    void CreateStation();
    void CreateSample();
    void OpenStationExecute();
    void OpenSampleExecute();
    void LinkStationBtnClick();
    void UnlickStationExecute();
    void LinkSampleBtnClick();
    void UnlickSampleExecute();
    void PopulateExecute();

    void LabelsBtnClick();
    void COCBtnClick();

    // The task's date for a use: its start, or the next date its rule gives.
    NextTaskDateResult TaskDate(TaskDateUse use) const;
    // What the document dialogs are handed.
    StationDocumentInput DocumentInput() const;
    // The defaults of the Sampling Defaults tab as they stand (overrides
    // included), as a station record.
    SAMPLESPACE::TStationData ShownDefaults() const;
    // StationIDs of the listed stations.
    QStringList StationIDs() const;

    // Shows Items in the two grids.
    void showItems();
    void updateActions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    bool userMayEdit() const;
    void listChanged();
    TaskList* taskList() const;
    // Who writes: the user logged in.
    Writer writer() const;
    // What the editor read of its task (its rights and list as stored then),
    // followed by its own writes and those of the editors it opens: every
    // write of its list is judged on it.
    std::optional<RecordStamp> m_read;
    RecordStamp* asRead() { return m_read ? &*m_read : nullptr; }
    void readTask();
    // The task is still in the schedule; told when not.
    bool taskStillThere() const;
    QString selectedStationID() const;
    const TaskSampleRow* selectedSampleRow() const;
    void requestPoint(bool station);
    void samplePointFollows(const Sample& sample);
    void showStoredOwnSamples();
    bool m_closingForRequest = false;
};

}  // namespace tavo
