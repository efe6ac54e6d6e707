#pragma once
// The sender address of every mail the program sends: the exchange mail and
// its notices to the office, the task notifications (unless they have a
// sender of their own) and the Preferences' test message.

#include <QString>

namespace tavo {

struct SPrefs;

// Where the user enters the address the mail goes from.
inline constexpr const char* kMailSenderSetting = "Preferences > Internet > Incoming Email Settings > Username";

struct MailSender {
    QString address;  // empty when no address can be used
    QString problem;  // when address is empty: what is wrong and which setting to fill
    bool ok() const { return !address.isEmpty(); }
};

// The incoming account's user name (the mailbox the office answers to) when
// it is an e-mail address, else the outgoing account's user name when that is
// one; blanks around either are dropped.
MailSender mailSenderOf(const SPrefs& prefs);

}  // namespace tavo
