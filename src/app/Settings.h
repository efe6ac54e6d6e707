#pragma once
// The settings record and its file, Settings.ini.

#include "platform/grid/LayoutText.h"
#include "platform/ini/IniFile.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace tavo {

struct SPrefs {
    QString Database;
    QString Datastore;
    QString Password;
    QString DefaultLabName;
    int DefaultLabID = 0;
    QString DefaultLabelForm;
    // Empty until the user chooses a paper: the user's locale's is used
    // (documents::labelPaperSize).
    QString DefaultLabelSize;
    QString DefaultCOC;
    int DefaultLocalUnits = 1;
    int LocationPrecision = 6;
    bool DisplayPrompts = true;
    bool OpenLastProject = false;
    QString LastProjectID;
    int TaskInterval = 10;
    bool ShowTasks = true;
    bool ShowTaskSchedule = true;
    int ScheduleStart = 6;
    int ScheduleEnd = 20;
    int ActiveStart = 8;
    int ActiveEnd = 18;
    int NonCompliantColor = 15000831;
    QString CompanyName;
    QString ContactName;
    QString Phone;
    QString Fax;
    QString CountryCode = "1";
    QString Email;
    QString Street1;
    QString Street2;
    QString City;
    QString State;
    QString Country;
    QString PostalCode;
    QString ServiceEmail;
    QString SmtpHost;
    int SmtpPort = 25;
    QString SmtpUsername;
    QString SmtpPassword;
    bool SmtpUseTLS = false;
    QString IncomingHost;
    int IncomingPort = 110;
    QString IncomingUsername;
    QString IncomingPassword;
    bool IncomingUseTLS = false;
    QString FTPServer;
    int FTPPort = 21;
    QString FTPUsername;
    QString FTPPassword;
    QString ProjectViewState;
    QString StationViewState;
    QString SampleViewState;
    QString TaskViewState;
    // The two key words of the remembered-login file, as "XXXXXXXX,XXXXXXXX"
    // (hex). Made at random when an installation is prepared.
    QString AutoLoginKey;
    // Task notifications: the sender address of their e-mails and the SMS
    // gateway (base URL, account key and secret, sender number).
    QString NotificationSender;
    QString SmsGateway;
    QString SmsApiKey;
    QString SmsApiSecret;
    QString SmsSender;
    // Help menu: the technical-support mailbox, and the update check's
    // description file address with the account it is read with.
    QString SupportEmail;
    QString UpdateAddress;
    QString UpdateUsername;
    QString UpdatePassword;
    // The SHA-256 hashes (joined by ",") of installed templates that are
    // earlier shipped versions and that the user chose to keep when offered
    // the new ones: they are not offered again.
    QString KeptTemplates;
    bool ShowToolbarText = false;  // no key in the file
};

// One key of the file: its section, name and the field it fills. The table
// is in file order; a new file gets its sections and keys in this order.
struct PrefKey {
    const char* section;
    const char* key;
    std::variant<QString SPrefs::*, int SPrefs::*, bool SPrefs::*> field;
};
const std::vector<PrefKey>& prefKeys();

// A record with every default. Database and Datastore default to the
// per-user data folders.
SPrefs defaultPrefs();

SPrefs readPrefs(const IniFile& ini);
void writePrefs(IniFile& ini, const SPrefs& prefs);

// Reads Settings.ini from its folder (every default when it is missing).
SPrefs LoadSettingsFile(const QString& path);
// Writes every key to the file at path, creating its folder (0700). Throws
// IniWriteError when the system refuses; prefs in memory are unchanged.
void SaveSettingsFile(const QString& path, const SPrefs& prefs);

// The largest task-timer interval, in minutes: its milliseconds fill an
// unsigned 32-bit count.
inline constexpr int kMaxTaskIntervalMinutes = 71582;

// How the task timer runs an interval of minutes. A timer holds at most
// INT_MAX milliseconds, so a longer interval ticks at an equal part of it
// and polls at every TicksPerPoll-th tick. An interval of 0 or less gives
// no ticks at all (no polls).
struct TaskTimerTicks {
    int TickMs = 0;
    int TicksPerPoll = 0;
    bool runs() const { return TickMs > 0 && TicksPerPoll > 0; }
    bool operator==(const TaskTimerTicks&) const = default;
};
TaskTimerTicks taskTimerTicks(int minutes);

// Counts the task timer's ticks: true at every TicksPerPoll-th one, when the
// poll is due. Start begins the count again, as a timer started anew does.
class TaskTickCount {
public:
    void start(const TaskTimerTicks& ticks)
    {
        m_every = ticks.TicksPerPoll;
        m_seen = 0;
    }
    bool tick()
    {
        if (m_every <= 0) return false;
        if (++m_seen < m_every) return false;
        m_seen = 0;
        return true;
    }

private:
    int m_every = 0;
    int m_seen = 0;
};
// One sentence per stored value that the Preferences cannot show as it is
// (a negative number, an interval the timer cannot hold, an hour outside
// 0 to 24), naming the value that OK will store instead.
QStringList prefsBeyondControls(const SPrefs& prefs);

// Hours are a range within one day: what refuses an end hour before its start
// hour, naming both fields and their hours; empty when the end is at or after
// the start.
QString refusedHoursText(const QString& startField, int start, const QString& endField, int end);

}  // namespace tavo
