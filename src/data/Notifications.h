#pragma once
// Task events and their notifications: a raised event is recorded once per
// matching notification of the task and sent at once to its recipients by
// e-mail or SMS. Outcomes stay in memory; the user is told nothing.

#include "app/Settings.h"
#include "data/StationTaskRecords.h"
#include "lists/SPersonnel.h"
#include "platform/net/Http.h"
#include "platform/net/Smtp.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace SAMPLESPACE {

// What became of one recipient of a notification.
struct SOutcome {
    int PersonnelID = 0;  // 0 when the recipient text itself was bad
    QString Address;      // the e-mail address or phone number used
    QString Result;       // one of the outcome texts below, or the gateway's error text
    QString Error;        // the reason behind a failure
    bool operator==(const SOutcome&) const = default;
};

// One notification raised by a task event.
struct SEvent {
    QString ProjectID;
    std::int64_t ScheduleID = 0;
    QString TaskName;
    int Sequence = 0;
    QString Event;
    double EventDate = 0;  // the raiser's date; while sending, the time of sending
    double DueTime = 0;    // EventDate moved by the notification's Timing
    QString Type;          // "Email" or "SMS"
    QString Personnel;     // the notification's recipients text
    QString ShortText;
    QString Details;
    QString Result;                 // the first outcome of the sending
    std::vector<SOutcome> Outcomes;  // every recipient's outcome, in order
    bool operator==(const SEvent&) const = default;
};

// The events raised during this run of the program; it only grows.
struct TSchedule {
    std::vector<SEvent> Events;
};

}  // namespace SAMPLESPACE

namespace tavo {

inline const QString kEmailSent = QStringLiteral("Email sent");
inline const QString kSmsSent = QStringLiteral("SMS sent");
inline const QString kCanNotSend = QStringLiteral("Can not send");
inline const QString kWrongCellNumber = QStringLiteral("Wrong Cell Number");

// The due time of a notification: date moved by a Timing text such as
// "2 hrs before", "1.5 days", "3 hrs 2 days before" (hours first). An empty
// text gives the date itself; nullopt when a number does not read.
std::optional<double> NotificationDueTime(double date, const QString& timing);

// One item of a recipients text "First, Last*ID".
struct RecipientItem {
    QString text;  // the item as written
    std::optional<SAMPLESPACE::SPersonnel> person;  // nullopt when its ID does not read
};
// The items of "F1, L1*12; F2, L2*7", in order. A ";" separates two items
// only after an item's "*" and ID (valid or not), so a name that holds ";"
// or "*" stays whole; the ID is the text after the item's last "*". The text
// after the last separator is always an item, so an empty text gives one
// bad item.
std::vector<RecipientItem> RecipientItems(const QString& text);

// Fills task.Recipients from a recipients text (emptied first). Items whose
// ID does not read are left out and their texts added to badItems; returns
// false when there was any.
bool ParseRecipients(SAMPLESPACE::TTaskData& task, const QString& text, QStringList* badItems = nullptr);

// "TAVO Message " + event.
QString NotificationSubject(const QString& event);
// The notification e-mail's body, lines ended by CR.
QString NotificationBody(const SAMPLESPACE::SEvent& event, const QString& taskDescription);
// The SMS text, its lines separated by line feeds.
QString SmsMessage(const SAMPLESPACE::SEvent& event);
// CountryCode + CellNumber without dashes and blanks; nullopt unless it is
// digits with an optional leading "+".
std::optional<QString> SmsPhone(const SPersonnel& person);
// base + "/sms/json?api_key=..&api_secret=..&from=..&to=..&text=..", every
// value percent-encoded.
QByteArray SmsRequestUrl(const QString& gatewayBase, const QString& apiKey, const QString& apiSecret,
                         const QString& sender, const QString& phone, const QString& message);

struct SmsOutcome {
    QString result;
    QString error;
    bool cancelled = false;  // stopped through the progress function: not sent
};
// The outcome told by the gateway's JSON reply: the first "status" member,
// "0" meaning sent, else the "error-text" beside it.
SmsOutcome SmsOutcomeFromReply(const QByteArray& reply);

// Sends the notifications of task events and keeps their records.
class TaskNotifier {
public:
    explicit TaskNotifier(const SPrefs& prefs);

    SAMPLESPACE::TSchedule Records;
    SAMPLESPACE::SEvent Current;
    QString Phone;  // the cleaned number of the SMS being sent
    bool ResultPending = false;

    // The clock (day numbers) and the pause before each SMS; tests replace them.
    std::function<double()> Now;
    std::function<void(std::chrono::milliseconds)> Sleep;
    std::chrono::milliseconds SmsPause{1000};
    net::HttpOptions SmsHttpOptions;
    long SmtpConnectTimeoutMs = 15000;
    long SmtpTransferTimeoutMs = 120000;
    // Follows (and can stop) each e-mail and SMS while it is sent; the
    // editor that raised the events sets it for as long as it waits. It is
    // asked before each send starts (so a window it shows is up before the
    // first one) and all through the pause before an SMS. A send stopped
    // through it is an outcome that could not be sent, and once it has said
    // stop no further send of the event starts.
    net::TransferProgress Progress;

    // Records one event per notification of task whose Event equals event and
    // sends each at once. Never throws: every failure becomes an outcome.
    void RaiseTaskEvent(const SAMPLESPACE::TTaskData& task, double date, const QString& event,
                        const QString& shortText, const QString& details,
                        const std::vector<SPersonnel>& personnel);

    // Sends one notification to all its recipients; the outcomes go into
    // Current and into the recorded event of the same Sequence.
    void SendNotification(SAMPLESPACE::SEvent event, const QString& taskDescription,
                          const std::vector<SPersonnel>& personnel);

    // One message over SMTP with the mail settings, from the notification
    // sender address.
    net::SendResult SendEmail(const QString& to, const QString& subject, const QString& body);

    // One SMS through the gateway; its reply is kept in
    // <Datastore>/Other/sms_result.txt.
    SmsOutcome SendSms(const SPersonnel& person);

    // Where the gateway's last reply is kept ("" without a data store).
    QString SmsReplyPath() const;

private:
    void sendOne(SAMPLESPACE::SEvent event, const QString& taskDescription,
                 const std::vector<SPersonnel>& personnel);
    // Whether the next send may start: false once Progress said stop.
    bool mayStart();
    // The pause before an SMS, spent asking Progress; false when it said stop.
    bool pause(std::chrono::milliseconds length);
    void RecordOutcome(SAMPLESPACE::SOutcome outcome);
    void StoreCurrentInRecords();

    const SPrefs& m_prefs;
    bool m_stopped = false;  // Progress said stop during this event
};

// The From address of notification e-mails: the notification sender of the
// settings, else the mail account's own address; empty when neither is set.
QString NotificationSenderAddress(const SPrefs& prefs);
// What the Preferences say under the sender: where notifications will come
// from when the sender is empty, or that none can be sent; empty when a
// sender is set.
QString NotificationSenderNote(const SPrefs& prefs);

// One line per notification outcome of the events that could not be sent:
// event, type, recipient and why.
QStringList NotificationFailures(const std::vector<SAMPLESPACE::SEvent>& events);
// What a save that raised the events tells its user afterwards; empty when
// every notification went out.
QString NotificationFailuresText(const QStringList& failures);

}  // namespace tavo
