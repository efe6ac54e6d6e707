#pragma once
// What the station and task editors hand to the dialogs they open: a new
// sample's editor its defaults, and the label and chain-of-custody dialogs
// the editor's data and the sample-naming options it keeps.

#include "app/AppContext.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/station_task/StationEditing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace tavo {

// A new sample's editor starts from these defaults (its station, point,
// media, laboratory, people and restriction).
void presetNewSample(TTAVOSampleForm& editor, const StationSampleDefaults& defaults);

// The label or chain-of-custody dialog gets the editor's data as it stands
// on screen, and the naming options the editor keeps.
template <class Dialog>
void handDocumentInput(Dialog& dialog, AppContext& context, const StationDocumentInput& input,
                       const std::vector<SAMPLESPACE::STaskParameter>& parameters, const StationSampleNaming& naming)
{
    dialog.MainForm = &context;
    dialog.Stations = input.StationNames;
    dialog.ExistingSamples = input.ExistingSamples;
    dialog.MediaType = input.MediaText;
    dialog.Personnel = input.PersonnelText;
    dialog.SetParameters(parameters);
    dialog.IncludeSamplesCheckbox->setChecked(naming.IncludeExistingSamples);
    dialog.StationCheckbox->setChecked(naming.AddStationName);
    dialog.IncrementCheckbox->setChecked(naming.IncrementAcrossStations);
    dialog.SamplesPerStnEdit->setValue(naming.SamplesPerStation);
    dialog.StartEdit->setText(QString::number(naming.StartingSampleNumber));
    dialog.SamplePrefixEdit->setText(naming.SamplePrefix);
}

// The naming options the user chose in the dialog, kept for the next one.
template <class Dialog>
StationSampleNaming namingChosenIn(const Dialog& d, const StationSampleNaming& old)
{
    return readBackSampleNaming(old, d.IncludeSamplesCheckbox->isChecked(), d.StationCheckbox->isChecked(),
                                d.IncrementCheckbox->isChecked(), d.SamplesPerStnEdit->value(), d.StartEdit->text(),
                                d.SamplePrefixEdit->text());
}

}  // namespace tavo
