#pragma once
// Whether what a document prints can be read on paper: the names and texts
// that hold characters no face installed on this computer holds (the office
// program would print them as empty boxes, or leave them out). The chain of
// custody and the labels ask the same question before anything is written,
// naming each text in words its own window can show.

#include <QString>
#include <QStringList>

#include <vector>

namespace tavo::documents {

// A text a document prints, and how a message names it ("Person 2 of the
// crew", "The company name").
struct DocumentText {
    QString text;
    QString what;
    bool person = false;
};

// The people of a crew as texts a question names by their place in it:
// "Person 2 of the crew", or, for the crew of an existing sample (sample
// not empty), "Person 2 of the crew of sample "OLD-6"" (the sample's name
// as a message shows it).
void addPeopleTexts(std::vector<DocumentText>& out, const QStringList& people, const QString& sample = {});

// A text that holds characters no installed face holds: where it stands,
// and what in it no face holds ("Tibetan letters", "an emoji or symbol
// (U+1F30A)").
struct UnshownText {
    QString text;
    QString what;
    bool person = false;
    QStringList kinds;
    bool operator==(const UnshownText&) const = default;
};

// The texts that hold characters no installed face holds, each once (where
// it stands first), people first.
std::vector<UnshownText> unshownTexts(const std::vector<DocumentText>& texts);

// A text as a message can show it: every stretch of characters that no
// installed face holds (which the message's own font, falling back to the
// same faces, cannot show either) as an ellipsis; empty when nothing else
// of it is left.
QString shownHere(const QString& text);

// The question asked before a run that would print them: each text by
// where it stands, the letters of it that can be shown, and what no face
// holds; every person is named, other texts up to ten. document names what
// would be printed ("labels", "chain of custody").
QString unshownTextsQuestion(const std::vector<UnshownText>& texts, const QString& document);

}  // namespace tavo::documents
