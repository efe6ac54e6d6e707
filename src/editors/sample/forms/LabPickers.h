#pragma once
// What the lab analysis form and the add-analysis dialog share: picking an
// individual parameter or a container rule from the parameters lists, and
// the parameter drop-down whose "Individual Parameter" entry opens the
// parameter picker.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace tavo {

class AppContext;

inline const QString kIndividualParameter = QStringLiteral("Individual Parameter");

using ParameterPicker = std::function<std::optional<QString>()>;
// The container rule chosen for a parameter: Container, Size (in the user's
// form), Units, Preservative.
using ContainerPicker = std::function<std::optional<QStringList>(const QString& parameter)>;

// The parameters list as a picker; nullopt when cancelled or nothing chosen.
std::optional<QString> pickParameter(AppContext& ctx, QWidget* parent);
// The container rules as a picker under caption, on the parameter's row.
std::optional<QStringList> pickContainer(AppContext& ctx, QWidget* parent, const QString& caption,
                                         const QString& parameter);

// The drop-down's entries: leading (such as "All Parameters"), "Individual
// Parameter" and the parameter groups; the text in the box stays.
void fillParameterChoices(QComboBox* combo, const QStringList& leading, const AppContext& ctx);
// When the box reads "Individual Parameter": the picked parameter becomes a
// new last entry and the text; nothing picked leaves keptText as the text
// (empty: the box is emptied).
void takeIndividualParameter(QComboBox* combo, const ParameterPicker& pick, const QString& keptText = {});

}  // namespace tavo
