#pragma once
// The "Chain of Custody" dialog: laboratory and form, fill options, sample
// names, print or save. The station and task editors fill the public members
// (SetParameters takes their parameter records), show it modally and read
// the sample-number options back after OK.

#include "data/SampleData.h"
#include "data/StationTaskRecords.h"
#include "documents/ChainOfCustody.h"
#include "documents/forms/SampleNumberControls.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace tavo {

class AppContext;

// What the time field shows while it holds no time.
inline constexpr const char* kNoTimeText = "(no time)";

class TTAVOCOCForm : public QDialog, public SampleNumberControls, public DocumentPrintControls {
    Q_OBJECT
public:
    explicit TTAVOCOCForm(QWidget* parent = nullptr);

    // Public members, set by the caller before showing the form.
    AppContext* MainForm = nullptr;
    QStringList Stations;
    QStringList ExistingSamples;
    // The medium and sub-type (fluid or solid type) of each existing sample,
    // in the order of ExistingSamples: their rows are written with them.
    QStringList ExistingMedia;
    QStringList ExistingSubMedia;
    // The analyses requested for each existing sample (its lab requests) and
    // the date it was collected (empty: none), in the same order: its row is
    // marked under them and dated with it. A sample past the end of a list
    // is written as the run's.
    std::vector<std::vector<SAMPLESPACE::SLabResultID>> ExistingRequests;
    QStringList ExistingDates;
    // Each existing sample's time of collection and sampling people (empty:
    // its record holds none), in the same order: its row carries them, and
    // its people are named on its page.
    QStringList ExistingTimes;
    std::vector<QStringList> ExistingPersonnel;
    // The preservative stored with each existing sample's requested analyses
    // (by request), as the labels take it; the workbook names none.
    std::vector<QStringList> ExistingPreservatives;
    QStringList Sequences;
    QStringList Analyses;
    QStringList Preservatives;
    QString MediaType;
    QString SubMediaType;
    QString SampleDate;
    double SampleTime = 0;
    bool ShowTime = false;
    // False: the caller has no time for the new samples (a station). The
    // time field then shows kNoTimeText and their rows stay without a time
    // until the user sets one; the existing samples' rows carry their own.
    bool HasSampleTime = true;
    // The people who sample, each "First Last": one person each, whatever
    // the name holds.
    QStringList Personnel;
    QString Location;
    int LabID = -1;
    QString LabName;

    // Sequences, Analyses and Preservatives from a station's or task's parameters.
    void SetParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters);

    QComboBox* LabCombo = nullptr;
    QComboBox* FormCombo = nullptr;
    QCheckBox* AnalysesCheckbox = nullptr;
    QCheckBox* RequiredCheckbox = nullptr;
    QCheckBox* MediaCheckbox = nullptr;
    QCheckBox* MediaAbbrCheckbox = nullptr;
    QCheckBox* PersonnelCheckbox = nullptr;
    QCheckBox* DateCheckbox = nullptr;
    QDateEdit* DateEdit = nullptr;
    QCheckBox* TimeCheckbox = nullptr;
    QTimeEdit* TimeEdit = nullptr;

    bool Initialized = false;
    QString Datastore;
    QString COCFolder;
    QString DefaultCOC;

    void FormActivate();
    void InitializeForm();
    void LabComboChange();
    void SaveCheckboxClick();
    void DateCheckboxClick();
    void TimeCheckboxClick();
    void HelpBtnClick();
    // Produces the workbook; the dialog closes after a run that saved or
    // printed, and stays open with its choices after one that made nothing.
    void CreateCOC();

    QString GetMediaAbbreviation(const QString& medium) const;

    // Sets the dialog up (and asks of new template versions) before it
    // shows, so that it opens at the size of its layout as filled.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace tavo
