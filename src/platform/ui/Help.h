#pragma once
// Help topics by context number. The program installs the handler that shows
// its help pages; until then (and in tests) a request does nothing.

#include <functional>
#include <utility>

namespace tavo {

using HelpHandler = std::function<void(int contextNumber)>;

inline HelpHandler& helpHandlerSlot()
{
    static HelpHandler handler;
    return handler;
}

// Installs the handler; an empty one restores doing nothing.
inline void setHelpHandler(HelpHandler handler) { helpHandlerSlot() = std::move(handler); }

// Shows the topic with this context number.
inline void showHelpTopic(int contextNumber)
{
    if (const HelpHandler& h = helpHandlerSlot()) h(contextNumber);
}

}  // namespace tavo
