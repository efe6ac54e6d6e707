#include "platform/text/DateText.h"

#include "platform/grid/GridModel.h"
#include "platform/text/DayNumber.h"
#include "support/FirstDates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

struct ShownCase {
    const char* locale;
    const char* format;  // the shown form: the locale's own, the year widened
    const char* text;    // 2024-03-05 as shown
};

// Reading what a user types, under a locale.
struct ReadCase {
    const char* locale;
    const char* typed;
    QDate date;  // invalid: not a date
};

}  // namespace

TEST(DateText, ShownInTheLocalesShortFormWithAFourDigitYear)
{
    const ShownCase cases[] = {
        {"en_US", "M/d/yyyy", "3/5/2024"},     {"de_DE", "dd.MM.yyyy", "05.03.2024"},
        {"en_GB", "dd/MM/yyyy", "05/03/2024"}, {"ja_JP", "yyyy/MM/dd", "2024/03/05"},
        {"ko_KR", "yyyy. M. d.", "2024. 3. 5."}, {"C", "d MMM yyyy", "5 Mar 2024"},
    };
    for (const ShownCase& c : cases) {
        const test::DefaultLocale locale(c.locale);
        EXPECT_EQ(shortDateFormat(), c.format) << c.locale;
        EXPECT_EQ(shortDateText(QDate(2024, 3, 5)), c.text) << c.locale;
        EXPECT_EQ(shortDateText(toDayNumber(QDate(2024, 3, 5), QTime(17, 45))), c.text) << c.locale << ": no time";
        // What is shown reads back as the same date.
        EXPECT_EQ(dateFromText(c.text), QDate(2024, 3, 5)) << c.locale;
    }
}

// Times, the planner's hours and its title follow the locale: no English
// words ("AM", "December") and no 12-hour clock where the locale has none.
TEST(DateText, TimesHoursAndSpansOfDaysFollowTheLocale)
{
    const struct {
        const char* locale;
        const char* time;       // 09:05
        const char* afternoon;  // 18:30
        const char* hour6, *hour12, *hour0;
        const char* crossing;   // 28 June to 4 July 2013
        const char* within;     // 3 to 9 June 2013
        const char* newYear;    // 29 December 2013 to 4 January 2014
    } cases[] = {
        {"en_US", "9:05 AM", "6:30 PM", "6 am", "12 pm", "12 am", "June 28 - July 4, 2013",
         "June 3 - 9, 2013", "December 29 - January 4, 2014"},
        {"de_DE", "09:05", "18:30", "06:00", "12:00", "00:00", "28. Juni - 4. Juli 2013", "3. - 9. Juni 2013",
         "29. Dezember - 4. Januar 2014"},
        {"en_GB", "09:05", "18:30", "06:00", "12:00", "00:00", "28 June - 4 July 2013", "3 - 9 June 2013",
         "29 December - 4 January 2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        EXPECT_EQ(shownTimeText(QTime(9, 5)), QString::fromUtf8(c.time));
        EXPECT_EQ(shownTimeText(QTime(18, 30, 41)), QString::fromUtf8(c.afternoon));  // seconds are not shown
        EXPECT_EQ(shownTimeText(toDayNumber(QDate(2026, 12, 15), QTime(9, 5))), QString::fromUtf8(c.time));
        EXPECT_FALSE(shortTimeFormat().contains('s'));
        // What the time field shows reads back as the same time.
        EXPECT_EQ(QLocale().toTime(shownTimeText(QTime(18, 30)), shortTimeFormat()), QTime(18, 30));
        EXPECT_EQ(shownHourText(6), QString::fromUtf8(c.hour6));
        EXPECT_EQ(shownHourText(12), QString::fromUtf8(c.hour12));
        EXPECT_EQ(shownHourText(0), QString::fromUtf8(c.hour0));
        EXPECT_EQ(dayRangeText({2013, 6, 28}, {2013, 7, 4}), QString::fromUtf8(c.crossing));
        EXPECT_EQ(dayRangeText({2013, 6, 3}, {2013, 6, 9}), QString::fromUtf8(c.within));
        EXPECT_EQ(dayRangeText({2013, 12, 29}, {2014, 1, 4}), QString::fromUtf8(c.newYear));
    }
    const test::DefaultLocale locale("en_US");
    EXPECT_EQ(shownTimeText(QTime()), "");
    EXPECT_EQ(shownHourText(24), "");
}

TEST(DateText, DayZeroAndNoDate)
{
    const test::DefaultLocale locale("en_US");
    EXPECT_EQ(shortDateText(0.0), "12/30/1899");
    EXPECT_EQ(shortDateText(kLastCalendarDay + 5), "");
    EXPECT_EQ(shortDateText(QDate()), "");
    // A stored date of 0 or less is no date: the lists and editors show none.
    EXPECT_EQ(storedDateText(0.0), "");
    EXPECT_EQ(storedDateText(-3.0), "");
    EXPECT_EQ(storedDateText(0.5), "");  // a time alone has no day
    EXPECT_EQ(storedDateText(1.0), "12/31/1899");
    EXPECT_EQ(storedDateText(toDayNumber(QDate(2024, 3, 5), QTime(17, 45))), "3/5/2024");
}

TEST(DateText, TypedDatesAsShownAsIsoAndInCommonForms)
{
    const ReadCase cases[] = {
        {"en_US", "3/15/2024", QDate(2024, 3, 15)},
        {"en_US", "03/15/2024", QDate(2024, 3, 15)},
        {"en_US", "3/15/24", QDate(2024, 3, 15)},  // the locale's own two-digit form
        {"en_US", "2024-03-15", QDate(2024, 3, 15)},
        {"en_US", "2024-3-5", QDate(2024, 3, 5)},
        {"en_US", " 2024-03-15 ", QDate(2024, 3, 15)},
        {"en_US", "01/05/2024", QDate(2024, 1, 5)},  // month first, as shown
        {"en_US", "15.3.2024", QDate(2024, 3, 15)},
        {"en_US", "2/30/2024", QDate()},  // impossible, never rolled over
        {"en_US", "2024-02-30", QDate()},
        {"de_DE", "15.03.2024", QDate(2024, 3, 15)},
        {"de_DE", "15.03.24", QDate(2024, 3, 15)},
        {"de_DE", "1.5.49", QDate(2049, 5, 1)},
        {"de_DE", "1.5.50", QDate(1950, 5, 1)},
        {"de_DE", "2024-03-15", QDate(2024, 3, 15)},
        {"de_DE", "01/05/2024", QDate(2024, 5, 1)},  // day first where the locale has no slashes
        {"de_DE", "31.02.2024", QDate()},
        {"en_GB", "01/05/2024", QDate(2024, 5, 1)},
        {"C", "5 Mar 2024", QDate(2024, 3, 5)},
        {"C", "2024-03-05", QDate(2024, 3, 5)},
        {"en_US", "tomorrow", QDate()},
        {"en_US", "", QDate()},
        {"en_US", "45000", QDate()},  // a day number is no typed date
        // Real dates outside 1899-12-31 to 9999-12-31, the dates the program
        // holds and shows back.
        {"C", "01 Jan 0001", QDate()},
        {"C", "0001-01-01", QDate()},
        {"en_US", "1/1/0001", QDate()},
        {"de_DE", "31.12.0099", QDate()},
        {"en_US", "10000-01-01", QDate()},
        {"C", "0100-01-01", QDate()},
        {"C", "9999-12-31", QDate(9999, 12, 31)},
    };
    for (const ReadCase& c : cases) {
        const test::DefaultLocale locale(c.locale);
        const std::optional<QDate> d = dateFromText(QString::fromUtf8(c.typed));
        if (c.date.isValid()) EXPECT_EQ(d, c.date) << c.locale << " '" << c.typed << "'";
        else EXPECT_FALSE(d) << c.locale << " '" << c.typed << "' read as " << d->toString(Qt::ISODate).toStdString();
    }
}

TEST(DateText, DatesUpToTheDayThatMeansNoDateAreRefusedAndLaterOnesShownBackAsTyped)
{
    // Day 0 is what an empty date reads as; a date at or before it would be
    // stored and shown back as no date.
    for (const char* name : {"en_US", "de_DE", "C"}) {
        const test::DefaultLocale locale(name);
        for (const test::FirstDateCase& c : test::firstDateCases()) {
            const QString iso = c.date.toString(Qt::ISODate);
            SCOPED_TRACE(std::string(name) + " " + iso.toStdString());
            const QString shown = QLocale().toString(c.date, shortDateFormat());
            const double day = toDayNumber(c.date);
            // The shared reader, as shown and as yyyy-MM-dd.
            for (const QString& typed : {shown, iso}) {
                const std::optional<QDate> read = dateFromText(typed);
                EXPECT_EQ(read.has_value(), c.accepted) << typed.toStdString();
                if (read) EXPECT_EQ(shortDateText(toDayNumber(*read)), shown);
            }
            EXPECT_EQ(dateInCalendar(c.date), c.accepted);
            // A date cell: typed as shown, as a date picked, or as its day
            // number; what it takes it shows back, what it refuses it tells
            // as an impossible date.
            grid::GridModel m;
            m.setColumns({{"Sample Date", 80, Qt::AlignCenter, grid::CellKind::Date, {}, false, false}});
            m.setRowCount(3);
            EXPECT_EQ(m.setText(0, 0, shown), c.accepted);
            EXPECT_EQ(m.setValue(1, 0, c.date), c.accepted);
            EXPECT_EQ(m.setText(2, 0, QString::number(day)), c.accepted);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(m.displayText(row, 0), c.accepted ? shown : QString()) << "row " << row;
            if (c.accepted) EXPECT_EQ(m.value(0, 0).toDouble(), day);
            const QString told = grid::refusedTextMessage(grid::CellKind::Date, "Sample Date", shown);
            EXPECT_TRUE(told.startsWith("\"" + shown + "\" is not a date.")) << told.toStdString();
            EXPECT_TRUE(told.contains(QLocale().toString(QDate(1899, 12, 31), shortDateFormat()))) << told.toStdString();
        }
    }
}
