#pragma once
// The Access Rights tab of the sample editor: whether the sample is
// restricted, to a level or to named people.

#include "editors/sample/forms/SampleDescriptionPage.h"
#include "editors/sample/forms/SamplePage.h"

class QCheckBox;
class QComboBox;

namespace tavo {

class TSampleAccessPage : public SamplePage {
    Q_OBJECT
public:
    explicit TSampleAccessPage(QWidget* parent = nullptr);

    void fill(const SAMPLESPACE::TSampleData& data) override;
    QString gather(SAMPLESPACE::TSampleData& data) override;

    // Shows a restriction (the fill, and a new sample's preset).
    void showRights(const SAMPLESPACE::SAccessRights& rights);
    void reset();
    void setPicker(PersonPicker picker) { RestrictedPersonnel->setPicker(std::move(picker)); }

    void RestrictedCheckBoxClick();
    void RestrictTypeComboChange();

    QCheckBox* RestrictedCheckBox = nullptr;
    QComboBox* RestrictTypeCombo = nullptr;
    QComboBox* RestrictLevelCombo = nullptr;
    QWidget* RestrictPanel = nullptr;
    TPersonnelList* RestrictedPersonnel = nullptr;

private:
    void applyVisibility();
    QWidget* m_typeLabel = nullptr;
    QWidget* m_levelLabel = nullptr;
    bool m_filling = false;
};

}  // namespace tavo
