/*
 * Keeps one program-wide handler in a function-local static; showHelpTopic calls it only when it
 * is non-empty.
 */
#include "platform/ui/Help.h"

#include <utility>

namespace tavo {

namespace {
HelpHandler& handler()
{
    static HelpHandler h;
    return h;
}
}  // namespace

void setHelpHandler(HelpHandler h) { handler() = std::move(h); }

void showHelpTopic(int contextNumber)
{
    if (const HelpHandler& h = handler()) h(contextNumber);
}

}  // namespace tavo
