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
// Whether every letter of text reads right to left (Arabic, Hebrew,
// Persian, ...): a line of such names is read from its right end.
bool readsRightToLeft(const QString& text);
// A line of people ended by end (its separator): on a line that reads right
// to left the separator stays at that line's own end, on its left, held
// there by a right-to-left mark; on any other line it stands at the right.
QString lineEndedBy(const QString& line, const QString& end);

// Each person once, in the order of their first place (whole names
// compared, exactly).
QStringList distinctPeople(const QStringList& people);

}  // namespace tavo::documents
