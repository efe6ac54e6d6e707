/*
 * Decides whether an editor may close: it asks Yes/No/Cancel over unsaved data, and runs any
 * discard before each close that does not save.
 */
#include "editors/EditorClose.h"

#include "platform/ui/Prompt.h"

namespace tavo {

namespace {
bool closeDiscarding(const CloseDiscard& discard)
{
    if (discard) guarded([&] { discard.Discard(); });
    return true;
}
}  // namespace

bool mayCloseEditor(bool saved, bool userMayEdit, const std::function<bool()>& save, const CloseDiscard& discard)
{
    // Saved with nothing to discard, or a user who can store nothing: the editor closes without
    // asking, and any discard still runs.
    if ((saved && !discard) || !userMayEdit) return closeDiscarding(discard);
    QString question = "The data has not been saved. Save it now?";
    if (discard && !discard.What.isEmpty()) question += "\n\n" + discard.What;
    switch (Prompt::current().yesNoCancel(question, "Not Saved")) {
    case Prompt::Answer::No: return closeDiscarding(discard);
    case Prompt::Answer::Cancel: return false;
    case Prompt::Answer::Yes: break;
    }
    // Starts false, so Yes closes the editor only when save actually returned true.
    bool stored = false;
    guarded([&] { stored = save(); });
    return stored;
}

}  // namespace tavo
