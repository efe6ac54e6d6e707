#include "editors/EditorClose.h"

#include "platform/ui/Prompt.h"

namespace tavo {

bool mayCloseEditor(bool saved, bool userMayEdit, const std::function<bool()>& save)
{
    if (saved || !userMayEdit) return true;
    switch (Prompt::current().yesNoCancel("The data has not been saved. Save it now?", "Not Saved")) {
    case Prompt::Answer::No: return true;
    case Prompt::Answer::Cancel: return false;
    case Prompt::Answer::Yes: break;
    }
    bool stored = false;
    guarded([&] { stored = save(); });
    return stored;
}

}  // namespace tavo
