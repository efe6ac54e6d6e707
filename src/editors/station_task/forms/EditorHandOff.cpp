/*
 * Passes data from the station and task editors into the sample editor, and builds station
 * editors. presetNewSample copies a StationSampleDefaults into a new sample editor's default
 * fields. presetOpenedSample sets up the editor for an existing sample and zeroes its station and
 * task, so its save does not relink them. makeStationEditor wires the analysis dialog behind the
 * editor's Add, and toldNoSamplesToLink tells the user when a project has no samples to link.
 */
#include "editors/station_task/forms/EditorHandOff.h"

#include "data/SampleList.h"
#include "editors/sample/forms/AddLabAnalysisForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "platform/ui/Prompt.h"

namespace tavo {

bool toldNoSamplesToLink(const SampleList& samples)
{
    // false means there are samples, and the caller can go on to pick one.
    if (samples.GetCount() > 0) return false;
    Prompt::current().message("There are no Samples to link.", "No Samples");
    return true;
}

void presetNewSample(TTAVOSampleForm& editor, const StationSampleDefaults& s)
{
    editor.IsNew = true;
    // An empty StationID becomes "0", and FromStation is true only for any other ID.
    editor.StationID = s.StationID.isEmpty() ? QStringLiteral("0") : s.StationID;
    editor.FromStation = editor.StationID != "0";
    // The station and task editors hand the task (ScheduleID 0: none) and
    // the permit, date and collection method through the task presets.
    editor.FromTask = true;
    editor.ScheduleID = s.ScheduleID;
    editor.XCoord = s.XCoord;
    editor.YCoord = s.YCoord;
    editor.DefaultPermitRequired = s.PermitRequired;
    editor.DefaultElevation = s.Elevation;
    editor.DefaultElevUnits = s.ElevUnits;
    editor.DefaultStartDate = s.StartDate;
    editor.DefaultMediaType = s.MediaType;
    editor.DefaultSubMediaType = s.SubMediaType;
    editor.DefaultLabIndex = s.LabIndex;
    editor.DefaultMethodology = s.Methodology;
    editor.DefaultVariances = s.Variances;
    editor.DefaultCaptureMethod = s.CaptureMethod;
    editor.DefaultLabRequests = s.Requests;
    editor.DefaultPersonnel = s.Personnel;
    editor.DefaultRestricted = s.AccessRights.Restricted;
    editor.DefaultRestrictionType = s.AccessRights.RestrictionType;
    editor.DefaultRestrictionLevel = s.AccessRights.RestrictionLevel;
    // Clearing first keeps a second preset from adding onto the previous list.
    editor.DefaultRestrictedPersonnel.clear();
    for (const auto& p : s.AccessRights.Personnel) {
        SPersonnel person;
        // The rights list keeps a person's ID as ID, which the sample editor holds as PersonnelID.
        person.PersonnelID = p.ID;
        person.FirstName = p.FirstName;
        person.LastName = p.LastName;
        editor.DefaultRestrictedPersonnel.push_back(person);
    }
}

void presetOpenedSample(TTAVOSampleForm& editor, std::shared_ptr<Sample> sample)
{
    editor.IsNew = false;
    editor.CurrentSample = std::move(sample);
    // The editor shows and saves the sample's own station and task.
    editor.StationID = QStringLiteral("0");
    editor.ScheduleID = 0;
    editor.FromTask = true;
}

std::unique_ptr<TTAVOStationForm> makeStationEditor(AppContext& ctx, QWidget* owner)
{
    auto editor = std::make_unique<TTAVOStationForm>(ctx, owner);
    TTAVOStationForm* e = editor.get();
    // The lambda holds the raw editor pointer and ctx by reference, so ctx must outlive the
    // editor. The dialog is parented to the editor, opens with the proposed sequence filled in,
    // and returns ChosenParameters after exec.
    editor->AddParameters = [e, &ctx](const QString& proposedSequence) {
        TTAVOAddLabAnalysisForm dialog(ctx, e);
        dialog.SequenceEdit->setText(proposedSequence);
        dialog.exec();
        return dialog.ChosenParameters();
    };
    return editor;
}

}  // namespace tavo
