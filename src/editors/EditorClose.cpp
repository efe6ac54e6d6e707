#include "editors/EditorClose.h"

#include "platform/ui/Prompt.h"

namespace tavo {

bool mayCloseEditor(bool saved, bool userMayEdit, const std::function<bool()>& save)
{
    if (saved || !userMayEdit) return true;
    if (!Prompt::current().yesNo("The data has not been saved. Save it now?", "Not Saved")) return true;
    bool stored = false;
    guarded([&] { stored = save(); });
    return stored;
}

}  // namespace tavo
