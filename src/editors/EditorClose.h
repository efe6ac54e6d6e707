#pragma once
// Closing an editor that holds unsaved changes.

#include <functional>

namespace tavo {

// Whether an editor may close. With nothing unsaved, or for a user who may
// not store anything, it may. Otherwise the user is asked "The data has not
// been saved. Save it now?": No closes without saving; Cancel keeps the
// editor open with its edits and stores nothing; Yes runs save (guarded) and
// closes only when it stored the data, so a refused or failed save (its
// reason already shown) keeps the editor open with the edits.
bool mayCloseEditor(bool saved, bool userMayEdit, const std::function<bool()>& save);

}  // namespace tavo
