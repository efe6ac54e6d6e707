#pragma once
// The "Sample Numbers" group that the chain-of-custody and label dialogs
// share: its controls, the station-marker handler and the naming rule they
// make.

#include "documents/PageOutput.h"
#include "documents/SampleNames.h"

#include <QObject>

#include <memory>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QProgressDialog;
class QPushButton;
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

// The "Print Options" group and the Print/Save/Cancel/Help row that both
// document dialogs share: Save replaces Print, and the copies go, while
// "Save to file" is ticked.
struct DocumentPrintControls {
    QCheckBox* SaveCheckbox = nullptr;
    QSpinBox* CopiesEdit = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    QGroupBox* buildPrintGroup(QWidget* parent);
    QHBoxLayout* buildButtons(QWidget* parent);
    void showSaveOrPrint();
    // A run shown in a progress window over parent that the user can
    // cancel: sets out's progress, and its print (the pages converted and
    // printed as one job). The window lives as long as the returned object.
    static std::unique_ptr<QProgressDialog> showRun(QWidget* parent, const QString& title, documents::PageOutput& out);
};

}  // namespace tavo
