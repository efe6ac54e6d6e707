#pragma once
// "Add Lab Analysis": one analysis to request (a parameter or a parameter
// group, its sequence number, the container with its size, units and
// preservative). It stores nothing: the station and task editors create it,
// may preset it (setParameter), run it and read ChosenParameters() after OK.

#include "data/StationTaskRecords.h"
#include "editors/sample/forms/LabPickers.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavo {

class AppContext;

class TTAVOAddLabAnalysisForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOAddLabAnalysisForm(AppContext& ctx, QWidget* parent = nullptr);

    AppContext& Context;

    // The presets (a line of the caller's list being edited).
    void setParameter(const SAMPLESPACE::STaskParameter& p);
    // What the dialog holds: one request (a size that is no number reads 0).
    SAMPLESPACE::STaskParameter parameter() const;
    // After OK: the requests chosen (one); empty after Cancel.
    std::vector<SAMPLESPACE::STaskParameter> ChosenParameters() const;

    // The pickers: an individual parameter's name, and a container rule of
    // the parameters list (Container, Size, Units, Preservative); nullopt
    // when cancelled. Tests answer them.
    ParameterPicker PickParameter;
    ContainerPicker PickContainer;

    QComboBox* ParameterCombo = nullptr;
    QLineEdit* SequenceEdit = nullptr;
    QLineEdit* ContainerEdit = nullptr;
    QLineEdit* VolumeEdit = nullptr;
    QComboBox* UnitsCombo = nullptr;
    QLineEdit* PreservativeEdit = nullptr;
    QPushButton* LookuoContainerBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    static constexpr int HelpContext = 123;

    // Refills the parameter list ("Individual Parameter" and the groups),
    // keeping the text in the box.
    void FormActivate();
    // "Individual Parameter" opens the parameter picker; a pick becomes the
    // text, a cancelled picker leaves the text as it was before: the earlier
    // parameter or group, or "Individual Parameter" when there was none.
    void ParameterComboChange();
    // A choice from the list: "Individual Parameter" chosen again while the
    // box already reads it opens the picker too (the text did not change).
    void ParameterComboActivated(const QString& text);
    void LookuoContainerBtnClick();
    // Closes with OK, unless the size holds no number: that is told and the
    // dialog stays open.
    void OkActionExecute();
    void CancelActionExecute() { done(Rejected); }
    void HelpActionExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pickIndividualParameter();
    // The last text other than "Individual Parameter", given back when the
    // picker is cancelled.
    QString m_parameterBefore;
    // The picker ran for the change that the choice now being handled made.
    bool m_pickedForChoice = false;
};

}  // namespace tavo
