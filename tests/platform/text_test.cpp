#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "support/TestSupport.h"
#include "support/TypedNumbers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <limits>

using namespace tavo;

TEST(Numbers, FloatToStrGeneralFormat)
{
    struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},           {1, "1"},           {-2.5, "-2.5"},       {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},         {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {1e20, "1E20"},     {0.0001, "0.0001"},   {0.00001, "0.00001"},
        {0.000001, "1E-6"}, {1.5e-7, "1.5E-7"}, {45678.25, "45678.25"}, {-0.000012, "-0.000012"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
}

TEST(Numbers, IntegerAndFloatParsing)
{
    EXPECT_EQ(StrToIntDef("42", 0), 42);
    EXPECT_EQ(StrToIntDef(" -7", 0), -7);
    EXPECT_EQ(StrToIntDef("0x1F", 0), 31);
    EXPECT_EQ(StrToIntDef("12abc", 5), 5);
    EXPECT_EQ(StrToIntDef("", 5), 5);
    EXPECT_EQ(StrToIntDef("99999999999", 5), 5);
    EXPECT_EQ(StrToIntDef("2147483647", 0), 2147483647);
    EXPECT_EQ(parseFloat("1.5"), 1.5);
    EXPECT_EQ(parseFloat("1,5"), 1.5);
    EXPECT_EQ(parseFloat(" -2e3 "), -2000.0);
    EXPECT_FALSE(parseFloat("1.5x"));
    EXPECT_FALSE(parseFloat(""));
    EXPECT_FALSE(parseFloat("1.5.2"));
    EXPECT_EQ(parseFloat("+3"), 3.0);
    // One sign at most.
    for (const char* twoSigns : {"+-5", "+-2.5", "-+5", "++5", "--5", " +-1e3"}) {
        EXPECT_FALSE(parseFloat(twoSigns)) << twoSigns;
        EXPECT_FALSE(parseInteger(twoSigns)) << twoSigns;
    }
    // The process locale does not change how numbers are read or written.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (old) {
        EXPECT_EQ(parseFloat("1.5"), 1.5);
        EXPECT_EQ(FloatToStr(2.25), "2.25");
        std::setlocale(LC_NUMERIC, "C");
    }
}

// Numbers on screen carry the user's decimal separator; shortFixedText
// drops the zeros a display precision would pad with.
TEST(Numbers, ShownInTheUsersForm)
{
    struct Case {
        const char* locale;
        double v;
        const char* shown;  // shownNumberText
        const char* fixed;  // fixedText, 2 decimals
        const char* short2; // shortFixedText, 2 decimals
    } cases[] = {
        {"de_DE", 1234.5, "1234,5", "1234,50", "1234,5"}, {"de_DE", -0.004, "-0,004", "-0,00", "0"},
        {"de_DE", 3, "3", "3,00", "3"},                    {"en_US", 1234.5, "1234.5", "1234.50", "1234.5"},
        {"en_US", 1234.567, "1234.567", "1234.57", "1234.57"},
    };
    const QLocale old;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(shownNumberText(c.v), c.shown) << c.locale << " " << c.v;
        EXPECT_EQ(fixedText(c.v, 2), c.fixed) << c.locale << " " << c.v;
        EXPECT_EQ(shortFixedText(c.v, 2), c.short2) << c.locale << " " << c.v;
        EXPECT_EQ(parseFloat(c.shown), c.v) << c.locale << " " << c.v;
    }
    QLocale::setDefault(old);
}

// What a user types is read as the locale writes numbers: its own grouping
// and decimal marks first, the other of "." and "," where the text allows no
// second reading, and a text with two readings that the locale does not
// settle refused, never guessed.
TEST(Numbers, TypedNumbersAreReadInTheUsersLocale)
{
    using O = NumberReading::Outcome;
    for (const test::TypedNumber& c : test::kTypedNumbers) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.typed + "\"");
        const QLocale locale{QString::fromLatin1(c.locale)};
        const NumberReading r = readNumberText(QString::fromUtf8(c.typed), locale);
        EXPECT_EQ(int(r.Result), int(c.result));
        if (c.result == O::Number) {
            EXPECT_DOUBLE_EQ(r.Value, c.value);
            EXPECT_EQ(readNumber(QString::fromUtf8(c.typed), locale), c.value);
        } else {
            EXPECT_FALSE(readNumber(QString::fromUtf8(c.typed), locale));
        }
    }
    // What the screen shows reads back as the same number.
    for (const char* name : {"de_DE", "en_US", "sv_SE", "de_CH"}) {
        const test::DefaultLocale locale(name);
        for (double v : {1.234, 1234.5, -0.004, 1500.0, 1.5e-7, 123456789.125})
            EXPECT_EQ(readNumber(shownNumberText(v)), v) << name << " " << v;
    }
    // Whole numbers the same way.
    const QLocale de("de_DE");
    EXPECT_EQ(readWholeNumber("1.500", de), 1500);
    EXPECT_FALSE(readWholeNumber("1,5", de));
    EXPECT_FALSE(readWholeNumber("3.000.000.000", de));
}

// Every locale Qt knows: what the program shows reads back as the same
// number, what the locale itself writes (its digits, grouping, signs and
// marks) reads as the number it writes, and a whole number is told from its
// digits, so that a long fraction is never rounded into one.
TEST(Numbers, EveryLocaleReadsWhatItShowsAndWhatItWrites)
{
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    const double shown[] = {0.5, -302822.883, 1234.5, 72320179.6, 1.5e-7, 123456789.125, -0.004, 1e20};
    const double written[] = {0.5, -302822.883, 1234.5, 723201796.25, -1234567.5, 12345.678};
    const int wholes[] = {0, 7, 1234, -12345, 723201796, -1234567, std::numeric_limits<int>::max()};
    const char* const fractions[] = {"1%100000000000000001", "0%199999999999999999", "2%19999999999999999999",
                                     "-3%10000000000000000001"};
    QStringList failed;
    for (const QLocale& locale : locales) {
        const test::DefaultLocale shownIn(locale.name().toLatin1().constData());
        QLocale::setDefault(locale);
        const QString name = locale.name();
        for (double v : shown)
            if (const QString text = shownNumberText(v); readNumber(text) != v)
                failed << name + " shown " + text;
        for (double v : written) {
            // As the locale writes it with three decimals, and in its own
            // general form; the same digits in the C locale say the number.
            for (const auto& [text, meant] :
                 {std::pair(locale.toString(v, 'f', 3), QLocale::c().toString(v, 'f', 3)),
                  std::pair(locale.toString(v), QLocale::c().toString(v))}) {
                const std::optional<double> want = readNumber(meant, QLocale::c());
                if (!want || readNumber(text, locale) != want) failed << name + " written " + text;
            }
        }
        for (int n : wholes) {
            const QString text = locale.toString(n);
            if (readWholeNumber(text, locale) != n) failed << name + " whole " + text;
            if (readWholeNumberIn(text, n, n, locale) != n) failed << name + " in range " + text;
        }
        for (const char* f : fractions) {
            const QString text = QString::fromLatin1(f).replace("%1", locale.decimalPoint());
            if (readWholeNumber(text, locale)) failed << name + " fraction " + text;
            if (refusedWholeNumberText("Count", text, -10, 10).isEmpty()) failed << name + " fraction allowed " + text;
        }
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " texts not read as meant, such as:\n"
                                  << failed.mid(0, 40).join('\n').toStdString();
}

// A count is a whole number written as one: an exponent is refused as no
// whole number ("1e3" is not taken as 1000), as is a fraction however long.
TEST(Numbers, WholeNumbersComeFromTheirDigits)
{
    const test::DefaultLocale locale("de_DE");
    const QLocale de("de_DE");
    for (const char* text : {"1e3", "1E3", "2e0", "1,00000000000000001", "0,99999999999999999", "2,9999999999999999999",
                             "1.000,0000000000000000001"}) {
        EXPECT_FALSE(readWholeNumber(QString::fromLatin1(text), de)) << text;
        EXPECT_FALSE(readWholeNumberIn(QString::fromLatin1(text), 0, 100000, de)) << text;
        EXPECT_EQ(refusedWholeNumberText("Count", QString::fromLatin1(text), 0, 100000),
                  QString("\"%1\" is not a whole number. Enter a whole number from 0 to 100.000 in \"Count\".")
                      .arg(QString::fromLatin1(text)))
            << text;
    }
    EXPECT_EQ(readWholeNumber("1.000,000", de), 1000);
    EXPECT_EQ(readWholeNumber("-0", de), 0);
    EXPECT_EQ(readWholeNumber("2.147.483.647", de), std::numeric_limits<int>::max());
    EXPECT_FALSE(readWholeNumber("2.147.483.648", de));
    EXPECT_FALSE(readWholeNumber("99999999999999999999999", de));
    EXPECT_EQ(refusedWholeNumberText("Count", "99999999999999999999999", 0, 10),
              "\"99999999999999999999999\" is too large. Enter a whole number from 0 to 10 in \"Count\".");
}

// A refused number says why: no number (with an example in the locale's
// form), two numbers it could mean, or too large.
TEST(Numbers, RefusalsNameTheFieldAndTheReason)
{
    {
        const test::DefaultLocale locale("de_DE");
        EXPECT_EQ(refusedNumberText("Volume", "12 kg"),
                  "\"12 kg\" is not a number. Enter a number in \"Volume\" (such as 12,5 or 1.500,25), or leave it "
                  "empty.");
    }
    {
        const test::DefaultLocale locale("en_US");
        EXPECT_EQ(refusedNumberText("Volume", "12 kg", false),
                  "\"12 kg\" is not a number. Enter a number in \"Volume\" (such as 12.5 or 1,500.25).");
    }
    {
        // An empty field that must hold a number names the field, not "".
        const test::DefaultLocale locale("en_US");
        EXPECT_EQ(refusedNumberText("Minimum X", " ", false),
                  "\"Minimum X\" is empty. Enter a number in it (such as 12.5 or 1,500.25).");
        EXPECT_EQ(refusedNumberText("Volume", "1e-400"),
                  "\"1e-400\" is too near to zero to be held as a number. Enter 0 or a larger number in \"Volume\", "
                  "or leave it empty.");
    }
    const test::DefaultLocale locale("sv_SE");
    EXPECT_EQ(refusedNumberText("Volume", "1.500"),
              "\"1.500\" could mean two numbers, 1500 or 1,5. Enter the one meant in \"Volume\" without grouping "
              "marks, or leave it empty.");
}

TEST(DayNumber, EpochFractionsAndRoundTrip)
{
    EXPECT_EQ(toDayNumber(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(toDayNumber(QDate(1900, 1, 1), QTime(12, 0)), 2.5);
    EXPECT_EQ(toDayNumber(QDate(2026, 12, 13)), 46369.0);
    EXPECT_EQ(toDayNumber(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_EQ(fromDayNumber(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 59));
    EXPECT_EQ(fromDayNumber(toDayNumber(dt)), dt);
    // The date and time alone, including a fraction that rounds up to midnight.
    for (double day : {-1.25, 0.0, 46369.5, 46369.99999999999, toDayNumber(dt)}) {
        EXPECT_EQ(dateOfDayNumber(day), fromDayNumber(day).date()) << day;
        EXPECT_EQ(timeOfDayNumber(day), fromDayNumber(day).time()) << day;
    }
    EXPECT_EQ(timeOfDayNumber(46369.99999999999), QTime(0, 0));
}

TEST(DayNumber, TheCalendarsRange)
{
    EXPECT_EQ(toDayNumber(QDate(100, 1, 1)), kFirstCalendarDay);
    EXPECT_EQ(toDayNumber(QDate(9999, 12, 31)), kLastCalendarDay);
    for (double in : {kFirstCalendarDay, kFirstCalendarDay - 0.75, 0.0, 46369.5, kLastCalendarDay + 0.99}) {
        EXPECT_TRUE(dayNumberInCalendar(in)) << in;
        EXPECT_TRUE(dateOfDayNumber(in).isValid()) << in;
    }
    EXPECT_EQ(dateOfDayNumber(kLastCalendarDay + 0.99), QDate(9999, 12, 31));
    for (double out : {kFirstCalendarDay - 1, kLastCalendarDay + 1, 1e18, -1e18, 1e300, -1e300,
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(dayNumberInCalendar(out)) << out;
        EXPECT_FALSE(dateOfDayNumber(out).isValid()) << out;
        EXPECT_FALSE(timeOfDayNumber(out).isValid()) << out;
        EXPECT_FALSE(fromDayNumber(out).isValid()) << out;
    }
}
