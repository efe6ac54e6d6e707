#pragma once
// A save that may raise task events sends their notifications at once. While
// one is sent, a window with Cancel shows (only then: a save that sends
// nothing shows none) and the editor keeps painting; Cancel stops the send,
// and what was not sent is told as such afterwards.

#include "data/Notifications.h"
#include "data/Schedule.h"
#include "platform/gui/TransferWindow.h"

#include <utility>

namespace tavo {

template <class Work>
auto withNotificationWindow(QWidget* parent, Schedule* schedule, Work&& work)
{
    LazyTransferWindow wait(parent, "Sending Notifications", "The task's notifications are being sent.");
    TaskNotifier* notifier = schedule ? schedule->Notifier() : nullptr;
    struct Hook {
        TaskNotifier* notifier;
        ~Hook()
        {
            if (notifier) notifier->Progress = {};
        }
    } hook{notifier};
    if (notifier) notifier->Progress = wait.progress();
    return std::forward<Work>(work)();
}

}  // namespace tavo
