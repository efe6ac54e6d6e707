#pragma once
// The name of a file to save, made final before the user is asked whether a
// file of that name is replaced.

#include "platform/ui/Prompt.h"

#include <QString>

#include <functional>

namespace tavo {

// The file dialog's choice (the dialog itself asks nothing about a file
// that exists) made final by finalName (an extension added); then refused,
// when given, may refuse the final name (having told why: true ends the
// choice); then, when something stands at that name, the question
// replaceFileQuestion under caption (or the one question gives, when given;
// an empty one asks nothing), where No asks for a name again. A folder at
// that name is told (folderInTheWayText) and the name asked again, unless
// question is given. Empty when the
// user cancels or the name is refused.
QString askFileToSave(Prompt& prompt, const QString& caption, const QString& folder, const QString& filter,
                      const std::function<QString(const QString& chosen)>& finalName,
                      const std::function<bool(const QString& name)>& refused = {},
                      const std::function<QString(const QString& name)>& question = {});

// "<path> already exists.\nDo you want to replace it?"; for a link, that it
// is one, where it leads, and that Yes replaces the link and leaves what it
// leads to as it is.
QString replaceFileQuestion(const QString& path);
// What is told when the name chosen is a folder (which no file replaces);
// the choice is then asked again.
QString folderInTheWayText(const QString& path);

}  // namespace tavo
