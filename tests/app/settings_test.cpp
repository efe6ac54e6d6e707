/*
 * Tests of the settings file and the helpers around it: defaults when no file exists, reading
 * values by the profile rules, writing every key in order and reading it back, keeping a value
 * with line breaks to one key, notes for values the Preferences controls cannot show, splitting
 * the task timer interval into ticks, layout text, error box text, version text, and how
 * AppContext tells a missing database or unreadable project headers. Most tests run inside a
 * test::TempHome and check the messages a test::RecordingPrompt collects instead of showing.
 */
#include "app/AppContext.h"
#include "app/Settings.h"
#include "app/VeskMessage.h"
#include "app/Version.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tavo;

TEST(Settings, MissingFileGivesEveryDefault)
{
    test::TempHome home;
    const SPrefs p = LoadSettingsFile(settingsFilePath());
    EXPECT_EQ(p.Database, defaultDatabaseFolder());
    EXPECT_EQ(p.Datastore, defaultDatastoreFolder());
    EXPECT_EQ(p.DefaultLabelSize, "");  // none chosen: the locale's paper
    EXPECT_EQ(p.CountryCode, "1");
    EXPECT_EQ(p.TaskInterval, 10);
    EXPECT_EQ(p.SmtpPort, 25);
    EXPECT_EQ(p.IncomingPort, 110);
    EXPECT_EQ(p.FTPPort, 21);
    EXPECT_TRUE(p.DisplayPrompts && p.ShowTasks && p.ShowTaskSchedule);
    EXPECT_FALSE(p.OpenLastProject || p.SmtpUseTLS || p.IncomingUseTLS || p.ShowToolbarText);
    EXPECT_EQ(p.NonCompliantColor, 15000831);
}

TEST(Settings, FileValuesFollowTheProfileRules)
{
    test::TempHome home;
    const QString path = home.file("Settings.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines end in CRLF and section names are written in lower case yet still match; an empty
    // label size stays empty, "abc" falls back to the interval's default of 10, UseTLS=2 reads as
    // true, and the two Password keys land in different fields by their section.
    f.write("[defaults]\r\nDefaultLabelSize=\r\n[Tasks]\r\nTaskInterval=abc\r\n[internet]\r\nUseTLS=2\r\n"
            "Password=mail\r\n[Directories]\r\nPassword=db\r\n");
    f.close();
    const SPrefs p = LoadSettingsFile(path);
    EXPECT_EQ(p.DefaultLabelSize, "");
    EXPECT_EQ(p.TaskInterval, 10);
    EXPECT_TRUE(p.SmtpUseTLS);
    EXPECT_EQ(p.SmtpPassword, "mail");
    EXPECT_EQ(p.Password, "db");
}

TEST(Settings, SaveWritesEveryKeyInOrderAndReadsBack)
{
    test::TempHome home;
    const QString path = home.file("sub/Settings.ini");
    SPrefs p = defaultPrefs();
    p.LastProjectID = "P1";
    // Both values differ from the defaults (10 and true), so reading them back proves they were
    // written rather than defaulted.
    p.TaskInterval = 0;
    p.ShowTasks = false;
    SaveSettingsFile(path, p);
    IniFile ini(path);
    // The six sections of the program's settings come first, in this order;
    // sections for secrets that are settings of their own follow.
    EXPECT_EQ(ini.sections().mid(0, 6),
              QStringList({"Directories", "Defaults", "Tasks", "Internet", "Company", "Other"}));
    QStringList keys;
    // Keys collected section by section in file order must match prefKeys() exactly, so a key
    // added there must also be written; TaskViewState at index 51 pins its place.
    for (const QString& s : ini.sections()) keys += ini.keys(s);
    QStringList expected;
    for (const PrefKey& k : prefKeys()) expected << k.key;
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(keys.indexOf("TaskViewState"), 51);
    // Booleans are written as "0" and "1".
    EXPECT_EQ(ini.readString("Tasks", "ShowTasks", ""), "0");
    EXPECT_EQ(ini.readString("Defaults", "DisplayPrompts", ""), "1");
    const SPrefs back = LoadSettingsFile(path);
    EXPECT_EQ(back.LastProjectID, "P1");
    EXPECT_EQ(back.TaskInterval, 0);
    EXPECT_FALSE(back.ShowTasks);
}

// A value typed with line breaks stays one value: it cannot add a section or
// override another key when the file is read again.
TEST(Settings, LineBreaksInAValueCannotInjectKeys)
{
    test::TempHome home;
    SPrefs p = LoadSettingsFile(settingsFilePath());
    p.AutoLoginKey = "the-real-key";
    for (const char* brk : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(brk);
        // For each kind of break the company name tries to open a [Security] section with a false
        // AutoLoginKey; read back, the real key stays and the name keeps that text on one line
        // with no break characters.
        p.CompanyName = QString("Acme%1[Security]%1AutoLoginKey=stolen%1").arg(brk);
        SaveSettingsFile(settingsFilePath(), p);
        const SPrefs back = LoadSettingsFile(settingsFilePath());
        EXPECT_EQ(back.AutoLoginKey, "the-real-key");
        EXPECT_FALSE(back.CompanyName.contains('\n') || back.CompanyName.contains('\r'));
        EXPECT_TRUE(back.CompanyName.startsWith("Acme"));
        EXPECT_TRUE(back.CompanyName.contains("AutoLoginKey=stolen"));
    }
}

TEST(Settings, ValuesBeyondThePreferencesControlsAreNamed)
{
    SPrefs p;
    EXPECT_TRUE(prefsBeyondControls(p).isEmpty());
    // 71582 minutes is 4,294,920,000 ms, beyond an int's 2,147,483,647, yet still shown by the
    // controls; 71583 is one over and its note says 71582 will be stored, while ActiveStart of -2
    // gives a note of 0 hours.
    p.TaskInterval = 71582;  // the longest interval, beyond a timer's int milliseconds
    p.ScheduleEnd = 24;
    EXPECT_TRUE(prefsBeyondControls(p).isEmpty());
    p.TaskInterval = 71583;
    p.ActiveStart = -2;
    const QStringList notes = prefsBeyondControls(p);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith("The task timer interval is 71583 minutes")) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains("71582 minutes will be stored"));
    EXPECT_TRUE(notes[1].contains("0 hours will be stored"));
}

// Every interval a setting may hold polls after that many minutes: one
// beyond a timer's int milliseconds ticks in equal parts and polls at the
// last of them. 0 gives no ticks.
TEST(TaskTimerTicks, EveryIntervalPollsAfterItsMinutes)
{
    struct Case {
        int minutes;
        TaskTimerTicks ticks;
    };
    // Worked cases: 35791 minutes is 2,147,460,000 ms, which fits an int, so one tick per poll;
    // 35792 is 2,147,520,000 ms, too large, so two ticks of 1,073,760,000; 71582 splits into two
    // ticks of 2,147,460,000. Zero and negative minutes give no ticks.
    for (const Case& c : {Case{0, {0, 0}}, Case{-5, {0, 0}}, Case{1, {60000, 1}}, Case{10, {600000, 1}},
                          Case{35791, {2147460000, 1}}, Case{35792, {1073760000, 2}}, Case{50000, {1500000000, 2}},
                          Case{71582, {2147460000, 2}}}) {
        SCOPED_TRACE(c.minutes);
        const TaskTimerTicks t = taskTimerTicks(c.minutes);
        EXPECT_EQ(t, c.ticks);
        EXPECT_EQ(t.runs(), c.minutes > 0);
        if (t.runs()) EXPECT_EQ(qint64(t.TickMs) * t.TicksPerPoll, qint64(c.minutes) * 60000);

        // The polls come at every TicksPerPoll-th tick, counted anew at a start.
        TaskTickCount count;
        count.start(t);
        std::vector<bool> polls;
        for (int i = 0; i < 4; ++i) polls.push_back(count.tick());
        // With two ticks per poll, the first tick after a start does not poll and the second does.
        const std::vector<bool> want = !t.runs()                ? std::vector<bool>{false, false, false, false}
                                       : t.TicksPerPoll == 1 ? std::vector<bool>{true, true, true, true}
                                                             : std::vector<bool>{false, true, false, true};
        EXPECT_EQ(polls, want);
        // One tick past the start, a new start resets the count, so the next tick polls only when
        // every tick polls.
        count.tick();
        count.start(t);
        EXPECT_EQ(count.tick(), t.TicksPerPoll == 1);
    }
}

TEST(Settings, RefusedWriteIsToldAndKeepsValuesInMemory)
{
    test::TempHome home;
    test::RecordingPrompt prompt;
    AppContext ctx;
    // No folder can be created under /proc, so the save fails; exactly one message naming the path
    // is expected, and the value in memory is kept.
    ctx.SettingsPath = "/proc/no-such-folder/Settings.ini";
    ctx.Prefs.LastProjectID = "P9";
    EXPECT_FALSE(ctx.SaveSettings());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Unable to write to /proc/no-such-folder/Settings.ini"));
    EXPECT_EQ(ctx.Prefs.LastProjectID, "P9");
}

TEST(LayoutText, BuildParseAndMalformed)
{
    const QString t = buildLayoutText({120, 80, 200}, 900, 600, 10, 20);
    // The text is "NumCol", the column count, widths, order and a list of ones joined by '#', then
    // after ':' four numbers of which the first parses as width and the last as left;
    // layoutColumnState keeps only the part between.
    EXPECT_EQ(t, "NumCol3#120,80,200#0,1,2#1,1,1:900,600,10,20");
    EXPECT_EQ(layoutColumnState(t), "3#120,80,200#0,1,2#1,1,1");
    auto l = parseLayoutText(t);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->widths, QList<int>({120, 80, 200}));
    EXPECT_EQ(l->order, QList<int>({0, 1, 2}));
    EXPECT_EQ(l->width, 900);
    EXPECT_EQ(l->left, 20);
    // Refused: empty text, two widths for three columns, no part after ':', a count that is no
    // number, only three numbers after ':', and no "NumCol" at all.
    for (const char* bad : {"", "NumCol3#1,2#0,1,2#1,1,1:1,2,3,4", "NumCol3#1,2,3#0,1,2#1,1,1", "NumColx#:1,2,3,4",
                            "NumCol1#5#0#1:1,2,3", "garbage:1,2,3,4"})
        EXPECT_FALSE(parseLayoutText(bad)) << bad;
    EXPECT_FALSE(layoutTextUsable("NumCol3"));
    // A layout of zero columns still parses.
    EXPECT_TRUE(parseLayoutText(buildLayoutText({}, 1, 2, 3, 4)));
}

TEST(ErrorBox, TextCaptionAndBothOverloads)
{
    test::RecordingPrompt prompt;
    // The db::DbError and std::runtime_error overloads give the same text; an empty method and
    // message still keep the frame of the text.
    ShowClassErrorMessage("SaveSample()", db::DbError("disk I/O error"));
    ShowClassErrorMessage("SaveSample()", std::runtime_error("disk I/O error"));
    ShowClassErrorMessage("", std::runtime_error(""));
    ASSERT_EQ(prompt.records.size(), 3u);
    EXPECT_EQ(prompt.records[0].text, "Error in method SaveSample()\n\n MESSAGE: disk I/O error");
    EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::None);
    EXPECT_EQ(prompt.records[1].text, prompt.records[0].text);
    EXPECT_EQ(prompt.records[2].text, "Error in method \n\n MESSAGE: ");
}

TEST(Version, MajorAndTwoDigitMinor)
{
    // The minor number is padded to two digits, and a larger one such as 123 is printed whole.
    EXPECT_EQ(formatVersion(3, 0), "3.00");
    EXPECT_EQ(formatVersion(1, 7), "1.07");
    EXPECT_EQ(formatVersion(2, 12), "2.12");
    EXPECT_EQ(formatVersion(1, 123), "1.123");
}

TEST(MainDatabase, MissingDatabaseIsToldOnceAndLeavesNoFile)
{
    test::TempHome home;
    test::RecordingPrompt prompt;
    AppContext ctx;
    ctx.LoadSettings();
    // Start after the failed open must add no message of its own, so exactly one record is
    // expected.
    ctx.Start();  // lists and tasks do not repeat the message
    EXPECT_FALSE(ctx.Database.isOpen());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains(ctx.MainDatabasePath()));
    EXPECT_FALSE(QFile::exists(ctx.MainDatabasePath()));
    // No settings file either: --prepare then still sees a new installation.
    EXPECT_FALSE(QFile::exists(ctx.SettingsPath));
}

TEST(MainDatabase, ProjectHeadersThatCannotBeReadAreToldAndReportedAsAFailure)
{
    test::TempHome home;
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
    ctx.Database.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
    EXPECT_TRUE(ctx.LoadProjects());
    ASSERT_EQ(ctx.ProjectHeaders.size(), 1u);
    EXPECT_EQ(ctx.ProjectHeaders[0].ProjectName, "North Pit");
    EXPECT_TRUE(prompt.records.empty());

    // With the table gone, LoadProjects returns false, empties the headers loaded before, and
    // tells the failure once under its method name.
    ctx.Database.execute("DROP TABLE Projects");
    EXPECT_FALSE(ctx.LoadProjects());
    EXPECT_TRUE(ctx.ProjectHeaders.empty());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LoadProjects()")) << prompt.records[0].text.toStdString();
}
