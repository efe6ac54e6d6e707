/*
 * Runs the parameter and container list forms in select mode as modal pickers, and keeps the
 * parameter drop-down that lab analysis editing shares. Both pickers return nullopt when the
 * dialog is not accepted. fillParameterChoices rebuilds the drop-down's entries without disturbing
 * its text. takeIndividualParameter then turns a choice of the "Individual Parameter" entry into a
 * call to a ParameterPicker, such as one wrapping pickParameter.
 */
#include "editors/sample/forms/LabPickers.h"

#include "app/AppContext.h"
#include "lists/TAVOLists.h"
#include "lists/forms/ContainerForm.h"
#include "lists/forms/ParametersForm.h"
#include "platform/text/Numbers.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tavo {

std::optional<QString> pickParameter(AppContext& ctx, QWidget* parent)
{
    TTAVOParametersForm picker(ctx, parent);
    picker.IsSelectMode = true;
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    const QString name = picker.CurrentCell(TTAVOParametersForm::ParameterCol);
    // An accepted dialog whose parameter cell is empty still yields nullopt, so callers see one
    // "nothing chosen" case.
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QStringList> pickContainer(AppContext& ctx, QWidget* parent, const QString& caption,
                                         const QString& parameter)
{
    TTAVOContainerForm picker(ctx, parent);
    picker.setWindowTitle(caption);
    picker.IsSelectMode = true;
    picker.ParameterName = parameter;
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    using C = TTAVOContainerForm;
    // The size as the screen shows numbers ("1,5" under a comma locale).
    const QString size = picker.CurrentCell(C::SizeCol);
    // A size that parses as a number is rendered again through shownNumberText; text that does not
    // parse is returned as the cell showed it.
    const std::optional<double> volume = parseFloat(size);
    return QStringList{picker.CurrentCell(C::ContainerCol), volume ? shownNumberText(*volume) : size,
                       picker.CurrentCell(C::UnitsCol), picker.CurrentCell(C::PreservativeCol)};
}

void fillParameterChoices(QComboBox* combo, const QStringList& leading, const AppContext& ctx)
{
    // Signals stay blocked while the entries are rebuilt, so no change handler fires. The box's
    // text is saved before clear and put back with no entry selected (index -1), so it survives
    // even when it matches no entry.
    const QSignalBlocker quiet(combo);
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(leading);
    combo->addItem(kIndividualParameter);
    if (ctx.Lists)
        for (const auto& g : ctx.Lists->ParameterGroups) combo->addItem(g.Group);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void takeIndividualParameter(QComboBox* combo, const ParameterPicker& pick, const QString& keptText)
{
    // Does nothing unless the box reads the individual entry and a picker is set.
    if (combo->currentText() != kIndividualParameter || !pick) return;
    const std::optional<QString> picked = pick();
    const QSignalBlocker quiet(combo);
    if (picked) {
        // Each pick is appended, so picking the same parameter twice adds two equal entries until
        // the next fill.
        combo->addItem(*picked);
        combo->setCurrentIndex(combo->count() - 1);
    } else {
        // Nothing picked: the text the caller keeps, by default none.
        combo->setCurrentIndex(-1);
        combo->setEditText(keptText);
    }
}

}  // namespace tavo
