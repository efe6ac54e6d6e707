#pragma once
// What Qt's own dialogs remember (the file dialog's last folder, its view and
// sizes) Qt keeps in a settings file of its own, by default in the user's
// configuration folder beside the program's settings, written by Qt itself
// and through whatever link stands at its name. The program points Qt at a
// folder of its own instead: "Qt" in the settings folder, made private
// (0700) and never through a link, so that Qt writes nothing outside the
// program's folders.

#include <QString>

namespace tavo {

// <settings folder>/Qt
QString toolkitStateFolder();

// Points Qt's settings of the user (both formats) at toolkitStateFolder(),
// made when missing. When that folder cannot be had (a link or a file in its
// place, an unwritable settings folder) Qt is pointed at a place where
// nothing can be made, so it keeps nothing; false then, with problem set.
// Called once at start, before any dialog.
bool keepToolkitStateInOwnFolder(QString* problem = nullptr);

}  // namespace tavo
