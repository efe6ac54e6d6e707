#pragma once
// The sample date that the chain-of-custody and label documents carry: one
// written form, the one the editors show and hand over.

#include <QDate>
#include <QString>

#include <optional>

namespace tavo::documents {

// The date as the documents write it and the dialog's date field shows it.
inline constexpr const char* kDocumentDateFormat = "yyyy-MM-dd";
QString documentDateText(const QDate& date);
// Today as the documents write it.
QString todayDateText();

// A date text handed over by an editor: yyyy-MM-dd, the system's short date
// form, d.M.yyyy or d/M/yyyy; nullopt when it is none of them.
std::optional<QDate> readDocumentDate(const QString& text);

}  // namespace tavo::documents
