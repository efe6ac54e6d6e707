#include "platform/text/DateText.h"

#include "platform/text/DayNumber.h"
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

TEST(DateText, DayZeroAndNoDate)
{
    const test::DefaultLocale locale("en_US");
    EXPECT_EQ(shortDateText(0.0), "12/30/1899");
    EXPECT_EQ(shortDateText(kLastCalendarDay + 5), "");
    EXPECT_EQ(shortDateText(QDate()), "");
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
        // Real dates outside the years 100 to 9999 the program holds.
        {"C", "01 Jan 0001", QDate()},
        {"C", "0001-01-01", QDate()},
        {"en_US", "1/1/0001", QDate()},
        {"de_DE", "31.12.0099", QDate()},
        {"en_US", "10000-01-01", QDate()},
        {"C", "0100-01-01", QDate(100, 1, 1)},
        {"C", "9999-12-31", QDate(9999, 12, 31)},
    };
    for (const ReadCase& c : cases) {
        const test::DefaultLocale locale(c.locale);
        const std::optional<QDate> d = dateFromText(QString::fromUtf8(c.typed));
        if (c.date.isValid()) EXPECT_EQ(d, c.date) << c.locale << " '" << c.typed << "'";
        else EXPECT_FALSE(d) << c.locale << " '" << c.typed << "' read as " << d->toString(Qt::ISODate).toStdString();
    }
}
