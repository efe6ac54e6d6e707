#pragma once
// The "Sample Numbers" group that the chain-of-custody and label dialogs
// share: its controls, the station-marker handler and the naming rule they
// make.

#include "documents/SampleNames.h"

#include <QObject>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tavo {

struct SampleNumberControls {
    QGroupBox* Group = nullptr;
    QCheckBox* IncludeSamplesCheckbox = nullptr;
    QCheckBox* StationCheckbox = nullptr;
    QCheckBox* IncrementCheckbox = nullptr;
    QLineEdit* SamplePrefixEdit = nullptr;
    QSpinBox* SamplesPerStnEdit = nullptr;
    QLineEdit* StartEdit = nullptr;

    // Builds the group inside parent; ticking "Add station name" appends the
    // marker to the prefix, unticking removes the first one.
    void build(QWidget* parent);
    void StationCheckboxClick();
    // The rule the controls describe (start read by the caller's check first).
    documents::SampleNameRule rule() const;
};

}  // namespace tavo
