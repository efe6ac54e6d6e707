/*
 * Turns task events into e-mail and SMS notifications and records how each send went.
 * RaiseTaskEvent makes one SEvent per notification of the task that matches the event, appends it
 * to Records.Events, and hands it to sendOne; SendNotification passes a single event straight to
 * sendOne. sendOne keeps the event in Current and resolves each recipient of its Personnel text
 * through RecipientItems. It sends by SendEmail or SendSms and notes each result with
 * RecordOutcome, whose first call also sets the event's Result. StoreCurrentInRecords then copies
 * Result and Outcomes back into the record with the same Sequence. A stop asked through Progress
 * turns every later send into a not-started outcome.
 */
#include "data/Notifications.h"

#include "app/MailSender.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <thread>

namespace tavo {

using SAMPLESPACE::SEvent;
using SAMPLESPACE::SOutcome;

namespace {

// Gives nothing for text that does not parse, or that parses to an infinity or NaN, so a due time
// never becomes non-finite.
std::optional<double> readAmount(const QString& text)
{
    const auto v = parseFloat(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Reads a gateway reply and keeps the object that holds the first "status"
// member in document order (a nested object's status written before a later
// "status" of its parent wins). Of that object it keeps each member's first
// value as written: a repeated member does not replace the one before it.
class StatusReader : public nlohmann::json_sax<nlohmann::json> {
public:
    bool found() const { return m_found; }
    std::optional<QString> member(const std::string& key) const
    {
        const auto it = m_members.find(key);
        if (it == m_members.end()) return std::nullopt;
        return it->second;
    }

    // Null, boolean and binary values are noted with empty text, so a status of true or null is
    // present but never equals "0".
    bool null() override { return scalar({}); }
    bool boolean(bool) override { return scalar({}); }
    // Numbers are kept as their text, so a numeric status 0 reads as "0", just like the string
    // "0".
    bool number_integer(number_integer_t v) override { return scalar(QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(QString::number(v)); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(QString::number(v)); }
    bool string(string_t& v) override { return scalar(QString::fromStdString(v)); }
    bool binary(binary_t&) override { return scalar({}); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // Only the first "status" key of the whole reply marks its object, and m_holder keeps that
    // object's depth. Later keys, another "status" among them, only change m_key.
    bool key(string_t& k) override
    {
        m_key = k;
        if (!m_found && k == "status") {
            m_found = true;
            m_holder = m_depth;
        }
        return true;
    }
    // Returning false stops the parse, so sax_parse returns false and the reply counts as invalid
    // JSON.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    // The value is noted under the current key before the depth rises, so in the holder object a
    // key whose value is an object or array is kept with empty text.
    bool open(bool)
    {
        noteMember({});  // a nested value counts as written, with no text
        ++m_depth;
        return true;
    }
    // A close at the holder's depth ends the holder object. m_done then keeps anything written
    // later, its parent's members included, from being noted.
    bool close()
    {
        if (m_found && m_depth == m_holder) m_done = true;
        --m_depth;
        return true;
    }
    bool scalar(const QString& text)
    {
        noteMember(text);
        return true;
    }
    // Takes values only from the status key to the end of its object, and only at the holder's own
    // depth. try_emplace keeps the first value of a repeated key.
    void noteMember(const QString& text)
    {
        if (m_found && !m_done && m_depth == m_holder) m_members.try_emplace(m_key, text);
    }

    // Nesting depth: 0 outside the reply, 1 among the members of the top-level object. m_holder
    // stays -1 until "status" is found.
    int m_depth = 0;
    int m_holder = -1;
    bool m_found = false;
    bool m_done = false;
    std::string m_key;
    std::map<std::string, QString> m_members;
};

// A send that was never started because the user had stopped the sending.
const QString kNotStarted = QStringLiteral("Cancelled: the message was not sent.");

// How long the pause before an SMS goes without asking the progress function.
constexpr std::chrono::milliseconds kPauseSlice{50};

}  // namespace

// The result is a day number, in which an hour is 1/24. For "12hrs 1days before" and date 100:
// hours is 12, t becomes "1days before", days is 1, and the result is 100 − 1 − 0.5 = 98.5.
// Without "before" the amounts are added. A timing with neither word gives the date itself.
std::optional<double> NotificationDueTime(double date, const QString& timing)
{
    QString t = timing;
    double hours = 0, days = 0;
    const qsizetype p = t.indexOf("hrs");
    if (p >= 0) {
        const auto h = readAmount(t.left(p));
        if (!h) return std::nullopt;
        hours = *h;
        t = t.mid(p + 4);  // after "hrs" and the character that follows it
    }
    // "days" is looked for only in what follows "hrs", and "before" likewise.
    const qsizetype q = t.indexOf("days");
    if (q >= 0) {
        const auto d = readAmount(t.left(q));
        if (!d) return std::nullopt;
        days = *d;
    }
    const double hour = 1.0 / 24;
    if (t.contains("before")) return date - days - hours * hour;
    return date + days + hours * hour;
}

// An item reads "First, Last*ID" or "Last*ID": "Ann, Lee*12" gives first name Ann, last name Lee
// and ID 12. An item whose text after "*" is not an integer keeps only its text, with no person.
// An empty text gives one such item.
std::vector<RecipientItem> RecipientItems(const QString& text)
{
    auto parseItem = [](const QString& item) {
        RecipientItem r{item, std::nullopt};
        // The ID follows the last "*": a name may hold one too.
        const qsizetype star = item.lastIndexOf('*');
        if (star < 0) return r;
        const auto id = parseInteger(item.mid(star + 1));
        if (!id) return r;
        SAMPLESPACE::SPersonnel person;
        person.ID = *id;
        const qsizetype comma = item.indexOf(',');
        if (comma >= 0 && comma < star) {
            person.FirstName = item.left(comma);
            person.LastName = item.mid(comma + 2, std::max<qsizetype>(0, star - comma - 2));
        } else {
            person.LastName = item.left(star);
        }
        r.person = person;
        return r;
    };
    // A ";" ends an item only where the item has its "*ID": one in a name
    // ("O'Brien &amp; Co") belongs to the name, which stays whole.
    const auto endsAnItem = [](const QString& item) {
        const qsizetype star = item.lastIndexOf('*');
        if (star < 0) return false;
        const QString id = item.mid(star + 1).trimmed();
        return !id.isEmpty() && !id.contains(' ') && !id.contains(',');
    };
    std::vector<RecipientItem> items;
    qsizetype begin = 0;
    // For "Ann, Lee*12; Bob*7" the ";" at 11 closes "Ann, Lee*12", begin jumps to 13, and the
    // search resumes there; no ";" follows, so "Bob*7" is taken after the loop.
    for (qsizetype i = text.indexOf(';'); i >= 0; i = text.indexOf(';', i + 1)) {
        if (!endsAnItem(text.mid(begin, i - begin))) continue;
        items.push_back(parseItem(text.mid(begin, i - begin)));
        // Items are separated by ";" and one more character, whatever it is
        // (a blank as the program writes them).
        begin = i + 2;
        // A ";" as the very last character leaves begin past the end. The loop stops, and the item
        // taken after it is the empty text.
        if (begin > text.size()) break;
        i = begin - 1;
    }
    items.push_back(parseItem(text.mid(std::min(begin, text.size()))));
    return items;
}

// The recipients are cleared first, so afterwards the task holds only the items that parsed. A bad
// item makes the result false without stopping the others, and each bad item's text is appended to
// badItems when one is given.
bool ParseRecipients(SAMPLESPACE::TTaskData& task, const QString& text, QStringList* badItems)
{
    task.Recipients.clear();
    bool ok = true;
    for (const RecipientItem& item : RecipientItems(text)) {
        if (item.person) {
            task.Recipients.push_back(*item.person);
        } else {
            ok = false;
            if (badItems) badItems->append(item.text);
        }
    }
    return ok;
}

QString NotificationSubject(const QString& event) { return "TAVO Message " + event; }

QString NotificationBody(const SEvent& e, const QString& taskDescription)
{
    return "Message automatically generated by Ostrelo." + QString("\r\r Project ID: ") + e.ProjectID +
           "\r Task: " + taskDescription + "\r Status: " + e.Event + "\r " + e.Details +
           "\r\r\rThis message contains confidential information intended for a specific individual and "
           "purpose. If you are not the intended recipient, you should delete this message and are hereby "
           "notified that any disclosure, copying, or distribution of this message, or the taking of any "
           "action based on it, is strictly prohibited.";
}

// The message is the project ID and event, with the short text following the event directly.
QString SmsMessage(const SEvent& e)
{
    QString raw = "TAVO Message" + QString("\nPrj ID: ") + e.ProjectID + "\nStatus: " + e.Event + e.ShortText;
    // The raisers put a line feed or a blank after each CR: the pair is one
    // line break.
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A CR and the character after it become one line feed: "Done\r Late" gives "Done\nLate".
        if (raw[i] == '\r') {
            out += '\n';
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Joins the country code and the cell number and drops dashes and blanks. It accepts only digits
// after an optional leading "+", at most 32 characters, with at least one digit: "+1" and
// "555-0100" give "+15550100", while "+" alone gives nothing.
std::optional<QString> SmsPhone(const SPersonnel& person)
{
    QString phone = person.CountryCode + person.CellNumber;
    phone.remove('-');
    phone.remove(' ');
    const qsizetype start = phone.startsWith('+') ? 1 : 0;
    if (phone.size() <= start || phone.size() > 32) return std::nullopt;
    for (qsizetype i = start; i < phone.size(); ++i)
        if (phone[i] < '0' || phone[i] > '9') return std::nullopt;
    return phone;
}

QByteArray SmsRequestUrl(const QString& gatewayBase, const QString& apiKey, const QString& apiSecret,
                         const QString& sender, const QString& phone, const QString& message)
{
    // Blanks and trailing slashes are removed, so a base ending in "//" still gives exactly one
    // "/" before "sms/json".
    QString base = gatewayBase.trimmed();
    while (base.endsWith('/')) base.chop(1);
    return base.toUtf8() + "/sms/json?" +
           net::encodeQuery({{"api_key", apiKey},
                             {"api_secret", apiSecret},
                             {"from", sender},
                             {"to", phone},
                             {"text", message}});
}

// Only status "0" is success. For any other status, a non-empty error-text becomes the Result
// itself rather than one of the fixed result texts; without one, the Result is kCanNotSend.
SmsOutcome SmsOutcomeFromReply(const QByteArray& reply)
{
    StatusReader reader;
    if (!nlohmann::json::sax_parse(reply.begin(), reply.end(), &reader))
        return {kCanNotSend, QStringLiteral("The SMS gateway's reply is not valid JSON.")};
    if (!reader.found()) return {kCanNotSend, QStringLiteral("The SMS gateway's reply has no status.")};
    const QString status = reader.member("status").value_or(QString());
    if (status == "0") return {kSmsSent, {}};
    const QString text = reader.member("error-text").value_or(QString());
    // The gateway's own reason is what the user is told.
    if (!text.isEmpty()) return {text, QStringLiteral("The SMS gateway refused it: %1 (status %2).").arg(text, status)};
    return {kCanNotSend, QStringLiteral("The SMS gateway answered status %1.").arg(status)};
}

// Now gives the day number a send is stamped with, and Sleep does the waiting in pause. They start
// as the real clock and a blocking thread sleep.
TaskNotifier::TaskNotifier(const SPrefs& prefs)
    : Now(&nowDayNumber), Sleep([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }),
      m_prefs(prefs)
{
}

// Resets the stop flag, so a cancel from an earlier call does not carry over. Each record gets one
// past the last record's Sequence (1 for an empty list). It is appended before sendOne, so that
// StoreCurrentInRecords can find it by that Sequence.
void TaskNotifier::RaiseTaskEvent(const SAMPLESPACE::TTaskData& task, double date, const QString& event,
                                  const QString& shortText, const QString& details,
                                  const std::vector<SPersonnel>& personnel)
{
    m_stopped = false;
    for (const SAMPLESPACE::STaskNotification& n : task.Notifications) {
        if (n.Event != event) continue;
        SEvent e;
        e.ProjectID = task.ProjectID;
        e.ScheduleID = task.ScheduleID;
        e.TaskName = task.TaskName;
        e.Sequence = Records.Events.empty() ? 1 : Records.Events.back().Sequence + 1;
        e.Event = event;
        e.EventDate = date;
        const auto due = NotificationDueTime(date, n.Timing);
        e.DueTime = due.value_or(date);
        e.Type = n.Type;
        e.Personnel = n.Personnel;
        e.ShortText = shortText;
        e.Details = details;
        if (!due) {
            // A notification whose timing does not read is not sent; the
            // others of the event still are.
            e.Result = kCanNotSend;
            e.Outcomes.push_back(
                {0, {}, kCanNotSend, QStringLiteral("The timing \"%1\" is not valid.").arg(n.Timing)});
            Records.Events.push_back(e);
            continue;
        }
        Records.Events.push_back(e);
        sendOne(e, task.Description, personnel);
    }
}

// Appends no record: the outcome reaches Records only if one with the event's Sequence is already
// there.
void TaskNotifier::SendNotification(SEvent event, const QString& taskDescription,
                                    const std::vector<SPersonnel>& personnel)
{
    m_stopped = false;
    sendOne(std::move(event), taskDescription, personnel);
}

// Asks Progress(0, 0) only while not stopped. A false answer, or a cancelled send, stops every
// send until the next RaiseTaskEvent or SendNotification.
bool TaskNotifier::mayStart()
{
    if (!m_stopped && Progress && !Progress(0, 0)) m_stopped = true;
    return !m_stopped;
}

// Without Progress it sleeps the whole length and cannot be cancelled. Otherwise a 1000 ms pause
// is 20 slices of 50 ms, each preceded by a check, with one more check at the end. A pause of 0
// only checks.
bool TaskNotifier::pause(std::chrono::milliseconds length)
{
    if (!Progress) {
        Sleep(length);
        return true;
    }
    // In short slices, so that the window stays painted and Cancel ends the
    // pause at once.
    for (std::chrono::milliseconds left = length; left.count() > 0; left -= kPauseSlice) {
        if (!mayStart()) return false;
        Sleep(std::min(left, kPauseSlice));
    }
    return mayStart();
}

// Clearing Result and setting ResultPending lets the first RecordOutcome decide the event's
// Result; outcomes pushed directly never do. A Type other than "Email" or "SMS" sends nothing and
// leaves Result empty.
void TaskNotifier::sendOne(SEvent event, const QString& taskDescription, const std::vector<SPersonnel>& personnel)
{
    Current = std::move(event);
    Current.Result.clear();
    Current.Outcomes.clear();
    ResultPending = true;
    try {
        // The event date becomes the moment of sending, replacing the date the event was raised
        // with.
        Current.EventDate = Now();
        const bool byEmail = Current.Type == "Email";
        const bool bySms = Current.Type == "SMS";
        if (byEmail || bySms) {
            const QString subject = NotificationSubject(Current.Event);
            const QString body = NotificationBody(Current, taskDescription);
            for (const RecipientItem& item : RecipientItems(Current.Personnel)) {
                if (!item.person) {
                    RecordOutcome({0, {}, kCanNotSend,
                                   QStringLiteral("The recipient \"%1\" is not valid.").arg(item.text)});
                    continue;
                }
                const int id = item.person->ID;
                const auto person = std::find_if(personnel.begin(), personnel.end(),
                                                 [id](const SPersonnel& p) { return p.PersonnelID == id; });
                if (person == personnel.end()) {
                    // Skipped: listed for the user, but the event's Result is
                    // the first recipient actually tried.
                    Current.Outcomes.push_back({id, {}, kCanNotSend,
                                                QStringLiteral("PersonnelID %1 is not in the personnel list.").arg(id)});
                    continue;
                }
                // Nothing more starts once the user has stopped the sending.
                if (!mayStart()) {
                    // The recorded address is the e-mail or the cleaned number, empty when the
                    // number does not read.
                    RecordOutcome({id, byEmail ? person->Email : SmsPhone(*person).value_or(QString()), kCanNotSend,
                                   kNotStarted});
                    continue;
                }
                if (byEmail) {
                    const net::SendResult sent = SendEmail(person->Email, subject, body);
                    // A send cancelled midway makes mayStart false for every recipient after it.
                    if (sent.cancelled) m_stopped = true;
                    RecordOutcome({id, person->Email, sent ? kEmailSent : kCanNotSend, sent.error});
                } else {
                    const SmsOutcome sms = SendSms(*person);
                    if (sms.cancelled) m_stopped = true;
                    // Phone was set by SendSms just before, empty when the number did not read.
                    RecordOutcome({id, Phone, sms.result, sms.error});
                }
            }
        }
    } catch (const std::exception& e) {
        RecordOutcome({0, {}, kCanNotSend, QString::fromUtf8(e.what())});
    }
    StoreCurrentInRecords();
}

// Builds the account from the preferences and from the notifier's timeouts. With no sender address
// it returns a failure before any connection is made.
net::SendResult TaskNotifier::SendEmail(const QString& to, const QString& subject, const QString& body)
{
    net::SmtpAccount account;
    account.host = m_prefs.SmtpHost;
    account.port = m_prefs.SmtpPort;
    account.username = m_prefs.SmtpUsername;
    account.password = m_prefs.SmtpPassword;
    account.useTLS = m_prefs.SmtpUseTLS;
    account.connectTimeoutMs = SmtpConnectTimeoutMs;
    account.transferTimeoutMs = SmtpTransferTimeoutMs;
    net::MailMessage message;
    message.from = NotificationSenderAddress(m_prefs);
    message.to = {to};
    message.subject = subject;
    message.body = body;
    // One plain part: the text is plain, and an empty HTML alternative would
    // show readers that prefer it an empty mail.
    if (message.from.isEmpty())
        return {false, QStringLiteral("No sender address is set for notification e-mails.")};
    return net::sendMail(account, message, Progress);
}

// Empty when no datastore is set, which in SendSms also turns off keeping the reply.
QString TaskNotifier::SmsReplyPath() const
{
    if (m_prefs.Datastore.isEmpty()) return {};
    return joinPath(m_prefs.Datastore, "Other/sms_result.txt");
}

// The number and the gateway are checked before the pause, so a refusal costs no wait. Phone is
// set first, so the caller records the number even when it is refused.
SmsOutcome TaskNotifier::SendSms(const SPersonnel& person)
{
    const QString message = SmsMessage(Current);
    const auto phone = SmsPhone(person);
    Phone = phone.value_or(QString());
    if (!phone)
        return {kWrongCellNumber,
                QStringLiteral("\"%1%2\" is not a cell number.").arg(person.CountryCode, person.CellNumber)};
    if (!net::isSecureOrLocalUrl(m_prefs.SmsGateway))
        return {kCanNotSend, QStringLiteral("The SMS gateway is not set up (an https address is needed).")};

    // The gateway takes one message a second.
    if (!pause(SmsPause)) return {kCanNotSend, kNotStarted, true};

    // The gateway's last answer is kept in the program's Other folder, never
    // through a link in the place of the folder or of the file.
    const QString replyPath = SmsReplyPath();
    // With no datastore the folder is left default-constructed, and the write below is skipped by
    // its test.
    const KeptFolder other =
        replyPath.isEmpty() ? KeptFolder() : KeptFolder::at(m_prefs.Datastore, true).sub("Other", true);
    const QString replyName = QFileInfo(replyPath).fileName();
    // The previous reply is removed before the request, so an earlier send's file does not stand
    // for this one.
    if (const auto old = other.entry(replyName)) other.remove(*old);

    const QByteArray url = SmsRequestUrl(m_prefs.SmsGateway, m_prefs.SmsApiKey, m_prefs.SmsApiSecret,
                                         m_prefs.SmsSender, *phone, message);
    net::HttpOptions options = SmsHttpOptions;
    options.serverRole = "SMS gateway";
    options.progress = Progress;
    const net::HttpReply reply = net::httpGet(url, options);
    if (!reply.transferred())
        return {kCanNotSend, reply.error, reply.failure == net::HttpReply::Failure::Cancelled};
    // HTTP 404 is taken as a wrong number, not as a gateway failure.
    if (reply.status == 404) return {kWrongCellNumber, QStringLiteral("The SMS gateway answered HTTP 404.")};
    if (reply.status < 200 || reply.status > 299)
        return {kCanNotSend, QStringLiteral("The SMS gateway answered HTTP %1.").arg(reply.status)};

    // Only a 2xx reply is kept on disk; it is written before it is read for its status.
    if (other) other.write(replyName, reply.body, nullptr);
    return SmsOutcomeFromReply(reply.body);
}

// Only the first outcome after sendOne's reset sets Result, so a later success does not replace an
// earlier failure, nor the other way round.
void TaskNotifier::RecordOutcome(SOutcome outcome)
{
    if (ResultPending) {
        Current.Result = outcome.Result;
        ResultPending = false;
    }
    Current.Outcomes.push_back(std::move(outcome));
}

// Searches from the newest record, so of two with the same Sequence the later one is updated. With
// none, the outcome stays only in Current.
void TaskNotifier::StoreCurrentInRecords()
{
    for (auto it = Records.Events.rbegin(); it != Records.Events.rend(); ++it) {
        if (it->Sequence == Current.Sequence) {
            it->Result = Current.Result;
            it->Outcomes = Current.Outcomes;
            return;
        }
    }
}

// A set NotificationSender is used trimmed. Otherwise the program's mail sender address is used,
// which can be empty.
QString NotificationSenderAddress(const SPrefs& prefs)
{
    if (!prefs.NotificationSender.trimmed().isEmpty()) return prefs.NotificationSender.trimmed();
    // The address every other mail of the program goes from.
    return mailSenderOf(prefs).address;
}

// Empty when a sender is set: the note only explains the fallback, or that there is none.
QString NotificationSenderNote(const SPrefs& prefs)
{
    if (!prefs.NotificationSender.trimmed().isEmpty()) return {};
    const QString from = NotificationSenderAddress(prefs);
    if (from.isEmpty())
        return QStringLiteral("No sender is set, and the mail account's user names are no e-mail addresses: task "
                              "notifications by e-mail cannot be sent.");
    return QStringLiteral("Empty: notifications are sent from %1, the mail account's address.").arg(from);
}

// One line per outcome that is neither kEmailSent nor kSmsSent, so a gateway's own error-text
// counts as a failure. The recipient is named by address, else by PersonnelID, else as
// "recipient", and the line gives the error or, without one, the result.
QStringList NotificationFailures(const std::vector<SEvent>& events)
{
    QStringList lines;
    for (const SEvent& e : events)
        for (const SOutcome& o : e.Outcomes) {
            if (o.Result == kEmailSent || o.Result == kSmsSent) continue;
            const QString who = !o.Address.isEmpty()
                                    ? o.Address
                                    : (o.PersonnelID != 0 ? QStringLiteral("PersonnelID %1").arg(o.PersonnelID)
                                                          : QStringLiteral("recipient"));
            lines << QStringLiteral("%1 (%2, %3): %4").arg(e.Event, e.Type, who, o.Error.isEmpty() ? o.Result : o.Error);
        }
    return lines;
}

// Empty when nothing failed, so a caller can show the text only when it is not empty.
QString NotificationFailuresText(const QStringList& failures)
{
    if (failures.isEmpty()) return {};
    return "The record was saved, but these notifications could not be sent:\n\n" + failures.join('\n');
}

}  // namespace tavo
