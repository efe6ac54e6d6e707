/*
 * Shows a sample's access restriction: a Restricted box, a type selector offering Level or
 * Personnel, a level selector and a personnel list, with only the controls the current choice
 * needs shown. reset and showRights set the controls with m_filling raised, so the change handlers
 * redraw without emitting changed, while user changes emit it. gather reads every control back
 * whatever is shown.
 */
#include "editors/sample/forms/SampleAccessPage.h"

#include "app/AccessLevels.h"
#include "platform/ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

TSampleAccessPage::TSampleAccessPage(QWidget* parent) : SamplePage(parent)
{
    RestrictedCheckBox = new QCheckBox("Restricted", this);
    RestrictedCheckBox->setToolTip(
        "Check this box to restrict access to the sample, uncheck to not restrict access");
    RestrictTypeCombo = new QComboBox(this);
    // applyVisibility compares these texts literally, so each must match its test there.
    RestrictTypeCombo->addItems({"Level", "Personnel"});
    RestrictTypeCombo->setToolTip("This is used to control the type of access to the sample. Access can be "
                                  "controlled by either Personnel or Privilege Level. ");
    RestrictLevelCombo = new QComboBox(this);
    RestrictLevelCombo->addItems(accessLevelNames());
    RestrictLevelCombo->setToolTip("If the Type is set to Privilege Level, this will be visible and is used to "
                                   "select the privilege level required to access the sample.");
    RestrictPanel = new QWidget(this);
    RestrictedPersonnel = new TPersonnelList(RestrictPanel);
    RestrictedPersonnel->AddBtn->setToolTip("Click to select personnel to add from a list");
    RestrictedPersonnel->RemoveBtn->setToolTip("Click to remove the selected personnel");
    auto* panelLayout = new QVBoxLayout(RestrictPanel);
    panelLayout->addWidget(new QLabel("Restricted to  Personnel", RestrictPanel));
    panelLayout->addWidget(RestrictedPersonnel, 1);

    auto* typeLabel = new QLabel("Type:", this);
    auto* levelLabel = new QLabel("Level:", this);
    // Kept so applyVisibility can hide each label together with its selector.
    m_typeLabel = typeLabel;
    m_levelLabel = levelLabel;
    typeLabel->setBuddy(RestrictTypeCombo);
    levelLabel->setBuddy(RestrictLevelCombo);
    auto* form = new QFormLayout;
    form->addRow(RestrictedCheckBox);
    form->addRow(typeLabel, RestrictTypeCombo);
    form->addRow(levelLabel, RestrictLevelCombo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(RestrictPanel, 1);
    layout->addStretch();

    // Starts unticked with no type or level chosen; the handlers are connected afterwards, so this
    // start state triggers none of them.
    reset();
    // toggled and currentIndexChanged also fire on the program's own setters, which is why every
    // handler checks m_filling.
    connect(RestrictedCheckBox, &QCheckBox::toggled, this, [this] { guarded([this] { RestrictedCheckBoxClick(); }); });
    connect(RestrictTypeCombo, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { RestrictTypeComboChange(); }); });
    connect(RestrictLevelCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) emit changed();
    });
    connect(RestrictedPersonnel, &TPersonnelList::changed, this, [this] {
        if (!m_filling) emit changed();
    });
}

void TSampleAccessPage::applyVisibility()
{
    const bool on = RestrictedCheckBox->isChecked();
    // With no type chosen (index -1), neither the level row nor the personnel panel shows, even
    // when restricted; ticked with Level shows the type and level rows, and ticked with Personnel
    // shows the type row and the panel.
    const QString type = RestrictTypeCombo->currentIndex() >= 0 ? RestrictTypeCombo->currentText() : QString();
    RestrictTypeCombo->setVisible(on);
    RestrictLevelCombo->setVisible(on && type == "Level");
    RestrictPanel->setVisible(on && type == "Personnel");
    m_typeLabel->setVisible(on);
    m_levelLabel->setVisible(on && type == "Level");
}

void TSampleAccessPage::RestrictedCheckBoxClick()
{
    applyVisibility();
    if (!m_filling) emit changed();
}

void TSampleAccessPage::RestrictTypeComboChange()
{
    applyVisibility();
    if (!m_filling) emit changed();
}

void TSampleAccessPage::reset()
{
    // Raised so the handlers the setters below trigger redraw but do not emit changed; it is
    // lowered only after the final applyVisibility.
    m_filling = true;
    RestrictedCheckBox->setChecked(false);
    RestrictTypeCombo->setCurrentIndex(-1);
    RestrictLevelCombo->setCurrentIndex(-1);
    RestrictedPersonnel->clear();
    applyVisibility();
    m_filling = false;
}

void TSampleAccessPage::showRights(const SAMPLESPACE::SAccessRights& rights)
{
    m_filling = true;
    RestrictedCheckBox->setChecked(rights.Restricted);
    // A stored type or level not in its list gives findText -1, leaving that selector empty, and
    // gather then stores an empty text for it.
    RestrictTypeCombo->setCurrentIndex(RestrictTypeCombo->findText(rights.RestrictionType));
    RestrictLevelCombo->setCurrentIndex(RestrictLevelCombo->findText(rights.RestrictionLevel));
    RestrictedPersonnel->setPeople(rights.Personnel);
    applyVisibility();
    m_filling = false;
}

void TSampleAccessPage::fill(const SAMPLESPACE::TSampleData& data) { showRights(data.AccessRights); }

QString TSampleAccessPage::gather(SAMPLESPACE::TSampleData& data)
{
    auto& a = data.AccessRights;
    // Every field is written whether shown or not, so a restriction cleared by unticking keeps its
    // type, level and people in the record; gather never refuses.
    a.Restricted = RestrictedCheckBox->isChecked();
    a.RestrictionType = RestrictTypeCombo->currentIndex() >= 0 ? RestrictTypeCombo->currentText() : QString();
    a.RestrictionLevel = RestrictLevelCombo->currentIndex() >= 0 ? RestrictLevelCombo->currentText() : QString();
    a.Personnel = RestrictedPersonnel->people();
    return {};
}

}  // namespace tavo
