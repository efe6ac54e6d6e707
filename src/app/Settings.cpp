/*
 * Maps each preference to an INI section and key through one table of member pointers, which both
 * reading and writing walk. A new preference therefore needs only a table row. Also splits the
 * task interval into timer ticks that fit an int, and words the notes for hour and interval values
 * out of the dialog's ranges.
 */
#include "app/Settings.h"

#include "platform/fs/Paths.h"
#include "platform/text/Numbers.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <QStringList>

namespace tavo {

const std::vector<PrefKey>& prefKeys()
{
    // Built once and shared. A key may repeat across sections ("Password" under Directories and
    // Internet), so each setting is found by section and key together. The member's type decides
    // which IniFile call reads and writes it.
    static const std::vector<PrefKey> keys = {
        {"Directories", "Database", &SPrefs::Database},
        {"Directories", "Datastore", &SPrefs::Datastore},
        {"Directories", "Password", &SPrefs::Password},
        {"Defaults", "DefaultLabName", &SPrefs::DefaultLabName},
        {"Defaults", "DefaultLabID", &SPrefs::DefaultLabID},
        {"Defaults", "DefaultLabelForm", &SPrefs::DefaultLabelForm},
        {"Defaults", "DefaultLabelSize", &SPrefs::DefaultLabelSize},
        {"Defaults", "DefaultCOC", &SPrefs::DefaultCOC},
        {"Defaults", "DefaultLocalUnits", &SPrefs::DefaultLocalUnits},
        {"Defaults", "LocationPrecision", &SPrefs::LocationPrecision},
        {"Defaults", "DisplayPrompts", &SPrefs::DisplayPrompts},
        {"Defaults", "OpenLastProject", &SPrefs::OpenLastProject},
        {"Defaults", "LastProjectID", &SPrefs::LastProjectID},
        {"Tasks", "TaskInterval", &SPrefs::TaskInterval},
        {"Tasks", "ShowTaskSchedule", &SPrefs::ShowTaskSchedule},
        {"Tasks", "ShowTasks", &SPrefs::ShowTasks},
        {"Tasks", "ScheduleStart", &SPrefs::ScheduleStart},
        {"Tasks", "ScheduleEnd", &SPrefs::ScheduleEnd},
        {"Tasks", "ActiveStart", &SPrefs::ActiveStart},
        {"Tasks", "ActiveEnd", &SPrefs::ActiveEnd},
        {"Tasks", "NonCompliantColor", &SPrefs::NonCompliantColor},
        {"Internet", "ServiceEmail", &SPrefs::ServiceEmail},
        {"Internet", "Host", &SPrefs::SmtpHost},
        {"Internet", "Port", &SPrefs::SmtpPort},
        {"Internet", "Username", &SPrefs::SmtpUsername},
        {"Internet", "Password", &SPrefs::SmtpPassword},
        {"Internet", "UseTLS", &SPrefs::SmtpUseTLS},
        {"Internet", "IncomingHost", &SPrefs::IncomingHost},
        {"Internet", "IncomingPort", &SPrefs::IncomingPort},
        {"Internet", "IncomingUsername", &SPrefs::IncomingUsername},
        {"Internet", "IncomingPassword", &SPrefs::IncomingPassword},
        {"Internet", "IncomingUseTLS", &SPrefs::IncomingUseTLS},
        {"Internet", "FTPServer", &SPrefs::FTPServer},
        {"Internet", "FTPPort", &SPrefs::FTPPort},
        {"Internet", "FTPUsername", &SPrefs::FTPUsername},
        {"Internet", "FTPPassword", &SPrefs::FTPPassword},
        {"Company", "CompanyName", &SPrefs::CompanyName},
        {"Company", "ContactName", &SPrefs::ContactName},
        {"Company", "Phone", &SPrefs::Phone},
        {"Company", "Fax", &SPrefs::Fax},
        {"Company", "CountryCode", &SPrefs::CountryCode},
        {"Company", "Email", &SPrefs::Email},
        {"Company", "Street1", &SPrefs::Street1},
        {"Company", "Street2", &SPrefs::Street2},
        {"Company", "City", &SPrefs::City},
        {"Company", "State", &SPrefs::State},
        {"Company", "Country", &SPrefs::Country},
        {"Company", "PostalCode", &SPrefs::PostalCode},
        {"Other", "ProjectViewState", &SPrefs::ProjectViewState},
        {"Other", "SampleViewState", &SPrefs::SampleViewState},
        {"Other", "StationViewState", &SPrefs::StationViewState},
        {"Other", "TaskViewState", &SPrefs::TaskViewState},
        {"Security", "AutoLoginKey", &SPrefs::AutoLoginKey},
        {"Notifications", "EmailSender", &SPrefs::NotificationSender},
        {"Notifications", "SmsGateway", &SPrefs::SmsGateway},
        {"Notifications", "SmsApiKey", &SPrefs::SmsApiKey},
        {"Notifications", "SmsApiSecret", &SPrefs::SmsApiSecret},
        {"Notifications", "SmsSender", &SPrefs::SmsSender},
        {"Support", "SupportEmail", &SPrefs::SupportEmail},
        {"Support", "UpdateAddress", &SPrefs::UpdateAddress},
        {"Support", "UpdateUsername", &SPrefs::UpdateUsername},
        {"Support", "UpdatePassword", &SPrefs::UpdatePassword},
        {"Templates", "KeptTemplates", &SPrefs::KeptTemplates},
    };
    return keys;
}

SPrefs defaultPrefs()
{
    SPrefs p;
    // Only the two folders get computed defaults; every other field keeps SPrefs's own initial
    // value.
    p.Database = defaultDatabaseFolder();
    p.Datastore = defaultDatastoreFolder();
    return p;
}

SPrefs readPrefs(const IniFile& ini)
{
    // A key missing from the file takes the default's value, so a file without Database still gets
    // the default folder.
    const SPrefs def = defaultPrefs();
    SPrefs p = def;
    for (const PrefKey& k : prefKeys()) {
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(p.*m)>;
                // QString and int members have their own readers; every other member type is read
                // as bool.
                if constexpr (std::is_same_v<T, QString>) p.*m = ini.readString(k.section, k.key, def.*m);
                else if constexpr (std::is_same_v<T, int>) p.*m = ini.readInteger(k.section, k.key, def.*m);
                else p.*m = ini.readBool(k.section, k.key, def.*m);
            },
            k.field);
    }
    return p;
}

void writePrefs(IniFile& ini, const SPrefs& p)
{
    for (const PrefKey& k : prefKeys()) {
        std::visit(
            [&](auto m) {
                using T = std::remove_cvref_t<decltype(p.*m)>;
                if constexpr (std::is_same_v<T, QString>) ini.writeString(k.section, k.key, p.*m);
                else if constexpr (std::is_same_v<T, int>) ini.writeInteger(k.section, k.key, p.*m);
                else ini.writeBool(k.section, k.key, p.*m);
            },
            k.field);
    }
}

SPrefs LoadSettingsFile(const QString& path) { return readPrefs(IniFile(path)); }

void SaveSettingsFile(const QString& path, const SPrefs& prefs)
{
    // The folder is made first, so saving to a place that does not exist yet can still write the
    // file.
    ensurePrivateFolder(QFileInfo(path).absolutePath());
    IniFile ini(path);
    writePrefs(ini, prefs);
    ini.save();
}

TaskTimerTicks taskTimerTicks(int minutes)
{
    // Zero or negative minutes give a value-initialized result.
    if (minutes <= 0) return {};
    // Computed in 64 bits: 60000 minutes is 3,600,000,000 ms, more than an int holds.
    const qint64 ms = qint64(minutes) * 60000;
    const qint64 most = std::numeric_limits<int>::max();
    // Ceiling division by the int maximum gives the ticks. For 60000 minutes this is 2 ticks of
    // (3,600,000,000 + 1) / 2 = 1,800,000,000 ms. For 10 minutes it is 1 tick of 600,000 ms.
    const qint64 ticks = (ms + most - 1) / most;
    // Equal ticks; what a division leaves (never for the minutes a setting
    // may hold, whose milliseconds are even) is rounded up, a few ms at most.
    return {int((ms + ticks - 1) / ticks), int(ticks)};
}

QStringList prefsBeyondControls(const SPrefs& p)
{
    QStringList notes;
    const auto check = [&notes](const QString& what, int value, int max, const QString& unit) {
        // A value is clamped to the dialog's range, so a ScheduleStart of 30 is noted and becomes
        // 24, and -1 becomes 0. A value already in range adds no note.
        const int used = std::clamp(value, 0, max);
        if (used != value)
            notes << QString("%1 is %2 %4 in the settings file, beyond what can be set here (0 to %3); %5 %4 will be "
                             "stored when you press OK.")
                         .arg(what)
                         .arg(value)
                         .arg(max)
                         .arg(unit)
                         .arg(used);
    };
    // The interval's upper bound is kMaxTaskIntervalMinutes; each hour setting that follows is
    // bounded by 24.
    check("The task timer interval", p.TaskInterval, kMaxTaskIntervalMinutes, "minutes");
    check("The schedule start", p.ScheduleStart, 24, "hours");
    check("The schedule end", p.ScheduleEnd, 24, "hours");
    check("The active start", p.ActiveStart, 24, "hours");
    check("The active end", p.ActiveEnd, 24, "hours");
    return notes;
}

QString refusedHoursText(const QString& startField, int start, const QString& endField, int end)
{
    // An end equal to the start is accepted; only an end before the start, such as start 17 and
    // end 8, gives a message. An empty string means accepted.
    if (end >= start) return {};
    // The hours are shown as numbers formatted for the system locale.
    const QLocale locale;
    return QString("\"%1\" (%2) is before \"%3\" (%4): the hours run from the start to the end within one day. "
                   "Enter an end at or after the start, or an earlier start.")
        .arg(endField, locale.toString(end), startField, locale.toString(start));
}

}  // namespace tavo
