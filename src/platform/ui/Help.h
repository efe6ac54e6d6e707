#pragma once
// Help topics by context number. The program installs the help window as the
// handler at start-up; until then (and in tests) a request shows nothing.

#include <functional>

namespace tavo {

using HelpHandler = std::function<void(int contextNumber)>;
// Installs the handler; an empty one restores doing nothing.
void setHelpHandler(HelpHandler);
// Shows the topic with this context number.
void showHelpTopic(int contextNumber);

}  // namespace tavo
