#pragma once
// What the station and task editors hand to the dialogs they open: a new
// sample's editor its defaults, and the label and chain-of-custody dialogs
// the editor's data and the sample-naming options it keeps.

#include "app/AppContext.h"
#include "data/Project.h"
#include "editors/sample/forms/SampleForm.h"
#include "documents/DocumentDates.h"
#include "editors/station_task/StationEditing.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace tavo {

class TTAVOStationForm;

// A new sample's editor starts from these defaults (its station and task,
// point, permit, elevation, date, media, laboratory, analyses, people and
// restriction).
void presetNewSample(TTAVOSampleForm& editor, const StationSampleDefaults& defaults);
// A sample opened from a station's or task's list keeps the station and task
// it has stored: its save never writes a link (the link is written when it is
// made, or with the new station that makes it).
void presetOpenedSample(TTAVOSampleForm& editor, std::shared_ptr<Sample> sample);

// Link in a project without samples: the user is told so, and true comes
// back (nothing to pick).
bool toldNoSamplesToLink(const SampleList& samples);
// The caption of the question asked before a sample of another station or
// task is taken over.
inline const QString kSampleAlreadyAssigned = QStringLiteral("Sample Already Assigned");

// The one builder of station editors: the main window's commands, the list
// window and the task editor all open it here, so each gets the same
// analysis dialog behind Add.
std::unique_ptr<TTAVOStationForm> makeStationEditor(AppContext& ctx, QWidget* owner);

// The label or chain-of-custody dialog gets the editor's data as it stands
// on screen, and the naming options the editor keeps.
template <class Dialog>
void handDocumentInput(Dialog& dialog, AppContext& context, const StationDocumentInput& input,
                       const std::vector<SAMPLESPACE::STaskParameter>& parameters, const StationSampleNaming& naming)
{
    dialog.MainForm = &context;
    dialog.Stations = input.StationNames;
    dialog.ExistingSamples = input.ExistingSamples;
    if (context.ActiveProject) dialog.ProjectSamples = projectSampleNames(context.ActiveProject->GetSampleList());
    dialog.ExistingMedia = input.ExistingMedia;
    dialog.ExistingRequests = input.ExistingRequests;
    dialog.ExistingDates = input.ExistingDates;
    dialog.ExistingPersonnel = input.ExistingPersonnel;
    dialog.ExistingPreservatives = input.ExistingPreservatives;
    dialog.MediaType = input.MediaText;
    dialog.Personnel = input.Personnel;
    dialog.SetParameters(parameters);
    dialog.IncludeSamplesCheckbox->setChecked(naming.IncludeExistingSamples);
    dialog.StationCheckbox->setChecked(naming.AddStationName);
    dialog.IncrementCheckbox->setChecked(naming.IncrementAcrossStations);
    dialog.SamplesPerStnEdit->setValue(naming.SamplesPerStation);
    dialog.StartEdit->setValue(naming.StartingSampleNumber);
    dialog.SamplePrefixEdit->setText(naming.SamplePrefix);
}

// The date a dialog closed with OK carried, kept for the next document of
// the same proposed date.
template <class Dialog>
void rememberDateOf(const Dialog& d, documents::DocumentDateChoice& choice, const QString& proposed)
{
    documents::rememberDocumentDate(choice, proposed, d.DateEdit->date());
}

// The naming options the user chose in the dialog, kept for the next one.
template <class Dialog>
StationSampleNaming namingChosenIn(const Dialog& d, const StationSampleNaming& old)
{
    return readBackSampleNaming(old, d.IncludeSamplesCheckbox->isChecked(), d.StationCheckbox->isChecked(),
                                d.IncrementCheckbox->isChecked(), d.SamplesPerStnEdit->text(), d.StartEdit->text(),
                                d.SamplePrefixEdit->text());
}

}  // namespace tavo
