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

}  // namespace tavo::documents
