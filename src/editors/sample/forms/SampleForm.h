#pragma once
// The sample editor "Sample Information": one sample of the open project,
// created or edited on a copy of its record (Data) that reaches the project
// only when the user saves. Twelve tab pages: Information, Description, Lab
// Analyses, the eight media pages (only the sample's medium is shown) and
// Access Rights.
//
// Callers create it, set the public members below (IsNew with USID and the
// Default... members for a new sample, CurrentSample with its details loaded
// for an existing one), run it modally and read mrOk (saved at least once)
// or mrCancel.

#include "editors/BoreholeLink.h"
#include "editors/sample/MediaSheet.h"
#include "data/StationTaskRecords.h"
#include "data/WriteGate.h"
#include "editors/sample/forms/SampleDescriptionPage.h"
#include "lists/SPersonnel.h"

#include "editors/forms/RecordEditorFrame.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolBar;

namespace tavo {

class AppContext;
class BoreholeList;
class Sample;
class SamplePage;
class TSampleAccessPage;
class TSampleInfoPage;
class TSampleLabPage;

class TTAVOSampleForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOSampleForm(AppContext& ctx, QWidget* owner = nullptr);
    ~TTAVOSampleForm() override;

    AppContext& Context;
    // The toolbar, the keys, the Saved flag and the close rule.
    RecordEditorFrame Frame{this, HelpContext};

    // Set by the caller.
    bool IsNew = false;
    std::shared_ptr<Sample> CurrentSample;
    QString USID;
    QString StationID = "0";
    std::int64_t ScheduleID = 0;
    bool FromStation = false;
    bool FromTask = false;
    // A new sample made in a station's or task's editor: the other side of
    // its link to that record, written with the sample's first save (with
    // its admission), and what that editor read of its record (judged and
    // followed by the save).
    std::function<bool(const WriteAdmission& admission, const Sample& made)> LinkSide;
    std::vector<RecordStamp*> LinkAsRead;
    // The point the sample is placed at; empty: none yet.
    std::optional<double> XCoord;
    std::optional<double> YCoord;
    QString DefaultMediaType;
    QString DefaultSubMediaType;
    int DefaultLabIndex = -1;
    QString DefaultMethodology;
    QString DefaultVariances;
    QString DefaultCaptureMethod;
    std::vector<SPersonnel> DefaultPersonnel;
    bool DefaultRestricted = false;
    QString DefaultRestrictionType;
    QString DefaultRestrictionLevel;
    std::vector<SPersonnel> DefaultRestrictedPersonnel;
    // New samples: the analyses the station or task asks for, shown as
    // requested lines of the Lab Analyses tab.
    std::vector<SAMPLESPACE::STaskParameter> DefaultLabRequests;
    // A new sample of a task: its planned date and time, and its permit.
    double DefaultStartDate = 0;
    QString DefaultStartTime;
    std::optional<bool> DefaultPermitRequired;
    // A new sample of a station: the station's elevation (none: empty) and
    // its units.
    std::optional<double> DefaultElevation;
    QString DefaultElevUnits;

    QString UWID;
    SAMPLESPACE::TSampleData Data;
    bool& Saved = Frame.Saved;
    int CloseResult = 0;
    bool Activated = false;

    // The personnel picker and the borehole picker (the position of the
    // chosen borehole); tests answer them.
    PersonPicker PickPerson;
    BoreholePicker PickBorehole;

    // Controls.
    QToolBar*& ToolBar = Frame.ToolBar;
    QLineEdit* SampleNumberEdit = nullptr;
    QComboBox* MediaCombo = nullptr;
    QWidget* Panel3 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TSampleInfoPage* InfoTab = nullptr;
    TSampleDescriptionPage* DescTab = nullptr;
    TSampleLabPage* AdditionalSheet = nullptr;
    std::array<SamplePage*, kMediaSheetCount> MediaTabs{};
    TSampleAccessPage* AccessTab = nullptr;

    QAction*& EmailAction = Frame.EmailAction;
    QAction*& FTPAction = Frame.FTPAction;
    QAction*& XMLAction = Frame.XMLAction;
    QAction*& SaveAction = Frame.SaveAction;
    QAction*& CloseAction = Frame.CloseAction;
    QAction*& HelpAction = Frame.HelpAction;
    QAction* LinkBoreholeAction = nullptr;
    QAction*& NextTabAction = Frame.NextTabAction;
    QAction*& PrevTabAction = Frame.PrevTabAction;

    static constexpr int HelpContext = 7527;

    // The frame.
    void FormActivate();
    void ResetControls();
    void FillDropDowns();
    void PrepareNewSample();
    void ShowSample();
    void MediaComboChange();
    void NextTabActionExecute();
    void PrevTabActionExecute();
    void HelpActionExecute();
    // Enables Save while there are unsaved changes, Link while the project
    // has boreholes.
    void updateActions();

    // Saving: true when the sample was stored. A refusal or a failure has
    // been shown and leaves the form unsaved and open.
    bool SaveSampleData();
    void SaveActionExecute() { SaveSampleData(); }
    void CloseActionExecute() { close(); }
    void LinkBoreholeActionExecute();

    // Sending: the sample file by mail, by FTP (with a notice mail) or to an
    // XML file of the user's choice. Each saves first (a user who may edit);
    // a refused save sends nothing. Mail and FTP mark the sample uploaded and
    // save it again only after the send succeeded. Guests send the stored
    // sample as it is.
    void EmailActionExecute();
    void FTPActionExecute();
    void XMLActionExecute();

    // The media sheet shown now; nullopt when none is.
    std::optional<MediaSheet> shownMediaSheet() const;
    SamplePage* mediaPage(MediaSheet sheet) const { return MediaTabs[size_t(sheet)]; }
    // The sub-media text of the sample's medium (fluid or solid type).
    QString subMediaType() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    // What the editor read of its sample (its rights and links as stored
    // then; a new one's: not stored), followed by its saves: every save is
    // judged on it.
    std::optional<RecordStamp> m_read;
    // The sample's data as the editor read it (or as its last save stored
    // it): a save writes what the user changed from it, and nothing else.
    std::optional<SAMPLESPACE::TSampleData> m_asRead;
    void buildToolbar();
    void buildPages();
    void edited();
    void showMediaSheet(std::optional<MediaSheet> sheet);
    bool userMayEdit() const;
    // False (told) when the sample, as stored now, is closed to its user.
    bool mayExport();
    void sendTo(bool byFtp);
    bool sampleIsStored() const;
    std::optional<SAMPLESPACE::SPersonnel> pickPersonFromList(int preselect);
    // The types-list form in pick mode over the rock mineralogies; empty
    // when nothing is picked.
    QString pickMineral();
    bool m_filling = false;
};

}  // namespace tavo
