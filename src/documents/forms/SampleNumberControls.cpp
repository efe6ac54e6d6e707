#include "documents/forms/SampleNumberControls.h"

#include "platform/ui/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavo {

void SampleNumberControls::build(QWidget* parent)
{
    Group = new QGroupBox("Sample Numbers", parent);
    auto* v = new QVBoxLayout(Group);
    IncludeSamplesCheckbox = new QCheckBox("Include existing samples", Group);
    StationCheckbox = new QCheckBox("Add station name", Group);
    IncrementCheckbox = new QCheckBox("Increment sample number across stations", Group);
    v->addWidget(IncludeSamplesCheckbox);
    v->addWidget(StationCheckbox);
    v->addWidget(IncrementCheckbox);
    auto* f = new QFormLayout;
    SamplePrefixEdit = new QLineEdit(Group);
    SamplesPerStnEdit = new QSpinBox(Group);
    SamplesPerStnEdit->setRange(1, 1000);
    SamplesPerStnEdit->setValue(1);
    StartEdit = new QLineEdit("1", Group);
    f->addRow("Prefix:", SamplePrefixEdit);
    f->addRow("Number of Samples/Station:", SamplesPerStnEdit);
    f->addRow("Starting Sample Number:", StartEdit);
    v->addLayout(f);
    QObject::connect(StationCheckbox, &QCheckBox::toggled, Group,
                     [this] { guarded([this] { StationCheckboxClick(); }); });
}

void SampleNumberControls::StationCheckboxClick()
{
    SamplePrefixEdit->setText(documents::toggleStationMarker(SamplePrefixEdit->text(), StationCheckbox->isChecked()));
}

documents::SampleNameRule SampleNumberControls::rule() const
{
    documents::SampleNameRule r;
    r.prefix = SamplePrefixEdit->text();
    r.addStation = StationCheckbox->isChecked();
    r.increment = IncrementCheckbox->isChecked();
    r.start = documents::parseWholeNumber(StartEdit->text()).value_or(1);
    r.perStation = SamplesPerStnEdit->value();
    return r;
}

}  // namespace tavo
