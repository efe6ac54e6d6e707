#pragma once
// A person's name as lists, hints, mails and documents write it.

#include <QString>

namespace tavo {

// The first and the last name that are there, joined by one blank: "Lena
// Müller", "root" for a person without a last name, "Müller" without a first
// one; empty when neither is there. Blanks around either part are dropped.
QString personName(const QString& firstName, const QString& lastName);

// Whether a row of first and last name names a person: some part of the name
// is there ("root", "Ng", "Lena Müller"); a row whose parts are all blank is
// no person. Every list of people keeps and drops its rows by this one rule.
bool namesPerson(const QString& firstName, const QString& lastName);

}  // namespace tavo
