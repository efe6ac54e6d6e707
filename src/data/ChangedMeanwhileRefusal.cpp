/*
 * Gives each clash's column the caption its editor shows, names the record as shownRecordName
 * reads it and puts the refusal text from store::changedMeanwhileText in a warning prompt.
 */
#include "data/ChangedMeanwhileRefusal.h"

#include "data/SavedChanges.h"
#include "platform/ui/Prompt.h"

namespace tavo {

void tellChangedMeanwhile(db::Connection& c, GatedKind kind, const QString& key, const QString& fallbackName,
                          const Writer& writer, std::vector<db::Clash> clashes,
                          const std::function<QString(const QString& table, const QString& column)>& captionOf)
{
    // A clash without a column keeps it empty; its table is captioned later by the lookup passed
    // to the text.
    for (db::Clash& clash : clashes)
        if (!clash.Column.isEmpty()) clash.Column = captionOf(clash.Table, clash.Column);
    QString name = fallbackName;
    // A failed read only falls back to fallbackName, so the refusal is still shown.
    try {
        name = shownRecordName(c, kind, key, writer);
    } catch (const db::DbError&) {
        // The name the editor shows stands for it.
    }
    Prompt::current().message(
        store::changedMeanwhileText(kind, name, clashes,
                                    [&captionOf](const QString& table) { return captionOf(table, QString()); }),
        kChangedMeanwhile, Prompt::Icon::Warning);
}

}  // namespace tavo
