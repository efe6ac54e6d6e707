#pragma once
// The people who sampled, as the chain of custody, the labels and the QR
// codes write them: a list of whole names, each one person whatever it
// holds (a comma in "Lee, Jr." included), never a text split again.

#include <QString>
#include <QStringList>

namespace tavo::documents {

// What stands between two people in one text: ", ", or "; " when a name
// holds a comma, so that every name reads as one person.
QString peopleSeparator(const QStringList& people);
// The people in one text, in their order, with that separator.
QString peopleText(const QStringList& people);
// Each person once, in the order of their first place (whole names
// compared, exactly).
QStringList distinctPeople(const QStringList& people);

}  // namespace tavo::documents
