#include "editors/station_task/forms/EditorHandOff.h"

namespace tavo {

void presetNewSample(TTAVOSampleForm& editor, const StationSampleDefaults& s)
{
    editor.IsNew = true;
    editor.StationID = s.StationID;
    editor.XCoord = s.XCoord;
    editor.YCoord = s.YCoord;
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
    editor.DefaultRestrictedPersonnel.clear();
    for (const auto& p : s.AccessRights.Personnel) {
        SPersonnel person;
        person.PersonnelID = p.ID;
        person.FirstName = p.FirstName;
        person.LastName = p.LastName;
        editor.DefaultRestrictedPersonnel.push_back(person);
    }
}

}  // namespace tavo
