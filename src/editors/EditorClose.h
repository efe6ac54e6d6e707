#pragma once
// Closing an editor that holds unsaved changes.

#include <QString>

#include <functional>

namespace tavo {

// What closing without saving takes along: rows already stored for a record
// that was never saved, which go with it. Empty (no Discard) for nothing.
struct CloseDiscard {
    // Added to the question: what No deletes besides the edits.
    QString What;
    // Deletes it; false when it could not (the failure has been told).
    std::function<bool()> Discard;
    explicit operator bool() const { return bool(Discard); }
};

// Whether an editor may close. With nothing unsaved, or for a user who may
// not store anything, it may. Otherwise the user is asked "The data has not
// been saved. Save it now?": No closes without saving; Cancel keeps the
// editor open with its edits and stores nothing; Yes runs save (guarded) and
// closes only when it stored the data, so a refused or failed save (its
// reason already shown) keeps the editor open with the edits.
// With something to discard the user who may edit is always asked (the
// record itself was never saved), the question adds discard.What, and every
// way of closing without saving (No, or a user who could save nothing) runs
// discard.Discard (guarded) first; the editor closes whether or not that
// worked, a failure having been told.
bool mayCloseEditor(bool saved, bool userMayEdit, const std::function<bool()>& save,
                    const CloseDiscard& discard = {});

}  // namespace tavo
