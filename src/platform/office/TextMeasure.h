#pragma once
// Text measured as the office renderer sets it in the forms' face: widths,
// the lines a wrapped text takes, the height of a line. Each character at
// the widest of the face, its usual substitutes (FontWidths.h) and the
// installed face that will set it (InstalledFaces.h). Never measured short:
// a character no face holds counts wider than any letter, so that a text
// that fits here fits on paper.

#include <QString>
#include <QStringView>

namespace tavo::office {

// The width of text in points, set at size points.
double textWidth(QStringView text, double size, bool bold = false);

struct WrapRules {
    bool bold = false;
    // A line may also break after a hyphen inside a word (a spreadsheet's
    // cell); otherwise only at blanks, and after a hyphen only inside a word
    // too wide for a line of its own.
    bool breakAfterHyphen = false;
};

// How many lines text takes in a box width points wide at size points: each
// line feed starts a line, a line breaks at blanks (blanks at its end take
// no room), and a word wider than the box goes on lines of its own.
int wrappedLines(const QString& text, double width, double size, const WrapRules& rules = {});

// The height of one single-spaced line at size points, in the tallest face
// the text may be set in, rounded up to a twentieth of a point.
double lineHeight(double size);

}  // namespace tavo::office
