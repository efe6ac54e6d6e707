#pragma once
// The "Sample Labels" dialog: paper size and label form, what the labels
// show, sample names, print or save. The station and task editors fill the
// public members (SetParameters takes their parameter records), show it
// modally and read the sample-number options back after OK.

#include "data/SampleData.h"
#include "data/StationTaskRecords.h"
#include "documents/forms/SampleNumberControls.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace tavo {

class AppContext;
class TTAVOLabelForm;

// The label dialog while it is shown, or nullptr.
extern TTAVOLabelForm* TAVOLabelForm;

class TTAVOLabelForm : public QDialog, public SampleNumberControls, public DocumentPrintControls {
    Q_OBJECT
public:
    explicit TTAVOLabelForm(QWidget* parent = nullptr);
    ~TTAVOLabelForm() override;

    AppContext* MainForm = nullptr;
    QStringList Stations;
    QStringList ExistingSamples;
    // Each existing sample's own medium, the analyses requested for it (its
    // lab requests) and the date it was collected (empty: none), in the order
    // of ExistingSamples: its labels carry them. A sample past the end of a
    // list is labelled as the run's. They are labelled while "Include
    // existing samples" is ticked.
    QStringList ExistingMedia;
    std::vector<std::vector<SAMPLESPACE::SLabResultID>> ExistingRequests;
    QStringList ExistingDates;
    // Each existing sample's sampling people (empty: its record names none),
    // and the preservative stored with each of its requested analyses (by
    // request; empty: none stored, the run's for that analysis).
    std::vector<QStringList> ExistingPersonnel;
    std::vector<QStringList> ExistingPreservatives;
    QStringList Sequences;
    QStringList Analyses;
    QStringList Preservatives;
    QString MediaType;
    QString SampleDate;
    // The people who sample, each "First Last": one person each, whatever
    // the name holds.
    QStringList Personnel;

    void SetParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters);

    QButtonGroup* SizeGroup = nullptr;  // 0 Letter, 1 A4, 2 Continuous
    QComboBox* FormCombo = nullptr;
    QCheckBox* BarcodeCheckbox = nullptr;
    QCheckBox* DateCheckbox = nullptr;
    // The date the new samples' labels carry, shown while "Sample Date" is
    // ticked; it starts from SampleDate.
    QDateEdit* DateEdit = nullptr;
    QCheckBox* MediaCheckbox = nullptr;
    QCheckBox* SequenceCheckbox = nullptr;
    QCheckBox* AnalysesCheckbox = nullptr;
    QCheckBox* PreservativeCheckbox = nullptr;
    QCheckBox* PersonnelCheckbox = nullptr;

    bool Initialized = false;
    QString Datastore;
    QString LabelsFolder;
    QString DocumentsFolder;  // where the save starts
    QString DefaultLabelForm;
    QStringList LetterForms, A4Forms, ContinuousForms;

    void FormActivate();
    void InitializeForm();
    void SizeGroupClick();
    void SaveCheckboxClick();
    void DateCheckboxClick();
    void HelpBtnClick();
    // Produces the labels; the dialog closes after a run that saved or
    // printed, and stays open with its choices after one that made nothing.
    void CreateLabels();
    QString Paper() const;

    // Sets the dialog up (and asks of new template versions) before it
    // shows, so that it opens at the size of its layout as filled.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace tavo
