#pragma once
// The station editor "Station Information": one sampling station of the open
// project, created or edited on a copy of its record (StationData) that
// reaches the project only when the user saves. Five tab pages: Information,
// Sampling Defaults, Samples, Tasks and Access Rights.
//
// Callers create it, set IsNew with NewStationID (and PointX/PointY) for a
// new station, or CurrentStation (details loaded) with NewStationID for an
// existing one, run it modally and read mrOk (saved at least once) or
// mrCancel.

#include "data/StationTaskRecords.h"
#include "documents/DocumentDates.h"
#include "editors/BoreholeLink.h"
#include "editors/forms/RecordEditorFrame.h"
#include "editors/station_task/StationEditing.h"
#include "editors/sample/forms/SampleDescriptionPage.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QTabWidget;
class QToolBar;

namespace tavo {

class AppContext;
class BoreholeList;
class Sample;
class Station;
class TSampleAccessPage;
class TStationDefaultsPage;
class TStationInfoPage;
class TStationSamplesPage;
class TStationTasksPage;
class TTAVOSampleForm;

class TTAVOStationForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOStationForm(AppContext& ctx, QWidget* owner = nullptr);
    ~TTAVOStationForm() override;

    AppContext& Context;
    // The toolbar, the keys, the Saved flag and the close rule.
    RecordEditorFrame Frame{this, HelpContext};

    // Set by the caller.
    bool IsNew = false;
    std::shared_ptr<Station> CurrentStation;
    QString NewStationID;
    double PointX = 0;
    double PointY = 0;
    std::int64_t TaskScheduleID = 0;
    // Asked inside the write that lists a record on the task of
    // TaskScheduleID (a new station's first save, a sample created here):
    // whether that task, as stored then, may still be changed by its user
    // (a refusal is told). Set by the task editor that opened this one; not
    // given: always.
    std::function<bool()> MayWriteTask;
    // What the task editor that opened this one read of its task: a write
    // here that lists a record on that task is judged on it and follows it.
    RecordStamp* TaskAsRead = nullptr;
    // A new station made for a task starts from the task's defaults.
    bool FromTask = false;
    SAMPLESPACE::TStationData TaskDefaults;

    SAMPLESPACE::TStationData StationData;
    QString LinkedUWID;
    int CloseResult = 2;
    bool& DataSaved = Frame.Saved;
    bool Initialized = false;

    // The people picker, the borehole picker, the sample picker (a USID,
    // empty when cancelled) and the run of a created or opened sample's
    // editor (true on OK); tests answer them.
    PersonPicker PickPerson;
    BoreholePicker PickBorehole;
    std::function<QString()> PickSample;
    std::function<bool(TTAVOSampleForm&)> RunSampleEditor;
    // The equipment picker: the name of the equipment chosen, empty when
    // cancelled.
    std::function<QString()> PickEquipment;
    // Adding lab analyses through the add-analysis dialog, which proposes the
    // sequence number given; while empty, the Add button beside the analyses
    // stays disabled.
    std::function<std::vector<SAMPLESPACE::STaskParameter>(const QString& proposedSequence)> AddParameters;

    QToolBar*& ToolBar = Frame.ToolBar;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* XCoordEdit = nullptr;
    QLineEdit* YCoordEdit = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TStationInfoPage* InfoSheet = nullptr;
    TStationDefaultsPage* DefaultsSheet = nullptr;
    TStationSamplesPage* SamplesSheet = nullptr;
    TStationTasksPage* TaskSheet = nullptr;
    TSampleAccessPage* AccessSheet = nullptr;

    QAction* LabelsAction = nullptr;
    QAction* COCAction = nullptr;
    QAction*& EmailAction = Frame.EmailAction;
    QAction*& FTPAction = Frame.FTPAction;
    QAction*& XMLAction = Frame.XMLAction;
    QAction*& SaveAction = Frame.SaveAction;
    QAction*& CloseAction = Frame.CloseAction;
    QAction*& HelpAction = Frame.HelpAction;
    QAction*& PrevTabAction = Frame.PrevTabAction;
    QAction*& NextTabAction = Frame.NextTabAction;

    static constexpr int HelpContext = 7526;

    void FormActivate();
    void InitializeForm();
    void ShowStation();

    // Gathers every tab into a copy and stores it with its sample list in one
    // transaction. A refusal or failure has been shown; the editor stays
    // unsaved and a new station stays new.
    bool SaveData();
    void CloseActionExecute() { close(); }
    void LinkBoreholeActionExecute();
    void AddEquipmentBtnClick();
    // The previous or next shown tab, wrapping around (Ctrl+PgUp, Ctrl+PgDown,
    // a swipe).
    void PrevTabActionExecute();
    void NextTabActionExecute();

    // What a sample created here starts with: the station as it stands on
    // screen, this editor's task and today's date.
    StationSampleDefaults NewSampleDefaults() const;
    void AddSampleBtnClick();
    void OpenSampleExecute();
    void LinkSampleBtnClick();
    void UnlinkSampleExecute();

    // What the label and chain-of-custody dialogs are handed: the editor as
    // it stands on screen, saved or not.
    StationDocumentInput DocumentInput() const;
    std::vector<SAMPLESPACE::STaskParameter> DocumentParameters() const;
    // The sample-naming options both dialogs share while this editor is open.
    StationSampleNaming SampleNaming;
    // The date both document dialogs carry, as picked in the last one.
    documents::DocumentDateChoice DocumentDate;
    // Labels and COC: the station's data handed to the document dialogs.
    void LabelsBtnClick();
    void COCBtnClick();

    void EmailActionExecute() { sendTo(true, false); }
    void FTPActionExecute() { sendTo(true, true); }
    void XMLActionExecute();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    void edited();
    // A link or unlink of a sample (or a sample opened) changed the list.
    void linksEdited();
    void updateActions();
    bool userMayEdit() const;
    // Who writes: the user logged in.
    Writer writer() const;
    bool mayWriteTask() const;
    bool ensureSaved();
    void showSamples();
    void sendTo(bool mail, bool byFtp);
    bool m_filling = false;
    // Samples linked while the station is not stored yet.
    LinksWhileNew m_linksWhileNew;
    // What the editor read of its stored station (its rights and links as
    // stored then), followed by its own writes: every write is judged on it.
    std::optional<RecordStamp> m_read;
    RecordStamp* asRead() { return m_read ? &*m_read : nullptr; }
    // The station as the editor read it (or last saved it): a save writes
    // the fields and rows that differ from it, and only those.
    std::optional<SAMPLESPACE::TStationData> m_readData;
    // The boring's name the Information tab showed when it was filled.
    QString m_shownBorehole;
};

}  // namespace tavo
