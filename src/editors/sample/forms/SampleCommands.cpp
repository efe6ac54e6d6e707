#include "editors/sample/forms/SampleCommands.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "editors/sample/SampleCommandRules.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/SamplePicker.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "editors/sample/forms/SampleForm.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/ProjectMapForm.h"

namespace tavo {

SampleCommands::SampleCommands(MainShell& main) : QObject(main.dialogParent()), m_main(main)
{
    main.bindCommand("NewSampleManually", [this] { NewSample(std::nullopt, std::nullopt); }, newSampleAvailability);
    main.bindCommand("NewSampleMenuAction", [] {}, [](const CommandState& s) {
        return CommandAvailability{s.ProjectOpen, s.ProjectOpen};
    });
    main.bindCommand("OpenSample", [this] { OpenSampleExecute(); }, openSampleAvailability);
}

void SampleCommands::NewSample(std::optional<double> x, std::optional<double> y)
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    // A database that cannot be read stops here (told by the command's guard).
    const QString usid = ctx.ActiveProject->GetSampleList().NewUSID(ctx.PersonnelID);

    TTAVOSampleForm editor(ctx, m_main.dialogParent());
    editor.XCoord = x;
    editor.YCoord = y;
    editor.IsNew = true;
    editor.ScheduleID = 0;
    editor.USID = usid;
    const bool saved = editor.exec() == mrOk;
    // Its save wrote the sample's point and showed it; a map placing mode
    // ends here.
    if (m_main.mapWindow()) m_main.mapWindow()->EndPlacing();
    if (saved && m_main.listWindow() && m_main.listWindow()->ShownKind() == TMainListForm::kSamples)
        m_main.listWindow()->Load(TMainListForm::kSamples);
}

void SampleCommands::OpenSampleExecute()
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    if (const auto none = noSamplesToPick(TTAVOOpenSampleForm::PickableSamples(ctx).size())) {
        Prompt::current().message(none->Text, none->Caption);
        return;
    }
    QString usid;
    {
        TTAVOOpenSampleForm picker(ctx, m_main.dialogParent());
        if (picker.exec() != mrOk || !picker.SelectedSample) return;
        usid = picker.SelectedSample->GetUSID();
    }
    OpenSample(usid);
}

void SampleCommands::OpenSample(const QString& usid)
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    const std::shared_ptr<Sample> sample = ctx.ActiveProject->GetSampleList().FindSample(usid);
    if (!sample) {
        Prompt::current().message("Sample not found in database.", "Sample Not Found");
        return;
    }
    if (!mayOpenSample(*sample, ctx.PersonnelID, ctx.AccessLevel)) return;
    TTAVOSampleForm editor(ctx, m_main.dialogParent());
    // A sample open in an editor already is brought to the front.
    if (!editor.Frame.holdRecord(ctx.Editors, RecordKind::Sample, usid)) return;
    editor.IsNew = false;
    editor.CurrentSample = sample;
    // Each save wrote the sample's point and showed it on the map.
    editor.exec();
    // The list shows what the edit stored.
    if (m_main.listWindow()) m_main.listWindow()->RefreshSampleIfShowing(usid);
}

}  // namespace tavo
