#pragma once
// Number texts as the program has always written and read them.

#include <QString>

#include <optional>

namespace tavo {

// Integer text: optional blanks, optional sign, decimal digits, or "$"/"0x"
// followed by hex digits. Anything else, or a value outside 32 bits, is nullopt.
std::optional<int> parseInteger(const QString& text);
int StrToIntDef(const QString& text, int def);

// General float format with 15 significant digits and "." as the decimal
// point: fixed notation while the value has at most 15 integer digits and is
// at least 0.00001 in size, otherwise "d.dddE±x" ("1E20", "1.5E-7").
QString FloatToStr(double value);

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
// exponent). Blanks around it are allowed; anything else is nullopt.
std::optional<double> parseFloat(const QString& text);

// Whether a text is written as a number that no value can hold: a float as
// parseFloat reads it beyond the largest double ("1e400", 400 digits), a
// whole number (optional sign, decimal digits) beyond 32 bits. Such a text is
// refused as too large, not as no number.
bool floatTooLarge(const QString& text);
bool integerTooLarge(const QString& text);

// What a number field or cell named fieldName says when text, typed into it,
// is no number parseFloat reads ("1.234,5", "1o0") or is too large to hold:
// the text quoted, the field named, and what to enter instead (or, where
// mayBeEmpty, that it may be left empty).
QString refusedNumberText(const QString& fieldName, const QString& text, bool mayBeEmpty = true);

}  // namespace tavo
