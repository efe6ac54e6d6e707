#pragma once
// Dialogs stay inside the available area of their screen. Without a window
// manager nothing else keeps them there: a dialog that grows once it shows
// (a panel shown, a note wrapped over lines) reaches past the bottom edge and
// hides its buttons.

class QCoreApplication;
class QWidget;

namespace tavo {

// Makes window no larger than the available area of its screen (as far as
// its minimum size allows) and moves it back inside that area; a window
// already inside is left as it is.
void fitToScreen(QWidget* window);

// From now on every dialog of app is fitted when it shows and after each
// change of its size. The application object installs it once.
void fitDialogsToScreen(QCoreApplication* app);

}  // namespace tavo
