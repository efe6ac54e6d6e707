#pragma once
// Dates about the first day a record can hold, for every place a date is
// typed: a day number of 0 or less is what an empty date reads as, so the
// days up to 1899-12-30 are refused and the days from 1899-12-31 on are shown
// back as typed.

#include <QDate>

#include <array>

namespace tavo::test {

struct FirstDateCase {
    QDate date;
    bool accepted;
};

inline const std::array<FirstDateCase, 4>& firstDateCases()
{
    static const std::array<FirstDateCase, 4> cases = {{
        {QDate(1753, 1, 1), false},   // day -53688: stored, then shown as no date
        {QDate(1899, 12, 30), false}, // day 0: the same number as no date
        {QDate(1899, 12, 31), true},  // day 1, the first date
        {QDate(1900, 1, 1), true},
    }};
    return cases;
}

}  // namespace tavo::test
