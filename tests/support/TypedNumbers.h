#pragma once
// Numbers as users type them under a few locales, and how the one number
// reader reads each: the table that the reader's own test and the test of
// every number field share.

#include "platform/text/Numbers.h"

namespace tavo::test {

struct TypedNumber {
    const char* locale;
    const char* typed;  // UTF-8
    NumberReading::Outcome result;
    double value;  // for Number
};

// clang-format off
inline constexpr TypedNumber kTypedNumbers[] = {
    {"de_DE", "1.500", NumberReading::Outcome::Number, 1500},     {"de_DE", "1,500", NumberReading::Outcome::Number, 1.5},
    {"de_DE", "12.5", NumberReading::Outcome::Number, 12.5},      {"de_DE", "12,5", NumberReading::Outcome::Number, 12.5},
    {"de_DE", "1.500,25", NumberReading::Outcome::Number, 1500.25}, {"de_DE", "1,500.25", NumberReading::Outcome::Number, 1500.25},
    {"en_US", "1.500", NumberReading::Outcome::Number, 1.5},      {"en_US", "1,500", NumberReading::Outcome::Number, 1500},
    {"en_US", "12.5", NumberReading::Outcome::Number, 12.5},      {"en_US", "12,5", NumberReading::Outcome::Number, 12.5},
    {"en_US", "1.500,25", NumberReading::Outcome::Number, 1500.25}, {"en_US", "1,500.25", NumberReading::Outcome::Number, 1500.25},
    {"en_GB", "1.500", NumberReading::Outcome::Number, 1.5},      {"en_GB", "1,500", NumberReading::Outcome::Number, 1500},
    {"en_GB", "12.5", NumberReading::Outcome::Number, 12.5},      {"en_GB", "12,5", NumberReading::Outcome::Number, 12.5},
    {"en_GB", "1.500,25", NumberReading::Outcome::Number, 1500.25}, {"en_GB", "1,500.25", NumberReading::Outcome::Number, 1500.25},
    // Groups of exactly three, the first of one to three without a leading
    // zero; one decimal mark; an exponent.
    {"de_DE", "1.234.567", NumberReading::Outcome::Number, 1234567}, {"de_DE", "-1.500", NumberReading::Outcome::Number, -1500},
    {"de_DE", "0.500", NumberReading::Outcome::Number, 0.5},      {"de_DE", "1.5000", NumberReading::Outcome::Number, 1.5},
    {"de_DE", " 2,5e3 ", NumberReading::Outcome::Number, 2500},   {"de_DE", ",5", NumberReading::Outcome::Number, 0.5},
    {"de_DE", "1.500,3", NumberReading::Outcome::Number, 1500.3}, {"de_DE", "1.500.000", NumberReading::Outcome::Number, 1500000},
    {"en_US", "12,34", NumberReading::Outcome::Number, 12.34},    {"en_US", "1,234,567.5", NumberReading::Outcome::Number, 1234567.5},
    {"en_US", "1e3", NumberReading::Outcome::Number, 1000},
    {"de_DE", "1.23.4", NumberReading::Outcome::NotANumber, 0},   {"de_DE", "1,5,0", NumberReading::Outcome::NotANumber, 0},
    {"de_DE", "1.500,2.5", NumberReading::Outcome::NotANumber, 0}, {"en_US", "12 kg", NumberReading::Outcome::NotANumber, 0},
    {"en_US", ".", NumberReading::Outcome::NotANumber, 0},        {"en_US", "+-5", NumberReading::Outcome::NotANumber, 0},
    {"en_US", "  ", NumberReading::Outcome::Empty, 0},            {"en_US", "1e400", NumberReading::Outcome::TooLarge, 0},
    {"en_US", "1e-400", NumberReading::Outcome::TooSmall, 0},     {"de_DE", "-1e-400", NumberReading::Outcome::TooSmall, 0},
    // Swiss German writes 1.5 and 1’500; a keyboard types the apostrophe
    // as "'". "1,500" is read neither way by the locale.
    {"de_CH", "1'500", NumberReading::Outcome::Number, 1500},     {"de_CH", "1\u2019500.25", NumberReading::Outcome::Number, 1500.25},
    {"de_CH", "1.500", NumberReading::Outcome::Number, 1.5},      {"de_CH", "12,5", NumberReading::Outcome::Number, 12.5},
    {"de_CH", "1'234'567", NumberReading::Outcome::Number, 1234567}, {"de_CH", "1,500", NumberReading::Outcome::TwoWays, 0},
    {"de_CH", "1'50", NumberReading::Outcome::NotANumber, 0},
    // A locale that groups with blanks settles neither reading of "1.500"
    // or "1,500" (Swedish writes 1,5 and 1 500).
    {"sv_SE", "1.500", NumberReading::Outcome::TwoWays, 0},       {"sv_SE", "1,500", NumberReading::Outcome::Number, 1.5},
    {"sv_SE", "1 500,25", NumberReading::Outcome::Number, 1500.25}, {"sv_SE", "12.5", NumberReading::Outcome::Number, 12.5},
};
// clang-format on

}  // namespace tavo::test
