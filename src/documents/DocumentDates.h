#pragma once
// The sample date that the chain-of-custody and label documents carry: one
// written form, the one the editors show and hand over.

#include <QDate>
#include <QString>

#include <optional>

namespace tavo::documents {

// The date as the documents write it (the dialog's date field shows it in
// the user's short date form).
inline constexpr const char* kDocumentDateFormat = "yyyy-MM-dd";
QString documentDateText(const QDate& date);
// Today as the documents write it.
QString todayDateText();

// A date text handed over by an editor, read as dateFromText reads what a
// user types (yyyy-MM-dd, the short date form shown); nullopt otherwise.
std::optional<QDate> readDocumentDate(const QString& text);

// The one date of an editor's documents: the date the editor proposes (the
// task's due date, today for a station) and the date the user picked for it
// in the chain-of-custody or label dialog. The labels and the chain of
// custody of one run thus carry the same date, whichever is made first.
struct DocumentDateChoice {
    QString proposed;
    QString picked;
};
// The date a document dialog starts from: the one picked while the editor
// proposed the same date, else the proposed one.
QString documentDateFor(const DocumentDateChoice& choice, const QString& proposed);
// Remembers the date picked in a dialog closed with OK for the proposed date.
void rememberDocumentDate(DocumentDateChoice& choice, const QString& proposed, const QDate& picked);

}  // namespace tavo::documents
