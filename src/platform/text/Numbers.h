#pragma once
// Number texts as the program has always written and read them.

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace tavo {

// Integer text: optional blanks, optional sign, decimal digits, or "$"/"0x"
// followed by hex digits. Anything else, or a value outside 32 bits, is nullopt.
std::optional<int> parseInteger(const QString& text);
int StrToIntDef(const QString& text, int def);

// General float format with 15 significant digits and "." as the decimal
// point: fixed notation while the value has at most 15 integer digits and is
// at least 0.00001 in size, otherwise "d.dddE±x" ("1E20", "1.5E-7").
QString FloatToStr(double value);
// The same layout with the fewest significant digits (at most 17) that read
// back, through parseFloat or std::from_chars, to the very same double:
// 0.30000000000000004 stays 0.30000000000000004, 0.3 stays 0.3. For files
// that carry a stored value to its last bit (the exchange files); "-0" for
// a negative zero, "INF" and "-INF" for the infinities.
std::string exactFloatText(double value);

// A number as the screen shows it: FloatToStr's digits with the user's
// decimal separator (QLocale(): "2,5" under de_DE). parseFloat reads it back;
// files and databases keep FloatToStr's ".".
QString shownNumberText(double value);

// The most decimals a display precision may ask for: the significant digits
// a double holds.
inline constexpr int kMaxDecimals = 15;

// Fixed notation with that many decimals (0 to kMaxDecimals) and the user's
// decimal separator: a value as a display precision shows it on screen, never
// as it is stored.
QString fixedText(double value, int decimals);
// The same for a number that may never have been entered: empty then.
QString fixedText(std::optional<double> value, int decimals);
// The same with the trailing zeros of the decimals dropped, and the
// separator with them: at most that many decimals ("12,5", "3", never "-0").
QString shortFixedText(double value, int decimals);

// Reads a float written with "." or "," as the decimal point (and an optional
// exponent). Blanks around it are allowed; anything else is nullopt. For
// texts that files, databases and code write (FloatToStr's digits); what a
// user types is read by readNumber.
std::optional<double> parseFloat(const QString& text);

// How a number that a user typed reads in a locale.
struct NumberReading {
    enum class Outcome {
        Number,      // Value holds it
        Empty,       // blank
        NotANumber,  // no reading of the text is a number
        TwoWays,     // two readings, which the locale does not settle: Value and Other
        TooLarge,    // a number beyond the largest double
        TooSmall,    // a number nearer to zero than any double but 0 ("1e-400")
    };
    Outcome Result = Outcome::NotANumber;
    double Value = 0;
    double Other = 0;
    explicit operator bool() const { return Result == Outcome::Number; }
};

// Reads a number as the user's locale writes it: digits with an optional
// sign and exponent, the locale's decimal mark and its grouping mark between
// groups of exactly three digits ("1.500,25" under de_DE, "1,500.25" under
// en_US). The other mark of "." and "," is taken as well where the text
// cannot be read two ways ("12,5" under en_US is 12.5: "5" is no group of
// three); where it can ("1.500"), the locale's own reading wins (1500 under
// de_DE, 1.5 under en_US). A text with two readings of which neither is the
// locale's ("1.500" under a locale that groups with blanks) is TwoWays, never
// a guess. A locale that groups with an apostrophe (U+2019 under de_CH)
// takes the keyboard's "'" as well. What the locale itself writes reads as
// it means: its digits of any script ("٣" is 3), its own decimal mark ("٫"
// under ar_EG), its signs and exponent mark, the direction marks around
// them, and its grouping ("72,32,01,796" under en_IN; a first group of four
// where the locale leaves a short one unmarked, "1234 567" under pl_PL).
// Blanks around the text are allowed.
NumberReading readNumberText(const QString& text, const QLocale& locale = QLocale());
// The number readNumberText reads; nullopt for every other outcome.
std::optional<double> readNumber(const QString& text, const QLocale& locale = QLocale());
// A whole number read the same way ("1.500" is 1500 under de_DE), within 32
// bits, told from the digits themselves, never through a double; nullopt
// for a fraction however long ("1,00000000000000001"), a text with an
// exponent ("1e3"), a text with two readings, or one that is no number.
std::optional<int> readWholeNumber(const QString& text, const QLocale& locale = QLocale());

// A whole number that a user typed into a field whose numbers run from
// minimum to maximum (a count, an hour, a port), read by readNumberText: the
// number, or nullopt for every text refusedWholeNumberText refuses ("1,5"
// is no whole number; "1.500" is 1500 under de_DE).
std::optional<int> readWholeNumberIn(const QString& text, int minimum, int maximum,
                                     const QLocale& locale = QLocale());
// The range as a field's words give it, the numbers in the locale's form:
// "from 1 to 1.000" under de_DE; empty for the whole range of an int.
QString wholeNumberRangeText(int minimum, int maximum);
// What a whole-number field named fieldName says when text, typed into it,
// holds no whole number of its range: the text quoted, the field named, and
// what to enter instead. A fraction is "not a whole number"; a text that is
// no number, reads two ways or is too large is told in the reader's words.
// An empty text is refused unless mayBeEmpty. Empty when the text holds a
// whole number of the range (or is empty and mayBeEmpty).
QString refusedWholeNumberText(const QString& fieldName, const QString& text, int minimum, int maximum,
                               bool mayBeEmpty = false);

// Whether a text is written as a number that no value can hold: a float as
// parseFloat reads it beyond the largest double ("1e400", 400 digits), a
// whole number (optional sign, decimal digits) beyond 32 bits. Such a text is
// refused as too large, not as no number.
bool floatTooLarge(const QString& text);
bool integerTooLarge(const QString& text);

// What a number field or cell named fieldName says when text, typed into it,
// is no number readNumber reads ("1o0"), could be read as two numbers, is
// too large or too near to zero to hold, or is empty: the text quoted, the field named, and what to enter
// instead (or, where mayBeEmpty, that it may be left empty).
QString refusedNumberText(const QString& fieldName, const QString& text, bool mayBeEmpty = true);

}  // namespace tavo
