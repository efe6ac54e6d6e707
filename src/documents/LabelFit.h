#pragma once
// A label's text fitted into its box on the sheet: set smaller, down to a
// size still read at arm's length, and then, for the people, on the lines
// the box can take; what even that cannot hold is named, so that the user
// is told before anything is written.

#include "platform/office/WordDocument.h"

#include <QString>
#include <QStringList>

namespace tavo::documents {

// The smallest size (points) a label's text is set in to make it fit.
inline constexpr double kReadableFloor = 6.0;

// Where the people go in a box's text: a character that no value holds.
inline constexpr char16_t kPeopleMark = 0xFFFC;

// The people as a label prints them on lines: the first shown of people,
// each whole, one a line or (packed) as many as width holds at size (the
// first line after firstLine, the text before the people on it); a line
// ends in the separator when another follows, and with people not shown
// the last line counts them ("and 3 more").
QStringList peopleLabelLines(const QStringList& people, int shown, bool packed, double width, double size, bool bold,
                             const QString& firstLine = {});

struct LabelFit {
    double scale = 1;      // of the box's text sizes (WordDocument::scaledSize)
    QString people;        // what the people's place holds: its lines joined by line feeds
    QStringList leftOff;   // people the box cannot hold
    bool textCut = false;  // its other text does not fit whole either
};

// Fits the text of a box (its paragraphs with every token replaced, and
// kPeopleMark where the people go): as it stands when it fits; else smaller,
// down to the readable floor, first with each person on a line of their
// own, then with several on a line; else, at the floor, the people that
// the box's lines hold, the rest left off and counted on the last line. A
// box whose row grows with its text keeps its size, a person a line.
LabelFit fitLabel(const office::WordDocument::TextBox& box, const QStringList& people);

}  // namespace tavo::documents
