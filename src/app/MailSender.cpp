/*
 * Takes the first of the incoming and the outgoing user name that, trimmed, is a valid mail
 * address; otherwise returns no address and a message naming the setting to fill.
 */
#include "app/MailSender.h"

#include "app/Settings.h"
#include "platform/net/Smtp.h"

namespace tavo {

MailSender mailSenderOf(const SPrefs& prefs)
{
    for (const QString& login : {prefs.IncomingUsername, prefs.SmtpUsername})
        if (net::isValidMailAddress(login.trimmed())) return {login.trimmed(), {}};
    // The message quotes only the incoming user name, cut to 200 characters, even when the
    // outgoing one was also tried.
    const QString typed = prefs.IncomingUsername.trimmed();
    const QString what = typed.isEmpty()
                             ? QStringLiteral("No sender address is set for outgoing mail.")
                             : QStringLiteral("The sender address \"%1\" is not an e-mail address.").arg(typed.left(200));
    return {{},
            what + QStringLiteral(" Enter your e-mail address in %1; mail to the office and its notices are sent "
                                  "from it.")
                       .arg(kMailSenderSetting)};
}

}  // namespace tavo
